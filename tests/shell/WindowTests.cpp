/*
 * Drives the main window through its actions and checks what a user would see: enabled commands,
 * lists, captions, status bar, title and log. The tests queue answers to file dialogs and
 * questions before they trigger an action, and the script collects the errors and questions that
 * come up. Long commands run while the window stays responsive, so results are read after the
 * window is idle, and a ProgressGate holds a command where the window is examined during a run.
 * Lists and commands share one document, which is why an edit or a second folder shows in several
 * places.
 */
#include "tests/shell/WindowFixture.h"

#include <unistd.h>

#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include "commands/Workbench.h"

// Runs the whole sequence from an empty window to a tested classifier and compares the full list
// of enabled actions after the main stages, so a command enabled too early fails as well as one
// enabled too late. The list covers the basic steps; later commands such as Classify Folder are
// not in it, although they are enabled too.
TEST(MainFrame, EnablesEachCommandStageByStage) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    const fs::path image = MakeFolder(f.dir.path / "samples");
    LogLines log(f.frame);
    EXPECT_EQ(Text(Enabled(f.frame)), "actionFileOpen actionOpenSampleSet");
    // The empty list says what to do first.
    EXPECT_TRUE(f.frame->SampleListPane()->EmptyHint().contains("Open Sample Set"));

    f.script.openFiles = QStringList{QString()};  // cancelled: nothing changes
    Act(f.frame, "actionOpenSampleSet")->trigger();
    EXPECT_EQ(Text(Enabled(f.frame)), "actionFileOpen actionOpenSampleSet");

    // The dialog picks an image, but the folder around it is what becomes the sample set and the
    // work folder.
    f.script.openFiles = QStringList{QString::fromStdString(image.string())};
    Act(f.frame, "actionOpenSampleSet")->trigger();
    EXPECT_EQ(Text(Enabled(f.frame)), "actionOpenSampleSet actionLoadSampleSet");
    EXPECT_EQ(f.frame->Workbench().GetWorkFolder().Path(), f.dir.path / "samples")
        << "output files land in the folder";
    EXPECT_EQ(f.frame->SampleListPane()->EmptyHint(),
              QStringLiteral("Train \u2192 Load Sample Set reads the images."));

    // Triggered without RunAction, so that the window can be checked while the command runs.
    Act(f.frame, "actionLoadSampleSet")->trigger();
    EXPECT_TRUE(f.frame->IsCommandRunning());
    EXPECT_EQ(Text(Enabled(f.frame)), "") << "nothing else starts while a command runs";
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    const char* loaded =
        "actionOpenSampleSet actionLoadSampleSet actionCreateTrainingSet actionExtractFeature "
        "actionCrossValidation";
    EXPECT_EQ(Text(Enabled(f.frame)), loaded);
    EXPECT_EQ(Rows(f.frame->SampleListPane()), 2 * kPerClass);
    EXPECT_TRUE(log.Has(QStringLiteral("Spam images:     8     Normal images:     8")));

    RunAction(f.frame, "actionCreateTrainingSet");
    EXPECT_EQ(Text(Enabled(f.frame)),
              "actionOpenSampleSet actionLoadSampleSet actionCreateTrainingSet "
              "actionExtractFeature actionExtractTrainFeature actionCrossValidation");
    // The training set takes half of the 16 images, 8, and the caption shows the same number.
    EXPECT_EQ(Rows(f.frame->UpperListPane()), kPerClass);
    EXPECT_EQ(f.frame->UpperCaption(), QStringLiteral("Training set \u2013 8"));

    RunAction(f.frame, "actionExtractTrainFeature");
    EXPECT_TRUE(Act(f.frame, "actionTrainClassifier")->isEnabled());
    EXPECT_FALSE(Act(f.frame, "actionTestSample")->isEnabled());

    RunAction(f.frame, "actionTrainClassifier");
    const char* trained =
        "actionOpenSampleSet actionLoadSampleSet actionCreateTrainingSet actionExtractFeature "
        "actionExtractTrainFeature actionTrainClassifier actionTestSample actionTestAllSamples "
        "actionCrossValidation";
    EXPECT_EQ(Text(Enabled(f.frame)), trained);

    f.script.openFiles =
        QStringList{QString::fromStdString((f.dir.path / "samples/zzz_photo101.jpg").string())};
    RunAction(f.frame, "actionTestSample");
    EXPECT_TRUE(log.Has(QStringLiteral("zzz_photo101.jpg is classified as ")));
    RunAction(f.frame, "actionTestAllSamples");
    EXPECT_TRUE(log.Has(QStringLiteral("Classification Accuracy : ")));
    // How many images are misjudged depends on the classifier, so the caption is worked out from
    // the document. With 2 errors it reads "Errors of Test All Samples" and 2; with none the upper
    // list keeps the training set.
    const int errors = static_cast<int>(f.app.Document().m_sampleSet.m_errorIndices.size());
    EXPECT_EQ(f.frame->UpperCaption(),
              errors > 0 ? QStringLiteral("Errors of Test All Samples \u2013 %1").arg(errors)
                         : QStringLiteral("Training set \u2013 8"));
    EXPECT_TRUE(fs::exists(f.dir.path / "samples/ErrorSet.txt"));

    RunAction(f.frame, "actionExtractFeature");
    EXPECT_TRUE(log.Has(QStringLiteral("Extract Gradient Feature")));
    // OpenCV answers with a negative value for a window that does not exist, so 0 or more means
    // that the histogram was opened.
    for (const char* title : {"Color Histogram", "Gradient Histogram"})
        EXPECT_GE(cv::getWindowProperty(title, cv::WND_PROP_VISIBLE), 0.0) << title;
    // These windows belong to OpenCV and not to the main window, so they have to be closed
    // separately.
    cv::destroyAllWindows();

    // A second folder after training: its images join the set in name order, so the split and
    // the classifier made of the first one's are gone with its results.
    const fs::path other = MakeFolder(f.dir.path / "more", 2, "more");
    f.script.openFiles = QStringList{QString::fromStdString(other.string())};
    Act(f.frame, "actionOpenSampleSet")->trigger();
    RunAction(f.frame, "actionLoadSampleSet");
    // Back to the commands of a set that is loaded but not split: extracting training features,
    // training and testing are disabled again.
    EXPECT_EQ(Text(Enabled(f.frame)),
              "actionOpenSampleSet actionLoadSampleSet actionCreateTrainingSet "
              "actionExtractFeature actionCrossValidation");
    EXPECT_FALSE(f.frame->Workbench().GetLastEvaluation().HasRun());
    // 16 images of the first folder and 2 of each class from the second, 20 in all.
    EXPECT_EQ(Rows(f.frame->SampleListPane()), 2 * kPerClass + 4);
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
}

