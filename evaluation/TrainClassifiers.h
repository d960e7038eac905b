#pragma once
#include <optional>
#include <string>

class CSampleSet;

// Trains the colour and the gradient tree from the sample set's feature rows, each row with
// the label of the sample it came from. True when both roots trained.
bool TrainClassifiers(CSampleSet& set);

// Below this many training images of a class, Train Classifier warns.
inline constexpr int kFewTrainingImages = 20;
// "Warning: ..." when the trees' training rows hold fewer than kFewTrainingImages spam or
// normal images; nothing for a set of usual size, whose log stays as it was.
std::optional<std::string> SmallTrainingSetWarning(const CSampleSet& set);
