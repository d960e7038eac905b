/*
 * Decides whether a print is a copy of a known spam or normal image. Both look-ups take the
 * nearest joined print of each kind and let Choose settle between the two distances; CMemoryLookup
 * first narrows the candidates by spread. It works on its own copy of the prints, so later
 * additions to the memory need a new lookup.
 */
#include "features/ImageMemory.h"

#include <algorithm>
#include <limits>

namespace {

// Stands for "no print joined"; as the largest int it loses to any real distance in std::min.
constexpr int kNone = std::numeric_limits<int>::max();

int Nearest(const std::vector<ImagePrint>& known, const ImagePrint& print) {
    int best = kNone;
    for (const ImagePrint& k : known)
        if (IsKnownCopy(k, print)) best = std::min(best, ShapeDistance(print, k));
    return best;
}

ImageMemory::Match Choose(int toSpam, int toNormal) {
    if (toNormal == kNone && toSpam == kNone) return ImageMemory::Match::kNone;
    return toNormal <= toSpam ? ImageMemory::Match::kNormal : ImageMemory::Match::kSpam;
}

double Spread(const ImagePrint& print) { return std::max<double>(print.spread, kMinSpread); }

}  // namespace

ImageMemory::Match ImageMemory::Find(const ImagePrint& print) const {
    return Choose(Nearest(spam, print), Nearest(normal, print));
}

CMemoryLookup::CMemoryLookup(const ImageMemory& memory) {
    for (auto [kind, from] : {std::pair{&m_spam, &memory.spam}, {&m_normal, &memory.normal}}) {
        kind->prints = *from;
        std::stable_sort(kind->prints.begin(), kind->prints.end(),
                         [](const ImagePrint& a, const ImagePrint& b) { return Spread(a) < Spread(b); });
        // Filled after the sort, so that spreads[i] belongs to prints[i].
        for (const ImagePrint& p : kind->prints) kind->spreads.push_back(Spread(p));
    }
}

// Every rule joins spreads at most kMaxSpreadRatio apart (over the floor), so the others
// cannot join.
int CMemoryLookup::Kind::Nearest(const ImagePrint& print) const {
    const double spread = Spread(print);
    // A spread of 30 searches 20 to 45; one of 3 counts as 8 and searches 5.33 to 12. The small
    // margin keeps rounding from dropping a print exactly on the limit.
    const auto first = std::lower_bound(spreads.begin(), spreads.end(), spread / kMaxSpreadRatio - 1e-9);
    const auto last = std::upper_bound(first, spreads.end(), spread * kMaxSpreadRatio + 1e-9);
    int best = kNone;
    for (auto i = static_cast<std::size_t>(first - spreads.begin());
         i < static_cast<std::size_t>(last - spreads.begin()); ++i)
        if (IsKnownCopy(prints[i], print)) best = std::min(best, ShapeDistance(print, prints[i]));
    return best;
}

ImageMemory::Match CMemoryLookup::Find(const ImagePrint& print) const {
    return Choose(m_spam.Nearest(print), m_normal.Nearest(print));
}
