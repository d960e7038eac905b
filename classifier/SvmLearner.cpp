/*
 * Trains, scores and stores a two-class RBF support vector machine. Train drops rows labelled 0,
 * measures mean and scale of the square roots, searches C and gamma on a subset, trains on all
 * kept rows and fixes the sign of the output. Score puts a row through the same Standardise and
 * applies that sign, so machine, mean, scale and sign belong together and are stored and read as
 * one. Save and Load wrap Write and Read in a file of their own; Read checks the stored counts
 * before OpenCV's reader sees them.
 */
#include "classifier/SvmLearner.h"

#include <algorithm>
#include <cmath>

#include "classifier/ModelStorage.h"
#include "classifier/StoredValues.h"

namespace {

// The parameter search runs on at most this many rows: enough to find C and gamma, and it
// keeps the search to a second or two however large the set.
constexpr int kSearchRows = 600;
constexpr int kSearchFolds = 3;
constexpr std::uint64_t kSeed = 0x5eed;

// Negative input counts as 0, since its root would be NaN and spread into the mean and scale.
float SquareRoot(float value) {
    return std::sqrt(std::max(value, 0.0f));
}

// Every k-th row of each class, so that both classes keep their share.
std::vector<int> SearchRows(const std::vector<int>& responses) {
    const int count = static_cast<int>(responses.size());
    // Rounded up: 1500 rows give (1500 + 599) / 600 = 3, so 300 positive and 1200 negative rows
    // yield 100 and 400.
    const int step = std::max(1, (count + kSearchRows - 1) / kSearchRows);
    std::vector<int> picked;
    int seen[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        int& n = seen[responses[i] > 0 ? 1 : 0];
        // The first row of a class has n = 0 and is picked at any step, so a class that has rows
        // is never lost.
        if (n++ % step == 0) picked.push_back(i);
    }
    return picked;
}

// The machine as this learner trains it (two classes, an RBF kernel), with every count that
// OpenCV's reader allocates by matching what the node holds and every index in range; empty
// when it does, else what is wrong.
std::string CheckMachine(const cv::FileNode& svm) {
    if (!svm.isMap() || !svm["svmType"].isString() || svm["svmType"].string() != "C_SVC" ||
        !svm["kernel"].isMap() || !svm["kernel"]["type"].isString() ||
        svm["kernel"]["type"].string() != "RBF")
        return "no support vector machine";
    const int dim = StoredCount(svm["var_count"]);
    const int total = StoredCount(svm["sv_total"]);
    const cv::FileNode vectors = svm["support_vectors"];
    if (dim < 1 || total < 1 || !vectors.isSeq() || vectors.size() != std::size_t(total))
        return "its count of support vectors is damaged";
    for (const cv::FileNode vector : vectors)
        if (!vector.isSeq() || vector.size() != std::size_t(dim))
            return "a support vector has the wrong length";
    if (StoredCount(svm["class_count"]) != 2 || !IsStoredMatrix(svm["class_labels"], 2, 1, "i") ||
        !svm["class_weights"].empty() || !svm["uncompressed_support_vectors"].empty())
        return "its classes are damaged";
    const cv::FileNode functions = svm["decision_functions"];
    if (!functions.isSeq() || functions.size() != 1 || !functions[0].isMap())
        return "its decision function is damaged";
    const cv::FileNode function = functions[0];
    const int count = StoredCount(function["sv_count"]);
    const cv::FileNode alpha = function["alpha"], index = function["index"];
    if (count < 1 || count > total || !alpha.isSeq() || alpha.size() != std::size_t(count) ||
        !index.isSeq() || index.size() != std::size_t(count))
        return "its decision function is damaged";
    for (const cv::FileNode i : index)
        if (!i.isInt() || static_cast<int>(i) < 0 || static_cast<int>(i) >= total)
            return "a support vector index is out of range";
    return {};
}

}  // namespace

// Needs m_mean and m_scale of at least dim columns. With mean 1 and scale 0.5, a value of 9
// becomes (3 - 1) * 0.5 = 1.
cv::Mat CSvmLearner::Standardise(int count, int dim, const float* const* rows) const {
    cv::Mat out(count, dim, CV_32F);
    for (int i = 0; i < count; ++i) {
        float* o = out.ptr<float>(i);
        for (int d = 0; d < dim; ++d)
            o[d] = (SquareRoot(rows[i][d]) - m_mean.at<float>(d)) * m_scale.at<float>(d);
    }
    return out;
}

