#include "classifier/NodeModel.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "classifier/StoredValues.h"

#include "platform/FileReplace.h"

namespace {

constexpr int kWeakCount = 100;
constexpr double kWeightTrimRate = 0.95;
constexpr int kMaxDepth = 5;
// The most nodes a weak tree of that depth has.
constexpr std::size_t kMaxWeakNodes = (std::size_t{2} << kMaxDepth) - 1;

cv::Ptr<cv::ml::Boost> CreateNodeModel() {
    cv::Ptr<cv::ml::Boost> model = cv::ml::Boost::create();
    model->setBoostType(cv::ml::Boost::GENTLE);
    model->setWeakCount(kWeakCount);
    model->setWeightTrimRate(kWeightTrimRate);
    model->setMaxDepth(kMaxDepth);
    model->setUseSurrogates(false);
    model->setPriors(cv::Mat());
    // The remaining tree parameters already default to what the models were always built with
    // (min sample count 10, max categories 10, regression accuracy 0.01, 1SE rule, truncation);
    // folds are spelled out because plain decision trees default to 10.
    model->setCVFolds(0);
    return model;
}

bool HasBothResponses(const cv::Mat& responses) {
    const int* begin = responses.ptr<int>();
    const int* end = begin + responses.rows;
    return std::find(begin, end, 1) != end && std::find(begin, end, -1) != end;
}

// A stored list of whole numbers, as OpenCV writes a vector: a sequence or a one-row or
// one-column matrix; its numbers, or none when it is neither.
std::optional<std::vector<int>> StoredInts(const cv::FileNode& node) {
    cv::FileNode values = node;
    if (node.isMap()) {
        if (!node["dt"].isString() || node["dt"].string() != "i") return std::nullopt;
        const int rows = StoredCount(node["rows"]), cols = StoredCount(node["cols"]);
        if (rows < 0 || cols < 0 || (rows != 1 && cols != 1)) return std::nullopt;
        if (!IsStoredMatrix(node, rows, cols, "i")) return std::nullopt;
        values = node["data"];
    }
    if (!values.isSeq()) return std::nullopt;
    std::vector<int> ints;
    for (const cv::FileNode value : values) {
        if (!value.isInt()) return std::nullopt;
        ints.push_back(static_cast<int>(value));
    }
    return ints;
}

// Whether the variables are those of a node model: every input ordered, the response a class,
// and the inputs taken in their own order; OpenCV indexes by these without looking.
bool HasNodeVariables(const cv::FileNode& node, int vars) {
    const auto types = StoredInts(node["var_type"]);
    if (!types || types->size() != static_cast<std::size_t>(vars) + 1 ||
        types->back() != cv::ml::VAR_CATEGORICAL)
        return false;
    for (int v = 0; v < vars; ++v)
        if ((*types)[static_cast<std::size_t>(v)] != cv::ml::VAR_ORDERED) return false;
    if (const cv::FileNode index = node["var_idx"]; !index.empty()) {
        const auto order = StoredInts(index);
        if (!order || order->size() != static_cast<std::size_t>(vars)) return false;
        for (int v = 0; v < vars; ++v)
            if ((*order)[static_cast<std::size_t>(v)] != v) return false;
    }
    const auto labels = StoredInts(node["class_labels"]);
    const cv::FileNode missing = node["missing_subst"];
    return labels && labels->size() == 2 &&
           (missing.empty() || (missing.isSeq() && missing.size() == std::size_t(vars) + 1));
}

// Whether a weak tree's nodes, listed parent before children, form a whole tree in which every
// split asks an input variable and has its two children: a walk never steps outside.
bool IsWholeTree(const cv::FileNode& nodes, int vars) {
    if (!nodes.isSeq() || nodes.size() == 0 || nodes.size() > kMaxWeakNodes) return false;
    std::size_t open = 1;  // places for nodes still to come
    for (const cv::FileNode node : nodes) {
        if (open == 0 || !node.isMap()) return false;
        --open;
        const cv::FileNode splits = node["splits"];
        if (splits.empty()) continue;
        if (!splits.isSeq() || splits.size() != 1 || !splits[0].isMap()) return false;
        const cv::FileNode split = splits[0];
        const int var = split["var"].isInt() ? static_cast<int>(split["var"]) : -1;
        if (var < 0 || var >= vars || (split["le"].empty() && split["gt"].empty())) return false;
        open += 2;
    }
    return open == 0;
}

// The model as TrainNodeModel makes it, so that reading it allocates no more than the node
// holds and predicting stays within its tables.
bool IsNodeModel(const cv::FileNode& node) {
    // The response is a variable too: one more than the inputs.
    const int vars = StoredCount(node["var_count"]);
    if (vars < 1 || StoredCount(node["var_all"]) != vars + 1 || StoredCount(node["format"]) != 3 ||
        !HasNodeVariables(node, vars))
        return false;
    const cv::FileNode trees = node["trees"];
    const int count = StoredCount(node["ntrees"]);
    if (count < 1 || count > kWeakCount || !trees.isSeq() || trees.size() != std::size_t(count))
        return false;
    for (const cv::FileNode tree : trees)
        if (!tree.isMap() || !IsWholeTree(tree["nodes"], vars)) return false;
    return true;
}

}  // namespace

