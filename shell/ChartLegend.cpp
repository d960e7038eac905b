#include "ChartLegend.h"

#include <QLabel>
#include <QStringList>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

using namespace QtCharts;

namespace {

// A layout gives a wrapped label less height than its lines need when space is short, and the
// chart above would paint over them; the label asks for its lines' height at its width.
class CLegendLabel : public QLabel {
  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        setMinimumHeight(heightForWidth(width()));
    }
};

}  // namespace

QLabel* NewChartLegend(const char* objectName) {
    auto* legend = new CLegendLabel;
    legend->setObjectName(objectName);
    legend->setTextFormat(Qt::RichText);
    legend->setWordWrap(true);
    return legend;
}

void FillChartLegend(QLabel* legend, const QChart& chart) {
    QStringList entries;
    for (const QAbstractSeries* series : chart.series()) {
        if (series->name().isEmpty()) continue;  // the chance line
        QColor colour;
        const char* mark = "&#9632;";
        if (const auto* line = qobject_cast<const QLineSeries*>(series))
            colour = line->pen().color();
        if (const auto* point = qobject_cast<const QScatterSeries*>(series)) {
            colour = point->color();
            mark = "&#9679;";
        }
        // Spaces inside an entry do not break: lines break between entries only.
        QString name = series->name().toHtmlEscaped();
        name.replace(' ', QStringLiteral("&nbsp;"));
        entries << QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;%3")
                       .arg(colour.name(), QString::fromLatin1(mark), name);
    }
    legend->setText(entries.join(QStringLiteral("&nbsp;&nbsp; ")));
}
