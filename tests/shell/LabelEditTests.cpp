/*
 * Drives the sample lists with real mouse and key events and checks the label dialog, the image
 * window, the sample set and the saved document that result. The fixture puts a full list (left)
 * and a training list (right) over one document, and replaces the running of the dialog with a
 * function that types a prepared answer. A test sets the answer first, then clicks or presses a
 * key, then reads the counters and the set. Both panes edit the same labels, but each keeps the
 * cell texts it was filled with. The last test covers the parsing of label text alone.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>

#include "sampleset/ZorvDoc.h"
#include "shell/DialogLabel.h"
#include "shell/SampleImageWindow.h"
#include "shell/SampleTableModel.h"
#include "shell/SampleView.h"
#include "tests/TempDir.h"

namespace {

// How the test answers the label dialog: the text typed, then OK or Cancel.
struct Answer {
    // Typed over the selected current label; an empty string presses no key and so leaves that
    // label in the box.
    QString typed;
    bool ok = true;
};

// Two panes over one document whose samples are real image files.
struct LabelEditTest : testing::Test {
    TempDir dir;
    CZorvDoc doc;
    CSampleView left, right;
    Answer answer;
    int dialogs = 0;  // label dialogs run
    int presetSeen = 0;
    QString nameSeen;

    void SetUp() override {
        CSampleSet& set = doc.m_sampleSet;
        // The temporary folder holds the images written below, so that the panes can open them by
        // name.
        set.SetFolder(dir.path.u16string() + u"/", u"*.png");
        const struct {
            const char16_t* name;
            int width, height;
        } images[] = {{u"1a.png", 130, 120}, {u"2b.png", 240, 110}, {u"zzz_c.png", 112, 134}};
        for (const auto& image : images) {
            const std::filesystem::path path = dir.path / std::filesystem::path(image.name);
            // cv::Mat takes height before width while AddSample takes width first. The three sizes
            // all differ, so the size on show tells which image was opened.
            ASSERT_TRUE(cv::imwrite(path.string(), cv::Mat(image.height, image.width, CV_8UC3,
                                                           cv::Scalar(40, 90, 200))));
            set.AddSample(image.name, image.width, image.height, true);
        }
        set.m_nImages = 3;
        // Rows of the training list are not sample indices: row 0 of the right pane is sample 2
        // and row 1 is sample 0.
        set.m_trainIndices = {2, 0};
        for (CSampleView* view : {&left, &right}) {
            view->resize(600, 200);
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
            view->OnInitialUpdate();
            view->m_pSampleSet = &set;
            // Runs in place of the modal dialog, which would otherwise wait for a user. Only
            // EXPECT fits in here, because a failing ASSERT returns void and this function returns
            // an int.
            view->m_runLabelDialog = [this](CDialogLabel& dialog) {
                ++dialogs;
                presetSeen = dialog.m_nLabel;
                nameSeen = dialog.FileNameLabel()->text();
                // The current label, selected, so that typing replaces it.
                EXPECT_EQ(dialog.EditBox()->text(), QString::number(dialog.m_nLabel));
                EXPECT_EQ(dialog.EditBox()->selectedText(), dialog.EditBox()->text());
                EXPECT_EQ(dialog.windowTitle(), "Input Image Label");
                QTest::keyClicks(dialog.EditBox(), answer.typed);
                if (!answer.ok) return static_cast<int>(QDialog::Rejected);
                // A disabled OK button ignores the click and the dialog stays open.
                QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
                // Being closed is not enough to count as accepted: a dialog that was never shown
                // is not visible either, and its result stays Rejected until something accepts it.
                return dialog.isVisible() || dialog.result() != QDialog::Accepted
                           ? static_cast<int>(QDialog::Rejected)
                           : static_cast<int>(QDialog::Accepted);
            };
        }
        // The rows are made from the set, so the samples and training indices must be in place
        // first.
        left.FillSampleList();
        right.FillTrainingList();
    }
    // HighGUI windows belong to the process, not to the fixture; an image left open would still be
    // there for the next test.
    void TearDown() override { cv::destroyAllWindows(); }

    void DoubleClick(CSampleView& view, int row, int column) {
        // visualRect gives viewport coordinates, which is why the events go to the viewport and
        // not to the view itself.
        const QPoint at = view.visualRect(view.model()->index(row, column)).center();
        // A double-click alone does not make an item view emit doubleClicked.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    }
    QString LabelCell(const CSampleView& view, int row) {
        return view.model()->index(row, CSampleTableModel::kLabel).data().toString();
    }
    cv::Rect ShownImage() {
        // Lets HighGUI handle its pending events before the geometry is read.
        cv::waitKey(1);
        return cv::getWindowImageRect(kSampleImageWindow);
    }
};

}  // namespace

TEST_F(LabelEditTest, FileNameCellShowsTheImageWithoutADialog) {
    DoubleClick(right, 0, CSampleTableModel::kFileName);  // sample 2, zzz_c.png
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(ShownImage().size(), cv::Size(112, 134));
    // The current image is the index in the sample set (2), not the row clicked (0).
    EXPECT_EQ(doc.m_sampleSet.m_nCurrentImage, 2);
    DoubleClick(left, 1, CSampleTableModel::kNumber);  // the same window, another image
    EXPECT_EQ(ShownImage().size(), cv::Size(240, 110));
}

TEST_F(LabelEditTest, TheKeyboardDoesWhatTheDoubleClickDoes) {
    const struct {
        const char* what;
        int row, column;
        Qt::Key key;
        int dialogs;     // label dialogs run
        QString name;    // the file name the dialog shows
        cv::Size shown;  // the image on show afterwards
    } cases[] = {
        {"Enter on the Label cell",
         0,
         CSampleTableModel::kLabel,
         Qt::Key_Return,
         1,
         "1a.png",
         {130, 120}},
        {"F2 anywhere in the row",
         1,
         CSampleTableModel::kFileName,
         Qt::Key_F2,
         1,
         "2b.png",
         {240, 110}},
        {"Enter on the File Name cell",
         2,
         CSampleTableModel::kFileName,
         Qt::Key_Enter,
         0,
         "",
         {112, 134}},
    };
    for (const auto& c : cases) {
        const int before = dialogs;
        // Cleared so that a case without a dialog compares equal to its empty name instead of
        // seeing the name from the case before.
        nameSeen.clear();
        // Nothing typed, then OK: the dialog runs without changing a label, so the cases do not
        // affect each other.
        answer = {""};
        left.setCurrentIndex(left.model()->index(c.row, c.column));
        QTest::keyClick(&left, c.key);
        EXPECT_EQ(dialogs - before, c.dialogs) << c.what;
        EXPECT_EQ(nameSeen, c.name) << c.what;
        EXPECT_EQ(ShownImage().size(), c.shown) << c.what;
    }
}

// The steps build on one another, so their order matters. Sample 2 gets 3 from the training list
// in the first step, and the later Cancel on the same sample in the full list must still find 3 in
// the set.
TEST_F(LabelEditTest, DialogAnswersInEitherList) {
    CSampleSet& set = doc.m_sampleSet;
    const struct {
        const char* what;
        CSampleView* view;
        int row;
        Answer answer;
        int sample;
        int label;       // label of the sample afterwards
        QString cell;    // its Label cell afterwards
        bool signalled;  // labelEdited(sample) emitted
    } steps[] = {
        {"type 3 in the training list", &right, 0, {"3"}, 2, 3, "  3", true},
        {"OK without typing keeps the label", &right, 0, {""}, 2, 3, "  3", false},
        {"type -1 in the full list", &left, 0, {"-1"}, 0, -1, " -1", true},
        {"type 0", &left, 1, {"0"}, 1, 0, "", true},
        // The full list still shows the label it was filled with: the edit was made in the
        // other pane.
        {"Cancel changes nothing", &left, 2, {"5", false}, 2, 3, " -1", false},
        {"text that is no number cannot be confirmed", &left, 0, {"x1"}, 0, -1, " -1", false},
        {"nor can a number with trailing text", &left, 0, {"4x"}, 0, -1, " -1", false},
        {"blanks around a number are fine", &right, 1, {" 6 "}, 0, 6, "  6", true},
    };
    for (const auto& step : steps) {
        // A new spy for each step starts its count at zero.
        QSignalSpy spy(step.view, &CSampleView::labelEdited);
        const int before = dialogs;
        // Read before the click, since the edit overwrites the label that the dialog was preset
        // with.
        const int preset = set.GetLabel(step.sample);
        answer = step.answer;
        DoubleClick(*step.view, step.row, CSampleTableModel::kLabel);
        EXPECT_EQ(dialogs, before + 1) << step.what;
        EXPECT_EQ(presetSeen, preset) << step.what;
        EXPECT_EQ(set.m_labels[step.sample], step.label) << step.what;
        EXPECT_EQ(LabelCell(*step.view, step.row), step.cell) << step.what;
        // Must stop the test on a mismatch: front() below needs at least one recorded signal.
        ASSERT_EQ(spy.count(), step.signalled ? 1 : 0) << step.what;
        if (step.signalled) {
            EXPECT_EQ(spy.front().front().toInt(), step.sample);
        }
        // The counters must follow each edit. Only negative labels are normal, and label 0 counts
        // as spam: after "type 0" the labels are -1, 0 and 3, which makes 1 normal and 2 spam.
        EXPECT_EQ(set.m_nNormal,
                  static_cast<int>(std::count_if(set.m_labels.begin(), set.m_labels.end(),
                                                 [](int l) { return l < 0; })))
            << step.what;
        EXPECT_EQ(set.m_nSpam + set.m_nNormal, 3);
    }
    // The image of the last row clicked is on show while its dialog runs.
    EXPECT_EQ(ShownImage().size(), cv::Size(130, 120));
}

TEST_F(LabelEditTest, AnEditedLabelSurvivesSaveAndReopen) {
    answer = {"4"};
    DoubleClick(right, 0, CSampleTableModel::kLabel);  // zzz_c.png: -1 becomes 4
    answer = {"-1"};
    DoubleClick(left, 1, CSampleTableModel::kLabel);  // 2b.png: 2 becomes -1
    ASSERT_EQ(doc.m_sampleSet.m_labels, (std::vector<int>{1, -1, 4}));

    const std::string path = (dir.path / "edited.zvn").string();
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    CZorvDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path, error)) << error;
    EXPECT_EQ(reopened.m_sampleSet.m_labels, (std::vector<int>{1, -1, 4}));
    EXPECT_EQ(reopened.m_sampleSet.m_nSpam, 2);
    EXPECT_EQ(reopened.m_sampleSet.m_nNormal, 1);

    // This view is never shown; its model alone is enough to read the cells.
    CSampleView view;
    view.m_pSampleSet = &reopened.m_sampleSet;
    view.FillSampleList();
    EXPECT_EQ(LabelCell(view, 1), " -1");
    EXPECT_EQ(LabelCell(view, 2), "  4");
}

TEST(DialogLabel, ParsesWholeNumbersOnly) {
    const struct {
        const char* text;
        bool ok;
        int label;
    } cases[] = {
        {"3", true, 3},           {"-1", true, -1},  {"+2", true, 2},
        {" 12 ", true, 12},       {"0", true, 0},    {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"abc", false, 0}, {"3x", false, 0},
        {"", false, 0},           {"-", false, 0},   {"1 2", false, 0},
    };
    for (const auto& c : cases) {
        // Reset for each text, because a rejected one is expected to leave 0 here. 2147483647 is
        // the largest 32-bit int, and one more must be refused rather than wrap round.
        int label = 0;
        EXPECT_EQ(CDialogLabel::ParseLabel(QString::fromLatin1(c.text), label), c.ok) << c.text;
        EXPECT_EQ(label, c.label) << c.text;
    }
}
