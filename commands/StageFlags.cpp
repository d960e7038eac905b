/*
 * Answers whether a command may run now: IsEnabled finds the command's row in the command table,
 * and IsReached tests the flags for the stage named there.
 */
#include "StageFlags.h"

#include "CommandTable.h"

bool CStageFlags::IsReached(Stage stage) const {
    switch (stage) {
        case Stage::kAny:
            return true;
        case Stage::kNoSampleFolder:
            return !m_bSampleFolderChosen;
        case Stage::kSampleSource:
            return m_bSampleFolderChosen || m_bDocumentOpened;
        case Stage::kSamplesLoaded:
            return m_bSamplesLoaded;
        case Stage::kTrainingSet:
            return m_bTrainingSetReady;
        case Stage::kTrainFeatures:
            return m_bTrainFeaturesReady;
        case Stage::kClassifier:
            return m_bClassifierReady;
        case Stage::kEvaluation:
            return m_bEvaluated;
    }
    // Reached only by a value outside the enumeration, which counts as not reached.
    return false;
}

bool CStageFlags::IsEnabled(Command command) const {
    const CommandEntry* entry = FindCommand(command);
    // A command without a row in the table stays disabled.
    return entry != nullptr && IsReached(entry->stage);
}
