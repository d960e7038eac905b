/*
 * Turns the words of a command line into CliOptions and builds the usage text. Both work from the
 * table of Commands(), so a step with a command-line name there is parsed and listed without a
 * change here. ParseCommandLine walks the words once, trying the options first, then SOURCE, then
 * a learner for the step before, then a new step. The option helpers throw their message as a
 * std::string, which ParseCommandLine catches and hands back through its error argument. Rules
 * that depend on the whole line, such as a missing SOURCE or a second message step, are checked
 * after the walk.
 */
#include "CommandLine.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "classifier/LearnerTable.h"
#include "commands/CommandTable.h"
#include "platform/LoaderOptions.h"

namespace {

// A step whose kind takes a value is written STEP=VALUE.
const char* ValueName(ArgumentKind kind) {
    // A null result means the step is written without "=VALUE"; ParseStep, StepForm and StepHelp
    // all branch on it. A new argument kind that takes a value needs a case here, or its step is
    // accepted only as a bare word.
    switch (kind) {
        case ArgumentKind::kImageFile:
            return "IMAGE";
        case ArgumentKind::kFolder:
            return "DIR";
        case ArgumentKind::kDocumentFile:
            return "FILE.zvn";
        case ArgumentKind::kFilterFile:
            return "FILE.zvf";
        case ArgumentKind::kMessageFile:
            return "MSG";
        default:
            return nullptr;
    }
}

// A learner given to a step is the next word, "learner=NAME" or "learners=A,B".
const char* AttachedPrefix(ArgumentKind kind) {
    if (kind == ArgumentKind::kOptionalLearner) return "learner=";
    if (kind == ArgumentKind::kLearnerList) return "learners=";
    return nullptr;
}

// Gives the word to the last step when that step takes a learner and has none yet. On false the
// caller tries the word as a step of its own, so a second "learner=svm" after the same step, or
// "learner=" with nothing behind it, ends as an unknown step.
bool AttachToStep(const std::string& word, std::vector<CliStep>& steps) {
    if (steps.empty() || !steps.back().argument.empty()) return false;
    const char* attached = AttachedPrefix(steps.back().command->argument);
    if (attached == nullptr) return false;
    const std::string prefix = attached;
    if (word.rfind(prefix, 0) != 0 || word.size() == prefix.size()) return false;
    steps.back().argument = word.substr(prefix.size());
    return true;
}

// A failed conversion leaves the rate at -1, so the range test rejects it; that also covers the
// empty value, where `used` and the size are both 0.
double ParseRate(const std::string& value) {
    std::size_t used = 0;
    double rate = -1.0;
    try {
        rate = std::stod(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Comparing `used` with the size refuses trailing text: "0.01x" converts only 4 of its 5
    // characters. The range is written as a negated condition so that "nan", which std::stod
    // accepts, fails too.
    if (used != value.size() || !(rate >= 0.0 && rate < 1.0))
        throw std::string("--max-fp needs a rate from 0 to below 1, such as 0.01");
    return rate;
}

// The one value a split takes.
constexpr const char* kSplitAll = "all";

// Fills `step` from the first table entry that the word fits and leaves it untouched on false. The
// step keeps a pointer to its entry, so the table has to outlive the parsed options.
bool ParseStep(const std::string& word, CliStep& step) {
    for (const CommandEntry& entry : Commands()) {
        if (entry.cli.step == nullptr) continue;
        const std::string name = entry.cli.step;
        // A split is the one kind that may stand with or without a value: "=all" is matched here,
        // the bare name by the branch below, and other values match nothing.
        if (entry.argument == ArgumentKind::kSplitKind && word == name + "=" + kSplitAll) {
            step = {name, kSplitAll, &entry};
            return true;
        }
        if (ValueName(entry.argument) == nullptr) {
            if (word != name) continue;
            step = {name, {}, &entry};
            return true;
        }
        // With "=" in the prefix, a step whose name merely begins another step's name cannot match
        // it. The size test refuses "STEP=" without a value.
        const std::string prefix = name + "=";
        if (word.rfind(prefix, 0) == 0 && word.size() > prefix.size()) {
            step = {name, word.substr(prefix.size()), &entry};
            return true;
        }
    }
    return false;
}

// "classify=IMAGE", "train [learner=NAME]".
std::string StepForm(const CommandEntry& entry) {
    std::string form = entry.cli.step;
    if (const char* value = ValueName(entry.argument)) return form + "=" + value;
    if (entry.argument == ArgumentKind::kSplitKind) return form + "[=" + kSplitAll + "]";
    if (const char* prefix = AttachedPrefix(entry.argument))
        form += std::string(" [") + prefix +
                (entry.argument == ArgumentKind::kLearnerList ? "NAME,...]" : "NAME]");
    return form;
}

// A usage line of its own: the step, then its help from the 19th column on.
std::string StepHelp(const CommandEntry& entry) {
    // "classify=IMAGE" has 14 characters and gets 2 spaces; with the 2 in front, its help starts
    // after 18. A name of 16 or more gets a single space, and its help starts further right.
    std::string name = entry.cli.step;
    if (const char* value = ValueName(entry.argument)) name += std::string("=") + value;
    const std::string indent(18, ' ');
    std::string text = "  " + name + std::string(name.size() < 16 ? 16 - name.size() : 1, ' ');
    // Continuation lines of a help text are indented to the same column as its first line.
    for (const char* c = entry.cli.help; *c != '\0'; ++c)
        text += *c == '\n' ? "\n" + indent : std::string(1, *c);
    // Read without a null test, so an entry with no default needs an empty string here, not a null
    // pointer.
    if (*entry.defaultArgument != '\0')
        text += std::string(" (default: ") + entry.defaultArgument + ")";
    return text + "\n";
}

// "trees (default), trees-sum, boost, svm": the base learners, the default marked.
std::string LearnerChoices() {
    std::string list;
    for (const BaseLearner& base : BaseLearners())
        list += (list.empty() ? "" : ", ") + std::string(base.name) +
                (base.name == DefaultLearnerName() ? " (default)" : "");
    return list;
}

std::string BuildUsage() {
    std::string steps, help;
    for (const CommandEntry& entry : Commands()) {
        if (entry.cli.step == nullptr) continue;
        steps += (steps.empty() ? "" : " | ") + StepForm(entry);
        if (entry.cli.help != nullptr) help += StepHelp(entry);
    }
    // "The last two" below counts on the order in which LearnerChoices lists BaseLearners(): a
    // learner appended or moved there changes which ones the sentence means.
    return "usage: zorvane-cli [--pattern GLOB] [--workdir DIR] [--max-pixels N] [--jobs N] "
           "[--learner NAME] [--max-fp RATE] [--folds KIND] [--memory] "
           "SOURCE [STEP ...]\n"
           "       zorvane-cli --filter FILE [--workdir DIR] [OPTIONS] [SOURCE] STEP ...\n"
           "  SOURCE  a folder of sample images, or a .zvn sample-set document\n"
           "  STEP    " +
           steps +
           "\n"
           "  --pattern GLOB  images of the folder to load (default *.jpg, case ignored)\n"
           "  --workdir DIR   where the log, feature, model and error-set files go\n"
           "                  (default: the sample folder or the document's folder)\n"
           "  --max-pixels N  refuse images of more than N pixels (default 100000000,\n"
           "                  at most 1000000000000)\n"
           "  --jobs N        threads to use (default: one per core; 1 runs serially)\n"
           "  --learner NAME  the learner that decides: " +
           LearnerChoices() +
           ",\n"
           "                  the last two optionally with +layout and/or +text (OCR)\n"
           "  --max-fp RATE   threshold for at most RATE of normal training images blocked\n"
           "  --filter FILE   decide with a filter file written by export-filter, without\n"
           "                  training; files go to --workdir, else the current folder\n"
           "  --folds KIND    folds of crossval and compare: positional (default), or\n"
           "                  grouped (near-duplicate images and images of one mail together)\n"
           "  --memory        export-filter keeps the prints of the training images, so that\n"
           "                  the filter knows their near-duplicates without scoring;\n"
           "                  crossval and compare count what such a memory of each\n"
           "                  fold's training images decides\n"
           "  --version       print the version\n" +
           help;
}

// Reads the value of an option given as "--opt VALUE" or "--opt=VALUE".
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& option,
               std::string& value) {
    // The value may follow "=" or be the next word, whatever that word looks like, even one that
    // starts with "-". In the second form `i` moves onto the value, so the caller's loop goes on
    // behind it. "--opt=" yields an empty value and still returns true; refusing it is left to the
    // caller.
    const std::string& word = args[i];
    if (word.rfind(option + "=", 0) == 0) {
        value = word.substr(option.size() + 1);
        return true;
    }
    if (word != option) return false;
    if (i + 1 >= args.size()) throw std::string(option + " needs a value");
    value = args[++i];
    return true;
}

// A whole number from 1 to the loader's highest limit.
long long ParsePixelCount(const std::string& text) {
    const std::string message =
        "--max-pixels needs a number from 1 to " + std::to_string(zv::kMaxPixelLimit);
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') throw message;
        value = value * 10 + (c - '0');
        // Testing after each digit stops a long number before the multiplication can overflow.
        if (value > zv::kMaxPixelLimit) throw message;
    }
    if (text.empty() || value < 1) throw message;
    return value;
}

// A whole number from 1 to 1024.
int ParseJobs(const std::string& text) {
    int value = 0;
    for (const char c : text) {
        // The limit is tested before the next digit is added, so `value` stays below 10250.
        // "50000" throws at its fifth digit; "5000" leaves the loop and is refused by the test
        // after it.
        if (c < '0' || c > '9' || value > 1024)
            throw std::string("--jobs needs a number from 1 to 1024");
        value = value * 10 + (c - '0');
    }
    if (text.empty() || value < 1 || value > 1024)
        throw std::string("--jobs needs a number from 1 to 1024");
    return value;
}

zv::FoldKind ParseFoldKind(const std::string& value) {
    if (value == "positional") return zv::FoldKind::kPositional;
    if (value == "grouped") return zv::FoldKind::kGrouped;
    throw std::string("--folds needs positional or grouped");
}

}  // namespace

