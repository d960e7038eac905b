/*
 * Runs a colour tree and a gradient tree as one learner over rows that hold both feature blocks
 * one after the other. Train and Answer give each tree its block; Verdict joins the two answers by
 * the sum of scores or by the agreement of both. The trees belong to the caller and are changed in
 * place. Save and Load keep only names, flags and class fractions, while Write and Read also carry
 * the model of each node, so that the stored learner can do without node files.
 */
#include "classifier/TreesLearner.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "classifier/ModelStorage.h"
#include "classifier/NodeModel.h"
#include "classifier/ScoreToProbabilities.h"
#include "platform/ParallelJobs.h"

namespace {

// The tree's class fractions as a matrix of its own, one row a node.
cv::Mat FractionsMat(const CBoostingTree& tree) {
    // cv::Mat takes no pointer to const, hence the cast; clone copies the values, so the result
    // does not point into the tree.
    return cv::Mat(CBoostingTree::kNodeCount, 2, CV_32F,
                   const_cast<float*>(&tree.m_classFractions[0][0]))
        .clone();
}

}  // namespace

const char* CTreesLearner::TreeName(int kind) {
    // The names are also keys in the stored files: with others, files already written could not be
    // read.
    return kind == kColorFeature ? "Color" : "Gradient";
}

void CTreesLearner::NameTrees(Trees& trees, const std::string& prefix) {
    for (int k = 0; k < kFeatureKinds; ++k) trees[k].m_szName = prefix + TreeName(k);
}

// Keeps a pointer only, so the trees must outlive the learner.
CTreesLearner::CTreesLearner(Trees& trees, TreesRule rule, int jobs)
    : m_pTrees(&trees), m_rule(rule), m_nJobs(jobs) {}

bool CTreesLearner::Train(int count, int dim, const float* const* rows, const int* labels) {
    if (dim < kFeatureKinds * FEATURE_DIM || count < 0) return false;
    Trees& trees = *m_pTrees;
    // A name set earlier, for instance by NameTrees, is kept.
    for (int k = 0; k < kFeatureKinds; ++k)
        if (trees[k].m_szName.empty()) trees[k].m_szName = TreeName(k);

    // Each tree reads its own part of the rows, in place.
    std::array<std::vector<const float*>, kFeatureKinds> parts;
    for (int k = 0; k < kFeatureKinds; ++k) {
        parts[k].resize(static_cast<std::size_t>(count));
        // With k = 1 the pointer starts FEATURE_DIM values into the row; nothing is copied, so the
        // rows must stay alive while the trees train.
        for (int i = 0; i < count; ++i) parts[k][i] = rows[i] + k * FEATURE_DIM;
    }
    // The trees write different files, so they train at once; within a tree, a node's two
    // subtrees take whatever threads are spare.
    zv::CJobSlots jobSlots(zv::ResolveJobCount(m_nJobs) - 1);
    auto train = [&](int k) {
        CBoostingTree& tree = trees[k];
        tree.SetJobSlots(&jobSlots);
        tree.m_bTrained = tree.Train(1, count, FEATURE_DIM, labels, parts[k].data());
        // jobSlots ends with this call, so the pointer to it is withdrawn.
        tree.SetJobSlots(nullptr);
    };
    zv::RunPair(
        &jobSlots, [&] { train(kColorFeature); }, [&] { train(kGradientFeature); });
    return BothTrained();
}

bool CTreesLearner::BothTrained() const {
    return (*m_pTrees)[kColorFeature].m_bTrained && (*m_pTrees)[kGradientFeature].m_bTrained;
}

CTreesLearner::TreeAnswers CTreesLearner::Answer(const float* row) const {
    TreeAnswers answers;
    for (int k = 0; k < kFeatureKinds; ++k) {
        float negative = 0.0f;
        (*m_pTrees)[k].PredictWithScore(FEATURE_DIM, row + k * FEATURE_DIM, answers.positive[k],
                                        negative, answers.score[k]);
    }
    return answers;
}

LearnerVerdict CTreesLearner::Verdict(const TreeAnswers& a) const {
    LearnerVerdict verdict;
    if (m_rule == TreesRule::kSum) {
        // Scores 1.5 and -0.5 add up to 1, a probability of 1 / (1 + e^-2), about 0.88, and spam:
        // a sure tree can overrule the other. A sum of 0 is not spam.
        verdict.score = a.score[kColorFeature] + a.score[kGradientFeature];
        float negative = 0.0f;
        ScoreToProbabilities(static_cast<float>(verdict.score), verdict.probability, negative);
        verdict.bSpam = verdict.score > 0.0;
    } else {
        // The more doubtful tree sets score and probability: 0.9 and 0.6 give 0.6. Spam needs the
        // consent of both trees, so it is decided on the two probabilities and not on the sign of
        // the score.
        verdict.score = std::min(a.score[kColorFeature], a.score[kGradientFeature]);
        verdict.probability = std::min(a.positive[kColorFeature], a.positive[kGradientFeature]);
        verdict.bSpam =
            TreeSaysSpam(a.positive[kColorFeature]) && TreeSaysSpam(a.positive[kGradientFeature]);
    }
    return verdict;
}

LearnerVerdict CTreesLearner::Score(int dim, const float* row) const {
    // A longer row is accepted and its extra values ignored; a shorter one would be read past its
    // end.
    if (dim < kFeatureKinds * FEATURE_DIM) return {};
    return Verdict(Answer(row));
}

