#include "CommandRunner.h"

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
    if (!m_pThread) return;
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
}
