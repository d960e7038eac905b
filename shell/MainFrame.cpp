#include "MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "CommandRunner.h"
#include "GuiHistogramWindow.h"
#include "GuiThread.h"
#include "OutputView.h"
#include "ResultsPanel.h"
#include "SampleImageWindow.h"
#include "SampleView.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"

// The icons live in the library's resources, which a static library has to register itself.
static void InitShellResources() {
    Q_INIT_RESOURCE(zorvane);
}

namespace {

const QString kAppTitle = QStringLiteral("Zorvane 0.8");
constexpr int kLogFlushMs = 30;

bool IsDocumentFile(const QUrl& url) {
    return url.isLocalFile() && url.toLocalFile().endsWith(".zvn", Qt::CaseInsensitive);
}

}  // namespace

CMainFrame::CMainFrame(CZorvDoc& doc, COutputLog& log, const CUserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      m_doc(doc),
      m_prompts(prompts),
      m_workbench(doc, log),
      m_pHistogramWindow(std::make_unique<CGuiHistogramWindow>(this)),
      m_pRunner(new CCommandRunner(this)) {
    InitShellResources();
    setObjectName("mainFrame");
    setAcceptDrops(true);
    CreatePanes();
    CreateResultsDock();
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    m_workbench.SetListSink(this);
    m_workbench.SetHistogramWindow(m_pHistogramWindow.get());
    // The log and progress reach the widgets as queued signals from the command's thread.
    m_pLogTimer = new QTimer(this);
    m_pLogTimer->setSingleShot(true);
    m_pLogTimer->setInterval(kLogFlushMs);
    connect(m_pLogTimer, &QTimer::timeout, this, &CMainFrame::FlushLog);
    connect(this, &CMainFrame::logLineAdded, m_pOutputView, &COutputView::AddLogLine);
    connect(this, &CMainFrame::progressReported, this, &CMainFrame::OnProgress);
    log.AddObserver([this](const std::string& text, bool bNewLine) {
        QueueLogLine(QString::fromStdString(text), bNewLine);
    });
    m_workbench.SetProgress([this](int done, int total) { ReportProgress(done, total); });
    connect(m_pRunner, &CCommandRunner::started, this, &CMainFrame::OnCommandStarted);
    connect(m_pRunner, &CCommandRunner::finished, this, &CMainFrame::OnCommandFinished);

    UpdateTitle();
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
    // Normally the window closes only after its command; this is the fallback for teardown.
    disconnect(m_pRunner, nullptr, this, nullptr);
    m_workbench.RequestStop();
    m_pRunner->WaitForEnd();
}

bool CMainFrame::IsCommandRunning() const {
    return m_pRunner->IsBusy();
}

void CMainFrame::CreatePanes() {
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setObjectName("mainSplitter");
    m_pLeftView = new CSampleView(m_pSplitter);
    m_pLeftView->setObjectName("sampleListPane");
    m_pRightSplitter = new QSplitter(Qt::Vertical, m_pSplitter);
    m_pRightSplitter->setObjectName("rightSplitter");
    m_pUpperView = new CSampleView(m_pRightSplitter);
    m_pUpperView->setObjectName("upperListPane");
    m_pOutputView = new COutputView(m_pRightSplitter);
    m_pOutputView->setObjectName("outputPane");
    m_pLeftView->setMinimumWidth(100);
    m_pOutputView->setMinimumHeight(50);
    m_pSplitter->setChildrenCollapsible(false);
    m_pRightSplitter->setChildrenCollapsible(false);
    // Left half; upper right five sixths, log one sixth, kept when the window is resized.
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setStretchFactor(1, 1);
    m_pRightSplitter->setStretchFactor(0, 5);
    m_pRightSplitter->setStretchFactor(1, 1);
    m_pSplitter->setSizes({500, 500});
    m_pRightSplitter->setSizes({500, 100});
    setCentralWidget(m_pSplitter);

    for (CSampleView* view : {m_pLeftView, m_pUpperView}) {
        view->viewport()->installEventFilter(this);
        CSampleView* other = view == m_pLeftView ? m_pUpperView : m_pLeftView;
        connect(view, &CSampleView::labelEdited, this, [this, other](int sample) {
            other->RefreshLabel(sample);
            m_doc.SetModifiedFlag(true);
            UpdateTitle();
            emit documentModified();
        });
    }
}

void CMainFrame::CreateResultsDock() {
    m_pResultsPanel = new CResultsPanel;
    m_pResultsPanel->setObjectName("resultsPanel");
    m_pResultsDock = new QDockWidget(tr("Results"), this);
    m_pResultsDock->setObjectName("resultsDock");
    m_pResultsDock->setWidget(m_pResultsPanel);
    addDockWidget(Qt::BottomDockWidgetArea, m_pResultsDock);
    m_pResultsDock->hide();
    m_pToggleResults = m_pResultsDock->toggleViewAction();
    m_pToggleResults->setObjectName("actionViewResults");
    m_pToggleResults->setText(tr("&Results"));
    m_pToggleResults->setStatusTip(tr("Show or hide the results of the last evaluation"));
    m_pToggleResults->setEnabled(false);
    connect(m_pResultsPanel, &CResultsPanel::samplesRequested, this, &CMainFrame::ListSamples);
    connect(m_pResultsPanel, &CResultsPanel::sampleActivated, this, &CMainFrame::ShowSample);
}

void CMainFrame::ShowResults() {
    const CEvaluationRecord& record = m_workbench.GetLastEvaluation();
    if (!record.HasRun()) return;
    m_pResultsPanel->SetEvaluation(record);
    const bool first = !m_pToggleResults->isEnabled();
    m_pToggleResults->setEnabled(true);
    m_pResultsDock->show();
    // The first time, leave the lists the larger share of the window.
    if (first) resizeDocks({m_pResultsDock}, {height() * 2 / 5}, Qt::Vertical);
    m_pResultsDock->raise();
}

// The samples of a results cell go to the upper right list, as the error set does.
void CMainFrame::ListSamples(const std::vector<int>& samples) {
    if (IsCommandRunning()) return;
    m_pUpperView->m_pSampleSet = &m_doc.m_sampleSet;
    m_pUpperView->FillIndices(samples);
}

void CMainFrame::ShowSample(int sample) {
    if (IsCommandRunning()) return;
    ShowSampleImage(m_doc.m_sampleSet, sample);
}

void CMainFrame::InitialUpdatePanes() {
    m_pLeftView->OnInitialUpdate();
    m_pUpperView->OnInitialUpdate();
    m_pOutputView->OnInitialUpdate();
}

void CMainFrame::UpdateTitle() {
    const QString name = m_doc.m_strPathName.empty()
                             ? QStringLiteral("Untitled")
                             : QFileInfo(QString::fromStdString(m_doc.m_strPathName)).fileName();
    setWindowTitle(name + QStringLiteral("[*] - ") + kAppTitle);
    setWindowModified(m_doc.IsModified());
}

void CMainFrame::UpdateCommandStates() {
    const bool idle = !IsCommandRunning();
    const bool canOpen = idle && m_workbench.IsEnabled(Command::kFileOpen);
    m_pFileOpen->setEnabled(canOpen);
    for (QAction* recent : m_recentActions) recent->setEnabled(canOpen);
    for (QAction* document : {m_pFileNew, m_pFileSave, m_pFileSaveAs, m_pAbout})
        document->setEnabled(idle);
    for (const PipelineAction& entry : m_pipeline)
        entry.action->setEnabled(idle && m_workbench.IsEnabled(entry.command));
    for (QAction* action : m_alwaysDisabled) action->setEnabled(false);
}

void CMainFrame::QueueLogLine(const QString& text, bool bNewLine) {
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (!bNewLine && !m_pendingLines.empty())
        m_pendingLines.back().first = text;
    else
        m_pendingLines.emplace_back(text, bNewLine);
    if (m_bFlushPosted) return;
    m_bFlushPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_pLogTimer->isActive()) m_pLogTimer->start();
        },
        Qt::QueuedConnection);
}

