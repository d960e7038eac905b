#pragma once
#include <memory>
#include <optional>
#include <string>

namespace cv {
class FileStorage;
class FileNode;
}

// What a learner says about one feature row.
struct LearnerVerdict {
    double score = 0.0;        // ranks images: higher is more likely spam
    float probability = 0.5f;  // probability of spam
    bool bSpam = false;        // the learner's own decision, at its default threshold
};

// The one rule by which every learner decides: spam when its score is above the threshold
// chosen for it, or by its own decision while none is.
inline bool IsSpamVerdict(const LearnerVerdict& verdict, const std::optional<double>& threshold) {
    return threshold ? verdict.score > *threshold : verdict.bSpam;
}

// One way of telling spam from normal images from feature rows. A row holds the colour
// vector (FEATURE_DIM values), the gradient vector (FEATURE_DIM values), then the values of
// any further feature kinds the learner was made for. Labels follow the sample labels: above
// 0 spam, below 0 normal, 0 neither.
class CLearner {
  public:
    virtual ~CLearner() = default;

    // Trains on `count` rows of `dim` floats; the arrays are only read. False when no model
    // could be made (one class only, no rows).
    virtual bool Train(int count, int dim, const float* const* rows, const int* labels) = 0;
    // The verdict on one row of the dimension trained with. Safe to call from several threads
    // at once on a trained learner.
    virtual LearnerVerdict Score(int dim, const float* row) const = 0;
    // Writes the model to `path`, replacing any file there in one step; false with the
    // system's reason in `error`.
    virtual bool Save(const std::string& path, std::string& error) const = 0;
    // Reads a model written by Save; false with the reason in `error`, the learner unchanged.
    virtual bool Load(const std::string& path, std::string& error) = 0;
    // The model into an open storage, as the keys of the current map: for a file that holds
    // more than the model. False with the reason when there is no model to write.
    virtual bool Write(cv::FileStorage& storage, std::string& error) const = 0;
    // Reads what Write wrote from `node`; the model must take rows of `dim` values. False with
    // the reason, the learner unchanged.
    virtual bool Read(const cv::FileNode& node, int dim, std::string& error) = 0;
};
