/*
 * Builds the main window around a workbench whose commands run on another thread, and keeps lists,
 * captions, results and status bar in step with it. RunCommand hands a job to the runner, whose
 * started and finished signals disable and enable the actions; at the end the log is flushed
 * before results appear. Log lines, progress and phases come back as queued signals, while a list
 * fill makes the command wait for the GUI thread. Handlers that open images, list samples or close
 * the window first test IsCommandRunning, because a running command works on the same document.
 */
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
#include <QToolBar>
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
#include "FolderPanel.h"
#include "ImageWindows.h"
#include "LogFeed.h"
#include "MaxFalseBlockBox.h"
#include "OutputView.h"
#include "ProgressDisplay.h"
#include "ResultsDock.h"
#include "ResultsPanel.h"
#include "SampleImageWindow.h"
#include "SampleTableModel.h"
#include "SampleView.h"
#include "Version.h"
#include "classifier/LearnerName.h"
#include "commands/CommandTable.h"
#include "outputlog/OutputLog.h"
#include "platform/ImageLoader.h"
#include "platform/TextCodec.h"
#include "sampleset/ZorvDoc.h"

// The icons live in the library's resources, which a static library has to register itself.
static void InitShellResources() {
    // Q_INIT_RESOURCE declares an external function in the scope around it, so this helper has to
    // stay outside any namespace, including the unnamed one below.
    Q_INIT_RESOURCE(zorvane);
}

namespace {

bool IsDocumentFile(const QUrl& url) {
    // Only local files count, and the case of the ending does not matter: "A.ZVN" is taken too.
    return url.isLocalFile() && url.toLocalFile().endsWith(".zvn", Qt::CaseInsensitive);
}

// A list pane under a one-line caption that says what the list holds.
QWidget* Captioned(QLabel* caption, QWidget* pane) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    caption->setContentsMargins(4, 2, 4, 0);
    // Captions can hold folder paths; as plain text, a path with angle brackets is not read as
    // markup.
    caption->setTextFormat(Qt::PlainText);
    // A long caption (a folder's path) wraps within the pane instead of widening the window.
    caption->setWordWrap(true);
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(caption);
    layout->addWidget(pane, 1);
    return box;
}

// Only 1 takes the singular: 0 gives "0 files", 1 gives "1 file".
QString Plural(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace

// The order of creation matters. CreateResultsDock makes the box that is added once CreateToolBar
// has made the toolbar, CreatePanes makes the views that the context menus and the log connection
// use, and ConnectLogAndProgress copies the pointers of the progress widgets, which must be set by
// then. UpdateCommandStates comes last because it touches actions, dock and labels alike.
CMainFrame::CMainFrame(CZorvDoc& doc, COutputLog& log, const CUserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      m_doc(doc),
      m_log(log),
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
    m_pToolBar->addSeparator();
    m_pToolBar->addWidget(m_pMaxFalseBlockBox)->setObjectName("actionMaxFalseBlock");
    CreateContextMenus();

    m_workbench.SetListSink(this);
    m_workbench.SetHistogramWindow(m_pHistogramWindow.get());
    ConnectLogAndProgress(log);
    connect(m_pRunner, &CCommandRunner::started, this, &CMainFrame::OnCommandStarted);
    connect(m_pRunner, &CCommandRunner::finished, this, &CMainFrame::OnCommandFinished);

    UpdateTitle();
    UpdateCommandStates();
}

// The runner's signals are cut first, so that a command ending during the wait cannot call
// OnCommandFinished on a window being torn down. The wait itself is needed because the workbench
// and the histogram window are members, and the workbench's callbacks capture this window.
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
        // Mouse and context menu events go to a scroll area's viewport, key events to the view
        // itself, so eventFilter has to watch both.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        CSampleView* other = view == m_pLeftView ? m_pUpperView : m_pLeftView;
        view->m_setLabel = [this](int sample, int label) {
            m_workbench.SetSampleLabel(sample, label);
        };
        view->m_showSample = [this](int sample) { ShowSample(sample); };
        // The same sample can stand in both lists, so an edit in one also refreshes its label in
        // the other.
        connect(view, &CSampleView::labelEdited, this, [this, other](int sample) {
            other->RefreshLabel(sample);
            UpdateTitle();
            emit documentModified();
        });
    }
}

