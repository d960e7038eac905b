/*
 * Keeps the workbench's commands as rows of data and finds them by command or by step name. A
 * caller looks up a row, compares its stage with what the workbench has reached, and calls its run
 * function with a CommandArgument; a small adapter picks the fields that command needs and calls
 * the matching CWorkbench method. A false result travels back with a reason where the method gives
 * one, and the row's failure pattern is then filled with the argument and that reason. The rows
 * are built once and not changed afterwards, so pointers to them can be kept.
 */
#include "CommandTable.h"

#include "Workbench.h"
#include "classifier/LearnerTable.h"
#include "report/ReportWriter.h"

namespace {

// Adapters from the workbench's calls to one shape of run function.
template <bool (CWorkbench::*kRun)()>
bool Plain(CWorkbench& workbench, const CommandArgument&, std::string&) {
    // The method is a template argument because CommandRun is a plain function pointer and cannot
    // carry a captured one. Neither the argument nor error is passed on, so a false result leaves
    // error as the caller set it.
    return (workbench.*kRun)();
}

// For methods that take one string and a reason by reference. Only argument.value gets through; a
// command that needs the learner list, the filter or the spam flag must have an adapter of its
// own.
template <bool (CWorkbench::*kRun)(const std::string&, std::string&)>
bool OnValue(CWorkbench& workbench, const CommandArgument& argument, std::string& error) {
    return (workbench.*kRun)(argument.value, error);
}

// The same for methods that take the reason through a pointer. That is a different signature, so
// OnValue cannot accept them; the pointer handed over here is never null.
template <bool (CWorkbench::*kRun)(const std::string&, std::string*)>
bool OnValueWithReason(CWorkbench& workbench, const CommandArgument& argument,
                       std::string& error) {
    return (workbench.*kRun)(argument.value, &error);
}

// The document's files go to the work folder chosen before.
bool OpenDocument(CWorkbench& workbench, const CommandArgument& argument, std::string& error) {
    return workbench.OpenDocument(argument.value, error);
}

// A learner named with the command is chosen before the training.
bool TrainLearner(CWorkbench& workbench, const CommandArgument& argument, std::string& error) {
    // An empty value keeps the learner the workbench already has. When a given name is refused,
    // training does not start and error has been offered to SetLearner; a failure of the training
    // itself returns false without touching error.
    if (!argument.value.empty() && !workbench.SetLearner(argument.value, error)) return false;
    return workbench.TrainClassifier();
}

// Reads the learners, not the value. An empty list goes to the workbench as it is: the row's
// defaultArgument is not filled in here.
bool CompareLearners(CWorkbench& workbench, const CommandArgument& argument,
                     std::string& error) {
    return workbench.CompareClassifiers(argument.learners, error);
}

// Logs nothing, so that the evaluation's own output stays as it was. The comparison joins the
// report when it was the last evaluation.
bool WriteReport(CWorkbench& workbench, const CommandArgument& argument, std::string& error) {
    // Asked again here, whatever the caller checked, so that no report is started from an
    // evaluation that is not there. This refusal gives no reason in error.
    if (!workbench.IsEnabled(Command::kWriteReport)) return false;
    // The loader is built from the workbench's own options, so the report reads images under the
    // same settings. A null comparison tells the writer that there is none to include.
    return WriteEvaluationReport(argument.value, workbench.GetLastEvaluation(), error,
                                 SampleImageLoader(workbench.GetLoaderOptions()),
                                 workbench.WasComparedLast() ? &workbench.GetLastComparison()
                                                             : nullptr,
                                 workbench.GetLastFamilies());
}

// "all" trains on every labelled image; the window splits as ever.
bool SplitSet(CWorkbench& workbench, const CommandArgument& argument, std::string&) {
    // Only the exact word "all" passes true; an empty value passes false and gives the usual
    // halves.
    return workbench.CreateTrainingSet(argument.value == "all");
}

// Here filter is the file that is taught and value names the images, with bSpam saying which kind
// they are. The row sets no stage, so it stays at kAny and needs no trained classifier.
bool TeachFilter(CWorkbench& workbench, const CommandArgument& argument, std::string& error) {
    return workbench.TeachFilter(argument.filter, argument.value, argument.bSpam, error);
}

// A filter file chosen for the folder decides in place of the trained learner.
bool ClassifyFolder(CWorkbench& workbench, const CommandArgument& argument, std::string& error) {
    // An empty filter means that none was chosen, which leaves the decision to the trained
    // classifier.
    if (!argument.filter.empty())
        return workbench.ClassifyFolderWithFilter(argument.value, argument.filter, error);
    return workbench.ClassifyFolder(argument.value, error);
}

// Makes the same choice between filter and classifier as ClassifyFolder, but its row leaves an
// evaluation for the front end to show instead of folder scores.
bool TestFolder(CWorkbench& workbench, const CommandArgument& argument, std::string& error) {
    if (!argument.filter.empty())
        return workbench.TestFolderWithFilter(argument.value, argument.filter, error);
    return workbench.TestFolder(argument.value, error);
}

constexpr const char* kImageDialog = "Open";

}  // namespace

