/*
 * Carries the one document from start-up on the command line through new, open, import and save,
 * as the frame's signals ask for them. Menu commands, recent files and drops that replace the
 * document first go through SaveModified, which may save and may refuse; OpenDocumentFile does not
 * ask, so its callers must. A successful open or save clears the modified flag and puts the path
 * on the recent list, then the frame is refreshed. Failures are reported through the prompts and
 * return before the flag is cleared.
 */
#include "ZorvaneApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <cstdio>

#include "AboutDlg.h"
#include "ImportMailDialog.h"
#include "MainFrame.h"
#include "Version.h"
#include "commands/CommandTable.h"

namespace {

constexpr int kRecentFiles = 4;
const QString kDocumentFilter = QStringLiteral("Zorvane Files (*.zvn);;All Files (*)");
const QString kRecentGroup = QStringLiteral("Recent File List");

// Names the organization and application itself, so where the settings live does not depend on the
// names main sets on QApplication.
QSettings AppSettings() {
    return QSettings(QStringLiteral("Local AppWizard-Generated Applications"),
                     QStringLiteral("Zorvane"));
}

// An empty path stands for a document that has no file yet; otherwise the folder is dropped, so
// /a/b.zvn gives b.zvn.
QString DocumentName(const CZorvDoc& doc) {
    return doc.m_strPathName.empty()
               ? QStringLiteral("Untitled")
               : QFileInfo(QString::fromStdString(doc.m_strPathName)).fileName();
}

}  // namespace

CZorvaneApp::CZorvaneApp(CUserPrompts prompts) : m_prompts(std::move(prompts)) {}

// Defined here, where CMainFrame is a complete type: destroying the unique_ptr needs that, and the
// header only declares the class.
CZorvaneApp::~CZorvaneApp() = default;

bool CZorvaneApp::InitInstance(const QStringList& arguments, int& exitCode) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        AppTitle() + QStringLiteral(": a workbench for telling spam images from normal images."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("document"),
                                 QStringLiteral("A Zorvane document (.zvn) to open."),
                                 QStringLiteral("[document]"));
    // parse() only reports problems, whereas process() would end the program itself; here the exit
    // code goes back to the caller. errorText() is empty when the options were fine and the
    // trouble is a second document name, hence the separate message.
    if (!parser.parse(arguments) || parser.positionalArguments().size() > 1) {
        const QString error = parser.errorText().isEmpty()
                                  ? QStringLiteral("only one document can be opened")
                                  : parser.errorText();
        std::fprintf(stderr, "zorvane: %s\n%s", qPrintable(error), qPrintable(parser.helpText()));
        exitCode = 2;
        return false;
    }
    // Answered before the frame is made, because main may come here with a QCoreApplication, under
    // which no widget can be created. Help wins when both options are given.
    if (parser.isSet(help) || parser.isSet(version)) {
        std::printf("%s", qPrintable(parser.isSet(help) ? parser.helpText()
                                                        : AppTitle() + QLatin1Char('\n')));
        exitCode = 0;
        return false;
    }

    // The frame works on this object's document, log and prompts. m_pFrame is the last member
    // declared, so it is destroyed before them.
    m_pFrame = std::make_unique<CMainFrame>(m_doc, m_log, m_prompts);
    CMainFrame* frame = m_pFrame.get();
    connect(frame, &CMainFrame::fileNewRequested, this, &CZorvaneApp::OnFileNew);
    connect(frame, &CMainFrame::fileOpenRequested, this, &CZorvaneApp::OnFileOpen);
    connect(frame, &CMainFrame::importMailRequested, this, &CZorvaneApp::OnImportMail);
    connect(frame, &CMainFrame::fileSaveRequested, this, &CZorvaneApp::OnFileSave);
    connect(frame, &CMainFrame::fileSaveAsRequested, this, &CZorvaneApp::OnFileSaveAs);
    connect(frame, &CMainFrame::aboutRequested, this, &CZorvaneApp::OnAppAbout);
    // Recent files and drops bring their own path, so they need only the save question that
    // OnFileOpen asks before its dialog.
    auto openAfterAsking = [this](const QString& path) {
        if (SaveModified()) OpenDocumentFile(path);
    };
    connect(frame, &CMainFrame::recentFileRequested, this, openAfterAsking);
    connect(frame, &CMainFrame::fileDropped, this, openAfterAsking);
    frame->SetCloseGuard([this] { return SaveModified(); });
    frame->SetRecentFiles(RecentFiles());
    // Lay the panes out at their start-up size before their initial update reads it.
    frame->resize(1200, 800);
    frame->InitialUpdatePanes();

    const QStringList documents = parser.positionalArguments();
    // A named document that cannot be opened ends start-up with code 1, after OpenDocumentFile has
    // shown the reason.
    if (!documents.isEmpty() && !OpenDocumentFile(documents.first())) {
        exitCode = 1;
        return false;
    }
    exitCode = 0;
    return true;
}