bool CSvmLearner::Train(int count, int dim, const float* const* rows, const int* labels) {
    std::vector<const float*> kept;
    std::vector<int> responses;
    for (int i = 0; i < count; ++i) {
        if (labels[i] == 0) continue;
        kept.push_back(rows[i]);
        responses.push_back(labels[i] > 0 ? 1 : -1);
    }
    const int n = static_cast<int>(kept.size());
    const bool bothClasses = std::count(responses.begin(), responses.end(), 1) > 0 &&
                             std::count(responses.begin(), responses.end(), -1) > 0;
    // With one class there is nothing to separate; this return comes before any member is changed.
    if (!bothClasses || dim <= 0) return false;

    m_mean = cv::Mat::zeros(1, dim, CV_32F);
    m_scale = cv::Mat::ones(1, dim, CV_32F);
    for (int d = 0; d < dim; ++d) {
        double sum = 0.0, squares = 0.0;
        for (int i = 0; i < n; ++i) {
            const double v = SquareRoot(kept[i][d]);
            sum += v;
            squares += v * v;
        }
        const double mean = sum / n;
        // Rounding can push the variance of a nearly constant column just below 0, which max keeps
        // out of the root. Roots 1 and 3 give mean 2, mean square 5, deviation 1.
        const double deviation = std::sqrt(std::max(0.0, squares / n - mean * mean));
        m_mean.at<float>(d) = static_cast<float>(mean);
        // A column that hardly varies keeps scale 1, so it becomes about 0 instead of being blown
        // up by a tiny divisor.
        m_scale.at<float>(d) = deviation > 1e-6 ? static_cast<float>(1.0 / deviation) : 1.0f;
    }
    const cv::Mat samples = Standardise(n, dim, kept.data());
    // Integer answers make TrainData treat them as classes rather than as numbers to regress on.
    const cv::Mat answers(responses, true);

    cv::Ptr<cv::ml::SVM> model = cv::ml::SVM::create();
    model->setType(cv::ml::SVM::C_SVC);
    model->setKernel(cv::ml::SVM::RBF);
    model->setTermCriteria(
        cv::TermCriteria(cv::TermCriteria::MAX_ITER + cv::TermCriteria::EPS, 10000, 1e-4));
    try {
        // C and gamma from a search on a share of the rows; gamma around 1/dim, as the
        // values are standardised.
        const std::vector<int> picked = SearchRows(responses);
        cv::Mat searchSamples(static_cast<int>(picked.size()), dim, CV_32F);
        cv::Mat searchAnswers(static_cast<int>(picked.size()), 1, CV_32S);
        for (std::size_t i = 0; i < picked.size(); ++i) {
            samples.row(picked[i]).copyTo(searchSamples.row(static_cast<int>(i)));
            searchAnswers.at<int>(static_cast<int>(i)) = responses[picked[i]];
        }
        // theRNG is OpenCV's generator for the calling thread; the fixed state makes draws from it
        // repeat from one run to the next.
        cv::theRNG().state = kSeed;
        // The upper bound is exclusive, hence a little above the last step: C takes 0.5, 2, 8, 32
        // and 128, gamma 0.125, 0.5, 2 and 8 over dim.
        const cv::ml::ParamGrid cGrid(0.5, 129.0, 4.0);
        const cv::ml::ParamGrid gammaGrid(0.125 / dim, 8.1 / dim, 4.0);
        cv::Ptr<cv::ml::SVM> search = cv::ml::SVM::create();
        search->setType(cv::ml::SVM::C_SVC);
        search->setKernel(cv::ml::SVM::RBF);
        search->setTermCriteria(model->getTermCriteria());
        // Only C and gamma matter to a C_SVC machine with an RBF kernel, so the other grids just
        // fill their places; the last argument asks for folds with balanced classes.
        search->trainAuto(
            cv::ml::TrainData::create(searchSamples, cv::ml::ROW_SAMPLE, searchAnswers),
            kSearchFolds, cGrid, gammaGrid, cv::ml::SVM::getDefaultGrid(cv::ml::SVM::P),
            cv::ml::SVM::getDefaultGrid(cv::ml::SVM::NU),
            cv::ml::SVM::getDefaultGrid(cv::ml::SVM::COEF),
            cv::ml::SVM::getDefaultGrid(cv::ml::SVM::DEGREE), true);
        model->setC(search->getC());
        model->setGamma(search->getGamma());
        if (!model->train(cv::ml::TrainData::create(samples, cv::ml::ROW_SAMPLE, answers)))
            return false;
    } catch (const cv::Exception&) {
        return false;
    }
    m_model = model;
    // The sign of the decision function follows OpenCV's class order; turn it so spam is up.
    m_fSign = 1.0f;
    // The relation between raw sign and label is the same for every row, so the first row with a
    // nonzero output settles it. If label 1 comes with raw -0.7, the sign is -1 and Score gives
    // 0.7.
    for (int i = 0; i < n; ++i) {
        const cv::Mat row = samples.row(i);
        const float raw = m_model->predict(row, cv::noArray(), cv::ml::StatModel::RAW_OUTPUT);
        if (raw == 0.0f) continue;
        const float predicted = m_model->predict(row);
        m_fSign = (predicted > 0) == (raw > 0) ? 1.0f : -1.0f;
        break;
    }
    return true;
}

