#pragma once
#include <array>
#include <memory>
#include <string>

#include "classifier/BoostingTree.h"
#include "classifier/Learner.h"
#include "features/FeatureKind.h"

// How the two trees decide.
enum class TreesRule {
    kBoth,  // spam only when both trees' positive probabilities exceed 0.5
    kSum,   // spam when colour score + gradient score > 0, on their unclamped scores
};

// The colour and the gradient boosting tree as one learner: the colour tree sees the first
// FEATURE_DIM values of a row, the gradient tree the next FEATURE_DIM, and neither sees any
// further kind. The trees live elsewhere, with their names and node files: the sample set's,
// or scratch trees of a fold. Learners of both rules may share the same trees.
class CTreesLearner : public CLearner {
  public:
    using Trees = std::array<CBoostingTree, kFeatureKinds>;

    // The trees' own names: "Color" and "Gradient".
    static const char* TreeName(int kind);
    // Names scratch trees so that their node files are "<prefix>Color_BoostNode<n>.xml" and so on.
    static void NameTrees(Trees& trees, const std::string& prefix);

    // Works on `trees`, which must outlive the learner; a tree without a name takes its own
    // (TreeName). `jobs` as CSampleSet::m_nJobs.
    CTreesLearner(Trees& trees, TreesRule rule, int jobs = 0);

    bool Train(int count, int dim, const float* const* rows, const int* labels) override;
    LearnerVerdict Score(int dim, const float* row) const override;
    // The node files stay where training wrote them; the file holds the names and class
    // fractions that the walk needs besides them.
    bool Save(const std::string& path, std::string& error) const override;
    bool Load(const std::string& path, std::string& error) override;
    bool Write(cv::FileStorage& storage, std::string& error) const override;
    bool Read(const cv::FileNode& node, int dim, std::string& error) override;

    // Both trees' answers on one row.
    struct TreeAnswers {
        std::array<float, kFeatureKinds> positive{};
        std::array<double, kFeatureKinds> score{};
    };
    TreeAnswers Answer(const float* row) const;
    // The verdict of this learner's rule from the trees' answers. kBoth ranks by the smaller
    // score.
    LearnerVerdict Verdict(const TreeAnswers& answers) const;
    // One tree's own decision: spam when its positive probability exceeds 0.5.
    static bool TreeSaysSpam(float positive) { return positive > 0.5f; }

    // Whether both roots trained in the last training.
    bool BothTrained() const;

  private:
    Trees* m_pTrees = nullptr;
    TreesRule m_rule;
    int m_nJobs;
};
