#pragma once
#include <QDockWidget>

class CComparisonPanel;
class CFolderPanel;
class CResultsPanel;
class QTabWidget;

// The Results dock under the panes: a page for the last evaluation, one for the last
// comparison and one for the last classified folder. Hidden, and its View item disabled, until
// a result first opens it.
class CResultsDock : public QDockWidget {
    Q_OBJECT
  public:
    explicit CResultsDock(QWidget* parent = nullptr);

    CResultsPanel* Evaluation() const { return m_pEvaluation; }
    CComparisonPanel* Comparison() const { return m_pComparison; }
    CFolderPanel* Folder() const { return m_pFolder; }
    QTabWidget* Tabs() const { return m_pTabs; }

    // Opens the dock on one of its pages; true the first time, when it still has to be sized.
    bool Reveal(QWidget* page);
    // The height that shows the pages without scrolling.
    int FittingHeight() const;
    // Empties every page and hides the dock until a result opens it again: what it showed
    // belonged to a set or split that is gone.
    void Clear();

  private:
    QTabWidget* m_pTabs = nullptr;
    CResultsPanel* m_pEvaluation = nullptr;
    CComparisonPanel* m_pComparison = nullptr;
    CFolderPanel* m_pFolder = nullptr;
};
