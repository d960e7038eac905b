#pragma once
// What the window tests share: a scripted user, generated sample folders and the started
// application with its real frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <random>

#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"
#include "shell/DialogLabel.h"
#include "shell/MainFrame.h"
#include "shell/ResultsPanel.h"
#include "shell/SampleTableModel.h"
#include "shell/SampleView.h"
#include "shell/ZorvaneApp.h"
#include "tests/SampleImages.h"
#include "platform/WorkFolder.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPerClass = 8;

// While it lives, the OCR engine finds no language data: TESSDATA_PREFIX names an empty folder.
// The variable is restored however the test ends.
class NoLanguageData {
  public:
    NoLanguageData() {
        if (const char* before = std::getenv("TESSDATA_PREFIX")) m_saved = before;
        setenv("TESSDATA_PREFIX", m_empty.path.c_str(), 1);
    }
    ~NoLanguageData() {
        if (m_saved)
            setenv("TESSDATA_PREFIX", m_saved->c_str(), 1);
        else
            unsetenv("TESSDATA_PREFIX");
    }
    NoLanguageData(const NoLanguageData&) = delete;
    NoLanguageData& operator=(const NoLanguageData&) = delete;

  private:
    TempDir m_empty;
    std::optional<std::string> m_saved;
};

// What the scripted user answers, consumed in order, and what the program asked.
struct Script {
    // Runs just before a question is answered, e.g. to let a command end meanwhile.
    std::function<void()> beforeAnswer;
    QStringList openFiles;
    QStringList captions;  // of every open-file dialog, in order
    QStringList saveFiles;
    QStringList folders;
    QStringList folderStarts;  // where each folder dialog opened
    QStringList folderCaptions;
    QStringList texts;  // answers to text prompts
    QList<QMessageBox::StandardButton> answers;
    QStringList questions;
    QList<int> choices;  // the index chosen at each choice, -1 for Cancel
    QStringList errors;
};

inline CUserPrompts Scripted(Script& s) {
    CUserPrompts prompts;
    prompts.getOpenFileName = [&s](QWidget*, const QString& caption, const QString&) {
        s.captions.append(caption);
        if (s.openFiles.isEmpty()) ADD_FAILURE() << "unexpected open-file dialog";
        return s.openFiles.isEmpty() ? QString() : s.openFiles.takeFirst();
    };
    prompts.getSaveFileName = [&s](QWidget*, const QString&, const QString&, const QString&) {
        if (s.saveFiles.isEmpty()) ADD_FAILURE() << "unexpected save-file dialog";
        return s.saveFiles.isEmpty() ? QString() : s.saveFiles.takeFirst();
    };
    prompts.getExistingDirectory = [&s](QWidget*, const QString& caption, const QString& dir) {
        s.folderStarts.append(dir);
        s.folderCaptions.append(caption);
        if (s.folders.isEmpty()) ADD_FAILURE() << "unexpected folder dialog";
        return s.folders.isEmpty() ? QString() : s.folders.takeFirst();
    };
    prompts.question = [&s](QWidget*, const QString&, const QString& text,
                            QMessageBox::StandardButtons) {
        s.questions.append(text);
        if (s.beforeAnswer) s.beforeAnswer();
        if (s.answers.isEmpty()) ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return s.answers.isEmpty() ? QMessageBox::Cancel : s.answers.takeFirst();
    };
    prompts.getText = [&s](QWidget*, const QString&, const QString&,
                           const QString&) -> std::optional<QString> {
        if (s.texts.isEmpty()) ADD_FAILURE() << "unexpected text prompt";
        if (s.texts.isEmpty()) return std::nullopt;
        return s.texts.takeFirst();
    };
    prompts.critical = [&s](QWidget*, const QString&, const QString& text) {
        s.errors.append(text);
    };
    prompts.choose = [&s](QWidget*, const QString&, const QString& text, const QStringList&) {
        s.questions.append(text);
        if (s.choices.isEmpty()) ADD_FAILURE() << "unexpected choice: " << text.toStdString();
        return s.choices.isEmpty() ? -1 : s.choices.takeFirst();
    };
    return prompts;
}

inline fs::path MakeFolder(const fs::path& folder, int perClass = kPerClass,
                           const std::string& tag = "") {
    fs::create_directories(folder);
    std::mt19937 random(7);
    for (int i = 0; i < perClass; ++i) {
        cv::imwrite((folder / ("1spam" + tag + std::to_string(100 + i) + ".jpg")).string(),
                    MakeSampleImage(true, random));
        cv::imwrite((folder / ("zzz_photo" + tag + std::to_string(100 + i) + ".jpg")).string(),
                    MakeSampleImage(false, random));
    }
    return folder / ("1spam" + tag + "100.jpg");
}