namespace {

// Names of actions in order: a separator is "|", a submenu its title.
std::string Items(const QList<QAction*>& actions, bool bTexts = false) {
    // The separator is tested first, so it shows as "|" in both modes. With bTexts the visible
    // texts replace the object names.
    QStringList items;
    for (QAction* action : actions)
        items.append(action->isSeparator()          ? QStringLiteral("|")
                     : action->menu() || bTexts ? action->text()
                                                : action->objectName());
    // Text joins the items with spaces, so the expected strings are one run of words, and texts
    // that contain spaces are not set apart from each other.
    return Text(items);
}

}  // namespace

// Pins the order, names and texts of the menus and the toolbar. The same menu is compared twice,
// by object name and by visible text, so an action that carries the wrong label is noticed.
TEST(MainFrame, MenusAndToolbarKeepTheirCommandsInPlace) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    // Keyed by the title including its ampersand, as "Te&st". Looking up a missing title gives
    // null, which the ASSERT below catches before the menus are used.
    QMap<QString, QMenu*> menus;
    for (QAction* menu : f.frame->menuBar()->actions()) menus[menu->text()] = menu->menu();
    EXPECT_EQ(Items(f.frame->menuBar()->actions(), true), "&File &Edit &View &Train Te&st &Help");
    ASSERT_TRUE(menus["&Train"] && menus["Te&st"]);
    EXPECT_EQ(Items(menus["&Train"]->actions()),
              "actionOpenSampleSet actionLoadSampleSet actionCreateTrainingSet "
              "actionExtractFeature actionExtractTrainFeature actionTrainClassifier");
    EXPECT_EQ(Items(menus["&Train"]->actions(), true),
              "Open Sample Set Load Sample Set Create Training Set Extract Feature Extract Train "
              "Feature Train Classifier");
    EXPECT_EQ(Items(menus["Te&st"]->actions()),
              "actionTestSample actionTestAllSamples actionCrossValidation | "
              "actionCompareClassifiers actionClassifyFolder actionTeachFilter actionTestFolder "
              "C&lassifier actionGroupedFolds actionFolderPattern");
    EXPECT_EQ(Items(menus["Te&st"]->actions(), true),
              "Test A Sample Test All Samples Cross Validation | Compare Classifiers Classify "
              "Folder... Teach Filter... Test Labelled Folder... C&lassifier &Grouped Folds "
              "Folder &Pattern...");
    EXPECT_EQ(Act(f.frame, "actionExtractFeature")->statusTip(),
              QStringLiteral("Extract the feature of current image"));
    // This step has no status tip, and the test holds it to that.
    EXPECT_EQ(Act(f.frame, "actionTrainClassifier")->statusTip(), QString());

    auto* bar = f.frame->findChild<QToolBar*>("toolBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Items(bar->actions()),
              "actionFileOpen actionFileSave | actionEditCut actionEditCopy actionToolbarCommand | "
              "actionOpenSampleSet actionLoadSampleSet actionCreateTrainingSet "
              "actionExtractFeature actionExtractTrainFeature actionTrainClassifier | "
              "actionTestSample actionTestAllSamples actionCrossValidation | "
              "actionViewSmallIcons actionViewList actionViewDetails | actionMaxFalseBlock");
}

