/*
 * Puts into words what a classifier was trained on, and decides whether it still fits the sample
 * set at hand. The fingerprint taken of a set's file names is compared later with that of the
 * current set. The two refusal functions return an empty string for consent and otherwise a reason
 * to show.
 */
#include "Provenance.h"

#include "features/text/Fnv1a.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "sampleset/SampleSet.h"

std::string TrainingProvenance::SplitText() const {
    switch (source) {
        case Source::kSplit:
            return bAllImages ? "all labelled images" : "the user's split";
        case Source::kFold:
            return zv::StrPrintf("fold %d of Cross Validation", fold);
        case Source::kFilter:
            return "filter file " + filter;
        case Source::kNone:
            break;
    }
    return "nothing";
}

std::string TrainingProvenance::Describe(const DecisionPolicy& policy,
                                         const std::optional<double>& threshold) const {
    if (!IsTrained()) return "no classifier trained";
    std::string text = policy.learner.strName;
    if (policy.IsTreesRule())
        text += " by their own rule";
    else if (threshold)
        text += zv::StrPrintf(" at threshold %.6g", *threshold);
    else
        text += " at its own threshold";
    // The rate is stored as a share and shown in percent: 0.01 gives "at most 1 %".
    if (policy.maxFalseBlock)
        text += zv::StrPrintf(" (at most %.4g %% of normal training images blocked)",
                              *policy.maxFalseBlock * 100.0);
    if (source == Source::kFilter) text += ", from filter file " + filter;
    text += zv::StrPrintf(", trained on %d spam and %d normal images", spam, normal);
    if (!set.empty()) text += " of " + set;
    // A filter's file was already named above, so SplitText would only repeat it.
    if (source != Source::kFilter) text += " (" + SplitText() + ")";
    return text;
}

std::string SampleSetName(const CSampleSet& set) {
    return zv::PathToNarrow(set.Folder()) + zv::PathToNarrow(set.Pattern());
}

std::uint64_t SampleSetFingerprint(const CSampleSet& set, int images) {
    std::string names;
    // The newline keeps names apart, so that "ab", "c" and "a", "bc" give different texts to hash.
    for (int i = 0; i < images && i < set.Count(); ++i)
        names += zv::PathToNarrow(set.GetFileName(i)) + '\n';
    return zv::Fnv1aHash(names);
}

std::string StaleReason(const TrainingProvenance& trained, const CSampleSet& set) {
    // An untrained classifier also gets an empty answer, so whether one is trained must be asked
    // separately.
    if (trained.source == TrainingProvenance::Source::kFilter || !trained.IsTrained()) return {};
    // The count is needed as well: if 100 images were trained on and 20 are appended, the first
    // 100 names still give the same fingerprint. The set's name is not compared.
    if (set.Count() == trained.images &&
        SampleSetFingerprint(set, trained.images) == trained.fingerprint)
        return {};
    return "the trained classifier belongs to another sample set (" + trained.set +
           "); train again on this one";
}

std::string FoldExportRefusal(const TrainingProvenance& trained) {
    if (!trained.IsFold()) return {};
    return zv::StrPrintf(
        "the trained classifier is fold %d's of Cross Validation; train again to export it",
        trained.fold);
}