void CMainFrame::FlushLog() {
    std::vector<std::pair<QString, bool>> lines;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        lines.swap(m_pendingLines);
        m_bFlushPosted = false;
    }
    for (const auto& [text, bNewLine] : lines) emit logLineAdded(text, bNewLine);
}

void CMainFrame::ReportProgress(int done, int total) {
    const int step = total > 0 ? static_cast<int>(100LL * done / total) : 0;
    if (total == m_nProgressTotal && step == m_nProgressStep) return;
    m_nProgressTotal = total;
    m_nProgressStep = step;
    emit progressReported(done, total);
}

void CMainFrame::RunCommand(const QString& prompt, std::function<void()> job) {
    if (IsCommandRunning()) return;
    m_strIdlePrompt = prompt;
    m_nProgressTotal = m_nProgressStep = -1;
    m_pRunner->Start(std::move(job));
}

void CMainFrame::OnCommandStarted() {
    m_pProgress->setRange(0, 0);
    m_pProgress->show();
    statusBar()->clearMessage();
    UpdateCommandStates();
}

void CMainFrame::OnCommandFinished() {
    FlushLog();
    if (m_bShowResultsWhenDone) ShowResults();
    m_bShowResultsWhenDone = false;
    m_pProgress->hide();
    m_strIdlePrompt = QStringLiteral("Ready");
    statusBar()->clearMessage();
    UpdateCommandStates();
    if (m_bCloseWhenDone) close();
}

