/*
 * Splits the labelled samples by their percentage position within each label group, either as a
 * value or stored in the set.
 */
#include "SampleSet.h"

SampleSplit CSampleSet::PositionalFold(int low, int high) const {
    if (low >= high) low = high;
    if (low < 0) low = 0;
    if (high > 100) high = 100;
    return SplitGroups(GroupByLabel(m_labels, m_nImages),
                       [low, high](int, long long p, long long size) {
                           // Integer division rounds down: 7 members with 20 to 50 give positions
                           // 1 and 2. Adjoining ranges therefore neither overlap nor leave gaps.
                           return size * low / 100 <= p && p < size * high / 100;
                       });
}

int CSampleSet::ApplySplit(const SampleSplit& split) {
    m_trainIndices = split.train;
    m_testIndices = split.test;
    m_errorIndices.clear();
    return static_cast<int>(m_trainIndices.size());
}

int CSampleSet::SplitSampleSet(int low, int high, SplitCounts& counts) {
    const SampleSplit split = PositionalFold(low, high);
    counts = split.counts;
    return ApplySplit(split);
}
