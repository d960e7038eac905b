#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "classifier/BoostingTree.h"
#include "classifier/NodeModel.h"

namespace {

// A sample goes to a child when the node gives that child's side more than this; the band
// between this and the descend threshold sends uncertain samples to both children.
constexpr double kRouteThreshold = 0.4;
// A child is trained only from more than this many gathered samples.
constexpr int kMinChildSamples = 10;
// ... and only with at least this many of each class.
constexpr int kMinChildClassSamples = 2;

struct ClassCounts {
    int nPositives = 0;
    int nNegatives = 0;
};

// Label 0 (unlabelled) counts as neither class.
ClassCounts CountClasses(const int* labels, int count) {
    ClassCounts counts;
    for (int i = 0; i < count; ++i) {
        if (labels[i] > 0) ++counts.nPositives;
        if (labels[i] < 0) ++counts.nNegatives;
    }
    return counts;
}

}  // namespace

bool CBoostingTree::Train(int node, int count, int dim, const int* labels,
                          const float* const* rows) {
    if (node == 1) return TrainTree(count, dim, labels, rows);
    return TrainNode(node, count, dim, labels, rows);
}

bool CBoostingTree::TrainTree(int count, int dim, const int* labels, const float* const* rows) {
    m_writtenNodes.reset();
    m_bFileWriteFailed = false;
    m_reports.Restart();
    const bool trained = TrainNode(1, count, dim, labels, rows);
    // A tree whose files could not all be written keeps none, so that no half of it is walked.
    const bool removed =
        RemoveNodeFilesExcept(m_bFileWriteFailed ? std::bitset<kNodeCount>() : m_writtenNodes);
    if (!removed) m_bFileWriteFailed = true;
    return trained && !m_bFileWriteFailed;
}

bool CBoostingTree::RemoveNodeFilesExcept(const std::bitset<kNodeCount>& keep) {
    bool ok = true;
    for (int node = 1; node < kNodeCount; ++node) {
        if (keep.test(static_cast<std::size_t>(node))) continue;
        const std::string fileName = NodeFileName(node);
        if (::unlink(fileName.c_str()) == 0 || errno == ENOENT) continue;
        ok = false;
        const std::string reason = std::strerror(errno);
        m_reports.AddOnce(fileName, "Cannot remove model file " + fileName +
                                        " of an earlier training: " + reason + ".");
    }
    return ok;
}

bool CBoostingTree::TrainNode(int node, int count, int dim, const int* labels,
                              const float* const* rows) {
    if (node < 1 || node >= kNodeCount || count < 0 || dim <= 0) return false;
    const ClassCounts counts = CountClasses(labels, count);
    SetFractions(node, counts.nPositives, counts.nNegatives, count);

    const cv::Ptr<cv::ml::Boost> model = TrainNodeModel(count, dim, labels, rows);
    if (!model) return false;
    const std::string fileName = NodeFileName(node);
    std::string error;
    if (!SaveNodeModel(*model, fileName, error)) {
        m_bFileWriteFailed = true;
        m_reports.AddOnce(fileName, "Cannot write model file " + fileName + ": " + error + ".");
        return false;
    }
    m_writtenNodes.set(static_cast<std::size_t>(node));
    // The trained object answers exactly as its file does, so it serves as the parsed file.
    m_modelCache.Remember(fileName, model);
    if (node < kFirstLeaf) TrainChildren(node, count, dim, labels, rows);
    return true;
}

void CBoostingTree::SetFractions(int node, int positives, int negatives, int total) {
    if (total <= 0) return;  // 0/0: keep the entry's earlier value
    m_classFractions[node][0] = static_cast<float>(positives) / static_cast<float>(total);
    m_classFractions[node][1] = static_cast<float>(negatives) / static_cast<float>(total);
}

void CBoostingTree::TrainChildren(int node, int count, int dim, const int* labels,
                                  const float* const* rows) {
    // Every sample is evaluated as the saved node answers, file and all.
    std::vector<NodeAnswer> answers;
    answers.reserve(static_cast<std::size_t>(count));
    int errors = 0;
    for (int i = 0; i < count; ++i) {
        answers.push_back(EvaluateNode(node, dim, rows[i]));
        if (answers.back().fClass * static_cast<float>(labels[i]) < 0.0f) ++errors;
    }
    const int leftChild = 2 * node;
    const int rightChild = leftChild + 1;
    if (errors == 0) {
        m_classFractions[leftChild][0] = 1.0f;
        m_classFractions[leftChild][1] = 0.0f;
        m_classFractions[rightChild][0] = 0.0f;
        m_classFractions[rightChild][1] = 1.0f;
        return;
    }
    RoutedSamples left;
    RoutedSamples right;
    for (int i = 0; i < count; ++i) {
        if (static_cast<double>(answers[i].fPositive) > kRouteThreshold) {
            left.labels.push_back(labels[i]);
            left.rows.push_back(rows[i]);
        }
        if (static_cast<double>(answers[i].fNegative) > kRouteThreshold) {
            right.labels.push_back(labels[i]);
            right.rows.push_back(rows[i]);
        }
    }
    TrainChild(leftChild, dim, left);  // the whole left subtree first
    if (m_bFileWriteFailed) return;    // the training has failed; no more files
    TrainChild(rightChild, dim, right);
}

void CBoostingTree::TrainChild(int child, int dim, const RoutedSamples& routed) {
    const int total = static_cast<int>(routed.labels.size());
    if (total == 0) return;  // the side keeps whatever its entry held
    const ClassCounts counts = CountClasses(routed.labels.data(), total);
    SetFractions(child, counts.nPositives, counts.nNegatives, total);
    const bool bAllLabelled = counts.nPositives + counts.nNegatives == total;
    if (bAllLabelled && counts.nPositives >= kMinChildClassSamples &&
        counts.nNegatives >= kMinChildClassSamples && total > kMinChildSamples) {
        // A failed child simply stays without model; the parent is trained either way.
        TrainNode(child, total, dim, routed.labels.data(), routed.rows.data());
    }
}
