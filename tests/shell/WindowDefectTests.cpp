// What a careful user found wanting in the window: stops shown as errors, the Classify Folder
// results, the operating point's control, the Sample Image window, the menus' mnemonics and
// testing a listed sample.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include "WindowFixture.h"
#include "shell/ImageWindows.h"
#include "shell/SampleImageWindow.h"
#include "shell/SampleTableModel.h"

namespace {

QLabel* Count(CMainFrame* frame) {
    return frame->findChild<QLabel*>(QStringLiteral("commandCount"));
}

void Train(CMainFrame* frame) {
    for (const char* step : {"actionLoadSampleSet", "actionCreateTrainingSet",
                             "actionExtractTrainFeature", "actionTrainClassifier"})
        RunAction(frame, step);
}

QString Status(CMainFrame* frame) {
    return frame->statusBar()->currentMessage();
}

}  // namespace

// Every item of a menu can be reached by a letter of its own.
TEST(WindowDefects, NoTwoItemsOfAMenuShareAMnemonic) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    for (QAction* top : f.frame->menuBar()->actions()) {
        QMenu* menu = top->menu();
        ASSERT_NE(menu, nullptr);
        QMap<QChar, QString> seen;
        for (QAction* item : menu->actions()) {
            const QString text = item->text().section('\t', 0, 0);
            const int amp = text.indexOf('&');
            if (amp < 0 || amp + 1 >= text.size() || !item->isVisible()) continue;
            const QChar key = text[amp + 1].toLower();
            EXPECT_FALSE(seen.contains(key))
                << menu->title().toStdString() << ": " << text.toStdString() << " and "
                << seen.value(key).toStdString();
            seen.insert(key, text);
        }
    }
}

// Esc while Classify Folder reads the text of the images: a stop, not an error. The log says
// where it stopped and the status bar points there.
TEST(WindowDefects, CancellingClassifyFolderIsAStopNotAnError) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    Train(f.frame);
    Act(f.frame, "actionLearner_svm+layout+text")->trigger();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    ASSERT_EQ(f.frame->Workbench().GetLearner().strName, "svm+layout+text")
        << Text(f.script.errors);
    const fs::path incoming = f.dir.path / "incoming";
    MakeFolder(incoming, 3, "in");
    LogLines log(f.frame);
    ProgressGate gate;
    gate.Install(f.frame, 1);
    f.script.choices = {0};
    f.script.folders = QStringList{QString::fromStdString(incoming.string())};
    Act(f.frame, "actionClassifyFolder")->trigger();
    ASSERT_TRUE(WaitFor([&] { return gate.reached && Count(f.frame)->isVisible(); }));
    ASSERT_TRUE(Act(f.frame, "actionCancelCommand")->isEnabled());
    Act(f.frame, "actionCancelCommand")->trigger();
    gate.Open();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
    EXPECT_TRUE(WaitFor([&] { return log.Has("Classify Folder stopped while reading the text"); }))
        << Text(log.lines);
    EXPECT_EQ(Status(f.frame), QStringLiteral("Stopped; the log says where."));
}

// The scores file is named with its folder, the results show in the dock, and the folder
// dialog opens where the last one was left.
TEST(WindowDefects, ClassifyFolderShowsItsResultsAndRemembersTheFolder) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    Train(f.frame);
    const fs::path incoming = f.dir.path / "incoming";
    MakeFolder(incoming, 2, "in");
    std::ofstream(incoming / "broken.jpg") << "not an image";
    const QString folder = QString::fromStdString(incoming.string());
    f.script.choices = {0, 0};
    f.script.folders = QStringList{folder, QString()};
    RunAction(f.frame, "actionClassifyFolder");
    const QString scores =
        QString::fromStdString((f.dir.path / "samples" / "FolderScores.csv").string());
    EXPECT_TRUE(Status(f.frame).endsWith(QStringLiteral("scores in ") + scores))
        << Status(f.frame).toStdString();
    EXPECT_TRUE(f.frame->ResultsDock()->isVisible());
    auto* table = f.frame->ResultsTabs()->currentWidget()->findChild<QTableWidget*>("folderTable");
    ASSERT_NE(table, nullptr) << "the dock shows the folder's page";
    ASSERT_EQ(table->rowCount(), 5);
    const auto& summary = f.frame->Workbench().GetLastFolderSummary();
    int unreadable = 0;
    for (int r = 0; r < 5; ++r) {
        const CWorkbench::FolderScore& s = summary.scores[static_cast<std::size_t>(r)];
        EXPECT_EQ(table->item(r, 0)->text().toStdString(), s.file);
        unreadable += table->item(r, 2)->text() == "unreadable";
        if (s.score) {
            EXPECT_EQ(table->item(r, 1)->text(), QString::number(*s.score, 'f', 6));
        }
    }
    EXPECT_EQ(unreadable, 1);
    Act(f.frame, "actionClassifyFolder")->trigger();  // cancelled
    ASSERT_EQ(f.script.folderStarts.size(), 2);
    EXPECT_EQ(f.script.folderStarts[1], folder);
}

