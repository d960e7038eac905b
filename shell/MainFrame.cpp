#include "MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "CommandRunner.h"
#include "ComparisonPanel.h"
#include "GuiHistogramWindow.h"
#include "GuiThread.h"
#include "ImageWindows.h"
#include "OutputView.h"
#include "ResultsPanel.h"
#include "SampleImageWindow.h"
#include "SampleView.h"
#include "Version.h"
#include "classifier/LearnerName.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"

// The icons live in the library's resources, which a static library has to register itself.
static void InitShellResources() {
    Q_INIT_RESOURCE(zorvane);
}

namespace {

constexpr int kLogFlushMs = 30;

bool IsDocumentFile(const QUrl& url) {
    return url.isLocalFile() && url.toLocalFile().endsWith(".zvn", Qt::CaseInsensitive);
}

// A list pane under a one-line caption that says what the list holds.
QWidget* Captioned(QLabel* caption, QWidget* pane) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    caption->setContentsMargins(4, 2, 4, 0);
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    layout->addWidget(pane, 1);
    return box;
}

QString Plural(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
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
    connect(this, &CMainFrame::phaseChanged, this, &CMainFrame::OnPhase);
    m_workbench.SetPhaseListener([this](const CWorkbench::ProgressPhase& phase) {
        // The new phase's first count is passed on, whatever the last one was.
        m_nProgressTotal = m_nProgressStep = -1;
        emit phaseChanged(QString::fromStdString(phase.strName),
                          QString::fromStdString(phase.strUnit), phase.bStoppable);
    });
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
    m_pLeftView = new CSampleView;
    m_pLeftView->setObjectName("sampleListPane");
    m_pLeftCaption = new QLabel;
    m_pLeftCaption->setObjectName("sampleListCaption");
    m_pSplitter->addWidget(Captioned(m_pLeftCaption, m_pLeftView));
    m_pRightSplitter = new QSplitter(Qt::Vertical, m_pSplitter);
    m_pRightSplitter->setObjectName("rightSplitter");
    m_pUpperView = new CSampleView;
    m_pUpperView->setObjectName("upperListPane");
    m_pUpperCaption = new QLabel;
    m_pUpperCaption->setObjectName("upperListCaption");
    m_pRightSplitter->addWidget(Captioned(m_pUpperCaption, m_pUpperView));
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

    SetCaptions();
    for (CSampleView* view : {m_pLeftView, m_pUpperView}) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        CSampleView* other = view == m_pLeftView ? m_pUpperView : m_pLeftView;
        view->m_setLabel = [this](int sample, int label) {
            m_workbench.SetSampleLabel(sample, label);
        };
        view->m_showSample = [this](int sample) { ShowSample(sample); };
        connect(view, &CSampleView::labelEdited, this, [this, other](int sample) {
            other->RefreshLabel(sample);
            UpdateTitle();
            emit documentModified();
        });
    }
}

void CMainFrame::CreateResultsDock() {
    m_pResultsPanel = new CResultsPanel;
    m_pResultsPanel->setObjectName("resultsPanel");
    m_pComparisonPanel = new CComparisonPanel;
    m_pComparisonPanel->setObjectName("comparisonPanel");
    m_pResultsTabs = new QTabWidget;
    m_pResultsTabs->setObjectName("resultsTabs");
    m_pResultsTabs->setDocumentMode(true);
    m_pResultsTabs->addTab(m_pResultsPanel, tr("Evaluation"));
    m_pResultsTabs->addTab(m_pComparisonPanel, tr("Classifier comparison"));
    m_pResultsTabs->setCornerWidget(MakeMaxFalseBlockBox(), Qt::TopRightCorner);
    m_pResultsDock = new QDockWidget(tr("Results"), this);
    m_pResultsDock->setObjectName("resultsDock");
    m_pResultsDock->setWidget(m_pResultsTabs);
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

// The operating point of the next Train Classifier or Cross Validation: the learner's own
// threshold, or the one that blocks at most this share of the normal training images.
QWidget* CMainFrame::MakeMaxFalseBlockBox() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(tr("Normal images blocked at most:"));
    m_pMaxFalseBlock = new QComboBox;
    m_pMaxFalseBlock->setObjectName("maxFalseBlockBox");
    m_pMaxFalseBlock->setToolTip(
        tr("The threshold of the next Train Classifier or Cross Validation: the learner's "
           "default, or the one that blocks at most this share of the normal training images"));
    m_pMaxFalseBlock->addItem(tr("default threshold"), QVariant());
    for (const double rate : {0.01, 0.02, 0.05})
        m_pMaxFalseBlock->addItem(tr("%1 %").arg(rate * 100.0), rate);
    label->setBuddy(m_pMaxFalseBlock);
    connect(m_pMaxFalseBlock, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        const QVariant rate = m_pMaxFalseBlock->currentData();
        m_workbench.SetMaxFalseBlock(rate.isValid() ? std::optional<double>(rate.toDouble())
                                                    : std::nullopt);
    });
    layout->addWidget(label);
    layout->addWidget(m_pMaxFalseBlock);
    return box;
}

