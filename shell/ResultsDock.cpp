/*
 * Holds the three result pages as tabs and uses the enabled state of its View action as the record
 * of whether a result has been shown. Reveal enables the action and Clear disables it again, so
 * the first Reveal after construction or after Clear returns true. The caller then knows that the
 * dock still needs its height, which FittingHeight works out.
 */
#include "ResultsDock.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "ComparisonPanel.h"
#include "FolderPanel.h"
#include "ResultsPanel.h"

CResultsDock::CResultsDock(QWidget* parent) : QDockWidget(tr("Results"), parent) {
    setObjectName("resultsDock");
    m_pEvaluation = new CResultsPanel;
    m_pEvaluation->setObjectName("resultsPanel");
    m_pComparison = new CComparisonPanel;
    m_pComparison->setObjectName("comparisonPanel");
    m_pTabs = new QTabWidget;
    m_pTabs->setObjectName("resultsTabs");
    m_pTabs->setDocumentMode(true);
    m_pTabs->addTab(m_pEvaluation, tr("Evaluation"));
    m_pTabs->addTab(m_pComparison, tr("Classifier comparison"));
    m_pFolder = new CFolderPanel;
    m_pFolder->setObjectName("folderPanel");
    m_pTabs->addTab(m_pFolder, tr("Classified folder"));
    setWidget(m_pTabs);
    hide();
    QAction* toggle = toggleViewAction();
    toggle->setObjectName("actionViewResults");
    toggle->setText(tr("&Results"));
    toggle->setStatusTip(tr("Show or hide the results of the last evaluation"));
    toggle->setEnabled(false);
}

bool CResultsDock::Reveal(QWidget* page) {
    m_pTabs->setCurrentWidget(page);
    QAction* toggle = toggleViewAction();
    // Read before the action is enabled, or the answer would always be false.
    const bool first = !toggle->isEnabled();
    toggle->setEnabled(true);
    show();
    raise();
    return first;
}

void CResultsDock::Clear() {
    m_pEvaluation->SetEvaluation({});
    m_pComparison->SetComparison({});
    m_pFolder->SetSummary({}, {});
    hide();
    toggleViewAction()->setEnabled(false);
}

int CResultsDock::FittingHeight() const {
    // An allowance for the title bar, taken from the font, plus the tab bar; tabs share one place,
    // so below the taller page counts, not the sum.
    const int title = fontMetrics().height() + 8 + m_pTabs->tabBar()->sizeHint().height();
    return title + std::max(m_pEvaluation->FittingHeight(), m_pComparison->FittingHeight());
}
