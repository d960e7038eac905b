#pragma once
#include <QObject>
#include <QString>
#include <atomic>

class QAction;
class QLabel;
class QProgressBar;
class QToolButton;

// The running command's progress in the status bar: a bar, the count's text ("Cross
// Validation: 2 of 5 folds") and Cancel, shown while the phase honours a stop request.
class CProgressDisplay : public QObject {
    Q_OBJECT
  public:
    CProgressDisplay(QProgressBar* bar, QLabel* count, QToolButton* cancelButton,
                     QAction* cancel, QObject* parent = nullptr);

    // Command's thread: whether this count is worth passing on (once per percent).
    bool TakesCount(int done, int total);
    // A new command or phase: its first count is passed on, whatever the last one was.
    void ResetCounting();

    // GUI thread.
    void OnCommandStarted();
    void OnCommandFinished();
    void OnProgress(int done, int total);
    void OnPhase(const QString& name, const QString& unit, bool bStoppable);
    // Cancel: true when the running phase takes the request (and it was not asked already).
    bool AskStop();
    bool IsStopAsked() const { return m_bStopAsked; }
    // What the running phase counts ("folds"); empty when it says nothing.
    const QString& Unit() const { return m_strUnit; }

  private:
    void ShowCount(int done, int total);

    QProgressBar* m_pBar;
    QLabel* m_pCount;
    QToolButton* m_pCancelButton;
    QAction* m_pCancel;
    // Command's thread only while a command runs.
    std::atomic<int> m_nTotal{-1};
    std::atomic<int> m_nStep{-1};
    QString m_strName, m_strUnit;
    bool m_bStoppable = false;
    bool m_bStopAsked = false;
};
