/*
 * Drives the built command line program end to end: a typical test makes a temporary folder, fills
 * it with sample images, runs the program through a shell and checks its exit status, both output
 * streams and the files it leaves. Sample folders come from the sample tool by way of a cache in
 * the build tree or, where small pictures do, are encoded on the spot with OpenCV. Many
 * expectations are worked out a second time from file names, CSV rows and log lines, so the
 * outputs are held against each other. Status 2 stands for refused usage, 1 for a run that failed.
 * The filter tests at the end share one folder trained once.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <thread>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include <zlib.h>

#include "tests/SampleImages.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// `status` stays -1 when the shell cannot be started or does not exit normally, which matches none
// of the statuses the tests expect.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command line in a shell from `dir`, capturing both streams; `runner` goes in front
// of the program (to run it as another user, say).
Result RunCli(const fs::path& dir, const std::string& args, const std::string& runner = "") {
    // popen gives one pipe, which carries standard output, so standard error goes through a file.
    // It stays in `dir` as stderr.txt, and a test that counts the entries of that folder has to
    // count it too.
    const fs::path errFile = dir / "stderr.txt";
    // `args` and `runner` are pasted in unquoted, so the shell interprets them: a test can pass an
    // empty argument as '', redirect output with >/dev/full, or put TMPDIR=... or "ulimit ... &&"
    // in front of the program. Patterns such as *.gif need their own quotes, or the shell would
    // expand them. The folder's path stands in single quotes and must not contain one.
    const std::string command = "cd '" + dir.string() + "' && " + runner + " '" ZORVANE_CLI "' " +
                                args + " 2>'" + errFile.string() + "'";
    Result result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer;
    // The pipe is drained to its end before pclose; closing it earlier would cut off a program
    // that is still writing. Bytes are appended by count, so output with NUL bytes is kept whole.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, not an exit code. A program ended by a signal shows up as -1
    // or as the shell's 128 plus the signal number, never as 0, 1 or 2.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Read only after pclose has waited for the shell, when everything written to the error file
    // is there.
    std::ifstream err(errFile);
    result.err.assign((std::istreambuf_iterator<char>(err)), {});
    return result;
}

// An empty `piece` is found in any text, so a table row with "" as its expected message puts no
// condition on that stream.
bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// The sample tool's output for `args`, written to `folder`. The tool spends seconds reading its
// wallpapers and is deterministic, so each folder is made once for each build of the tool (told
// by its bytes: a rebuild that changes nothing in it keeps them), kept in the build tree and
// copied; test processes that make the same folder at once each make it aside, and the first to
// rename it into place wins.
void MakeSamples(const fs::path& folder, const std::string& args) {
    // Computed once per test process, on the first call. The checksum becomes part of the folder's
    // key, so a changed sample tool gets new fixtures while those of the earlier build stay under
    // their old key.
    static const unsigned long tool = [] {
        std::ifstream in(ZORVANE_SAMPLES, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                     static_cast<uInt>(bytes.size()));
    }();
    // The folder's own name is part of the key because the kept copy holds a subfolder of that
    // name. With a checksum of 123, "samples" and "--count 20" give "samples--count 20@123", which
    // the replacement below turns into "samples__count_20_123".
    std::string key = folder.filename().string() + args + "@" + std::to_string(tool);
    // The lambda takes an unsigned char because std::isalnum is undefined for negative values,
    // which a plain char can hold.
    std::replace_if(
        key.begin(), key.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    const fs::path kept = fs::path(ZORVANE_FIXTURES) / key;
    if (!fs::exists(kept)) {
        // The process id keeps processes that make the same fixture at once out of each other's
        // way. A folder already there under this name can only be a leftover of an earlier process
        // with the same id, so it is cleared first.
        const fs::path aside = kept.string() + ".making" + std::to_string(::getpid());
        fs::remove_all(aside);
        fs::create_directories(aside);
        const std::string command = "'" ZORVANE_SAMPLES "' '" +
                                    (aside / folder.filename()).string() + "' " + args +
                                    " >/dev/null";
        // ASSERT_EQ returns from this function alone: when the sample tool fails, the test is
        // marked failed but its body goes on, without the folder.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::error_code ec;
        fs::rename(aside, kept, ec);  // fails when another process was first: its copy is the same
        // After a rename that worked there is nothing left to remove; after a lost race this drops
        // the surplus copy. Errors go into `ec`, so neither case throws.
        fs::remove_all(aside, ec);
    }
    // Tests get a copy of their own, since many of them add, delete or rename images and must not
    // alter the kept fixture.
    fs::copy(kept / folder.filename(), folder, fs::copy_options::recursive);
}

// A folder of `count` images from the sample tool: spam and normal alternately, every 40th
// unlabelled.
void MakeFolder(const fs::path& folder, int count) {
    MakeSamples(folder, "--count " + std::to_string(count));
}

// The first spam image of a generated folder (names sort spam first).
std::string FirstSpam(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
    // std::string compares byte by byte, so names that start with the digits 1 to 6 come before
    // those that start with zzz_.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

// The split of a folder by its names: every label group trains its first half (rounded down).
struct ExpectedSplit {
    // `labelled` counts the training and the testing images together, so the size of the testing
    // set is `labelled` minus Train().
    int trainSpam = 0, trainNormal = 0, labelled = 0;
    int Train() const { return trainSpam + trainNormal; }
};

// Works out from the file names alone what the program's split must give. Halving happens within
// each label and not on the total: 3 images of label 1 and 5 of label 2 train 1 + 2 = 3 images,
// while half of all 8 would be 4. Call it after the last image has been added to the folder, or
// the numbers will not match the run.
ExpectedSplit SplitOf(const fs::path& folder) {
    std::map<int, int> groups;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".jpg") continue;
        // A name that starts neither with 1 to 6 nor with zzz_ is unlabelled and enters no group.
        // The normal images share the key -1, so the sign of the key tells the classes apart
        // below.
        if (name[0] >= '1' && name[0] <= '6') ++groups[name[0] - '0'];
        if (name.rfind("zzz_", 0) == 0) ++groups[-1];
    }
    ExpectedSplit split;
    for (const auto& [label, n] : groups) {
        (label > 0 ? split.trainSpam : split.trainNormal) += n / 2;
        split.labelled += n;
    }
    return split;
}

// A pattern with a single placeholder is fine, because snprintf ignores surplus arguments. Text
// beyond 255 characters would be cut off.
std::string Format(const char* pattern, int a, int b = 0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// A file with every time figure and time stamp blanked out.
std::string ReadWithoutTimes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The blanks in front belong to the match, because figures are padded to a width: "   0.512
    // second" and "  10.512 second" both become " T second" and compare equal.
    static const std::regex seconds(R"( +[0-9]+\.[0-9]+ second)");
    // Matches a weekday and a month of three letters each, the day, the year and then the digits,
    // colons and blanks of the clock. It depends on English names; a stamp in another form would
    // stay in the text and make two runs differ.
    static const std::regex stamp(R"([A-Z][a-z]{2}, [A-Z][a-z]{2} [0-9]{2}, [0-9]{4}, [0-9: ]+)");
    return std::regex_replace(std::regex_replace(text.str(), seconds, " T second"), stamp, "TS");
}

}  // namespace

TEST(CommandLine, RejectsBadUsageWithStatusTwo) {
    TempDir dir;
    // Each row pairs an argument string with a piece of the message expected for it. 1000000000001
    // is one above the limit that the help text names, so it tests the boundary itself. The
    // learner rows show that learner= is understood only directly after train, and only once:
    // anywhere else it is an unknown step.
    const std::pair<const char*, const char*> cases[] = {
        {"", "no SOURCE"},
        {"--frobnicate .", "unknown option --frobnicate"},
        {". dance", "unknown step dance"},
        {". save=", "unknown step save="},
        {"--workdir", "--workdir needs a value"},
        {"--jobs 0 .", "--jobs needs a number from 1"},
        {"--jobs=two .", "--jobs needs a number from 1"},
        {"--max-pixels 1152921504606846976 .", "--max-pixels needs a number from 1 to "},
        {"--max-pixels 1000000000001 .", "--max-pixels needs a number from 1 to "},
        {"--max-pixels 0 .", "--max-pixels needs a number from 1 to "},
        {". classify", "unknown step classify"},
        {". split learner=svm", "unknown step learner=svm"},
        {". train learners=svm", "unknown step learners=svm"},
        {". compare learners=", "unknown step learners="},
        {". train learner=svm learner=boost", "unknown step learner=boost"},
        {"--learner '' .", "--learner needs a non-empty value"},
        {"--learner= .", "--learner needs a non-empty value"},
    };
    for (const auto& [args, message] : cases) {
        const Result r = RunCli(dir.path, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(Has(r.err, message)) << args << ": " << r.err;
        // A usage error prints the usage text to standard error together with its message, while
        // --help below prints it to standard output and ends with 0.
        EXPECT_TRUE(Has(r.err, "usage: zorvane-cli")) << args;
    }
    const Result help = RunCli(dir.path, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Has(help.out, "usage: zorvane-cli"));
    EXPECT_TRUE(Has(help.out, "at most 1000000000000")) << help.out;
    EXPECT_TRUE(Has(help.out, "\n  STEP    split[=all] | histograms | extract | "
                              "train [learner=NAME] | "
                              "classify=IMAGE | test | crossval | compare [learners=NAME,...] | "
                              "classify-folder=DIR | test-folder=DIR | save=FILE.zvn | report=DIR | "
                              "export-filter=FILE.zvf | classify-mail=MSG | learn-spam=IMAGE | "
                              "learn-normal=IMAGE\n"))
        << help.out;
    EXPECT_TRUE(Has(help.out,
                    "\n  compare         the learners on the folds of crossval (default: "
                    "trees,trees-sum,boost,svm,boost+layout,svm+layout)\n"
                    "  report=DIR      after test or crossval: DIR/report.html and DIR/scores.csv;\n"
                    "                  after compare: DIR/compare.csv and the comparison in "
                    "report.html\n"))
        << help.out;
    const Result version = RunCli(dir.path, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zorvane-cli 0.8.0\n");
    // A source that does not exist is a failed run and not a usage error, hence 1 and not 2.
    EXPECT_EQ(RunCli(dir.path, "missing-folder").status, 1);
}

TEST(CommandLine, LoadsSplitsSavesAndReadsBackADocument) {
    TempDir dir;
    // With 20 images no 40th one occurs, so all are labelled, and the spam and normal images come
    // to exactly 10 each.
    MakeFolder(dir.path / "samples", 20);
    const Result r = RunCli(dir.path, "samples split save=samples/set.zvn");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string folder = (dir.path / "samples").string() + "/";
    EXPECT_TRUE(Has(r.out, "Open folder: " + folder + "\nImage     1 opened\nImage     2 opened\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "Image    20 opened\nEnumerate images for "));
    EXPECT_TRUE(Has(r.out, "Spam images:    10     Normal images:    10\n"));
    // Which images are drawn is random, but how many are drawn from each label is not, so the
    // counts can be predicted from the names.
    const ExpectedSplit split = SplitOf(dir.path / "samples");
    EXPECT_TRUE(Has(r.out, Format("Training Set: %6d  images randomly selected (about 50 %% of "
                                  "labelled images).\n",
                                  split.Train()) +
                               Format("Spam images: %5d      Normal images: %5d\n", split.trainSpam,
                                      split.trainNormal)))
        << r.out;
    EXPECT_TRUE(fs::exists(dir.path / "samples" / "ZVNLog.txt"))
        << "output files go to the sample folder";
    ASSERT_TRUE(fs::exists(dir.path / "samples" / "set.zvn"))
        << "save= is relative to where the user started";

    const Result again = RunCli(dir.path, "samples/set.zvn");
    ASSERT_EQ(again.status, 0) << again.err;
    // The whole output is compared. A document opens with one line for its last image where a
    // folder prints one for each, and nothing may come before or after these lines.
    EXPECT_EQ(again.out, "Open folder: " + folder +
                             "\nImage    20 opened\n"
                             "Spam images:    10      Normal images:    10\n");
}

// The steps form a chain in which each one supplies what the next needs: split, extract, train,
// then test or crossval, then report. A new split breaks the chain again, so a classifier trained
// before it no longer counts, even when extract has run anew. Such a refusal is a usage error with
// status 2.
TEST(CommandLine, RefusesAStepWhoseStageIsNotReached) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 12);  // enough for a training that succeeds
    const struct {
        const char* steps;
        const char* message;
    } cases[] = {
        {"train", "step 'train' needs training features: run 'extract' first"},
        {"extract", "step 'extract' needs a training set: run 'split' first"},
        {"split extract test", "step 'test' needs a trained classifier"},
        {"report=out", "step 'report' needs an evaluation: run 'test' or 'crossval' first"},
        {"split extract train report=out", "step 'report' needs an evaluation"},
        // A new split after training or the folds: the trees have seen its testing images.
        {"split extract train crossval split extract test",
         "step 'test' needs a trained classifier"},
        {"split extract train split extract classify-folder=samples",
         "step 'classify-folder' needs a trained classifier"},
    };
    for (const auto& c : cases) {
        const Result r = RunCli(dir.path, std::string("samples ") + c.steps);
        EXPECT_EQ(r.status, 2) << c.steps;
        EXPECT_TRUE(Has(r.err, c.message)) << c.steps << ": " << r.err;
    }
}

// The rate lines of the testing set's evaluation, without its times.
std::string TestRates(const std::string& out) {
    const auto start = out.find("Test classifier for testing set: ");
    // An empty result means that no testing set was evaluated. A caller that compares two results
    // must first check that one of them is not empty, or two runs without a test would pass as
    // equal.
    if (start == std::string::npos) return {};
    // Everything from the heading to the end of the output is searched, so the runs to be compared
    // must have test as their last step.
    std::istringstream lines(out.substr(start));
    std::string rates;
    for (std::string line; std::getline(lines, line);)
        if (Has(line, "Accuracy") || Has(line, "Rate (") || Has(line, " images.")) rates += line + "\n";
    return rates;
}

// The classifier that decides is the one the steps trained: Cross Validation leaves its last
// fold's, which tests as the window's does but says so, and which is not exported; a comparison
// leaves the user's split and classifier alone.
TEST(CommandLine, TheClassifierThatDecidesIsTheOneItsStepsTrained) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 30);
    // A null `filter` means that no exported file is looked for. The rows differ in what ran last
    // before the export: crossval leaves a fold's classifier, which test may use with a notice but
    // export-filter refuses, and another train replaces it, after which the export works.
    const struct {
        const char* steps;
        int status;
        const char* err;
        const char* filter;  // written by the run
    } cases[] = {
        {"split extract train crossval export-filter=f.zvf", 2,
         "step 'export-filter': the trained classifier is fold 5's of Cross Validation; train "
         "again to export it",
         nullptr},
        {"split extract train crossval test", 0,
         "step 'test' decides with the classifier of fold 5 of Cross Validation", nullptr},
        {"split extract train crossval train export-filter=g.zvf", 0, "", "g.zvf"},
        {"split extract train export-filter=h.zvf", 0, "", "h.zvf"},
    };
    for (const auto& c : cases) {
        const Result r = RunCli(dir.path, std::string("--workdir work samples ") + c.steps);
        EXPECT_EQ(r.status, c.status) << c.steps << ": " << r.err;
        EXPECT_TRUE(Has(r.err, c.err)) << c.steps << ": " << r.err;
        // The export path is relative to the folder the program was started in, not to --workdir,
        // so the file is looked for beside the work folder.
        if (c.filter != nullptr) {
            EXPECT_TRUE(fs::exists(dir.path / c.filter)) << c.steps;
        }
    }
    // The refused export must not leave a file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(dir.path / "f.zvf"));

    // Both runs split, extract and train alike and work in different folders; the only difference
    // is the compare between train and test. Equal rates then show that compare put back the split
    // and the classifier it found.
    const Result plain = RunCli(dir.path, "--workdir a samples split extract train test");
    const Result compared = RunCli(
        dir.path, "--workdir b samples split extract train compare learners=trees,svm test");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(compared.status, 0) << compared.err;
    // Guards the comparison below, which would also hold for two empty strings.
    ASSERT_FALSE(TestRates(plain.out).empty()) << plain.out;
    EXPECT_EQ(TestRates(compared.out), TestRates(plain.out)) << compared.out;
    EXPECT_FALSE(Has(compared.err, "decides with the classifier of fold")) << compared.err;
}

TEST(CommandLine, TrainsTestsClassifiesAndCrossValidates) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 60);
    const fs::path work = dir.path / "work";
    const std::string spam = FirstSpam(dir.path / "samples");
    const std::string image = (dir.path / "samples" / spam).string();
    // One run goes through every stage, so the lines and files checked below come from steps that
    // followed each other in the same work folder.
    const Result r =
        RunCli(dir.path, "--workdir work samples split extract train test classify=" + image +
                             " histograms crossval");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const ExpectedSplit split = SplitOf(dir.path / "samples");
    // Every labelled image that is not in the training set is tested.
    const int tested = split.labelled - split.Train();
    // Rounds are numbered from 0 in the log, so "round 4" is the last of the five folds. The
    // counts in the first and fourth lines come from the file names and must agree with the
    // program's own split.
    for (const std::string& line :
         {Format("Extrac all feature vectors from training set: %4d images.\n", split.Train()),
          std::string("Training boosting tree for both color and gradient features\n"),
          std::string("Classifier trained in "),
          Format("Test classifier for testing set: %4d images.\n", tested),
          std::string("Classification Accuracy : "), std::string("Color    feature Accuracy : "),
          std::string("Gradient feature Accuracy: "), spam + " is classified as ",
          std::string("Extract Color Feature     :   64-D for "),
          std::string("Test classifier 5-fold cross-validation\n"),
          std::string("Training and testing round 4:\n"),
          std::string("Average Classification Accuracy : ")})
        EXPECT_TRUE(Has(r.out, line)) << line;
    for (const char* file :
         {"ZVNLog.txt", "TrainFeature_C.txt", "TrainFeature_G.txt", "TestFeature_C.txt",
          "TestFeature_G.txt", "ErrorSet.txt", "Color_BoostNode1.xml", "Gradient_BoostNode1.xml",
          "Color Histogram_HistDebug.txt", "Gradient Histogram_HistDebug.txt"})
        EXPECT_TRUE(fs::exists(work / file)) << file;
    // With --workdir given, the sample folder must stay free of output.
    EXPECT_FALSE(fs::exists(dir.path / "samples" / "ZVNLog.txt"));

    // One test run and five folds: 6 error-set blocks; the test run's images and every labelled
    // image once more in the folds, per kind.
    std::ifstream errors(work / "ErrorSet.txt");
    // A heading line adds one block. The file is appended to across evaluations, so one test and
    // five folds leave 1 + 5 = 6 headings.
    int blocks = 0;
    for (std::string line; std::getline(errors, line);)
        blocks += line.rfind("Error Set of image names at ", 0) == 0;
    EXPECT_EQ(blocks, 6);
    std::ifstream records(work / "TestFeature_C.txt");
    int lines = 0;
    for (std::string line; std::getline(records, line);) ++lines;
    // The count expects two lines in this file for each image tested. With 59 labelled images of
    // which 30 are tested, that is 2 * (30 + 59) = 178.
    EXPECT_EQ(lines, 2 * (tested + split.labelled));
}

namespace {

std::string ReadFile(const fs::path& path) {
    // A file that cannot be opened gives an empty string and no error, so comparing two missing
    // files finds them equal; tests that depend on a file check for it or for its contents as
    // well.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Output with the times and time stamps blanked out, which differ between any two runs.
std::string WithoutTimes(std::string text) {
    // Unlike ReadWithoutTimes, this leaves the blanks in front of the figure alone and takes only
    // figures with exactly three decimals. It suits times that are printed at the same width in
    // both runs.
    text = std::regex_replace(text, std::regex("[0-9]+\\.[0-9]{3} second"), "T second");
    text = std::regex_replace(text, std::regex("Error Set of image names at [^\n]*"), "Error Set");
    return text;
}

// Every file of the working folder, the log's time-stamp line left out.
std::map<std::string, std::string> WorkFiles(const fs::path& dir) {
    // Keyed by file name, so comparing two maps also finds a file that exists in only one of the
    // folders.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string text = WithoutTimes(ReadFile(entry.path()));
        // The first line goes together with its line break. Were there none, find would give npos,
        // npos + 1 wraps to 0, and the text would be kept whole.
        if (entry.path().filename() == "ZVNLog.txt") text = text.substr(text.find('\n') + 1);
        files[entry.path().filename().string()] = text;
    }
    return files;
}

// The (numerator, denominator) pairs of every log line with this label and a count pair.
std::vector<std::pair<int, int>> Counts(const std::string& out, const std::string& label) {
    std::vector<std::pair<int, int>> counts;
    // `label` is inserted as a regular expression, so callers escape its parentheses. It must
    // start a line, which keeps the "Average ..." lines of cross-validation out. With the label
    // "Classification Accuracy :", the line "Classification Accuracy : 0.9000 ( 27/ 30)" gives the
    // pair (27, 30). Group 1 is the start of the line, so the numbers are groups 2 and 3.
    const std::regex line("(^|\n)" + label + " *[0-9.na/]+ \\( *([0-9]+)/ *([0-9]+)\\)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it)
        counts.push_back({std::stoi((*it)[2]), std::stoi((*it)[3])});
    return counts;
}

using Rows = std::vector<std::vector<std::string>>;

// Splits CSV text into records (RFC 4180 quoting, CRLF record ends).
Rows ParseCsv(const std::string& text) {
    // There is always one open record at the end of the list. Each CRLF closes it and opens the
    // next, so after the last CRLF an empty one is left over, which is dropped before returning.
    // Text without a final CRLF would lose its last record, and empty text gives no rows at all.
    Rows rows(1);
    std::string field;
    bool quoted = false;
    // The doubled quote has to be tested before the single one, or it would close and reopen the
    // field and vanish. The record "a""b",c gives the fields a"b and c. While `quoted` is set,
    // commas and line ends fall through to the last branch and become part of the field.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (!quoted && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    rows.pop_back();  // after the last CRLF
    return rows;
}

// `missed` counts spam that was let through, out of `spam`; `blocked` counts normal images taken
// for spam, out of `normal`. These are the pairs the log prints for its FN and FP rates.
struct Tally {
    int tested = 0, correct = 0, spam = 0, missed = 0, normal = 0, blocked = 0;
};

// Counts the scores file's rows of one fold, judged by the decision column (column -1) or by a
// tree's own probability (column 4 colour, 5 gradient) > 0.5.
Tally TallyRows(const Rows& rows, int fold, int column) {
    Tally t;
    // Starts at 1 because row 0 holds the column names.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        // Column 7 holds the fold: 0 for the rows of a plain test, 1 to 5 for those of
        // cross-validation.
        if (std::stoi(r[7]) != fold) continue;
        const bool spamDecided = column < 0 ? r[6] == "spam" : std::stod(r[column]) > 0.5;
        ++t.tested;
        if (r[2] == "spam") {
            ++t.spam;
            t.missed += !spamDecided;
        } else if (r[2] == "normal") {
            ++t.normal;
            t.blocked += spamDecided;
        }
    }
    // A tested row that is neither a missed spam nor a blocked normal image counts as correct: 10
    // tested, 1 missed and 2 blocked give 7.
    t.correct = t.tested - t.missed - t.blocked;
    return t;
}

void ExpectLogAgrees(const std::vector<std::pair<int, int>>& accuracy,
                     const std::vector<std::pair<int, int>>& fp,
                     const std::vector<std::pair<int, int>>& fn, std::size_t i, const Tally& t) {
    // One index is used for all three lists, so the caller has to line them up and give them the
    // same length. Past the end of `accuracy` the function returns with a failure and reads
    // nothing.
    ASSERT_LT(i, accuracy.size());
    EXPECT_EQ(accuracy[i], std::make_pair(t.correct, t.tested)) << "line " << i;
    EXPECT_EQ(fp[i], std::make_pair(t.blocked, t.normal)) << "line " << i;
    EXPECT_EQ(fn[i], std::make_pair(t.missed, t.spam)) << "line " << i;
}

// The (index, label) entries of every block of ErrorSet.txt.
std::vector<std::vector<std::pair<int, int>>> ErrorBlocks(const fs::path& file) {
    // Blocks come in the order of the evaluations that wrote them: here the test first, then folds
    // 1 to 5.
    std::vector<std::vector<std::pair<int, int>>> blocks;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Error Set of image names at ", 0) == 0) {
            blocks.emplace_back();
            continue;
        }
        int index = 0, label = 0;
        // Lines that do not start with two whole numbers are passed over. An entry goes into the
        // latest block, so a heading has to come before the first one.
        if (std::istringstream(line) >> index >> label) blocks.back().push_back({index, label});
    }
    return blocks;
}

}  // namespace

TEST(CommandLine, ReportAgreesWithTheLogAndLeavesEveryOtherOutputAlone) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 40);
    // Copies of images under the other class's name give every evaluation errors to list.
    std::vector<fs::path> spam, normal;
    for (const auto& entry : fs::directory_iterator(dir.path / "samples")) {
        const std::string name = entry.path().filename().string();
        if (name[0] >= '1' && name[0] <= '6') spam.push_back(entry.path());
        if (name.rfind("zzz_", 0) == 0) normal.push_back(entry.path());
    }
    std::sort(spam.begin(), spam.end());
    std::sort(normal.begin(), normal.end());
    // The loop below takes the first three of each list.
    ASSERT_GE(spam.size(), 3u);
    ASSERT_GE(normal.size(), 3u);
    // A spam picture becomes zzz_odd0.jpg and so counts as normal, and a normal picture becomes
    // 2odd0.jpg and so counts as spam of label 2. The originals stay, so the folder gains six
    // labelled images.
    for (int i = 0; i < 3; ++i) {
        fs::copy_file(spam[i], dir.path / "samples" / ("zzz_odd" + std::to_string(i) + ".jpg"));
        fs::copy_file(normal[i], dir.path / "samples" / ("2odd" + std::to_string(i) + ".jpg"));
    }
    // Counted after the copies were made, so it includes them.
    const int labelled = SplitOf(dir.path / "samples").labelled;
    const std::string steps = "samples split extract train test";
    // The two runs take the same steps in the same order, except that one also writes reports.
    // Whatever else differs between their outputs would be a side effect of report=.
    const Result plain = RunCli(dir.path, "--workdir plain " + steps + " crossval");
    const Result reported =
        RunCli(dir.path, "--workdir reported " + steps + " report=out/test crossval report=out/cv");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(reported.status, 0) << reported.err;
    EXPECT_EQ(reported.err, "");
    EXPECT_EQ(WithoutTimes(reported.out), WithoutTimes(plain.out));
    EXPECT_EQ(WorkFiles(dir.path / "reported"), WorkFiles(dir.path / "plain"));
    EXPECT_EQ(WorkFiles(dir.path / "reported").size(), WorkFiles(dir.path / "plain").size());

    const Rows test = ParseCsv(ReadFile(dir.path / "out/test/scores.csv"));
    const Rows cv = ParseCsv(ReadFile(dir.path / "out/cv/scores.csv"));
    ASSERT_EQ(cv.size(), 1u + labelled) << "every labelled sample is tested in exactly one fold";
    // The row count alone would also be right if one image were tested twice and another not at
    // all; distinct indices rule that out.
    std::set<std::string> indices;
    for (std::size_t i = 1; i < cv.size(); ++i) indices.insert(cv[i][0]);
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(labelled));

    // Log lines: the test's overall, colour and gradient figures, then the five folds.
    const auto fp = Counts(reported.out, "FP Rate \\(Wrong block\\) :");
    const auto fn = Counts(reported.out, "FN Rate \\(Miss spams\\) :");
    auto accuracy = Counts(reported.out, "Classification Accuracy :");
    const auto colour = Counts(reported.out, "Color    feature Accuracy :");
    const auto gradient = Counts(reported.out, "Gradient feature Accuracy:");
    // There are eight FP lines but only six lines of overall accuracy, since the colour and
    // gradient trees have accuracy labels of their own in the log.
    ASSERT_EQ(fp.size(), 8u);
    ASSERT_EQ(accuracy.size(), 6u);
    ASSERT_EQ(colour.size(), 1u);
    ASSERT_EQ(gradient.size(), 1u);
    // Puts the two tree accuracies behind the overall one, so that index 0 is the test, 1 colour,
    // 2 gradient and 3 to 7 the folds, as in the FP and FN lists. Fold 1 is then found at 2 + 1 =
    // 3.
    accuracy.insert(accuracy.begin() + 1, {colour[0], gradient[0]});
    ExpectLogAgrees(accuracy, fp, fn, 0, TallyRows(test, 0, -1));
    ExpectLogAgrees(accuracy, fp, fn, 1, TallyRows(test, 0, 4));
    ExpectLogAgrees(accuracy, fp, fn, 2, TallyRows(test, 0, 5));
    for (int fold = 1; fold <= 5; ++fold)
        ExpectLogAgrees(accuracy, fp, fn, 2 + fold, TallyRows(cv, fold, -1));

    // Each ErrorSet.txt block lists exactly the rows whose decision disagrees with the label.
    const auto blocks = ErrorBlocks(dir.path / "reported" / "ErrorSet.txt");
    ASSERT_EQ(blocks.size(), 6u);
    std::size_t listed = 0;
    for (const auto& block : blocks) listed += block.size();
    // Without any error in the blocks, the comparison below would compare empty lists and prove
    // nothing.
    EXPECT_GT(listed, 0u) << "the folder should hold some hard cases";
    // Block 0 belongs to the test, whose rows carry fold 0, and block b to fold b, so the same
    // number picks both the block and the rows.
    for (int b = 0; b < 6; ++b) {
        const Rows& rows = b == 0 ? test : cv;
        std::vector<std::pair<int, int>> errors;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const auto& r = rows[i];
            if (std::stoi(r[7]) != b) continue;
            // A mistake is a row where exactly one of label and decision is spam. The entry
            // expected for it carries the kind from column 3 for a spam image and -1 for a normal
            // one. The lists are compared in order, so the error file and the scores file must
            // also agree in sequence.
            if ((r[2] == "spam") != (r[6] == "spam"))
                errors.push_back({std::stoi(r[0]), r[2] == "spam" ? std::stoi(r[3]) : -1});
        }
        EXPECT_EQ(blocks[b], errors) << "block " << b;
    }

    const std::string html = ReadFile(dir.path / "out/cv/report.html");
    EXPECT_NE(html.find("Cross Validation (5 folds)"), std::string::npos);
    EXPECT_NE(html.find("<svg"), std::string::npos);
}

TEST(CommandLine, ReportIntoABadFolderFailsWithStatusOne) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 20);
    // A regular file stands where a parent folder would be needed, so the report folder cannot be
    // made by any user, the superuser included.
    std::ofstream(dir.path / "taken") << "a file";
    const Result r = RunCli(dir.path, "samples split extract train test report=taken/sub");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "failed to write the report: cannot use " +
                               (dir.path / "taken/sub").string() + " as report folder"))
        << r.err;
    EXPECT_TRUE(Has(r.out, "Classification Accuracy : ")) << "the test itself ran";
}

namespace {

// 1spam100.jpg, zzz_photo100.jpg, ... : `perClass` images of 64 x 48 pixels per class.
void MakeSmallFolder(const fs::path& folder, int perClass) {
    fs::create_directories(folder);
    // The fixed seed makes every folder of the same size hold the same pictures. Both classes draw
    // from the one generator in turn, so changing the order of the two calls would change all the
    // images.
    std::mt19937 random(11);
    for (int i = 0; i < perClass; ++i) {
        // Counting from 100 keeps the numbers at three digits, so the order by name is also the
        // order by number, and tests can rely on names such as 1spam100.jpg.
        cv::imwrite((folder / ("1spam" + std::to_string(100 + i) + ".jpg")).string(),
                    MakeSampleImage(true, random));
        cv::imwrite((folder / ("zzz_photo" + std::to_string(100 + i) + ".jpg")).string(),
                    MakeSampleImage(false, random));
    }
}

// Permission bits bind everyone but the superuser: as root, a run meant to meet them goes
// through an unprivileged user, and the folders it uses are opened up to it.
std::string Unprivileged(const std::vector<fs::path>& openFolders) {
    // An empty runner means that the program runs as the user of the tests, whom permission bits
    // bind anyway.
    if (geteuid() != 0) return "";
    // Only the folders named are opened, not what is in them, so a file locked beforehand stays
    // locked. The folders must exist already, because fs::permissions throws otherwise, and a
    // folder that is meant to stay closed must not be in the list.
    for (const fs::path& folder : openFolders)
        fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}

// Writes the bytes by their count, so data with NUL bytes arrive whole, and replaces what the file
// held before.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& piece) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (Has(line, piece)) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(CommandLine, NamesEverySkippedOrDamagedFileWithItsReason) {
    TempDir dir;
    const fs::path samples = dir.path / "samples";
    // The six good images are the base of the counts checked below; the files added after them
    // each have one thing wrong or unusual.
    MakeSmallFolder(samples, 3);
    std::vector<unsigned char> jpeg;
    std::mt19937 random(5);
    ASSERT_TRUE(cv::imencode(".jpg", MakeSampleImage(true, random), jpeg));
    // The first half of a valid JPEG still has its header, so it decodes in part and is kept as
    // damaged, unlike the text file below, which does not decode at all.
    WriteFile(samples / "1cut.jpg", std::string(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    WriteFile(samples / "1junk.jpg", "not an image");
    WriteFile(samples / "1line\nbreak.jpg", std::string(jpeg.begin(), jpeg.end()));
    WriteFile(samples / "zzz_caf\xE9.jpg", std::string(jpeg.begin(), jpeg.end()));  // Latin-1
    WriteFile(samples / "1locked.jpg", std::string(jpeg.begin(), jpeg.end()));
    // The superuser could still read a file of mode 0, which is why the runs below go through
    // `runner`.
    fs::permissions(samples / "1locked.jpg", fs::perms::none, fs::perm_options::replace);
    // A folder whose name matches the image pattern must be skipped like a file that cannot be
    // read.
    fs::create_directory(samples / "2folder.jpg");
    // 43 bytes that ask for a 65535 x 65535 screen around a 1 x 1 frame.
    WriteFile(samples / "3screen.jpg",
              std::string("GIF89a\xFF\xFF\xFF\xFF\x80\0\0\0\0\0\xFF\xFF\xFF"
                          "\x21\xF9\x04\0\0\0\0\0"
                          "\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3B",
                          43));
    const fs::path work = dir.path / "work";
    // Made here and not by the program, because it has to be opened to the other user before the
    // run starts.
    fs::create_directory(work);
    const std::string runner = Unprivileged({dir.path, samples, work});

    const Result r = RunCli(dir.path, "--workdir work samples", runner);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // Nine images open: the six good ones, 1cut.jpg, 3screen.jpg and the one with a Latin-1 byte
    // in its name. By label that is 3 + 2 = 5 spam and 3 + 1 = 4 normal. The four skipped files
    // are 1junk.jpg, the one with the line break, 1locked.jpg and 2folder.jpg.
    EXPECT_TRUE(Has(r.out, "Image     9 opened\nEnumerate images for ")) << r.out;
    EXPECT_TRUE(Has(r.out,
                    "Spam images:     5     Normal images:     4\n"
                    "4 files could not be read and were skipped.\n"
                    "1 file is damaged; what could be decoded of it is used.\n"))
        << r.out;
    for (const char* line : {"zorvane-cli: skipped 1junk.jpg: cannot decode image\n",
                             "zorvane-cli: skipped 1line\nbreak.jpg: its name holds a line break",
                             "zorvane-cli: skipped 1locked.jpg: Permission denied\n",
                             "zorvane-cli: skipped 2folder.jpg: Is a directory\n",
                             "zorvane-cli: damaged (kept) 1cut.jpg: the JPEG data ends early"})
        EXPECT_TRUE(Has(r.err, line)) << line << " in:\n" << r.err;

    // Refused above the pixel limit, with the limit named.
    const Result limited = RunCli(dir.path, "--workdir work --max-pixels 100 samples", runner);
    // A picture of 64 x 48 has 3072 pixels and is far above the limit of 100. Skipping images is
    // no failure, so the status stays 0.
    EXPECT_EQ(limited.status, 0);
    EXPECT_TRUE(Has(limited.err,
                    "skipped 1spam100.jpg: image of 64 x 48 pixels is above the "
                    "limit of 100 pixels\n"))
        << limited.err;
    // A limit that is not a number is a usage error, unlike a limit that merely excludes images.
    EXPECT_EQ(RunCli(dir.path, "--max-pixels lots samples").status, 2);
}

// A device or a FIFO named like an image is skipped, in the folder and as the image to classify;
// the run neither waits for a writer nor reads /dev/zero until memory runs out.
TEST(CommandLine, DevicesAndFifosNamedLikeImagesAreSkippedUnread) {
    TempDir dir;
    const fs::path samples = dir.path / "samples";
    MakeSmallFolder(samples, 3);
    // The link is followed to an endless device, so a loader that read until the end of the file
    // would never come back.
    fs::create_symlink("/dev/zero", samples / "1zero.jpg");
    ASSERT_EQ(::mkfifo((samples / "1fifo.jpg").c_str(), 0600), 0);
    // This FIFO lies outside the sample folder, so it is met only when classify= names it.
    ASSERT_EQ(::mkfifo((dir.path / "new.jpg").c_str(), 0600), 0);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves more address space than such a limit leaves it.
    const std::string bounded = "timeout 60";
#else
    // ulimit -v counts in KiB, so the run gets about 2 GB of address space and would fail quickly
    // if it read without end; timeout stops a run that waits for a writer, with a status of its
    // own that no check accepts. Both act within the shell RunCli starts, so the test process is
    // not limited.
    const std::string bounded = "ulimit -v 2000000 && timeout 60";
#endif
    // The pixel limit is set to its maximum, so that it cannot be what keeps the device out.
    const Result r = RunCli(dir.path, "--workdir work --max-pixels 1000000000000 samples", bounded);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Spam images:     3     Normal images:     3\n")) << r.out;
    for (const char* line : {"zorvane-cli: skipped 1zero.jpg: not a regular file\n",
                             "zorvane-cli: skipped 1fifo.jpg: not a regular file\n"})
        EXPECT_TRUE(Has(r.err, line)) << line << " in:\n" << r.err;
    for (const char* image : {"/dev/zero", "new.jpg"}) {
        const Result c = RunCli(dir.path,
                                "--workdir work samples split extract train classify=" +
                                    std::string(image),
                                bounded);
        // In a folder such files are passed over and the run goes on, but as the one image asked
        // for, the same file makes the run fail.
        EXPECT_EQ(c.status, 1) << image << ": " << c.err;
        EXPECT_TRUE(Has(c.err, "not a regular file")) << image << ": " << c.err;
    }
}

TEST(CommandLine, AnUnreadableFolderOrAPatternWithoutMatchesIsAnError) {
    TempDir dir;
    MakeSmallFolder(dir.path / "samples", 2);
    // The inner quotes keep the shell from expanding the pattern, so the program receives it as
    // written.
    const Result none = RunCli(dir.path, "--pattern '*.gif' samples");
    EXPECT_EQ(none.status, 1);
    const std::string message = "No file in " + (dir.path / "samples").string() + "/ matches *.gif";
    EXPECT_TRUE(Has(none.err, "zorvane-cli: " + message + "\n")) << none.err;
    EXPECT_TRUE(Has(none.out, message + "\n")) << "the log says it too";

    const fs::path locked = dir.path / "locked";
    fs::create_directory(locked);
    fs::create_directory(dir.path / "work");
    const std::string runner = Unprivileged({dir.path, dir.path / "work"});
    // Set after Unprivileged, which leaves this folder alone. With only the execute bit the folder
    // can be entered but not listed, so the failure comes from reading its entries and not from
    // finding it.
    fs::permissions(locked, fs::perms::owner_exec, fs::perm_options::replace);
    const Result unreadable = RunCli(dir.path, "--workdir work locked", runner);
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_TRUE(
        Has(unreadable.err, "Cannot read folder " + locked.string() + "/: Permission denied\n"))
        << unreadable.err;
}

TEST(CommandLine, SaveKeepsTheModeFollowsLinksAndRefusesReadOnlyFiles) {
    TempDir dir;
    MakeSmallFolder(dir.path / "samples", 2);
    WriteFile(dir.path / "private.zvn", "old");
    fs::permissions(dir.path / "private.zvn", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    WriteFile(dir.path / "real.zvn", "old");
    // The link's target is relative, so it resolves beside the link itself.
    fs::create_symlink("real.zvn", dir.path / "link.zvn");
    WriteFile(dir.path / "readonly.zvn", "old");
    fs::permissions(dir.path / "readonly.zvn", fs::perms::owner_read | fs::perms::group_read,
                    fs::perm_options::replace);

    // One run saves twice: once over a private file and once through a link.
    ASSERT_EQ(RunCli(dir.path, "samples save=private.zvn save=link.zvn").status, 0);
    EXPECT_EQ(fs::status(dir.path / "private.zvn").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // The four names have 12 or 16 characters, 14 on average, so the sum over all samples can be
    // written with the average: 4 + 4 * (28 + 2 + 12) = 172 bytes.
    EXPECT_EQ(ReadFile(dir.path / "private.zvn").size(), 4u + 4 * (2 * 14 + 2 + 12));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.zvn"));
    // The link stays a link and the new contents are in the file it points to. Saving by renaming
    // a new file over the link would have replaced the link and left real.zvn as it was.
    EXPECT_EQ(ReadFile(dir.path / "real.zvn"), ReadFile(dir.path / "private.zvn"));

    // No other user is switched to here, so the refusal is expected even when the tests run as the
    // superuser, whom the mode bits alone would not stop.
    const Result refused = RunCli(dir.path, "samples save=readonly.zvn");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Has(refused.err, "failed to save document readonly.zvn: Permission denied"))
        << refused.err;
    EXPECT_EQ(ReadFile(dir.path / "readonly.zvn"), "old");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 6) << "samples, stderr.txt and the four documents: no temporary file";
}

TEST(CommandLine, AFileThatCannotBeWrittenEndsTheRunWithStatusOne) {
    // Each row blocks one output file and names the steps that reach it. /dev/full can be opened
    // like any file but fails every write for lack of space, so the error appears while writing
    // and not on opening.
    const struct {
        const char* name;
        const char* blocked;  // made a link to /dev/full, or a folder for a model file
        const char* steps;
        const char* line;
    } cases[] = {
        {"log", "ZVNLog.txt", "", "Cannot write ZVNLog.txt: No space left on device\n"},
        {"features", "TrainFeature_C.txt", "split extract",
         "Cannot write TrainFeature_C.txt: No space left on device\n"},
        {"error set", "ErrorSet.txt", "split extract train test",
         "Cannot write ErrorSet.txt: No space left on device\n"},
        {"model", "Color_BoostNode1.xml", "split extract train test",
         "Cannot write model file Color_BoostNode1.xml: not a regular file.\n"
         "Training failed: the classifier's model files could not be written.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in a fresh folder, since a file blocked for one case would also disturb
        // the next.
        TempDir dir;
        MakeSmallFolder(dir.path / "samples", 12);
        const fs::path work = dir.path / "work";
        fs::create_directory(work);
        if (Has(c.blocked, ".xml"))
            fs::create_directory(work / c.blocked);
        else
            fs::create_symlink("/dev/full", work / c.blocked);
        const Result r = RunCli(dir.path, std::string("--workdir work samples ") + c.steps);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.out, c.line)) << r.out;
        // A file is written to many times during a run, but its failure must be logged once.
        EXPECT_EQ(LinesWith(r.out, "Cannot write").size(), 1u) << "reported once";
        EXPECT_TRUE(Has(r.err, "a file could not be written")) << r.err;
        if (Has(c.blocked, ".xml")) {
            EXPECT_FALSE(Has(r.out, "Classifier trained"));
            EXPECT_FALSE(Has(r.out, "Test classifier for testing set")) << "the run stops there";
        }
    }
}

// Two sample folders share one work folder: the second training must not walk nodes that
// only the first one trained, so its figures are those of a fresh folder.
TEST(CommandLine, ASharedWorkFolderGivesTheFiguresOfAFreshOne) {
    TempDir dir;
    const fs::path clean = dir.path / "clean";
    // The pictures of both classes are clearly named apart here; the second folder is built from
    // them so that the classes contradict each other.
    MakeSmallFolder(clean, 20);
    const fs::path erring = dir.path / "erring";
    fs::create_directory(erring);
    for (const auto& entry : fs::directory_iterator(clean)) {
        const std::string name = entry.path().filename().string();
        // Each picture is there twice: 1spam100.jpg again as zzz_1spam100.jpg, and
        // zzz_photo100.jpg again as 3zzz_photo100.jpg. Since the classes cannot be told apart, the
        // root nodes make errors and child nodes get trained.
        fs::copy_file(entry.path(), erring / name);
        // The same pictures again under the other class: no model can tell these apart.
        fs::copy_file(entry.path(), erring / ((name[0] == '1' ? "zzz_" : "3") + name));
    }
    // Leaves the models of the erring folder, child nodes included, in the shared work folder
    // before the folder of interest is trained there.
    ASSERT_EQ(RunCli(dir.path, "--workdir shared erring split extract train").status, 0);
    std::set<std::string> firstModels;
    for (const auto& entry : fs::directory_iterator(dir.path / "shared"))
        if (Has(entry.path().filename().string(), "_BoostNode"))
            firstModels.insert(entry.path().filename().string());
    // The two root nodes, one for colour and one for gradient, make two files; a third shows that
    // there is a child node which could be mistaken for the next training's.
    ASSERT_GT(firstModels.size(), 2u) << "the first training must reach child nodes";

    // Both runs train on the same images and differ only in what their work folders held before.
    const Result shared = RunCli(dir.path, "--workdir shared clean split extract train test");
    const Result fresh = RunCli(dir.path, "--workdir fresh clean split extract train test");
    ASSERT_EQ(shared.status, 0);
    ASSERT_EQ(fresh.status, 0);
    for (const char* figure : {"Accuracy", "Rate"})
        EXPECT_EQ(LinesWith(shared.out, figure), LinesWith(fresh.out, figure));
    std::set<std::string> sharedModels, freshModels;
    for (const auto& [folder, models] :
         {std::pair{"shared", &sharedModels}, {"fresh", &freshModels}})
        for (const auto& entry : fs::directory_iterator(dir.path / folder))
            if (Has(entry.path().filename().string(), "_BoostNode"))
                models->insert(entry.path().filename().string());
    // Model files left from the first training must be gone, not merely unused, so the sets of
    // names have to match exactly.
    EXPECT_EQ(sharedModels, freshModels);
}

// Threads change nothing that is written: the same files, byte for byte, and the same log.
TEST(CommandLine, OneJobAndFourJobsWriteTheSameFilesAndLog) {
    TempDir dir;
    const fs::path samples = dir.path / "samples";
    MakeFolder(samples, 48);
    // Normal images again under spam names: no root can be perfect, so children are trained.
    std::vector<fs::path> normal;
    for (const auto& entry : fs::directory_iterator(samples))
        if (entry.path().filename().string().rfind("zzz_", 0) == 0) normal.push_back(entry.path());
    std::sort(normal.begin(), normal.end());
    // Twelve normal images become twins, and a thirteenth, normal[12], supplies the bytes for the
    // file that is cut short.
    ASSERT_GE(normal.size(), 13u);
    for (int i = 0; i < 12; ++i)
        fs::copy_file(normal[i], samples / ("2twin" + std::to_string(100 + i) + ".jpg"));
    std::ofstream(samples / "3damaged.jpg") << "not an image";
    // Cut short: kept as damaged. Its messages, and the skipped file's, come in name order.
    const std::string whole = ReadFile(normal[12]);
    std::ofstream(samples / "3cut.jpg", std::ios::binary) << whole.substr(0, whole.size() / 2);
    const std::string steps = " samples split extract train test histograms crossval";
    // The two runs also cover both ways of writing the option, with a blank and with an equals
    // sign.
    const Result serial = RunCli(dir.path, "--jobs 1 --workdir one" + steps);
    const Result parallel = RunCli(dir.path, "--jobs=4 --workdir four" + steps);
    ASSERT_EQ(serial.status, 0) << serial.err;
    ASSERT_EQ(parallel.status, 0) << parallel.err;
    // Messages about single files must come in the same order however the work is spread, so the
    // threads may not print them as they finish.
    EXPECT_EQ(serial.err, parallel.err);
    EXPECT_TRUE(Has(serial.err, "damaged (kept) 3cut.jpg")) << serial.err;
    EXPECT_TRUE(Has(serial.err, "skipped 3damaged.jpg")) << serial.err;
    EXPECT_EQ(std::regex_replace(serial.out, std::regex(R"( +[0-9]+\.[0-9]+ second)"), ""),
              std::regex_replace(parallel.out, std::regex(R"( +[0-9]+\.[0-9]+ second)"), ""));
    // Shows that a child node was trained, so the comparison covers that part of the training as
    // well.
    EXPECT_TRUE(fs::exists(dir.path / "one" / "Color_BoostNode2.xml"));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path / "one")) {
        const fs::path name = entry.path().filename();
        SCOPED_TRACE(name.string());
        ++files;
        ASSERT_TRUE(fs::exists(dir.path / "four" / name));
        EXPECT_EQ(ReadWithoutTimes(entry.path()), ReadWithoutTimes(dir.path / "four" / name));
    }
    // The loop checks that each file of the first folder is in the second; equal counts rule out
    // extra files in the second.
    EXPECT_EQ(files, static_cast<int>(std::distance(fs::directory_iterator(dir.path / "four"),
                                                    fs::directory_iterator())));
}

namespace {

// Holds the lock of a work folder as another run would: the lock file locked, its process id in
// it.
class CForeignRun {
  public:
    explicit CForeignRun(const fs::path& folder)
        : m_fd(open((folder / ".zorvane.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        // The id is that of the test process, which is alive for as long as the lock is held, and
        // the tests expect to see it in the refusal.
        const std::string pid = std::to_string(getpid()) + "\n";
        // Opened first, then locked, then written: the id may be put in only by the holder of the
        // lock. LOCK_NB makes a lock held elsewhere fail at once, where a plain LOCK_EX would hang
        // the test. A failure is recorded without ending the test, because a constructor cannot
        // use the fatal checks.
        if (m_fd < 0 || flock(m_fd, LOCK_EX | LOCK_NB) != 0 ||
            write(m_fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()))
            ADD_FAILURE() << "cannot hold the lock of " << folder;
    }
    ~CForeignRun() {
        // Closing the descriptor gives up the lock. The file stays behind with its id, so a later
        // run finds a lock file that nobody holds. O_CLOEXEC matters here: a program started
        // meanwhile would otherwise inherit the descriptor and keep the lock alive.
        if (m_fd >= 0) close(m_fd);
    }
    // A copy would close the same descriptor a second time and give up the lock too early.
    CForeignRun(const CForeignRun&) = delete;
    CForeignRun& operator=(const CForeignRun&) = delete;

  private:
    int m_fd;
};

}  // namespace

TEST(CommandLine, ARunIsRefusedWhileAnotherOneWorksInItsFolder) {
    TempDir dir;
    const fs::path samples = dir.path / "samples";
    MakeSmallFolder(samples, 3);
    // The saved document serves as a second way into the same work folder, since a document works
    // in the folder it lies in.
    ASSERT_EQ(RunCli(dir.path, "samples save=samples/set.zvn").status, 0);
    ASSERT_FALSE(fs::exists(samples / ".zorvane.lock")) << "a run gives its folder back";
    // Taken before the lock is held, to show later that the refused runs did not touch the log.
    const std::string log = ReadFile(samples / "ZVNLog.txt");
    const std::string refusal = "zorvane-cli: The work folder " + samples.string() +
                                " is in use by another Zorvane run (process " +
                                std::to_string(getpid()) + ").\n";
    {
        CForeignRun other(samples);
        // Three routes lead to the locked folder: as the source, as the folder of a document, and
        // as --workdir. All of them must meet the same lock.
        for (const char* source : {"samples split", "samples/set.zvn split",
                                   "--workdir samples samples/set.zvn crossval"}) {
            SCOPED_TRACE(source);
            const Result r = RunCli(dir.path, source);
            EXPECT_EQ(r.status, 1);
            // Compared whole: the refusal is the only thing printed, and standard output stays
            // empty, so the check comes before any other work.
            EXPECT_EQ(r.err, refusal);
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(ReadFile(samples / "ZVNLog.txt"), log) << "nothing is written there";
        // Another work folder is free.
        EXPECT_EQ(RunCli(dir.path, "--workdir elsewhere samples split").status, 0);
    }
    // The lock file is still there but no longer locked. Only the lock counts, not the presence of
    // the file or the id in it.
    EXPECT_EQ(RunCli(dir.path, "samples split").status, 0);
}

// Under a process limit that leaves few threads, the threads that can be had do the work.
TEST(CommandLine, ThreadsThatCannotBeStartedAreDoneWithout) {
    // Here the superuser is needed, the reverse of the permission tests: only root can switch to
    // another user id.
    if (geteuid() != 0) GTEST_SKIP() << "needs to run the program as another user";
    TempDir dir;
    MakeSmallFolder(dir.path / "samples", 12);
    // The folders are made by root and must exist before they can be opened to the other user
    // below.
    for (const char* folder : {"one", "limited"}) fs::create_directory(dir.path / folder);
    // The process limit counts every process of the user, so the run gets a user of its own.
    std::string runner = "setpriv --reuid=43215 --regid=43215 --clear-groups";
    for (const fs::path& folder :
         {dir.path, dir.path / "samples", dir.path / "one", dir.path / "limited"})
        fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    const std::string steps = " samples split extract train test crossval";
    const Result serial = RunCli(dir.path, "--jobs 1 --workdir one" + steps, runner);
    // prlimit comes first and hands its limit down to setpriv and then to the program, so 64 jobs
    // are asked for where at most 6 processes and threads can exist. Only part of the threads can
    // start, and the result must still match the run with one job.
    const Result limited =
        RunCli(dir.path, "--jobs 64 --workdir limited" + steps, "prlimit --nproc=6 " + runner);
    ASSERT_EQ(serial.status, 0) << serial.err;
    ASSERT_EQ(limited.status, 0) << limited.err;
    const std::regex seconds(R"( +[0-9]+\.[0-9]+ second)");
    // Apart from the times, the logs must be equal, so doing without a thread must leave no
    // message and no gap in the results.
    EXPECT_EQ(std::regex_replace(limited.out, seconds, ""),
              std::regex_replace(serial.out, seconds, ""));
}

// A run that fails says why in its log and ends with status 1 at once.
TEST(CommandLine, AFailedStepSaysWhyAndEndsTheRun) {
    // `setUp` prepares the folder for one case, and may itself run the program to make a document
    // first. A null `notRun` means there is no later step whose absence could be checked.
    const struct {
        const char* name;
        std::function<void(const fs::path& dir)> setUp;
        const char* args;
        const char* logLine;  // in the output
        const char* error;    // on standard error
        const char* notRun;   // output of a step that must not run
    } cases[] = {
        {"nothing decodes, nothing to evaluate",
         [](const fs::path& dir) {
             // The names are those of labelled images but no file decodes, so the folder is found
             // and yet gives no sample at all.
             fs::create_directory(dir / "junk");
             for (const char* name : {"1a.jpg", "zzz_b.jpg", "zzz_c.jpg"})
                 WriteFile(dir / "junk" / name, "not an image");
         },
         "junk crossval", "Nothing was evaluated: the testing set has no images.\n",
         "zorvane-cli: nothing was evaluated; see the log above\n", nullptr},
        {"training without both classes",
         [](const fs::path& dir) {
             // Built with both classes and then stripped of the normal one, so the split and the
             // extraction still work and the failure comes from the training itself.
             MakeSmallFolder(dir / "samples", 6);
             for (const auto& entry : fs::directory_iterator(dir / "samples"))
                 if (entry.path().filename().string().rfind("zzz_", 0) == 0)
                     fs::remove(entry.path());
         },
         "samples split extract train test",
         "Training failed: each boosting tree needs training images of both spam and normal "
         "classes.\n",
         "zorvane-cli: the classifier could not be trained; see the log above\n",
         "Test classifier"},
        {"samples not beside their document",
         [](const fs::path& dir) {
             MakeSmallFolder(dir / "samples", 3);
             // The document lists all six samples; two are deleted afterwards, so the folder no
             // longer holds what the document names.
             ASSERT_EQ(RunCli(dir, "samples save=samples/set.zvn").status, 0);
             fs::remove(dir / "samples" / "1spam101.jpg");
             fs::remove(dir / "samples" / "zzz_photo100.jpg");
         },
         "samples/set.zvn split", "2 samples of the document cannot be found in ",
         "zorvane-cli: 1spam101.jpg: not in the document's folder\n"
         "zorvane-cli: zzz_photo100.jpg: not in the document's folder\n",
         "Training Set:"},
        {"log on a full disk",
         [](const fs::path& dir) {
             MakeSmallFolder(dir / "samples", 3);
             ASSERT_EQ(RunCli(dir, "samples save=samples/set.zvn").status, 0);
             // The run that saved the document left a real log here. It has to go first, because a
             // link cannot be made over an existing file.
             fs::remove(dir / "samples" / "ZVNLog.txt");
             fs::create_symlink("/dev/full", dir / "samples" / "ZVNLog.txt");
         },
         "samples/set.zvn", "Cannot write ZVNLog.txt: No space left on device\n",
         "zorvane-cli: a file could not be written; see the log above\n", nullptr},
        {"an image to classify that cannot be read",
         [](const fs::path& dir) { MakeSmallFolder(dir / "samples", 12); },
         "samples split extract train classify=missing.jpg test report=out", "Classifier trained",
         "zorvane-cli: cannot load image missing.jpg: ", "Test classifier"},
        {"cross-validation on a full disk",
         [](const fs::path& dir) {
             // The log can still be written; only the error list is blocked. It is first needed in
             // round 0, so the run stops after that round and prints no averages.
             MakeSmallFolder(dir / "samples", 12);
             fs::create_symlink("/dev/full", dir / "samples" / "ErrorSet.txt");
         },
         "samples crossval",
         "Cannot write ErrorSet.txt: No space left on device\n"
         "Cross-validation stopped after round 0: a file could not be written.\n",
         "zorvane-cli: a file could not be written; see the log above\n", "Average"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Must come before the run and outside RunCli, since each case needs other files in place.
        c.setUp(dir.path);
        const Result r = RunCli(dir.path, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.out, c.logLine)) << r.out;
        EXPECT_TRUE(Has(r.err, c.error)) << r.err;
        if (c.notRun != nullptr) {
            EXPECT_FALSE(Has(r.out, c.notRun)) << r.out;
        }
        // Only one row asks for a report, and its run fails at an earlier step, so the folder must
        // not appear in any case.
        EXPECT_FALSE(fs::exists(dir.path / "out")) << "no report after a failed step";
    }
}

TEST(CommandLine, LongNamesAndFolderProblemsGiveTheRealReason) {
    TempDir dir;
    MakeSmallFolder(dir.path / "samples", 12);
    // 255 bytes, the longest name the file system takes.
    const std::string longName = std::string(251, 'n') + ".zvn";
    // 251 letters and the four of ".zvn" make 255 bytes. A temporary file named by adding
    // something to this name would be too long to create, so saving has to do without one.
    const Result saved = RunCli(dir.path, "samples save=" + longName);
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(fs::exists(dir.path / longName));

    // The link's target is never created. The message must speak of the link and its target, since
    // the link itself does exist.
    fs::create_directory_symlink(dir.path / "gone", dir.path / "dangling");
    const Result report = RunCli(dir.path, "samples split extract train test report=dangling");
    EXPECT_EQ(report.status, 1);
    EXPECT_TRUE(Has(report.err, "failed to write the report: cannot use " +
                                    (dir.path / "dangling").string() +
                                    " as report folder: it is a symbolic link to " +
                                    (dir.path / "gone").string() + ", which does not exist\n"))
        << report.err;

    const fs::path locked = dir.path / "locked";
    fs::create_directory(locked);
    // `locked` is left out of the list on purpose, so that it is not opened to the other user.
    const std::string runner = Unprivileged({dir.path, dir.path / "samples"});
    // Everyone may list and enter the folder and nobody may write, so it is the making of the new
    // subfolder that fails.
    fs::permissions(locked,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    const Result denied = RunCli(dir.path, "--workdir locked/new samples", runner);
    EXPECT_EQ(denied.status, 1);
    EXPECT_TRUE(Has(denied.err,
                    "zorvane-cli: cannot use locked/new as working directory: Permission denied\n"))
        << denied.err;
}

// The log printed to a standard output that cannot take it: status 1, and the log file says why.
TEST(CommandLine, AStandardOutputThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    MakeSmallFolder(dir.path / "samples", 3);
    // The redirection is part of the arguments, so the shell ties the program's standard output to
    // the full device and RunCli's pipe stays empty.
    const Result r = RunCli(dir.path, "samples split >/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zorvane-cli: cannot write to standard output: No space left on device\n");
    // The log file goes its own way and can still take the reason, even though the same text could
    // not be printed.
    const std::string log = ReadFile(dir.path / "samples" / "ZVNLog.txt");
    EXPECT_TRUE(Has(log, "Cannot write the log to standard output: No space left on device\n"))
        << log;
}

TEST(CommandLine, ComparesLearnersOnTheFoldsOneRowEach) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 60);
    const Result r = RunCli(dir.path,
                            "--workdir work samples compare learners=trees,trees-sum,svm+layout "
                            "report=out");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_TRUE(Has(r.out, "Compare classifiers on the 5 folds of cross-validation\n"));
    for (const char* name : {"trees", "trees-sum", "svm+layout"}) {
        // The plus sign is an operator in a regular expression, so svm+layout has to become
        // svm\+layout before it can match itself.
        const std::string escaped = std::regex_replace(name, std::regex("\\+"), "\\+");
        // A name at the start of a line, an accuracy with four decimals and two counts make a row.
        // The blank required after the name keeps "trees" from matching the row of trees-sum.
        const std::regex row("\n" + escaped + " +(0|1)\\.[0-9]{4} +[0-9]+ +[0-9]+ ");
        EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), row),
                                std::sregex_iterator()),
                  1)
            << name << "\n"
            << r.out;
    }
    const Rows csv = ParseCsv(ReadFile(dir.path / "out/compare.csv"));
    // One row of column names and one for each of the three learners, in the order they were asked
    // for.
    ASSERT_EQ(csv.size(), 4u);
    EXPECT_EQ(csv[0], (std::vector<std::string>{"learner", "accuracy", "fp", "fn", "auc",
                                                "caught_at_1pct", "caught_at_2pct", "seconds",
                                                "fp_at_1pct", "fp_at_2pct"}));
    EXPECT_EQ(csv[3][0], "svm+layout");
    for (std::size_t row = 1; row < csv.size(); ++row) {
        ASSERT_EQ(csv[row].size(), 10u);
        // Blocked shares of the tested normal images: a share, and never less at 2 % than at 1 %.
        const double at1 = std::stod(csv[row][8]), at2 = std::stod(csv[row][9]);
        EXPECT_GE(at1, 0.0) << csv[row][0];
        EXPECT_LE(at1, at2) << csv[row][0];
        EXPECT_LE(at2, 1.0) << csv[row][0];
    }
    EXPECT_TRUE(Has(ReadFile(dir.path / "out/report.html"), "Classifiers compared"));
    // Nothing but the log is left in the work folder: the folds' trees train in a scratch
    // folder there that goes with the compare.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "work"), fs::directory_iterator()),
              1);

    const Result unknown = RunCli(dir.path, "samples compare learners=trees,forest");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(Has(unknown.err, "unknown learner 'forest'")) << unknown.err;
    // The value is a share, so 2 is out of range and refused as usage.
    EXPECT_EQ(RunCli(dir.path, "--max-fp 2 samples").status, 2);
}

TEST(CommandLine, AReportCarriesTheComparisonOnlyWhenItCameLast) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 20);
    // A single run writes two reports. Each describes the evaluation that came last before it: the
    // first the comparison, the second the cross-validation, with no trace of the comparison.
    const Result r = RunCli(dir.path,
                            "--workdir work samples compare learners=trees report=compared "
                            "crossval report=validated");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_TRUE(fs::exists(dir.path / "compared/compare.csv"));
    EXPECT_FALSE(fs::exists(dir.path / "compared/scores.csv")) << "nothing else was evaluated";
    EXPECT_TRUE(fs::exists(dir.path / "validated/scores.csv"));
    EXPECT_FALSE(fs::exists(dir.path / "validated/compare.csv"));
}

// A learner named twice in one comparison is refused before anything runs.
TEST(CommandLine, ALearnerNamedTwiceInACompareIsRefused) {
    TempDir dir;
    MakeSmallFolder(dir.path / "samples", 4);
    for (const char* list :
         {"svm,svm", "boost,boost", "boost+layout,boost+layout", "svm,boost,svm", "trees,trees"}) {
        const Result r =
            RunCli(dir.path, std::string("--workdir work samples compare learners=") + list);
        EXPECT_EQ(r.status, 2) << list << ": " << r.err;
        // In each list the first learner is the one that is repeated, so the text up to the first
        // comma is the name the message must give.
        const std::string twice = std::string(list).substr(0, std::string(list).find(','));
        EXPECT_EQ(r.err, "zorvane-cli: learner " + twice + " named twice in compare\n") << list;
        // The log is missing, which shows that the list was checked before the run began any work.
        EXPECT_FALSE(fs::exists(dir.path / "work" / "ZVNLog.txt")) << list;
    }
}

// Copies the images of `from` whose names `keep` accepts.
void CopyImages(const fs::path& from, const fs::path& to,
                const std::function<bool(const std::string&)>& keep) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        // `keep` is asked only about .jpg files, because && stops at the first false. This matters
        // for callers whose `keep` counts the images it accepts.
        if (entry.path().extension() == ".jpg" && keep(name)) fs::copy_file(entry, to / name);
    }
}

TEST(CommandLine, AnUntrainedLearnerIsSaidNotScoredAndFailsItsTraining) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 12);
    const auto spam = [](const std::string& name) { return name[0] >= '1' && name[0] <= '6'; };
    // A folder of spam alone: every fold then lacks normal training images, so no learner that
    // needs both classes can be trained.
    CopyImages(dir.path / "samples", dir.path / "spam", spam);
    const Result compared = RunCli(dir.path, "--workdir a spam compare report=out");
    // A learner that cannot be trained does not fail a comparison, which reports it in its row; a
    // training asked for by name fails further down.
    ASSERT_EQ(compared.status, 0) << compared.err;
    // The figures are all n/a and only the time is a number, followed by the reason. Six
    // blank-separated n/a columns stand between the name and the time.
    const std::regex untrained("\nboost +n/a +n/a +n/a +n/a +n/a +n/a +[0-9.]+  not trained in "
                               "5 of 5 folds\n");
    EXPECT_TRUE(std::regex_search(compared.out, untrained)) << compared.out;
    const Rows csv = ParseCsv(ReadFile(dir.path / "out/compare.csv"));
    ASSERT_GE(csv.size(), 4u);
    // Without learners= the default order applies, in which boost is third after trees and
    // trees-sum; with the column names in row 0 it is row 3.
    EXPECT_EQ(csv[3][0], "boost");
    for (std::size_t c = 1; c < csv[0].size(); ++c)
        if (csv[0][c] != "seconds") {
            EXPECT_EQ(csv[3][c], "") << csv[0][c] << " has no figure";
        }

    // Two images a class: the trees train on one of each, the SVM's search cannot. The model
    // a training before left in the work folder must not pass for this one's.
    fs::create_directories(dir.path / "b");
    std::ofstream(dir.path / "b" / "Learner_svm.yml") << "stale";
    // Indexed by the result of spam(): kept[0] counts normal images and kept[1] spam. The test of
    // the name comes first in the lambda, so only images that would be accepted are counted. All
    // spam comes from label 4, so halving within the label leaves one training image of two.
    int kept[2] = {0, 0};
    CopyImages(dir.path / "samples", dir.path / "four", [&](const std::string& name) {
        return (name[0] == '4' || name.rfind("zzz_", 0) == 0) && kept[spam(name)]++ < 2;
    });
    const Result svm = RunCli(dir.path, "--workdir b --learner svm four split extract train");
    EXPECT_EQ(svm.status, 1) << svm.out;
    EXPECT_TRUE(Has(svm.out, "Learner svm, threshold default: the learner could not be trained"))
        << svm.out;
    // Removed and not just ignored: a later step or run that found the old file could take it for
    // the model of this training.
    EXPECT_FALSE(fs::exists(dir.path / "b" / "Learner_svm.yml"));
    EXPECT_TRUE(fs::exists(dir.path / "b" / "Color_BoostNode1.xml")) << "the trees trained";

    // Inner folds too small for the SVM: no threshold from a model that did not train.
    kept[0] = kept[1] = 0;
    CopyImages(dir.path / "samples", dir.path / "eight", [&](const std::string& name) {
        return (name[0] == '4' || name.rfind("zzz_", 0) == 0) && kept[spam(name)]++ < 4;
    });
    const Result share =
        RunCli(dir.path, "--workdir c --learner svm --max-fp 0.01 eight split extract train");
    EXPECT_EQ(share.status, 1) << share.out;
    // The threshold must not be printed as 0 when no model was there to choose it from.
    EXPECT_FALSE(Has(share.out, "threshold 0")) << share.out;
    EXPECT_TRUE(Has(share.out, "Learner svm not trained: the threshold cannot be chosen"))
        << share.out;
}

TEST(CommandLine, AChosenLearnerAndThresholdAreNamedInOneLine) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 60);
    const std::string steps = " samples split extract train";
    // The plain run names no learner and serves as the reference: none of the lines about a chosen
    // learner may appear in it.
    const Result plain = RunCli(dir.path, "--workdir a" + steps + " test");
    const Result chosen =
        RunCli(dir.path, "--workdir b --max-fp 0.05" + steps +
                             " learner=svm test crossval classify-folder=samples");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_FALSE(Has(plain.out, "Learner "));
    EXPECT_FALSE(Has(plain.out, "Deciding learner"));
    // The threshold and how it was chosen: once for Train Classifier, once with every fold's.
    const std::regex trained("\nDeciding learner svm: blocks at most 5 % of training normal "
                             "images: score > -?[0-9.e+-]+\n");
    // Four thresholds, each followed by a comma, and a fifth without one: one for each fold, in a
    // single line.
    const std::regex folds("\nDeciding learner svm: blocks at most 5 % of training normal "
                           "images: score > (-?[0-9.e+-]+, ){4}-?[0-9.e+-]+ in its folds\n");
    // Both patterns are counted and not just searched for, since the line must not be repeated for
    // each fold.
    for (const std::regex* named : {&trained, &folds})
        EXPECT_EQ(std::distance(std::sregex_iterator(chosen.out.begin(), chosen.out.end(), *named),
                                std::sregex_iterator()),
                  1)
            << chosen.out;
    // Once for Train Classifier, once for each fold.
    const std::regex line("\nLearner svm, threshold -?[0-9.e+-]+ \\(at most 5 % of normal "
                          "training images blocked\\)");
    // One training and five folds make six lines.
    EXPECT_EQ(std::distance(std::sregex_iterator(chosen.out.begin(), chosen.out.end(), line),
                            std::sregex_iterator()),
              6)
        << chosen.out;
    EXPECT_TRUE(fs::exists(dir.path / "b" / "Learner_svm.yml"));
    // 5 % of a few dozen normal training images is about one image: said for Train
    // Classifier and for each fold.
    const std::regex warning("\nWarning: 5 % of [0-9]+ normal training images is fewer than 3 "
                             "images; the threshold rests on too few of them");
    EXPECT_EQ(std::distance(std::sregex_iterator(chosen.out.begin(), chosen.out.end(), warning),
                            std::sregex_iterator()),
              6)
        << chosen.out;
    EXPECT_FALSE(Has(plain.out, "normal training images is fewer than")) << plain.out;
    // Every image of the folder scored, one summary line.
    const Rows scored = ParseCsv(ReadFile(dir.path / "b" / "FolderScores.csv"));
    // The column names and one row for each of the 60 images, the unlabelled one included.
    ASSERT_EQ(scored.size(), 61u);
    EXPECT_EQ(scored[0], (std::vector<std::string>{"file", "score", "decision"}));
    int spam = 0;
    // The spam decisions are counted from the file, and the summary line in the log must give the
    // same number.
    for (std::size_t i = 1; i < scored.size(); ++i) spam += scored[i][2] == "spam";
    EXPECT_TRUE(Has(chosen.out, "Classified 60 images of " + (dir.path / "samples").string() +
                                    " with svm in "));
    EXPECT_TRUE(Has(chosen.out, std::to_string(spam) + " spam, " + std::to_string(60 - spam) +
                                    " normal, 0 not readable; scores in FolderScores.csv"));
    // The per-tree figures of the test are the trees' own either way.
    EXPECT_EQ(Counts(chosen.out, "Color    feature Accuracy :")[0],
              Counts(plain.out, "Color    feature Accuracy :")[0]);
}

namespace {

// The area under the ROC curve of scores against labels: the chance that a spam outranks a
// normal image, ties counting half.
double RankAuc(const std::vector<std::pair<double, bool>>& scored) {
    // Every spam image is paired with every normal one. Spam at 0.9 and 0.4 against normal at 0.4
    // and 0.1 wins 1 + 1 + 0.5 + 1 = 3.5 of 4 pairs, an area of 0.875. Both classes must be
    // present, or there is no pair to divide by.
    double wins = 0.0, pairs = 0.0;
    for (const auto& [spamScore, isSpam] : scored) {
        if (!isSpam) continue;
        for (const auto& [normalScore, other] : scored) {
            if (other) continue;
            pairs += 1.0;
            wins += spamScore > normalScore ? 1.0 : spamScore == normalScore ? 0.5 : 0.0;
        }
    }
    return wins / pairs;
}

}  // namespace

// scores.csv names the learner that decided and carries its score, from which its AUC can be
// recomputed, and the fold of cross-validation again at the end of the row.
TEST(CommandLine, ScoresNameTheDecidingLearnerAndCarryItsScore) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 60);
    // The same trained learner scores a folder and is then validated, with a report after each, so
    // one run gives both kinds of scores file.
    const Result r = RunCli(dir.path, "--workdir w --learner svm samples split extract train "
                                      "test-folder=samples report=tf crossval report=cv");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Rows folder = ParseCsv(ReadFile(dir.path / "tf/scores.csv"));
    const Rows cv = ParseCsv(ReadFile(dir.path / "cv/scores.csv"));
    ASSERT_GT(folder.size(), 10u);
    ASSERT_GT(cv.size(), 10u);
    for (const Rows* rows : {&folder, &cv}) {
        const auto& header = (*rows)[0];
        ASSERT_EQ(header.size(), 13u);
        // The three columns stand at the end, at 10 to 12, so the columns before them keep their
        // places for readers that go by position.
        EXPECT_EQ(std::vector<std::string>(header.begin() + 10, header.end()),
                  (std::vector<std::string>{"learner", "learner_score", "fold"}));
    }
    std::vector<std::pair<double, bool>> scored;
    for (std::size_t i = 1; i < folder.size(); ++i) {
        EXPECT_EQ(folder[i][10], "svm");
        EXPECT_EQ(folder[i][12], "") << "no fold outside cross-validation";
        // Unlabelled images are scored as well, but they have no class to rank and must stay out
        // of the area.
        if (folder[i][2] != "unlabelled")
            scored.push_back({std::stod(folder[i][11]), folder[i][2] == "spam"});
    }
    std::smatch logged;
    ASSERT_TRUE(
        std::regex_search(r.out, logged, std::regex("\nAUC \\(svm\\) : ([01]\\.[0-9]{4})\n")))
        << r.out;
    // The log rounds to four decimals, an error of up to 0.00005, and the scores in the file are
    // printed numbers too; the tolerance leaves room for both.
    EXPECT_NEAR(RankAuc(scored), std::stod(logged[1]), 2e-4);

    std::set<int> folds;
    for (std::size_t i = 1; i < cv.size(); ++i) {
        EXPECT_EQ(cv[i][10], "svm");
        // The fold is there twice, in column 7 and at the end of the row, and the two must agree.
        EXPECT_EQ(cv[i][12], cv[i][7]);
        folds.insert(std::stoi(cv[i][12]));
        // Its own rule decides: the decision is the score's sign.
        EXPECT_EQ(cv[i][6], std::stod(cv[i][11]) > 0 ? "spam" : "normal") << cv[i][1];
    }
    EXPECT_EQ(folds, (std::set<int>{1, 2, 3, 4, 5}));
    // The deciding learner is named once after training and once after cross-validation.
    const std::string named = "\nDeciding learner svm: its own rule (score > 0)\n";
    const auto first = r.out.find(named);
    // The line is searched for three times, each time from just behind the last find. The first
    // must come before the folder's test, the second after the averages of cross-validation, and a
    // third must not exist.
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_LT(first, r.out.find("\nTest classifier for folder "));
    const auto second = r.out.find(named, first + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_GT(second, r.out.find("Average FN Rate"));
    EXPECT_EQ(r.out.find(named, second + 1), std::string::npos) << r.out;
}

namespace {

// The OCR cache's files with their times of change.
std::map<std::string, fs::file_time_type> CacheFiles(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> files;
    // A missing folder gives an empty map, so the function can also be used where no cache was
    // ever made. Two equal maps mean that no entry was added, removed or written again.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = entry.last_write_time();
    return files;
}

// The compare table's rows without their seconds, the last column.
std::vector<std::string> TableRows(const std::string& out) {
    std::vector<std::string> rows;
    // Only rows that start with svm are collected, which covers both learners the caller compares.
    // The last column is cut at the last blank, because the time differs between any two runs.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("svm", 0) == 0) rows.push_back(line.substr(0, line.find_last_of(' ')));
    return rows;
}

}  // namespace

TEST(CommandLine, TheTextKindReadsEachImageOnceAndOnlyWhenAsked) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 40);
    // The two learners differ only in the text kind, so whatever turns up in the cache is due to
    // that.
    const std::string compare = " samples compare learners=svm+layout,svm+layout+text";
    const Result first = RunCli(dir.path, "--workdir work" + compare);
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    // The names are written as regular expressions here. The blank required after each keeps
    // svm+layout from matching the row of svm+layout+text as well.
    for (const char* name : {"svm\\+layout", "svm\\+layout\\+text"}) {
        const std::regex row("\n" + std::string(name) + " +(0|1)\\.[0-9]{4} +[0-9]+ +[0-9]+ ");
        EXPECT_EQ(std::distance(std::sregex_iterator(first.out.begin(), first.out.end(), row),
                                std::sregex_iterator()),
                  1)
            << name << "\n"
            << first.out;
    }
    const auto cached = CacheFiles(dir.path / "work" / "OcrCache");
    // A lower bound is enough here; the exact set is kept in `cached` and compared with later
    // states.
    EXPECT_GE(cached.size(), 30u);

    // The second run reads every image's words from the cache: no entry written again.
    const Result second = RunCli(dir.path, "--workdir work" + compare);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(CacheFiles(dir.path / "work" / "OcrCache"), cached);
    // Same words, same figures.
    EXPECT_EQ(TableRows(second.out), TableRows(first.out));

    // A learner that reads text trains, tests and classifies a folder with it.
    const Result trained =
        RunCli(dir.path, "--workdir work samples split extract train learner=svm+text test "
                         "classify-folder=samples");
    ASSERT_EQ(trained.status, 0) << trained.err;
    EXPECT_TRUE(Has(trained.out, "\nLearner svm+text, threshold default, model "
                                 "Learner_svm+text.yml")) << trained.out;
    EXPECT_TRUE(Has(trained.out, "with svm+text in ")) << trained.out;
    // The word score learnt from the training images goes beside the model.
    EXPECT_TRUE(Has(ReadFile(dir.path / "work" / "Learner_svm+text.words.yml"),
                    "learner: svm+text\nwords:"));
    // Only the folder's unlabelled image, which the folds leave out, is read anew.
    const auto after = CacheFiles(dir.path / "work" / "OcrCache");
    // The folder has 40 images, every 40th is unlabelled, and so exactly one was not read by the
    // comparison.
    EXPECT_EQ(after.size(), cached.size() + 1);
    for (const auto& [file, time] : cached) EXPECT_EQ(after.at(file), time) << file;

    // Without the kind no cache folder appears.
    ASSERT_EQ(RunCli(dir.path, "--workdir plain samples compare learners=svm+layout").status, 0);
    // Shows that the learners without the text kind do not even prepare for reading text.
    EXPECT_FALSE(fs::exists(dir.path / "plain" / "OcrCache"));

    const Result trees = RunCli(dir.path, "samples compare learners=svm,trees+text");
    // The trees cannot take the text kind, so asking for it is a usage error and not a learner
    // that failed to train.
    EXPECT_EQ(trees.status, 2);
    EXPECT_TRUE(Has(trees.err, "the trees see only the colour and gradient features")) << trees.err;
}

// Training a text learner reads the training images' text, no other, and says so in a line of
// its own before the learner's line.
TEST(CommandLine, TrainingATextLearnerReadsOnlyTheTrainingImages) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 40);
    const int training = SplitOf(dir.path / "samples").Train();
    const Result r =
        RunCli(dir.path, "--workdir work samples split extract train learner=svm+text");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // Three lines of the log are located, and their positions must rise: the trees are trained,
    // then the text is read, then the learner is reported.
    const std::size_t trained = r.out.find("\nClassifier trained in ");
    const std::size_t read =
        r.out.find("\nRead the text in " + std::to_string(training) + " images in ");
    const std::size_t learner = r.out.find("\nLearner svm+text, threshold default");
    ASSERT_NE(read, std::string::npos) << r.out;
    EXPECT_LT(trained, read) << r.out;
    EXPECT_LT(read, learner) << r.out;
    const auto cached = CacheFiles(dir.path / "work" / "OcrCache");
    // Some entry shows that the text was read at all. The upper bound shows that the testing
    // images were not: reading all labelled images would make about twice as many entries.
    EXPECT_GT(cached.size(), 0u);
    EXPECT_LE(cached.size(), static_cast<std::size_t>(training));
}

TEST(CommandLine, TheTextKindWithoutLanguageDataNamesThePackage) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 20);
    fs::create_directories(dir.path / "nodata");
    // An existing but empty folder, so the data are missing and not the folder. The assignment
    // goes in front of the program as its runner, so the shell sets the variable for that one
    // command only.
    const std::string env = "TESSDATA_PREFIX='" + (dir.path / "nodata").string() + "'";
    // Text can be asked for in a comparison, by the --learner option without any step, or by
    // train. All three must fail with the same reason, so the check does not depend on a step
    // being run.
    for (const char* args : {"samples compare learners=svm,boost+text",
                             "--learner svm+layout+text samples",
                             "samples split extract train learner=boost+text"}) {
        const Result r = RunCli(dir.path, "--workdir work " + std::string(args), env);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(Has(r.err, "install the package tesseract-ocr-eng")) << args << r.err;
        EXPECT_TRUE(Has(r.err, "cannot be loaded from the folder " +
                                   (dir.path / "nodata").string() + " (named by TESSDATA_PREFIX)"))
            << args << r.err;
    }
    // Everything else works.
    const Result plain =
        RunCli(dir.path, "--workdir work samples compare learners=svm,boost+layout", env);
    // The environment is still the broken one; learners that read no text must not look at it.
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(fs::exists(dir.path / "work" / "OcrCache"));
}

// The compare table's row of a learner without its last column, the time it took.
std::string RowWithoutTime(const std::string& out, const std::string& learner) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The blank after the name keeps "trees" from finding the row of trees-sum. Blanks at the
        // end are stripped before the cut below, or the cut would remove one of them and leave the
        // time.
        if (line.rfind(learner + " ", 0) != 0) continue;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line.substr(0, line.find_last_of(' '));
    }
    return "no row for " + learner;
}

// Scratch files stay inside the work folder: a temporary folder that cannot be used changes
// nothing, and the figures are those of a plain run.
TEST(CommandLine, ScratchFilesStayInTheWorkFolderWhateverTmpdirSays) {
    TempDir dir;
    MakeSmallFolder(dir.path / "samples", 8);
    const std::string compare = "--workdir work samples compare learners=trees,svm";
    // The reference run keeps the usual temporary folder. Later runs use the same work folder and
    // arguments, so only the variable differs.
    const Result plain = RunCli(dir.path, compare);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // One path does not exist, and the other exists but takes no new files, so both a check for
    // presence and an attempt to write would be caught.
    for (const char* tmpdir : {"/nonexistent", "/proc"}) {
        const Result r = RunCli(dir.path, compare, std::string("TMPDIR=") + tmpdir);
        EXPECT_EQ(r.status, 0) << tmpdir << r.err;
        for (const char* learner : {"trees", "svm"})
            EXPECT_EQ(RowWithoutTime(r.out, learner), RowWithoutTime(plain.out, learner))
                << tmpdir;
    }
    // Choosing a threshold trains on inner folds and so needs scratch space too, even without a
    // compare.
    const Result threshold =
        RunCli(dir.path, "--workdir work --learner svm --max-fp 0.05 samples split extract train",
               "TMPDIR=/nonexistent");
    EXPECT_EQ(threshold.status, 0) << threshold.err;
    // Checked after the last run: scratch folders are made in the work folder, but none may be
    // left there by a run that ended by itself.
    for (const auto& entry : fs::directory_iterator(dir.path / "work"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".zorvane-scratch-"))
            << entry.path();
}

// A lock file that is there but cannot be opened may be another run's: the run is refused and
// the reason names the lock file, instead of running unlocked beside the other run.
TEST(CommandLine, ALockFileThatCannotBeOpenedRefusesTheRun) {
    // Each row makes the lock file in a way that stops it from being opened, and gives the reason
    // the message must end with.
    const struct {
        const char* name;
        std::function<void(const fs::path& lock)> make;
        const char* reason;
    } cases[] = {
        {"unreadable",
         [](const fs::path& lock) {
             std::ofstream(lock) << "1\n";
             fs::permissions(lock, fs::perms::none, fs::perm_options::replace);
         },
         "Permission denied"},
        {"symbolic link",
         [](const fs::path& lock) { fs::create_symlink(lock.parent_path() / "target", lock); },
         "it is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path work = dir.path / "work";
        MakeSmallFolder(dir.path / "samples", 3);
        fs::create_directories(work);
        c.make(work / ".zorvane.lock");
        // Called after the lock file was made. It opens the folders only, so the file's own mode
        // of 0 stays in force.
        const std::string runner = Unprivileged({dir.path, dir.path / "samples", work});
        const Result r = RunCli(dir.path, "--workdir work samples split", runner);
        EXPECT_EQ(r.status, 1);
        // The whole text is compared, so the refusal must be the only message and must name both
        // the folder and the lock file.
        EXPECT_EQ(r.err, "zorvane-cli: cannot lock the work folder " + work.string() +
                             ": cannot open its lock file " + (work / ".zorvane.lock").string() +
                             ": " + c.reason + "\n");
        EXPECT_FALSE(fs::exists(work / "ZVNLog.txt")) << "a refused run writes nothing";
    }
}

// Classifying the work folder with every name matching lists the images only: the lock file
// and the files the run writes there are not unreadable images.
TEST(CommandLine, ClassifyingTheWorkFolderListsNoneOfTheRunsOwnFiles) {
    TempDir dir;
    MakeSmallFolder(dir.path / "samples", 6);
    // Without --workdir the sample folder is also the work folder, so the log, the lock file and
    // the models lie among the images by the time the folder is classified. The pattern '*' would
    // match every one of them.
    const Result r =
        RunCli(dir.path, "--pattern '*' samples split extract train classify-folder=samples");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, " 0 not readable; scores in FolderScores.csv\n")) << r.out;
    const Rows csv = ParseCsv(ReadFile(dir.path / "samples" / "FolderScores.csv"));
    // Six images for each of two classes and the row of column names.
    ASSERT_EQ(csv.size(), 13u);
    for (std::size_t row = 1; row < csv.size(); ++row)
        EXPECT_TRUE(csv[row][0].ends_with(".jpg")) << csv[row][0];
}

namespace {

// Starts the command line on its own, its output thrown away; its process id, or -1.
pid_t StartCli(const std::vector<std::string>& args) {
    // The list starts with the program's own path, which a program expects as its first argument.
    // No shell is in between, so the process id returned is the program's, and a signal sent to it
    // reaches the program itself.
    std::vector<std::string> all = {ZORVANE_CLI};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of `all`, which must neither change nor go away before
    // the spawn. The null pointer at the end marks the end of the list.
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened on /dev/null in the child only. With no one to read a pipe, a
    // run with much output could otherwise stall.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns an error number and leaves `pid` unspecified on failure, so -1 is set
    // here explicitly.
    if (posix_spawn(&pid, ZORVANE_CLI, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::vector<fs::path> ScratchFoldersIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // Another process makes and removes entries while this runs, and the folder may not exist yet.
    // The error_code forms end the walk early in such a case instead of throwing, and the caller
    // simply looks again.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(".zorvane-scratch-"))
            found.push_back(it->path());
    return found;
}

// Starts a compare and sends it `signal` once its scratch folder is there; how it ended.
int InterruptCompare(const fs::path& samples, const fs::path& work, int signal) {
    const pid_t pid = StartCli({"--workdir", work.string(), samples.string(), "compare",
                                "learners=trees,boost,svm"});
    // The result is a raw wait status, to be read with WIFSIGNALED and WTERMSIG. Before that come
    // two values of its own: -1 when the program did not start and -2 when it ended before its
    // scratch folder was seen.
    if (pid < 0) return -1;
    int status = 0;
    // Looks about once a millisecond, up to 60000 times, so for a minute or more. The signal has
    // to arrive while the scratch folder exists, or the test would say nothing about its removal.
    for (int wait = 0; wait < 60000 && ScratchFoldersIn(work).empty(); ++wait) {
        if (waitpid(pid, &status, WNOHANG) == pid) return -2;  // done before it was seen
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, signal);
    // Waits for the end after the signal, so the caller looks at the folder only when the program
    // can no longer change it, and no dead process is left uncollected.
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

// Ctrl-C or a service stop removes the scratch folder before the run ends by the signal; what
// a killed run leaves is removed by the next run in that folder.
TEST(CommandLine, ScratchFoldersGoWhenARunIsStoppedOrAfterItWasKilled) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 60);
    const fs::path work = dir.path / "work";
    fs::create_directories(work);
    for (const int signal : {SIGTERM, SIGINT}) {
        const int status = InterruptCompare(dir.path / "samples", work, signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << signal << ": status " << status;
        // The program must end by the signal itself and not by an ordinary exit, so after cleaning
        // up it has to let the signal take its usual effect. A shell or service manager then sees
        // what stopped it.
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(ScratchFoldersIn(work).empty()) << signal;
    }
    const int killed = InterruptCompare(dir.path / "samples", work, SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(killed)) << killed;
    EXPECT_FALSE(ScratchFoldersIn(work).empty()) << "nothing can clean up after SIGKILL";
    // Any run that works in the folder clears such leftovers, not just another compare.
    ASSERT_EQ(RunCli(dir.path, "--workdir work samples split").status, 0);
    EXPECT_TRUE(ScratchFoldersIn(work).empty());
}

TEST(CommandLine, GroupedFoldsKeepCopiesTogetherAndSayHowManyFamilies) {
    TempDir dir;
    const fs::path samples = dir.path / "samples";
    MakeFolder(samples, 40);
    // Re-encoded copies of four images, named to sort far from their originals.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(samples))
        if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Takes the images at 0, 9, 18 and 27 of the sorted names, which reaches from spam into the
    // normal ones. The originals stay, so each of the four has a near-duplicate.
    for (int k = 0; k < 4; ++k) {
        const std::string& name = names[static_cast<std::size_t>(k * 9)];
        // The copy keeps the label of its original. The tilde sorts behind letters and digits, so
        // the copy lands at the end of its label, where folds cut by position would separate the
        // two.
        const std::string label = name.rfind("zzz_", 0) == 0 ? "zzz_" : name.substr(0, 1);
        const cv::Mat image = cv::imread((samples / name).string());
        ASSERT_TRUE(cv::imwrite((samples / (label + "~copy" + std::to_string(k) + ".jpg")).string(),
                                image, {cv::IMWRITE_JPEG_QUALITY, 40}));
    }
    // Counted after the copies were made, since they are labelled images as well.
    const ExpectedSplit split = SplitOf(samples);
    const Result r = RunCli(dir.path, "--workdir work --folds grouped samples crossval compare "
                                      "learners=trees report=out");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::regex line("\nGrouped folds: ([0-9]+) families, the largest ([0-9]+) images\n");
    // Both crossval and compare build the folds and report them, and since they work on the same
    // images the numbers must be equal.
    std::vector<std::pair<int, int>> said;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line);
         it != std::sregex_iterator(); ++it)
        said.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
    ASSERT_EQ(said.size(), 2u) << r.out;  // crossval's and compare's
    EXPECT_EQ(said[0], said[1]);
    EXPECT_TRUE(Has(r.out, "\nGrouped folds: 0 test images with a near-duplicate in their "
                           "fold's training images\n"))
        << r.out;
    // families.csv names every labelled image once, each copy in its original's family.
    std::ifstream families(dir.path / "out" / "families.csv");
    std::string row;
    ASSERT_TRUE(std::getline(families, row));
    // getline removes only the line feed, so the carriage return of the CRLF stays. The family
    // values below carry it too, which does no harm because they are compared only with each
    // other.
    EXPECT_EQ(row, "file,family\r");
    std::map<std::string, std::string> familyOf;
    while (std::getline(families, row)) {
        const auto comma = row.find(',');
        ASSERT_NE(comma, std::string::npos) << row;
        // emplace reports false when the name is already there, so this also catches an image
        // listed twice.
        EXPECT_TRUE(familyOf.emplace(row.substr(0, comma), row.substr(comma + 1)).second) << row;
    }
    EXPECT_EQ(static_cast<int>(familyOf.size()), split.labelled);
    for (int k = 0; k < 4; ++k) {
        const std::string& name = names[static_cast<std::size_t>(k * 9)];
        const std::string label = name.rfind("zzz_", 0) == 0 ? "zzz_" : name.substr(0, 1);
        EXPECT_EQ(familyOf[label + "~copy" + std::to_string(k) + ".jpg"], familyOf[name]) << name;
    }
    // Each of the four copies joins the family of its original and founds none of its own, so
    // there are at least four families fewer than labelled images.
    EXPECT_LE(said[0].first, split.labelled - 4);
    EXPECT_GE(said[0].second, 2);
    // Every labelled image is tested in exactly one round.
    int tested = 0;
    const std::regex testing("\nTesting : Positive samples +([0-9]+) negative samples +([0-9]+)");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), testing);
         it != std::sregex_iterator(); ++it)
        tested += std::stoi((*it)[1]) + std::stoi((*it)[2]);
    // The sum over all rounds equals the number of labelled images only if none is left out and
    // none is tested twice.
    EXPECT_EQ(tested, split.labelled);

    const Result positional = RunCli(dir.path, "--folds positional samples crossval report=out2");
    // Positional folds form no families, so neither the file nor the lines about them may appear.
    EXPECT_EQ(positional.status, 0);
    EXPECT_FALSE(fs::exists(dir.path / "out2" / "families.csv"));
    EXPECT_FALSE(Has(positional.out, "Grouped folds")) << positional.out;
    const Result bad = RunCli(dir.path, "--folds random samples crossval");
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Has(bad.err, "--folds needs positional or grouped")) << bad.err;
}

TEST(CommandLine, TestingALabelledFolderLogsRatesItsOwnScoresFileBearsOut) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 40);
    const fs::path incoming = dir.path / "incoming";
    // A different seed gives images other than those the classifier is trained on.
    MakeSamples(incoming, "--count 24 --seed 7");
    // An unlabelled image is scored but not counted; a labelled one that does not decode
    // neither.
    fs::copy_file(incoming / FirstSpam(incoming), incoming / "new_extra.jpg");
    // The name says spam but the file does not decode, so it must be listed as unreadable and must
    // not count as a missed spam.
    WriteFile(incoming / "1broken.jpg", "not an image");
    fs::create_directories(dir.path / "empty");

    const Result early = RunCli(dir.path, "--workdir work samples test-folder=incoming");
    // Refused as usage, because no step before it trains a classifier.
    EXPECT_EQ(early.status, 2);
    EXPECT_TRUE(Has(early.err, "step 'test-folder' needs a trained classifier")) << early.err;

    const Result r = RunCli(dir.path, "--workdir work samples split extract train "
                                      "test-folder=incoming report=out");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Rows rows = ParseCsv(ReadFile(dir.path / "work/FolderScores.csv"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"file", "score", "decision", "label"}));
    // Tallies the rates from the scores file alone, to be held against the lines the log prints
    // for the same test.
    int tested = 0, correct = 0, normal = 0, blocked = 0, spam = 0, missed = 0, unlabelled = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& row = rows[i];
        ASSERT_EQ(row.size(), 4u);
        if (row[0] == "new_extra.jpg") {
            EXPECT_EQ(row[3], "");
        }
        if (row[0] == "1broken.jpg") {
            EXPECT_EQ(row[2], "unreadable");
        }
        // Tested before the label is looked at, since an unreadable file can have a label too.
        // Such rows enter none of the counts, not even that of the unlabelled.
        if (row[2] == "unreadable") continue;
        if (row[3].empty()) {
            ++unlabelled;
            continue;
        }
        // An error is a normal image that is blocked or a spam that is not; the sums below use the
        // truth of each condition as 0 or 1.
        const bool isSpam = row[3] == "spam", blocks = row[2] == "spam";
        ++tested;
        correct += isSpam == blocks;
        (isSpam ? spam : normal) += 1;
        blocked += !isSpam && blocks;
        missed += isSpam && !blocks;
    }
    // The 24 generated images, the two added files and the row of column names: unreadable and
    // unlabelled files are listed as well.
    EXPECT_EQ(rows.size(), 24u + 2u + 1u);
    EXPECT_GE(unlabelled, 1);
    ASSERT_GT(spam, 0);
    ASSERT_GT(normal, 0);
    // Takes the last line with this label, which belongs to the folder's test. When there is none
    // it gives (-1, -1), which no real count equals, so the check fails cleanly instead of reading
    // from an empty list.
    const auto last = [&](const std::string& label) {
        const auto counts = Counts(r.out, label);
        return counts.empty() ? std::pair(-1, -1) : counts.back();
    };
    EXPECT_EQ(last("Classification Accuracy :"), std::pair(correct, tested)) << r.out;
    EXPECT_EQ(last("FP Rate \\(Wrong block\\) :"), std::pair(blocked, normal));
    EXPECT_EQ(last("FN Rate \\(Miss spams\\) :"), std::pair(missed, spam));
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nAUC \\(trees\\) : [01]\\.[0-9]{4}\n")))
        << r.out;
    EXPECT_TRUE(Has(ReadFile(dir.path / "out/report.html"), "Test Labelled Folder"));
    // The report's scores hold every readable image, unlabelled ones as such.
    EXPECT_EQ(ParseCsv(ReadFile(dir.path / "out/scores.csv")).size(), 1u + tested + unlabelled);

    for (const auto& [folder, reason] :
         {std::pair<std::string, std::string>{"gone", "cannot read folder "},
          {"empty", "no image in "}}) {
        const Result bad =
            RunCli(dir.path, "--workdir work samples split extract train test-folder=" + folder);
        // A folder that is missing and one that holds no image are failures of the run, found only
        // after the training before them has worked.
        EXPECT_EQ(bad.status, 1) << folder;
        EXPECT_TRUE(Has(bad.err, reason)) << bad.err;
    }
}

namespace {

// A sample folder and a filter trained on it, shared by the filter tests.
class CliFilter : public ::testing::Test {
  protected:
    // googletest calls this once before the first test of the suite, so the costly training is
    // done a single time. All tests then read the same folder and filter and must leave samples
    // and f.zvf unchanged, as their order is not fixed.
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        MakeFolder(s_dir->path / "samples", 40);
        // The training run also classifies the sample folder, and the scores it leaves in the
        // folder `train` are the reference for a run that uses the exported filter alone.
        const Result trained = RunCli(s_dir->path,
                                      "--workdir train samples split extract train "
                                      "learner=svm+layout classify-folder=samples "
                                      "export-filter=f.zvf");
        ASSERT_EQ(trained.status, 0) << trained.out << trained.err;
    }
    static void TearDownTestSuite() {
        // The folder object is made with new and has to be deleted here, after the last test;
        // setting the pointer to null keeps a repeated run of the suite from using the old one.
        delete s_dir;
        s_dir = nullptr;
    }
    static TempDir* s_dir;
};
TempDir* CliFilter::s_dir = nullptr;

}  // namespace

// With a filter and no sample set, classify and classify-folder run; the files go to
// --workdir, else to the folder the program started in, and the scores are the training run's.
TEST_F(CliFilter, ClassifiesWithoutASampleSet) {
    const fs::path dir = s_dir->path;
    const std::string image = FirstSpam(dir / "samples");
    const Result here = RunCli(dir, "--filter f.zvf classify=samples/" + image);
    ASSERT_EQ(here.status, 0) << here.err;
    EXPECT_TRUE(Has(here.out, image + " is classified as Spam image")) << here.out;
    // Without --workdir and without a sample folder, the log goes to where the program was
    // started.
    EXPECT_TRUE(fs::exists(dir / "ZVNLog.txt"));

    const Result folder = RunCli(dir, "--workdir out --filter=f.zvf classify-folder=samples");
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_TRUE(Has(folder.out, "with svm+layout in")) << folder.out;
    // Compared byte for byte: the exported filter must hold everything that goes into a score,
    // without any loss of precision.
    EXPECT_EQ(ReadFile(dir / "out" / "FolderScores.csv"),
              ReadFile(dir / "train" / "FolderScores.csv"));
    // The model comes from the filter, so it must not be written out into the work folder as a
    // training would do.
    EXPECT_FALSE(fs::exists(dir / "out" / "Learner_svm+layout.yml"));
}

// --max-fp with a filter sets its threshold on a tested folder of one's own images, for the
// filter exported after it: at most that share of the folder's normal images blocked.
TEST_F(CliFilter, SetsTheThresholdOnATestedFolder) {
    const fs::path dir = s_dir->path;
    const Result r = RunCli(dir, "--workdir point --filter f.zvf --max-fp 0.25 "
                                 "test-folder=samples export-filter=point/g.zvf");
    ASSERT_EQ(r.status, 0) << r.err;
    // The match refers to positions in r.out, so r.out has to live as long as `counts` is used.
    // Without a match the result has size 0; with one it has size 3, the whole match and the two
    // numbers.
    const std::smatch counts = [&] {
        std::smatch m;
        std::regex_search(r.out, m, std::regex("chosen on folder .*: ([0-9]+) of its ([0-9]+) "
                                               "normal images blocked"));
        return m;
    }();
    ASSERT_EQ(counts.size(), 3u) << r.out;
    // Whole-number division rounds down, as the limit demands: of 20 normal images at most 5 may
    // be blocked, of 19 at most 4.
    EXPECT_LE(std::stoi(counts[1]), std::stoi(counts[2]) / 4);
    // The filter written decides so on the folder by itself.
    const Result used = RunCli(dir, "--workdir used --filter point/g.zvf test-folder=samples");
    ASSERT_EQ(used.status, 0) << used.err;
    // The new filter runs without --max-fp here, so the same count of blocked images shows that
    // the chosen threshold was stored in it.
    EXPECT_EQ(Counts(used.out, "FP Rate \\(Wrong block\\) :"),
              (std::vector<std::pair<int, int>>{{std::stoi(counts[1]), std::stoi(counts[2])}}))
        << used.out;
}

// split=all trains on every labelled image: the filter exported counts them all.
TEST_F(CliFilter, SplitAllTrainsOnEveryLabelledImage) {
    const fs::path dir = s_dir->path;
    const Result r = RunCli(dir, "--workdir all samples split=all extract train learner=svm "
                                 "export-filter=all.zvf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "(about 100 % of labelled images)")) << r.out;
    // all is the only value split takes; another one is a usage error.
    EXPECT_EQ(RunCli(dir, "--workdir all samples split=half").status, 2);
    const Result tested = RunCli(dir, "--workdir all samples split=all extract train test");
    // With every labelled image in the training set none is left to test. This comes out only when
    // the step runs, so it is a failure with status 1 and not a refusal with status 2.
    EXPECT_EQ(tested.status, 1);
    EXPECT_TRUE(Has(tested.out, "the testing set has no images")) << tested.out;
}

// Without --pattern, classify-folder takes every file named as an image the loader reads and
// counts the others; --pattern takes what it matches.
TEST_F(CliFilter, ClassifyFolderTakesEveryImageFormatWithoutAPattern) {
    const fs::path dir = s_dir->path;
    const fs::path mixed = dir / "mixed";
    fs::create_directories(mixed);
    // What the picture shows does not matter, as only the listing of files is checked. imwrite
    // chooses the format by the file's ending.
    const cv::Mat picture(24, 32, CV_8UC3, cv::Scalar(40, 160, 90));
    cv::imwrite((mixed / "a.png").string(), picture);
    cv::imwrite((mixed / "c.JPG").string(), picture);
    // The length 35 is given because the data contain NUL bytes, at the first of which a string
    // made from the bare literal would end.
    WriteFile(mixed / "b.gif", std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF"
                                           "\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3B",
                                           35));
    WriteFile(mixed / "notes.txt", "no image\n");
    // An empty `skipped` means that no line about skipped files may appear. The second row takes
    // c.JPG for *.jpg, so patterns ignore case, and leaves out the other three. The third lists
    // notes.txt as well, since a pattern that is given decides alone, even over what the loader
    // can read.
    const struct {
        std::string options;
        std::vector<std::string> files;
        std::string skipped;
    } cases[] = {
        {"",
         {"a.png", "b.gif", "c.JPG"},
         "1 files of " + mixed.string() + ", named as no image format the loader reads.\n"},
        {"--pattern '*.jpg' ",
         {"c.JPG"},
         "3 files of " + mixed.string() + ", not matching *.jpg.\n"},
        {"--pattern '*' ", {"a.png", "b.gif", "c.JPG", "notes.txt"}, ""},
    };
    for (const auto& c : cases) {
        const Result r =
            RunCli(dir, c.options + "--workdir mixed-out --filter f.zvf classify-folder=mixed");
        ASSERT_EQ(r.status, 0) << c.options << r.err;
        // Collected in the order of the file and compared in that order, so the rows must be
        // sorted by name.
        std::vector<std::string> files;
        for (const auto& row : ParseCsv(ReadFile(dir / "mixed-out" / "FolderScores.csv")))
            if (row[0] != "file") files.push_back(row[0]);
        EXPECT_EQ(files, c.files) << c.options;
        EXPECT_TRUE(Has(r.out, "Classified " + std::to_string(c.files.size()) + " images of " +
                                   mixed.string() + " "))
            << r.out;
        // Both sides are truth values: the line has to be there exactly when the case expects
        // skipped files.
        EXPECT_EQ(Has(r.out, "Skipped "), !c.skipped.empty()) << r.out;
        if (!c.skipped.empty()) {
            EXPECT_TRUE(Has(r.out, "\nSkipped " + c.skipped)) << r.out;
        }
    }
}

// Steps that need a sample set, a damaged filter and a learner named beside the filter are
// refused with their reason and status.
TEST_F(CliFilter, RefusesWhatAFilterAloneCannotDo) {
    const fs::path dir = s_dir->path;
    // The first 300 bytes keep the start of the file but end within its compressed data, so the
    // file is recognised as a filter and then found to be incomplete.
    std::ofstream(dir / "cut.zvf", std::ios::binary) << ReadFile(dir / "f.zvf").substr(0, 300);
    // The rows fall into three groups: steps that work on a sample set, options that would change
    // the learner or threshold fixed in the filter, and files that are no usable filter. The first
    // two are usage errors, the last a failed run. The row with export-filter before test-folder
    // shows that the order counts: the threshold must be set on a folder before the filter is
    // exported.
    const struct {
        std::string args;
        int status;
        const char* error;
    } cases[] = {
        {"--filter f.zvf split", 2, "step 'split' needs a sample set"},
        {"--filter f.zvf test", 2, "step 'test' needs a sample set"},
        {"--filter f.zvf train", 2, "step 'train' needs a sample set"},
        {"--filter f.zvf crossval", 2, "step 'crossval' needs a sample set"},
        {"--filter f.zvf compare", 2, "step 'compare' needs a sample set"},
        {"--filter f.zvf save=x.zvn", 2, "step 'save' needs a sample set"},
        {"--filter f.zvf --learner svm classify-folder=samples", 2, "--learner and --max-fp"},
        {"--filter f.zvf --max-fp 0.1 classify-folder=samples", 2, "--learner and --max-fp"},
        {"--filter f.zvf --max-fp 0.1 export-filter=g.zvf test-folder=samples", 2,
         "--learner and --max-fp"},
        {"--filter cut.zvf classify-folder=samples", 1, "cut.zvf: its compressed data are truncated"},
        {"--filter none.zvf classify-folder=samples", 1, "none.zvf: it is not a readable file"},
    };
    for (const auto& c : cases) {
        const Result r = RunCli(dir, "--workdir refused " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_TRUE(Has(r.err, c.error)) << c.args << "\n" << r.err;
        // No refused run may have scored anything. All cases share this work folder, so a file
        // left by an earlier one would show up here as well.
        EXPECT_FALSE(fs::exists(dir / "refused" / "FolderScores.csv")) << c.args;
    }
    // With a sample set the filter decides on its testing set.
    const Result tested = RunCli(dir, "--workdir tested --filter f.zvf samples split test");
    // The sample set and its split supply the testing images, and the filter stands in for the
    // extract and train steps.
    EXPECT_EQ(tested.status, 0) << tested.err;
    EXPECT_TRUE(Has(tested.out, "Classification Accuracy")) << tested.out;
}
