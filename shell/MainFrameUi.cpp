// The frame's menus, toolbar, status bar and keyboard commands.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "KeyStateIndicators.h"
#include "MainFrame.h"
#include "OutputView.h"
#include "SampleView.h"
#include "commands/CommandTable.h"

namespace {

// Builds each QAction once and places that same object in menus, toolbar and status bar, so a
// change to its state shows wherever it appears. CreateActions has to run first: the other Create
// methods take their actions from the members it sets, from m_pipeline, filled out of the command
// table, and from m_alwaysDisabled, read by position. The status bar falls back to m_strIdlePrompt
// when its message is cleared. Split mode relies on that for its hint: OnSplit grabs the keyboard,
// event holds shortcuts back, and keyPressEvent moves the bars until Enter or Esc.
constexpr int kSplitStep = 8;

// Prompt texts carry the status-bar prompt, then after a line break the tooltip.
void SetPrompt(QAction* action, const QString& prompt) {
    // Without a line break indexOf gives -1, and left(-1) returns the whole string, so the full
    // prompt becomes the status tip and the tooltip is left as it was.
    const int lineBreak = prompt.indexOf('\n');
    action->setStatusTip(prompt.left(lineBreak));
    if (lineBreak >= 0) action->setToolTip(prompt.mid(lineBreak + 1));
}

// "actionTestAllSamples" shows the icon "test-all-samples".
QByteArray IconName(const char* actionName) {
    // Drops the six letters of "action"; names passed here must start with that prefix, or the
    // icon name loses other letters.
    const QByteArray name = QByteArray(actionName).mid(6);
    QByteArray icon;
    for (const char c : name) {
        // Every capital but the first starts a new part, so two capitals in a row are split as
        // well: "actionAB" gives "a-b". The cast to uchar keeps a negative char from becoming a
        // huge code point.
        if (QChar::isUpper(static_cast<uchar>(c)) && !icon.isEmpty()) icon += '-';
        icon += static_cast<char>(QChar::toLower(static_cast<uchar>(c)));
    }
    return icon;
}

}  // namespace

// The frame owns the action through its parent pointer. The name becomes the object name, the
// prompt is split by SetPrompt, and a null icon leaves the action without one.
QAction* CMainFrame::NewAction(const char* name, const QString& text, const QString& prompt,
                               const char* icon) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    SetPrompt(action, prompt);
    if (icon) action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    addAction(action);  // shortcuts work while the menu bar or toolbar is hidden
    return action;
}

// The click handler keeps a reference to entry, not a copy, so the entry must outlive the action.
void CMainFrame::CreatePipelineAction(const CommandEntry& entry) {
    const QByteArray icon = IconName(entry.window.actionName);
    // Asks the resources first, so a command without a picture gets no icon at all rather than one
    // that points at a file that does not exist.
    const bool hasIcon = QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon)));
    QAction* action = NewAction(entry.window.actionName, tr(entry.window.menuText),
                                tr(entry.window.prompt), hasIcon ? icon.constData() : nullptr);
    if (entry.window.shortcut != nullptr)
        action->setShortcut(QKeySequence(QString::fromLatin1(entry.window.shortcut)));
    // The command is stored beside its action so that CreateMenus and CreateToolBar can look its
    // window data up again with FindCommand. They use the result without a null check, so each
    // command stored here must be one that FindCommand knows.
    m_pipeline.push_back({action, entry.command});
    connect(action, &QAction::triggered, this, [this, &entry] { OnTableCommand(entry); });
}

