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

bool AttachToStep(const std::string& word, std::vector<CliStep>& steps) {
    if (steps.empty() || !steps.back().argument.empty()) return false;
    const char* attached = AttachedPrefix(steps.back().command->argument);
    if (attached == nullptr) return false;
    const std::string prefix = attached;
    if (word.rfind(prefix, 0) != 0 || word.size() == prefix.size()) return false;
    steps.back().argument = word.substr(prefix.size());
    return true;
}

// The one value a split takes.
constexpr const char* kSplitAll = "all";

bool ParseStep(const std::string& word, CliStep& step) {
    for (const CommandEntry& entry : Commands()) {
        if (entry.cli.step == nullptr) continue;
        const std::string name = entry.cli.step;
        if (entry.argument == ArgumentKind::kSplitKind && word == name + "=" + kSplitAll) {
            step = {name, kSplitAll, &entry};
            return true;
        }
        if (ValueName(entry.argument) == nullptr) {
            if (word != name) continue;
            step = {name, {}, &entry};
            return true;
        }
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
    std::string name = entry.cli.step;
    if (const char* value = ValueName(entry.argument)) name += std::string("=") + value;
    const std::string indent(18, ' ');
    std::string text = "  " + name + std::string(name.size() < 16 ? 16 - name.size() : 1, ' ');
    for (const char* c = entry.cli.help; *c != '\0'; ++c)
        text += *c == '\n' ? "\n" + indent : std::string(1, *c);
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

// The option's help with the learners of the table in place.
std::string OptionHelp(const OptionEntry& option) {
    std::string help = option.help;
    const std::string marker = kLearnerChoices;
    if (const auto at = help.find(marker); at != std::string::npos)
        help.replace(at, marker.size(), LearnerChoices());
    return help;
}

// "  --jobs N        threads ...": the name from the 3rd column, its help from the 19th.
std::string OptionLines() {
    const std::string indent(18, ' ');
    std::string lines;
    for (const OptionEntry& option : Options()) {
        if (option.help == nullptr) continue;
        std::string name = option.name;
        if (option.valueName != nullptr) name += std::string(" ") + option.valueName;
        lines += "  " + name + std::string(name.size() < 16 ? 16 - name.size() : 1, ' ');
        for (const char c : OptionHelp(option)) lines += c == '\n' ? "\n" + indent : std::string(1, c);
        lines += "\n";
    }
    return lines;
}

std::string Synopsis() {
    std::string synopsis;
    for (const OptionEntry& option : Options()) {
        if (!option.bSynopsis) continue;
        synopsis += std::string("[") + option.name +
                    (option.valueName != nullptr ? std::string(" ") + option.valueName : "") + "] ";
    }
    return synopsis;
}

std::string BuildUsage() {
    std::string steps, help;
    for (const CommandEntry& entry : Commands()) {
        if (entry.cli.step == nullptr) continue;
        steps += (steps.empty() ? "" : " | ") + StepForm(entry);
        if (entry.cli.help != nullptr) help += StepHelp(entry);
    }
    return "usage: zorvane-cli " + Synopsis() + "SOURCE [STEP ...]\n" +
           "       zorvane-cli --filter FILE [--workdir DIR] [OPTIONS] [SOURCE] STEP ...\n"
           "  SOURCE  a folder of sample images, or a .zvn sample-set document\n"
           "  STEP    " +
           steps + "\n" + OptionLines() + help;
}

// "--opt VALUE", "--opt=VALUE" or a switch: the option it names, its value taken.
const OptionEntry* TakeOption(const std::vector<std::string>& args, std::size_t& i,
                              std::string& value) {
    const std::string word = args[i] == "-h" ? "--help" : args[i];
    const auto equals = word.find('=');
    const OptionEntry* option = FindOption(word.substr(0, equals));
    if (option == nullptr) return nullptr;
    if (option->valueName == nullptr) return equals == std::string::npos ? option : nullptr;
    if (equals != std::string::npos) {
        value = word.substr(equals + 1);
    } else {
        if (i + 1 >= args.size()) throw std::string(word + " needs a value");
        value = args[++i];
    }
    return option;
}

}  // namespace

const char* UsageText() {
    static const std::string text = BuildUsage();
    return text.c_str();
}

std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args,
                                           std::string& error) {
    CliOptions options;
    // With a filter the first word may already be a step: there need be no SOURCE.
    const bool bFilter = std::any_of(args.begin(), args.end(), [](const std::string& word) {
        return word == "--filter" || word.rfind("--filter=", 0) == 0;
    });
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& word = args[i];
            if (std::string value; const OptionEntry* option = TakeOption(args, i, value)) {
                option->apply(options, value);
            } else if (word.rfind("-", 0) == 0 && word.size() > 1) {
                throw std::string("unknown option " + word);
            } else if (CliStep first; bFilter && options.source.empty() &&
                                      options.steps.empty() && ParseStep(word, first)) {
                options.steps.push_back(first);
            } else if (options.source.empty() && options.steps.empty()) {
                options.source = word;
            } else if (!AttachToStep(word, options.steps)) {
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
    for (CliStep& step : options.steps)
        if (step.argument.empty()) step.argument = step.command->defaultArgument;
    // Standard output carries one message: a second would land inside the first one's body.
    if (std::count_if(options.steps.begin(), options.steps.end(), [](const CliStep& step) {
            return step.command->argument == ArgumentKind::kMessageFile;
        }) > 1) {
        error = "classify-mail can be given once in a run";
        return std::nullopt;
    }
    return options;
}
