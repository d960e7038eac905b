#include "ResultsDock.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "ComparisonPanel.h"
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
    m_pTabs->setCornerWidget(MakeMaxFalseBlockBox(), Qt::TopRightCorner);
    setWidget(m_pTabs);
    hide();
    QAction* toggle = toggleViewAction();
    toggle->setObjectName("actionViewResults");
    toggle->setText(tr("&Results"));
    toggle->setStatusTip(tr("Show or hide the results of the last evaluation"));
    toggle->setEnabled(false);
}

// The operating point of the next Train Classifier or Cross Validation: the learner's own
// threshold, or the one that blocks at most this share of the normal training images.
QWidget* CResultsDock::MakeMaxFalseBlockBox() {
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
        emit maxFalseBlockChanged(rate.isValid() ? std::optional<double>(rate.toDouble())
                                                 : std::nullopt);
    });
    layout->addWidget(label);
    layout->addWidget(m_pMaxFalseBlock);
    return box;
}

bool CResultsDock::Reveal(QWidget* page) {
    m_pTabs->setCurrentWidget(page);
    QAction* toggle = toggleViewAction();
    const bool first = !toggle->isEnabled();
    toggle->setEnabled(true);
    show();
    raise();
    return first;
}

int CResultsDock::FittingHeight() const {
    const int title = fontMetrics().height() + 8 + m_pTabs->tabBar()->sizeHint().height();
    return title + std::max(m_pEvaluation->FittingHeight(), m_pComparison->FittingHeight());
}
