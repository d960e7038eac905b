#pragma once
#include <string>
#include <vector>

#include "features/ImagePrint.h"

// Where a group of a memory's prints came from: the training images of the filter, or a
// teaching of spam or normal images from a path.
struct MemorySource {
    std::string kind;  // "training", "learn-spam" or "learn-normal"
    std::string from;  // the sample folder or the path taught
    int spam = 0;      // prints it added
    int normal = 0;
    std::string date;  // UTC, ISO 8601
    bool operator==(const MemorySource&) const = default;
};

// A filter's memory of known images: the prints of spam and normal images it has seen, so that
// a re-sent near-duplicate is decided by what it is a copy of before any learner scores it.
struct ImageMemory {
    enum class Match { kNone, kSpam, kNormal };

    std::vector<ImagePrint> spam;
    std::vector<ImagePrint> normal;
    std::vector<MemorySource> sources;
    // What its prints are of: a memory written before prints of the content has prints of
    // the whole picture, and an image is looked up in it by such a print.
    PrintFrame frame = PrintFrame::kContent;

    // The print of an image as this memory keeps them.
    std::optional<ImagePrint> PrintOf(const cv::Mat& image) const { return MakeImagePrint(image, frame); }

    // Which known image the print is a copy of (IsKnownCopy): the nearest of those it joins
    // (by the shape's distance), a normal one on a tie, so that an image taught as normal
    // passes even where spam like it is known. Every print is compared: MemoryLookup finds
    // the same, faster.
    Match Find(const ImagePrint& print) const;
    bool operator==(const ImageMemory&) const = default;
};

// A memory laid out for look-ups: the prints of each kind in one block, ordered by their
// spread, so that a look-up compares only those whose spread may join the image's (a third
// to a half of them) and reads them in order. It finds what ImageMemory::Find finds.
class CMemoryLookup {
  public:
    explicit CMemoryLookup(const ImageMemory& memory);
    ImageMemory::Match Find(const ImagePrint& print) const;

  private:
    struct Kind {
        std::vector<ImagePrint> prints;  // ascending by spread, at least kMinSpread
        std::vector<double> spreads;     // the same, to search
        int Nearest(const ImagePrint& print) const;
    };
    Kind m_spam, m_normal;
};