void CMainFrame::CreateResultsDock() {
    m_pResultsDock = new CResultsDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pResultsDock);
    m_pToggleResults = m_pResultsDock->toggleViewAction();
    m_pMaxFalseBlockBox = new CMaxFalseBlockBox(this);
    connect(m_pMaxFalseBlockBox, &CMaxFalseBlockBox::rateChanged, this,
            [this](std::optional<double> rate) {
                m_workbench.SetMaxFalseBlock(rate);
                SetIdleMessage(m_pMaxFalseBlockBox->Feedback());
            });
    connect(m_pResultsDock->Folder(), &CFolderPanel::imageActivated, this,
            [this](const QString& path) { ShowImageFile(path); });
    connect(ResultsPanel(), &CResultsPanel::samplesRequested, this, &CMainFrame::ListSamples);
    connect(ResultsPanel(), &CResultsPanel::sampleActivated, this, &CMainFrame::ShowSample);
    connect(ResultsPanel(), &CResultsPanel::fileActivated, this, &CMainFrame::ShowImageFile);
    connect(ComparisonPanel(), &CComparisonPanel::learnerChosen, this,
            &CMainFrame::ChooseLearnerByName);
}

CResultsPanel* CMainFrame::ResultsPanel() const {
    return m_pResultsDock->Evaluation();
}

QDockWidget* CMainFrame::ResultsDock() const {
    return m_pResultsDock;
}

CComparisonPanel* CMainFrame::ComparisonPanel() const {
    return m_pResultsDock->Comparison();
}

QTabWidget* CMainFrame::ResultsTabs() const {
    return m_pResultsDock->Tabs();
}

QComboBox* CMainFrame::MaxFalseBlockBox() const {
    return m_pMaxFalseBlockBox->Box();
}

// The log lines and the progress reach the widgets as queued signals from the command's thread.
void CMainFrame::ConnectLogAndProgress(COutputLog& log) {
    m_pLogFeed = new CLogFeed(this);
    connect(m_pLogFeed, &CLogFeed::lineAdded, this, &CMainFrame::logLineAdded);
    connect(this, &CMainFrame::logLineAdded, m_pOutputView, &COutputView::AddLogLine);
    // The observer runs on whichever thread writes the log, so it only queues the line and touches
    // no widget.
    log.AddObserver([this](const std::string& text, bool bNewLine) {
        m_pLogFeed->Queue(QString::fromStdString(text), bNewLine);
    });
    m_pProgressDisplay =
        new CProgressDisplay(m_pProgress, m_pCount, m_pCancelButton, m_pCancelCommand, this);
    // A queued report can arrive after its command has ended; the test drops it, so that it cannot
    // change the progress display of an idle window.
    connect(this, &CMainFrame::progressReported, this, [this](int done, int total) {
        if (IsCommandRunning()) m_pProgressDisplay->OnProgress(done, total);
    });
    // TakesCount is asked on the calling thread before the signal is emitted, so a count it
    // declines costs the GUI thread no event.
    m_workbench.SetProgress([this](int done, int total) {
        if (m_pProgressDisplay->TakesCount(done, total)) emit progressReported(done, total);
    });
    connect(this, &CMainFrame::phaseChanged, this,
            [this](const QString& name, const QString& unit, bool bStoppable) {
                if (IsCommandRunning()) m_pProgressDisplay->OnPhase(name, unit, bStoppable);
            });
    // ResetCounting takes effect at once on the calling thread, before the next count is judged,
    // while phaseChanged waits its turn in the GUI thread's queue.
    m_workbench.SetPhaseListener([this](const CWorkbench::ProgressPhase& phase) {
        m_pProgressDisplay->ResetCounting();
        emit phaseChanged(QString::fromStdString(phase.strName),
                          QString::fromStdString(phase.strUnit), phase.bStoppable);
    });
}

