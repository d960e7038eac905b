#pragma once
#include <QDockWidget>
#include <optional>

class CComparisonPanel;
class CResultsPanel;
class QComboBox;
class QTabWidget;

// The Results dock under the panes: a page for the last evaluation and one for the last
// comparison, with the share of normal images the next training may block in its corner.
// Hidden, and its View item disabled, until a result first opens it.
class CResultsDock : public QDockWidget {
    Q_OBJECT
  public:
    explicit CResultsDock(QWidget* parent = nullptr);

    CResultsPanel* Evaluation() const { return m_pEvaluation; }
    CComparisonPanel* Comparison() const { return m_pComparison; }
    QTabWidget* Tabs() const { return m_pTabs; }
    QComboBox* MaxFalseBlockBox() const { return m_pMaxFalseBlock; }

    // Opens the dock on one of its pages; true the first time, when it still has to be sized.
    bool Reveal(QWidget* page);
    // The height that shows the pages without scrolling.
    int FittingHeight() const;

  signals:
    // The share of normal images the next training may block; none: the learner's default.
    void maxFalseBlockChanged(std::optional<double> rate);

  private:
    QWidget* MakeMaxFalseBlockBox();

    QTabWidget* m_pTabs = nullptr;
    CResultsPanel* m_pEvaluation = nullptr;
    CComparisonPanel* m_pComparison = nullptr;
    QComboBox* m_pMaxFalseBlock = nullptr;
};