const char* UsageText() {
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const std::string text = BuildUsage();
    return text.c_str();
}

std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args,
                                           std::string& error) {
    CliOptions options;
    std::string jobs;
    // With a filter the first word may already be a step: there need be no SOURCE.
    const bool bFilter = std::any_of(args.begin(), args.end(), [](const std::string& word) {
        return word == "--filter" || word.rfind("--filter=", 0) == 0;
    });
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& word = args[i];
            if (word == "--help" || word == "-h") {
                // Only a flag: the remaining words are still parsed, and an error in them wins
                // over the help.
                options.help = true;
            } else if (word == "--version") {
                options.version = true;
            } else if (word == "--memory") {
                options.memory = true;
            } else if (TakeValue(args, i, "--pattern", options.pattern)) {
                options.patternGiven = true;
            } else if (TakeValue(args, i, "--workdir", options.workdir)) {
                continue;
            } else if (std::string value; TakeValue(args, i, "--max-pixels", value)) {
                options.maxPixels = ParsePixelCount(value);
            } else if (TakeValue(args, i, "--jobs", jobs)) {
                options.jobs = ParseJobs(jobs);
            } else if (std::string rate; TakeValue(args, i, "--max-fp", rate)) {
                options.maxFalseBlock = ParseRate(rate);
            } else if (std::string kind; TakeValue(args, i, "--folds", kind)) {
                options.folds = ParseFoldKind(kind);
            } else if (TakeValue(args, i, "--learner", options.learner)) {
                if (options.learner.empty()) throw std::string("--learner needs a non-empty value");
            } else if (TakeValue(args, i, "--filter", options.filter)) {
                if (options.filter.empty()) throw std::string("--filter needs a non-empty value");
            } else if (word.rfind("-", 0) == 0 && word.size() > 1) {
                // A lone "-" is not taken for an option and goes on to the branches below.
                throw std::string("unknown option " + word);
            } else if (CliStep first; bFilter && options.source.empty() &&
                                      options.steps.empty() && ParseStep(word, first)) {
                // A step's name wins over a folder of that name here; with a filter, a folder
                // called train has to be given as ./train to be the SOURCE.
                options.steps.push_back(first);
            } else if (options.source.empty() && options.steps.empty()) {
                // Once a step has been read, no later word can become the SOURCE.
                options.source = word;
            } else if (!AttachToStep(word, options.steps)) {
                // Attaching was tried first, so a learner goes to the nearest step before it, even
                // with options in between: "train --jobs 4 learner=svm" works.
                CliStep step;
                if (!ParseStep(word, step)) throw std::string("unknown step " + word);
                options.steps.push_back(step);
            }
        }
    } catch (const std::string& message) {
        error = message;
        return std::nullopt;
    }
    if (!options.help && !options.version && options.source.empty() && options.filter.empty()) {
        error = "no SOURCE given";
        return std::nullopt;
    }
    // Defaults wait until all words are read, because AttachToStep takes an empty argument to mean
    // that the step still has room for a learner.
    for (CliStep& step : options.steps)
        if (step.argument.empty()) step.argument = step.command->defaultArgument;
    // Standard output carries one message: a second would land inside the first one's body.
    if (std::count_if(options.steps.begin(), options.steps.end(), [](const CliStep& step) {
            return step.command->argument == ArgumentKind::kMessageFile;
        }) > 1) {
        error = "classify-mail can be given once in a run";
        return std::nullopt;
    }
    // Tested after the loop, so only the last --pattern counts: an empty one followed by a usable
    // one passes, whereas an empty --learner or --filter fails at once.
    if (options.pattern.empty()) {
        error = "--pattern needs a non-empty value";
        return std::nullopt;
    }
    return options;
}