void CMainFrame::ShowResults() {
    const CEvaluationRecord& record = m_workbench.GetLastEvaluation();
    if (!record.HasRun()) return;
    ResultsPanel()->SetEvaluation(record);
    RevealResults(ResultsPanel());
    if (record.kind == EvaluationKind::kTestFolder) ClearUpperListForFolder();
}

// A tested folder's images are no samples of the set: the upper list shows none of them, nor
// the errors of an earlier evaluation, and says where the folder's are.
void CMainFrame::ClearUpperListForFolder() {
    m_pUpperView->m_pSampleSet = &m_doc.m_sampleSet;
    m_pUpperView->FillIndices({});
    m_pUpperCaption->setText(
        tr("Errors of Test Labelled Folder %1: shown as thumbnails in the Results dock (click "
           "a matrix cell or a category)")
            .arg(QString::fromStdString(m_workbench.GetLastEvaluation().folder)));
}

void CMainFrame::ShowComparison() {
    const CComparison& comparison = m_workbench.GetLastComparison();
    if (!comparison.HasRun()) return;
    ComparisonPanel()->SetComparison(comparison);
    RevealResults(ComparisonPanel());
    // The status bar says what ended, and where its answer is: the best ranking and the best
    // catch where a filter works need not be the same learner.
    const auto best = [&](auto figure) {
        // A row without the figure counts as -1, below any real value, so it is chosen only when
        // no row has the figure, and the message then says n/a. With AUCs of 0.91, none and 0.97
        // the third row is chosen; on a tie max_element keeps the earlier one. At least one row is
        // needed, since the results are dereferenced below.
        return std::max_element(comparison.rows.begin(), comparison.rows.end(),
                                [&](const auto& a, const auto& b) {
                                    return figure(a).value_or(-1.0) < figure(b).value_or(-1.0);
                                });
    };
    const auto auc = best([](const CompareRow& row) { return row.auc; });
    const auto caught = best([](const CompareRow& row) { return row.caughtAt1; });
    const auto figure = [](const std::optional<double>& value, int decimals) {
        return value ? QString::number(*value, 'f', decimals) : QStringLiteral("n/a");
    };
    // The four strings go into one arg() call, which replaces their markers together; in separate
    // calls a learner's name containing something like "%5" would itself be taken for a marker.
    SetIdleMessage(tr("Compared %1 classifiers on %2 images; highest AUC: %3 (%4); most spam "
                      "caught at 1 %: %5 (%6). The table and curves are in the Results dock; "
                      "click a learner there to decide with it.")
                       .arg(comparison.rows.size())
                       .arg(comparison.images)
                       .arg(QString::fromStdString(auc->learner), figure(auc->auc, 4),
                            QString::fromStdString(caught->learner),
                            figure(caught->caughtAt1, 3)));
}

void CMainFrame::ShowFolderResults() {
    const CWorkbench::FolderSummary& s = m_workbench.GetLastFolderSummary();
    const QString scores = QString::fromStdString(s.scoresFile);
    m_pResultsDock->Folder()->SetSummary(s, scores);
    RevealResults(m_pResultsDock->Folder());
    QString text = tr("%1: %2 spam, %3 normal, %4 not readable; ")
                       .arg(Plural(s.images, "image", "images"))
                       .arg(s.spam)
                       .arg(s.normal)
                       .arg(s.unreadable);
    text += s.writeError.empty()
                ? tr("scores in %1").arg(scores)
                : tr("cannot write %1: %2").arg(scores, QString::fromStdString(s.writeError));
    SetIdleMessage(text);
}

