#pragma once
#include <QObject>
#include <QString>
#include <mutex>
#include <utility>
#include <vector>

class QTimer;

// Carries log lines from the command's thread to the GUI thread, which takes them a few times
// a second: a pane repaint per line would make a long command slow. A replacing line replaces
// a waiting one.
class CLogFeed : public QObject {
    Q_OBJECT
  public:
    explicit CLogFeed(QObject* parent = nullptr);

    // Any thread.
    void Queue(const QString& text, bool bNewLine);
    // GUI thread: passes on every waiting line now.
    void Flush();

  signals:
    void lineAdded(const QString& text, bool bNewLine);

  private:
    std::mutex m_mutex;
    std::vector<std::pair<QString, bool>> m_pending;
    bool m_bFlushPosted = false;
    QTimer* m_pTimer = nullptr;
};