// A document of the folder's samples, written through the core.
inline fs::path MakeDocument(const fs::path& folder, const fs::path& document) {
    CZorvDoc doc;
    COutputLog log;
    CWorkbench bench(doc, log);
    std::string locked;
    EXPECT_TRUE(bench.SetWorkFolder(folder.string(), locked)) << locked;
    bench.ChooseSampleFolder(folder.string(), "*.jpg");
    bench.LoadSampleSet();
    std::string error;
    EXPECT_TRUE(doc.OnSaveDocument(document.string(), error)) << error;
    return document;
}

inline QAction* Act(CMainFrame* frame, const char* name) {
    QAction* action = frame->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
}

inline bool WaitUntilIdle(CMainFrame* frame, int timeoutMs = 120000) {
    QElapsedTimer timer;
    timer.start();
    while (frame->IsCommandRunning() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return !frame->IsCommandRunning();
}

template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

inline void RunAction(CMainFrame* frame, const char* action) {
    Act(frame, action)->trigger();
    ASSERT_TRUE(WaitUntilIdle(frame)) << action;
}

// Every command whose state the stage rules decide, and the ones that are never enabled.
const char* const kRuled[] = {
    "actionFileOpen",          "actionOpenSampleSet",  "actionLoadSampleSet",
    "actionCreateTrainingSet", "actionExtractFeature", "actionExtractTrainFeature",
    "actionTrainClassifier",   "actionTestSample",     "actionTestAllSamples",
    "actionCrossValidation",   "actionEditUndo",       "actionEditCut",
    "actionEditCopy",          "actionEditPaste",      "actionToolbarCommand",
    "actionViewSmallIcons",    "actionViewList",       "actionViewDetails",
};

// The names of the ruled commands that are enabled, in table order.
inline QStringList Enabled(CMainFrame* frame) {
    QStringList names;
    for (const char* name : kRuled)
        if (Act(frame, name)->isEnabled()) names.append(QString::fromLatin1(name));
    return names;
}

inline std::string Text(const QStringList& list) {
    return list.join(' ').toStdString();
}

// Collects what the commands log, as the log pane receives it.
struct LogLines {
    QStringList lines;
    explicit LogLines(CMainFrame* frame) {
        QObject::connect(frame, &CMainFrame::logLineAdded, frame,
                         [this](const QString& text, bool bNewLine) {
                             if (!bNewLine && !lines.isEmpty()) lines.removeLast();
                             lines.append(text);
                         });
    }
    bool Has(const QString& piece) const {
        for (const QString& line : lines)
            if (line.contains(piece)) return true;
        return false;
    }
};

// The row of a sample's file in a list pane; invalid when the pane does not list it.
inline QModelIndex RowOf(CSampleView* view, const QString& name) {
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, CSampleTableModel::kFileName);
        if (index.data().toString() == name) return index;
    }
    return {};
}

inline int Rows(CSampleView* view) {
    return view->model() ? view->model()->rowCount() : -1;
}

inline QString ShownTitle(CMainFrame* frame) {
    return frame->windowHandle() ? frame->windowHandle()->title() : frame->windowTitle();
}

// Starts the application with the scripted user; the window is shown offscreen.
struct AppFixture {
    Script script;
    TempDir dir;
    CZorvaneApp app{Scripted(script)};
    CMainFrame* frame = nullptr;

    // The window starts with the test's folder as its work folder, as if started there.
    bool Start(QStringList arguments = {}) {
        int exitCode = -1;
        arguments.prepend(QStringLiteral("zorvane"));
        if (!app.InitInstance(arguments, exitCode)) return false;
        frame = app.MainFrame();
        // Unless a document named on the command line chose one already.
        std::string error;
        if (frame->Workbench().GetWorkFolder().Path() == zv::StartFolder() &&
            !frame->Workbench().SetWorkFolder(dir.path.string(), error))
            return false;
        frame->show();
        QCoreApplication::processEvents();
        return true;
    }

    // Open Sample Set on a generated folder of both classes, as the user would pick it.
    void OpenSampleFolder() {
        script.openFiles =
            QStringList{QString::fromStdString(MakeFolder(dir.path / "samples").string())};
        Act(frame, "actionOpenSampleSet")->trigger();
    }

    // The sample folder opened and loaded, its training set split off and the trees trained.
    void TrainOnSampleFolder() {
        OpenSampleFolder();
        for (const char* step : {"actionLoadSampleSet", "actionCreateTrainingSet",
                                 "actionExtractTrainFeature", "actionTrainClassifier"}) {
            Act(frame, step)->trigger();
            ASSERT_TRUE(WaitUntilIdle(frame)) << step;
        }
    }
};

// Holds a command at a progress count until the test lets it go on.
struct ProgressGate {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reached{false};
    bool open = false;

    void Install(CMainFrame* frame, int holdAt) {
        frame->Workbench().SetProgress([this, frame, holdAt](int done, int total) {
            emit frame->progressReported(done, total);
            if (done != holdAt) return;
            reached = true;
            released.wait();
        });
    }
    void Open() {
        if (!open) release.set_value();
        open = true;
    }
    ~ProgressGate() { Open(); }
};

}  // namespace
