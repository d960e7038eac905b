#pragma once
#include <cstdint>
#include <string>

#include "DecisionPolicy.h"

class CSampleSet;

// What a trained classifier was trained on: which sample set (named, and fingerprinted by its
// file names so that another list under the same name is told apart), which of its images
// (the user's split, or one fold of Cross Validation), how many, when; or the filter file it
// was read from. The workbench refuses to decide with a classifier that belongs to another set.
struct TrainingProvenance {
    enum class Source { kNone, kSplit, kFold, kFilter };
    Source source = Source::kNone;
    std::string set;               // the sample folder and pattern
    // The set's images then, and a fingerprint of their names in order.
    int images = 0;
    std::uint64_t fingerprint = 0;
    int fold = 0;                  // kFold: the fold, from 1
    bool bAllImages = false;       // kSplit: every labelled image trained (split=all)
    int spam = 0, normal = 0;      // training images
    std::string when;              // UTC, ISO 8601
    std::string filter;            // kFilter: the file

    bool IsTrained() const { return source != Source::kNone; }
    bool IsFold() const { return source == Source::kFold; }
    // "the user's split", "all labelled images", "fold 5 of Cross Validation", "filter file F".
    std::string SplitText() const;
    // One line naming the classifier: learner, rule and threshold, and what it was trained on.
    std::string Describe(const DecisionPolicy& policy, const std::optional<double>& threshold) const;
};

// The name a sample set goes by: its folder and pattern (a document's samples are in its
// folder; saving the document under another name leaves the set what it was).
std::string SampleSetName(const CSampleSet& set);
// A fingerprint of the names of the set's first `images` files, in order.
std::uint64_t SampleSetFingerprint(const CSampleSet& set, int images);

// Why the classifier of `trained` may not decide on `set`; empty when it may (always, for a
// filter file).
std::string StaleReason(const TrainingProvenance& trained, const CSampleSet& set);

// The refusal to export a classifier of one fold of Cross Validation.
std::string FoldExportRefusal(const TrainingProvenance& trained);
