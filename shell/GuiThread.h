#pragma once
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>

// Runs f on the thread of context and waits for it: directly when already there, otherwise as
// a blocking queued call, so whatever f reads cannot change under it meanwhile.
inline void RunOnThreadOf(QObject* context, const std::function<void()>& f) {
    if (QThread::currentThread() == context->thread())
        f();
    else
        QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
}