// The stages chain the usual run together: split needs loaded samples, extract a training set,
// train the extracted features, test a classifier and report an evaluation. The steps crossval and
// compare need only loaded samples. A new row must state the stage its run function relies on,
// because leaving it out means kAny and lets the command run at once.
const std::vector<CommandEntry>& Commands() {
    // Built on the first call and kept until the program ends. Designated initializers must follow
    // the order of the fields in CommandEntry, and what a row leaves out takes its default:
    // without actionName it is not in the window, without cli.step it is not a step. The rows hold
    // bare char pointers, so each text must live as long as the table; literals do, and the string
    // behind DefaultCompareLearners() has to as well. Moving a row moves its place in the window's
    // menus.
    static const std::vector<CommandEntry> kCommands = {
        {.command = Command::kFileOpen,
         .run = OpenDocument,
         .argument = ArgumentKind::kDocumentFile,
         .stage = Stage::kNoSampleFolder},
        {.command = Command::kOpenSampleSet,
         .run = OnValueWithReason<&CWorkbench::OpenSampleSet>,
         .argument = ArgumentKind::kImageFile,
         .window = {.actionName = "actionOpenSampleSet",
                    .menu = CommandMenu::kTrain,
                    .bToolbar = true,
                    .menuText = "Open Sample Set",
                    .prompt = "Open the spam images in sample set",
                    .bAtOnce = true,
                    .askTitle = kImageDialog,
                    .failure = "%2",
                    .shortcut = "Ctrl+1"}},
        {.command = Command::kLoadSampleSet,
         .run = Plain<&CWorkbench::LoadSampleSet>,
         .stage = Stage::kSampleSource,
         .result = CommandResult::kLoadedSet,
         .window = {.actionName = "actionLoadSampleSet",
                    .menu = CommandMenu::kTrain,
                    .bToolbar = true,
                    .menuText = "Load Sample Set",
                    .prompt = "Load all sample images",
                    .busyText = "Loading sample images...",
                    .shortcut = "Ctrl+2"},
         .progressName = "Loading images",
         .bStoppable = true},
        {.command = Command::kCreateTrainingSet,
         .run = SplitSet,
         .argument = ArgumentKind::kSplitKind,
         .stage = Stage::kSamplesLoaded,
         .window = {.actionName = "actionCreateTrainingSet",
                    .menu = CommandMenu::kTrain,
                    .bToolbar = true,
                    .menuText = "Create Training Set",
                    .prompt = "Create the training set",
                    .busyText = "Creating the training set...",
                    .shortcut = "Ctrl+3"},
         .cli = {.step = "split",
                 .help = "half of each label group trains, the rest tests; split=all:\n"
                         "every labelled image trains (for export-filter), none tests"}},
        {.command = Command::kExtractFeature,
         .run = Plain<&CWorkbench::ExtractFeature>,
         .stage = Stage::kSamplesLoaded,
         .window = {.actionName = "actionExtractFeature",
                    .menu = CommandMenu::kTrain,
                    .bToolbar = true,
                    .menuText = "Extract Feature",
                    .prompt = "Extract the feature of current image",
                    .busyText = "Extracting the features of the current image...",
                    .shortcut = "Ctrl+4"},
         .cli = {.step = "histograms"}},
        {.command = Command::kExtractTrainFeature,
         .run = Plain<&CWorkbench::ExtractTrainFeature>,
         .stage = Stage::kTrainingSet,
         .window = {.actionName = "actionExtractTrainFeature",
                    .menu = CommandMenu::kTrain,
                    .bToolbar = true,
                    .menuText = "Extract Train Feature",
                    .prompt = "Extract features of all training images",
                    .busyText = "Extracting training features...",
                    .shortcut = "Ctrl+5"},
         .cli = {.step = "extract"},
         .progressName = "Extracting features"},
        {.command = Command::kTrainClassifier,
         .run = TrainLearner,
         .argument = ArgumentKind::kOptionalLearner,
         .stage = Stage::kTrainFeatures,
         .window = {.actionName = "actionTrainClassifier",
                    .menu = CommandMenu::kTrain,
                    .bToolbar = true,
                    .menuText = "Train Classifier",
                    .busyText = "Training the classifier...",
                    .shortcut = "Ctrl+6"},
         .cli = {.step = "train"},
         .progressName = "Training"},
        {.command = Command::kTestSample,
         .run = OnValueWithReason<&CWorkbench::TestSample>,
         .argument = ArgumentKind::kImageFile,
         .stage = Stage::kClassifier,
         .result = CommandResult::kImageDecision,
         .window = {.actionName = "actionTestSample",
                    .menu = CommandMenu::kTest,
                    .bToolbar = true,
                    .menuText = "Test A Sample",
                    .busyText = "Test A Sample",
                    .askTitle = "Test A Sample",
                    .failure = "Cannot test the image %1.\nReason: %2",
                    .defaultReason = "it cannot be decoded as an image",
                    .shortcut = "Ctrl+7"},
         .cli = {.step = "classify", .failure = "cannot load image %1: %2"}},
        {.command = Command::kTestAllSamples,
         .run = Plain<&CWorkbench::TestAllSamples>,
         .stage = Stage::kClassifier,
         .result = CommandResult::kEvaluation,
         .window = {.actionName = "actionTestAllSamples",
                    .menu = CommandMenu::kTest,
                    .bToolbar = true,
                    .menuText = "Test All Samples",
                    .busyText = "Testing the testing set...",
                    .shortcut = "Ctrl+8"},
         .cli = {.step = "test"},
         .progressName = "Testing images"},
        {.command = Command::kCrossValidation,
         .run = Plain<&CWorkbench::CrossValidation>,
         .stage = Stage::kSamplesLoaded,
         .result = CommandResult::kEvaluation,
         .window = {.actionName = "actionCrossValidation",
                    .menu = CommandMenu::kTest,
                    .bToolbar = true,
                    .menuText = "Cross Validation",
                    .busyText = "Cross-validating...",
                    .shortcut = "Ctrl+9"},
         .cli = {.step = "crossval"},
         .progressName = "Cross Validation",
         .progressUnit = "folds",
         .bStoppable = true},
        {.command = Command::kCompareClassifiers,
         .run = CompareLearners,
         .argument = ArgumentKind::kLearnerList,
         .stage = Stage::kSamplesLoaded,
         .result = CommandResult::kComparison,
         .defaultArgument = DefaultCompareLearners().c_str(),
         .window = {.actionName = "actionCompareClassifiers",
                    .menu = CommandMenu::kTest,
                    .bSeparatorBefore = true,  // the learners' commands under a line of their own
                    .menuText = "Compare Classifiers",
                    .prompt = "Compare the learners on the folds of cross-validation",
                    .busyText = "Comparing classifiers...",
                    .failure = "Cannot compare the classifiers: %2."},
         .cli = {.step = "compare", .help = "the learners on the folds of crossval"},
         .progressName = "Comparing",
         .progressUnit = "trainings",
         .bStoppable = true},
        {.command = Command::kClassifyFolder,
         .run = ClassifyFolder,
         .argument = ArgumentKind::kFolder,
         .stage = Stage::kClassifier,
         .result = CommandResult::kFolderScores,
         .window = {.actionName = "actionClassifyFolder",
                    .menu = CommandMenu::kTest,
                    .menuText = "Classify Folder...",
                    .prompt = "Classify every image of a folder with the trained classifier",
                    .busyText = "Classifying a folder...",
                    .askTitle = "Classify Folder",
                    .failure = "Cannot classify the folder %1.\nReason: %2"},
         .cli = {.step = "classify-folder", .failure = "%2"},
         .progressName = "Classifying images"},
        // The command line teaches with learn-spam and learn-normal.
        {.command = Command::kTeachFilter,
         .run = TeachFilter,
         .argument = ArgumentKind::kTeaching,
         .window = {.actionName = "actionTeachFilter",
                    .menu = CommandMenu::kTest,
                    .menuText = "Teach Filter...",
                    .prompt = "Add images as known spam or normal images to a filter file's memory",
                    .busyText = "Teaching the filter...",
                    .askTitle = "Teach Filter",
                    .failure = "Cannot teach the filter with %1.\nReason: %2"}},
        {.command = Command::kTestFolder,
         .run = TestFolder,
         .argument = ArgumentKind::kFolder,
         .stage = Stage::kClassifier,
         .result = CommandResult::kEvaluation,
         .window = {.actionName = "actionTestFolder",
                    .menu = CommandMenu::kTest,
                    .menuText = "Test Labelled Folder...",
                    .prompt = "Test the trained classifier on a folder of images labelled by "
                              "their names",
                    .busyText = "Testing a labelled folder...",
                    .askTitle = "Test Labelled Folder",
                    .failure = "Cannot test the folder %1.\nReason: %2"},
         .cli = {.step = "test-folder", .failure = "%2"},
         .progressName = "Testing images"},
        {.command = Command::kSaveDocument,
         .run = OnValue<&CWorkbench::SaveDocument>,
         .argument = ArgumentKind::kDocumentFile,
         .cli = {.step = "save", .failure = "failed to save document %1: %2"}},
        {.command = Command::kWriteReport,
         .run = WriteReport,
         .argument = ArgumentKind::kFolder,
         .stage = Stage::kEvaluation,
         .cli = {.step = "report",
                 .failure = "failed to write the report: %2",
                 .help = "after test or crossval: DIR/report.html and DIR/scores.csv;\n"
                         "after compare: DIR/compare.csv and the comparison in report.html"}},
        {.command = Command::kExportFilter,
         .run = OnValue<&CWorkbench::ExportFilter>,
         .argument = ArgumentKind::kFilterFile,
         .stage = Stage::kClassifier,
         .window = {.actionName = "actionExportFilter",
                    .menu = CommandMenu::kFile,
                    .menuText = "Export Filter...",
                    .prompt = "Write the trained classifier to a filter file",
                    .busyText = "Exporting the filter...",
                    .askTitle = "Export Filter",
                    .failure = "Cannot export the filter to %1.\nReason: %2"},
         .cli = {.step = "export-filter",
                 .failure = "%2",
                 .help = "after train: the trained learner in one filter file (.zvf)\n"
                         "for --filter"}},
        // Runs at any stage: a message in a mail path passes on, with an error verdict, even
        // when nothing is trained.
        {.command = Command::kClassifyMail,
         .run = OnValue<&CWorkbench::ClassifyMail>,
         .argument = ArgumentKind::kMessageFile,
         .cli = {.step = "classify-mail",
                 .failure = "%2",
                 .help = "writes the message MSG (- for standard input) to standard output\n"
                         "with the header X-Zorvane-Image-Spam: yes|no|error (...)"}},
        {.command = Command::kLearnSpam,
         .run = OnValue<&CWorkbench::LearnSpam>,
         .argument = ArgumentKind::kImageFile,
         .stage = Stage::kClassifier,
         .cli = {.step = "learn-spam",
                 .failure = "%2",
                 .help = "with --filter: adds the prints of IMAGE to the filter's memory of\n"
                         "known spam (IMAGE may be a folder, a message or a mailbox)"}},
        {.command = Command::kLearnNormal,
         .run = OnValue<&CWorkbench::LearnNormal>,
         .argument = ArgumentKind::kImageFile,
         .stage = Stage::kClassifier,
         .cli = {.step = "learn-normal",
                 .failure = "%2",
                 .help = "with --filter: the same for known normal images, which then pass"}},
    };
    return kCommands;
}

