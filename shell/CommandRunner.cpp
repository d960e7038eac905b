#include "CommandRunner.h"

#include <QCoreApplication>
#include <QThread>

CCommandRunner::CCommandRunner(QObject* parent) : QObject(parent) {}

CCommandRunner::~CCommandRunner() {
    WaitForEnd();
}

bool CCommandRunner::Start(std::function<void()> job) {
    if (m_pThread) return false;
    QThread* thread = QThread::create(std::move(job));
    m_pThread = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        if (m_pThread != thread) return;  // already collected by WaitForEnd
        thread->deleteLater();
        m_pThread = nullptr;
        emit finished();
    });
    emit started();
    thread->start();
    return true;
}

void CCommandRunner::WaitForEnd() {
    // The job may be waiting in a blocking queued call for this thread, so keep serving it.
    while (m_pThread && !m_pThread->wait(10))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!m_pThread) return;
    delete m_pThread;
    m_pThread = nullptr;
}
