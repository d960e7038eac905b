/*
 * Saves a learner's model and loads it again, together with the word scorer that a text learner
 * needs. The scorer lives in a second file whose name follows from the model's, so the two must be
 * moved or renamed together. That file also records the learner's name, and loading compares it
 * with the expected one. Errors from reading it come back as a reason and an empty result,
 * exceptions of OpenCV's parser included.
 */
#include "LearnerModel.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <opencv2/core.hpp>

#include "classifier/ModelStorage.h"
#include "features/text/WordScorer.h"

namespace {

constexpr const char* kLearnerKey = "learner";
constexpr const char* kWordsKey = "words";
constexpr const char* kWeightsKey = "weights";

// Words and weights go out as two parallel sequences, paired by position. Both loops walk the same
// Weights(), so the n-th weight belongs to the n-th word.
bool SaveWords(const LearnerSpec& spec, const CWordScorer& scorer, const std::string& path,
               std::string& error) {
    return WriteModelStorage(
        path,
        [&](cv::FileStorage& storage) {
            storage << kLearnerKey << spec.strName;
            storage << kWordsKey << "[";
            for (const auto& entry : scorer.Weights()) storage << entry.first;
            storage << "]" << kWeightsKey << "[";
            for (const auto& entry : scorer.Weights()) storage << entry.second;
            storage << "]";
        },
        error);
}

// Rebuilds the table from the two sequences and refuses the whole file at the first bad entry,
// since a partial table would still give scores, only other ones.
std::unique_ptr<CWordScorer> ReadWords(const LearnerSpec& spec, const std::string& path,
                                       std::string& error) {
    cv::FileStorage storage;
    if (!OpenModelStorage(path, storage, error)) {
        error = "the word scores of learner " + spec.strName + " are missing: " + error;
        return nullptr;
    }
    const std::string damaged = path + " holds no word scores of learner " + spec.strName;
    const cv::FileNode words = storage[kWordsKey], weights = storage[kWeightsKey];
    // The lengths must agree before the loop, which indexes both sequences by the same number.
    if (storage[kLearnerKey].string() != spec.strName || !words.isSeq() || !weights.isSeq() ||
        words.size() != weights.size()) {
        error = damaged;
        return nullptr;
    }
    std::map<std::string, double> table;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const cv::FileNode word = words[static_cast<int>(i)];
        const cv::FileNode weight = weights[static_cast<int>(i)];
        // Refused are an empty word, a weight that is no finite real number, and a word that
        // occurs twice, for which emplace reports false. One infinite or NaN weight would spoil
        // the summed score of an image holding that word.
        if (!word.isString() || !weight.isReal() || word.string().empty() ||
            !std::isfinite(static_cast<double>(weight)) ||
            !table.emplace(word.string(), static_cast<double>(weight)).second) {
            error = damaged;
            return nullptr;
        }
    }
    return std::make_unique<CWordScorer>(CWordScorer::FromWeights(std::move(table)));
}

// Keeps parser exceptions from reaching callers, who expect null and a reason.
std::unique_ptr<CWordScorer> LoadWords(const LearnerSpec& spec, const std::string& path,
                                       std::string& error) {
    try {
        return ReadWords(spec, path, error);
    } catch (const cv::Exception&) {
        // A file the parser cannot follow.
        error = path + " holds no word scores of learner " + spec.strName;
        return nullptr;
    }
}

}  // namespace

std::string WordScorerFileName(const std::string& modelFile) {
    std::filesystem::path path(modelFile);
    // Replaces from the last dot on, so "a.b.yml" becomes "a.b.words.yml".
    return path.replace_extension(".words.yml").string();
}

// `words` may be null for a learner that reads no text and is then not looked at. For a text
// learner null is an error, found before anything is written.
bool SaveLearnerModel(const LearnerSpec& spec, const CLearner& learner, const CWordScorer* words,
                      const std::string& path, std::string& error) {
    std::string reason;
    if (spec.ReadsText()) {
        if (words == nullptr) {
            error = "no word scores for learner " + spec.strName;
            return false;
        }
        const std::string wordsFile = WordScorerFileName(path);
        // `reason` is kept apart from `error` so that the message can name the file that failed,
        // the word file or the model.
        if (!SaveWords(spec, *words, wordsFile, reason)) {
            error = "cannot write model file " + wordsFile + ": " + reason;
            return false;
        }
    }
    if (learner.Save(path, reason)) return true;
    error = "cannot write model file " + path + ": " + reason;
    return false;
}

std::optional<CTrainedLearner> LoadLearnerModel(const LearnerSpec& spec, const std::string& path,
                                                std::string& error) {
    CTrainedLearner loaded;
    loaded.spec = spec;
    // A learner that works on trees has none to load into here.
    loaded.learner = MakeLearner(spec);
    // No learner is made when the spec needs trees, as none are passed here; that is reported as
    // an error, not dereferenced.
    if (!loaded.learner) {
        error = "the trees keep their models in their node files";
        return std::nullopt;
    }
    if (!loaded.learner->Load(path, error)) return std::nullopt;
    // The words are read after the model has loaded. If they fail, the loaded model is dropped
    // with `loaded`, so a caller never gets a text learner without its scorer.
    if (spec.ReadsText()) {
        loaded.words = LoadWords(spec, WordScorerFileName(path), error);
        if (!loaded.words) return std::nullopt;
    }
    return loaded;
}
