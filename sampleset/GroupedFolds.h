#pragma once
#include <vector>

#include "sampleset/SampleSplit.h"

class CSampleSet;

// The fold of each member of `families` (lists of indices into `labels`), so that a family
// never straddles two folds and every label value is spread as evenly as whole families allow.
// A family counts under the label most of its members carry (on a tie, the one its first such
// member carries) when its place is chosen; every member then counts under its own label.
// Families are placed largest first, each in the fold that holds the fewest of its label, then
// the fewest images, then the lowest. Indices in no family get -1.
std::vector<int> AssignFamilyFolds(const std::vector<std::vector<int>>& families,
                                   const std::vector<int>& labels, int folds);

// Folds of Cross Validation and of the comparison made of whole near-duplicate families
// (NearDuplicateFamilies.h) of the labelled samples.
class CGroupedFolds {
  public:
    // Groups the labelled samples of the set (decoding those whose features are not kept) and
    // places their families in `folds` folds.
    CGroupedFolds(CSampleSet& set, int folds);

    int Families() const { return m_nFamilies; }
    int Largest() const { return m_nLargest; }
    // The fold of a sample, -1 for one in none (unlabelled).
    int FoldOf(int sample) const;
    // The family of a sample, numbered from 1 in the order of their first members; 0 for one
    // in none (unlabelled).
    int FamilyOf(int sample) const;
    // How many samples have a near-duplicate (by print) among the samples of the other folds:
    // test images whose copies trained their fold. 0 while families hold.
    int NearDuplicatesAcrossFolds(const CSampleSet& set) const;

    // As CSampleSet::SplitSampleSet: fold `fold` tests, the others train; the lists come out
    // label group by label group, ascending within a group, and the error list is emptied.
    // Returns the number of training samples.
    int Split(CSampleSet& set, int fold, SplitCounts& counts) const;
    // That fold as a value, the set unchanged.
    SampleSplit Fold(const CSampleSet& set, int fold) const;

  private:
    std::vector<int> m_foldOf;    // by sample index
    std::vector<int> m_familyOf;  // by sample index
    int m_nFamilies = 0;
    int m_nLargest = 0;
};
