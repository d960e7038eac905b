#include "CommandTable.h"

#include <cstring>

namespace {

constexpr const char* kLoaded = "a loaded sample set";
constexpr const char* kTrained = "a trained classifier: run 'train' (successfully) first";

}  // namespace

const std::vector<CommandEntry>& PipelineCommands() {
    static const std::vector<CommandEntry> kCommands = {
        {Command::kOpenSampleSet, "actionOpenSampleSet", nullptr, "Open Sample Set",
         "Open the spam images in sample set", "", "", false,
         "", "", false},
        {Command::kLoadSampleSet, "actionLoadSampleSet", nullptr, "Load Sample Set",
         "Load all sample images", "Loading sample images...", "", false,
         "Loading images", "", true},
        {Command::kCreateTrainingSet, "actionCreateTrainingSet", "split", "Create Training Set",
         "Create the training set", "Creating the training set...", kLoaded, false,
         "", "", false},
        {Command::kExtractFeature, "actionExtractFeature", "histograms", "Extract Feature",
         "Extract the feature of current image",
         "Extracting the features of the current image...", kLoaded, false,
         "", "", false},
        {Command::kExtractTrainFeature, "actionExtractTrainFeature", "extract",
         "Extract Train Feature", "Extract features of all training images",
         "Extracting training features...", "a training set: run 'split' first", false,
         "Extracting features", "", false},
        {Command::kTrainClassifier, "actionTrainClassifier", "train", "Train Classifier", "",
         "Training the classifier...", "training features: run 'extract' first", false,
         "Training", "", false},
        {Command::kTestSample, "actionTestSample", "classify", "Test A Sample", "", "", kTrained,
         false, "", "", false},
        {Command::kTestAllSamples, "actionTestAllSamples", "test", "Test All Samples", "",
         "Testing the testing set...", kTrained, true,
         "Testing images", "", false},
        {Command::kCrossValidation, "actionCrossValidation", "crossval", "Cross Validation", "",
         "Cross-validating...", kLoaded, true,
         "Cross Validation", "folds", true},
        {Command::kCompareClassifiers, "actionCompareClassifiers", "compare",
         "Compare Classifiers", "Compare the learners on the folds of cross-validation",
         "Comparing classifiers...", kLoaded, true,
         "Comparing", "trainings", true},
        {Command::kClassifyFolder, "actionClassifyFolder", "classify-folder", "Classify Folder...",
         "Classify every image of a folder with the trained classifier",
         "Classifying a folder...", kTrained, false,
         "Classifying images", "", false},
    };
    return kCommands;
}

const CommandEntry* FindCommand(Command command) {
    for (const CommandEntry& entry : PipelineCommands())
        if (entry.command == command) return &entry;
    return nullptr;
}

const CommandEntry* FindCommandByStep(const char* step) {
    for (const CommandEntry& entry : PipelineCommands())
        if (entry.cliStep != nullptr && std::strcmp(entry.cliStep, step) == 0) return &entry;
    return nullptr;
}
