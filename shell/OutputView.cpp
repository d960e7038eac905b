#include "OutputView.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

COutputView::COutputView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(kLineHeight);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The log's tables (the comparison, the rates) line up their columns with blanks.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(fixed).fixedPitch()) {  // a platform without a theme names none
        fixed.setFamily(QStringLiteral("monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
    }
    setFont(fixed);
}

void COutputView::OnInitialUpdate() {
    m_nWidest = 0;
    for (const QString& line : m_lines.GetLines())
        m_nWidest = std::max(m_nWidest, fontMetrics().horizontalAdvance(line));
    // Before the pane is laid out its height means nothing; take it when the pane shows.
    m_bCapacityOnShow = !isVisible();
    if (!m_bCapacityOnShow) SetCapacityFromHeight();
    UpdateScrollRange();
    viewport()->update();
}

QSize COutputView::minimumSizeHint() const {
    return {QAbstractScrollArea::minimumSizeHint().width(),
            2 * kTop + kMinimumLines * kLineHeight + horizontalScrollBar()->sizeHint().height() +
                2 * frameWidth()};
}

void COutputView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (m_bCapacityOnShow) {
        m_bCapacityOnShow = false;
        SetCapacityFromHeight();
        UpdateScrollRange();
    }
}

int COutputView::SetCapacityFromHeight() {
    return m_lines.SetCapacity(6 * viewport()->height() / kLineHeight);
}

void COutputView::AddLogLine(const QString& text, bool bNewLine) {
    QScrollBar* bar = verticalScrollBar();
    // Follow the newest line unless the user has scrolled away from it.
    const bool following = bar->value() >= bar->maximum();
    m_nWidest = std::max(m_nWidest, fontMetrics().horizontalAdvance(text));
    const int dropped = m_lines.Add(text, bNewLine);
    UpdateScrollRange();
    if (following)
        bar->setValue(bar->maximum());
    else if (dropped > 0)
        bar->setValue(bar->value() - dropped * kLineHeight);  // keep the same lines in view
    // One coalesced repaint however many lines arrive before the next paint.
    viewport()->update();
}

void COutputView::UpdateScrollRange() {
    const int lines = static_cast<int>(m_lines.GetLines().size());
    const int contentHeight = kTop + lines * kLineHeight + kTop;
    const int contentWidth = kLeft + m_nWidest + kLeft;
    const QSize page = viewport()->size();
    verticalScrollBar()->setPageStep(page.height());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - page.height()));
    horizontalScrollBar()->setPageStep(page.width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - page.width()));
}

void COutputView::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Whether the newest line was in view, judged by the range of the old height.
    const bool following = bar->value() >= bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    // The capacity figure follows the height the pane has now, as at initial update.
    const int dropped = m_bCapacityOnShow || !isVisible() ? 0 : SetCapacityFromHeight();
    UpdateScrollRange();
    if (following)
        bar->setValue(bar->maximum());
    else if (dropped > 0)
        bar->setValue(bar->value() - dropped * kLineHeight);
}

void COutputView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const QRect exposed = event->rect();
    const int ascent = fontMetrics().ascent();
    const auto& lines = m_lines.GetLines();
    // Line k's top edge lies at k x 20 + 5; only the lines the exposed strip touches are drawn.
    const int first = std::max(0, (exposed.top() + dy - kTop) / kLineHeight);
    const int last =
        std::min(static_cast<int>(lines.size()) - 1, (exposed.bottom() + dy - kTop) / kLineHeight);
    for (int k = first; k <= last; ++k)
        painter.drawText(kLeft - dx, kTop + k * kLineHeight - dy + ascent,
                         lines[static_cast<std::size_t>(k)]);
}
