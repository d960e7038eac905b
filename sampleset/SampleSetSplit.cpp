#include <unordered_map>

#include "SampleSet.h"

int CSampleSet::SplitSampleSet(int low, int high, SplitCounts& counts) {
    m_trainIndices.clear();
    m_testIndices.clear();
    m_errorIndices.clear();
    if (low >= high) low = high;
    if (low < 0) low = 0;
    if (high > 100) high = 100;
    counts = SplitCounts{};

    // Groups by label value, in the order their labels first occur; members ascending.
    std::vector<std::pair<int, std::vector<int>>> groups;
    std::unordered_map<int, std::size_t> slot;
    const int n = std::min<int>(m_nImages, static_cast<int>(m_labels.size()));
    for (int c = 0; c < n; ++c) {
        const int label = m_labels[c];
        if (label == 0) continue;
        auto [it, added] = slot.try_emplace(label, groups.size());
        if (added) groups.push_back({label, {}});
        groups[it->second].second.push_back(c);
    }

    for (const auto& [label, members] : groups) {
        const long long size = static_cast<long long>(members.size());
        const long long lo = size * low / 100, hi = size * high / 100;
        for (long long p = 0; p < size; ++p) {
            const bool testing = lo <= p && p < hi;
            (testing ? m_testIndices : m_trainIndices).push_back(members[p]);
            int& count = testing ? (label > 0 ? counts.nTestSpam : counts.nTestNormal)
                                 : (label > 0 ? counts.nTrainSpam : counts.nTrainNormal);
            ++count;
        }
    }
    return static_cast<int>(m_trainIndices.size());
}