LearnerVerdict CSvmLearner::Score(int dim, const float* row) const {
    LearnerVerdict verdict;
    if (!m_model || dim != m_mean.cols) return verdict;
    const cv::Mat sample = Standardise(1, dim, &row);
    float raw = 0.0f;
    try {
        raw = m_model->predict(sample, cv::noArray(), cv::ml::StatModel::RAW_OUTPUT);
    } catch (const cv::Exception&) {
        return verdict;
    }
    verdict.score = m_fSign * raw;
    // Same curve as for the boosting trees: score 1 gives 1 / (1 + e^-2), about 0.88; score 0
    // gives 0.5 and is not spam.
    verdict.probability = static_cast<float>(1.0 / (1.0 + std::exp(-2.0 * verdict.score)));
    verdict.bSpam = verdict.score > 0.0;
    return verdict;
}

bool CSvmLearner::Save(const std::string& path, std::string& error) const {
    // Tested here because the callback below drops the result of Write.
    if (!m_model) {
        error = "no trained model";
        return false;
    }
    return WriteModelStorage(
        path,
        [&](cv::FileStorage& storage) {
            storage << "learner"
                    << "svm";
            std::string ignored;
            Write(storage, ignored);
        },
        error);
}

bool CSvmLearner::Load(const std::string& path, std::string& error) {
    try {
        cv::FileStorage storage;
        if (!OpenModelStorage(path, storage, error)) return false;
        // Save puts the fields at the root; dim 0 accepts whatever width the file has.
        if (Read(storage.root(), 0, error)) return true;
        error = path + " holds no support vector machine";
    } catch (const cv::Exception& e) {
        error = e.err;
    }
    return false;
}

bool CSvmLearner::Write(cv::FileStorage& storage, std::string& error) const {
    if (!m_model) {
        error = "no trained model";
        return false;
    }
    storage << "mean" << m_mean << "scale" << m_scale << "sign" << m_fSign;
    WriteModelMap(storage, "svm", *m_model);
    return true;
}

bool CSvmLearner::Read(const cv::FileNode& node, int dim, std::string& error) {
    // Must come first: var_count is used right below, and model->read allocates by the stored
    // counts.
    if (error = CheckMachine(node["svm"]); !error.empty()) return false;
    const int vars = static_cast<int>(node["svm"]["var_count"]);
    if (!IsStoredMatrix(node["mean"], 1, vars, "f") ||
        !IsStoredMatrix(node["scale"], 1, vars, "f")) {
        error = "its standardisation is damaged";
        return false;
    }
    // Everything is read into locals and the members are set only at the end, so a failed read
    // leaves the current machine in place.
    cv::Mat mean, scale;
    float sign = 1.0f;
    cv::Ptr<cv::ml::SVM> model = cv::ml::SVM::create();
    try {
        node["mean"] >> mean;
        node["scale"] >> scale;
        node["sign"] >> sign;
        model->read(node["svm"]);
    } catch (const cv::Exception&) {
        error = "no support vector machine";
        return false;
    }
    // Score compares the row width with mean.cols alone, so the machine must take exactly that
    // many values.
    if (mean.empty() || mean.size() != scale.size() || mean.rows != 1 ||
        mean.type() != CV_32F || scale.type() != CV_32F || !model->isTrained() ||
        model->getVarCount() != mean.cols) {
        error = "no support vector machine";
        return false;
    }
    // dim 0: whatever the model takes.
    if (dim != 0 && mean.cols != dim) {
        error = "the support vector machine takes " + std::to_string(mean.cols) +
                " values, not " + std::to_string(dim);
        return false;
    }
    m_mean = mean;
    m_scale = scale;
    m_fSign = sign;
    m_model = model;
    return true;
}
