/*
 * Holds the one table of run options and the checks on their values. A front end looks an entry
 * up, by its command line name or by its window control, and calls the entry's apply function,
 * which parses the text and stores it in a RunOptions. A value that cannot be used is thrown as a
 * std::string holding the message, so a caller must catch that type and not std::exception.
 */
#include "OptionTable.h"

#include <exception>

#include "classifier/LearnerTable.h"
#include "platform/LoaderOptions.h"

namespace {

// A whole number from 1 to the loader's highest limit.
long long ParsePixelCount(const std::string& text) {
    // Built before the loop because three different checks throw it: a character that is no digit,
    // a number too large, and an empty text or zero.
    const std::string message =
        "--max-pixels needs a number from 1 to " + std::to_string(zv::kMaxPixelLimit);
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') throw message;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps the value from overflowing, however long the text is: it
        // is at most the limit when it is next multiplied by ten.
        if (value > zv::kMaxPixelLimit) throw message;
    }
    if (text.empty() || value < 1) throw message;
    return value;
}

// A whole number from 1 to 1024.
int ParseJobs(const std::string& text) {
    int value = 0;
    for (const char c : text) {
        // The size is tested before the next digit is added, so the value stays below 10250 and
        // cannot overflow an int. For "99999" the fifth digit finds 9999 and throws; "1025" passes
        // the loop and is caught by the test after it.
        if (c < '0' || c > '9' || value > 1024)
            throw std::string("--jobs needs a number from 1 to 1024");
        value = value * 10 + (c - '0');
    }
    if (text.empty() || value < 1 || value > 1024)
        throw std::string("--jobs needs a number from 1 to 1024");
    return value;
}

double ParseRate(const std::string& value) {
    std::size_t used = 0;
    double rate = -1.0;
    try {
        rate = std::stod(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The whole text must be used, so "0.01x" is refused. An empty text has a matching length of 0
    // but leaves the rate at -1, which fails the range. The negated form also refuses NaN, for
    // which both comparisons are false.
    if (used != value.size() || !(rate >= 0.0 && rate < 1.0))
        throw std::string("--max-fp needs a rate from 0 to below 1, such as 0.01");
    return rate;
}

zv::FoldKind ParseFoldKind(const std::string& value) {
    if (value == "positional") return zv::FoldKind::kPositional;
    if (value == "grouped") return zv::FoldKind::kGrouped;
    throw std::string("--folds needs positional or grouped");
}

std::string NonEmpty(const char* option, const std::string& value) {
    if (value.empty()) throw std::string(option) + " needs a non-empty value";
    return value;
}

}  // namespace

const std::vector<OptionEntry>& Options() {
    // Fields left out at the end of an entry take the defaults of OptionEntry: no window control,
    // and shown in the usage's first line. An entry that wants a false bSynopsis must therefore
    // spell out two nullptrs before it. The functions capture nothing, since apply is a plain
    // function pointer.
    static const std::vector<OptionEntry> kOptions = {
        {"--pattern", "GLOB", "images of the folder to load (default *.jpg, case ignored)",
         [](RunOptions& o, const std::string& v) {
             // Throws on an empty value before anything is stored, so patternGiven stays as it
             // was.
             o.pattern = NonEmpty("--pattern", v);
             o.patternGiven = true;
         },
         "actionFolderPattern",
         "The files that Classify Folder and Test Labelled Folder take: every image format "
         "unless a pattern is given"},
        {"--workdir", "DIR",
         "where the log, feature, model and error-set files go\n"
         "(default: the sample folder or the document's folder)",
         [](RunOptions& o, const std::string& v) { o.workdir = v; }},
        {"--max-pixels", "N",
         "refuse images of more than N pixels (default 100000000,\nat most 1000000000000)",
         [](RunOptions& o, const std::string& v) { o.maxPixels = ParsePixelCount(v); }},
        {"--jobs", "N", "threads to use (default: one per core; 1 runs serially)",
         [](RunOptions& o, const std::string& v) { o.jobs = ParseJobs(v); }},
        {"--learner", "NAME",
         "the learner that decides: %LEARNERS%,\n"
         "the last two optionally with +layout and/or +text (OCR)",
         [](RunOptions& o, const std::string& v) { o.learner = NonEmpty("--learner", v); },
         "learnerMenu", "The learner that decides on images"},
        {"--max-fp", "RATE", "threshold for at most RATE of normal training images blocked",
         [](RunOptions& o, const std::string& v) { o.maxFalseBlock = ParseRate(v); },
         "maxFalseBlockBox",
         "The threshold of the chosen classifier: its default, or the one that blocks at most "
         "this share of the normal training images."},
        {"--filter", "FILE",
         "decide with a filter file written by export-filter, without\n"
         "training; files go to --workdir, else the current folder",
         [](RunOptions& o, const std::string& v) { o.filter = NonEmpty("--filter", v); },
         nullptr, nullptr, false},
        {"--folds", "KIND",
         "folds of crossval and compare: positional (default), or\n"
         "grouped (near-duplicate images and images of one mail together)",
         [](RunOptions& o, const std::string& v) { o.folds = ParseFoldKind(v); },
         "actionGroupedFolds",
         "Cross Validation and Compare Classifiers keep near-duplicate images, and the images "
         "of one mail, in one fold"},
        {"--memory", nullptr,
         "export-filter keeps the prints of the training images, so that\n"
         "the filter knows their near-duplicates without scoring;\n"
         "crossval and compare count what such a memory of each\n"
         "fold's training images decides",
         [](RunOptions& o, const std::string&) { o.memory = true; }},
        {"--version", nullptr, "print the version",
         [](RunOptions& o, const std::string&) { o.version = true; }, nullptr, nullptr, false},
        {"--help", nullptr, nullptr, [](RunOptions& o, const std::string&) { o.help = true; },
         nullptr, nullptr, false},
    };
    // The table is built on the first call and lives until the program ends, so pointers to its
    // entries stay valid.
    return kOptions;
}

const OptionEntry* FindOption(const std::string& name) {
    // The match is exact and includes the dashes: "--jobs" is found, "jobs" is not.
    for (const OptionEntry& entry : Options())
        if (name == entry.name) return &entry;
    return nullptr;
}

const OptionEntry* OptionOfControl(const std::string& control) {
    // The null test must come first, because comparing a std::string with a null pointer is
    // undefined and several entries have no control.
    for (const OptionEntry& entry : Options())
        if (entry.windowControl != nullptr && control == entry.windowControl) return &entry;
    return nullptr;
}
