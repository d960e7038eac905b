// The window tells the truth about its commands and its files.
#include <QScrollBar>

#include "shell/OutputView.h"
#include "tests/shell/WindowFixture.h"

namespace {

// Whether the pane shows its newest line: scrolled to the end, the line's band inside the view.
bool ShowsNewestLine(COutputView* pane) {
    QScrollBar* bar = pane->verticalScrollBar();
    const int lines = static_cast<int>(pane->GetLines().size());
    const int top = COutputView::kTop + (lines - 1) * COutputView::kLineHeight - bar->value();
    return lines > 0 && bar->value() == bar->maximum() && top >= 0 &&
           top + COutputView::kLineHeight <= pane->viewport()->height() + COutputView::kTop;
}

// A folder of images, and a file of the same kind that does not decode, kept apart from it.
fs::path MakeJunk(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "not an image";
    return file;
}

}  // namespace

// "Stop it and quit?" answered Yes once the command has ended: nothing is left to stop, so the
// window closes, and a later run is not cut short by the old request.
TEST(MainFrame, QuitAnsweredAfterTheCommandEndedClosesAtOnce) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    LogLines log(f.frame);
    {
        ProgressGate gate;
        gate.Install(f.frame, 1);
        Act(f.frame, "actionCrossValidation")->trigger();
        ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));
        f.script.beforeAnswer = [&] {
            gate.Open();
            EXPECT_TRUE(WaitUntilIdle(f.frame));
        };
        f.script.answers = {QMessageBox::Yes};
        EXPECT_TRUE(f.frame->close()) << "the command had ended: the window closes";
        f.script.beforeAnswer = nullptr;
        EXPECT_FALSE(f.frame->isVisible());
    }
    ASSERT_TRUE(log.Has(QStringLiteral("5-fold Cross-validation takes")));

    // Opened again, the next run is whole and leaves the window open.
    f.frame->show();
    f.frame->Workbench().SetProgress(nullptr);
    log.lines.clear();
    RunAction(f.frame, "actionCrossValidation");
    EXPECT_EQ(log.lines.filter(QStringLiteral("Training and testing round ")).size(), 5);
    EXPECT_TRUE(log.Has(QStringLiteral("5-fold Cross-validation takes")));
    EXPECT_TRUE(f.frame->isVisible());
}

// The log pane keeps showing its newest line after the Results dock takes room from it.
TEST(MainFrame, TheLogFollowsItsNewestLineAfterTheResultsOpen) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    COutputView* pane = f.frame->OutputPane();
    const int before = pane->height();
    RunAction(f.frame, "actionCrossValidation");
    ASSERT_TRUE(WaitFor([&] { return pane->height() != before; })) << "the dock took room";
    RunAction(f.frame, "actionCreateTrainingSet");
    QCoreApplication::processEvents();
    ASSERT_FALSE(pane->GetLines().empty());
    EXPECT_TRUE(pane->GetLines().back().startsWith(QStringLiteral("Spam images:")))
        << pane->GetLines().back().toStdString();
    EXPECT_TRUE(ShowsNewestLine(pane));
    EXPECT_EQ(pane->GetMaxLines(), 6 * pane->viewport()->height() / COutputView::kLineHeight);
}

// Closed during a command and stopped, the command says where it stopped and logs no figure
// for the part it did not run.
TEST(MainFrame, AStoppedCommandSaysWhereItStopped) {
    const struct {
        const char* action;
        int holdAt;
        const char* stopped;
        const char* absent;
    } cases[] = {
        {"actionLoadSampleSet", 3, "Load Sample Set stopped after 3 of 16 images.",
         "Enumerate images for "},
        {"actionCrossValidation", 2, "Cross Validation stopped after 2 of 5 folds.",
         "5-fold Cross-validation takes"},
    };
    for (const auto& c : cases) {
        AppFixture f;
        ASSERT_TRUE(f.Start());
        f.OpenSampleFolder();
        if (QString(c.action) != "actionLoadSampleSet") RunAction(f.frame, "actionLoadSampleSet");
        LogLines log(f.frame);
        ProgressGate gate;
        gate.Install(f.frame, c.holdAt);
        Act(f.frame, c.action)->trigger();
        ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); })) << c.action;
        f.script.answers = {QMessageBox::Yes};
        EXPECT_FALSE(f.frame->close()) << c.action;
        gate.Open();
        ASSERT_TRUE(WaitUntilIdle(f.frame)) << c.action;
        EXPECT_TRUE(WaitFor([&] { return !f.frame->isVisible(); })) << c.action;
        EXPECT_EQ(log.lines.filter(QString::fromLatin1(c.stopped)).size(), 1) << c.action << ":\n"
                                                                              << Text(log.lines);
        EXPECT_FALSE(log.Has(QString::fromLatin1(c.absent))) << c.action;
        EXPECT_FALSE(log.Has(QStringLiteral("Average "))) << c.action;
    }
}

