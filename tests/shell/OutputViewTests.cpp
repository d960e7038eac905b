#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "report/Comparison.h"
#include "shell/OutputView.h"

namespace {

// Counts the paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Whether any pixel of the rows [top, bottom) is drawn darker than the background.
bool HasInkBetween(const QImage& image, int top, int bottom) {
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

}  // namespace

struct OutputViewTest : testing::Test {
    COutputView view;
    void SetUp() override {
        view.setFrameShape(QFrame::NoFrame);  // the viewport is then the whole pane
        view.resize(400, 110);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.OnInitialUpdate();
    }
};

TEST_F(OutputViewTest, CapacityFromHeightKeepsOneLineFewer) {
    ASSERT_EQ(view.viewport()->height(), 110);
    EXPECT_EQ(view.GetMaxLines(), 33);  // (6 x 110) / 20
    for (int i = 0; i < 40; ++i) view.AddLogLine(QStringLiteral("line %1").arg(i), true);
    ASSERT_EQ(view.GetLines().size(), 32u);
    EXPECT_EQ(view.GetLines().front(), "line 8");
    EXPECT_EQ(view.GetLines().back(), "line 39");

    view.AddLogLine(QStringLiteral("Image     3 opened"), false);  // replaces the newest
    EXPECT_EQ(view.GetLines().size(), 32u);
    EXPECT_EQ(view.GetLines().back(), "Image     3 opened");
    EXPECT_EQ(view.GetLines()[30], "line 38");

    // A new initial update takes the height again and trims to the new figure.
    view.resize(400, 60);
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetMaxLines(), 6 * view.viewport()->height() / 20);
    EXPECT_EQ(static_cast<int>(view.GetLines().size()), view.GetMaxLines() - 1);
    EXPECT_EQ(view.GetLines().back(), "Image     3 opened");
}

TEST_F(OutputViewTest, TheNewestLineIsInViewUnlessTheUserScrolledAway) {
    for (int i = 0; i < 20; ++i) view.AddLogLine(QStringLiteral("line %1").arg(i), true);
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The newest line's band, 20 pixels from 5 + 19 x 20 in content coordinates.
    const int top = COutputView::kTop + 19 * COutputView::kLineHeight - bar->value();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + COutputView::kLineHeight, view.viewport()->height());
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_TRUE(HasInkBetween(shot, top, top + COutputView::kLineHeight));
    // Nothing is drawn left of x = 10.
    EXPECT_FALSE(
        HasInkBetween(shot.copy(0, 0, COutputView::kLeft - 1, shot.height()), 0, shot.height()));

    bar->setValue(0);
    view.AddLogLine(QStringLiteral("later"), true);
    EXPECT_EQ(bar->value(), 0);  // the user's place is kept
}

// A resize keeps the newest line in view when it was, and applies the capacity figure to the
// new height; a pane scrolled back stays where its reader left it.
TEST_F(OutputViewTest, AResizeKeepsFollowingTheNewestLine) {
    const struct {
        const char* what;
        int height;
        bool scrolledBack;
    } cases[] = {
        {"shrink while following", 50, false},
        {"grow while following", 200, false},
        {"shrink after scrolling back", 50, true},
    };
    for (const auto& c : cases) {
        view.resize(400, 110);
        view.OnInitialUpdate();
        for (int i = 0; i < 40; ++i) view.AddLogLine(QStringLiteral("line %1").arg(i), true);
        QScrollBar* bar = view.verticalScrollBar();
        if (c.scrolledBack) bar->setValue(0);

        view.resize(400, c.height);
        EXPECT_EQ(view.GetMaxLines(), 6 * view.viewport()->height() / 20) << c.what;
        view.AddLogLine(QStringLiteral("newest"), true);
        if (c.scrolledBack) {
            EXPECT_LT(bar->value(), bar->maximum()) << c.what;
            continue;
        }
        EXPECT_EQ(bar->value(), bar->maximum()) << c.what;
        const int top = COutputView::kTop +
                        (static_cast<int>(view.GetLines().size()) - 1) * COutputView::kLineHeight -
                        bar->value();
        EXPECT_GE(top, 0) << c.what;
        EXPECT_LE(top + COutputView::kLineHeight, view.viewport()->height() + COutputView::kTop)
            << c.what;
    }
}

TEST_F(OutputViewTest, ManyLinesCostOnePaint) {
    QApplication::processEvents();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    for (int i = 0; i < 2000; ++i)
        view.AddLogLine(QStringLiteral("Image %1 opened").arg(i, 5), i < 2);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 2);
    EXPECT_EQ(view.GetLines().back(), "Image  1999 opened");
    view.viewport()->removeEventFilter(&counter);
}

// The comparison table is laid out with blanks: its columns line up only in a fixed-pitch font.
TEST_F(OutputViewTest, TablesOfTheLogLineUpTheirColumns) {
    CComparison comparison;
    comparison.images = 40;
    for (const char* learner : {"trees", "svm+layout+text", "boost"}) {
        CompareRow row;
        row.learner = learner;
        row.tested = 40;
        row.correct = 31;
        row.falsePositives = 1;
        row.falseNegatives = 8;
        row.auc = 0.9123;
        row.caughtAt1 = 0.45;
        row.seconds = 12.5;
        comparison.rows.push_back(row);
    }
    const std::vector<std::string> lines = ComparisonTableLines(comparison);
    ASSERT_GE(lines.size(), 4u);
    const QFontMetrics metrics(view.font());
    const QString header = QString::fromStdString(lines[0]);
    for (std::size_t r = 1; r < lines.size(); ++r) {
        const QString line = QString::fromStdString(lines[r]);
        // Where each column of the header ends, the row's text reaches the same pixel.
        for (int end = 1; end < std::min(header.size(), line.size()); ++end) {
            if (header[end] != ' ' || header[end - 1] == ' ') continue;
            EXPECT_EQ(metrics.horizontalAdvance(line.left(end)),
                      metrics.horizontalAdvance(header.left(end)))
                << lines[r] << " column ending at " << end;
        }
    }
}
