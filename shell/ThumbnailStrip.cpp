#include "ThumbnailStrip.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <opencv2/imgproc.hpp>

#include "report/Thumbnail.h"

namespace {

constexpr int kThumbnailSide = 80;

// A thumbnail over its caption's lines, each on a line of its own and elided in the middle to
// the cell's width, so that every cell has the same height and a name keeps both its category
// prefix and its number. The cell is the grid's: the style would size it from the text, which
// the delegate draws itself.
class CThumbnailDelegate : public QStyledItemDelegate {
  public:
    CThumbnailDelegate(QSize cell, QObject* parent) : QStyledItemDelegate(parent), m_cell(cell) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return m_cell;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The selection fills the whole cell: the style would only fill the text's and the
        // icon's areas, which it does not know here, and leave the caption white on white.
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        QStyleOptionViewItem box = option;
        initStyleOption(&box, index);
        box.text.clear();
        box.icon = QIcon();
        box.state &= ~QStyle::State_Selected;
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &box, painter, view);
        const QRect cell = option.rect.adjusted(4, 4, -4, -2);
        const QSize side = option.decorationSize;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, QRect(cell.left() + (cell.width() - side.width()) / 2, cell.top(),
                                  side.width(), side.height()));
        painter->save();
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        int y = cell.top() + side.height() + 2;
        for (const QString& line : index.data(Qt::DisplayRole).toString().split('\n')) {
            const QString shown =
                option.fontMetrics.elidedText(line, Qt::ElideMiddle, cell.width());
            painter->drawText(QRect(cell.left(), y, cell.width(), option.fontMetrics.height()),
                              Qt::AlignHCenter | Qt::AlignTop, shown);
            y += option.fontMetrics.height();
        }
        painter->restore();
    }

  private:
    QSize m_cell;
};

QImage ToQImage(const cv::Mat& bgr) {
    if (bgr.empty()) return {};
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, static_cast<int>(rgb.step), QImage::Format_RGB888)
        .copy();
}

}  // namespace

CThumbnailStrip::CThumbnailStrip(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    setUniformItemSizes(true);
    setSpacing(0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two caption lines under every thumbnail, whatever its name; the strip as high as a cell,
    // its scroll bar and its frame, so that nothing of a cell is ever out of view.
    const int captions = 2 * fontMetrics().height();
    const QSize cell(kThumbnailSide + 40, kThumbnailSide + captions + 12);
    setItemDelegate(new CThumbnailDelegate(cell, this));
    setGridSize(cell);
    setFixedHeight(cell.height() + horizontalScrollBar()->sizeHint().height() +
                   2 * frameWidth() + 2);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int sample = item->data(Qt::UserRole).toInt();
        if (sample >= 0)
            emit sampleActivated(sample);
        else
            emit fileActivated(item->data(Qt::UserRole + 1).toString());
    });
}

void CThumbnailStrip::SetSamples(const std::vector<CEvaluatedSample>& samples,
                                 const ImageSource& images, bool bAll) {
    clear();
    int shown = 0;
    for (const CEvaluatedSample& s : samples) {
        if ((!bAll && !s.IsError()) || shown >= kMaxThumbnails) continue;
        ++shown;
        const QImage image = ToQImage(zv::MakeThumbnail(images(s), kThumbnailSide));
        auto* item = new QListWidgetItem(Caption(s));
        if (!image.isNull()) item->setIcon(QIcon(QPixmap::fromImage(image)));
        item->setData(Qt::UserRole, s.index);
        item->setData(Qt::UserRole + 1, QString::fromStdString(s.path));
        item->setToolTip(tr("%1 %2: %3, colour %4, gradient %5")
                             .arg(s.index >= 0 ? QStringLiteral("#%1").arg(s.index)
                                               : QString::fromStdString(s.path))
                             .arg(QString::fromStdString(s.file))
                             .arg(s.IsSpam() ? tr("missed spam") : tr("blocked normal image"))
                             .arg(static_cast<double>(s.colour), 0, 'f', 3)
                             .arg(static_cast<double>(s.gradient), 0, 'f', 3));
        addItem(item);
    }
}

// The file name over what went wrong with it.
QString CThumbnailStrip::Caption(const CEvaluatedSample& s) const {
    return QString::fromStdString(s.file) + QLatin1Char('\n') +
           (s.IsSpam() ? tr("missed spam") : tr("blocked normal"));
}