void CMainFrame::CreateActions() {
    // New is put in neither the File menu nor the toolbar below; Ctrl+N still works because
    // NewAction adds the action to the frame itself.
    m_pFileNew = NewAction("actionFileNew", tr("&New"), tr("Create a new document\nNew"));
    m_pFileNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    connect(m_pFileNew, &QAction::triggered, this, &CMainFrame::fileNewRequested);
    // The part of the text after the tab is what the menu shows in its shortcut column; the key
    // itself works only through setShortcut, so the two have to be changed together.
    m_pFileOpen = NewAction("actionFileOpen", tr("&Open...\tCtrl+O"),
                            tr("Open an existing ZVN document\nOpen"), "file-open");
    m_pFileOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(m_pFileOpen, &QAction::triggered, this, &CMainFrame::fileOpenRequested);
    m_pImportMail = NewAction("actionImportMail", tr("Import &Mail..."),
                              tr("Write the images of mailboxes into a sample folder\nImport Mail"));
    connect(m_pImportMail, &QAction::triggered, this, &CMainFrame::importMailRequested);
    m_pFileSave = NewAction("actionFileSave", tr("&Save\tCtrl+S"),
                            tr("Save the active ZVN document\nSave"), "file-save");
    m_pFileSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(m_pFileSave, &QAction::triggered, this, &CMainFrame::fileSaveRequested);
    m_pFileSaveAs = NewAction("actionFileSaveAs", tr("Save &As..."),
                              tr("Save the active document with a new name\nSave As"));
    connect(m_pFileSaveAs, &QAction::triggered, this, &CMainFrame::fileSaveAsRequested);
    // Stands in the File menu while there are no recent files; SetRecentFiles hides it as soon as
    // there is one.
    m_pRecentPlaceholder = NewAction("actionRecentFile", tr("Recent File"), QString());
    m_pRecentPlaceholder->setEnabled(false);
    m_pExit = NewAction("actionExit", tr("E&xit"),
                        tr("Quit the application; prompts to save documents\nExit"));
    // Goes through QWidget::close, so Exit takes the same path through the close event as the
    // window's own close button.
    connect(m_pExit, &QAction::triggered, this, &QWidget::close);

    struct Disabled {
        const char* name;
        QString text, prompt;
        const char* icon;
        QList<QKeySequence> keys;
    };
    // The order matters: CreateMenus and CreateToolBar pick these by index in m_alwaysDisabled.
    // Undo is 0, Cut 1, Copy 2, Paste 3, the blank toolbar command 4, and the three view styles 5
    // to 7. A row inserted in the middle would shift the ones after it into the wrong places.
    const Disabled disabled[] = {
        {"actionEditUndo",
         tr("&Undo\tCtrl+Z"),
         tr("Undo the last action\nUndo"),
         nullptr,
         {QKeySequence(QStringLiteral("Ctrl+Z")), QKeySequence(QStringLiteral("Alt+Backspace"))}},
        {"actionEditCut",
         tr("Cu&t\tCtrl+X"),
         tr("Cut the selection and put it on the Clipboard\nCut"),
         "edit-cut",
         {QKeySequence(QStringLiteral("Ctrl+X")), QKeySequence(QStringLiteral("Shift+Del"))}},
        {"actionEditCopy",
         tr("&Copy\tCtrl+C"),
         tr("Copy the selection and put it on the Clipboard\nCopy"),
         "edit-copy",
         {QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Ins"))}},
        {"actionEditPaste",
         tr("&Paste\tCtrl+V"),
         tr("Insert Clipboard contents\nPaste"),
         nullptr,
         {QKeySequence(QStringLiteral("Ctrl+V")), QKeySequence(QStringLiteral("Shift+Ins"))}},
        {"actionToolbarCommand", QString(), QString(), "blank-command", {}},
        {"actionViewSmallIcons",
         tr("Small Icons"),
         tr("Display items by using small icons.\nSmall Icons"),
         "view-small-icons",
         {}},
        {"actionViewList", tr("List"), tr("Displays items in a list.\nList"), "view-list", {}},
        {"actionViewDetails",
         tr("Details"),
         tr("Displays detailed information about each item in the window.\nDetails"),
         "view-details",
         {}},
    };
    for (const Disabled& d : disabled) {
        QAction* action = NewAction(d.name, d.text, d.prompt, d.icon);
        action->setShortcuts(d.keys);
        action->setEnabled(false);
        m_alwaysDisabled.push_back(action);
    }

    // This toggle and the status bar's become checkable and get connected in CreateToolBar and
    // CreateStatusBar, once the bar they control exists.
    m_pToggleToolBar = NewAction("actionViewToolbar", tr("&Toolbar"),
                                 tr("Show or hide the toolbar\nToggle ToolBar"));
    m_pToggleStatusBar = NewAction("actionViewStatusBar", tr("&Status Bar"),
                                   tr("Show or hide the status bar\nToggle StatusBar"));
    m_pSplit =
        NewAction("actionViewSplit", tr("S&plit"), tr("Split the active window into panes\nSplit"));
    connect(m_pSplit, &QAction::triggered, this, &CMainFrame::OnSplit);
    m_pNextPane = NewAction("actionNextPane", tr("Next Pane"),
                            tr("Switch to the next window pane\nNext Pane"));
    m_pNextPane->setShortcut(QKeySequence(Qt::Key_F6));
    connect(m_pNextPane, &QAction::triggered, this, [this] { FocusNextPane(1); });
    m_pPrevPane = NewAction("actionPrevPane", tr("Previous Pane"),
                            tr("Switch back to the previous window pane\nPrevious Pane"));
    m_pPrevPane->setShortcut(QKeySequence(QStringLiteral("Shift+F6")));
    connect(m_pPrevPane, &QAction::triggered, this, [this] { FocusNextPane(-1); });

    m_pShowText = NewAction("actionViewRecognisedText", tr("Show Recognised Te&xt"),
                            tr("Draw the boxes of the words read in the Sample Image over it\n"
                               "Show Recognised Text"));
    m_pShowText->setCheckable(true);
    // Connected to toggled, not triggered, so it also runs when code changes the tick: if
    // CheckTextKind finds no text recognition it unticks the action, which calls
    // OnShowRecognisedText(false) from inside the call that was turning it on.
    connect(m_pShowText, &QAction::toggled, this, &CMainFrame::OnShowRecognisedText);
    // Esc as well as the button beside the progress; enabled only while the phase allows it.
    m_pCancelCommand = NewAction("actionCancelCommand", tr("Cancel"),
                                 tr("Stop the running command at its next image or fold\nCancel"));
    m_pCancelCommand->setShortcut(QKeySequence(Qt::Key_Escape));
    m_pCancelCommand->setEnabled(false);
    connect(m_pCancelCommand, &QAction::triggered, this, &CMainFrame::OnCancelCommand);

    // Table entries without an action name get no action, and so appear in no menu or toolbar.
    for (const CommandEntry& entry : Commands())
        if (entry.window.actionName != nullptr) CreatePipelineAction(entry);

    m_pAbout = NewAction("actionAbout", tr("&About Zorvane..."),
                         tr("Display program information, version number and copyright\nAbout"));
    connect(m_pAbout, &QAction::triggered, this, &CMainFrame::aboutRequested);
}

// Besides the actions from CreateActions this needs m_pToggleResults, which CreateActions does not
// set, so it must be set before the View menu is filled.
void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addActions({m_pFileOpen, m_pImportMail, m_pFileSave, m_pFileSaveAs});
    for (const PipelineAction& entry : m_pipeline)
        if (FindCommand(entry.command)->window.menu == CommandMenu::kFile)
            file->addAction(entry.action);
    file->addSeparator();
    file->addAction(m_pRecentPlaceholder);
    // Makes four hidden slots, actionRecentFile1 to actionRecentFile4. SetRecentFiles only fills
    // and shows them, so their number is the most files the menu can list.
    for (int k = 0; k < 4; ++k) {
        QAction* recent = NewAction(qPrintable(QStringLiteral("actionRecentFile%1").arg(k + 1)),
                                    QString(), tr("Open this document"));
        recent->setVisible(false);
        // The path is read from the action's data at the moment of the click, so this one
        // connection stays right when SetRecentFiles gives the slot another path.
        connect(recent, &QAction::triggered, this,
                [this, recent] { emit recentFileRequested(recent->data().toString()); });
        m_recentActions.push_back(recent);
        file->addAction(recent);
    }
    file->addSeparator();
    file->addAction(m_pExit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addActions(
        {m_alwaysDisabled[0], m_alwaysDisabled[1], m_alwaysDisabled[2], m_alwaysDisabled[3]});
    // Inserted before Cut, which sets Undo apart from the three clipboard items.
    edit->insertSeparator(m_alwaysDisabled[1]);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addActions(
        {m_pToggleToolBar, m_pToggleStatusBar, m_pToggleResults, m_pShowText, m_pSplit});
    // A disabled Recognised Text says in its tooltip what to install.
    view->setToolTipsVisible(true);
    // Runs each time the menu opens, but StartTextKindCheck returns at once when its future is
    // already valid, so the engine is checked once.
    connect(view, &QMenu::aboutToShow, this, &CMainFrame::StartTextKindCheck);

    QMenu* train = menuBar()->addMenu(tr("&Train"));
    QMenu* test = menuBar()->addMenu(tr("Te&st"));
    for (const PipelineAction& entry : m_pipeline) {
        const CommandWindow& window = FindCommand(entry.command)->window;
        // Commands of the File menu were added above and give nullptr here, as does any other menu
        // value, so the loop skips them.
        QMenu* menu = window.menu == CommandMenu::kTrain  ? train
                      : window.menu == CommandMenu::kTest ? test
                                                          : nullptr;
        if (menu == nullptr) continue;
        if (window.bSeparatorBefore) menu->addSeparator();
        menu->addAction(entry.action);
    }
    CreateLearnerMenu(test);
    CreateFoldsAction(test);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(m_pAbout);
    // States are refreshed whenever a menu opens, as well as after every change.
    for (QMenu* menu : {file, edit, view, train, test, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = addToolBar(tr("Toolbar"));
    m_pToolBar->setObjectName("toolBar");
    m_pToolBar->setIconSize(QSize(24, 24));
    m_pToolBar->setMovable(false);
    // Adds one group of buttons, with a separator before it unless the toolbar is still empty.
    auto add = [this](const std::vector<QAction*>& actions) {
        if (!m_pToolBar->actions().isEmpty()) m_pToolBar->addSeparator();
        for (QAction* action : actions) m_pToolBar->addAction(action);
    };
    add({m_pFileOpen, m_pFileSave});
    add({m_alwaysDisabled[1], m_alwaysDisabled[2], m_alwaysDisabled[4]});
    // A group of buttons for each menu's commands.
    for (const CommandMenu menu : {CommandMenu::kTrain, CommandMenu::kTest}) {
        std::vector<QAction*> buttons;
        for (const PipelineAction& entry : m_pipeline) {
            const CommandWindow& window = FindCommand(entry.command)->window;
            if (window.bToolbar && window.menu == menu) buttons.push_back(entry.action);
        }
        add(buttons);
    }
    add({m_alwaysDisabled[5], m_alwaysDisabled[6], m_alwaysDisabled[7]});

    m_pToggleToolBar->setCheckable(true);
    m_pToggleToolBar->setChecked(true);
    connect(m_pToggleToolBar, &QAction::toggled, m_pToolBar, &QToolBar::setVisible);
    // The reverse connection keeps the tick right when the toolbar is hidden by other means, such
    // as the frame's context menu. The two do not loop, because setChecked emits toggled only when
    // the state changes.
    connect(m_pToolBar, &QToolBar::visibilityChanged, m_pToggleToolBar, &QAction::setChecked);
}

// Permanent widgets stand at the right in the order they are added: count, progress, Cancel,
// classifier, key indicators. The first three are hidden explicitly, so they do not appear
// together with the bar.
void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBar");
    m_pCount = new QLabel(bar);
    m_pCount->setObjectName("commandCount");
    m_pCount->hide();
    bar->addPermanentWidget(m_pCount);
    m_pProgress = new QProgressBar(bar);
    m_pProgress->setObjectName("commandProgress");
    m_pProgress->setFormat(QStringLiteral("%v / %m"));
    m_pProgress->setMaximumWidth(220);
    m_pProgress->hide();
    bar->addPermanentWidget(m_pProgress);
    m_pCancelButton = new QToolButton(bar);
    m_pCancelButton->setObjectName("cancelCommand");
    // The button takes its text, enabled state and click from the Cancel action, so enabling the
    // action enables button and Esc together; CreateActions must have made it by now.
    m_pCancelButton->setDefaultAction(m_pCancelCommand);
    m_pCancelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pCancelButton->hide();
    bar->addPermanentWidget(m_pCancelButton);
    m_pClassifierLabel = new QLabel(bar);
    m_pClassifierLabel->setObjectName("classifierLabel");
    m_pClassifierLabel->setMaximumWidth(460);
    m_pClassifierLabel->setFrameShape(QFrame::StyledPanel);
    m_pClassifierLabel->setFrameShadow(QFrame::Sunken);
    bar->addPermanentWidget(m_pClassifierLabel);
    m_pIndicators = new CKeyStateIndicators(bar);
    bar->addPermanentWidget(m_pIndicators);
    // The prompt pane: the highlighted item's prompt, else the idle text.
    m_strIdlePrompt = tr("Ready");
    // An empty message means that a prompt ended or the bar was cleared. Showing the idle text
    // emits messageChanged again, but with text in it, so the handler does not repeat itself.
    connect(bar, &QStatusBar::messageChanged, this, [this, bar](const QString& message) {
        if (message.isEmpty()) bar->showMessage(m_strIdlePrompt);
    });
    bar->showMessage(m_strIdlePrompt);

    m_pToggleStatusBar->setCheckable(true);
    m_pToggleStatusBar->setChecked(true);
    connect(m_pToggleStatusBar, &QAction::toggled, bar, &QStatusBar::setVisible);
}

// Paths beyond the number of slots are dropped, and slots beyond the number of paths are hidden.
// With two paths and four slots, 1 and 2 show and 3 and 4 are hidden.
void CMainFrame::SetRecentFiles(const QStringList& paths) {
    m_pRecentPlaceholder->setVisible(paths.isEmpty());
    for (int k = 0; k < static_cast<int>(m_recentActions.size()); ++k) {
        QAction* action = m_recentActions[k];
        action->setVisible(k < paths.size());
        if (k >= paths.size()) continue;
        // The ampersand makes the slot's number its access key. The path is substituted last, so a
        // percent sign followed by digits in it is not taken for a placeholder.
        action->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(paths[k]));
        action->setData(paths[k]);
    }
}

void CMainFrame::FocusNextPane(int step) {
    QWidget* panes[] = {m_pLeftView, m_pUpperView, m_pOutputView};
    // If no pane holds the focus the left one counts as current, so F6 then goes to the upper
    // view.
    int current = 0;
    for (int k = 0; k < 3; ++k)
        if (panes[k]->hasFocus() || panes[k]->isAncestorOf(QApplication::focusWidget()))
            current = k;
    // Adding 3 keeps the left operand of % from going negative: from pane 0 a step of -1 gives 2 %
    // 3 = 2, the output view, and from pane 2 a step of 1 gives 6 % 3 = 0.
    panes[(current + step + 3) % 3]->setFocus(Qt::ShortcutFocusReason);
}

// Split: the arrow keys move the split bars until Enter keeps or Escape undoes the move.
void CMainFrame::OnSplit() {
    m_bTrackingSplit = true;
    // Both size lists are saved before the first move, as Esc puts them back.
    m_splitBeforeTracking[0] = m_pSplitter->sizes();
    m_splitBeforeTracking[1] = m_pRightSplitter->sizes();
    m_strIdlePrompt = tr("Move the split bars with the arrow keys; Enter keeps them, Esc undoes");
    // Clearing the bar makes the messageChanged handler show the idle prompt, so the new text has
    // to be set before this call.
    statusBar()->clearMessage();
    setFocus(Qt::ShortcutFocusReason);
    // With the keyboard grabbed the arrow keys come to the frame and not to the pane that had the
    // focus; the grab lasts until keyPressEvent releases it.
    grabKeyboard();
}

bool CMainFrame::event(QEvent* event) {
    // While the split bars move, the keys are theirs: Esc undoes the move rather than
    // cancelling a running command.
    if (event->type() == QEvent::ShortcutOverride && m_bTrackingSplit) {
        // An accepted override tells Qt to skip shortcuts for this key and deliver it as an
        // ordinary key press, which then reaches keyPressEvent. This holds for every shortcut, so
        // Ctrl+S does not save while the bars move.
        event->accept();
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    if (!m_bTrackingSplit) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // Moves delta pixels from the second part to the first and leaves the sum unchanged: 300 and
    // 500 with -8 become 292 and 508. The sizes are read afresh for each key, so a move the
    // splitter limited does not add up. The splitter must have at least two parts.
    auto move = [](QSplitter* splitter, int delta) {
        QList<int> sizes = splitter->sizes();
        sizes[0] += delta;
        sizes[1] -= delta;
        splitter->setSizes(sizes);
    };
    switch (event->key()) {
        case Qt::Key_Left:
            move(m_pSplitter, -kSplitStep);
            break;
        case Qt::Key_Right:
            move(m_pSplitter, kSplitStep);
            break;
        case Qt::Key_Up:
            move(m_pRightSplitter, -kSplitStep);
            break;
        case Qt::Key_Down:
            move(m_pRightSplitter, kSplitStep);
            break;
        case Qt::Key_Escape:
            // Esc restores the saved sizes, then falls through to the ending it shares with Enter.
            m_pSplitter->setSizes(m_splitBeforeTracking[0]);
            m_pRightSplitter->setSizes(m_splitBeforeTracking[1]);
            [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_bTrackingSplit = false;
            releaseKeyboard();
            m_strIdlePrompt = IsCommandRunning() ? m_strIdlePrompt : tr("Ready");
            statusBar()->clearMessage();
            break;
        // Other keys do nothing and leave the mode on.
        default:
            break;
    }
}
