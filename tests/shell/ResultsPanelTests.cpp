#include <gtest/gtest.h>

#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "report/ConfusionMatrix.h"
#include "report/RocCurve.h"
#include "sampleset/ZorvDoc.h"
#include "shell/ResultsPanel.h"
#include "tests/SampleImages.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;
using namespace QtCharts;

namespace {

CEvaluatedSample Sample(int index, int label, float colour, float gradient, int fold = 0) {
    CEvaluatedSample s;
    s.index = index;
    s.file = "s" + std::to_string(index) + ".jpg";
    s.label = label;
    s.colour = colour;
    s.gradient = gradient;
    s.decision = colour > 0.5f && gradient > 0.5f ? 1.0f : -1.0f;
    s.fold = fold;
    return s;
}

CEvaluationRecord Mixed() {
    CEvaluationRecord r;
    r.Start(EvaluationKind::kCrossValidation);
    r.samples = {Sample(3, 1, 0.9f, 0.9f, 1),   Sample(5, 2, 0.9f, 0.2f, 1),
                 Sample(8, 2, 0.1f, 0.1f, 2),   Sample(9, -1, 0.9f, 0.3f, 2),
                 Sample(12, -1, 0.8f, 0.7f, 3), Sample(13, -1, 0.1f, 0.1f, 4),
                 Sample(21, 6, 0.7f, 0.6f, 5)};
    return r;
}

cv::Mat Grey(const CEvaluatedSample&) {
    return cv::Mat(30, 40, CV_8UC3, cv::Scalar(90, 120, 150));
}

struct ShownPanel {
    CResultsPanel panel;
    QSignalSpy requested{&panel, &CResultsPanel::samplesRequested};
    QSignalSpy activated{&panel, &CResultsPanel::sampleActivated};

    explicit ShownPanel(const CEvaluationRecord& record, const ImageSource& images = Grey) {
        panel.SetEvaluation(record, images);
        panel.resize(1200, 800);
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    // Clicks a table cell and returns the indices the panel asked to list.
    std::vector<int> Click(QTableWidget* table, int row, int column) {
        requested.clear();
        const QRect rect = table->visualItemRect(table->item(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_EQ(requested.count(), 1);
        if (requested.isEmpty()) return {};
        return requested.takeFirst().at(0).value<std::vector<int>>();
    }
};

}  // namespace

TEST(ResultsPanel, ShowsTheMatricesCategoriesAndCurvesOfTheRecord) {
    ShownPanel p(Mixed());
    QTableWidget* rule = p.panel.MatrixTable(ScoreKind::kCombined);
    EXPECT_EQ(rule->item(0, 0)->text(), "2\n0.500");
    EXPECT_EQ(rule->item(0, 1)->text(), "2\n0.500");
    EXPECT_EQ(rule->item(1, 0)->text(), "1\n0.333");
    EXPECT_EQ(rule->item(1, 1)->text(), "2\n0.667");
    EXPECT_EQ(p.panel.MatrixTable(ScoreKind::kColour)->item(1, 0)->text(), "2\n0.667");
    QTableWidget* categories = p.panel.CategoryTable();
    EXPECT_EQ(categories->item(1, 0)->text(), "2") << "category 2: two tested";
    EXPECT_EQ(categories->item(1, 1)->text(), "0");
    EXPECT_EQ(categories->item(6, 2)->text(), "0.333") << "normal images: 1 of 3 blocked";
    EXPECT_EQ(categories->item(2, 2)->text(), "n/a");

    QStringList names;
    QScatterSeries* point = nullptr;
    for (QAbstractSeries* s : p.panel.Chart()->series()) {
        names << s->name();
        if (auto* scatter = qobject_cast<QScatterSeries*>(s)) point = scatter;
    }
    const CEvaluationRecord r = Mixed();
    const QString combined = QString("min(c, g) AUC %1")
                                 .arg(*ComputeRoc(r.samples, ScoreKind::kCombined).auc, 0, 'f', 3);
    EXPECT_TRUE(names.contains(combined)) << names.join("|").toStdString();
    EXPECT_EQ(names.filter("Colour AUC 0.").size(), 1) << names.join("|").toStdString();
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->count(), 1);
    EXPECT_DOUBLE_EQ(point->at(0).x(), 1.0 / 3) << "the rule's false-block rate";
    EXPECT_DOUBLE_EQ(point->at(0).y(), 0.5) << "the rule's detection rate";

    // Thumbnails of the misclassified images only, in evaluation order.
    QListWidget* strip = p.panel.Thumbnails();
    ASSERT_EQ(strip->count(), 3);
    const int errors[] = {5, 8, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strip->item(i)->data(Qt::UserRole).toInt(), errors[i]);
        EXPECT_FALSE(strip->item(i)->icon().isNull());
    }
}

TEST(ResultsPanel, ClicksAskForExactlyTheSamplesOfTheCellOrCategory) {
    ShownPanel p(Mixed());
    const struct {
        ScoreKind kind;
        int row, column;
        std::vector<int> samples;
    } cells[] = {{ScoreKind::kCombined, 0, 1, {5, 8}},  {ScoreKind::kCombined, 1, 0, {12}},
                 {ScoreKind::kCombined, 0, 0, {3, 21}}, {ScoreKind::kColour, 1, 0, {9, 12}},
                 {ScoreKind::kColour, 0, 1, {8}},       {ScoreKind::kGradient, 1, 1, {9, 13}}};
    for (const auto& c : cells)
        EXPECT_EQ(p.Click(p.panel.MatrixTable(c.kind), c.row, c.column), c.samples)
            << ScoreName(c.kind) << " " << c.row << "," << c.column;
    EXPECT_EQ(p.Click(p.panel.CategoryTable(), 1, 2), (std::vector<int>{5, 8}));
    EXPECT_EQ(p.Click(p.panel.CategoryTable(), 6, 0), (std::vector<int>{12}));
    EXPECT_EQ(p.Click(p.panel.CategoryTable(), 0, 0), std::vector<int>{});

    QListWidget* strip = p.panel.Thumbnails();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {},
                      strip->visualItemRect(strip->item(2)).center());
    ASSERT_EQ(p.activated.count(), 1);
    EXPECT_EQ(p.activated.takeFirst().at(0).toInt(), 12);
}