void CZorvaneApp::ShowMainWindow() {
    // Without a window manager a maximize request is not honoured; the screen size is.
    if (const QScreen* screen = m_pFrame->screen())
        m_pFrame->setGeometry(screen->availableGeometry());
    m_pFrame->showMaximized();
    // The log's capacity follows the pane's height as shown.
    m_pFrame->InitialUpdatePanes();
}

QStringList CZorvaneApp::RecentFiles() const {
    QSettings settings = AppSettings();
    QStringList files;
    // Slots are numbered from 1, File1 being the latest. Empty slots are skipped, so the result
    // may be shorter than kRecentFiles but has no gaps.
    for (int k = 1; k <= kRecentFiles; ++k) {
        const QString file =
            settings.value(kRecentGroup + QStringLiteral("/File%1").arg(k)).toString();
        if (!file.isEmpty()) files.append(file);
    }
    return files;
}

void CZorvaneApp::AddToRecentFileList(const QString& path) {
    QStringList files = RecentFiles();
    // Removing the path first moves a reopened file to the front instead of listing it twice: with
    // A, B, C stored, opening C gives C, A, B.
    files.removeAll(path);
    files.prepend(path);
    QSettings settings = AppSettings();
    // The list can hold five paths here; storing the first four drops the oldest. value() gives an
    // empty string past the end, which clears the slots not in use.
    for (int k = 1; k <= kRecentFiles; ++k)
        settings.setValue(kRecentGroup + QStringLiteral("/File%1").arg(k), files.value(k - 1));
    m_pFrame->SetRecentFiles(files.mid(0, kRecentFiles));
}

void CZorvaneApp::AfterDocumentChange() {
    m_pFrame->InitialUpdatePanes();
    m_pFrame->UpdateTitle();
    m_pFrame->UpdateCommandStates();
}

bool CZorvaneApp::OpenDocumentFile(const QString& path) {
    const QFileInfo file(path);
    const QString absolute = file.absoluteFilePath();
    // The document's folder becomes the work folder before the open restarts the log there,
    // so that the log, feature, model and error-set files land beside the document, as they
    // land beside the samples after Open Sample Set.
    std::string error;
    if (!m_pFrame->Workbench().OpenDocument(absolute.toStdString(), error,
                                            file.absolutePath().toStdString())) {
        // The two-argument arg() fills both places in one pass, so a path that happens to contain
        // %2 is not substituted again.
        m_prompts.critical(m_pFrame.get(), AppTitle(),
                           tr("Cannot open the document %1.\nReason: %2")
                               .arg(absolute, QString::fromStdString(error)));
        m_pFrame->UpdateCommandStates();
        return false;
    }
    // Cleared before AfterDocumentChange, so that the title and the commands are refreshed with
    // the flag already down.
    m_doc.SetModifiedFlag(false);
    AddToRecentFileList(absolute);
    AfterDocumentChange();
    const int samples = m_doc.m_sampleSet.Count();
    m_pFrame->SetIdleMessage(samples > 0 ? tr("%1 lists %2 %3. Load Sample Set reads them.")
                                               .arg(file.fileName())
                                               .arg(samples)
                                               .arg(samples == 1 ? tr("sample") : tr("samples"))
                                         : tr("%1 lists no samples.").arg(file.fileName()));
    return true;
}

