#pragma once
#include <string>
#include <vector>

#include "StageFlags.h"

class CWorkbench;

// What a command is given to work on; the front ends ask for it or parse it by this kind.
enum class ArgumentKind {
    kNone,
    kImageFile,        // an image to read (IMAGE)
    kFolder,           // a folder to read or write in (DIR)
    kDocumentFile,     // a sample-set document (FILE.zvn)
    kOptionalLearner,  // a learner name, or none for the chosen one
    kLearnerList,      // learner names, or none for the default list
    kFilterFile,       // a filter file to write (FILE.zvf)
    kMessageFile,      // a mail message to read, or "-" for standard input (MSG)
    kSplitKind,        // none for the usual halves, or "all": every labelled image trains
    kTeaching,         // a filter file to teach, spam or normal, and an image, folder or mailbox
};

// What a command leaves for a front end to show besides its log lines.
enum class CommandResult {
    kNone,
    kLoadedSet,      // what was loaded and skipped
    kImageDecision,  // the decision on one image
    kEvaluation,     // the evaluation record of the testing set or the folds
    kComparison,     // the table of the learners compared
    kFolderScores,   // the scores of a folder's images
};

enum class CommandMenu { kNone, kTrain, kTest, kFile };

// The argument as the front end parsed or asked for it.
struct CommandArgument {
    std::string value;                  // the file, the folder or the learner name
    std::vector<std::string> learners;  // of a learner list, or the one learner named
    std::string filter;  // Classify Folder: a filter file that decides instead of the trained learner;
                         // Teach Filter: the filter file taught
    bool bSpam = false;  // Teach Filter: what the images are
};

// Runs the command on the workbench; false when it did not run or failed, with the reason in
// `error` when there is one to tell.
using CommandRun = bool (*)(CWorkbench& workbench, const CommandArgument& argument,
                            std::string& error);

// The command as the window shows it.
struct CommandWindow {
    const char* actionName = nullptr;  // the action's object name, its icon's after "action";
                                       // null: not in the window
    CommandMenu menu = CommandMenu::kNone;
    bool bToolbar = false;          // a button beside the others of its menu
    bool bSeparatorBefore = false;  // a line above it in the menu
    const char* menuText = "";
    const char* prompt = "";     // status-bar prompt
    const char* busyText = "";   // shown while it runs
    bool bAtOnce = false;        // runs on the window's thread: it only chooses
    const char* askTitle = "";   // the title of the file or folder dialog
    // The message box of a failure: %1 the argument, %2 the reason; null for none.
    const char* failure = nullptr;
    // The reason told when the command gives none; null: no message box then.
    const char* defaultReason = nullptr;
    // The pipeline's steps in menu order on Ctrl+1 to Ctrl+9, clear of the File and Edit
    // keys, F2, F6 and Esc; null: none.
    const char* shortcut = nullptr;
};

// The command as the command line runs it.
struct CommandCli {
    const char* step = nullptr;  // null: not a step
    // The failure of the step when the workbench has not failed the run itself: %1 the
    // argument as given, %2 the reason; null: the step's failure is left to the workbench.
    const char* failure = nullptr;
    const char* help = nullptr;  // a line of its own in the usage text
};

// One workbench command: what runs, on what, when, and how each front end shows it. Both
// front ends are built from this one table; a new command is a row and its run function.
struct CommandEntry {
    Command command;
    CommandRun run;
    ArgumentKind argument = ArgumentKind::kNone;
    Stage stage = Stage::kAny;
    CommandResult result = CommandResult::kNone;
    // The argument when none is given, for a learner list.
    const char* defaultArgument = "";
    CommandWindow window{};
    CommandCli cli{};
    // What its progress counts, as the window names it ("Cross Validation: 2 of 5 folds"): the
    // phase's name and what is counted, plural (empty when the name says it).
    const char* progressName = "";
    const char* progressUnit = "";
    bool bStoppable = false;  // whether it honours a stop request (CWorkbench::RequestStop)
};

// Every command, the window's in menu order.
const std::vector<CommandEntry>& Commands();

// The row of a command; every command has one.
const CommandEntry* FindCommand(Command command);

// The row of a command line step; null when there is none.
const CommandEntry* FindCommandByStep(const std::string& step);

// What the command line says a stage needs when it refuses a step.
const char* StageNeeds(Stage stage);

// A failure text with %1 replaced by the argument and %2 by the reason, in one pass.
std::string FillFailureText(const std::string& pattern, const std::string& argument,
                            const std::string& reason);