void CMainFrame::RevealResults(QWidget* page) {
    // Reveal's answer decides whether the dock is fitted, so a size the user has set since then is
    // not overruled on each new result.
    if (m_pResultsDock->Reveal(page)) FitResultsDock();
}

// The first time the results open they take what their panel needs, within 45 % of the
// window; the log keeps room for a few more lines than its usual sixth would leave it.
void CMainFrame::FitResultsDock() {
    // In a window 800 pixels high the limit is 360: a panel that needs 300 gets 300, one that
    // needs 500 gets 360.
    const int dock = std::min(height() * 45 / 100, m_pResultsDock->FittingHeight());
    resizeDocks({m_pResultsDock}, {dock}, Qt::Vertical);
    const QList<int> sizes = m_pRightSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // With 400 for the list and 80 for the log, the total is 480 and two fifths are 192, so the
    // log grows to 192 and the list keeps 288. A log that is already larger keeps its height.
    const int log = std::max(sizes.value(1), total * 2 / 5);
    m_pRightSplitter->setSizes({total - log, log});
}

// The samples of a results cell go to the upper right list, as the error set does.
void CMainFrame::ListSamples(const std::vector<int>& samples, const QString& caption) {
    if (IsCommandRunning()) return;
    // After a folder test the numbers in a cell count that folder's images. Some could also be
    // valid sample numbers, so the range filter below would not be enough, and the list is emptied
    // instead.
    if (m_workbench.GetLastEvaluation().kind == EvaluationKind::kTestFolder)
        return ClearUpperListForFolder();
    m_pUpperView->m_pSampleSet = &m_doc.m_sampleSet;
    // An evaluated folder's images are no samples of the set.
    std::vector<int> listed = samples;
    std::erase_if(listed, [this](int s) { return !m_doc.m_sampleSet.InRange(s); });
    m_pUpperView->FillIndices(listed);
    // The caption counts the samples left after the filter, so it agrees with the rows in the
    // list.
    m_pUpperCaption->setText(QStringLiteral("%1 \u2013 %2").arg(caption).arg(listed.size()));
}

void CMainFrame::InitialUpdatePanes() {
    m_pLeftView->OnInitialUpdate();
    m_pUpperView->OnInitialUpdate();
    m_pOutputView->OnInitialUpdate();
    SetCaptions();
}

// An empty text stands for "nothing there yet", so a call without arguments resets both captions.
void CMainFrame::SetCaptions(const QString& left, const QString& upper) {
    m_pLeftCaption->setText(left.isEmpty() ? tr("All samples \u2013 none loaded") : left);
    m_pUpperCaption->setText(upper.isEmpty() ? tr("Training set or errors \u2013 none yet")
                                             : upper);
}

QString CMainFrame::UpperCaption() const {
    return m_pUpperCaption->text();
}

// A message that comes while a command runs is dropped, not kept for later: OnCommandFinished sets
// a prompt of its own.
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
    // Qt replaces "[*]" with the modified mark or with nothing, according to setWindowModified.
    // Without this marker in the title, an unsaved change would not show there.
    setWindowTitle(name + QStringLiteral("[*] - ") + AppTitle());
    setWindowModified(m_doc.IsModified());
}

// A window without samples says what to do first.
void CMainFrame::UpdateEmptyHint() {
    QString hint;
    // The first case is a set that is open but not loaded, the second one where nothing can be
    // loaded yet. Once samples are loaded the hint stays empty, which clears an earlier one.
    if (m_workbench.IsEnabled(Command::kLoadSampleSet) &&
        !m_workbench.GetFlags().m_bSamplesLoaded) {
        hint = tr("Train \u2192 Load Sample Set reads the images.");
    } else if (!m_workbench.GetFlags().m_bSamplesLoaded) {
        hint = tr("Train \u2192 Open Sample Set: pick one image of a folder of labelled "
                  "samples.\nFile \u2192 Open: read a saved .zvn document.");
    }
    m_pLeftView->SetEmptyHint(hint);
}

