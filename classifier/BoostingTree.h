#pragma once
#include <array>
#include <bitset>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "classifier/NodeModelCache.h"
#include "classifier/TreeReports.h"

namespace zv {
class CJobSlots;
class CWorkFolder;
}

// A small binary tree of boosted two-class models over feature vectors. Nodes are numbered in
// heap order: the root is 1, node n has the children 2n and 2n+1, and nodes 8 to 15 are leaves.
// Every trained node's model lives in its own file "<name>_BoostNode<n>.xml" in the work
// folder; a node exists exactly when its file can be opened. Parsed models are kept only as a
// cache of those files, so a file written, replaced or removed by anyone takes effect at the
// next evaluation.
class CBoostingTree {
  public:
    // Fraction entries, indexed by node number; entry 0 belongs to no node.
    static constexpr int kNodeCount = 16;
    // Nodes numbered from here on never get children.
    static constexpr int kFirstLeaf = 8;

    // Every fraction entry starts as (0.5, 0.5), so a node that no training reached answers
    // "undecided" rather than garbage.
    CBoostingTree();
    virtual ~CBoostingTree();
    CBoostingTree(const CBoostingTree&) = default;
    CBoostingTree& operator=(const CBoostingTree&) = default;
    CBoostingTree(CBoostingTree&&) = default;
    CBoostingTree& operator=(CBoostingTree&&) = default;

    // Trains `node` on `count` rows of `dim` floats (label > 0 positive, < 0 negative, 0 neither)
    // and writes its model file; then, below node 8, routes the samples that the node finds
    // likely positive (P+ > 0.4) to the left child and likely negative (P- > 0.4) to the right
    // child and trains each child that gets more than 10 labelled samples with at least 2 of
    // each class. Entry `node` of m_classFractions receives the node's class fractions.
    // Returns whether this node's own model could be trained; a failure writes no file.
    // The arrays are only read.
    // Training the root trains the whole tree: afterwards the tree's node files are exactly
    // those this training wrote, so no file of an earlier training is ever walked. A model
    // file that cannot be written fails the whole training (no node file of the tree is
    // left); so does a stale file that cannot be removed. Both are reported (TakeReports).
    bool Train(int node, int count, int dim, const int* labels, const float* const* rows);

    // Whether the last training of the root failed because a file could not be written or
    // removed.
    bool FileWriteFailed() const { return m_writes.Failed(); }

    // Log lines about this tree's files since the last call: files that could not be written
    // or removed, node files that exist but cannot be read, and node files that the last
    // training wrote but that are gone (once per file and training).
    std::vector<std::string> TakeReports() { return m_reports.Take(); }

    // bNodeOnly: the node's class (+1 or -1) with its own probabilities, or 0 with its fraction
    // entry when it has no usable model. Otherwise the tree walk from `node`: a confident node
    // (P > 0.6 on one side) descends to that side only, an uncertain one to both, and the
    // children's pairs are blended with the node's probabilities as weights.
    float Predict(int node, int dim, const float* features, float& positive, float& negative,
                  bool bNodeOnly);

    // The tree walk of Predict from the root, also giving the tree's unclamped score: the sum
    // of weak responses of the node that answered, blended down the walk with the same
    // weights as the probabilities; a side without a model that answered keeps its parent's
    // sum. Unlike the probabilities, this score does not saturate, so it can rank images.
    // The probabilities are exactly those of Predict.
    void PredictWithScore(int dim, const float* features, float& positive, float& negative,
                          double& score);

    // The node's model file name, without folder.
    std::string NodeFileName(int node) const;
    // The node's model file in the work folder.
    std::string NodePath(int node) const;

    CNodeModelCache& GetModelCache() { return m_modelCache; }

    // The model a node answers with now; null for a node without one, with the reason in
    // `problem` when its node file could not be read.
    cv::Ptr<cv::ml::Boost> NodeModel(int node, std::string* problem = nullptr);
    // Node models held in memory, indexed by node number (null: no model), as a filter file
    // brings them: the tree answers from them and never looks at node files, until its root
    // is trained again.
    using EmbeddedModels = std::array<cv::Ptr<cv::ml::Boost>, kNodeCount>;
    void SetEmbeddedModels(EmbeddedModels models);
    bool HasEmbeddedModels() const { return m_pEmbedded != nullptr; }

    // Spare threads on which Train may train a node's two children at once; none (the
    // default) trains them one after the other. The models are the same either way.
    void SetJobSlots(zv::CJobSlots* jobSlots) { m_pJobSlots = jobSlots; }

    bool m_bTrained = false;
    std::string m_szName;  // file name prefix, set by the caller
    // Where the node files are; none: where the prefix says.
    const zv::CWorkFolder* m_pWorkFolder = nullptr;
    float m_classFractions[kNodeCount][2];

  private:
    struct NodeAnswer {
        bool bHasModel = false;
        float fClass = 0.0f;
        float fPositive = 0.0f;
        float fNegative = 0.0f;
        double fScore = 0.0;  // sum of weak responses, before clamping
    };
    // Samples sent to one child: labels and pointers to the caller's rows, never copies.
    struct RoutedSamples {
        std::vector<int> labels;
        std::vector<const float*> rows;
    };

    NodeAnswer EvaluateNode(int node, int dim, const float* features);
    // EvaluateNode with its two fractions given out; a number that is no node answers 0.5/0.5.
    NodeAnswer AskNode(int node, int dim, const float* features, float& positive,
                       float& negative);
    // The walk from `node` down: its probabilities blended with its children's, the unclamped
    // score blended alike, and the node's own class returned; `answered` tells whether the
    // node had a model.
    float WalkWithScore(int node, int dim, const float* features, float& positive, float& negative,
                        double& score, bool& answered);
    void TrainChildren(int node, int count, int dim, const int* labels, const float* const* rows);
    void TrainChild(int child, int dim, const RoutedSamples& routed);
    void SetFractions(int node, int positives, int negatives, int total);
    bool TrainTree(int count, int dim, const int* labels, const float* const* rows);
    bool TrainNode(int node, int count, int dim, const int* labels, const float* const* rows);
    // Removes the tree's node files that are not in `keep`; false when one cannot be removed.
    bool RemoveNodeFilesExcept(const std::bitset<kNodeCount>& keep);

    CNodeModelCache m_modelCache;
    // Shared by copies of the tree: the models are only read.
    std::shared_ptr<const EmbeddedModels> m_pEmbedded;
    CTreeReports m_reports;
    zv::CJobSlots* m_pJobSlots = nullptr;

    // What the current training has written. The two subtrees of a node may train at once,
    // so both read and change it under the lock.
    class CWriteRecord {
      public:
        CWriteRecord() = default;
        CWriteRecord(const CWriteRecord& other);
        CWriteRecord& operator=(const CWriteRecord& other);
        void Restart();
        void AddWritten(int node);
        void SetFailed();
        bool Failed() const;
        std::bitset<kNodeCount> Written() const;

      private:
        mutable std::mutex m_mutex;
        std::bitset<kNodeCount> m_writtenNodes;  // node files written by the current training
        bool m_bFailed = false;
    };
    CWriteRecord m_writes;
};
