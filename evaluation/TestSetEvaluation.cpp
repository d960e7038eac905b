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
    for (int k = 0; k < nKinds && k < kFeatureKinds; ++k) {
        const float decision = CTreesLearner::TreeSaysSpam(positive[k]) ? 1.0f : -1.0f;
        if (decision * static_cast<float>(label) >= 0) continue;
        if (label < 0) ++counts.wrongBlockByKind[k];
        if (label > 0) ++counts.missSpamByKind[k];
    }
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
            set.DropCurrentImage();
            continue;
        }
        set.SetCurrentSample(s);
        if (label > 0) ++counts.nSpam;
        if (label < 0) ++counts.nNormal;
        float positive[2] = {0.0f, 0.0f};
        SampleScore answer{s, label};
        answer.decision =
            ClassifyFeatures(set, set.GetFeatures(s), true, positive, answer.score.data());
        answer.positive = {positive[0], positive[1]};
        if (decider)
            answer.decision = decider(answer);
        else
            answer.learnerScore = trees.Verdict({answer.positive, answer.score}).score;
        const float decision = answer.decision;
        ++counts.nTested;
        if (decision * static_cast<float>(label) >= 0) {
            ++counts.nCorrect;
        } else {
            if (label < 0) ++counts.nWrongBlock;
            if (label > 0) ++counts.nMissSpam;
            set.m_errorIndices.push_back(s);
        }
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
        std::fprintf(file, "%4d %2d\n", s, set.GetLabel(s));
        std::fprintf(file, "%s,cname\n", zv::PathToNarrow(set.GetFileName(s)).c_str());
    }
    zv::CloseTextFile(file, kName, set.m_pWriteFailures);
}
