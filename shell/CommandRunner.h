#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QThread;

// Runs one command at a time on a worker thread, so the window keeps painting while it works.
class CCommandRunner : public QObject {
    Q_OBJECT
  public:
    explicit CCommandRunner(QObject* parent = nullptr);
    ~CCommandRunner() override;

    // Starts the job unless one is running; returns whether it started.
    bool Start(std::function<void()> job);
    bool IsBusy() const { return m_pThread != nullptr; }
    // Waits for the running job to end, serving calls it makes to this thread; for teardown.
    void WaitForEnd();

  signals:
    void started();
    // Emitted on the GUI thread once the job has returned.
    void finished();

  private:
    QThread* m_pThread = nullptr;
};
