/*
 * Groups samples that should stay together. NearDuplicateFamilies gathers a print and a message id
 * for each sample, GroupFamilies joins the items in a union-find, first by print and then by
 * message, and the resulting positions are turned back into sample indices. Links add up: if 2 and
 * 4 look alike and 0 and 2 share a message, then 0, 2 and 4 are one family.
 */
#include "NearDuplicateFamilies.h"

#include <filesystem>
#include <map>
#include <numeric>

#include "MailSources.h"
#include "SampleSet.h"
#include "platform/TextCodec.h"

namespace {

// Union-find over item positions; the smaller position becomes the root, so that a family's
// root is its first member.
class CDisjointSets {
  public:
    // Each item starts as its own root.
    explicit CDisjointSets(std::size_t n) : m_parent(n) {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    // Shortens the path as it climbs, pointing items at their grandparents, so later lookups take
    // fewer steps.
    int Find(int i) {
        while (m_parent[i] != i) i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    void Join(int a, int b) {
        a = Find(a);
        b = Find(b);
        if (a != b) m_parent[std::max(a, b)] = std::min(a, b);
    }

  private:
    std::vector<int> m_parent;
};

}  // namespace

std::vector<std::vector<int>> GroupFamilies(const std::vector<FamilyItem>& items) {
    const int n = static_cast<int>(items.size());
    CDisjointSets sets(items.size());
    for (int i = 0; i < n; ++i) {
        if (!items[i].print) continue;
        // Tests pairs of printed items, so the work grows with the square of their number; pairs
        // already in one family skip the print comparison.
        for (int j = i + 1; j < n; ++j)
            if (items[j].print && sets.Find(i) != sets.Find(j) &&
                IsNearDuplicate(*items[i].print, *items[j].print))
                sets.Join(i, j);
    }
    std::map<std::string, int> firstOfMessage;
    for (int i = 0; i < n; ++i) {
        if (items[i].message.empty()) continue;
        // The first item of a message stands for it, and later ones are joined to that item.
        const auto [it, added] = firstOfMessage.try_emplace(items[i].message, i);
        if (!added) sets.Join(it->second, i);
    }
    std::vector<std::vector<int>> families;
    // Roots are smallest members, so walking upwards numbers families by first member and fills
    // each in ascending order.
    std::vector<int> familyOfRoot(items.size(), -1);
    for (int i = 0; i < n; ++i) {
        const int root = sets.Find(i);
        if (familyOfRoot[root] < 0) {
            familyOfRoot[root] = static_cast<int>(families.size());
            families.emplace_back();
        }
        families[familyOfRoot[root]].push_back(i);
    }
    return families;
}

std::vector<std::vector<int>> NearDuplicateFamilies(const CSampleSet& set,
                                                    const std::vector<int>& samples) {
    const auto messages = ReadMailMessages(zv::PathToNarrow(set.m_strFolder));
    std::vector<FamilyItem> items(samples.size());
    for (std::size_t p = 0; p < samples.size(); ++p) {
        const int s = samples[p];
        // A sample that did not load keeps an empty print and can be joined by its message alone.
        if (set.IsLoaded(s)) items[p].print = set.m_sampleFeatures[static_cast<std::size_t>(s)].print;
        const auto message = messages.find(zv::PathToNarrow(set.GetFileName(s)));
        if (message != messages.end()) items[p].message = message->second;
    }
    std::vector<std::vector<int>> families = GroupFamilies(items);
    for (auto& family : families)
        for (int& member : family) member = samples[static_cast<std::size_t>(member)];
    return families;
}
