/*
 * Checks the command table against a hand-written list of commands: that the two match one to one,
 * that the stage flags enable the expected commands, and that failure texts are filled in. The
 * first test ties the list to the table, so a sweep over the list in EnabledBy covers the whole
 * table. The stage test compares the full set of enabled commands after each flag, so a command
 * that opens too early fails just as a missing one does.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/CommandTable.h"

namespace {

// A command added to the table must be added here too: EnabledBy would not ask about it otherwise,
// and the size check in the first test fails.
constexpr Command kAll[] = {
    Command::kFileOpen,          Command::kOpenSampleSet,       Command::kLoadSampleSet,
    Command::kCreateTrainingSet, Command::kExtractFeature,      Command::kExtractTrainFeature,
    Command::kTrainClassifier,   Command::kTestSample,          Command::kTestAllSamples,
    Command::kCrossValidation,   Command::kCompareClassifiers,  Command::kClassifyFolder,
    Command::kTestFolder,        Command::kSaveDocument,        Command::kWriteReport,
    Command::kExportFilter,      Command::kClassifyMail,        Command::kLearnSpam,
    Command::kLearnNormal,       Command::kTeachFilter,
};

std::set<Command> EnabledBy(const CStageFlags& flags) {
    std::set<Command> enabled;
    for (const Command command : kAll)
        if (flags.IsEnabled(command)) enabled.insert(command);
    return enabled;
}

}  // namespace

TEST(CommandTable, EveryCommandHasOneRowAndEveryNameOneCommand) {
    for (const Command command : kAll) {
        int rows = 0;
        // The comparison adds 0 or 1 for each row, so a command without a row gives 0 and a
        // duplicated one gives 2 or more.
        for (const CommandEntry& entry : Commands()) rows += entry.command == command;
        EXPECT_EQ(rows, 1) << static_cast<int>(command);
    }
    // With one row for each listed command, equal sizes leave no room for a row whose command is
    // not in kAll.
    EXPECT_EQ(Commands().size(), std::size(kAll));
    std::set<std::string> steps, actions;
    for (const CommandEntry& entry : Commands()) {
        EXPECT_NE(entry.run, nullptr);
        // Several rows may lack a step or an action name; only names that are present must be
        // unique.
        if (entry.cli.step != nullptr) {
            EXPECT_TRUE(steps.insert(entry.cli.step).second) << entry.cli.step;
            // Compares addresses: the lookup must return the row inside the table itself, not a
            // copy of it.
            EXPECT_EQ(FindCommandByStep(entry.cli.step), &entry);
        }
        if (entry.window.actionName != nullptr) {
            EXPECT_TRUE(actions.insert(entry.window.actionName).second) << entry.window.actionName;
        }
    }
    // An unknown step gives null, with no fallback to a near match.
    EXPECT_EQ(FindCommandByStep("classify-folde"), nullptr);
}

// Each flag opens the commands of its stage and closes none; File Open closes once a folder
// is chosen.
TEST(CommandTable, StagesEnableTheirCommands) {
    using C = Command;
    CStageFlags flags;
    // Classify Mail runs at any stage: a message must pass even when nothing is trained. Teach
    // Filter teaches a filter file, which needs no training of this run.
    EXPECT_EQ(EnabledBy(flags), (std::set<C>{C::kFileOpen, C::kOpenSampleSet, C::kSaveDocument,
                                             C::kClassifyMail, C::kTeachFilter}));

    // A separate object, so that the opened document does not carry over into the chain of stages
    // below.
    CStageFlags opened;
    opened.m_bDocumentOpened = true;
    EXPECT_EQ(EnabledBy(opened), (std::set<C>{C::kFileOpen, C::kOpenSampleSet,
                                              C::kLoadSampleSet, C::kSaveDocument,
                                              C::kClassifyMail, C::kTeachFilter}));

    // m_bDocumentOpened stays off here: a chosen folder is enough by itself to enable Load Sample
    // Set.
    flags.m_bSampleFolderChosen = true;
    std::set<C> expected{C::kOpenSampleSet, C::kLoadSampleSet, C::kSaveDocument, C::kClassifyMail,
                         C::kTeachFilter};
    EXPECT_EQ(EnabledBy(flags), expected);

    const struct {
        bool CStageFlags::*flag;
        std::set<C> added;
    } steps[] = {
        {&CStageFlags::m_bSamplesLoaded,
         {C::kCreateTrainingSet, C::kExtractFeature, C::kCrossValidation,
          C::kCompareClassifiers}},
        {&CStageFlags::m_bTrainingSetReady, {C::kExtractTrainFeature}},
        {&CStageFlags::m_bTrainFeaturesReady, {C::kTrainClassifier}},
        {&CStageFlags::m_bClassifierReady, {C::kTestSample, C::kTestAllSamples,
                                            C::kClassifyFolder, C::kTestFolder,
                                            C::kExportFilter, C::kLearnSpam, C::kLearnNormal}},
        {&CStageFlags::m_bEvaluated, {C::kWriteReport}},
    };
    for (const auto& step : steps) {
        flags.*step.flag = true;
        // The expected set only grows, so each comparison also shows that the new flag closed
        // nothing. After the last flag it holds 5 + 4 + 1 + 1 + 7 + 1 = 19 of the 20 commands, all
        // but File Open.
        expected.insert(step.added.begin(), step.added.end());
        EXPECT_EQ(EnabledBy(flags), expected);
    }
}

TEST(CommandTable, FailureTextsFillTheirPlaceholdersOnce) {
    // Text put in for one placeholder must not be scanned again. Replacing %1 first and then every
    // %2 would turn a%2.jpg into "abad %1 data.jpg".
    EXPECT_EQ(FillFailureText("cannot load image %1: %2", "a%2.jpg", "bad %1 data"),
              "cannot load image a%2.jpg: bad %1 data");
    // A text may leave out %1; that argument is then dropped.
    EXPECT_EQ(FillFailureText("%2", "dir", "cannot read folder dir"), "cannot read folder dir");
    // A percent sign not followed by a placeholder digit stays as it is, before a space and at the
    // end of the text alike.
    EXPECT_EQ(FillFailureText("100% of %1%", "x", ""), "100% of x%");
}
