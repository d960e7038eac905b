/*
 * Thins out a command's counts on its own thread and shows them on the GUI thread. A count is
 * meant to pass TakesCount first; OnProgress then moves the bar and writes the text from the name
 * and unit the last OnPhase left. OnCommandStarted must come before the first phase, as it clears
 * the stop request, which otherwise carries over from phase to phase.
 */
#include "ProgressDisplay.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

CProgressDisplay::CProgressDisplay(QProgressBar* bar, QLabel* count, QToolButton* cancelButton,
                                   QAction* cancel, QObject* parent)
    : QObject(parent), m_pBar(bar), m_pCount(count), m_pCancelButton(cancelButton),
      m_pCancel(cancel) {}

bool CProgressDisplay::TakesCount(int done, int total) {
    // With 400 in total, counts 4 to 7 all give step 1 and only the first of them passes; 100LL
    // keeps the product from overflowing int.
    const int step = total > 0 ? static_cast<int>(100LL * done / total) : 0;
    if (total == m_nTotal && step == m_nStep) return false;
    m_nTotal = total;
    m_nStep = step;
    return true;
}

void CProgressDisplay::ResetCounting() {
    // -1 matches no total of 0 or more, so the next count passes.
    m_nTotal = m_nStep = -1;
}

void CProgressDisplay::OnCommandStarted() {
    m_bStopAsked = false;
    m_strName.clear();
    m_strUnit.clear();
    m_bStoppable = false;
    m_pBar->setRange(0, 0);
    m_pBar->show();
}

void CProgressDisplay::OnCommandFinished() {
    m_pBar->hide();
    m_pCount->hide();
    m_pCancelButton->hide();
    m_pCancel->setEnabled(false);
}

void CProgressDisplay::OnProgress(int done, int total) {
    if (m_pBar->maximum() != total) m_pBar->setRange(0, total);
    m_pBar->setValue(done);
    ShowCount(done, total);
}

// Each phase starts without a count: the bar is busy until the phase's first count arrives.
// Cancel shows while the phase honours a stop request, and the workbench says which do.
void CProgressDisplay::OnPhase(const QString& name, const QString& unit, bool bStoppable) {
    m_strName = name;
    m_strUnit = unit;
    m_bStoppable = bStoppable;
    m_pBar->setRange(0, 0);
    m_pCount->hide();
    m_pCancelButton->setVisible(bStoppable);
    // A stop already asked for keeps Cancel disabled in the later phases too.
    m_pCancel->setEnabled(bStoppable && !m_bStopAsked);
}

bool CProgressDisplay::AskStop() {
    if (!m_bStoppable || m_bStopAsked) return false;
    m_bStopAsked = true;
    m_pCancel->setEnabled(false);
    return true;
}

void CProgressDisplay::ShowCount(int done, int total) {
    // The bar carries the count itself only where no text names it.
    const bool bNamed = !m_strName.isEmpty() && total > 0;
    m_pBar->setTextVisible(!bNamed);
    if (!bNamed) {
        m_pCount->hide();
        return;
    }
    const QString count = tr("%1 of %2").arg(done).arg(total);
    // The multi-argument arg() fills the places in one pass, so a percent sign in the name is not
    // taken for a place.
    m_pCount->setText(m_strUnit.isEmpty() ? tr("%1: %2").arg(m_strName, count)
                                          : tr("%1: %2 %3").arg(m_strName, count, m_strUnit));
    m_pCount->show();
}