// The nine steps of the Train and Test menus on Ctrl+1 to Ctrl+9, in menu order; no key of
// the window serves two actions, and a key runs its step as the menu does.
TEST(MainFrame, TheStepsHaveKeysOfTheirOwn) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    const char* steps[] = {"actionOpenSampleSet",     "actionLoadSampleSet",
                           "actionCreateTrainingSet", "actionExtractFeature",
                           "actionExtractTrainFeature", "actionTrainClassifier",
                           "actionTestSample",        "actionTestAllSamples",
                           "actionCrossValidation"};
    // k counts from 0, so the first step has Ctrl+1 and the ninth Ctrl+9.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(Act(f.frame, steps[k])->shortcut(),
                  QKeySequence(QStringLiteral("Ctrl+%1").arg(k + 1)))
            << steps[k];
    // Maps the text of each key to the action that has it. A key met a second time fails and names
    // both actions; an action with several shortcuts is entered under all of them.
    QMap<QString, QString> owners;
    for (QAction* action : f.frame->findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts()) {
            const QString text = key.toString();
            EXPECT_FALSE(owners.contains(text))
                << text.toStdString() << ": " << owners.value(text).toStdString() << " and "
                << action->objectName().toStdString();
            owners[text] = action->objectName();
        }
    // If the loop had found no shortcuts, it would have passed without checking anything; two
    // well-known keys show that it did look.
    EXPECT_TRUE(owners.contains(QStringLiteral("Ctrl+O")) && owners.contains("Ctrl+C"))
        << "the File and Edit keys are among those checked";

    f.OpenSampleFolder();
    LogLines log(f.frame);
    // Qt delivers a window's shortcuts only while that window is active, which is not certain in a
    // test run.
    QApplication::setActiveWindow(f.frame);
    // Ctrl+2 is the second step, Load Sample Set.
    QTest::keyClick(f.frame, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_EQ(f.app.Document().m_sampleSet.m_nImages, 2 * kPerClass) << Text(log.lines);
}

