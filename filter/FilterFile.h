#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ImageMemory.h"

class CLearner;

// A trained filter as one file: what a run needs to decide on images without the sample set
// it was trained on. The file is YAML in OpenCV's storage, gzip-compressed whatever its name
// (".zvf" by custom); a plain YAML file of the same content, as gunzip gives it, is read too.
// Keys: format and version, the learner, the row length, the feature settings, the threshold
// and its rule (with "over: folder" when its share is of a folder's normal images), the word
// scores (text kind), the model and a training summary.

// The tag that tells a filter file, and the highest version this program reads.
inline constexpr const char* kFilterFormat = "zorvane-filter";
inline constexpr int kFilterVersion = 1;
// A filter file, and what it unpacks to, may be no larger. The biggest real filter is an
// svm+layout+text: about 3.1 KB of text a support vector, so one of 3,000 training images is
// at most about 9.5 MB, even with every image a support vector. The trees grow slowly (0.9 MB
// on 200 images, 1.3 MB on 600) and cannot pass about 29 MB (30 node models of 100 weak
// trees of at most 63 nodes). Parsed, the text takes several times its size in memory.
inline constexpr std::size_t kMaxFilterBytes = std::size_t{32} << 20;
// The deepest nesting of a filter's YAML text, as the depth scan counts levels (indentation
// columns, sequence dashes and brackets): the trees' node models reach about 36.
inline constexpr std::size_t kMaxFilterNesting = 128;
// A memory holds no more prints of either kind, nor more sources: a print takes 97 bytes of
// text and its checks 16, so a full memory of both kinds unpacks to about 23 MB, within the
// size above.
inline constexpr int kMaxMemoryPrints = 100000;
inline constexpr int kMaxMemorySources = 10000;

// How one histogram kind bins its pixels.
struct FilterHistogram {
    std::vector<int> bins;    // per dimension
    std::vector<int> ranges;  // low and high per dimension
    int magnitude = 0;        // the edge magnitude threshold (gradient); 0 for colour
    bool operator==(const FilterHistogram&) const = default;
};

// The settings the rows of the filter were computed with; a program that computes rows in
// another way cannot use the filter.
struct FilterFeatures {
    int featureDim = 0;  // values of each histogram's vector
    FilterHistogram colour, gradient;
    int layoutDim = 0;  // 0: no layout kind
    // The text kind; textDim 0: none.
    int textDim = 0;
    std::string textLanguage;
    int textMaxSide = 0;
    int textDeadlineMs = 0;
    int wordVocabulary = 0;
    bool operator==(const FilterFeatures&) const = default;
};

// The folder of one's own images a filter's threshold was chosen on afterwards, for at most
// a share of its normal images blocked.
struct FilterThresholdFolder {
    std::string folder;
    int spam = 0;  // labelled images read
    int normal = 0;
    int blocked = 0;  // normal images above the threshold
};

// What the filter was trained on.
struct FilterTraining {
    int spam = 0;
    int normal = 0;
    std::string date;  // UTC, ISO 8601
    std::string sampleFolder;
    // Set when the threshold's share is of this folder's normal images, not of the training's.
    std::optional<FilterThresholdFolder> thresholdFolder;
    // Which of the folder's images trained it ("the user's split", "fold 5 of Cross
    // Validation", "all labelled images"); empty in files written before it was recorded.
    std::string trainedOn;
};

struct FilterContents {
    std::string learner;  // as named, "svm+layout"
    int dim = 0;          // values of a row
    FilterFeatures features;
    std::optional<double> threshold;     // none: the learner's own decision
    std::optional<double> thresholdFor;  // the share of normal training images it was chosen for
    std::optional<std::map<std::string, double>> words;  // the word scores of the text kind
    FilterTraining training;
    // The prints of known spam and normal images, decided before the learner; none in a
    // filter exported without it and in files written before it.
    std::optional<ImageMemory> memory;
};


// Writes the filter with `learner`'s model through a temporary file renamed over `path`; false
// with the reason.
bool WriteFilterFile(const std::string& path, const FilterContents& contents,
                     const CLearner& learner, std::string& error);

// Gives the learner a filter's model is read into, from the rest of the file; null with the
// reason when the program has no such learner or the contents do not fit it.
using FilterLearnerMaker =
    std::function<std::unique_ptr<CLearner>(const FilterContents& contents, std::string& error)>;

// Reads a filter file; null with the reason when it is no filter, is damaged, is of a newer
// version or holds no usable model. A filter file is input from strangers: sizes, counts,
// indices and nesting are checked before anything is allocated by them.
std::unique_ptr<CLearner> ReadFilterFile(const std::string& path, FilterContents& contents,
                                         const FilterLearnerMaker& make, std::string& error);
// The same from the file's bytes.
std::unique_ptr<CLearner> ReadFilterBytes(std::string_view bytes, FilterContents& contents,
                                          const FilterLearnerMaker& make, std::string& error);
