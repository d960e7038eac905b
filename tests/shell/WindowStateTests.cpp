// What the window holds of a trained classifier belongs to the set and split it was trained on.
#include <QLabel>

#include "tests/shell/WindowFixture.h"

namespace {

// The steps from an opened set to a trained classifier. Their order matters, since each of them
// enables the next.
const char* const kTrain[] = {"actionLoadSampleSet", "actionCreateTrainingSet",
                              "actionExtractTrainFeature", "actionTrainClassifier"};

// Queues the file and a No before the action starts, as the dialogs come up during trigger().
// Opening is not waited for like a command; handling the pending events is enough for the window
// to catch up.
void OpenDocument(AppFixture& f, const fs::path& document) {
    f.script.openFiles = QStringList{QString::fromStdString(document.string())};
    f.script.answers = {QMessageBox::No};  // should it ask to save the one open
    Act(f.frame, "actionFileOpen")->trigger();
    QCoreApplication::processEvents();
}

// Runs the steps and checks before each that its action is enabled. The check does not end the
// run, so a failure lists the actions that were enabled at that point and the following steps
// still report theirs.
void Train(AppFixture& f) {
    for (const char* step : kTrain) {
        EXPECT_TRUE(Act(f.frame, step)->isEnabled()) << step << ": " << Text(Enabled(f.frame));
        RunAction(f.frame, step);
    }
}

// Reads the tooltip of the label, not its text. A missing label gives an empty string, which fails
// the comparisons instead of crashing the test.
QString ClassifierLine(CMainFrame* frame) {
    const auto* label = frame->findChild<QLabel*>(QStringLiteral("classifierLabel"));
    return label != nullptr ? label->toolTip() : QString();
}

}  // namespace

// Trains and tests on document a, then opens b and checks that everything derived from a is gone:
// classifier, results, and the commands that need them. Training on b then has to bring them back
// for the new set.
TEST(MainFrame, AClassifierOfAnotherSetDecidesNothingThere) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(ClassifierLine(f.frame), QStringLiteral("Classifier: no classifier trained"));
    MakeFolder(f.dir.path / "a");
    MakeFolder(f.dir.path / "b", kPerClass, "b");
    const fs::path a = MakeDocument(f.dir.path / "a", f.dir.path / "a" / "a.zvn");
    const fs::path b = MakeDocument(f.dir.path / "b", f.dir.path / "b" / "b.zvn");
    OpenDocument(f, a);
    Train(f);
    EXPECT_TRUE(ClassifierLine(f.frame).contains(QStringLiteral("trees by their own rule")))
        << ClassifierLine(f.frame).toStdString();
    EXPECT_TRUE(ClassifierLine(f.frame).contains(QStringLiteral("/a/ (the user's split)")))
        << ClassifierLine(f.frame).toStdString();
    // Fills the Results dock, so that there is something to lose when the other document opens.
    RunAction(f.frame, "actionTestAllSamples");
    ASSERT_TRUE(f.frame->ResultsDock()->isVisible());

    // Another document: the first one's classifier and results are gone with it.
    OpenDocument(f, b);
    EXPECT_EQ(ClassifierLine(f.frame), QStringLiteral("Classifier: no classifier trained"));
    for (const char* name : {"actionTestAllSamples", "actionTestSample", "actionExportFilter"})
        EXPECT_FALSE(Act(f.frame, name)->isEnabled()) << name;
    EXPECT_FALSE(f.frame->ResultsDock()->isVisible());
    // With its toggle disabled as well, the hidden dock cannot be brought back to show results of
    // the other set.
    EXPECT_FALSE(f.frame->ResultsDock()->toggleViewAction()->isEnabled());
    EXPECT_FALSE(f.frame->Workbench().GetLastEvaluation().HasRun());
    // Classify Folder and Test Labelled Folder still run, with a filter file only: they ask for
    // one straight away.
    for (const char* name : {"actionClassifyFolder", "actionTestFolder"}) {
        f.script.openFiles = QStringList{QString()};  // the filter dialog, cancelled
        ASSERT_TRUE(Act(f.frame, name)->isEnabled()) << name;
        Act(f.frame, name)->trigger();
        // The queued answer has been taken, which proves that the dialog came up.
        EXPECT_TRUE(f.script.openFiles.isEmpty()) << name << ": the filter file is asked for";
    }
    for (const QString& question : f.script.questions)
        EXPECT_FALSE(question.contains(QStringLiteral("Which classifier")));

    // Loaded and trained again, it decides on the new set.
    RunAction(f.frame, "actionLoadSampleSet");
    // Loading alone does not revive the classifier; the three steps below are needed.
    EXPECT_FALSE(Act(f.frame, "actionTestAllSamples")->isEnabled());
    for (const char* step : {"actionCreateTrainingSet", "actionExtractTrainFeature",
                             "actionTrainClassifier"})
        RunAction(f.frame, step);
    EXPECT_TRUE(Act(f.frame, "actionTestAllSamples")->isEnabled());
    EXPECT_TRUE(ClassifierLine(f.frame).contains(QStringLiteral("/b/")));
}

// After Cross Validation the window holds the classifier of the last fold, trained on part of the
// data, so the export asks first. The test answers No, then Yes, then trains again and expects no
// question.
TEST(MainFrame, ExportingTheClassifierOfAFoldAsksFirst) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.TrainOnSampleFolder();
    RunAction(f.frame, "actionCrossValidation");
    EXPECT_TRUE(ClassifierLine(f.frame).contains(QStringLiteral("(fold 5 of Cross Validation)")))
        << ClassifierLine(f.frame).toStdString();

    const fs::path filter = f.dir.path / "fold.zvf";
    // No save file is queued, because a No ends the command before its save dialog.
    f.script.answers = {QMessageBox::No};
    Act(f.frame, "actionExportFilter")->trigger();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    ASSERT_EQ(f.script.questions.size(), 1);
    EXPECT_TRUE(f.script.questions[0].contains(
        QStringLiteral("The trained classifier is fold 5's of Cross Validation")))
        << f.script.questions[0].toStdString();
    EXPECT_FALSE(fs::exists(filter));

    // After a Yes the save dialog follows, so this round needs both answers.
    f.script.answers = {QMessageBox::Yes};
    f.script.saveFiles = QStringList{QString::fromStdString(filter.string())};
    Act(f.frame, "actionExportFilter")->trigger();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_TRUE(fs::exists(filter));
    EXPECT_TRUE(f.frame->statusBar()->currentMessage().startsWith(
        QStringLiteral("Filter written to ") + QString::fromStdString(filter.string())))
        << f.frame->statusBar()->currentMessage().toStdString();

    // Trained again, the classifier is the split's own: written without a question.
    RunAction(f.frame, "actionTrainClassifier");
    const fs::path again = f.dir.path / "again.zvf";
    f.script.saveFiles = QStringList{QString::fromStdString(again.string())};
    Act(f.frame, "actionExportFilter")->trigger();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    // Still the two questions of the No and the Yes round; the third export added none.
    EXPECT_EQ(f.script.questions.size(), 2);
    EXPECT_TRUE(fs::exists(again));
}
