#pragma once
#include <QAbstractScrollArea>
#include <QString>

#include "outputlog/BoundedLines.h"

// The log pane: the most recent log lines, drawn 20 pixels apart at x = 10. It keeps its own
// copy of the lines, so painting never touches data a worker thread writes; the log file is
// written by the core log, not here.
class COutputView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit COutputView(QWidget* parent = nullptr);

    // Capacity figure (6 x pane height) / 20: the pane keeps at most one line fewer. A resize
    // applies the figure to the new height and keeps the newest line in view if it was.
    void OnInitialUpdate();

    int GetMaxLines() const { return m_lines.GetCapacity(); }
    const std::deque<QString>& GetLines() const { return m_lines.GetLines(); }

    static constexpr int kLineHeight = 20;
    static constexpr int kLeft = 10;
    static constexpr int kTop = 5;

    // Room for a few lines, whatever the splitter and the Results dock take.
    QSize minimumSizeHint() const override;
    static constexpr int kMinimumLines = 4;

  public slots:
    // A new line, or a replacement of the newest one; shown at the next paint, which is
    // scheduled at once. GUI thread only.
    void AddLogLine(const QString& text, bool bNewLine);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Returns how many of the oldest lines no longer fit.
    int SetCapacityFromHeight();
    void UpdateScrollRange();

    CBoundedLines<QString> m_lines;
    int m_nWidest = 0;  // widest line since the last initial update, in pixels
    bool m_bCapacityOnShow = true;
};
