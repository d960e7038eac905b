// The frame's commands of the command table: each asks for its argument, runs on the command
// thread (or at once, when it only chooses) and then shows what it left.
#include <QFileInfo>
#include <QMessageBox>
#include <memory>
#include <string>

#include "MainFrame.h"
#include "Version.h"
#include "commands/CommandTable.h"
#include "ProgressDisplay.h"
#include "platform/ImageHeader.h"
#include "TeachPrompts.h"

namespace {

const char* const kImageFilter =
    "JPEG File (*.jpg);;JPEG File (*.jpeg);;BMP File (*.bmp);;All Files (*)";

struct Outcome {
    bool bDone = false;
    std::string error;
};

}  // namespace

void CMainFrame::OnTableCommand(const CommandEntry& entry) {
    if (IsCommandRunning()) return;
    if (entry.command == Command::kExportFilter && !ConfirmExport()) return;
    CommandArgument argument;
    QString shown;
    if (!AskArgument(entry, argument, shown)) {
        m_workbench.ConfirmFoldExport(false);
        return;
    }
    RunTableCommand(entry, argument, shown);
}

void CMainFrame::RunTableCommand(const CommandEntry& entry, const CommandArgument& argument,
                                 const QString& shown) {
    if (IsCommandRunning()) return;
    if (entry.window.bAtOnce) {
        std::string error;
        if (!entry.run(m_workbench, argument, error)) ReportFailure(entry, shown, error);
        UpdateCommandStates();
        return;
    }
    m_bShowResultsWhenDone = entry.result == CommandResult::kEvaluation;
    auto outcome = std::make_shared<Outcome>();
    const CommandEntry* row = &entry;
    RunCommand(
        tr(entry.window.busyText),
        [this, row, argument, outcome] {
            outcome->bDone = row->run(m_workbench, argument, outcome->error);
        },
        [this, row, argument, shown, outcome] {
            if (!outcome->bDone) ReportFailure(*row, shown, outcome->error);
            ShowCommandResult(*row, outcome->bDone, argument);
        });
}

