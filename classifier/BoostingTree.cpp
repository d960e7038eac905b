#include "classifier/BoostingTree.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "classifier/NodeModel.h"
#include "classifier/ScoreToProbabilities.h"
#include "platform/StringFormat.h"
#include "platform/WorkFolder.h"

namespace {

// A node descends to one side only when it is this sure about it. Compared in double, so a
// probability stored as 0.6f (a little above 0.6) already counts as sure.
constexpr double kDescendThreshold = 0.6;

bool IsNodeNumber(int node) {
    return node >= 1 && node < CBoostingTree::kNodeCount;
}

}  // namespace

CBoostingTree::CBoostingTree() {
    for (auto& entry : m_classFractions) {
        entry[0] = 0.5f;
        entry[1] = 0.5f;
    }
}

CBoostingTree::~CBoostingTree() = default;

std::string CBoostingTree::NodeFileName(int node) const {
    return zv::StrPrintf("%s_BoostNode%d.xml", m_szName.c_str(), node);
}

std::string CBoostingTree::NodePath(int node) const {
    return zv::WorkFile(m_pWorkFolder, NodeFileName(node));
}

cv::Ptr<cv::ml::Boost> CBoostingTree::NodeModel(int node, std::string* problem) {
    if (!IsNodeNumber(node)) return nullptr;
    if (m_pEmbedded) return (*m_pEmbedded)[static_cast<std::size_t>(node)];
    return m_modelCache.Lookup(NodePath(node), problem);
}

void CBoostingTree::SetEmbeddedModels(EmbeddedModels models) {
    m_pEmbedded = std::make_shared<const EmbeddedModels>(std::move(models));
    // No node file belongs to this tree any more.
    m_writes.Restart();
    m_reports.Restart();
}

float CBoostingTree::Predict(int node, int dim, const float* features, float& positive,
                             float& negative, bool bNodeOnly) {
    double score = 0.0;
    bool answered = false;
    if (!bNodeOnly) return WalkWithScore(node, dim, features, positive, negative, score, answered);
    return AskNode(node, dim, features, positive, negative).fClass;
}

CBoostingTree::NodeAnswer CBoostingTree::AskNode(int node, int dim, const float* features,
                                                 float& positive, float& negative) {
    if (!IsNodeNumber(node)) {
        positive = negative = 0.5f;
        return {};
    }
    const NodeAnswer answer = EvaluateNode(node, dim, features);
    positive = answer.fPositive;
    negative = answer.fNegative;
    return answer;
}

CBoostingTree::NodeAnswer CBoostingTree::EvaluateNode(int node, int dim, const float* features) {
    NodeAnswer answer;
    const std::string fileName = NodeFileName(node);
    std::string problem;
    const cv::Ptr<cv::ml::Boost> model = NodeModel(node, &problem);
    float predictedClass = 0.0f;
    float score = 0.0f;
    const bool evaluated = model && EvaluateNodeModel(*model, dim, features, predictedClass, score);
    if (model && !evaluated) problem = zv::StrPrintf("its model does not take %d features", dim);
    // A node that the last training wrote must still have its file: without it the tree
    // answers as if that node had never been trained.
    // (A training that failed to write kept no file at all.)
    if (!model && problem.empty() && !m_writes.Failed() &&
        m_writes.Written().test(static_cast<std::size_t>(node)))
        problem = std::strerror(ENOENT);
    // Such a node still answers as untrained, but not without a word.
    if (!problem.empty())
        m_reports.AddOnce(fileName, "Cannot read model file " + fileName + ": " + problem +
                                        "; the node is treated as untrained.");
    if (evaluated) {
        answer.bHasModel = true;
        answer.fClass = predictedClass;
        answer.fScore = score;
        ScoreToProbabilities(score, answer.fPositive, answer.fNegative);
    } else {
        answer.fPositive = m_classFractions[node][0];
        answer.fNegative = m_classFractions[node][1];
    }
    return answer;
}

void CBoostingTree::PredictWithScore(int dim, const float* features, float& positive,
                                     float& negative, double& score) {
    bool answered = false;
    WalkWithScore(1, dim, features, positive, negative, score, answered);
    if (answered) return;
    // No root model: the training set's class fractions, as a log-odds.
    constexpr double kTiny = 1e-6;
    score = 0.5 * std::log((m_classFractions[1][0] + kTiny) / (m_classFractions[1][1] + kTiny));
}

float CBoostingTree::WalkWithScore(int node, int dim, const float* features, float& positive,
                                   float& negative, double& score, bool& answered) {
    const NodeAnswer answer = AskNode(node, dim, features, positive, negative);
    score = answer.fScore;
    answered = answer.bHasModel;
    if (!answer.bHasModel || node >= kFirstLeaf) return answer.fClass;
    // A confident side is walked alone; a side that is not walked contributes its fraction
    // entry, and its parent's score.
    const float ownPositive = positive;
    const float ownNegative = negative;
    const int leftChild = 2 * node;
    const int rightChild = leftChild + 1;
    float left[2] = {m_classFractions[leftChild][0], m_classFractions[leftChild][1]};
    float right[2] = {m_classFractions[rightChild][0], m_classFractions[rightChild][1]};
    double leftScore = answer.fScore;
    double rightScore = answer.fScore;
    const bool bLeftOnly = static_cast<double>(ownPositive) > kDescendThreshold;
    const bool bRightOnly = !bLeftOnly && static_cast<double>(ownNegative) > kDescendThreshold;
    bool childAnswered = false;
    double childScore = 0.0;
    if (!bRightOnly) {
        WalkWithScore(leftChild, dim, features, left[0], left[1], childScore, childAnswered);
        if (childAnswered) leftScore = childScore;
    }
    if (!bLeftOnly) {
        WalkWithScore(rightChild, dim, features, right[0], right[1], childScore, childAnswered);
        if (childAnswered) rightScore = childScore;
    }
    positive = ownPositive * left[0] + ownNegative * right[0];
    negative = ownPositive * left[1] + ownNegative * right[1];
    score = static_cast<double>(ownPositive) * leftScore +
            static_cast<double>(ownNegative) * rightScore;
    return answer.fClass;
}
