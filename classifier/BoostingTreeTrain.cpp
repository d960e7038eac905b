#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "classifier/BoostingTree.h"
#include "classifier/NodeModel.h"
#include "platform/ParallelJobs.h"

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
    m_pEmbedded.reset();
    m_writes.Restart();
    m_reports.Restart();
    const bool trained = TrainNode(1, count, dim, labels, rows);
    // A tree whose files could not all be written keeps none, so that no half of it is walked.
    const bool removed =
        RemoveNodeFilesExcept(m_writes.Failed() ? std::bitset<kNodeCount>() : m_writes.Written());
    if (!removed) m_writes.SetFailed();
    return trained && !m_writes.Failed();
}

bool CBoostingTree::RemoveNodeFilesExcept(const std::bitset<kNodeCount>& keep) {
    bool ok = true;
    for (int node = 1; node < kNodeCount; ++node) {
        if (keep.test(static_cast<std::size_t>(node))) continue;
        const std::string fileName = NodeFileName(node);
        if (::unlink(NodePath(node).c_str()) == 0 || errno == ENOENT) continue;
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
    if (m_writes.Failed()) return false;  // the other subtree failed meanwhile; no more files
    const std::string fileName = NodeFileName(node);
    std::string error;
    if (!SaveNodeModel(*model, NodePath(node), error)) {
        m_writes.SetFailed();
        m_reports.AddOnce(fileName, "Cannot write model file " + fileName + ": " + error + ".");
        return false;
    }
    m_writes.AddWritten(node);
    // The trained object answers exactly as its file does, so it serves as the parsed file.
    m_modelCache.Remember(NodePath(node), model);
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
    // The subtrees touch disjoint nodes (files and fraction entries), so they may train at once.
    // A failed write stops the training: neither side starts or writes anything after it.
    zv::RunPair(
        m_pJobSlots, [&] { TrainChild(leftChild, dim, left); },
        [&] { TrainChild(rightChild, dim, right); });
}

void CBoostingTree::TrainChild(int child, int dim, const RoutedSamples& routed) {
    if (m_writes.Failed()) return;  // the training has failed; no more files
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

CBoostingTree::CWriteRecord::CWriteRecord(const CWriteRecord& other) {
    const std::lock_guard<std::mutex> lock(other.m_mutex);
    m_writtenNodes = other.m_writtenNodes;
    m_bFailed = other.m_bFailed;
}

CBoostingTree::CWriteRecord& CBoostingTree::CWriteRecord::operator=(const CWriteRecord& other) {
    if (this == &other) return *this;
    const std::scoped_lock lock(m_mutex, other.m_mutex);
    m_writtenNodes = other.m_writtenNodes;
    m_bFailed = other.m_bFailed;
    return *this;
}

void CBoostingTree::CWriteRecord::Restart() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_writtenNodes.reset();
    m_bFailed = false;
}

void CBoostingTree::CWriteRecord::AddWritten(int node) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_writtenNodes.set(static_cast<std::size_t>(node));
}

void CBoostingTree::CWriteRecord::SetFailed() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bFailed = true;
}

bool CBoostingTree::CWriteRecord::Failed() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_bFailed;
}

std::bitset<CBoostingTree::kNodeCount> CBoostingTree::CWriteRecord::Written() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_writtenNodes;
}