// Export Filter names the classifier it writes; one fold's classifier of Cross Validation is
// written only when the user says so. False when the user declined.
bool CMainFrame::ConfirmExport() {
    const QString what = QString::fromStdString(m_workbench.DescribeClassifier());
    const std::string why = m_workbench.Refusal(Command::kExportFilter);
    if (why.empty()) {
        SetIdleMessage(tr("Export Filter: %1").arg(what));
        return true;
    }
    QString reason = QString::fromStdString(why);
    reason[0] = reason[0].toUpper();
    const auto answer = m_prompts.question(
        this, tr("Export Filter"),
        tr("%1.\n\nClassifier: %2\n\nExport it anyway?").arg(reason, what),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return false;
    m_workbench.ConfirmFoldExport();
    return true;
}

// False when the user cancelled. `shown` names the argument in messages: an image by its full
// path, a folder as it was chosen.
bool CMainFrame::AskArgument(const CommandEntry& entry, CommandArgument& argument,
                             QString& shown) {
    QString chosen;
    switch (entry.argument) {
        case ArgumentKind::kImageFile:
            // Test A Sample reads any image the loader reads; the sample set's pattern comes
            // from the file chosen by Open Sample Set.
            chosen = m_prompts.getOpenFileName(
                this, tr(entry.window.askTitle),
                QString::fromLatin1(kImageFilter) +
                    (entry.command == Command::kTestSample
                         ? tr(";;Images (%1)").arg(QString::fromStdString(zv::ImageFileFilter()))
                         : QString()));
            break;
        case ArgumentKind::kFilterFile:
            chosen = m_prompts.getSaveFileName(this, tr(entry.window.askTitle),
                                               tr("Zorvane filters (*.zvf)"),
                                               QStringLiteral("zvf"));
            break;
        case ArgumentKind::kFolder:
            if ((entry.command == Command::kClassifyFolder ||
                 entry.command == Command::kTestFolder) &&
                !AskFolderFilter(entry, argument))
                return false;
            // Where the last folder was picked; the dialog's own default the first time.
            // The caption says which files of the folder are taken (Test > Folder Pattern).
            chosen = m_prompts.getExistingDirectory(
                this, tr("%1 \u2013 %2").arg(tr(entry.window.askTitle), FolderPatternText()),
                m_strLastFolder);
            if (!chosen.isEmpty()) m_strLastFolder = chosen;
            break;
        case ArgumentKind::kLearnerList:
            argument.learners = CompareLearnerNames();
            return true;
        case ArgumentKind::kTeaching:
            return AskTeaching(this, m_prompts, argument, shown);
        default:
            // Train Classifier trains the learner chosen in the Classifier menu.
            return true;
    }
    if (chosen.isEmpty()) return false;
    const QString absolute = QFileInfo(chosen).absoluteFilePath();
    argument.value = absolute.toStdString();
    shown = entry.argument == ArgumentKind::kFolder ? chosen : absolute;
    return true;
}

// Classify Folder and Test Labelled Folder decide with the trained classifier or with a filter
// file; untrained, only a filter file can. False when the user cancelled.
bool CMainFrame::AskFolderFilter(const CommandEntry& entry, CommandArgument& argument) {
    if (m_workbench.IsEnabled(entry.command)) {
        const int answer = m_prompts.choose(
            this, tr(entry.window.askTitle), tr("Which classifier decides for the folder?"),
            {tr("&Trained Classifier"), tr("&Filter File...")});
        if (answer == 0) return true;
        if (answer != 1) return false;
    }
    const QString filter =
        m_prompts.getOpenFileName(this, tr("Filter File"), tr("Zorvane filters (*.zvf)"));
    if (filter.isEmpty()) return false;
    argument.filter = QFileInfo(filter).absoluteFilePath().toStdString();
    // A file that cannot decide is said so before a folder is asked for.
    if (std::string error; !m_workbench.CheckFilterFile(argument.filter, error)) {
        m_prompts.critical(this, AppTitle(),
                           tr("Cannot use the filter file %1.\nReason: %2")
                               .arg(filter, QString::fromStdString(error)));
        return false;
    }
    return true;
}

void CMainFrame::ReportFailure(const CommandEntry& entry, const QString& shown,
                               const std::string& error) {
    // A stop is no failure: the log says where it stopped.
    if (entry.window.failure == nullptr || m_pProgressDisplay->IsStopAsked()) return;
    QString reason = QString::fromStdString(error);
    if (reason.isEmpty() && entry.window.defaultReason != nullptr)
        reason = tr(entry.window.defaultReason);
    if (reason.isEmpty()) return;
    const std::string text = FillFailureText(tr(entry.window.failure).toStdString(),
                                             shown.toStdString(), reason.toStdString());
    m_prompts.critical(this, AppTitle(), QString::fromStdString(text));
}

// The evaluations' results open as their command ends (see OnCommandFinished).
void CMainFrame::ShowCommandResult(const CommandEntry& entry, bool bDone,
                                   const CommandArgument& argument) {
    switch (entry.result) {
        case CommandResult::kLoadedSet:
            SetIdleMessage(LoadSummary());
            break;
        case CommandResult::kImageDecision:
            // The tested image shows with its verdict (and its words when they are asked for).
            if (bDone) ShowTestedSample();
            break;
        case CommandResult::kComparison:
            if (bDone) ShowComparison();
            break;
        case CommandResult::kFolderScores:
            if (bDone) ShowFolderResults();
            break;
        case CommandResult::kNone:
            if (bDone && entry.command == Command::kExportFilter)
                SetIdleMessage(tr("Filter written to %1: %2")
                                   .arg(QString::fromStdString(argument.value),
                                        QString::fromStdString(m_workbench.DescribeClassifier())));
            break;
        case CommandResult::kEvaluation:
            break;
    }
}
