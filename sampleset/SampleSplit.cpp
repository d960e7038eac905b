/*
 * Groups samples by label and then divides each group into training and testing, with a caller's
 * predicate deciding per sample. Working group by group lets that predicate use a position and
 * size that count one label only.
 */
#include "SampleSplit.h"

#include <algorithm>
#include <unordered_map>

LabelGroups GroupByLabel(const std::vector<int>& labels, int n,
                         const std::function<bool(int sample)>& take) {
    LabelGroups groups;
    std::unordered_map<int, std::size_t> slot;
    n = std::min<int>(n, static_cast<int>(labels.size()));
    for (int s = 0; s < n; ++s) {
        const int label = labels[static_cast<std::size_t>(s)];
        // Label 0 means unlabelled, so such a sample lands on neither side of a split.
        if (label == 0 || (take && !take(s))) continue;
        // The map holds each label's index in groups: labels 3, -1, 3 give group 0 with samples 0
        // and 2, and group 1 with sample 1.
        auto [it, added] = slot.try_emplace(label, groups.size());
        if (added) groups.push_back({label, {}});
        groups[it->second].second.push_back(s);
    }
    return groups;
}

SampleSplit SplitGroups(const LabelGroups& groups,
                        const std::function<bool(int sample, long long position,
                                                 long long size)>& testing) {
    SampleSplit split;
    for (const auto& [label, members] : groups) {
        const long long size = static_cast<long long>(members.size());
        for (long long p = 0; p < size; ++p) {
            const int s = members[static_cast<std::size_t>(p)];
            const bool bTest = testing(s, p, size);
            (bTest ? split.test : split.train).push_back(s);
            SplitCounts& c = split.counts;
            ++(bTest ? (label > 0 ? c.nTestSpam : c.nTestNormal)
                     : (label > 0 ? c.nTrainSpam : c.nTrainNormal));
        }
    }
    return split;
}
