#include "CommandLine.h"

#include <array>
#include <stdexcept>
#include <string>

#include "classifier/LearnerName.h"
#include "platform/LoaderOptions.h"

namespace {

constexpr std::array<const char*, 7> kPlainSteps = {"split", "extract",  "histograms", "train",
                                                    "test",  "crossval", "compare"};

// "learner=NAME" after train and "learners=A,B" after compare belong to that step.
bool AttachToStep(const std::string& word, std::vector<CliStep>& steps) {
    if (steps.empty() || !steps.back().argument.empty()) return false;
    const std::string& step = steps.back().name;
    const std::string prefix = step == "train" ? "learner=" : step == "compare" ? "learners=" : "";
    if (prefix.empty() || word.rfind(prefix, 0) != 0 || word.size() == prefix.size())
        return false;
    steps.back().argument = word.substr(prefix.size());
    return true;
}

double ParseRate(const std::string& value) {
    std::size_t used = 0;
    double rate = -1.0;
    try {
        rate = std::stod(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != value.size() || !(rate >= 0.0 && rate < 1.0))
        throw std::string("--max-fp needs a rate from 0 to below 1, such as 0.01");
    return rate;
}

bool ParseStep(const std::string& word, CliStep& step) {
    for (const char* name : kPlainSteps) {
        if (word == name) {
            step = {word, {}};
            return true;
        }
    }
    for (const char* name : {"save", "classify", "report", "classify-folder"}) {
        const std::string prefix = std::string(name) + "=";
        if (word.rfind(prefix, 0) == 0 && word.size() > prefix.size()) {
            step = {name, word.substr(prefix.size())};
            return true;
        }
    }
    return false;
}

// Reads the value of an option given as "--opt VALUE" or "--opt=VALUE".
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& option,
               std::string& value) {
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
        if (value > zv::kMaxPixelLimit) throw message;
    }
    if (text.empty() || value < 1) throw message;
    return value;
}

// A whole number from 1 to 1024.
int ParseJobs(const std::string& text) {
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 1024)
            throw std::string("--jobs needs a number from 1 to 1024");
        value = value * 10 + (c - '0');
    }
    if (text.empty() || value < 1 || value > 1024)
        throw std::string("--jobs needs a number from 1 to 1024");
    return value;
}

// "trees (default), trees-sum, boost, svm": the base learners, the default marked.
std::string LearnerChoices() {
    std::string list;
    for (const BaseLearner& base : BaseLearners())
        list += (list.empty() ? "" : ", ") + std::string(base.name) +
                (base.name == DefaultLearnerName() ? " (default)" : "");
    return list;
}

}  // namespace

const char* UsageText() {
    static const std::string kText =
        "usage: zorvane-cli [--pattern GLOB] [--workdir DIR] [--max-pixels N] [--jobs N] "
        "[--learner NAME] [--max-fp RATE] "
        "SOURCE [STEP ...]\n"
        "  SOURCE  a folder of sample images, or a .zvn sample-set document\n"
        "  STEP    split | save=FILE.zvn | extract | histograms | train [learner=NAME] | test | "
        "crossval | compare [learners=NAME,...] | classify=IMAGE | classify-folder=DIR | "
        "report=DIR\n"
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
        "  --version       print the version\n"
        "  report=DIR      after test or crossval: DIR/report.html and DIR/scores.csv;\n"
        "                  after compare: DIR/compare.csv and the comparison in report.html\n"
        "  compare         the learners on the folds of crossval (default: " +
        DefaultCompareLearners() + ")\n";
    return kText.c_str();
}

std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args,
                                           std::string& error) {
    CliOptions options;
    std::string jobs;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& word = args[i];
            if (word == "--help" || word == "-h") {
                options.help = true;
            } else if (word == "--version") {
                options.version = true;
            } else if (TakeValue(args, i, "--pattern", options.pattern) ||
                       TakeValue(args, i, "--workdir", options.workdir)) {
                continue;
            } else if (std::string value; TakeValue(args, i, "--max-pixels", value)) {
                options.maxPixels = ParsePixelCount(value);
            } else if (TakeValue(args, i, "--jobs", jobs)) {
                options.jobs = ParseJobs(jobs);
            } else if (std::string rate; TakeValue(args, i, "--max-fp", rate)) {
                options.maxFalseBlock = ParseRate(rate);
            } else if (TakeValue(args, i, "--learner", options.learner)) {
                if (options.learner.empty()) throw std::string("--learner needs a non-empty value");
            } else if (word.rfind("-", 0) == 0 && word.size() > 1) {
                throw std::string("unknown option " + word);
            } else if (options.source.empty()) {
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
    if (!options.help && !options.version && options.source.empty()) {
        error = "no SOURCE given";
        return std::nullopt;
    }
    for (CliStep& step : options.steps)
        if (step.name == "compare" && step.argument.empty())
            step.argument = DefaultCompareLearners();
    if (options.pattern.empty()) {
        error = "--pattern needs a non-empty value";
        return std::nullopt;
    }
    return options;
}
