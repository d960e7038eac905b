/*
 * Checks the results panel, the comparison panel and the mail import dialog by what a user sees
 * and clicks. Most panel tests start from the seven hand-made samples of Mixed(), show them
 * through ShownPanel, then read tables, chart series and thumbnails or click them and inspect the
 * emitted signals. One test runs a real cross validation instead and compares the panel with the
 * error file it wrote. The layout tests resize a panel to the width of a dock, let the events run
 * and then measure geometry or drawn pixels, so the panel has to be on screen before they measure.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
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
#include "shell/ComparisonPanel.h"
#include "shell/EvaluationChart.h"
#include "shell/ImportMailDialog.h"
#include "shell/ResultsPanel.h"
#include "tests/SampleImages.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;
using namespace QtCharts;

namespace {

// Whether a chart's legend under it names every named series whole, in view and below the
// chart rather than over it.
void ExpectWholeLegend(const QLabel* legend, const QWidget* chartView, const QChart& chart) {
    EXPECT_FALSE(chart.legend()->isVisible()) << "the chart's own legend cuts names short";
    int named = 0;
    for (const QAbstractSeries* series : chart.series()) {
        if (series->name().isEmpty()) continue;
        ++named;
        // Escaping comes first; the other way round, the ampersand of each inserted "&nbsp;" would
        // itself be escaped and no name with a blank would match.
        const QString entry = series->name().toHtmlEscaped().replace(' ', "&nbsp;");
        EXPECT_TRUE(legend->text().contains(entry)) << series->name().toStdString();
    }
    // Without this a chart whose series had no names would pass the loop unchecked.
    EXPECT_GE(named, 2);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_GE(legend->height(), legend->heightForWidth(legend->width())) << "lines cut off";
    // Chart and legend may have different parents, so both points are mapped to the window before
    // their heights are compared.
    const QPoint chartBottom = chartView->mapTo(legend->window(), chartView->rect().bottomLeft());
    const QPoint legendTop = legend->mapTo(legend->window(), QPoint(0, 0));
    EXPECT_GT(legendTop.y(), chartBottom.y()) << "the legend overlaps the chart";
}

// The decision follows the rule of both trees: block only if colour and gradient both exceed 0.5.
// Sample 5 with 0.9 and 0.2 therefore passes, and 0.5 itself would pass too.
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

// Four spam and three normal images, on which the expected figures below rest. The combined rule
// catches spam 3 and 21, misses 5 and 8, blocks normal 12 and lets 9 and 13 through. Colour alone
// also catches 5 and blocks 9. The indices have gaps, so a row position passed off as a sample
// index would show.
CEvaluationRecord Mixed() {
    CEvaluationRecord r;
    r.Start(EvaluationKind::kCrossValidation);
    r.samples = {Sample(3, 1, 0.9f, 0.9f, 1),   Sample(5, 2, 0.9f, 0.2f, 1),
                 Sample(8, 2, 0.1f, 0.1f, 2),   Sample(9, -1, 0.9f, 0.3f, 2),
                 Sample(12, -1, 0.8f, 0.7f, 3), Sample(13, -1, 0.1f, 0.1f, 4),
                 Sample(21, 6, 0.7f, 0.6f, 5)};
    return r;
}

// Gives every sample the same picture, 40 wide and 30 high, so that thumbnails need no image
// files.
cv::Mat Grey(const CEvaluatedSample&) {
    return cv::Mat(30, 40, CV_8UC3, cv::Scalar(90, 120, 150));
}

struct ShownPanel {
    // Declared before the spies: members are initialised in this order, and both spies connect to
    // the panel when they are constructed.
    CResultsPanel panel;
    QSignalSpy requested{&panel, &CResultsPanel::samplesRequested};
    QSignalSpy activated{&panel, &CResultsPanel::sampleActivated};

    explicit ShownPanel(const CEvaluationRecord& record, const ImageSource& images = Grey) {
        panel.SetEvaluation(record, images);
        panel.resize(1200, 800);
        panel.show();
        // EXPECT, because a constructor cannot use ASSERT. The clicks need the panel on screen,
        // where its items have their final places.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    // Clicks a table cell and returns the indices the panel asked to list.
    std::vector<int> Click(QTableWidget* table, int row, int column) {
        // Drops requests of earlier clicks, so that the count below is for this click alone.
        requested.clear();
        const QRect rect = table->visualItemRect(table->item(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_EQ(requested.count(), 1);
        // takeFirst on an empty list is not allowed, so a click without a request yields an empty
        // vector after the failure above. A request for no samples gives the same vector, but
        // without a failure.
        if (requested.isEmpty()) return {};
        return requested.takeFirst().at(0).value<std::vector<int>>();
    }
};

}  // namespace

TEST(ResultsPanel, ShowsTheMatricesCategoriesAndCurvesOfTheRecord) {
    ShownPanel p(Mixed());
    QTableWidget* rule = p.panel.MatrixTable(ScoreKind::kCombined);
    // Row 0 is spam and row 1 normal; column 0 is blocked and column 1 passed. Each share is of
    // its row: 2 of 4 spam is 0.500, 1 of 3 normal is 0.333.
    EXPECT_EQ(rule->item(0, 0)->text(), "2\n0.500");
    EXPECT_EQ(rule->item(0, 1)->text(), "2\n0.500");
    EXPECT_EQ(rule->item(1, 0)->text(), "1\n0.333");
    EXPECT_EQ(rule->item(1, 1)->text(), "2\n0.667");
    EXPECT_EQ(p.panel.MatrixTable(ScoreKind::kColour)->item(1, 0)->text(), "2\n0.667");
    QTableWidget* categories = p.panel.CategoryTable();
    // Spam category n stands in row n - 1, and row 6 holds the normal images. Category 3 in row 2
    // has no image, so its rate reads "n/a" instead of dividing by zero.
    EXPECT_EQ(categories->item(1, 0)->text(), "2") << "category 2: two tested";
    EXPECT_EQ(categories->item(1, 1)->text(), "0");
    EXPECT_EQ(categories->item(6, 2)->text(), "0.333") << "normal images: 1 of 3 blocked";
    EXPECT_EQ(categories->item(2, 2)->text(), "n/a");

    QStringList names;
    QScatterSeries* point = nullptr;
    for (QAbstractSeries* s : p.panel.Chart()->series()) {
        names << s->name();
        // The scatter series is the single point at which the decision works; the curves are line
        // series.
        if (auto* scatter = qobject_cast<QScatterSeries*>(s)) point = scatter;
    }
    const CEvaluationRecord r = Mixed();
    // The expected figure comes from ComputeRoc itself, so this checks the curve's name and
    // format, not the area. The area exists because both classes are present.
    const QString combined = QString("min(c, g) AUC %1")
                                 .arg(*ComputeRoc(r.samples, ScoreKind::kCombined).auc, 0, 'f', 3);
    EXPECT_TRUE(names.contains(combined)) << names.join("|").toStdString();
    EXPECT_EQ(names.filter("Colour AUC 0.").size(), 1) << names.join("|").toStdString();
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->count(), 1);
    // The point has the rates of the combined matrix: 1 of 3 normal images across, 2 of 4 spam up.
    EXPECT_DOUBLE_EQ(point->at(0).x(), 1.0 / 3) << "the rule's false-block rate";
    EXPECT_DOUBLE_EQ(point->at(0).y(), 0.5) << "the rule's detection rate";

    // Thumbnails of the misclassified images only, in evaluation order.
    QListWidget* strip = p.panel.Thumbnails();
    ASSERT_EQ(strip->count(), 3);
    // Missed spam 5 and 8 and the blocked normal image 12, each stored as its sample index under
    // Qt::UserRole.
    const int errors[] = {5, 8, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strip->item(i)->data(Qt::UserRole).toInt(), errors[i]);
        EXPECT_FALSE(strip->item(i)->icon().isNull());
    }
}

// Another learner decided: the decision's matrix is headed by its name and its curve carries
// the point; the trees' curves stay as context.
TEST(ResultsPanel, NamesTheLearnerThatDecidedAndDrawsItsCurve) {
    CEvaluationRecord r = Mixed();
    // No target rate and no thresholds: the header then describes the learner's own rule.
    r.decider = {"svm", std::nullopt, {}};
    // Its scores rank every spam above every normal image; its own rule blocks those above 0.
    const double scores[] = {3.0, 2.0, 1.5, -1.0, 0.5, -2.0, 4.0};
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        r.samples[i].learnerScore = scores[i];
        r.samples[i].decision = scores[i] > 0 ? 1.0f : -1.0f;
    }
    ShownPanel p(r);
    QStringList labels;
    // Headings are plain labels without an accessor, so the test gathers the text of every label
    // in the panel and searches that.
    for (const QLabel* label : p.panel.findChildren<QLabel*>()) labels << label->text();
    const QString all = labels.join("|");
    EXPECT_TRUE(all.contains("<b>svm (the decision)</b>")) << all.toStdString();
    EXPECT_FALSE(all.contains("Both trees (the decision)")) << all.toStdString();
    EXPECT_TRUE(all.contains("its own rule (score &gt; 0)")) << all.toStdString();
    // The decision's matrix counts its decisions: 1 of 3 normal images blocked.
    EXPECT_EQ(p.panel.MatrixTable(ScoreKind::kCombined)->item(1, 0)->text(), "1\n0.333");

    QStringList names;
    QScatterSeries* point = nullptr;
    for (QAbstractSeries* s : p.panel.Chart()->series()) {
        names << s->name();
        if (auto* scatter = qobject_cast<QScatterSeries*>(s)) point = scatter;
    }
    EXPECT_TRUE(names.contains("svm AUC 1.000")) << names.join("|").toStdString();
    EXPECT_EQ(names.filter("min(c, g) AUC").size(), 1) << "the trees' curve as context";
    EXPECT_TRUE(names.contains("decision of svm")) << names.join("|").toStdString();
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->count(), 1);
    EXPECT_DOUBLE_EQ(point->at(0).x(), 1.0 / 3);
    EXPECT_DOUBLE_EQ(point->at(0).y(), 1.0) << "every spam blocked";

    // The trees by their rule again: the page as it was.
    p.panel.SetEvaluation(Mixed(), Grey);
    // The earlier texts must go, or the search could find a heading of the previous evaluation.
    labels.clear();
    for (const QLabel* label : p.panel.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.join("|").contains("<b>Both trees (the decision)</b>"));
}

// A learner at 1 % in five folds has five thresholds: the header gives their range and wraps to
// the dock's width, each fold's threshold in its tooltip; one threshold reads as before.
TEST(ResultsPanel, TheHeaderWrapsAndGivesTheFoldsThresholdsAsARange) {
    struct Case {
        std::vector<double> thresholds;
        const char* rule;
        const char* tip;  // a line of the tooltip; nullptr: none
    };
    // The range runs from the smallest threshold to the largest, not from first fold to last:
    // 0.3379 to 1.237. The largest is second in the list and the tooltip calls it fold 2, so folds
    // count from 1.
    const Case cases[] = {
        {{0.3379, 1.237, 0.52, 0.61, 0.7},
         "score &gt; 0.3379\u2013"
         "1.237 in its 5 folds",
         "fold 2: score > 1.237"},
        {{6.2}, "blocks at most 1 % of training normal images: score &gt; 6.2", nullptr},
    };
    for (const Case& c : cases) {
        CEvaluationRecord r = Mixed();
        r.decider = {"svm+layout+text", 0.01, c.thresholds};
        ShownPanel p(r);
        p.panel.resize(1008, 330);  // the dock of a 1024-pixel-wide window
        // Runs the layout that the resize left pending; the geometry read below would otherwise be
        // out of date.
        QApplication::processEvents();
        const QLabel* summary = p.panel.Summary();
        const std::string text = summary->text().toStdString();
        EXPECT_NE(text.find(c.rule), std::string::npos) << text;
        EXPECT_NE(text.find("<br>decided by svm+layout+text"), std::string::npos) << text;
        if (c.tip == nullptr)
            EXPECT_TRUE(summary->toolTip().isEmpty());
        else
            EXPECT_TRUE(summary->toolTip().split('\n').contains(c.tip))
                << summary->toolTip().toStdString();
        EXPECT_LE(summary->geometry().right(), p.panel.width()) << text;
        // The label is at least as high as its wrapped text needs at this width, so no line is cut
        // off.
        EXPECT_GE(summary->height(), summary->heightForWidth(summary->width())) << text;
        const auto* scroll = p.panel.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // Neither widget contains the other, so scrolling the tables cannot move the header.
        EXPECT_FALSE(summary->isAncestorOf(scroll) || scroll->isAncestorOf(summary))
            << "the header stays in view when the tables scroll";
    }
}

// The curves' names, the learner's and the decision's included, whole under the chart at the
// width of a 1024-pixel window's dock, and the chart whole at the dock's lowest.
TEST(ResultsPanel, TheLegendNamesEveryCurveWholeUnderTheChart) {
    CEvaluationRecord r = Mixed();
    r.decider = {"boost+layout+text", 0.01, {0.5, 0.6, 0.7, 0.8, 0.9}};
    ShownPanel p(r);
    // The lowest height the panel itself allows, where the chart and the legend compete for room.
    p.panel.resize(1008, p.panel.minimumSizeHint().height());
    QApplication::processEvents();
    const auto* view = p.panel.findChild<CEvaluationChart*>();
    ASSERT_NE(view, nullptr);
    ExpectWholeLegend(p.panel.Legend(), view, *p.panel.Chart());
    EXPECT_TRUE(p.panel.Legend()->text().contains("decision&nbsp;of&nbsp;boost+layout+text"));
    EXPECT_GE(view->height(), view->minimumHeight());
    EXPECT_LE(p.panel.Legend()->geometry().bottom(), p.panel.height())
        << "legend cut at the bottom";
}

// Each cell must list its own samples in evaluation order. The colour matrix blocks normal 9 (0.9)
// and 12 (0.8), whereas the combined one blocks only 12, because the gradient of 9 is 0.3.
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
    // A category click lists the errors of that category, whichever column is hit. Sample 3, the
    // only image of category 1, was caught, so row 0 sends an empty list, but still sends it.
    EXPECT_EQ(p.Click(p.panel.CategoryTable(), 1, 2), (std::vector<int>{5, 8}));
    EXPECT_EQ(p.Click(p.panel.CategoryTable(), 6, 0), (std::vector<int>{12}));
    EXPECT_EQ(p.Click(p.panel.CategoryTable(), 0, 0), std::vector<int>{});

    QListWidget* strip = p.panel.Thumbnails();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {},
                      strip->visualItemRect(strip->item(2)).center());
    ASSERT_EQ(p.activated.count(), 1);
    // The signal carries the sample index 12, not the position 2 in the strip.
    EXPECT_EQ(p.activated.takeFirst().at(0).toInt(), 12);
}

TEST(ResultsPanel, MissedSpamOfACrossValidationIsTheSpamOfItsErrorSetBlocks) {
    TempDir dir;
    // A fixed seed gives the same images, and so the same misses, on every run.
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
    // The test writes no any.jpg; loading succeeds all the same, so the path serves to point at
    // the folder.
    workbench.OpenSampleSet((dir.path / "any.jpg").string());
    ASSERT_TRUE(workbench.LoadSampleSet());
    ASSERT_TRUE(workbench.CrossValidation());

    std::vector<int> errorSetSpam;
    int blocks = 0;
    std::ifstream in(dir.path / "ErrorSet.txt");
    for (std::string line; std::getline(in, line);) {
        // rfind from position 0 tests for a prefix. Each fold writes one such heading, so five are
        // expected.
        if (line.rfind("Error Set of image names at ", 0) == 0) {
            ++blocks;
            continue;
        }
        int index = 0, label = 0;
        // A line counts only if it begins with two numbers, the index and the label. A positive
        // label there is missed spam, while normal images in the error set were blocked by mistake
        // and are left out.
        if (std::sscanf(line.c_str(), "%d %d", &index, &label) == 2 && label > 0)
            errorSetSpam.push_back(index);
    }
    ASSERT_EQ(blocks, 5);
    // An empty list would let the comparison below pass without comparing anything.
    ASSERT_FALSE(errorSetSpam.empty()) << "the look-alike spam should be missed";

    ShownPanel p(workbench.GetLastEvaluation(), LoadSampleImage);
    // Vectors compare in order, so the panel must list the misses fold by fold as the file does.
    EXPECT_EQ(p.Click(p.panel.MatrixTable(ScoreKind::kCombined), 0, 1), errorSetSpam);
    // With the variable set, the panel is also saved as a picture to the path it holds; without it
    // nothing is written.
    if (const char* shot = std::getenv("ZV_RESULTS_PANEL_SHOT")) p.panel.grab().save(shot);
}

// A click names what it lists; a new evaluation clears the cell picked in the last one.
TEST(ResultsPanel, ANewEvaluationClearsTheCellPickedInTheLast) {
    ShownPanel p(Mixed());
    QTableWidget* rule = p.panel.MatrixTable(ScoreKind::kCombined);
    p.Click(rule, 0, 1);
    p.requested.clear();
    // Clicked directly, because Click() removes the request and with it the caption in the second
    // argument. The cell is already selected here, and a second click must still send a request.
    QTest::mouseClick(rule->viewport(), Qt::LeftButton, {},
                      rule->visualItemRect(rule->item(0, 1)).center());
    ASSERT_EQ(p.requested.count(), 1);
    EXPECT_EQ(p.requested.front().at(1).toString(), "Missed spam, Cross Validation");
    p.Click(p.panel.CategoryTable(), 1, 0);
    ASSERT_FALSE(p.panel.CategoryTable()->selectedItems().isEmpty());

    CEvaluationRecord next = Mixed();
    // Same samples under another kind, so only the second half of the caption can differ.
    next.kind = EvaluationKind::kTestAllSamples;
    p.panel.SetEvaluation(next, Grey);
    // Both tables are used again after SetEvaluation, so the panel has to refill its table widgets
    // and not replace them.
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

// A category's row header asks for that category, as its cells do.
TEST(ResultsPanel, ARowHeaderClickListsItsCategory) {
    ShownPanel p(Mixed());
    QTableWidget* categories = p.panel.CategoryTable();
    QHeaderView* rows = categories->verticalHeader();
    for (const auto& [row, samples] :
         {std::pair{1, std::vector<int>{5, 8}}, std::pair{6, std::vector<int>{12}}}) {
        p.requested.clear();
        // The centre of the row's section, in the coordinates of the header's viewport.
        const QPoint at(rows->width() / 2, rows->sectionViewportPosition(row) +
                                               rows->sectionSize(row) / 2);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(p.requested.count(), 1) << "row " << row;
        EXPECT_EQ(p.requested.takeFirst().at(0).value<std::vector<int>>(), samples);
    }
}

namespace {

// Rows of a region of the strip that hold ink: pixels far from the region's most common colour.
std::vector<int> InkRows(const QImage& image, const QRect& region) {
    // Clipped to the image, since pixel() outside it is invalid. A region wholly outside gives no
    // rows.
    const QRect area = region & image.rect();
    QMap<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    // The background is taken from the picture because a selected item is drawn on a highlight
    // colour, not on the one of its neighbours.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    std::vector<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The differences of the three channels are added up. On white, a grey of 188 gives 3
            // x 67 = 201 and is ink, while 189 gives 198 and is not; this leaves out faint edges
            // of letters.
            if (std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
                    std::abs(qBlue(c) - qBlue(background)) > 200) {
                rows.push_back(y);
                // One dark pixel is enough, so each row appears once and in rising order, and
                // back() is the lowest inked row.
                break;
            }
        }
    return rows;
}

}  // namespace

// Both caption lines show whole under every thumbnail, the clicked one's too.
TEST(ResultsPanel, ThumbnailCaptionsShowWholeAndStayOnTheClickedOne) {
    ShownPanel p(Mixed());
    QListWidget* strip = p.panel.Thumbnails();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {},
                      strip->visualItemRect(strip->item(1)).center());
    ASSERT_TRUE(strip->item(1)->isSelected());
    const QImage shot = strip->viewport()->grab().toImage();
    const int lineHeight = strip->fontMetrics().height();
    // Item 0 is not selected and item 1 is the clicked one, so both ways of drawing a caption are
    // checked.
    for (int i = 0; i < 2; ++i) {
        const QRect item = strip->visualItemRect(strip->item(i));
        // Caption ink starts under the 80-pixel thumbnail.
        const QRect captions(item.left() + 2, item.top() + 86, item.width() - 4,
                             2 * lineHeight + 8);
        const std::vector<int> rows = InkRows(shot, captions);
        ASSERT_FALSE(rows.empty()) << "item " << i << ": no caption at all";
        // The second line's ink lies in the lower half of the captions, above the view's edge.
        EXPECT_GE(rows.back(), captions.top() + lineHeight) << "item " << i;
        // Ink in the very last pixel row of the view would mean that a letter runs on past the
        // edge.
        EXPECT_LT(rows.back(), shot.height() - 1) << "item " << i << ": cut at the edge";
        EXPECT_LE(item.bottom(), strip->viewport()->height()) << "item " << i;
    }
}

namespace {

// Seven rows that differ only in the learner's name. The counts agree with each other: 33 correct,
// 2 false positives and 5 false negatives make 40.
CComparison SevenLearners() {
    CComparison comparison;
    comparison.images = 40;
    for (const char* learner : {"trees", "trees-sum", "boost", "svm", "boost+layout",
                                "svm+layout", "boost+layout+text"}) {
        CompareRow row;
        row.learner = learner;
        row.tested = 40;
        row.correct = 33;
        row.falsePositives = 2;
        row.falseNegatives = 5;
        row.auc = 0.91;
        row.caughtAt1 = 0.5;
        row.caughtAt2 = 0.625;
        row.seconds = 3.25;
        for (int i = 0; i < 40; ++i) {
            // 7 and 40 have no common factor, so the 40 scores are all different and run from 0 to
            // 0.975. Even positions are spam, which gives 20 images of each class.
            row.scores.push_back(static_cast<float>((i * 7) % 40) / 40.0f);
            row.spam.push_back(i % 2 == 0);
        }
        comparison.rows.push_back(row);
    }
    return comparison;
}

}  // namespace

// Seven learners in the dock of a 1280 x 800 window: every heading whole, and the plot on the
// false-positive rates that matter unless the whole range is asked for.
TEST(ComparisonPanel, SevenLearnersKeepTheirHeadingsAndTheLowRatesTheRoom) {
    CComparisonPanel panel;
    panel.SetComparison(SevenLearners());
    panel.resize(1264, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTableWidget* table = panel.Table();
    QHeaderView* header = table->horizontalHeader();
    // A section narrower than its size hint would cut its heading short.
    for (int c = 0; c < table->columnCount(); ++c)
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
            << table->horizontalHeaderItem(c)->text().toStdString();

    auto* x = qobject_cast<QValueAxis*>(panel.Chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(x->max(), CComparisonPanel::kZoomedFalsePositives);
    panel.WholeRangeBox()->setChecked(true);
    EXPECT_DOUBLE_EQ(x->max(), 1.0);
    panel.WholeRangeBox()->setChecked(false);
    EXPECT_DOUBLE_EQ(x->max(), CComparisonPanel::kZoomedFalsePositives);
    panel.SetComparison(SevenLearners());  // a new run keeps the zoom
    // Looked up again, because the new comparison may have given the chart new axes and the old
    // pointer cannot be relied on.
    x = qobject_cast<QValueAxis*>(panel.Chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(x->max(), CComparisonPanel::kZoomedFalsePositives);
}

// Seven learners' names whole under the chart in the dock of a 1024-pixel window, where the
// chart's own legend beside the plot cut them to "svm+" and "Gr".
TEST(ComparisonPanel, TheLegendNamesEveryLearnerWhole) {
    CComparisonPanel panel;
    panel.SetComparison(SevenLearners());
    panel.resize(1008, 330);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QApplication::processEvents();
    const auto* view = panel.findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    // Names are searched for in their escaped form; these have neither blanks nor special
    // characters, so they appear in the legend as they are.
    ExpectWholeLegend(panel.Legend(), view, *panel.Chart());
    EXPECT_TRUE(panel.Legend()->text().contains("boost+layout+text"));
}

// A learner that some fold could not train shows no figures and no curve, only why.
TEST(ComparisonPanel, AnUntrainedLearnerIsSaidNotScored) {
    CComparison comparison = SevenLearners();
    // Row 3 is "svm". Two untrained folds of five are enough to withhold every figure, although
    // the row still carries its counts.
    comparison.rows[3].folds = 5;
    comparison.rows[3].untrainedFolds = 2;
    CComparisonPanel panel;
    panel.SetComparison(comparison);
    QTableWidget* table = panel.Table();
    // Column 0 holds the learner's name and is left out.
    for (int c = 1; c < 7; ++c) {
        EXPECT_EQ(table->item(3, c)->text(), "n/a") << c;
        EXPECT_EQ(table->item(3, c)->toolTip(), "not trained in 2 of 5 folds") << c;
    }
    // 33 correct of 40 tested is 0.8250. Six series remain from seven learners, so the untrained
    // one adds none, not even an empty one.
    EXPECT_EQ(table->item(2, 1)->text(), "0.8250") << "the others keep their figures";
    EXPECT_EQ(panel.Chart()->series().size(), 6);
    const QList<QLabel*> labels = panel.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text().contains("svm: n/a, not trained in 2 of 5 folds.");
    }));
}

// The category table and the caption of a category's errors name the categories that the
// evaluated images' folder names; the rest stay numbered.
TEST(ResultsPanel, TheCategoriesCarryTheNamesOfTheImagesFolder) {
    TempDir dir;
    // The stream is a temporary that closes at the end of this statement, so the name is on disk
    // before the panel looks for it.
    std::ofstream(dir.path / "categories.csv") << "2,pharmacy\n";
    CEvaluationRecord record = Mixed();
    // The folder is known only from the samples' paths. The images themselves need not exist,
    // since Grey supplies the pictures.
    for (CEvaluatedSample& s : record.samples) s.path = (dir.path / s.file).string();
    ShownPanel p(record);
    QTableWidget* table = p.panel.CategoryTable();
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), QStringLiteral("category 1"));
    EXPECT_EQ(table->verticalHeaderItem(1)->text(), QStringLiteral("2 pharmacy"));
    EXPECT_EQ(table->verticalHeaderItem(6)->text(), QStringLiteral("normal"));
    // A second spy, because Click() takes the request out of the panel's own one and the caption
    // is needed afterwards.
    QSignalSpy asked(&p.panel, &CResultsPanel::samplesRequested);
    EXPECT_EQ(p.Click(table, 1, 2), (std::vector<int>{5, 8}));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_TRUE(asked.at(0).at(1).toString().startsWith(QStringLiteral("Missed spam of 2 pharmacy")))
        << asked.at(0).at(1).toString().toStdString();

    // An evaluation of images from a folder without names numbers them all again.
    p.panel.SetEvaluation(Mixed(), Grey);
    EXPECT_EQ(table->verticalHeaderItem(1)->text(), QStringLiteral("category 2"));
}

// Import Mail's label box shows the chosen digit's name from the folder and passes an edited
// one on; a folder without names shows "category N" as the hint.
TEST(ImportMailDialog, ShowsAndPassesOnTheCategorysName) {
    TempDir dir;
    std::ofstream(dir.path / "categories.csv") << "3,watches\n";
    CImportMailDialog dialog;
    auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("folderEdit"));
    auto* digit = dialog.findChild<QSpinBox*>(QStringLiteral("categoryChoice"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("categoryName"));
    // The widgets are found by object name; renaming one in the dialog gives a null pointer here
    // and stops the test.
    ASSERT_TRUE(folder && digit && name);
    EXPECT_EQ(name->placeholderText(), QStringLiteral("category 1"));
    folder->setText(QString::fromStdString(dir.path.string()));
    digit->setValue(3);
    EXPECT_EQ(name->text(), QStringLiteral("watches"));
    digit->setValue(4);
    // Digit 4 has no entry in the folder, so the name of digit 3 must not stay behind in the box.
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(name->placeholderText(), QStringLiteral("category 4"));
    name->setText(QStringLiteral("software"));
    EXPECT_EQ(dialog.Options().category, 4);
    EXPECT_EQ(dialog.Options().categoryName, "software");
}
