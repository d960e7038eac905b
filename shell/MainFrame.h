#pragma once
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UserPrompts.h"
#include "commands/SampleListSink.h"
#include "commands/Workbench.h"

class CCommandRunner;
class CComparisonPanel;
struct CommandArgument;
class CMaxFalseBlockBox;
class CLogFeed;
class CProgressDisplay;
class CResultsDock;
struct CommandEntry;
class CGuiHistogramWindow;
class CKeyStateIndicators;
class COutputLog;
struct COcrResult;
class COutputView;
class CResultsPanel;
class CSampleView;
class CZorvDoc;
class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;

// The workbench's one top-level window: the three panes, the menus, toolbar and status bar, and
// the pipeline commands, each a call into CWorkbench run on a worker thread.
class CMainFrame : public QMainWindow, public ISampleListSink {
    Q_OBJECT
  public:
    CMainFrame(CZorvDoc& doc, COutputLog& log, const CUserPrompts& prompts,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    CWorkbench& Workbench() { return m_workbench; }
    const CStageFlags& GetFlags() const { return m_workbench.GetFlags(); }
    bool IsCommandRunning() const;

    CSampleView* SampleListPane() const { return m_pLeftView; }
    CSampleView* UpperListPane() const { return m_pUpperView; }
    COutputView* OutputPane() const { return m_pOutputView; }
    CResultsPanel* ResultsPanel() const;
    QDockWidget* ResultsDock() const;
    CComparisonPanel* ComparisonPanel() const;
    QTabWidget* ResultsTabs() const;
    // The share of normal images the next training or Cross Validation may block.
    QComboBox* MaxFalseBlockBox() const;

    // Enables each command by its stage rule; nothing but Exit and the bars while one runs.
    void UpdateCommandStates();
    void UpdateEmptyHint();
    // Start-up, File New and File Open: empty lists, log capacity from the pane's height.
    void InitialUpdatePanes();
    // Title from the document's name and modified flag.
    void UpdateTitle();
    // The status bar's text while no command runs and no item is highlighted.
    void SetIdleMessage(const QString& message);
    // What the upper right list holds, as its caption says.
    QString UpperCaption() const;
    void SetRecentFiles(const QStringList& paths);
    // Asked before the window closes (unsaved changes); false keeps it open.
    void SetCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

    // Sample list sink: called on the command's thread, filled on the GUI thread.
    void FillSampleList(CSampleSet& set) override;
    void FillTrainingList(CSampleSet& set) override;
    void FillErrorList(CSampleSet& set) override;

  signals:
    void fileNewRequested();
    void fileOpenRequested();
    void importMailRequested();
    void fileSaveRequested();
    void fileSaveAsRequested();
    void recentFileRequested(const QString& path);
    void fileDropped(const QString& path);
    void aboutRequested();
    void documentModified();
    // The window has closed for good; the image windows must not keep the program running.
    void closed();
    // Log lines as the log pane receives them, and progress, on the GUI thread.
    void logLineAdded(const QString& text, bool bNewLine);
    void progressReported(int done, int total);
    // What the progress counts from now on, and whether the command can be stopped meanwhile.
    void phaseChanged(const QString& name, const QString& unit, bool bStoppable);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct PipelineAction {
        QAction* action;
        Command command;
    };

    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreatePanes();
    void CreateResultsDock();
    void ConnectLogAndProgress(COutputLog& log);
    void ShowResults();
    void ShowComparison();
    void ClearUpperListForFolder();
    // Opens the Results dock on one of its pages.
    void RevealResults(QWidget* page);
    void FitResultsDock();
    void FollowWorkbenchState();
    void ListSamples(const std::vector<int>& samples, const QString& caption);
    // Empty texts: the captions of panes that list nothing yet.
    void SetCaptions(const QString& left = QString(), const QString& upper = QString());
    QString LoadSummary() const;
    void ShowSample(int sample);
    // Shows an image in the Sample Image window, with the words read in it when Show
    // Recognised Text is on (read on the command thread when the cache lacks them).
    void ShowImage(const cv::Mat& image, const std::string& path);
    void ReadShownText();
    QString ShownWordsText(const QString& lineBreak) const;
    void LogShownWords();
    void ShowWordsAsTip();
    void RedrawShownImage();
    void OnShowRecognisedText(bool bOn);
    // Whether the text kind can read images here; when not, Show Recognised Text is disabled
    // and says what to install. Found out once, when it is first needed.
    bool CheckTextKind();
    void StartTextKindCheck();
    bool IsShowingText() const;
    bool IsImageWindowOpen() const;
    QAction* NewAction(const char* name, const QString& text, const QString& prompt,
                       const char* icon = nullptr);
    // The action of a command table entry, wired to what it runs.
    void CreatePipelineAction(const CommandEntry& entry);

    // Runs a command of the table: its argument asked for, its failure and result shown.
    void OnTableCommand(const CommandEntry& entry);
    bool AskArgument(const CommandEntry& entry, CommandArgument& argument, QString& shown);
    bool AskFolderFilter(const CommandEntry& entry, CommandArgument& argument);
    bool ConfirmExport();
    void ReportFailure(const CommandEntry& entry, const QString& shown, const std::string& error);
    void ShowCommandResult(const CommandEntry& entry, bool bDone, const CommandArgument& argument);
    // Runs a command of the table with its argument given.
    void RunTableCommand(const CommandEntry& entry, const CommandArgument& argument,
                         const QString& shown);
    // Test This Sample: the selected row of the list the context menu opened on.
    void OnTestThisSample();
    void ShowFolderResults();
    void CreateContextMenus();
    // Opens an image file in the Sample Image window.
    void ShowImageFile(const QString& path);
    void ShowTestedSample();
    // Test > Classifier: one checkable item a learner, the workbench's learner checked.
    QMenu* CreateLearnerMenu(QMenu* parent);
    // Test > Grouped Folds: checked, Cross Validation and Compare Classifiers keep
    // near-duplicate families in one fold.
    void CreateFoldsAction(QMenu* parent);
    void AskFolderPattern();
    QString FolderPatternText() const;
    void UpdateLearnerStates(bool bIdle);
    void DisableTextLearners(const QString& why);
    void OnChooseLearner(QAction* action);
    void ChooseLearnerByName(const QString& name);
    void CheckChosenLearner();
    std::vector<std::string> CompareLearnerNames() const;
    void OnSplit();
    void FocusNextPane(int step);
    // Runs the job on the command thread; afterwards, if given, runs on the GUI thread once it
    // has ended (not when the window closes then).
    void RunCommand(const QString& prompt, std::function<void()> job,
                    std::function<void()> afterwards = nullptr);
    void OnCommandStarted();
    void OnCommandFinished();
    void OnCancelCommand();
    void FillPane(CSampleView* view, CSampleSet& set, void (CSampleView::*fill)(),
                  const std::function<QString(int rows)>& caption);
    void FlushLog();

    CZorvDoc& m_doc;
    COutputLog& m_log;
    const CUserPrompts& m_prompts;
    CWorkbench m_workbench;
    std::unique_ptr<CGuiHistogramWindow> m_pHistogramWindow;
    CCommandRunner* m_pRunner;

    QSplitter* m_pSplitter = nullptr;
    QSplitter* m_pRightSplitter = nullptr;
    CSampleView* m_pLeftView = nullptr;
    CSampleView* m_pUpperView = nullptr;
    COutputView* m_pOutputView = nullptr;
    QLabel* m_pLeftCaption = nullptr;
    QLabel* m_pUpperCaption = nullptr;
    CResultsDock* m_pResultsDock = nullptr;
    CMaxFalseBlockBox* m_pMaxFalseBlockBox = nullptr;
    CSampleView* m_pContextView = nullptr;  // the list whose context menu opened last
    QAction* m_pTestThisSample = nullptr;
    QString m_strLastFolder;  // where Classify Folder's dialog opens
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pCount = nullptr;
    // Names the classifier that decides, and what it was trained on.
    QLabel* m_pClassifierLabel = nullptr;
    // The workbench's count of forgotten results that the Results dock has followed.
    int m_nResultsGeneration = 0;
    QToolButton* m_pCancelButton = nullptr;
    CKeyStateIndicators* m_pIndicators = nullptr;

    QAction* m_pFileNew = nullptr;
    QAction* m_pFileOpen = nullptr;
    QAction* m_pImportMail = nullptr;
    QAction* m_pFileSave = nullptr;
    QAction* m_pFileSaveAs = nullptr;
    QAction* m_pRecentPlaceholder = nullptr;
    std::vector<QAction*> m_recentActions;
    QAction* m_pExit = nullptr;
    std::vector<QAction*> m_alwaysDisabled;
    QAction* m_pToggleToolBar = nullptr;
    QAction* m_pToggleStatusBar = nullptr;
    QAction* m_pSplit = nullptr;
    QAction* m_pToggleResults = nullptr;
    QAction* m_pShowText = nullptr;
    QAction* m_pCancelCommand = nullptr;
    QAction* m_pNextPane = nullptr;
    QAction* m_pPrevPane = nullptr;
    QAction* m_pAbout = nullptr;
    std::vector<PipelineAction> m_pipeline;
    std::vector<QAction*> m_learnerActions;
    QAction* m_pGroupedFolds = nullptr;
    QAction* m_pFolderPattern = nullptr;
    QToolBar* m_pToolBar = nullptr;

    CLogFeed* m_pLogFeed = nullptr;
    CProgressDisplay* m_pProgressDisplay = nullptr;

    // What the Sample Image window shows: the image, its file and, once read, its words.
    cv::Mat m_shownImage;
    std::string m_strShownPath;
    std::shared_ptr<const COcrResult> m_pShownWords;
    std::optional<bool> m_textKindAvailable;
    std::shared_future<std::string> m_textKindCheck;  // the reason it is not; empty when it is

    std::function<bool()> m_closeGuard;
    std::function<void()> m_afterCommand;
    QString m_strIdlePrompt;
    bool m_bCloseWhenDone = false;
    // Set when Test All Samples or Cross Validation starts: its end shows the results.
    bool m_bShowResultsWhenDone = false;
    bool m_bTrackingSplit = false;
    QList<int> m_splitBeforeTracking[2];
};