// Test A Sample on a file that does not decode says so in a message box naming file and reason.
TEST(MainFrame, TestASampleThatDoesNotDecodeSaysWhy) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    for (const char* action : {"actionLoadSampleSet", "actionCreateTrainingSet",
                               "actionExtractTrainFeature", "actionTrainClassifier"})
        RunAction(f.frame, action);
    const fs::path junk = MakeJunk(f.dir.path / "other/1junk.jpg");
    LogLines log(f.frame);
    f.script.openFiles = QStringList{QString::fromStdString(junk.string())};
    RunAction(f.frame, "actionTestSample");
    ASSERT_EQ(f.script.errors.size(), 1);
    EXPECT_TRUE(f.script.errors[0].contains(QString::fromStdString(junk.string())));
    EXPECT_TRUE(f.script.errors[0].split('\n').value(1).startsWith(QStringLiteral("Reason: ")))
        << f.script.errors[0].toStdString();
    EXPECT_FALSE(log.Has(QStringLiteral("is classified as"))) << "the log stays as it is";
}

// After Load Sample Set and after a document opens, the status bar says what the set holds.
TEST(MainFrame, TheStatusBarSaysWhatWasLoadedOrSkipped) {
    const struct {
        const char* what;
        std::function<void(AppFixture&)> act;
        QStringList pieces;  // in the status bar's idle text afterwards
    } cases[] = {
        {"a folder where nothing decodes",
         [](AppFixture& f) {
             MakeJunk(f.dir.path / "junk/1a.jpg");
             const fs::path picked = MakeJunk(f.dir.path / "junk/zzz_b.jpg");
             f.script.openFiles = QStringList{QString::fromStdString(picked.string())};
             Act(f.frame, "actionOpenSampleSet")->trigger();
             RunAction(f.frame, "actionLoadSampleSet");
         },
         {"No image could be read.", "2 files skipped"}},
        {"a folder that loads",
         [](AppFixture& f) {
             f.OpenSampleFolder();
             RunAction(f.frame, "actionLoadSampleSet");
         },
         {"16 images: 8 spam, 8 normal, 0 unlabelled"}},
        {"a document",
         [](AppFixture& f) {
             MakeFolder(f.dir.path / "samples");
             const fs::path document = MakeDocument(f.dir.path / "samples", f.dir.path / "set.zvn");
             f.script.openFiles = QStringList{QString::fromStdString(document.string())};
             Act(f.frame, "actionFileOpen")->trigger();
         },
         {"set.zvn lists 16 samples", "Load Sample Set"}},
    };
    for (const auto& c : cases) {
        AppFixture f;
        ASSERT_TRUE(f.Start());
        c.act(f);
        QCoreApplication::processEvents();
        const QString shown = f.frame->statusBar()->currentMessage();
        for (const QString& piece : c.pieces)
            EXPECT_TRUE(shown.contains(piece)) << c.what << ": " << shown.toStdString();
    }
}

// Opened any way, a document's folder becomes the working folder: the log and the other output
// files land beside it, not in the folder the program was started from.
TEST(ZorvaneApp, OpeningADocumentMakesItsFolderTheWorkingFolder) {
    const struct {
        const char* way;
        std::function<bool(AppFixture&, const QString&)> open;
    } ways[] = {
        {"command line", [](AppFixture& f, const QString& doc) { return f.Start({doc}); }},
        {"File Open",
         [](AppFixture& f, const QString& doc) {
             if (!f.Start()) return false;
             f.script.openFiles = QStringList{doc};
             Act(f.frame, "actionFileOpen")->trigger();
             return true;
         }},
        {"recent file",
         [](AppFixture& f, const QString& doc) {
             if (!f.Start()) return false;
             f.frame->SetRecentFiles({doc});
             Act(f.frame, "actionRecentFile1")->trigger();
             return true;
         }},
        {"drop",
         [](AppFixture& f, const QString& doc) {
             if (!f.Start()) return false;
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(doc)});
             QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                                   Qt::NoModifier);
             QCoreApplication::sendEvent(f.frame, &enter);
             QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
             QCoreApplication::sendEvent(f.frame, &dropped);
             return true;
         }},
    };
    for (const auto& w : ways) {
        AppFixture f;
        MakeFolder(f.dir.path / "samples");
        fs::create_directories(f.dir.path / "docs");
        const fs::path document = MakeDocument(f.dir.path / "samples", f.dir.path / "docs/set.zvn");
        fs::remove(f.dir.path / "ZVNLog.txt");  // written while the document was made
        ASSERT_TRUE(w.open(f, QString::fromStdString(document.string()))) << w.way;
        EXPECT_EQ(f.app.Document().m_sampleSet.m_nImages, 2 * kPerClass) << w.way;
        EXPECT_EQ(f.frame->Workbench().GetWorkFolder().Path(), f.dir.path / "docs") << w.way;
        RunAction(f.frame, "actionLoadSampleSet");
        EXPECT_TRUE(fs::exists(f.dir.path / "docs/ZVNLog.txt")) << w.way;
        EXPECT_FALSE(fs::exists(f.dir.path / "ZVNLog.txt")) << w.way;
    }
}
