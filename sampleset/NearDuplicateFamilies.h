#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CSampleSet;

// Two images whose perceptual hashes differ in at most this many of 64 bits are taken as
// near-duplicates. Measured on 92 distinct photographs (the wallpaper packages) and variants of
// each: JPEG re-encodes at quality 40, half-size copies and added noise lie at 0-5 bits (a few
// flat graphics excepted), a 2 % shift or 5 % crop at about 9 (half of them within 8);
// distinct photographs at 9 and more but for 16 of 4,186 pairs, flat graphics or copies of
// one wallpaper. On a generated set of 1,500, 8 bits gives 1,256 families, the largest 91
// images (plain document pages, which hash alike); 10 bits chains them into 139 and 12 into
// 211. Spam of one campaign varies its text and layout more than a hash tolerates: only
// messages group those.
inline constexpr int kNearDuplicateBits = 8;

// One item to group: its hash when it was decoded, and the mail message it came in (empty
// when it came in none).
struct FamilyItem {
    std::optional<std::uint64_t> hash;
    std::string message;
};

// Near-duplicate families of the items, as lists of item positions (ascending, families in the
// order of their first member): items within `maxBits` of each other or from the same
// message are one family, and so is everything linked through a chain of such pairs.
std::vector<std::vector<int>> GroupFamilies(const std::vector<FamilyItem>& items,
                                            int maxBits = kNearDuplicateBits);

// The families of these samples of the set, as sample indices: by the hashes kept from their
// decode and by the message ids of the folder's mail-sources file. The samples must have
// their features made (EnsureFeatures); one that did not load is a family of its own unless
// its message joins it to others.
std::vector<std::vector<int>> NearDuplicateFamilies(const CSampleSet& set,
                                                    const std::vector<int>& samples);