TEST(MainFrame, CrossValidationShowsTheFoldsInTheStatusBar) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    LogLines log(f.frame);
    QList<int> folds;
    auto* bar = f.frame->findChild<QProgressBar*>("commandProgress");
    ASSERT_NE(bar, nullptr);
    // Collects the bar's values only while its maximum is 5, the number of folds, so that progress
    // counted in other units stays out of the list.
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        if (bar->maximum() == 5) folds.append(value);
    });
    RunAction(f.frame, "actionCrossValidation");
    // Six values for five folds: 0 at the start, then one more after each fold. A skipped or
    // repeated value would fail.
    EXPECT_EQ(folds, (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(log.Has(QStringLiteral("Average Classification Accuracy : ")));
    EXPECT_FALSE(bar->isVisible());
}

TEST(MainFrame, KeepsPaintingAndShowsProgressWhileACommandRuns) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    LogLines log(f.frame);
    ProgressGate gate;
    // The gate holds the command at its fifth progress step until Open is called, which gives the
    // test a fixed moment to look at the window.
    gate.Install(f.frame, 5);
    Act(f.frame, "actionLoadSampleSet")->trigger();
    ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));

    // The command is held after its fifth image; the window still works meanwhile.
    auto* bar = f.frame->findChild<QProgressBar*>("commandProgress");
    ASSERT_NE(bar, nullptr);
    // The command reaches the gate before the window has handled its report, so the value is
    // waited for and not read at once.
    EXPECT_TRUE(WaitFor([&] { return bar->value() == 5; }));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 2 * kPerClass);
    EXPECT_EQ(bar->text(), QStringLiteral("5 / 16"));
    EXPECT_TRUE(WaitFor([&] { return log.Has(QStringLiteral("Image     5 opened")); }))
        << "log lines appear as they are written";
    // A new size forces a fresh layout and painting while the command is held; the grabbed picture
    // must have that size.
    f.frame->resize(900, 600);
    const QImage shot = f.frame->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(900, 600));
    // Confirms that the command had not ended in the meantime, as otherwise the painting above
    // would prove nothing.
    EXPECT_TRUE(f.frame->IsCommandRunning());
    EXPECT_FALSE(Act(f.frame, "actionOpenSampleSet")->isEnabled());

    gate.Open();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(f.frame->statusBar()->currentMessage(),
              QStringLiteral("The set holds 16 images: 8 spam, 8 normal, 0 unlabelled."));
    EXPECT_EQ(Rows(f.frame->SampleListPane()), 2 * kPerClass);
}

// Tries to close the window twice while loading is held at the third image. A No leaves everything
// as it is; a Yes asks the command to stop, and the window closes by itself once it has.
TEST(MainFrame, ClosingDuringACommandAsksThenStopsItCleanly) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    ProgressGate gate;
    gate.Install(f.frame, 3);
    Act(f.frame, "actionLoadSampleSet")->trigger();
    ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));

    // After a No the close is refused and the loading goes on, still held by the gate.
    f.script.answers = {QMessageBox::No};
    EXPECT_FALSE(f.frame->close());
    f.script.answers = {QMessageBox::Yes};
    EXPECT_FALSE(f.frame->close()) << "the window waits for the command to stop";
    EXPECT_EQ(f.script.questions.size(), 2);
    // A Yes does not hide the window yet, because the command is still held and works on the
    // document.
    EXPECT_TRUE(f.frame->isVisible());
    gate.Open();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    // The closing follows the end of the command and may come a moment after the window is idle,
    // so it is waited for.
    EXPECT_TRUE(WaitFor([&] { return !f.frame->isVisible(); }));
    // The gate held the third image, and the stop is noticed before the fourth, so the set ends
    // with 3 of its 16 images.
    EXPECT_EQ(f.app.Document().m_sampleSet.m_nImages, 3) << "loading stopped at the next image";
}

