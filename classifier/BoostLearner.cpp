/*
 * Keeps one boosted model behind the learner interface and leaves training, evaluation and storage
 * to the node model functions. Train, Load or Read must succeed before Score, Save or Write has a
 * model to use. Load and Read replace the model only after the new one has been accepted, so a
 * failure leaves the old one working; Train replaces it in any case, with null when training
 * fails. Save and Load use a file of their own, Write and Read a "boost" entry inside a larger
 * storage.
 */
#include "classifier/BoostLearner.h"

#include <fstream>
#include <sstream>

#include "classifier/ModelStorage.h"
#include "classifier/NodeModel.h"
#include "classifier/ScoreToProbabilities.h"

bool CBoostLearner::Train(int count, int dim, const float* const* rows, const int* labels) {
    // Label 0 would count as normal in a node; a learner leaves such rows out.
    std::vector<const float*> kept;
    // Grows in step with kept, so both arrays describe the same row at the same index.
    std::vector<int> keptLabels;
    for (int i = 0; i < count; ++i) {
        if (labels[i] == 0) continue;
        kept.push_back(rows[i]);
        keptLabels.push_back(labels[i]);
    }
    // Resets OpenCV's random generator for this thread, so training does not depend on what was
    // drawn before it.
    cv::theRNG().state = 0x5eed;
    m_model = TrainNodeModel(static_cast<int>(kept.size()), dim, keptLabels.data(), kept.data());
    return m_model != nullptr;
}

LearnerVerdict CBoostLearner::Score(int dim, const float* row) const {
    LearnerVerdict verdict;
    float predictedClass = 0.0f, sum = 0.0f;
    // Without a model, or when evaluation fails, the caller gets the verdict as
    // default-constructed.
    if (!m_model || !EvaluateNodeModel(*m_model, dim, row, predictedClass, sum)) return verdict;
    float negative = 0.0f;
    ScoreToProbabilities(sum, verdict.probability, negative);
    verdict.score = sum;
    // A sum of exactly 0 is not spam.
    verdict.bSpam = sum > 0.0f;
    return verdict;
}

bool CBoostLearner::Save(const std::string& path, std::string& error) const {
    if (!m_model) {
        error = "no trained model";
        return false;
    }
    return SaveNodeModel(*m_model, path, error);
}

bool CBoostLearner::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    cv::Ptr<cv::ml::Boost> model = ParseNodeModel(text.str());
    if (!model) {
        error = path + " holds no boosted model";
        return false;
    }
    m_model = model;
    return true;
}

bool CBoostLearner::Write(cv::FileStorage& storage, std::string& error) const {
    if (!m_model) {
        error = "no trained model";
        return false;
    }
    WriteModelMap(storage, "boost", *m_model);
    return true;
}

bool CBoostLearner::Read(const cv::FileNode& node, int dim, std::string& error) {
    cv::Ptr<cv::ml::Boost> model = ReadNodeModel(node["boost"]);
    if (!model) {
        error = "no boosted model";
        return false;
    }
    // Refuses a model made for rows of another length before it can replace the current one.
    if (model->getVarCount() != dim) {
        error = "the boosted model takes " + std::to_string(model->getVarCount()) +
                " values, not " + std::to_string(dim);
        return false;
    }
    m_model = model;
    return true;
}
