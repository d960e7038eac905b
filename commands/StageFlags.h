#pragma once

// The workbench commands whose availability follows the pipeline's stage flags.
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
};

// Stage flags: each rises when its step has run and never falls during a run.
struct CStageFlags {
    bool m_bSampleFolderChosen = false;
    bool m_bDocumentOpened = false;
    bool m_bSamplesLoaded = false;
    bool m_bTrainingSetReady = false;
    bool m_bTrainFeaturesReady = false;
    bool m_bClassifierReady = false;

    bool IsEnabled(Command command) const {
        switch (command) {
            case Command::kFileOpen:
                return !m_bSampleFolderChosen;
            case Command::kOpenSampleSet:
                return true;
            case Command::kLoadSampleSet:
                return m_bSampleFolderChosen || m_bDocumentOpened;
            case Command::kCreateTrainingSet:
            case Command::kExtractFeature:
            case Command::kCrossValidation:
            case Command::kCompareClassifiers:
                return m_bSamplesLoaded;
            case Command::kExtractTrainFeature:
                return m_bTrainingSetReady;
            case Command::kTrainClassifier:
                return m_bTrainFeaturesReady;
            case Command::kTestSample:
            case Command::kTestAllSamples:
            case Command::kClassifyFolder:
                return m_bClassifierReady;
        }
        return false;
    }
};
