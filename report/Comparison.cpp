/*
 * Renders a comparison of learners in three ways: as CSV, as aligned log lines and as an HTML
 * section with overlaid ROC curves. Each goes through the rows in order and asks IsScored first,
 * because a row with an untrained fold shows its name and time but no figures. Accuracy and the
 * curves are worked out here from the row's counts and pooled scores; the other figures come ready
 * in the row.
 */
#include "Comparison.h"

#include "EvaluationRecord.h"
#include "HtmlEscape.h"
#include "RocCurve.h"
#include "RocSvg.h"
#include "ScoresCsv.h"
#include "platform/StringFormat.h"

namespace {

// The format must take exactly one double. A figure that is absent prints as n/a, which keeps it
// apart from a real zero.
std::string Figure(const std::optional<double>& value, const char* format) {
    return value ? zv::StrPrintf(format, *value) : std::string("n/a");
}

const char* const kColours[] = {"#d62728", "#1f77b4", "#2ca02c", "#9467bd",
                                "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

}  // namespace

// Uses the evaluation's ROC code by dressing each score as a sample: the score goes in as the
// colour value, and the label is just 1 or -1 because the curve sets spam against normal. scores
// and spam run in parallel, so spam needs an entry for every score.
RocCurve CompareRowCurve(const CompareRow& row) {
    std::vector<CEvaluatedSample> samples(row.scores.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i].colour = row.scores[i];
        samples[i].label = row.spam[i] ? 1 : -1;
    }
    return ComputeRoc(samples, ScoreKind::kColour);
}

std::string CompareRow::UntrainedNote() const {
    if (IsScored()) return {};
    return zv::StrPrintf("not trained in %d of %d folds", untrainedFolds, folds);
}

std::optional<double> CompareRow::Accuracy() const {
    // A row that tested nothing has no accuracy, rather than a division by zero.
    if (tested == 0 || !IsScored()) return std::nullopt;
    return static_cast<double>(correct) / tested;
}

void WriteComparisonCsv(std::ostream& out, const CComparison& comparison) {
    // The fields written below must keep the order of these ten names; the two false positive
    // rates come after the seconds.
    out << "learner,accuracy,fp,fn,auc,caught_at_1pct,caught_at_2pct,seconds,fp_at_1pct,"
           "fp_at_2pct\r\n";
    for (const CompareRow& r : comparison.rows) {
        out << CsvField(r.learner) << ',';
        // A learner untrained in some fold has no figures to stand for it.
        if (r.IsScored())
            out << Figure(r.Accuracy(), "%.4f") << ',' << r.falsePositives << ','
                << r.falseNegatives << ',' << Figure(r.auc, "%.4f") << ','
                << Figure(r.caughtAt1, "%.4f") << ',' << Figure(r.caughtAt2, "%.4f") << ',';
        else
            out << ",,,,,,";
        out << zv::StrPrintf("%.3f", r.seconds) << ',';
        // An unscored row keeps its ten columns: one comma after the name, six for the missing
        // figures, one after the seconds and one here make nine separators.
        if (r.IsScored()) out << Figure(r.fpAt1, "%.4f") << ',' << Figure(r.fpAt2, "%.4f");
        else out << ',';
        out << "\r\n";
    }
}

std::vector<std::string> ComparisonTableLines(const CComparison& comparison) {
    std::vector<std::string> lines;
    // The header and both row formats share their column widths, so they have to change together.
    // A learner name longer than 16 characters pushes the rest of its line to the right.
    lines.push_back(zv::StrPrintf("%-16s %8s %5s %5s %6s %9s %9s %8s", "learner", "accuracy",
                                  "FP", "FN", "AUC", "caught@1%", "caught@2%", "seconds"));
    for (const CompareRow& r : comparison.rows) {
        if (!r.IsScored()) {
            lines.push_back(zv::StrPrintf("%-16s %8s %5s %5s %6s %9s %9s %8.1f  %s",
                                          r.learner.c_str(), "n/a", "n/a", "n/a", "n/a", "n/a",
                                          "n/a", r.seconds, r.UntrainedNote().c_str()));
            continue;
        }
        lines.push_back(zv::StrPrintf(
            "%-16s %8s %5d %5d %6s %9s %9s %8.1f", r.learner.c_str(),
            Figure(r.Accuracy(), "%.4f").c_str(), r.falsePositives, r.falseNegatives,
            Figure(r.auc, "%.4f").c_str(), Figure(r.caughtAt1, "%.3f").c_str(),
            Figure(r.caughtAt2, "%.3f").c_str(), r.seconds));
    }
    return lines;
}

std::string RenderComparisonHtml(const CComparison& comparison) {
    // rows.front() below needs at least one row; its fold count is the one shown for the whole
    // table.
    if (!comparison.HasRun()) return {};
    std::string html = zv::StrPrintf(
        "<h2>Classifiers compared on the %d folds</h2>\n<p>%d images. Accuracy, FP and FN at "
        "each learner's default threshold; spam caught with the threshold that each fold's "
        "training data allows for at most 1 %% or 2 %% of normal images blocked.</p>\n",
        comparison.rows.front().folds, comparison.images);
    html +=
        "<table>\n<tr><th class=\"name\">learner</th><th>accuracy</th><th>FP</th><th>FN</th>"
        "<th>AUC</th><th>caught at 1 %</th><th>caught at 2 %</th><th>seconds</th></tr>\n";
    for (const CompareRow& r : comparison.rows) {
        if (!r.IsScored()) {
            // The six spanned columns run from accuracy to caught at 2 %, which leaves the seconds
            // under their own heading.
            html += zv::StrPrintf(
                "<tr><td class=\"name\">%s</td><td colspan=\"6\">n/a: %s</td><td>%.1f</td>"
                "</tr>\n",
                zv::HtmlEscape(r.learner).c_str(), r.UntrainedNote().c_str(), r.seconds);
            continue;
        }
        html += zv::StrPrintf(
            "<tr><td class=\"name\">%s</td><td>%s</td><td>%d</td><td>%d</td><td>%s</td>"
            "<td>%s</td><td>%s</td><td>%.1f</td></tr>\n",
            zv::HtmlEscape(r.learner).c_str(), Figure(r.Accuracy(), "%.4f").c_str(),
            r.falsePositives, r.falseNegatives, Figure(r.auc, "%.4f").c_str(),
            Figure(r.caughtAt1, "%.3f").c_str(), Figure(r.caughtAt2, "%.3f").c_str(), r.seconds);
    }
    html += "</table>\n";
    std::vector<RocSeries> series;
    // The colour follows the row's place in the table, not the number of curves drawn, so an
    // unscored row does not shift the colours of the rows after it. The ninth row (i = 8) starts
    // again with the first colour.
    for (std::size_t i = 0; i < comparison.rows.size(); ++i)
        if (comparison.rows[i].IsScored())
            series.push_back({comparison.rows[i].learner, kColours[i % std::size(kColours)],
                          CompareRowCurve(comparison.rows[i]), std::nullopt, false});
    return html + RenderRocSvg(series);
}
