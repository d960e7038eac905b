/*
 * Draws ROC curves as one SVG string by appending markup in paint order: grid and axes, then each
 * curve with its decision mark, then the legend. Later elements cover earlier ones, so the curves
 * lie over the grid and the legend over both. Rates from 0 to 1 become pixel positions through X
 * and Y, which the helpers share, so the parts stay aligned.
 */
#include "RocSvg.h"

#include "HtmlEscape.h"
#include "platform/StringFormat.h"

namespace {

// Left margin, top margin and side of the square plot, in SVG units. The margins hold the axis
// texts.
constexpr double kLeft = 56, kTop = 16, kSide = 400;

double X(double fpr) {
    return kLeft + fpr * kSide;
}
// SVG's y grows downwards, so the rate is flipped: 0 lands at 16 + 400 = 416, the bottom edge, and
// 1 at 16, the top.
double Y(double tpr) {
    return kTop + (1.0 - tpr) * kSide;
}

std::string Axes() {
    std::string svg;
    // Counting in whole steps reaches 1.0 exactly, which adding 0.1 repeatedly would not ensure.
    for (int i = 0; i <= 10; ++i) {
        const double v = i / 10.0;
        svg += zv::StrPrintf(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e4e4e4\"/>"
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e4e4e4\"/>\n",
            X(v), Y(0), X(v), Y(1), X(0), Y(v), X(1), Y(v));
        // Grid lines come at every tenth, but numbers only at 0.0, 0.2 and so on up to 1.0.
        if (i % 2 != 0) continue;
        svg += zv::StrPrintf(
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%.1f</text>"
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%.1f</text>\n",
            X(v), Y(0) + 16, v, X(0) - 6, Y(v) + 4, v);
    }
    svg += zv::StrPrintf(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
        "stroke=\"#444\"/>\n"
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999\" "
        "stroke-dasharray=\"4 4\"/>\n"
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">False-positive rate (normal "
        "blocked)</text>\n"
        "<text transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\">"
        "True-positive rate (spam blocked)</text>\n",
        X(0), Y(1), kSide, kSide, X(0), Y(0), X(1), Y(1), X(0.5), Y(0) + 36, X(0) - 40, Y(0.5));
    return svg;
}

// A curve without points gives an empty polyline, and without a decision no mark is drawn.
std::string Curve(const RocSeries& s) {
    std::string points;
    for (const RocPoint& p : s.curve.points)
        points += zv::StrPrintf("%.2f,%.2f ", X(p.falsePositiveRate), Y(p.truePositiveRate));
    std::string svg = "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" +
                      zv::HtmlEscape(s.colour) + "\" points=\"" + points + "\"/>\n";
    if (!s.decision) return svg;
    const double x = X(s.decision->falsePositiveRate), y = Y(s.decision->truePositiveRate);
    if (s.rule)
        return svg + zv::StrPrintf(
                         "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"7\" fill=\"none\" stroke=\"#000\" "
                         "stroke-width=\"2\"/><circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" "
                         "fill=\"%s\"/>\n<text x=\"%.2f\" y=\"%.2f\">%s</text>\n",
                         x, y, x, y, zv::HtmlEscape(s.colour).c_str(), x + 12, y + 4,
                         zv::HtmlEscape(s.ruleLabel).c_str());
    // The mark's corner is moved back by 4, half its side, to centre it on the point.
    return svg + zv::StrPrintf(
                     "<rect x=\"%.2f\" y=\"%.2f\" width=\"8\" height=\"8\" fill=\"%s\" "
                     "stroke=\"#000\"/>\n",
                     x - 4, y - 4, zv::HtmlEscape(s.colour).c_str());
}

std::string Legend(const std::vector<RocSeries>& series) {
    std::string svg;
    // Starts high enough for the last row to sit 16 above the bottom edge: four series begin at
    // 416 - 64 = 352 and end at 400.
    double y = Y(0) - 16.0 * static_cast<double>(series.size());
    for (const RocSeries& s : series) {
        const std::string auc =
            s.curve.auc ? zv::StrPrintf("AUC %.4f", *s.curve.auc) : std::string("AUC n/a");
        svg += zv::StrPrintf(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
            "stroke-width=\"3\"/><text x=\"%.1f\" y=\"%.1f\">%s (%s)</text>\n",
            X(0.42), y, X(0.48), y, zv::HtmlEscape(s.colour).c_str(), X(0.5), y + 4,
            zv::HtmlEscape(s.name).c_str(), auc.c_str());
        y += 16;
    }
    return svg;
}

}  // namespace

std::string RenderRocSvg(const std::vector<RocSeries>& series) {
    // The canvas is the plot plus its margins: 56 + 400 + 16 = 472 wide and 16 + 400 + 48 = 464
    // high. The 48 below holds the tick numbers and the axis title.
    std::string svg = zv::StrPrintf(
        "<svg width=\"%.0f\" height=\"%.0f\" "
        "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\" "
        "role=\"img\">\n<title>ROC curves</title>\n",
        kLeft + kSide + 16, kTop + kSide + 48, kLeft + kSide + 16, kTop + kSide + 48);
    svg += Axes();
    for (const RocSeries& s : series) svg += Curve(s);
    svg += Legend(series);
    return svg + "</svg>\n";
}
