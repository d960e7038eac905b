#include "classifier/NodeModel.h"

#include <algorithm>

#include "platform/FileReplace.h"

namespace {

constexpr int kWeakCount = 100;
constexpr double kWeightTrimRate = 0.95;
constexpr int kMaxDepth = 5;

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
    if (!node.isMap()) return nullptr;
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