void CZorvaneApp::OnFileNew() {
    if (!SaveModified()) return;
    m_pFrame->Workbench().NewDocument();
    m_doc.SetModifiedFlag(false);
    AfterDocumentChange();
    m_pFrame->SetIdleMessage(tr("Ready"));
}

void CZorvaneApp::OnFileOpen() {
    if (!SaveModified()) return;
    const QString path = m_prompts.getOpenFileName(m_pFrame.get(), tr("Open"), kDocumentFilter);
    if (!path.isEmpty()) OpenDocumentFile(path);
}

void CZorvaneApp::OnImportMail() {
    // Asked before the import, so the OpenDocumentFile at the end can replace the document without
    // a second question.
    if (!SaveModified()) return;
    CImportMailDialog dialog(m_pFrame.get());
    if (dialog.exec() != QDialog::Accepted) return;
    MailImportOptions options = dialog.Options();
    options.lockedFolder = m_pFrame->Workbench().GetWorkFolder().Path().string();
    CMailImport import(options, [this](const std::string& line) { m_log.AddLogLine(line); });
    std::string error;
    // Run gives its result directly, so the window waits for it. Override cursors form a stack:
    // the restore must match this call, and it comes before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = import.Run(error);
    QApplication::restoreOverrideCursor();
    if (!done) {
        m_prompts.critical(m_pFrame.get(), AppTitle(),
                           tr("Cannot import the mail.\nReason: %1").arg(QString::fromStdString(error)));
        return;
    }
    const QString document = QString::fromStdString(import.Summary().document);
    // A chosen sample folder holds the set until the user lets the mail's document replace it.
    if (!m_pFrame->Workbench().IsEnabled(Command::kFileOpen)) {
        const auto answer = m_prompts.question(
            m_pFrame.get(), AppTitle(),
            tr("The mail's images are listed in %1.\nOpen it in place of the sample set now?")
                .arg(document),
            QMessageBox::Yes | QMessageBox::No);
        // No leaves the present sample set as it is; the import is already done, and its document
        // can be opened later.
        if (answer != QMessageBox::Yes) return;
        m_pFrame->Workbench().CloseSampleFolder();
    }
    OpenDocumentFile(document);
}

bool CZorvaneApp::OnFileSave() {
    if (m_doc.m_strPathName.empty()) return OnFileSaveAs();
    return DoSave(QString::fromStdString(m_doc.m_strPathName));
}

bool CZorvaneApp::OnFileSaveAs() {
    const QString path = m_prompts.getSaveFileName(m_pFrame.get(), tr("Save As"), kDocumentFilter,
                                                   QStringLiteral("zvn"));
    // A cancelled dialog counts as not saved, which lets SaveModified stop the action that asked.
    return !path.isEmpty() && DoSave(QFileInfo(path).absoluteFilePath());
}

bool CZorvaneApp::DoSave(const QString& path) {
    std::string error;
    if (!m_pFrame->Workbench().SaveDocument(path.toStdString(), error)) {
        m_prompts.critical(m_pFrame.get(), AppTitle(),
                           tr("Cannot save the document %1.\nReason: %2")
                               .arg(path, QString::fromStdString(error)));
        return false;
    }
    m_doc.SetModifiedFlag(false);
    AddToRecentFileList(path);
    m_pFrame->UpdateTitle();
    return true;
}

// True means the caller may replace or close the document. No gives true with the changes still
// unsaved, while Yes gives the result of the save, so a cancelled Save As dialog or a failed write
// also stops the caller.
bool CZorvaneApp::SaveModified() {
    if (!m_doc.IsModified()) return true;
    const auto answer = m_prompts.question(
        m_pFrame.get(), AppTitle(), tr("Save changes to %1?").arg(DocumentName(m_doc)),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    return OnFileSave();
}

void CZorvaneApp::OnAppAbout() {
    CAboutDlg dialog(m_pFrame.get());
    dialog.exec();
}