// Opens a document, loads its images, then tries a file that is no document and a save that must
// fail. After the failures the title still names the good document.
TEST(ZorvaneApp, OpensADocumentThenLoadsIt) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(ShownTitle(f.frame), QStringLiteral("Untitled - Zorvane 0.8"));
    MakeFolder(f.dir.path / "samples");
    const fs::path document = MakeDocument(f.dir.path / "samples", f.dir.path / "set.zvn");
    LogLines log(f.frame);

    f.script.openFiles = QStringList{QString::fromStdString(document.string())};
    Act(f.frame, "actionFileOpen")->trigger();
    EXPECT_EQ(ShownTitle(f.frame), QStringLiteral("set.zvn - Zorvane 0.8"));
    EXPECT_TRUE(Act(f.frame, "actionLoadSampleSet")->isEnabled());
    EXPECT_TRUE(Act(f.frame, "actionFileOpen")->isEnabled());
    EXPECT_EQ(f.app.RecentFiles().value(0), QString::fromStdString(document.string()));
    QAction* recent = Act(f.frame, "actionRecentFile1");
    EXPECT_TRUE(recent->isVisible());
    // Just the end is compared, as the entry may show more before the file's name.
    EXPECT_TRUE(recent->text().endsWith(QStringLiteral("set.zvn")));

    RunAction(f.frame, "actionLoadSampleSet");
    EXPECT_EQ(Rows(f.frame->SampleListPane()), 2 * kPerClass);
    EXPECT_TRUE(log.Has(QStringLiteral("Image    16 opened")));
    EXPECT_TRUE(Act(f.frame, "actionCreateTrainingSet")->isEnabled());

    // A file that is no document: a message that says which and why; the title stays.
    const fs::path junk = f.dir.path / "junk.zvn";
    // Two letters are no document, so opening the file has to fail.
    std::ofstream(junk) << "no";
    f.script.openFiles = QStringList{QString::fromStdString(junk.string())};
    Act(f.frame, "actionFileOpen")->trigger();
    ASSERT_EQ(f.script.errors.size(), 1);
    EXPECT_TRUE(f.script.errors[0].contains(QString::fromStdString(junk.string())));
    // The message has the file on its first line and the reason on the second. value(1) gives an
    // empty string if there is no second line, so the check fails without a crash.
    EXPECT_TRUE(f.script.errors[0].split('\n').value(1).startsWith(QStringLiteral("Reason: ")))
        << "the reason is given";
    EXPECT_EQ(ShownTitle(f.frame), QStringLiteral("set.zvn - Zorvane 0.8"));

    // A failed save says so and leaves the document modified state alone.
    f.script.saveFiles =
        QStringList{QString::fromStdString((f.dir.path / "no/such/dir/x.zvn").string())};
    Act(f.frame, "actionFileSaveAs")->trigger();
    // The second error in the script; the first is the one about the junk file.
    ASSERT_EQ(f.script.errors.size(), 2);
    EXPECT_TRUE(f.script.errors[1].startsWith(QStringLiteral("Cannot save the document")));
}

TEST(ZorvaneApp, OpensADocumentDroppedOnTheWindow) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    MakeFolder(f.dir.path / "samples");
    const fs::path document = MakeDocument(f.dir.path / "samples", f.dir.path / "dropped.zvn");
    const fs::path image = f.dir.path / "samples/1spam100.jpg";
    // Sends the events of a drag in their natural order: first the enter, and the drop only if the
    // window accepted it. The result says whether the file was taken. sendEvent returns after the
    // event has been handled, so the local mime data lives long enough.
    auto drop = [&](const fs::path& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(f.frame, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.frame, &dropped);
        return true;
    };
    EXPECT_FALSE(drop(image)) << "only documents are taken";
    EXPECT_TRUE(drop(document));
    EXPECT_EQ(ShownTitle(f.frame), QStringLiteral("dropped.zvn - Zorvane 0.8"));
    EXPECT_TRUE(Act(f.frame, "actionLoadSampleSet")->isEnabled());
}

// Starts the application with a document named on the command line, then goes through arguments
// that must end it without a window, with their exit codes and the number of error messages shown.
TEST(ZorvaneApp, CommandLine) {
    {
        AppFixture f;
        // The folder and the document must exist before Start, since the document is opened during
        // startup.
        MakeFolder(f.dir.path / "samples");
        const fs::path document = MakeDocument(f.dir.path / "samples", f.dir.path / "named.zvn");
        // Expressed relative to the start folder, which is what the application has to resolve it
        // against.
        const fs::path relative = fs::relative(document, zv::StartFolder());
        ASSERT_TRUE(f.Start({QString::fromStdString(relative.string())}))
            << "relative to the start folder";
        EXPECT_EQ(ShownTitle(f.frame), QStringLiteral("named.zvn - Zorvane 0.8"));
        EXPECT_TRUE(Act(f.frame, "actionLoadSampleSet")->isEnabled());
        // The document already knows its 16 images, before Load Sample Set has run.
        EXPECT_EQ(f.app.Document().m_sampleSet.m_nImages, 2 * kPerClass);
    }
    // Version and help end with 0, a wrong command line with 2 and without an error message in the
    // script, and a document that cannot be opened with 1 and one message.
    const struct {
        QStringList arguments;
        int exitCode;
        int errors;
    } failures[] = {
        {{QStringLiteral("--version")}, 0, 0},
        {{QStringLiteral("--help")}, 0, 0},
        {{QStringLiteral("a.zvn"), QStringLiteral("b.zvn")}, 2, 0},
        {{QStringLiteral("--frobnicate")}, 2, 0},
        {{QStringLiteral("missing.zvn")}, 1, 1},
    };
    for (const auto& c : failures) {
        // A fresh script and application for each case, so that errors are not carried over to the
        // next.
        Script script;
        CZorvaneApp app(Scripted(script));
        // -1 is none of the expected codes, so an exit code that was not set is noticed.
        int exitCode = -1;
        QStringList arguments = c.arguments;
        // The first argument is the program's own name, as in argv.
        arguments.prepend(QStringLiteral("zorvane"));
        EXPECT_FALSE(app.InitInstance(arguments, exitCode)) << Text(c.arguments);
        EXPECT_EQ(exitCode, c.exitCode) << Text(c.arguments);
        EXPECT_EQ(script.errors.size(), c.errors) << Text(c.arguments);
    }
}

