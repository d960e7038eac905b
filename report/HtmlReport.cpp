/*
 * Builds the evaluation report as one HTML page, with its style and thumbnails written into the
 * page itself. RenderHtmlReport joins the sections in reading order: matrices, folds, categories,
 * ROC curves and misclassified images, then a comparison when one is given. Each section is a
 * function that counts afresh from the record's samples and returns its piece of HTML. Images are
 * fetched through the caller's ImageSource, and only for the errors that are shown. Text from
 * names and rules is escaped here before it goes into the markup, except for the series names
 * handed to RenderRocSvg.
 */
#include "HtmlReport.h"

#include "CategoryRates.h"
#include "Comparison.h"
#include "ConfusionMatrix.h"
#include "EvaluationRecord.h"
#include "HtmlEscape.h"
#include "RocSvg.h"
#include "Thumbnail.h"
#include "platform/ImageLoader.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"

namespace {

// The same size as the max-width and max-height of figure img in the style below; change them
// together, or the browser scales the thumbnails down.
constexpr int kThumbnailSide = 96;

const char* const kStyle = R"(<style>
body { font-family: sans-serif; margin: 24px; color: #222; }
h1 { font-size: 22px; } h2 { font-size: 17px; margin-top: 28px; }
table { border-collapse: collapse; margin: 8px 0 16px; }
th, td { border: 1px solid #bbb; padding: 4px 10px; text-align: right; }
th { background: #f0f0f0; } td.name, th.name { text-align: left; }
td.bad { background: #fde2e2; } td.good { background: #e3f4e3; }
.matrices { display: flex; flex-wrap: wrap; gap: 28px; }
.matrices h3 { font-size: 14px; margin: 4px 0; }
.strip { display: flex; flex-wrap: wrap; gap: 10px; }
figure { margin: 0; width: 120px; font-size: 11px; text-align: center; }
figure img { max-width: 96px; max-height: 96px; border: 1px solid #999; }
figcaption { word-wrap: break-word; }
.note { color: #555; font-size: 13px; }
</style>
)";

// Gives the rate with its counts, such as "0.750 (3/4)"; a group without samples reads "n/a
// (0/0)".
std::string RateText(int numerator, int denominator) {
    const auto rate = Rate(numerator, denominator);
    return (rate ? zv::StrPrintf("%5.3f", *rate) : std::string("n/a")) +
           zv::StrPrintf(" (%d/%d)", numerator, denominator);
}

std::string Cell(int count, int rowTotal, const char* cls) {
    const auto rate = Rate(count, rowTotal);
    // The pointer from c_str() belongs to a temporary that lives until the end of this whole
    // statement, so the formatting has to stay inside the call and not move to a variable of type
    // const char*.
    return zv::StrPrintf("<td class=\"%s\">%d<br><small>%s</small></td>", cls, count,
                         rate ? zv::StrPrintf("%.3f", *rate).c_str() : "n/a");
}

// The title goes into the page as it is, so callers pass text that is already escaped. The
// percentages of a row are shares of that row's label: with 20 normal images and 3 of them
// blocked, the cell reads 3 and 0.150, and the FP rate below reads "0.150 (3/20)".
std::string MatrixTable(const char* title, const ConfusionMatrix& m) {
    std::string html = zv::StrPrintf("<div><h3>%s</h3>\n<table>\n", title);
    html += "<tr><th></th><th>blocked</th><th>passed</th></tr>\n";
    html += zv::StrPrintf("<tr><th class=\"name\">spam (%d)</th>%s%s</tr>\n", m.Spam(),
                          Cell(m.spamBlocked, m.Spam(), "good").c_str(),
                          Cell(m.spamPassed, m.Spam(), "bad").c_str());
    html += zv::StrPrintf("<tr><th class=\"name\">normal (%d)</th>%s%s</tr>\n", m.Normal(),
                          Cell(m.normalBlocked, m.Normal(), "bad").c_str(),
                          Cell(m.normalPassed, m.Normal(), "good").c_str());
    html += "</table>\n";
    html += "<div class=\"note\">Accuracy " + RateText(m.Correct(), m.Tested()) +
            "<br>FP rate (wrong block) " + RateText(m.normalBlocked, m.Normal()) +
            "<br>FN rate (miss spams) " + RateText(m.spamPassed, m.Spam());
    if (m.unlabelled > 0)
        html += zv::StrPrintf("<br>%d unlabelled, counted as correct", m.unlabelled);
    // The first closing tag ends the note, the second the block opened with the title; the
    // matrices stand side by side only if each is one such block.
    return html + "</div></div>\n";
}

std::string Matrices(const CEvaluationRecord& record) {
    const CDecidingLearner& decider = record.decider;
    // The first matrix is counted as kCombined whoever decided; just its title and the note on the
    // rule change. The learner's name is escaped here because MatrixTable does not do it.
    const std::string decision =
        decider.IsTreesRule() ? std::string("Both trees (the decision)")
                              : zv::HtmlEscape(decider.Name()) + " (the decision)";
    const std::string rule =
        decider.IsTreesRule()
            ? std::string()
            : "<p class=\"note\">Decided by " + zv::HtmlEscape(decider.Name()) + ": " +
                  zv::HtmlEscape(decider.RuleText()) + ".</p>\n";
    return "<h2>Confusion matrix</h2>\n" + rule + "<div class=\"matrices\">\n" +
           MatrixTable(decision.c_str(), CountConfusion(record.samples, ScoreKind::kCombined)) +
           MatrixTable("Colour feature (probability &gt; 0.5)",
                       CountConfusion(record.samples, ScoreKind::kColour)) +
           MatrixTable("Gradient feature (probability &gt; 0.5)",
                       CountConfusion(record.samples, ScoreKind::kGradient)) +
           "</div>\n";
}

std::string FoldTable(const CEvaluationRecord& record) {
    if (record.kind != EvaluationKind::kCrossValidation) return {};
    std::string html =
        "<h2>Folds</h2>\n<table>\n<tr><th>fold</th><th>log round</th><th>tested</th>"
        "<th>accuracy</th><th>FP rate (wrong block)</th><th>FN rate (miss spams)</th></tr>\n";
    // The rows follow the folds found in the samples, not plannedFolds, so a fold that added no
    // samples gets no row.
    for (const int fold : record.Folds()) {
        const ConfusionMatrix m = CountConfusion(record.Fold(fold), ScoreKind::kCombined);
        // The log counts its rounds from 0 and the record its folds from 1: fold 1 is log round 0.
        html += zv::StrPrintf(
            "<tr><td>%d</td><td>%d</td><td>%d</td><td>%s</td><td>%s</td>"
            "<td>%s</td></tr>\n",
            fold, fold - 1, m.Tested(), RateText(m.Correct(), m.Tested()).c_str(),
            RateText(m.normalBlocked, m.Normal()).c_str(),
            RateText(m.spamPassed, m.Spam()).c_str());
    }
    return html + "</table>\n";
}

std::string CategoryTable(const CEvaluationRecord& record, const CategoryNames& names) {
    std::string html =
        "<h2>Categories</h2>\n<table>\n<tr><th class=\"name\">group</th><th>tested</th>"
        "<th>blocked</th><th>rate</th></tr>\n";
    // Every group gets a row, even one without samples, whose rate then reads n/a. The same column
    // means opposite things: a high rate is good for a spam category and bad for the normal
    // images.
    for (const CategoryRate& c : CountCategories(record.samples)) {
        const auto rate = Rate(c.blocked, c.total);
        const std::string named =
            names.IsNamed(c.category) ? ", " + zv::HtmlEscape(names.Name(c.category)) : "";
        // Just the spam categories take the name from the folder's list; the normal group has a
        // fixed text.
        const std::string name =
            c.category > 0
                ? zv::StrPrintf("spam category %d%s (detection)", c.category, named.c_str())
                : std::string("normal (false block)");
        html += zv::StrPrintf(
            "<tr><td class=\"name\">%s</td><td>%d</td><td>%d</td><td>%s</td></tr>\n", name.c_str(),
            c.total, c.blocked, rate ? zv::StrPrintf("%.3f", *rate).c_str() : "n/a");
    }
    return html + "</table>\n";
}

// The deciding learner's own curve and point, with the trees' curves beside it for context.
std::string LearnerRocSection(const CEvaluationRecord& record) {
    std::vector<RocSeries> series;
    const char* const colours[] = {"#d62728", "#1f77b4", "#2ca02c"};
    // colours runs parallel to kScoreKinds, so a further score kind needs a colour here and in
    // RocSection.
    for (std::size_t i = 0; i < kScoreKinds.size(); ++i) {
        const ScoreKind kind = kScoreKinds[i];
        const bool combined = kind == ScoreKind::kCombined;
        // The trees did not decide: their combination's curve has no point of its own.
        series.push_back({ScoreName(kind), colours[i], ComputeRoc(record.samples, kind),
                          combined ? std::nullopt : OperatingPoint(record.samples, kind)});
    }
    const std::string name = record.decider.Name();
    // The learner has to be pushed last, since the text below reads its decision point from
    // series.back().
    series.push_back({name, "#9467bd", ComputeRoc(record.samples, ScoreKind::kLearner),
                      OperatingPoint(record.samples, ScoreKind::kLearner), true,
                      "decision of " + name});
    std::string html = "<h2>ROC curves</h2>\n" + RenderRocSvg(series);
    html += "<p class=\"note\">The " + zv::HtmlEscape(name) +
            " curve ranks the images by that learner's score. The ringed point is its "
            "decision, " +
            zv::HtmlEscape(record.decider.RuleText());
    // A missing point leaves out the bracket with the two rates, and the sentence still closes
    // with the full stop that begins the next piece.
    if (const auto& p = series.back().decision)
        html += zv::StrPrintf(" (FP rate %.3f, TP rate %.3f)", p->falsePositiveRate,
                              p->truePositiveRate);
    return html + ". The trees' curves are drawn beside it for comparison, ranked by each "
                  "tree's score (the smaller of the two for the combination); the squares are "
                  "each tree's own decision at 0.5.</p>\n";
}

std::string RocSection(const CEvaluationRecord& record) {
    // With any other decider the trees' combination is not the decision, so the curves and the
    // text differ. What follows holds for the trees deciding by their own rule.
    if (!record.decider.IsTreesRule()) return LearnerRocSection(record);
    std::vector<RocSeries> series;
    const char* const colours[] = {"#d62728", "#1f77b4", "#2ca02c"};
    for (std::size_t i = 0; i < kScoreKinds.size(); ++i) {
        const ScoreKind kind = kScoreKinds[i];
        series.push_back({ScoreName(kind), colours[i], ComputeRoc(record.samples, kind),
                          OperatingPoint(record.samples, kind), kind == ScoreKind::kCombined});
    }
    std::string html = "<h2>ROC curves</h2>\n" + RenderRocSvg(series);
    html +=
        "<p class=\"note\">The curves rank the images by each tree's score (the smaller of the "
        "two for the combination). The workbench blocks an image when both probabilities exceed "
        "0.5: the ringed point";
    // The text speaks of the combined decision, so series.back() is the right entry as long as
    // kCombined stands last in kScoreKinds.
    if (const auto& p = series.back().decision)
        html += zv::StrPrintf(" (FP rate %.3f, TP rate %.3f)", p->falsePositiveRate,
                              p->truePositiveRate);
    return html + ". The squares are each tree's own decision at 0.5.</p>\n";
}

// Expects a misclassified sample: the caption tells just spam from the rest, so a spam label reads
// "missed spam" and any other "blocked normal". An empty uri stands for an image that could not be
// shown and puts a short text in its place.
std::string Figure(const CEvaluatedSample& s, const std::string& uri) {
    // The page is UTF-8: bytes of a name that are not show as U+FFFD.
    const std::string name = zv::HtmlEscape(zv::ToNarrow(zv::PathToWide(s.file)));
    const std::string image = uri.empty() ? std::string("<div>(image not readable)</div>")
                                          : "<img alt=\"" + name + "\" src=\"" + uri + "\">";
    return zv::StrPrintf(
        "<figure>%s<figcaption>#%d %s<br>%s%s<br>c %.3f g %.3f</figcaption>"
        "</figure>\n",
        image.c_str(), s.index, name.c_str(), s.IsSpam() ? "missed spam" : "blocked normal",
        s.fold > 0 ? zv::StrPrintf(", fold %d", s.fold).c_str() : "", static_cast<double>(s.colour),
        static_cast<double>(s.gradient));
}

std::string Misclassified(const CEvaluationRecord& record, const ImageSource& images) {
    std::string html = "<h2>Misclassified images</h2>\n<div class=\"strip\">\n";
    int shown = 0, errors = 0;
    for (const CEvaluatedSample& s : record.samples) {
        if (!s.IsError()) continue;
        ++errors;
        // Counting goes on past the limit, but no further image is loaded. With a limit of 40 and
        // 50 errors, the note at the end says that 10 more are listed.
        if (shown >= kMaxThumbnails) continue;
        ++shown;
        // The image is loaded, shrunk and encoded one sample at a time, so the full-size images
        // need not be held together. One that cannot be read still takes up a place among those
        // shown.
        html += Figure(s, zv::JpegDataUri(zv::MakeThumbnail(images(s), kThumbnailSide)));
    }
    html += "</div>\n";
    if (errors == 0) html += "<p>None.</p>\n";
    if (errors > shown)
        html += zv::StrPrintf("<p class=\"note\">%d more are listed in scores.csv.</p>\n",
                              errors - shown);
    return html;
}

const char* Title(EvaluationKind kind) {
    if (kind == EvaluationKind::kTestFolder) return "Test Labelled Folder";
    return kind == EvaluationKind::kCrossValidation ? "Cross Validation (5 folds)"
                                                    : "Test All Samples";
}

}  // namespace

cv::Mat LoadSampleImage(const CEvaluatedSample& sample) {
    return zv::LoadColorImage(sample.path, zv::LoaderOptions{});
}

// The options are captured by value, so the returned function can be used after the caller's
// options are gone.
ImageSource SampleImageLoader(const zv::LoaderOptions& options) {
    return [options](const CEvaluatedSample& sample) {
        return zv::LoadColorImage(sample.path, options);
    };
}

std::string RenderHtmlReport(const CEvaluationRecord& record, const ImageSource& images,
                             const CComparison* comparison, const CategoryNames& names) {
    const ConfusionMatrix all = CountConfusion(record.samples, ScoreKind::kCombined);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Zorvane evaluation report</title>\n";
    html += kStyle;
    html += "</head>\n<body>\n";
    // Without an evaluation the page holds the comparison alone, as the sections below would have
    // no samples to count. The comparison pointer may be null, which is why it is tested before it
    // is used.
    if (comparison != nullptr && !record.HasRun())
        return html + "<h1>Classifier comparison</h1>\n" + RenderComparisonHtml(*comparison) +
               "</body>\n</html>\n";
    html += zv::StrPrintf(
        "<h1>Evaluation report: %s</h1>\n<p>%d images tested: %d spam, %d "
        "normal, %d unlabelled.</p>\n",
        Title(record.kind), all.Tested(), all.Spam(), all.Normal(), all.unlabelled);
    html += Matrices(record) + FoldTable(record) + CategoryTable(record, names) + RocSection(record) +
            Misclassified(record, images);
    // A comparison without rows renders as an empty string and so adds nothing to the report.
    if (comparison != nullptr) html += RenderComparisonHtml(*comparison);
    return html + "</body>\n</html>\n";
}
