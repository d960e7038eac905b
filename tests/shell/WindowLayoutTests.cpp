// The window at 1024 x 700 after a Cross Validation at 1 %: every pane keeps a usable size.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>

#include "shell/EvaluationChart.h"
#include "shell/OutputView.h"
#include "tests/shell/WindowFixture.h"

namespace {

// The font of a desktop without settings of its own, as under Xvfb (the offscreen platform's
// is 12 points); restored however the test ends.
struct DesktopFont {
    QFont saved = QApplication::font();
    DesktopFont() { QApplication::setFont(QFont(saved.family(), 9)); }
    ~DesktopFont() { QApplication::setFont(saved); }
};

// Whether a widget lies wholly inside an ancestor, so that nothing of it is cut off.
bool WhollyInside(const QWidget* widget, const QWidget* ancestor) {
    return ancestor->rect().contains(QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size()));
}

}  // namespace

TEST(WindowLayout, AtTenTwentyFourBySevenHundredEveryPaneKeepsAUsableSize) {
    DesktopFont font;
    AppFixture f;
    ASSERT_TRUE(f.Start());
    LogLines log(f.frame);
    f.frame->resize(1024, 700);
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    Act(f.frame, "actionLearner_svm")->trigger();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    QComboBox* box = f.frame->MaxFalseBlockBox();
    box->setCurrentIndex(box->findText(QStringLiteral("1 %")));
    RunAction(f.frame, "actionCrossValidation");
    ASSERT_TRUE(f.frame->ResultsDock()->isVisible()) << Text(log.lines);
    QCoreApplication::processEvents();
    EXPECT_LE(f.frame->height(), 700) << "the panes' minimums do not fit the window";

    for (const char* name : {"sampleListPane", "upperListPane"}) {
        const auto* list = f.frame->findChild<CSampleView*>(name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_GE(list->viewport()->height(),
                  CSampleView::kMinimumRows * list->verticalHeader()->defaultSectionSize())
            << name;
    }
    EXPECT_GE(f.frame->OutputPane()->viewport()->height(),
              COutputView::kMinimumLines * COutputView::kLineHeight);

    CResultsPanel* page = f.frame->ResultsPanel();
    const QLabel* header = page->Summary();
    EXPECT_TRUE(header->text().contains("in its 5 folds")) << header->text().toStdString();
    EXPECT_LE(header->geometry().right(), page->width());
    EXPECT_GE(header->height(), header->heightForWidth(header->width()));
    const auto* chart = page->findChild<CEvaluationChart*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_GE(chart->height(), chart->minimumHeight());
    EXPECT_TRUE(WhollyInside(chart, page)) << "the chart is clipped";
    const QLabel* legend = page->Legend();
    EXPECT_TRUE(WhollyInside(legend, page)) << "the legend is clipped";
    EXPECT_GE(legend->height(), legend->heightForWidth(legend->width()));
}
