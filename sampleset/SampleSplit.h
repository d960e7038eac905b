#pragma once
#include <functional>
#include <utility>
#include <vector>

// Counts of one split: training and testing, spam (label > 0) and normal (label < 0).
struct SplitCounts {
    int nTrainSpam = 0;
    int nTrainNormal = 0;
    int nTestSpam = 0;
    int nTestNormal = 0;
};

// One split of the labelled samples into training and testing, as a value: making one leaves
// the set alone, so that evaluations on folds need not borrow the user's split. The lists come
// label group by label group (in the order labels first occur), ascending within a group.
struct SampleSplit {
    std::vector<int> train;
    std::vector<int> test;
    SplitCounts counts;
};

// The labelled samples among the first `n` of `labels` by label value, in the order their
// labels first occur, members ascending; `take` leaves samples out.
using LabelGroups = std::vector<std::pair<int, std::vector<int>>>;
LabelGroups GroupByLabel(const std::vector<int>& labels, int n,
                         const std::function<bool(int sample)>& take = {});

// The split in which `testing(sample, position in its group, group size)` picks the testing
// samples.
SampleSplit SplitGroups(const LabelGroups& groups,
                        const std::function<bool(int sample, long long position,
                                                 long long size)>& testing);
