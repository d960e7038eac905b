/*
 * Drives the sample list pane against a small sample set built in memory and checks what its table
 * model displays. The fixture shows the pane, runs its initial update and points it at the set; a
 * test then adds samples, fills rows from sample indices and reads the cells back as text. Since
 * rows carry sample indices, the "No." column reveals which samples are listed and in what order,
 * and the sorting tests rely on that.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <numeric>

#include "sampleset/SampleSet.h"
#include "shell/SampleTableModel.h"
#include "shell/SampleView.h"

namespace {

struct Sample {
    const char16_t* name;
    int width, height;
};

// Appends the samples in the given order, as a document read does.
void AddSamples(CSampleSet& set, std::initializer_list<Sample> samples) {
    for (const Sample& s : samples) set.AddSample(s.name, s.width, s.height, false);
    // The count is set here from the stored names, so it also covers samples added by an earlier
    // call.
    set.m_nImages = static_cast<int>(set.m_fileNames.size());
}

// Asks the model for its display text, so the row is a position in the current order, not a sample
// index.
QString Cell(const CSampleView& view, int row, int column) {
    return view.model()->index(row, column).data().toString();
}

QStringList Column(const CSampleView& view, int column) {
    QStringList cells;
    for (int r = 0; r < view.model()->rowCount(); ++r) cells << Cell(view, r, column);
    return cells;
}

}  // namespace

// The set is declared before the pane and so destroyed after it, which keeps the pane's pointer to
// it valid for the pane's whole life.
struct SampleViewTest : testing::Test {
    CSampleSet set;
    CSampleView view;
    void SetUp() override {
        view.resize(660, 300);
        view.show();
        // A fatal failure here skips the test body, so no test measures or clicks a pane that
        // never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.OnInitialUpdate();
        view.m_pSampleSet = &set;
    }
};

TEST_F(SampleViewTest, FourLeftAlignedColumnsSizedFromTheWidth) {
    const QStringList headings = {"No.", "File Name", "Image Size", "Label"};
    ASSERT_EQ(view.model()->columnCount(), 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(view.model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
    EXPECT_TRUE(view.showGrid());
    EXPECT_EQ(view.model()->rowCount(), 0);

    // "No." is 60 pixels; the others share the rest, less the scroll bar the rows bring.
    const auto expectWidths = [](CSampleView& pane, const char* what) {
        // Two hundred rows cannot fit in the pane's height, so the vertical scroll bar appears and
        // narrows the viewport.
        std::vector<int> samples(200);
        std::iota(samples.begin(), samples.end(), 0);
        pane.FillIndices(samples);
        // Lets pending layout and resize events run before the widths are read.
        QApplication::processEvents();
        const int rest = pane.columnWidth(1);
        EXPECT_EQ(pane.columnWidth(0), 60) << what;
        EXPECT_EQ(pane.columnWidth(2), rest) << what;
        EXPECT_EQ(pane.columnWidth(3), rest) << what;
        EXPECT_LE(60 + 3 * rest, pane.viewport()->width()) << what;
        // Together with the line above this bounds the unused space: with a viewport of 640
        // pixels, the three equal columns may be 186 to 193 pixels wide.
        EXPECT_GT(60 + 3 * rest + 3, pane.viewport()->width() - 20) << what;
        EXPECT_EQ(pane.horizontalScrollBar()->maximum(), 0) << what;
    };
    expectWidths(view, "shown pane");

    // A pane updated before it is shown takes its widths when it shows.
    CSampleView hidden;
    hidden.OnInitialUpdate();
    hidden.resize(360, 200);
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    expectWidths(hidden, "pane shown later");
}

TEST_F(SampleViewTest, CellsOfEachKindOfSample) {
    AddSamples(set,
               {{u"3flower.jpg", 32, 32}, {u"zzz_beach.jpg", 640, 480}, {u"photo.jpg", 1024, 7}});
    // With three samples, 3 is the first index past the end and -1 lies before the start; both
    // still get a row.
    view.FillIndices({0, 1, 2, 3, -1});
    // Sizes and labels are padded to three characters, yet a longer number such as 1024 is not
    // cut. A leading digit gives the label, "zzz_" gives -1, and a name with neither shows an
    // empty label.
    const struct {
        const char* no;
        const char* name;
        const char* size;
        const char* label;
    } rows[] = {
        {"0", "3flower.jpg", " 32 *  32", "  3"},
        {"1", "zzz_beach.jpg", "640 * 480", " -1"},
        {"2", "photo.jpg", "1024 *   7", ""},
        {"3", "", "  0 *   0", ""},  // outside the set
        {"-1", "", "  0 *   0", ""},
    };
    ASSERT_EQ(view.model()->rowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(Cell(view, r, 0), rows[r].no) << r;
        EXPECT_EQ(Cell(view, r, 1), rows[r].name) << r;
        EXPECT_EQ(Cell(view, r, 2), rows[r].size) << r;
        EXPECT_EQ(Cell(view, r, 3), rows[r].label) << r;
        // The mask drops vertical flags, so only the horizontal alignment is compared.
        EXPECT_EQ(view.model()->index(r, 3).data(Qt::TextAlignmentRole).toInt() &
                      Qt::AlignHorizontal_Mask,
                  Qt::AlignLeft);
    }
}

TEST_F(SampleViewTest, FillsListTheirSamplesAndAnInitialUpdateEmptiesThem) {
    AddSamples(set,
               {{u"1a.jpg", 1, 1}, {u"2b.jpg", 2, 2}, {u"zzz_c.jpg", 3, 3}, {u"zzz_d.jpg", 4, 4}});
    set.m_trainIndices = {3, 0};
    set.m_errorIndices = {2};
    view.FillSampleList();
    EXPECT_EQ(Column(view, 0), QStringList({"0", "1", "2", "3"}));
    view.FillTrainingList();
    EXPECT_EQ(Column(view, 0), QStringList({"3", "0"}));  // sample indices, not row numbers
    EXPECT_EQ(Column(view, 1), QStringList({"zzz_d.jpg", "1a.jpg"}));
    view.FillErrorList();
    EXPECT_EQ(Column(view, 1), QStringList({"zzz_c.jpg"}));
    // An empty list must replace the row left by the previous fill.
    set.m_errorIndices.clear();
    view.FillErrorList();
    EXPECT_EQ(view.model()->rowCount(), 0);

    // Rows are a snapshot: the set may change (on a worker) without reaching them.
    view.FillSampleList();
    set.ClearSampleSet();
    EXPECT_EQ(Cell(view, 3, 1), "zzz_d.jpg");
    view.OnInitialUpdate();
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(view.model()->columnCount(), 4);
}

TEST_F(SampleViewTest, HeadingClicksSortAscendingByColumn) {
    // Sample indices 0..8; labels by the name rule.
    AddSamples(set, {{u"b.jpg", 5, 5},
                     {u"6x.jpg", 9, 9},
                     {u"zzz_q.jpg", 1, 1},
                     {u"A.jpg", 7, 7},
                     {u"1y.jpg", 3, 3},
                     {u"a2.jpg", 2, 2},
                     {u"3z.jpg", 8, 8},
                     {u"zzz_p.jpg", 4, 4},
                     {u"2w.jpg", 6, 6}});
    // A case clicks one column and may compare another: the image size case reads "No." because
    // only the indices prove that nothing moved. In the label cases, samples 4, 8, 6 and 1 give 1,
    // 2, 3 and 6, samples 2 and 7 give -1, and 0, 3, 5 and the outside index 9 show nothing.
    const struct {
        const char* what;
        std::vector<int> rows;  // sample indices filled, in order
        int column;
        int shown;
        QStringList expected;
    } cases[] = {
        {"names as in the example", {0, 3, 5}, 1, 1, {"A.jpg", "a2.jpg", "b.jpg"}},
        {"names lower-cased",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         1,
         1,
         {"1y.jpg", "2w.jpg", "3z.jpg", "6x.jpg", "A.jpg", "a2.jpg", "b.jpg", "zzz_p.jpg",
          "zzz_q.jpg"}},
        {"by sample index in a training list", {7, 2, 8, 0}, 0, 0, {"0", "2", "7", "8"}},
        {"image size leaves the order", {7, 2, 8, 0}, 2, 0, {"7", "2", "8", "0"}},
        {"spam ascending, then normal, then unlabelled and outside the set",
         {0, 2, 9, 1, 3, 4, 7, 6, 8, 5},
         3,
         3,
         {"  1", "  2", "  3", "  6", " -1", " -1", "", "", "", ""}},
        {"label groups from the reverse order",
         {5, 8, 6, 7, 4, 3, 1, 9, 2, 0},
         3,
         3,
         {"  1", "  2", "  3", "  6", " -1", " -1", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        // Refilling restores the unsorted order, so a case does not inherit the previous one's
        // sort.
        view.FillIndices(c.rows);
        view.OnColumnClick(c.column);
        EXPECT_EQ(Column(view, c.shown), c.expected) << c.what;
        view.OnColumnClick(c.column);  // no descending order
        EXPECT_EQ(Column(view, c.shown), c.expected) << c.what << ", twice";
    }

    // The same through a click on the heading itself.
    view.FillIndices({3, 8, 0});
    QHeaderView* header = view.horizontalHeader();
    const QPoint onLabel(header->sectionViewportPosition(3) + 10, header->height() / 2);
    // The click goes to the header's viewport, the widget that receives the mouse events, in that
    // viewport's coordinates.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onLabel);
    EXPECT_EQ(Column(view, 0), QStringList({"8", "3", "0"}));  // labels 2, 0, 0
    const QPoint onNo(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onNo);
    EXPECT_EQ(Column(view, 0), QStringList({"0", "3", "8"}));
}

TEST_F(SampleViewTest, SortingKeepsTheSelectionOnItsSample) {
    AddSamples(set, {{u"c.jpg", 1, 1}, {u"a.jpg", 1, 1}, {u"b.jpg", 1, 1}});
    view.FillSampleList();
    view.selectRow(0);  // c.jpg
    view.OnColumnClick(1);
    const QModelIndexList selected = view.selectionModel()->selectedRows();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(selected.size(), 1);
    // By name the order becomes a, b, c, so the selected sample moves from row 0 to row 2 and the
    // selection must move with it.
    EXPECT_EQ(selected.front().row(), 2);
    EXPECT_EQ(Cell(view, 2, 1), "c.jpg");
}
