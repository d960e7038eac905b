#pragma once
#include <optional>
#include <string>
#include <vector>

#include "DecidingLearner.h"
#include "evaluation/TestSetEvaluation.h"

class CSampleSet;

// Which command produced the evidence.
enum class EvaluationKind { kNone, kTestAllSamples, kCrossValidation, kTestFolder };

// One tested sample as the evaluation saw it.
struct CEvaluatedSample {
    int index = 0;           // sample index in the sample set; -1 for an image of a tested folder
    std::string file;        // file name without folder, its bytes (UTF-8 or not)
    std::string path;        // full path, its bytes, for thumbnails
    int label = 0;           // 1..6 spam category, -1 normal, 0 unlabelled
    float colour = 0.0f;     // colour tree's positive probability
    float gradient = 0.0f;   // gradient tree's positive probability
    float decision = -1.0f;  // the workbench's decision: +1 spam, -1 normal
    int fold = 0;            // 1..5 in cross-validation, 0 for Test All Samples
    // Each tree's unclamped score, which ranks the samples where the probabilities saturate.
    bool bHasScores = false;
    double colourScore = 0.0;
    double gradientScore = 0.0;
    std::optional<double> learnerScore{};  // the deciding learner's score, when it scored

    bool IsSpam() const { return label > 0; }
    bool IsNormal() const { return label < 0; }
    bool IsBlocked() const { return decision > 0; }
    // Misclassified as the error set counts it: decision and label disagree in sign.
    bool IsError() const { return decision * static_cast<float>(label) < 0; }
};

// The evidence of the last Test All Samples or Cross Validation run, every fold included.
struct CEvaluationRecord {
    EvaluationKind kind = EvaluationKind::kNone;
    std::vector<CEvaluatedSample> samples;
    CDecidingLearner decider;  // whose decisions they are
    int plannedFolds = 0;      // Cross Validation: the folds it set out to run
    std::string folder;        // Test Labelled Folder: the folder tested
    // What decided, in a line (learner, rule, what it was trained on or the filter file);
    // empty for Cross Validation, whose folds each train their own.
    std::string classifier;

    bool HasRun() const { return kind != EvaluationKind::kNone; }
    void Start(EvaluationKind runKind, CDecidingLearner by = {}) {
        kind = runKind;
        samples.clear();
        decider = std::move(by);
        plannedFolds = 0;
        folder.clear();
        classifier.clear();
    }
    // Adds one evaluation's scores under the given fold, with names and paths from the set.
    void AddFold(const CSampleSet& set, int fold, const std::vector<SampleScore>& scores);
    // The samples of one fold, in testing order.
    std::vector<CEvaluatedSample> Fold(int fold) const;
    // Distinct fold numbers in the order they were added.
    std::vector<int> Folds() const;
};