bool CTreesLearner::Save(const std::string& path, std::string& error) const {
    return WriteModelStorage(
        path,
        [&](cv::FileStorage& storage) {
            storage << "learner" << (m_rule == TreesRule::kSum ? "trees-sum" : "trees");
            for (int k = 0; k < kFeatureKinds; ++k) {
                const CBoostingTree& tree = (*m_pTrees)[k];
                storage << TreeName(k) << "{";
                storage << "name" << tree.m_szName << "trained"
                        << static_cast<int>(tree.m_bTrained);
                storage << "fractions" << FractionsMat(tree);
                storage << "}";
            }
        },
        error);
}

bool CTreesLearner::Load(const std::string& path, std::string& error) {
    // Filled as a copy and assigned only when both trees have been read, so a failure leaves the
    // present trees as they were.
    Trees loaded = *m_pTrees;
    try {
        cv::FileStorage storage;
        if (!OpenModelStorage(path, storage, error)) return false;
        for (int k = 0; k < kFeatureKinds; ++k) {
            const cv::FileNode node = storage[TreeName(k)];
            cv::Mat fractions;
            node["fractions"] >> fractions;
            // The copy below takes 2 * kNodeCount floats in one run, so shape and type must match
            // exactly.
            if (node.empty() || fractions.rows != CBoostingTree::kNodeCount ||
                fractions.cols != 2 || fractions.type() != CV_32F) {
                error = path + " holds no trees";
                return false;
            }
            loaded[k].m_szName = static_cast<std::string>(node["name"]);
            loaded[k].m_bTrained = static_cast<int>(node["trained"]) != 0;
            std::copy(fractions.ptr<float>(),
                      fractions.ptr<float>() + 2 * CBoostingTree::kNodeCount,
                      &loaded[k].m_classFractions[0][0]);
        }
    } catch (const cv::Exception& e) {
        error = e.err;
        return false;
    }
    *m_pTrees = loaded;
    return true;
}

namespace {

constexpr const char* kNodesKey = "nodes";

}  // namespace

bool CTreesLearner::Write(cv::FileStorage& storage, std::string& error) const {
    if (!BothTrained()) {
        error = "the trees are not trained";
        return false;
    }
    storage << "rule" << (m_rule == TreesRule::kSum ? "sum" : "both");
    for (int k = 0; k < kFeatureKinds; ++k) {
        CBoostingTree& tree = (*m_pTrees)[k];
        storage << TreeName(k) << "{";
        storage << "trained" << static_cast<int>(tree.m_bTrained) << "fractions"
                << FractionsMat(tree);
        // Each node's model, where its node file would be: the file does not travel.
        storage << kNodesKey << "[";
        // Numbers start at 1. Nodes without a model are left out, so each entry carries its own
        // number.
        for (int node = 1; node < CBoostingTree::kNodeCount; ++node) {
            const cv::Ptr<cv::ml::Boost> model = tree.NodeModel(node);
            if (!model) continue;
            storage << "{"
                    << "node" << node;
            WriteModelMap(storage, "model", *model);
            storage << "}";
        }
        storage << "]";
        storage << "}";
    }
    return true;
}

bool CTreesLearner::Read(const cv::FileNode& node, int dim, std::string& error) {
    // Unlike Train and Score, which accept longer rows, this asks for the exact width.
    if (dim != kFeatureKinds * FEATURE_DIM) {
        error = "the trees take " + std::to_string(kFeatureKinds * FEATURE_DIM) +
                " values, not " + std::to_string(dim);
        return false;
    }
    const std::string rule = node["rule"].isString() ? node["rule"].string() : "";
    // The same trees give other verdicts under the other rule, so a stored rule that differs, or
    // is missing, is refused.
    if (rule != (m_rule == TreesRule::kSum ? "sum" : "both")) {
        error = "the trees' rule is not that of the learner";
        return false;
    }
    // Starts from the present trees: names are not stored by Write and so stay as they are.
    Trees loaded = *m_pTrees;
    for (int k = 0; k < kFeatureKinds; ++k) {
        const cv::FileNode treeNode = node[TreeName(k)];
        cv::Mat fractions;
        if (treeNode.isMap()) treeNode["fractions"] >> fractions;
        const cv::FileNode nodes = treeNode.isMap() ? treeNode[kNodesKey] : cv::FileNode();
        if (fractions.rows != CBoostingTree::kNodeCount || fractions.cols != 2 ||
            fractions.type() != CV_32F || !nodes.isSeq()) {
            error = std::string("no ") + TreeName(k) + " tree";
            return false;
        }
        CBoostingTree::EmbeddedModels models;
        for (const cv::FileNode entry : nodes) {
            // A missing number becomes 0, which the range test below rejects.
            const int number = entry["node"].isInt() ? static_cast<int>(entry["node"]) : 0;
            const cv::Ptr<cv::ml::Boost> model = ReadNodeModel(entry["model"]);
            // The range test has to precede the index into models; a slot already filled means a
            // duplicate number.
            if (number < 1 || number >= CBoostingTree::kNodeCount || !model ||
                models[static_cast<std::size_t>(number)]) {
                error = std::string("a damaged node of the ") + TreeName(k) + " tree";
                return false;
            }
            // Answer hands each tree FEATURE_DIM values, so a model of another width can't be
            // used.
            if (model->getVarCount() != FEATURE_DIM) {
                error = std::string("a node of the ") + TreeName(k) + " tree takes " +
                        std::to_string(model->getVarCount()) + " values, not " +
                        std::to_string(FEATURE_DIM);
                return false;
            }
            models[static_cast<std::size_t>(number)] = model;
        }
        loaded[k].m_bTrained = static_cast<int>(treeNode["trained"]) != 0;
        std::copy(fractions.ptr<float>(), fractions.ptr<float>() + 2 * CBoostingTree::kNodeCount,
                  &loaded[k].m_classFractions[0][0]);
        loaded[k].SetEmbeddedModels(std::move(models));
    }
    *m_pTrees = loaded;
    return true;
}
