#pragma once
#include <memory>
#include <optional>
#include <string>

#include "classifier/Learner.h"
#include "classifier/LearnerName.h"

#include "commands/TrainedLearner.h"

class CWordScorer;

// The file beside a model that holds the word scorer of a learner of the text kind:
// "Learner_svm+text.yml" -> "Learner_svm+text.words.yml".
std::string WordScorerFileName(const std::string& modelFile);

// The one writer of a learner's model files: the model to `path` and, for the text kind, the
// word scorer beside it. The words go first, so that no model is written without the words it
// was trained with. False with the reason in `error`, which names the file not written.
bool SaveLearnerModel(const LearnerSpec& spec, const CLearner& learner, const CWordScorer* words,
                      const std::string& path, std::string& error);
// The one reader; the learner, its words and its spec, no threshold. A learner of the text kind
// whose word file is missing or damaged is refused: its word score would otherwise be zero for
// every image.
std::optional<CTrainedLearner> LoadLearnerModel(const LearnerSpec& spec, const std::string& path,
                                                std::string& error);