// Covers both sides of the question about unsaved changes: none while the document is unmodified,
// and one before exit, New and Open after a label edit. Cancel must leave everything as it was;
// Yes must write the document's own file.
TEST(ZorvaneApp, AsksToSaveALabelEditBeforeExitNewAndOpen) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    MakeFolder(f.dir.path / "samples");
    const fs::path document = MakeDocument(f.dir.path / "samples", f.dir.path / "set.zvn");
    f.script.openFiles = QStringList{QString::fromStdString(document.string())};
    Act(f.frame, "actionFileOpen")->trigger();
    RunAction(f.frame, "actionLoadSampleSet");
    EXPECT_TRUE(f.frame->close()) << "nothing to save: no question";
    EXPECT_TRUE(f.script.questions.isEmpty());
    // The window was really closed above, and the rest of the test needs it open.
    f.frame->show();

    CSampleView* list = f.frame->SampleListPane();
    // Takes the place of the label dialog: it enters 5 and accepts, so that no dialog waits for a
    // user.
    list->m_runLabelDialog = [](CDialogLabel& dialog) {
        dialog.m_nLabel = 5;
        return static_cast<int>(QDialog::Accepted);
    };
    // A double click on column 3, the label, of the first row starts the edit.
    list->OnRowDoubleClick(list->model()->index(0, 3));
    cv::destroyAllWindows();
    EXPECT_TRUE(f.app.Document().IsModified());
    EXPECT_EQ(ShownTitle(f.frame), QStringLiteral("set.zvn* - Zorvane 0.8"));

    // Cancel keeps the window, the document and its edit.
    f.script.answers = {QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel};
    EXPECT_FALSE(f.frame->close());
    Act(f.frame, "actionFileNew")->trigger();
    Act(f.frame, "actionFileOpen")->trigger();  // asks before its file dialog
    // One question for each of the three attempts. No file is queued for Open, because it must be
    // cancelled before its file dialog.
    EXPECT_EQ(f.script.questions.size(), 3);
    EXPECT_EQ(f.script.questions.value(0), QStringLiteral("Save changes to set.zvn?"));
    EXPECT_TRUE(f.app.Document().IsModified());
    EXPECT_EQ(f.app.Document().m_sampleSet.m_nImages, 2 * kPerClass);

    // Yes saves to the document's own file, then the window closes.
    fs::last_write_time(document, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // The file was set back by an hour, so that the save shows even where file times are coarse.
    // The time is read back because the file system may have rounded it.
    const auto before = fs::last_write_time(document);
    f.script.answers = {QMessageBox::Yes};
    EXPECT_TRUE(f.frame->close());
    EXPECT_GT(fs::last_write_time(document), before);
    EXPECT_FALSE(f.app.Document().IsModified());
    EXPECT_EQ(ShownTitle(f.frame), QStringLiteral("set.zvn - Zorvane 0.8"));
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
}