// Runs when a command starts and again when it ends, as the enabled state of the actions depends
// on both the runner and the workbench. During a command the actions set here are disabled, and
// the workbench's own answer matters only when idle.
void CMainFrame::UpdateCommandStates() {
    const bool idle = !IsCommandRunning();
    const bool canOpen = idle && m_workbench.IsEnabled(Command::kFileOpen);
    m_pFileOpen->setEnabled(canOpen);
    m_pImportMail->setEnabled(idle);
    for (QAction* recent : m_recentActions) recent->setEnabled(canOpen);
    for (QAction* document : {m_pFileNew, m_pFileSave, m_pFileSaveAs, m_pAbout})
        document->setEnabled(idle);
    // A filter file classifies a folder without a training of this run.
    for (const PipelineAction& entry : m_pipeline)
        entry.action->setEnabled(idle && (entry.command == Command::kClassifyFolder ||
                                          entry.command == Command::kTestFolder ||
                                          m_workbench.IsEnabled(entry.command)));
    // This comes after the pipeline loop, so that an action in both lists ends up disabled.
    for (QAction* action : m_alwaysDisabled) action->setEnabled(false);
    m_pTestThisSample->setEnabled(idle && m_workbench.IsEnabled(Command::kTestSample));
    UpdateEmptyHint();
    // The classifier's description and the results are read only when idle, because a running
    // command may be changing them on its own thread.
    if (idle) FollowWorkbenchState();
    // The running command reads the setting.
    MaxFalseBlockBox()->setEnabled(idle);
    // Turning it on may read the shown image's text, which is a command of its own.
    m_pShowText->setEnabled(idle && m_textKindAvailable.value_or(true));
    UpdateLearnerStates(idle);
}

// What the window shows of the trained state follows the workbench: the classifier's line, and
// a Results dock emptied when its results were forgotten with their set or split.
void CMainFrame::FollowWorkbenchState() {
    const QString text = QString::fromStdString(m_workbench.DescribeClassifier());
    m_pClassifierLabel->setToolTip(tr("Classifier: %1").arg(text));
    // The label shows as much as its maximum width allows, and the tooltip set above keeps the
    // full text.
    m_pClassifierLabel->setText(m_pClassifierLabel->fontMetrics().elidedText(
        tr("Classifier: %1").arg(text), Qt::ElideRight, m_pClassifierLabel->maximumWidth()));
    // The dock is cleared once for each change of this counter. Later calls find the same value
    // and leave alone the results shown since then.
    if (m_workbench.GetResultsGeneration() == m_nResultsGeneration) return;
    m_nResultsGeneration = m_workbench.GetResultsGeneration();
    m_pResultsDock->Clear();
}

void CMainFrame::FlushLog() {
    m_pLogFeed->Flush();
}

// A call during a running command is ignored altogether, and its `afterwards` is not kept.
// Otherwise `afterwards` is stored before the start, ready for OnCommandFinished, which runs it on
// the GUI thread. Counting is reset before the job can report its first progress.
void CMainFrame::RunCommand(const QString& prompt, std::function<void()> job,
                            std::function<void()> afterwards) {
    if (IsCommandRunning()) return;
    m_strIdlePrompt = prompt;
    m_pProgressDisplay->ResetCounting();
    m_afterCommand = std::move(afterwards);
    m_pRunner->Start(std::move(job));
}

void CMainFrame::OnCommandStarted() {
    m_pProgressDisplay->OnCommandStarted();
    statusBar()->clearMessage();
    UpdateCommandStates();
}