// The share of normal images the classifier may block is at hand before any evaluation, says
// what it changed and what it applies to.
TEST(WindowDefects, TheOperatingPointIsAtHandAndSaysWhatItChanged) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    QComboBox* box = f.frame->MaxFalseBlockBox();
    EXPECT_FALSE(f.frame->ResultsDock()->isVisible());
    EXPECT_TRUE(box->isVisibleTo(f.frame)) << "reachable without the Results dock";
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->toolTip().contains("Test All Samples")) << box->toolTip().toStdString();
    box->setCurrentIndex(box->findText(QStringLiteral("2 %")));
    EXPECT_TRUE(Status(f.frame).contains("2 %")) << Status(f.frame).toStdString();
    box->setCurrentIndex(0);
    EXPECT_TRUE(Status(f.frame).contains("default threshold")) << Status(f.frame).toStdString();
}

// The Sample Image window names the file it shows, and Esc closes it.
TEST(WindowDefects, TheSampleImageWindowNamesItsFileAndEscClosesIt) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    CSampleView* list = f.frame->SampleListPane();
    list->OnRowDoubleClick(RowOf(list, "zzz_photo103.jpg"));
    QWidget* window = FindImageWindow(kSampleImageWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().contains("zzz_photo103.jpg"))
        << window->windowTitle().toStdString();
    list->OnRowDoubleClick(RowOf(list, "1spam104.jpg"));
    EXPECT_EQ(FindImageWindow(kSampleImageWindow), window) << "the same window, reused";
    EXPECT_TRUE(window->windowTitle().contains("1spam104.jpg"));
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return FindImageWindow(kSampleImageWindow) == nullptr ||
                                     !FindImageWindow(kSampleImageWindow)->isVisible(); }));
    cv::destroyAllWindows();
}

// A selected row can be tested without the file dialog; Test A Sample keeps its dialog.
TEST(WindowDefects, TestThisSampleTestsTheSelectedRow) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    QAction* testThis = Act(f.frame, "actionTestThisSample");
    CSampleView* list = f.frame->SampleListPane();
    EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(list->actions().contains(testThis));
    list->setCurrentIndex(RowOf(list, "zzz_photo102.jpg"));
    EXPECT_FALSE(testThis->isEnabled()) << "no classifier yet";
    for (const char* step :
         {"actionCreateTrainingSet", "actionExtractTrainFeature", "actionTrainClassifier"})
        RunAction(f.frame, step);
    list->setFocus();
    list->setCurrentIndex(RowOf(list, "zzz_photo102.jpg"));
    f.frame->UpdateCommandStates();
    ASSERT_TRUE(testThis->isEnabled());
    LogLines log(f.frame);
    testThis->trigger();  // no file dialog: the script has none to give
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_TRUE(log.Has("zzz_photo102.jpg is classified as ")) << Text(log.lines);
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);

    f.script.openFiles = QStringList{QString()};
    Act(f.frame, "actionTestSample")->trigger();
    EXPECT_TRUE(f.script.openFiles.isEmpty()) << "Test A Sample still asks for a file";
}