// The Results dock stays disabled until an evaluation has run, opens with it and can then be
// switched off and on. The second half checks the way from the panel back to the lists: samples
// requested there appear in the upper one.
TEST(MainFrame, ShowsTheResultsOfAnEvaluationAndListsTheSamplesAsked) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    QAction* toggle = Act(f.frame, "actionViewResults");
    EXPECT_FALSE(toggle->isEnabled()) << "nothing to show before an evaluation";
    EXPECT_FALSE(f.frame->ResultsDock()->isVisible());

    RunAction(f.frame, "actionCrossValidation");
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(f.frame->ResultsDock()->isVisible());
    const CEvaluationRecord& record = f.frame->Workbench().GetLastEvaluation();
    // The record holds as many samples as the set has images, 16, over all folds together.
    EXPECT_EQ(static_cast<int>(record.samples.size()), 2 * kPerClass);
    toggle->trigger();
    EXPECT_FALSE(f.frame->ResultsDock()->isVisible());
    toggle->trigger();
    EXPECT_TRUE(f.frame->ResultsDock()->isVisible());

    // A request from the panel lists exactly those samples, in order, in the upper right list.
    const std::vector<int> asked{5, 0, 11};
    // The panel's signal is sent by hand, as a click in the panel would do. The samples are
    // deliberately out of order, so a list that sorted them would fail.
    emit f.frame->ResultsPanel()->samplesRequested(asked,
                                                   QStringLiteral("Missed spam, Cross Validation"));
    EXPECT_EQ(f.frame->UpperCaption(), QStringLiteral("Missed spam, Cross Validation \u2013 3"));
    CSampleView* upper = f.frame->UpperListPane();
    ASSERT_EQ(Rows(upper), 3);
    // Column 0 shows the sample's index in the set, so row 0 must read 5, row 1 must read 0 and
    // row 2 must read 11.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(upper->model()->index(row, 0).data().toString(), QString::number(asked[row]));
}

// Edits a label in the upper list and looks for it in the document and in both lists, which show
// the same samples at different rows.
TEST(MainFrame, ALabelEditShowsInBothLists) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    RunAction(f.frame, "actionCreateTrainingSet");
    CSampleView* upper = f.frame->UpperListPane();
    CSampleView* left = f.frame->SampleListPane();
    ASSERT_GT(Rows(upper), 0);
    // The first row of the training set can be any sample. Its index is read from column 0 and
    // serves as the row in the left list, which shows the whole set in order.
    const int sample = upper->model()->index(0, 0).data().toInt();

    upper->m_runLabelDialog = [](CDialogLabel& dialog) {
        dialog.m_nLabel = 5;
        return static_cast<int>(QDialog::Accepted);
    };
    upper->OnRowDoubleClick(upper->model()->index(0, 3));
    cv::destroyAllWindows();
    EXPECT_EQ(f.app.Document().m_sampleSet.GetLabel(sample), 5);
    // The cell's text may be padded, so it is trimmed before the comparison.
    EXPECT_EQ(upper->model()->index(0, 3).data().toString().trimmed(), QStringLiteral("5"));
    EXPECT_EQ(left->model()->index(sample, 3).data().toString().trimmed(), QStringLiteral("5"));
    EXPECT_TRUE(f.app.Document().IsModified());
}

// Another run works in the folder picked: the window says so, and nothing is chosen or run.
TEST(MainFrame, RefusesASampleFolderThatAnotherRunWorksIn) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    const fs::path picked = MakeFolder(f.dir.path / "samples");
    // A second workbench in this process plays the other run. It takes the folder first and stays
    // alive to the end of the test, so the folder is still in use when the window asks for it.
    CZorvDoc doc;
    COutputLog log;
    CWorkbench other(doc, log);
    std::string error;
    ASSERT_TRUE(other.OpenSampleSet(picked.string(), &error)) << error;
    // The actions enabled before the attempt; the refusal must leave exactly these.
    const QStringList before = Enabled(f.frame);
    f.script.openFiles = QStringList{QString::fromStdString(picked.string())};
    Act(f.frame, "actionOpenSampleSet")->trigger();
    ASSERT_EQ(f.script.errors.size(), 1);
    // The process named is this one, because the workbench holding the folder lives in the test
    // itself.
    EXPECT_EQ(f.script.errors[0].toStdString(),
              "The work folder " + (f.dir.path / "samples").string() +
                  " is in use by another Zorvane run (process " + std::to_string(getpid()) + ").");
    EXPECT_EQ(Text(Enabled(f.frame)), Text(before)) << "Load Sample Set stays disabled";
}
