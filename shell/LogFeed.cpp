/*
 * Collects lines under a mutex and passes them on in batches, about 30 ms after the first one of a
 * batch was queued.
 */
#include "LogFeed.h"

#include <QTimer>

namespace {

constexpr int kLogFlushMs = 30;

}  // namespace

CLogFeed::CLogFeed(QObject* parent) : QObject(parent), m_pTimer(new QTimer(this)) {
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(kLogFlushMs);
    connect(m_pTimer, &QTimer::timeout, this, &CLogFeed::Flush);
}

void CLogFeed::Queue(const QString& text, bool bNewLine) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!bNewLine && !m_pending.empty())
        m_pending.back().first = text;
    else
        m_pending.emplace_back(text, bNewLine);
    if (m_bFlushPosted) return;
    m_bFlushPosted = true;
    // A QTimer must be started from its own thread, hence the queued call; m_bFlushPosted limits
    // it to one per batch.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_pTimer->isActive()) m_pTimer->start();
        },
        Qt::QueuedConnection);
}

void CLogFeed::Flush() {
    std::vector<std::pair<QString, bool>> lines;
    {
        // The lines are emitted after the lock is released, so a slot may call Queue without
        // deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        lines.swap(m_pending);
        m_bFlushPosted = false;
    }
    for (const auto& [text, bNewLine] : lines) emit lineAdded(text, bNewLine);
}
