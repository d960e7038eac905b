#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classifier/LearnerName.h"

// A column of the rows that is learnt from labelled rows themselves (the text kind's word
// score). `fit` is given the training positions of one training and returns the column's value
// for any position; the rows hold a placeholder there.
struct FittedColumn {
    int index = -1;
    std::function<std::function<float(int position)>(const std::vector<int>& train)> fit;
};

// A labelled set as learners take it: one row per sample, all of one dimension.
struct LearnerRows {
    int dim = 0;
    std::vector<const float*> rows;
    std::vector<int> labels;
    // When set, every training fits the column on its own training positions and sees it
    // filled from that fit, in its training rows and in the rows it scores: the rows a
    // training does not learn from never shape it.
    std::optional<FittedColumn> fitted;
};

// Training and testing positions (into LearnerRows) of one fold.
struct FoldSplit {
    std::vector<int> train;
    std::vector<int> test;
};

// Inner folds for choosing a threshold on training data: the positions of each label group, in
// order, are dealt to the folds in turn. Two: every training row is scored once, by a model of
// half the rows, for about the cost of one more training (the SVM's search and the boosting
// grow faster than the rows); a third fold would add a third of the comparison's time.
constexpr int kInnerFolds = 2;
std::vector<FoldSplit> InnerFolds(const std::vector<int>& labels, int folds = kInnerFolds);

// The lowest threshold (block when score > threshold) that blocks at most maxFalseBlock of the
// normal samples among the scores. Ties never let more through than allowed. Nothing when
// there are no normal samples.
std::optional<double> ChooseThreshold(const std::vector<double>& scores,
                                      const std::vector<int>& labels, double maxFalseBlock);

// Learners evaluated on the same folds. Learners that share a training (trees and trees-sum)
// are trained once. Everything that is independent runs on `jobs` threads.
struct FoldOutcome {
    // Per learner, per fold: the verdict on each test position, in the split's order.
    std::vector<std::vector<std::vector<LearnerVerdict>>> verdicts;
    // Per learner, per fold, per asked rate: the threshold chosen on the fold's training rows,
    // from the scores that the inner folds' models give the rows they did not see (nothing
    // when no rate was asked, no normal row was scored or an inner model did not train).
    std::vector<std::vector<std::vector<std::optional<double>>>> thresholds;
    // Per learner: seconds its trainings and scorings took, added over its jobs.
    std::vector<double> seconds;
    // Per learner, per fold: whether the learner could be trained.
    std::vector<std::vector<bool>> trained;
    // Trainings run and planned; fewer run only when a stop was asked.
    int trainingsDone = 0;
    int trainingsTotal = 0;
    bool bStopped = false;
};

// Progress, counted in trainings, and a stop request that ends the run before its next
// training starts. Progress is never reported from two threads at once.
struct FoldRunControl {
    std::function<void(int done, int total)> progress;
    const std::atomic<bool>* stop = nullptr;
};

// `rowsOf(learner)` gives the rows for that learner's kinds. `scratch` is a folder for the
// node files of trees trained here; the caller removes it. An empty one throws
// std::invalid_argument.
FoldOutcome EvaluateOnFolds(const std::vector<LearnerSpec>& learners,
                            const std::function<const LearnerRows&(const LearnerSpec&)>& rowsOf,
                            const std::vector<FoldSplit>& folds, const std::vector<double>& rates,
                            const std::string& scratch, int jobs,
                            const FoldRunControl& control = {});
