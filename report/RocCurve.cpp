/*
 * Turns scored samples into ROC curves and single operating points. Both ways drop unlabelled
 * samples, count blocked spam and blocked normal images, and divide by the class totals. The curve
 * walks the scores from high to low, while the operating point counts at one threshold without
 * sorting. Neither gives rates unless both classes are present.
 */
#include "RocCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EvaluationRecord.h"

namespace {

struct Scored {
    float score;
    bool positive;
};

// Label 0 is dropped, as such a sample belongs to neither class total.
std::vector<Scored> LabelledScores(const std::vector<CEvaluatedSample>& samples, ScoreKind kind) {
    std::vector<Scored> scored;
    for (const CEvaluatedSample& s : samples) {
        if (s.label == 0) continue;
        // A NaN never exceeds a threshold, so it ranks below every score; sorting needs a number.
        const float score = ScoreOf(s, kind);
        scored.push_back(
            {std::isnan(score) ? -std::numeric_limits<float>::infinity() : score, s.IsSpam()});
    }
    return scored;
}

}  // namespace

RocCurve ComputeRoc(const std::vector<CEvaluatedSample>& samples, ScoreKind kind) {
    std::vector<Scored> scored = LabelledScores(samples, kind);
    std::sort(scored.begin(), scored.end(),
              [](const Scored& a, const Scored& b) { return a.score > b.score; });
    RocCurve curve;
    for (const Scored& s : scored) (s.positive ? curve.positives : curve.negatives)++;
    // With one class absent a rate would divide by zero, so the curve keeps its counts but has no
    // points and no area.
    if (curve.positives == 0 || curve.negatives == 0) return curve;

    const double p = curve.positives, n = curve.negatives;
    curve.points.push_back({0.0, 0.0, std::numeric_limits<float>::infinity()});
    int tp = 0, fp = 0;
    double area = 0.0;
    // Each pass takes a whole run of equal scores. Spam at 0.9 and 0.5 with normal at 0.5 and 0.2
    // gives (0,0), (0,0.5), (0.5,1), (1,1), and an area of 0 + 0.375 + 0.5 = 0.875.
    for (std::size_t i = 0; i < scored.size();) {
        const float value = scored[i].score;
        for (; i < scored.size() && scored[i].score == value; ++i) (scored[i].positive ? tp : fp)++;
        // This reference points into the vector, so it must not be used after the push_back below,
        // which may move the points.
        const RocPoint& last = curve.points.back();
        const RocPoint next{fp / n, tp / p, value};
        area += (next.falsePositiveRate - last.falsePositiveRate) *
                (next.truePositiveRate + last.truePositiveRate) / 2.0;
        curve.points.push_back(next);
    }
    curve.auc = area;
    return curve;
}

std::optional<RocPoint> OperatingPoint(const std::vector<CEvaluatedSample>& samples, ScoreKind kind,
                                       float threshold) {
    int tp = 0, fp = 0, p = 0, n = 0;
    // The smallest score above the threshold names the vertex; +infinity when none is.
    float vertex = std::numeric_limits<float>::infinity();
    const bool bRanked = std::any_of(samples.begin(), samples.end(),
                                     [](const CEvaluatedSample& s) { return s.bHasScores; });
    // The deciding learner's point is what it decided, whatever its threshold was.
    if ((bRanked || kind == ScoreKind::kLearner) && threshold == kDecisionThreshold) {
        // Ranked by scores, the decision is the probability's: count what it blocked.
        for (const CEvaluatedSample& s : samples) {
            if (s.label == 0) continue;
            (s.IsSpam() ? p : n)++;
            if (!Blocks(s, kind)) continue;
            (s.IsSpam() ? tp : fp)++;
            const float score = ScoreOf(s, kind);
            if (!std::isnan(score)) vertex = std::min(vertex, score);
        }
        if (p == 0 || n == 0) return std::nullopt;
        return RocPoint{static_cast<double>(fp) / n, static_cast<double>(tp) / p, vertex};
    }
    // Any other case compares the ranking score itself. NaN has become minus infinity here, so it
    // counts towards its class total but is not blocked.
    for (const Scored& s : LabelledScores(samples, kind)) {
        (s.positive ? p : n)++;
        if (s.score <= threshold) continue;
        (s.positive ? tp : fp)++;
        vertex = std::min(vertex, s.score);
    }
    if (p == 0 || n == 0) return std::nullopt;
    return RocPoint{static_cast<double>(fp) / n, static_cast<double>(tp) / p, vertex};
}