// Searches the rows from the top and returns the first match. The pointer is null for a command
// without a row, so a new Command value needs its row before callers may rely on the result.
const CommandEntry* FindCommand(Command command) {
    for (const CommandEntry& entry : Commands())
        if (entry.command == command) return &entry;
    return nullptr;
}

const CommandEntry* FindCommandByStep(const std::string& step) {
    // The null test must come first, as comparing a std::string with a null pointer is undefined
    // and rows such as kTeachFilter have no step. The whole name must match: "test" does not find
    // "test-folder".
    for (const CommandEntry& entry : Commands())
        if (entry.cli.step != nullptr && step == entry.cli.step) return &entry;
    return nullptr;
}

// Gives a phrase to end a refusal with, not a full sentence. The step names quoted in it repeat
// the cli.step values of the table, so renaming a step there means changing it here too.
const char* StageNeeds(Stage stage) {
    // There is no default case, so a compiler that warns about switches can point out a new Stage
    // without a text.
    switch (stage) {
        case Stage::kAny:
            return "nothing";
        case Stage::kNoSampleFolder:
            return "no sample folder chosen";
        case Stage::kSampleSource:
            return "a sample folder or document";
        case Stage::kSamplesLoaded:
            return "a loaded sample set";
        case Stage::kTrainingSet:
            return "a training set: run 'split' first";
        case Stage::kTrainFeatures:
            return "training features: run 'extract' first";
        case Stage::kClassifier:
            return "a trained classifier: run 'train' (successfully) first";
        case Stage::kEvaluation:
            return "an evaluation: run 'test' or 'crossval' first (or 'compare')";
    }
    // Reached only by a value outside the cases above; an empty text can still be printed, where
    // null could not.
    return "";
}

// Text put in is not scanned again, so a file named "a%2.png" keeps its name in the message
// instead of having the reason pasted into it.
std::string FillFailureText(const std::string& pattern, const std::string& argument,
                            const std::string& reason) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The length is tested before the next character is read, so a '%' at the end is copied as
        // it is. Other pairs such as "%3" also stay, and nothing escapes a placeholder: "%%1"
        // becomes '%' and the argument.
        const bool placeholder =
            pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2');
        if (!placeholder) {
            text += pattern[i];
            continue;
        }
        // The increment steps onto the digit and the loop's own one past it, so both characters
        // are used up. With "%1: %2", "x.png" and "disk full", i goes from 0 to 1, then on to the
        // colon at 2, and the text ends as "x.png: disk full".
        text += pattern[++i] == '1' ? argument : reason;
    }
    return text;
}
