#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/ImagePrint.h"

class CSampleSet;

// One item to group: its print when it was decoded, and the mail message it came in (empty
// when it came in none).
struct FamilyItem {
    std::optional<ImagePrint> print;
    std::string message;
};

// Near-duplicate families of the items, as lists of item positions (ascending, families in the
// order of their first member): items whose prints are near-duplicates (IsNearDuplicate: a
// re-encode, rescale, crop, shift, light change or noise of one picture) or that came in the
// same message are one family, and so is everything linked through a chain of such pairs.
std::vector<std::vector<int>> GroupFamilies(const std::vector<FamilyItem>& items);

// The families of these samples of the set, as sample indices: by the prints kept from their
// decode and by the message ids of the folder's mail-sources file. The samples must have
// their features made (EnsureFeatures); one that did not load is a family of its own unless
// its message joins it to others.
std::vector<std::vector<int>> NearDuplicateFamilies(const CSampleSet& set,
                                                    const std::vector<int>& samples);
