// Test > Grouped Folds and Test > Test Labelled Folder in the window.
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTabWidget>

#include "shell/ConfusionMatrices.h"
#include "tests/shell/WindowFixture.h"

// Drives the real window through a scripted user and checks two features by their log lines,
// settings and docks. Each test builds its own application and temporary folder, loads generated
// images, then triggers actions in the order the stages need. Commands run while the helpers pump
// events, so results are read only once the frame is idle. Answers for dialogs are queued before
// the action that asks for them.
TEST(MainFrame, GroupedFoldsIsACheckItemThatTheNextCrossValidationFollows) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    LogLines log(f.frame);
    QAction* grouped = Act(f.frame, "actionGroupedFolds");
    ASSERT_TRUE(grouped->isCheckable());
    EXPECT_FALSE(grouped->isChecked()) << "positional folds by default";
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    RunAction(f.frame, "actionCrossValidation");
    // The collector gathers lines over both runs, so this absence has to be checked before the
    // grouped run adds its line.
    EXPECT_FALSE(log.Has(QStringLiteral("Grouped folds:")));
    grouped->trigger();
    EXPECT_EQ(f.frame->Workbench().GetSettings().folds, zv::FoldKind::kGrouped);
    RunAction(f.frame, "actionCrossValidation");
    EXPECT_TRUE(log.Has(QStringLiteral("Grouped folds: ")));
    grouped->trigger();
    EXPECT_EQ(f.frame->Workbench().GetSettings().folds, zv::FoldKind::kPositional);
}

TEST(MainFrame, TestLabelledFolderShowsItsEvaluationInTheResultsDock) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    LogLines log(f.frame);
    QAction* test = Act(f.frame, "actionTestFolder");
    EXPECT_EQ(test->text(), QStringLiteral("Test Labelled Folder..."));
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    RunAction(f.frame, "actionCreateTrainingSet");
    RunAction(f.frame, "actionExtractTrainFeature");
    EXPECT_TRUE(test->isEnabled()) << "a filter file needs no training";
    RunAction(f.frame, "actionTrainClassifier");
    // Triggering a disabled action does nothing, so the test stops here rather than fail later on
    // an evaluation that never ran.
    ASSERT_TRUE(test->isEnabled());
    // Proves the upper list had rows beforehand, so the count of 0 after the folder test shows
    // that it was emptied.
    ASSERT_GT(f.frame->UpperListPane()->model()->rowCount(), 0) << "the training set";

    const fs::path incoming = f.dir.path / "incoming";
    // Three images per class give the 6 samples expected below. The folder lies beside the set's
    // own, so a thumbnail's parent path tells which of the two it came from.
    MakeFolder(incoming, 3, "in");
    f.script.choices = {0};  // the trained classifier decides
    f.script.folders = QStringList{QString::fromStdString(incoming.string())};
    test->trigger();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
    EXPECT_TRUE(log.Has(QStringLiteral("Test classifier for folder: ")));
    const CEvaluationRecord& record = f.frame->Workbench().GetLastEvaluation();
    EXPECT_EQ(record.kind, EvaluationKind::kTestFolder);
    EXPECT_EQ(record.samples.size(), 6u);
    EXPECT_TRUE(f.frame->ResultsDock()->isVisible());
    EXPECT_EQ(f.frame->ResultsTabs()->currentWidget(), f.frame->ResultsPanel());
    EXPECT_TRUE(f.frame->ResultsPanel()->Summary()->text().contains(
        QString::fromStdString(incoming.string())));
    // The upper list keeps nothing of the set, and its caption says where the errors are.
    const QString folderCaption = f.frame->UpperCaption();
    EXPECT_TRUE(folderCaption.startsWith(QStringLiteral("Errors of Test Labelled Folder ") +
                                         QString::fromStdString(incoming.string())))
        << folderCaption.toStdString();
    EXPECT_TRUE(folderCaption.contains(QStringLiteral("thumbnails in the Results dock")));
    EXPECT_EQ(f.frame->UpperListPane()->model()->rowCount(), 0);

    // Its images are the folder's, not the set's: a category shows them as thumbnails, and a
    // thumbnail opens its file.
    CResultsPanel* panel = f.frame->ResultsPanel();
    // The spies must exist before the first click, as they record only signals emitted after their
    // creation.
    QSignalSpy opened(panel, &CResultsPanel::fileActivated);
    QSignalSpy listed(panel, &CResultsPanel::samplesRequested);
    // The spam row's two cells hold the folder's three spam images between them.
    int shown = 0;
    // How the classifier splits the spam images is not fixed: 3 and 0 or 2 and 1 both sum to 3.
    // Only the first non-empty cell has a thumbnail clicked, because the count of opened files
    // then stops being 0, so exactly one file opens.
    for (int column = 0; column < 2; ++column) {
        emit panel->Matrices()->cellClicked(ScoreKind::kCombined, 0, column);
        shown += panel->Thumbnails()->count();
        if (panel->Thumbnails()->count() > 0 && opened.count() == 0)
            emit panel->Thumbnails()->itemClicked(panel->Thumbnails()->item(0));
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(listed.count(), 0) << "the set's list is not asked to show the folder's images";
    EXPECT_EQ(f.frame->UpperCaption(), folderCaption);
    ASSERT_EQ(opened.count(), 1);
    const std::string path = opened.at(0).at(0).toString().toStdString();
    EXPECT_EQ(fs::path(path).parent_path(), incoming);
    EXPECT_TRUE(fs::exists(path));
    cv::destroyAllWindows();

    // A folder that holds no image is said so.
    fs::create_directories(f.dir.path / "empty");
    // The first run took its queued answers off the lists, so both are filled again; an empty list
    // would fail the test as an unexpected prompt.
    f.script.choices = {0};
    f.script.folders = QStringList{QString::fromStdString((f.dir.path / "empty").string())};
    RunAction(f.frame, "actionTestFolder");
    // Errors accumulate over the test and were empty after the first folder, so this single one
    // belongs to the empty folder.
    ASSERT_EQ(f.script.errors.size(), 1);
    EXPECT_TRUE(f.script.errors[0].startsWith(QStringLiteral("Cannot test the folder ")))
        << Text(f.script.errors);
}
