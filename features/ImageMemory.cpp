#include "features/ImageMemory.h"

#include <limits>

namespace {

// The shape's squared distance when the prints are near-duplicates, else none (-1).
int JoinDistance(const ImagePrint& a, const ImagePrint& b) {
    if (!IsNearDuplicate(a, b)) return -1;
    int sum = 0;
    for (std::size_t i = 0; i < a.shape.size(); ++i) {
        const int d = a.shape[i] - b.shape[i];
        sum += d * d;
    }
    return sum;
}

int Nearest(const std::vector<ImagePrint>& known, const ImagePrint& print) {
    int best = std::numeric_limits<int>::max();
    for (const ImagePrint& k : known)
        if (const int d = JoinDistance(print, k); d >= 0 && d < best) best = d;
    return best;
}

}  // namespace

ImageMemory::Match ImageMemory::Find(const ImagePrint& print) const {
    const int toSpam = Nearest(spam, print);
    const int toNormal = Nearest(normal, print);
    if (toNormal == std::numeric_limits<int>::max() && toSpam == toNormal) return Match::kNone;
    return toNormal <= toSpam ? Match::kNormal : Match::kSpam;
}