void CMainFrame::OnCommandFinished() {
    // The last lines may still be waiting for the feed's timer; flushing puts them in the log
    // before results and prompt appear.
    FlushLog();
    if (m_bShowResultsWhenDone) ShowResults();
    m_bShowResultsWhenDone = false;
    m_pProgressDisplay->OnCommandFinished();
    // This replaces the prompt given to RunCommand, which was meant for the time the command ran.
    // A result message from ShowResults is replaced as well; a text that should stay has to be set
    // in `afterwards`.
    m_strIdlePrompt = m_pProgressDisplay->IsStopAsked() ? tr("Stopped; the log says where.") : QStringLiteral("Ready");
    statusBar()->clearMessage();
    UpdateCommandStates();
    // The callback is taken out of the member before it runs, because it may start the next
    // command, and RunCommand then stores a new one there.
    auto afterwards = std::exchange(m_afterCommand, nullptr);
    if (m_bCloseWhenDone) {
        // This leads to closeEvent again, which now finds no command and goes on to the close
        // guard. The callback is dropped, so no further command starts while the window is
        // closing.
        close();
        return;
    }
    if (afterwards) afterwards();
}

void CMainFrame::OnCancelCommand() {
    // When AskStop declines, the workbench is not asked to stop and the prompt stays as it is.
    if (!IsCommandRunning() || !m_pProgressDisplay->AskStop()) return;
    m_workbench.RequestStop();
    // "trainings": Compare stops at its next training.
    const QString unit = m_pProgressDisplay->Unit();
    // The unit is a plural, so "images" becomes "Stopping at the next image..."; a unit without a
    // final s, or an empty one, gets the general text.
    m_strIdlePrompt = unit.endsWith('s') ? tr("Stopping at the next %1...").arg(unit.chopped(1))
                                         : tr("Stopping at the next image or fold...");
    statusBar()->clearMessage();
}

// Called from a command's thread, this blocks until the GUI thread has filled the list, so the
// captured references stay valid and the caller cannot change the set meanwhile. The set is
// assigned before the fill, and the caption is built after it because it needs the number of rows.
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
        // The last recorded fold is the one whose errors are listed: with folds 1, 2 and 3 done of
        // 5 planned, the caption says "fold 3 of 5". Without a recorded fold it says 0.
        const std::vector<int> folds = record.Folds();
        return tr("Errors of fold %1 of %2 \u2013 %3")
            .arg(folds.empty() ? 0 : folds.back())
            .arg(record.plannedFolds)
            .arg(rows);
    });
}