cv::Ptr<cv::ml::Boost> TrainNodeModel(int count, int dim, const int* labels,
                                      const float* const* rows) {
    cv::Mat samples(count, dim, CV_32F);
    cv::Mat responses(count, 1, CV_32S);
    for (int i = 0; i < count; ++i) {
        std::copy(rows[i], rows[i] + dim, samples.ptr<float>(i));
        responses.at<int>(i) = labels[i] > 0 ? 1 : -1;
    }
    if (!HasBothResponses(responses)) return nullptr;

    cv::Mat varTypes(dim + 1, 1, CV_8U, cv::Scalar(cv::ml::VAR_ORDERED));
    varTypes.at<uchar>(dim) = cv::ml::VAR_CATEGORICAL;
    cv::Ptr<cv::ml::Boost> model = CreateNodeModel();
    try {
        cv::Ptr<cv::ml::TrainData> data =
            cv::ml::TrainData::create(samples, cv::ml::ROW_SAMPLE, responses, cv::noArray(),
                                      cv::noArray(), cv::noArray(), varTypes);
        if (!model->train(data)) return nullptr;
    } catch (const cv::Exception&) {
        return nullptr;  // too few rows and similar: this node just stays untrained
    }
    return model;
}

std::string NodeModelText(const cv::ml::Boost& model) {
    cv::FileStorage storage(".xml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
    storage << model.getDefaultName() << "{";
    model.write(storage);
    storage << "}";
    return storage.releaseAndGetString();
}

bool SaveNodeModel(const cv::ml::Boost& model, const std::string& fileName, std::string& error) {
    // The text is made in memory and written by us, so that every write is checked: a reader
    // never sees half a model, and the replacement always has a new file identity, which is
    // what the model cache compares.
    std::string text;
    try {
        text = NodeModelText(model);
    } catch (const cv::Exception& e) {
        error = e.err;
        return false;
    }
    return zv::ReplaceFileContents(fileName, text, error);
}

cv::Ptr<cv::ml::Boost> ParseNodeModel(const std::string& text) {
    try {
        cv::Ptr<cv::ml::Boost> model = cv::Algorithm::loadFromString<cv::ml::Boost>(text);
        return model && model->isTrained() ? model : nullptr;
    } catch (const cv::Exception&) {
        return nullptr;  // damaged or foreign file
    }
}

cv::Ptr<cv::ml::Boost> ReadNodeModel(const cv::FileNode& node) {
    if (!node.isMap() || !IsNodeModel(node)) return nullptr;
    try {
        cv::Ptr<cv::ml::Boost> model = cv::ml::Boost::create();
        model->read(node);
        return model->isTrained() ? model : nullptr;
    } catch (const cv::Exception&) {
        return nullptr;
    }
}

bool EvaluateNodeModel(const cv::ml::Boost& model, int dim, const float* features,
                       float& predictedClass, float& score) {
    // A header over the caller's values; nothing is copied or written.
    const cv::Mat sample(1, dim, CV_32F, const_cast<float*>(features));
    try {
        predictedClass = model.predict(sample);
        score = model.predict(sample, cv::noArray(), cv::ml::DTrees::PREDICT_SUM);
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}