void CMainFrame::ShowResults() {
    const CEvaluationRecord& record = m_workbench.GetLastEvaluation();
    if (!record.HasRun()) return;
    m_pResultsPanel->SetEvaluation(record);
    RevealResults(m_pResultsPanel);
}

void CMainFrame::ShowComparison() {
    const CComparison& comparison = m_workbench.GetLastComparison();
    if (!comparison.HasRun()) return;
    m_pComparisonPanel->SetComparison(comparison);
    RevealResults(m_pComparisonPanel);
}

void CMainFrame::RevealResults(QWidget* page) {
    m_pResultsTabs->setCurrentWidget(page);
    const bool first = !m_pToggleResults->isEnabled();
    m_pToggleResults->setEnabled(true);
    m_pResultsDock->show();
    if (first) FitResultsDock();
    m_pResultsDock->raise();
}

// The first time the results open they take what their panel needs, within 45 % of the
// window; the log keeps room for a few more lines than its usual sixth would leave it.
void CMainFrame::FitResultsDock() {
    const int title = m_pResultsDock->fontMetrics().height() + 8 +
                      m_pResultsTabs->tabBar()->sizeHint().height();
    const int fitting =
        std::max(m_pResultsPanel->FittingHeight(), m_pComparisonPanel->FittingHeight());
    const int dock = std::min(height() * 45 / 100, fitting + title);
    resizeDocks({m_pResultsDock}, {dock}, Qt::Vertical);
    const QList<int> sizes = m_pRightSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int log = std::max(sizes.value(1), total * 2 / 5);
    m_pRightSplitter->setSizes({total - log, log});
}

// The samples of a results cell go to the upper right list, as the error set does.
void CMainFrame::ListSamples(const std::vector<int>& samples, const QString& caption) {
    if (IsCommandRunning()) return;
    m_pUpperView->m_pSampleSet = &m_doc.m_sampleSet;
    m_pUpperView->FillIndices(samples);
    m_pUpperCaption->setText(QStringLiteral("%1 \u2013 %2").arg(caption).arg(samples.size()));
}

void CMainFrame::InitialUpdatePanes() {
    m_pLeftView->OnInitialUpdate();
    m_pUpperView->OnInitialUpdate();
    m_pOutputView->OnInitialUpdate();
    SetCaptions();
}

void CMainFrame::SetCaptions(const QString& left, const QString& upper) {
    m_pLeftCaption->setText(left.isEmpty() ? tr("All samples \u2013 none loaded") : left);
    m_pUpperCaption->setText(upper.isEmpty() ? tr("Training set or errors \u2013 none yet")
                                             : upper);
}

QString CMainFrame::UpperCaption() const {
    return m_pUpperCaption->text();
}

void CMainFrame::SetIdleMessage(const QString& message) {
    if (IsCommandRunning()) return;
    m_strIdlePrompt = message;
    statusBar()->clearMessage();
    statusBar()->showMessage(m_strIdlePrompt);
}

void CMainFrame::UpdateTitle() {
    const QString name = m_doc.m_strPathName.empty()
                             ? QStringLiteral("Untitled")
                             : QFileInfo(QString::fromStdString(m_doc.m_strPathName)).fileName();
    setWindowTitle(name + QStringLiteral("[*] - ") + AppTitle());
    setWindowModified(m_doc.IsModified());
}

