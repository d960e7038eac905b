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
// further kind. The trees either live elsewhere (the sample set's, with their names and node
// files) or belong to the learner, their node files named from a prefix of its own.
class CTreesLearner : public CLearner {
  public:
    using Trees = std::array<CBoostingTree, kFeatureKinds>;

    // The trees' own names: "Color" and "Gradient".
    static const char* TreeName(int kind);

    // Works on `trees`, which must outlive the learner. `jobs` as CSampleSet::m_nJobs.
    CTreesLearner(Trees& trees, TreesRule rule, int jobs = 0);
    // Trees of its own whose node files are "<prefix>Color_BoostNode<n>.xml" and so on.
    CTreesLearner(const std::string& filePrefix, TreesRule rule, int jobs = 1);

    bool Train(int count, int dim, const float* const* rows, const int* labels) override;
    LearnerVerdict Score(int dim, const float* row) const override;
    // The node files stay where training wrote them; the file holds the names and class
    // fractions that the walk needs besides them.
    bool Save(const std::string& path, std::string& error) const override;
    bool Load(const std::string& path, std::string& error) override;

    // Both trees' answers on one row.
    struct TreeAnswers {
        std::array<float, kFeatureKinds> positive{};
        std::array<double, kFeatureKinds> score{};
    };
    TreeAnswers Answer(const float* row) const;
    // The verdict of a rule from the trees' answers. kBoth ranks by the smaller score.
    static LearnerVerdict Verdict(const TreeAnswers& answers, TreesRule rule);

    // Whether both roots trained in the last training.
    bool BothTrained() const;
    Trees& GetTrees() const { return *m_pTrees; }

  private:
    std::unique_ptr<Trees> m_ownTrees;
    Trees* m_pTrees = nullptr;
    TreesRule m_rule;
    int m_nJobs;
    std::string m_strPrefix;
};
