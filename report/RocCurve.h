#pragma once
#include <optional>
#include <vector>

#include "ScoreKind.h"

struct CEvaluatedSample;

// One operating point: the rates of blocking every sample whose score is at least `threshold`.
struct RocPoint {
    double falsePositiveRate = 0.0;
    double truePositiveRate = 0.0;
    float threshold = 0.0f;  // the first point, which blocks nothing, has +infinity
};

// The ROC curve of one score over the labelled samples: one point per distinct score value,
// from blocking nothing to blocking everything. Tied scores move together, so a tie between
// the classes is a diagonal step.
struct RocCurve {
    std::vector<RocPoint> points;
    int positives = 0;
    int negatives = 0;
    // Area under the curve by trapezoids; nothing when a class is missing.
    std::optional<double> auc;
};

RocCurve ComputeRoc(const std::vector<CEvaluatedSample>& samples, ScoreKind kind);

// The rates of blocking the samples whose score is strictly greater than the threshold, which
// is how the workbench decides. It is a vertex of ComputeRoc's curve; nothing when a class is
// missing.
std::optional<RocPoint> OperatingPoint(const std::vector<CEvaluatedSample>& samples, ScoreKind kind,
                                       float threshold = kDecisionThreshold);
