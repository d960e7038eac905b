/*
 * Spreads labelled samples over folds without separating near-duplicates. The constructor makes
 * the features, groups the samples into families from them and lets AssignFamilyFolds place those
 * families; the results are kept as one fold and one family number per sample index. Fold and
 * Split then turn a fold number into training and test lists. Because the tables go by index, they
 * fit the set as it was at construction, and inserting samples later puts them out of step.
 */
#include "GroupedFolds.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "NearDuplicateFamilies.h"
#include "SampleSet.h"

namespace {

// The label most members carry; on a tie the one met first.
int FamilyLabel(const std::vector<int>& family, const std::vector<int>& labels) {
    // The first pass finds the highest count, the second the first member whose label reaches it:
    // labels 1, -1, -1, 1 give 1.
    std::map<int, int> count;
    int most = 0;
    for (const int member : family) most = std::max(most, ++count[labels[member]]);
    for (const int member : family)
        if (count[labels[member]] == most) return labels[member];
    return 0;
}

}  // namespace

std::vector<int> AssignFamilyFolds(const std::vector<std::vector<int>>& families,
                                   const std::vector<int>& labels, int folds) {
    // Stays -1 for samples in no family, and for all of them when there are no folds.
    std::vector<int> foldOf(labels.size(), -1);
    if (folds <= 0) return foldOf;
    std::vector<std::size_t> order(families.size());
    std::iota(order.begin(), order.end(), 0);
    // Largest first: the big families are placed while the folds can still even them out.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // The sort is stable, so families of equal size keep their given order and the result is
        // repeatable.
        return families[a].size() > families[b].size();
    });
    std::map<int, std::vector<int>> byLabel;  // images of each label in each fold
    std::vector<int> total(static_cast<std::size_t>(folds), 0);
    for (const std::size_t f : order) {
        const std::vector<int>& family = families[f];
        if (family.empty()) continue;
        std::vector<int>& ofLabel = byLabel[FamilyLabel(family, labels)];
        ofLabel.resize(static_cast<std::size_t>(folds), 0);
        // Pairs compare by label count first, then by total, and the strict test leaves ties to
        // the lower fold. With two folds and families of 3, 2 and 2 images of one label, the first
        // goes to fold 0 and the others to fold 1, giving 3 and 4.
        int fold = 0;
        for (int k = 1; k < folds; ++k)
            if (std::pair(ofLabel[k], total[k]) < std::pair(ofLabel[fold], total[fold])) fold = k;
        for (const int member : family) {
            foldOf[member] = fold;
            auto& counts = byLabel[labels[member]];
            counts.resize(static_cast<std::size_t>(folds), 0);
            ++counts[fold];
            ++total[fold];
        }
    }
    return foldOf;
}

CGroupedFolds::CGroupedFolds(CSampleSet& set, int folds) {
    const int n = std::min<int>(set.m_nImages, static_cast<int>(set.m_labels.size()));
    std::vector<int> labelled;
    for (int s = 0; s < n; ++s)
        if (set.m_labels[s] != 0) labelled.push_back(s);
    // Must come before the grouping, which compares the prints kept with the features.
    set.EnsureFeatures(labelled);
    const auto families = NearDuplicateFamilies(set, labelled);
    m_nFamilies = static_cast<int>(families.size());
    // Family numbers are stored from 1, so that 0 can mean none.
    m_familyOf.assign(set.m_labels.size(), 0);
    for (std::size_t f = 0; f < families.size(); ++f) {
        m_nLargest = std::max(m_nLargest, static_cast<int>(families[f].size()));
        for (const int member : families[f]) m_familyOf[member] = static_cast<int>(f) + 1;
    }
    m_foldOf = AssignFamilyFolds(families, set.m_labels, folds);
}

int CGroupedFolds::FoldOf(int sample) const {
    return sample >= 0 && sample < static_cast<int>(m_foldOf.size()) ? m_foldOf[sample] : -1;
}

int CGroupedFolds::FamilyOf(int sample) const {
    return sample >= 0 && sample < static_cast<int>(m_familyOf.size()) ? m_familyOf[sample] : 0;
}

int CGroupedFolds::NearDuplicatesAcrossFolds(const CSampleSet& set) const {
    std::vector<std::pair<int, ImagePrint>> printed;  // fold, print
    for (int s = 0; s < static_cast<int>(m_foldOf.size()); ++s)
        if (FoldOf(s) >= 0 && set.IsLoaded(s))
            if (const auto& print = set.m_sampleFeatures[static_cast<std::size_t>(s)].print)
                printed.emplace_back(FoldOf(s), *print);
    int count = 0;
    // Counts a sample once however many copies it has elsewhere. The fold test comes first, which
    // spares the print comparison within a fold and keeps a sample from matching itself.
    for (const auto& one : printed)
        count += std::any_of(printed.begin(), printed.end(), [&](const auto& other) {
            return other.first != one.first && IsNearDuplicate(one.second, other.second);
        });
    return count;
}

SampleSplit CGroupedFolds::Fold(const CSampleSet& set, int fold) const {
    // Label groups in the order their labels first occur, as the positional split has them.
    return SplitGroups(GroupByLabel(set.m_labels, set.m_nImages,
                                    [this](int s) { return FoldOf(s) >= 0; }),
                       [this, fold](int s, long long, long long) { return FoldOf(s) == fold; });
}

int CGroupedFolds::Split(CSampleSet& set, int fold, SplitCounts& counts) const {
    const SampleSplit split = Fold(set, fold);
    counts = split.counts;
    return set.ApplySplit(split);
}