// What the last Load Sample Set brought: the set's make-up and the files it could not use.
QString CMainFrame::LoadSummary() const {
    const CSampleSet& set = m_doc.m_sampleSet;
    int skipped = 0, damaged = 0;
    // Each problem adds to exactly one counter. A damaged file was still used and belongs to the
    // set, a skipped one does not.
    for (const CWorkbench::FileProblem& problem : m_workbench.GetLoadProblems())
        (problem.bDamaged ? damaged : skipped) += 1;
    QString text;
    if (set.Count() <= 0) {
        const std::string& error = m_workbench.GetLoadError();
        text = error.empty() ? tr("No image could be read.")
                             : QString::fromStdString(error) + QLatin1Char('.');
    } else {
        int spam = 0, normal = 0;
        for (int i = 0; i < set.Count(); ++i) {
            const int label = set.GetLabel(i);
            // The sign of the label decides: above 0 is spam, below 0 normal, and 0 is left over
            // as unlabelled. With 10 images, 4 of them spam and 5 normal, 10 - 4 - 5 leaves 1
            // unlabelled.
            spam += label > 0;
            normal += label < 0;
        }
        text = tr("The set holds %1: %2 spam, %3 normal, %4 unlabelled.")
                   .arg(Plural(set.Count(), "image", "images"))
                   .arg(spam)
                   .arg(normal)
                   .arg(set.Count() - spam - normal);
    }
    if (skipped > 0) {
        const auto& problems = m_workbench.GetLoadProblems();
        // A skipped count above 0 means that an undamaged entry exists, so the search finds one
        // and `first` can be dereferenced. Only this first file is named, as an example for the
        // rest.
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

// The list of the context menu, else the one with the focus.
void CMainFrame::OnTestThisSample() {
    CSampleView* view = m_pContextView;
    // The focus decides only while no context view is recorded; when neither list has the focus,
    // the left one is used.
    if (view == nullptr) view = m_pUpperView->hasFocus() ? m_pUpperView : m_pLeftView;
    const auto* model = qobject_cast<const CSampleTableModel*>(view->model());
    const QModelIndex current = view->currentIndex();
    if (model == nullptr || !current.isValid() || current.row() >= model->rowCount()) return;
    // A row is not a sample number, since a list may hold only part of the set, so the model
    // translates it. The range test below covers a row whose sample the set does not have.
    const int sample = model->RowAt(current.row()).sample;
    const CSampleSet& set = m_doc.m_sampleSet;
    if (sample < 0 || sample >= set.Count()) return;
    const QString path = QString::fromStdString(zv::PathToNarrow(set.GetFilePath(sample)));
    CommandArgument argument;
    argument.value = path.toStdString();
    RunTableCommand(*FindCommand(Command::kTestSample), argument, path);
}

// Test This Sample on both lists, for the row the menu opens on.
void CMainFrame::CreateContextMenus() {
    m_pTestThisSample = NewAction("actionTestThisSample", tr("Test This &Sample"),
                                  tr("Test the selected sample's image with the trained "
                                     "classifier\nTest This Sample"));
    connect(m_pTestThisSample, &QAction::triggered, this, &CMainFrame::OnTestThisSample);
    for (CSampleView* view : {m_pLeftView, m_pUpperView}) {
        // Both views share the one action, so UpdateCommandStates enables or disables it for both
        // at once.
        view->addAction(m_pTestThisSample);
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
}

void CMainFrame::ShowImageFile(const QString& path) {
    if (IsCommandRunning()) return;
    const zv::LoadResult loaded = zv::LoadImageFile(path.toStdString(), m_workbench.GetLoaderOptions());
    // A file that yields no image leaves the windows as they are, without a message from here.
    if (loaded.HasImage()) ShowImage(loaded.image, path.toStdString());
}

// Closing during a command takes two events. The first is ignored, and a Yes sets m_bCloseWhenDone
// and asks the command to stop; OnCommandFinished then calls close(), and the second event finds
// the runner idle. Only then is the close guard asked, so it sees the document as the command left
// it.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (IsCommandRunning()) {
        // The user has already agreed to quit, so a further attempt is ignored without asking
        // again.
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
    // The flag is cleared before the guard is asked: if the guard refuses, the window stays open,
    // and the next command to finish must not close it.
    m_bCloseWhenDone = false;
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

// Qt delivers a drop only if the drag was accepted, so a drag without a document file is refused
// here by not accepting it.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (IsCommandRunning() || !event->mimeData()->hasUrls()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (IsDocumentFile(url)) {
            event->acceptProposedAction();
            return;
        }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // Tested again because a command may have started since the drag entered the window.
    if (IsCommandRunning()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (IsDocumentFile(url)) {
            // Only the first document among the dropped files is opened; the return leaves out the
            // others.
            event->acceptProposedAction();
            emit fileDropped(url.toLocalFile());
            return;
        }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // This only notes which list the menu opens on, for OnTestThisSample; the event goes on, so
    // that the menu still appears.
    if (event->type() == QEvent::ContextMenu)
        m_pContextView = watched == m_pUpperView || watched == m_pUpperView->viewport()
                             ? m_pUpperView
                             : m_pLeftView;
    // A double-click opens the image or edits a label; neither may touch the sample set while
    // a command works on it.
    if (event->type() == QEvent::MouseButtonDblClick && IsCommandRunning()) return true;
    // Returning true swallows the key before the list sees it. Keys that activate nothing pass
    // through, so the lists can still be browsed while a command runs.
    if (event->type() == QEvent::KeyPress && IsCommandRunning() &&
        CSampleView::IsActivationKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QMainWindow::eventFilter(watched, event);
}