// A window without samples says what to do first.
void CMainFrame::UpdateEmptyHint() {
    QString hint;
    if (m_workbench.IsEnabled(Command::kLoadSampleSet) &&
        !m_workbench.GetFlags().m_bSamplesLoaded) {
        hint = tr("Train \u2192 Load Sample Set reads the images.");
    } else if (!m_workbench.GetFlags().m_bSamplesLoaded) {
        hint = tr("Train \u2192 Open Sample Set: pick one image of a folder of labelled "
                  "samples.\nFile \u2192 Open: read a saved .zvn document.");
    }
    m_pLeftView->SetEmptyHint(hint);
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
    UpdateEmptyHint();
    // The running command reads the setting.
    m_pMaxFalseBlock->setEnabled(idle);
    // Turning it on may read the shown image's text, which is a command of its own.
    m_pShowText->setEnabled(idle && m_textKindAvailable.value_or(true));
    UpdateLearnerStates(idle);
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

void CMainFrame::RunCommand(const QString& prompt, std::function<void()> job,
                            std::function<void()> afterwards) {
    if (IsCommandRunning()) return;
    m_strIdlePrompt = prompt;
    m_nProgressTotal = m_nProgressStep = -1;
    m_afterCommand = std::move(afterwards);
    m_pRunner->Start(std::move(job));
}

void CMainFrame::OnCommandStarted() {
    m_bStopAsked = false;
    m_strPhaseName.clear();
    m_strPhaseUnit.clear();
    m_bPhaseStoppable = false;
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
    m_pCount->hide();
    m_pCancelButton->hide();
    m_pCancelCommand->setEnabled(false);
    m_strIdlePrompt = m_bStopAsked ? tr("Stopped; the log says where.") : QStringLiteral("Ready");
    statusBar()->clearMessage();
    UpdateCommandStates();
    auto afterwards = std::exchange(m_afterCommand, nullptr);
    if (m_bCloseWhenDone) {
        close();
        return;
    }
    if (afterwards) afterwards();
}

void CMainFrame::OnProgress(int done, int total) {
    if (!IsCommandRunning()) return;
    if (m_pProgress->maximum() != total) m_pProgress->setRange(0, total);
    m_pProgress->setValue(done);
    ShowCount(done, total);
}

// Each phase starts without a count: the bar is busy until the phase's first count arrives.
// Cancel shows while the phase honours a stop request, and the workbench says which do.
void CMainFrame::OnPhase(const QString& name, const QString& unit, bool bStoppable) {
    if (!IsCommandRunning()) return;
    m_strPhaseName = name;
    m_strPhaseUnit = unit;
    m_bPhaseStoppable = bStoppable;
    m_pProgress->setRange(0, 0);
    m_pCount->hide();
    m_pCancelButton->setVisible(bStoppable);
    m_pCancelCommand->setEnabled(bStoppable && !m_bStopAsked);
}

void CMainFrame::ShowCount(int done, int total) {
    // The bar carries the count itself only where no text names it.
    const bool bNamed = !m_strPhaseName.isEmpty() && total > 0;
    m_pProgress->setTextVisible(!bNamed);
    if (!bNamed) {
        m_pCount->hide();
        return;
    }
    const QString count = tr("%1 of %2").arg(done).arg(total);
    m_pCount->setText(m_strPhaseUnit.isEmpty()
                          ? tr("%1: %2").arg(m_strPhaseName, count)
                          : tr("%1: %2 %3").arg(m_strPhaseName, count, m_strPhaseUnit));
    m_pCount->show();
}

void CMainFrame::OnCancelCommand() {
    if (!IsCommandRunning() || !m_bPhaseStoppable || m_bStopAsked) return;
    m_bStopAsked = true;
    m_workbench.RequestStop();
    m_pCancelCommand->setEnabled(false);
    m_strIdlePrompt = tr("Stopping at the next image or fold...");
    statusBar()->clearMessage();
}

void CMainFrame::FillPane(CSampleView* view, CSampleSet& set, void (CSampleView::*fill)(),
                          const std::function<QString(int rows)>& caption) {
    RunOnThreadOf(this, [&] {
        FlushLog();  // the lines before the fill come first
        view->m_pSampleSet = &set;
        (view->*fill)();
        QLabel* label = view == m_pLeftView ? m_pLeftCaption : m_pUpperCaption;
        label->setText(caption(view->model()->rowCount()));
    });
}

void CMainFrame::FillSampleList(CSampleSet& set) {
    FillPane(m_pLeftView, set, &CSampleView::FillSampleList,
             [this](int rows) { return tr("All samples \u2013 %1").arg(rows); });
}

void CMainFrame::FillTrainingList(CSampleSet& set) {
    FillPane(m_pUpperView, set, &CSampleView::FillTrainingList,
             [this](int rows) { return tr("Training set \u2013 %1").arg(rows); });
}

// The error list is filled while its command waits, so its record can be read here.
void CMainFrame::FillErrorList(CSampleSet& set) {
    FillPane(m_pUpperView, set, &CSampleView::FillErrorList, [this](int rows) {
        const CEvaluationRecord& record = m_workbench.GetLastEvaluation();
        if (record.kind != EvaluationKind::kCrossValidation)
            return tr("Errors of Test All Samples \u2013 %1").arg(rows);
        const std::vector<int> folds = record.Folds();
        return tr("Errors of fold %1 of %2 \u2013 %3")
            .arg(folds.empty() ? 0 : folds.back())
            .arg(CWorkbench::kFolds)
            .arg(rows);
    });
}

// What the last Load Sample Set brought: the set's make-up and the files it could not use.
QString CMainFrame::LoadSummary() const {
    const CSampleSet& set = m_doc.m_sampleSet;
    int skipped = 0, damaged = 0;
    for (const CWorkbench::FileProblem& problem : m_workbench.GetLoadProblems())
        (problem.bDamaged ? damaged : skipped) += 1;
    QString text;
    if (set.m_nImages <= 0) {
        const std::string& error = m_workbench.GetLoadError();
        text = error.empty() ? tr("No image could be read.")
                             : QString::fromStdString(error) + QLatin1Char('.');
    } else {
        int spam = 0, normal = 0;
        for (int i = 0; i < set.m_nImages; ++i) {
            const int label = set.GetLabel(i);
            spam += label > 0;
            normal += label < 0;
        }
        text = tr("The set holds %1: %2 spam, %3 normal, %4 unlabelled.")
                   .arg(Plural(set.m_nImages, "image", "images"))
                   .arg(spam)
                   .arg(normal)
                   .arg(set.m_nImages - spam - normal);
    }
    if (skipped > 0) {
        const auto& problems = m_workbench.GetLoadProblems();
        const auto first = std::find_if(problems.begin(), problems.end(),
                                        [](const auto& problem) { return !problem.bDamaged; });
        text +=
            tr(" %1 skipped (%2: %3).")
                .arg(Plural(skipped, "file", "files"))
                .arg(QString::fromStdString(first->name), QString::fromStdString(first->reason));
    }
    if (damaged > 0)
        text += tr(" %1 damaged, used as far as decoded.").arg(Plural(damaged, "file", "files"));
    return text;
}

// What the last Classify Folder found, and where its scores went.
QString CMainFrame::FolderSummary() const {
    const CWorkbench::FolderSummary& s = m_workbench.GetLastFolderSummary();
    QString text = tr("%1: %2 spam, %3 normal, %4 not readable; ")
                       .arg(Plural(s.images, "image", "images"))
                       .arg(s.spam)
                       .arg(s.normal)
                       .arg(s.unreadable);
    text += s.writeError.empty()
                ? tr("scores in %1").arg(QString::fromStdString(s.scoresFile))
                : tr("cannot write %1: %2")
                      .arg(QString::fromStdString(s.scoresFile),
                           QString::fromStdString(s.writeError));
    return text;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (IsCommandRunning()) {
        if (m_bCloseWhenDone) {
            event->ignore();
            return;
        }
        const auto answer = m_prompts.question(
            this, AppTitle(),
            tr("A command is still running. Stop it and quit Zorvane when it has ended?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // The command may have ended while the question was open: then there is nothing to
        // stop, and the window closes now.
        if (IsCommandRunning()) {
            event->ignore();
            m_bCloseWhenDone = true;
            m_workbench.RequestStop();
            m_strIdlePrompt = tr("Stopping the running command...");
            statusBar()->clearMessage();
            return;
        }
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
    if (event->type() == QEvent::KeyPress && IsCommandRunning() &&
        CSampleView::IsActivationKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QMainWindow::eventFilter(watched, event);
}