TEST(ResultsPanel, MissedSpamOfACrossValidationIsTheSpamOfItsErrorSetBlocks) {
    TempDir dir;
    std::mt19937 random(3);
    // Some images look like the other class, so that the folds miss spam.
    for (int i = 0; i < 14; ++i) {
        cv::imwrite((dir.path / ("1s" + std::to_string(i) + ".jpg")).string(),
                    MakeSampleImage(i >= 11, random));
        cv::imwrite((dir.path / ("zzz_n" + std::to_string(i) + ".jpg")).string(),
                    MakeSampleImage(i >= 12, random));
    }
    CZorvDoc doc;
    COutputLog log;
    CWorkbench workbench(doc, log);
    workbench.OpenSampleSet((dir.path / "any.jpg").string());
    ASSERT_TRUE(workbench.LoadSampleSet());
    ASSERT_TRUE(workbench.CrossValidation());

    std::vector<int> errorSetSpam;
    int blocks = 0;
    std::ifstream in(dir.path / "ErrorSet.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Error Set of image names at ", 0) == 0) {
            ++blocks;
            continue;
        }
        int index = 0, label = 0;
        if (std::sscanf(line.c_str(), "%d %d", &index, &label) == 2 && label > 0)
            errorSetSpam.push_back(index);
    }
    ASSERT_EQ(blocks, 5);
    ASSERT_FALSE(errorSetSpam.empty()) << "the look-alike spam should be missed";

    ShownPanel p(workbench.GetLastEvaluation(), LoadSampleImage);
    EXPECT_EQ(p.Click(p.panel.MatrixTable(ScoreKind::kCombined), 0, 1), errorSetSpam);
    if (const char* shot = std::getenv("ZV_RESULTS_PANEL_SHOT")) p.panel.grab().save(shot);
}

// A click names what it lists; a new evaluation clears the cell picked in the last one.
TEST(ResultsPanel, ANewEvaluationClearsTheCellPickedInTheLast) {
    ShownPanel p(Mixed());
    QTableWidget* rule = p.panel.MatrixTable(ScoreKind::kCombined);
    p.Click(rule, 0, 1);
    p.requested.clear();
    QTest::mouseClick(rule->viewport(), Qt::LeftButton, {},
                      rule->visualItemRect(rule->item(0, 1)).center());
    ASSERT_EQ(p.requested.count(), 1);
    EXPECT_EQ(p.requested.front().at(1).toString(), "Missed spam, Cross Validation");
    p.Click(p.panel.CategoryTable(), 1, 0);
    ASSERT_FALSE(p.panel.CategoryTable()->selectedItems().isEmpty());

    CEvaluationRecord next = Mixed();
    next.kind = EvaluationKind::kTestAllSamples;
    p.panel.SetEvaluation(next, Grey);
    for (QTableWidget* table : {rule, p.panel.CategoryTable()}) {
        EXPECT_TRUE(table->selectedItems().isEmpty());
        EXPECT_FALSE(table->currentIndex().isValid());
    }
    p.requested.clear();
    QTest::mouseClick(rule->viewport(), Qt::LeftButton, {},
                      rule->visualItemRect(rule->item(1, 0)).center());
    ASSERT_EQ(p.requested.count(), 1);
    EXPECT_EQ(p.requested.front().at(1).toString(), "Normal images blocked, Test All Samples");
}
