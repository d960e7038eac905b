// The frame's Test > Classifier menu: the learner that decides after the next training.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <memory>
#include <string>

#include "MainFrame.h"
#include "Version.h"
#include "classifier/LearnerName.h"
#include "commands/OptionTable.h"

namespace {

bool ReadsText(const QAction* action) {
    const std::string name = action->data().toString().toStdString();
    for (const OfferedLearner& learner : OfferedLearners())
        if (learner.name == name) return learner.bReadsText;
    return false;
}

}  // namespace

QMenu* CMainFrame::CreateLearnerMenu(QMenu* parent) {
    QMenu* menu = parent->addMenu(tr("C&lassifier"));
    menu->setObjectName("learnerMenu");
    menu->menuAction()->setStatusTip(tr(OptionOfControl("learnerMenu")->windowPrompt));
    // A disabled text learner says in its tooltip what to install.
    menu->setToolTipsVisible(true);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // In the order of the comparison table; the ones that read text last.
    for (const OfferedLearner& item : OfferedLearners()) {
        const QString name = QString::fromStdString(item.name);
        QAction* action = NewAction(
            qPrintable(QStringLiteral("actionLearner_") + name), name,
            tr("%1; decides from the next Train Classifier").arg(tr(item.prompt.c_str())));
        action->setData(name);
        action->setCheckable(true);
        action->setChecked(item.name == DefaultLearnerName());
        group->addAction(action);
        menu->addAction(action);
        m_learnerActions.push_back(action);
    }
    connect(group, &QActionGroup::triggered, this, &CMainFrame::OnChooseLearner);
    // Whether text can be read is found out on a thread of its own when the menu first opens.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::StartTextKindCheck);
    return menu;
}

void CMainFrame::CreateFoldsAction(QMenu* parent) {
    m_pGroupedFolds = NewAction("actionGroupedFolds", tr("&Grouped Folds"),
                                tr(OptionOfControl("actionGroupedFolds")->windowPrompt));
    m_pGroupedFolds->setCheckable(true);
    connect(m_pGroupedFolds, &QAction::toggled, this, [this](bool bGrouped) {
        m_workbench.SetFoldKind(bGrouped ? zv::FoldKind::kGrouped : zv::FoldKind::kPositional);
    });
    parent->addAction(m_pGroupedFolds);
    m_pFolderPattern = NewAction("actionFolderPattern", tr("Folder &Pattern..."),
                                 tr(OptionOfControl("actionFolderPattern")->windowPrompt));
    connect(m_pFolderPattern, &QAction::triggered, this, &CMainFrame::AskFolderPattern);
    parent->addAction(m_pFolderPattern);
}

// The files Classify Folder and Test Labelled Folder take: every image format unless a pattern
// is given.
void CMainFrame::AskFolderPattern() {
    const QString current = QString::fromStdString(m_workbench.GetSettings().folderPattern);
    const std::optional<QString> pattern = m_prompts.getText(
        this, tr("Folder Pattern"),
        tr("Files that Classify Folder and Test Labelled Folder take (such as *.png); empty: "
           "every image format"),
        current);
    if (!pattern) return;
    m_workbench.SetFolderPattern(pattern->trimmed().toStdString());
    SetIdleMessage(tr("Classify Folder and Test Labelled Folder take %1.").arg(FolderPatternText()));
}

QString CMainFrame::FolderPatternText() const {
    const std::string& pattern = m_workbench.GetSettings().folderPattern;
    return pattern.empty() ? tr("every image format") : QString::fromStdString(pattern);
}

void CMainFrame::UpdateLearnerStates(bool bIdle) {
    // The folds are read by the command that runs.
    if (m_pGroupedFolds) m_pGroupedFolds->setEnabled(bIdle);
    if (m_pFolderPattern) m_pFolderPattern->setEnabled(bIdle);
    const bool textReadable = m_textKindAvailable.value_or(true);
    for (QAction* action : m_learnerActions)
        action->setEnabled(bIdle && (textReadable || !ReadsText(action)));
}

// Without the language data the text learners say why they cannot be chosen.
void CMainFrame::DisableTextLearners(const QString& why) {
    for (QAction* action : m_learnerActions) {
        if (!ReadsText(action)) continue;
        action->setEnabled(false);
        action->setStatusTip(why);
        action->setToolTip(why);
    }
}

// The workbench checks a text learner by loading the OCR engine, so the choice is made on the
// command thread; the check stays on the learner the workbench holds until it is made.
void CMainFrame::OnChooseLearner(QAction* action) {
    const std::string name = action->data().toString().toStdString();
    if (IsCommandRunning() || (ReadsText(action) && !CheckTextKind())) {
        CheckChosenLearner();
        return;
    }
    CheckChosenLearner();
    auto chosen = std::make_shared<bool>(false);
    auto error = std::make_shared<std::string>();
    RunCommand(
        tr("Choosing the classifier %1...").arg(action->data().toString()),
        [this, name, chosen, error] { *chosen = m_workbench.SetLearner(name, *error); },
        [this, name, chosen, error] {
            CheckChosenLearner();
            const QString learner = QString::fromStdString(name);
            if (!*chosen) {
                m_prompts.critical(this, AppTitle(),
                                   tr("Cannot choose the classifier %1: %2")
                                       .arg(learner, QString::fromStdString(*error)));
                return;
            }
            SetIdleMessage(tr("Classifier %1: Train Classifier trains it beside the trees; the "
                              "tests, Cross Validation, Classify Folder and the report then "
                              "decide with it.")
                               .arg(learner));
        });
}

// A learner picked in the comparison table is chosen as through its menu entry.
void CMainFrame::ChooseLearnerByName(const QString& name) {
    for (QAction* action : m_learnerActions)
        if (action->data().toString() == name && action->isEnabled())
            return OnChooseLearner(action);
}

void CMainFrame::CheckChosenLearner() {
    const QString current = QString::fromStdString(m_workbench.GetLearner().strName);
    for (QAction* action : m_learnerActions)
        action->setChecked(action->data().toString() == current);
}

// The six learners of the comparison, and the chosen one beside them.
std::vector<std::string> CMainFrame::CompareLearnerNames() const {
    std::vector<std::string> names = SplitLearnerNames(DefaultCompareLearners());
    const std::string& chosen = m_workbench.GetLearner().strName;
    if (!chosen.empty() && std::find(names.begin(), names.end(), chosen) == names.end())
        names.push_back(chosen);
    return names;
}
