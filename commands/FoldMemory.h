#pragma once
#include <string>
#include <vector>

class CSampleSet;

// What a memory of each fold's training images (as Export Filter with --memory writes one)
// would have decided among that fold's test images, for Cross Validation and the comparison
// with --memory: the learners' figures stay their own.
struct FoldMemoryCount {
    int tested = 0;   // test images with a print
    int spam = 0;     // decided spam by the memory
    int normal = 0;   // decided normal by the memory
    int wrong = 0;    // of those, against their label

    // Counts the test images of one fold against a memory of its training images; samples
    // without a print (not decoded) are left out.
    void AddFold(const CSampleSet& set, const std::vector<int>& train, const std::vector<int>& test);
    std::string Line() const;
};
