/*
 * Runs the testing images of a sample set through the trees, tallies the answers against their
 * labels and logs the mistakes. EvaluateTestSet passes each loaded sample's features to
 * ClassifyFeatures, lets an optional decider replace the verdict, and leaves the misjudged samples
 * in m_errorIndices. WriteErrorSet reports that list, so it needs an evaluation to have run first.
 */
#include "TestSetEvaluation.h"

#include <cstdio>
#include <ctime>

#include "ClassifyImage.h"
#include "classifier/TreesLearner.h"
#include "platform/TextCodec.h"
#include "platform/TimeStamp.h"
#include "platform/WriteFailures.h"
#include "sampleset/SampleSet.h"

namespace {

void CountKinds(const float positive[2], int label, int nKinds, TestCounts& counts) {
    // Judges each tree by its own probability, so a decider's verdict never changes these counts.
    for (int k = 0; k < nKinds && k < kFeatureKinds; ++k)
        counts.byKind[static_cast<std::size_t>(k)].Add(label,
                                                       CTreesLearner::TreeSaysSpam(positive[k]));
}

}  // namespace

bool EvaluateTestSet(CSampleSet& set, TestCounts& counts, std::vector<SampleScore>* scores,
                     const std::function<void(int, int)>& progress, const TreeDecider& decider) {
    set.m_errorIndices.clear();
    counts = TestCounts{};
    if (scores) scores->clear();
    const int total = static_cast<int>(set.m_testIndices.size());
    int done = 0;
    set.EnsureFeatures(set.m_testIndices);
    // The trees by their rule, for the score that ranks by it.
    const CTreesLearner trees(set.m_trees, TreesRule::kBoth);
    for (const int s : set.m_testIndices) {
        if (progress) progress(done++, total);
        set.m_nCurrentImage = s;
        const int label = set.GetLabel(s);
        // Each image is named the current one as it is tested, and decoded only if shown.
        if (!set.IsLoaded(s)) {
            // A sample that is not loaded is left out of the counts, the scores and the error
            // list, though progress still counts it.
            set.DropCurrentImage();
            continue;
        }
        set.SetCurrentSample(s);
        float positive[2] = {0.0f, 0.0f};
        SampleScore answer{s, label};
        answer.decision =
            ClassifyFeatures(set, set.GetFeatures(s), true, positive, answer.score.data());
        answer.positive = {positive[0], positive[1]};
        // The decider finds the trees' verdict in answer.decision; its return value then replaces
        // it.
        if (decider)
            answer.decision = decider(answer);
        else
            answer.learnerScore = trees.Verdict({answer.positive, answer.score}).score;
        const bool bSpam = answer.decision > 0;
        counts.all.Add(label, bSpam);
        // Label 0 never counts as an error; label -1 with decision +1 gives true != false and is
        // listed.
        if (label != 0 && bSpam != (label > 0)) set.m_errorIndices.push_back(s);
        CountKinds(positive, label, set.m_nFeatureKinds, counts);
        if (scores) scores->push_back(answer);
    }
    if (progress) progress(total, total);
    return true;
}

void WriteErrorSet(const CSampleSet& set) {
    static const std::string kName = "ErrorSet.txt";
    std::FILE* file = zv::OpenTextFile(set.WorkFile(kName), "a", set.m_pWriteFailures);
    if (file == nullptr) return;
    std::fprintf(file, "Error Set of image names at %s \n",
                 zv::FormatTimeStamp(std::time(nullptr)).c_str());
    for (const int s : set.m_errorIndices) {
        // Sample 7 with label -1 gives "   7 -1", followed by its name on the next line.
        std::fprintf(file, "%4d %2d\n", s, set.GetLabel(s));
        std::fprintf(file, "%s,cname\n", zv::PathToNarrow(set.GetFileName(s)).c_str());
    }
    zv::CloseTextFile(file, kName, set.m_pWriteFailures);
}