void CMainFrame::OnProgress(int done, int total) {
    if (!IsCommandRunning()) return;
    if (m_pProgress->maximum() != total) m_pProgress->setRange(0, total);
    m_pProgress->setValue(done);
}

void CMainFrame::FillPane(CSampleView* view, CSampleSet& set, void (CSampleView::*fill)()) {
    RunOnThreadOf(this, [&] {
        FlushLog();  // the lines before the fill come first
        view->m_pSampleSet = &set;
        (view->*fill)();
    });
}

void CMainFrame::FillSampleList(CSampleSet& set) {
    FillPane(m_pLeftView, set, &CSampleView::FillSampleList);
}

void CMainFrame::FillTrainingList(CSampleSet& set) {
    FillPane(m_pUpperView, set, &CSampleView::FillTrainingList);
}

void CMainFrame::FillErrorList(CSampleSet& set) {
    FillPane(m_pUpperView, set, &CSampleView::FillErrorList);
}

void CMainFrame::OnOpenSampleSet() {
    const QString file = m_prompts.getOpenFileName(
        this, tr("Open"),
        QStringLiteral("JPEG File (*.jpg);;JPEG File (*.jpeg);;BMP File (*.bmp);;All Files (*)"));
    if (file.isEmpty()) return;
    // Refused when another run works in that folder: nothing is chosen, nothing runs.
    std::string error;
    if (!m_workbench.OpenSampleSet(QFileInfo(file).absoluteFilePath().toStdString(), &error) &&
        !error.empty())
        m_prompts.critical(this, QStringLiteral("Zorvane 0.8"), QString::fromStdString(error));
    UpdateCommandStates();
}

void CMainFrame::OnTestSample() {
    const QString file = m_prompts.getOpenFileName(
        this, tr("Open"),
        QStringLiteral("JPEG File (*.jpg);;JPEG File (*.jpeg);;BMP File (*.bmp);;All Files (*)"));
    if (file.isEmpty()) return;
    const std::string path = QFileInfo(file).absoluteFilePath().toStdString();
    RunCommand(tr("Test A Sample"), [this, path] { m_workbench.TestSample(path); });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (IsCommandRunning()) {
        event->ignore();
        if (m_bCloseWhenDone) return;
        const auto answer = m_prompts.question(
            this, kAppTitle,
            tr("A command is still running. Stop it and quit Zorvane when it has ended?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
        m_bCloseWhenDone = true;
        m_workbench.RequestStop();
        m_strIdlePrompt = tr("Stopping the running command...");
        statusBar()->clearMessage();
        return;
    }
    m_bCloseWhenDone = false;
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (IsCommandRunning() || !event->mimeData()->hasUrls()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (IsDocumentFile(url)) {
            event->acceptProposedAction();
            return;
        }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    if (IsCommandRunning()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (IsDocumentFile(url)) {
            event->acceptProposedAction();
            emit fileDropped(url.toLocalFile());
            return;
        }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // A double-click opens the image or edits a label; neither may touch the sample set while
    // a command works on it.
    if (event->type() == QEvent::MouseButtonDblClick && IsCommandRunning()) return true;
    return QMainWindow::eventFilter(watched, event);
}
