#pragma once

// The workbench's commands; the command table holds one row for each.
enum class Command {
    kFileOpen,
    kOpenSampleSet,
    kLoadSampleSet,
    kCreateTrainingSet,
    kExtractFeature,
    kExtractTrainFeature,
    kTrainClassifier,
    kTestSample,
    kTestAllSamples,
    kCrossValidation,
    kCompareClassifiers,
    kClassifyFolder,
    kTestFolder,
    kSaveDocument,
    kWriteReport,
    kExportFilter,
    kClassifyMail,
    kLearnSpam,
    kLearnNormal,
    kTeachFilter,
};

// How far the pipeline must have come before a command may run; each row of the command table
// names the stage its command needs.
enum class Stage {
    kAny,
    kNoSampleFolder,  // File Open: until a sample folder is chosen
    kSampleSource,    // a folder chosen or a document opened
    kSamplesLoaded,
    kTrainingSet,
    kTrainFeatures,
    kClassifier,
    kEvaluation,  // a test-set evaluation or a comparison has run
};

// Stage flags: each rises when its step has run and never falls during a run, but for the
// classifier's, which a new split lowers.
struct CStageFlags {
    bool m_bSampleFolderChosen = false;
    bool m_bDocumentOpened = false;
    bool m_bSamplesLoaded = false;
    bool m_bTrainingSetReady = false;
    bool m_bTrainFeaturesReady = false;
    bool m_bClassifierReady = false;
    bool m_bEvaluated = false;

    bool IsReached(Stage stage) const;
    // Whether the stage that the command table gives the command has been reached.
    bool IsEnabled(Command command) const;
};
