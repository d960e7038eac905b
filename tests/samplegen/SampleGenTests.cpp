/*
 * Tests the sample generator at three levels: the command-line parser, GenerateSamples and the
 * photo library called in-process, and the built tool run as a child process through a shell.
 * Tests that write files work in a TempDir of their own. The helpers read a result folder into a
 * map from file name to bytes, so that two runs can be compared by content with DifferingNames.
 * File names carry the class: a leading digit from 1 to 6 is a spam category and zzz_ is a normal
 * image.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/TextCodec.h"
#include "samplegen/PhotoLibrary.h"
#include "samplegen/Prng.h"
#include "samplegen/SampleArguments.h"
#include "samplegen/SampleGenerator.h"
#include "sampleset/ZorvDoc.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, without an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// File name -> bytes of every image in a folder.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    // Only .jpg files are taken, so the document and the CSV files beside them do not enter a
    // comparison or a count.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jpg")
            files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

// Names whose bytes differ between two folders (or that one of them lacks).
std::vector<std::string> DifferingNames(const std::map<std::string, std::string>& a,
                                        const std::map<std::string, std::string>& b) {
    // The first pass finds changed names and those that b lacks; the second adds only names that a
    // lacks, so no name is listed twice.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a)
        if (b.count(name) == 0 || b.at(name) != bytes) names.push_back(name);
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names.push_back(name);
    return names;
}

SampleSummary Generate(const SampleOptions& options) {
    // The check below is an EXPECT because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failure the caller goes on with whatever the summary
    // holds.
    SampleSummary summary;
    std::string error;
    EXPECT_TRUE(GenerateSamples(options, summary, error)) << error;
    return summary;
}

// Two small camera-like pictures: the photo folder of a test.
void WritePhotos(const fs::path& folder) {
    fs::create_directories(folder);
    for (int k = 0; k < 2; ++k) {
        // The pictures are 400 by 300 and 400 by 340. Halving keeps blue at most 199 and green at
        // most 169, within a byte; only red needs the modulo, and its shift by 80 * k makes the
        // two pictures differ in more than height.
        cv::Mat photo(300 + k * 40, 400, CV_8UC3);
        for (int y = 0; y < photo.rows; ++y)
            for (int x = 0; x < photo.cols; ++x)
                photo.at<cv::Vec3b>(y, x) = cv::Vec3b(x / 2, y / 2, (x + y + 80 * k) % 256);
        cv::imwrite((folder / ("p" + std::to_string(k) + ".jpg")).string(), photo);
    }
    // This file must not be taken for a photo: the generator test expects a count of exactly two.
    std::ofstream(folder / "notes.txt") << "not a photo";
}

// The expected error is a fragment searched for in the message, so the table does not fix the full
// wording.
struct ArgCase {
    std::vector<const char*> args;
    const char* error;  // nullptr: accepted
};

}  // namespace

TEST(SampleArguments, AcceptsTheOptionsAndRejectsBadUsage) {
    // The seed 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value. The highest
    // accepted count, 99999, still fits the five-digit index in the file names.
    const ArgCase cases[] = {
        {{"out"}, nullptr},
        {{"out", "--count", "24", "--seed", "18446744073709551615", "--photos", "pics"}, nullptr},
        {{"--no-photos", "out"}, nullptr},
        {{"--version"}, nullptr},
        {{}, "no OUTDIR given"},
        {{"out", "--count", "0"}, "--count must be a whole number from 1 to 99999"},
        {{"out", "--count", "12x"}, "--count must be"},
        {{"out", "--count", "100000"}, "--count must be"},
        {{"out", "--seed", "-1"}, "--seed must be"},
        {{"out", "--seed"}, "--seed needs a value"},
        {{"out", "other"}, "more than one OUTDIR"},
        {{"out", "--colour"}, "unknown option --colour"},
        {{"out", "--no-photos", "--photos", "pics"}, "exclude each other"},
        {{"out", "--style", "b"}, nullptr},
        {{"out", "--style", "c"}, "--style must be a or b"},
        {{"out", "--style"}, "--style needs a value"},
    };
    for (const ArgCase& c : cases) {
        std::string error;
        const auto parsed =
            ParseSampleArguments(static_cast<int>(c.args.size()), c.args.data(), error);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        if (c.error == nullptr) {
            EXPECT_TRUE(parsed.has_value()) << shown << ": " << error;
        } else {
            EXPECT_FALSE(parsed.has_value()) << shown;
            EXPECT_NE(error.find(c.error), std::string::npos) << shown << ": " << error;
        }
    }
    // Acceptance alone does not show that values reach the right fields, so one full command line
    // is checked field by field. The 7 passed below is the length of this array, which has no
    // program name in front.
    const char* full[] = {"out", "--count", "24", "--seed", "7", "--photos", "pics"};
    std::string error;
    const auto parsed = ParseSampleArguments(7, full, error);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->options.folder, "out");
    EXPECT_EQ(parsed->options.count, 24);
    EXPECT_EQ(parsed->options.seed, 7u);
    EXPECT_EQ(parsed->options.photos, "pics");
}

TEST(SampleGenerator, WritesLabelledImagesAndAMatchingDocument) {
    TempDir dir;
    SampleOptions options;
    options.folder = dir.path / "demo";
    options.count = 41;  // index 39 is the first unlabelled one
    options.usePhotos = false;
    const SampleSummary summary = Generate(options);
    EXPECT_EQ(summary.spam, 21);
    EXPECT_EQ(summary.normal, 19);
    EXPECT_EQ(summary.unlabelled, 1);
    EXPECT_EQ(summary.document, dir.path / "demo" / "demo.zvn");

    CZorvDoc doc;
    std::string error;
    ASSERT_TRUE(doc.OnOpenDocument(summary.document.string(), error)) << error;
    const CSampleSet& set = doc.m_sampleSet;
    ASSERT_EQ(set.m_nImages, 41);
    EXPECT_EQ(set.m_nNormal, 19);
    std::map<int, int> perLabel;
    for (int i = 0; i < set.m_nImages; ++i) {
        const std::string name = zv::ToNarrow(set.m_fileNames[i]);
        if (i > 0) {
            EXPECT_LT(zv::ToNarrow(set.m_fileNames[i - 1]), name) << "sorted order";
        }
        const cv::Mat image = cv::imread((options.folder / name).string());
        ASSERT_FALSE(image.empty()) << name;
        EXPECT_EQ(set.m_widths[i], image.cols) << name;
        EXPECT_EQ(set.m_heights[i], image.rows) << name;
        EXPECT_GE(image.cols, 200) << name;
        EXPECT_GE(image.rows, 150) << name;
        EXPECT_LE(image.cols, 1024) << name;
        EXPECT_LE(image.rows, 1024) << name;
        // The area bound is tighter than the two side bounds together: 1024 by 1024 passes those
        // but fails here.
        EXPECT_LE(image.cols * image.rows, 1024 * 768) << name;
        ++perLabel[set.m_labels[i]];
    }
    EXPECT_EQ(perLabel[-1], 19);
    EXPECT_EQ(perLabel[0], 1);
    // The names above are strictly ascending, so none is listed twice, and each one decoded. An
    // equal count therefore leaves no image in the folder that the document misses.
    EXPECT_EQ(FolderBytes(options.folder).size(), 41u) << "the document lists every image";

    // sources.csv: one row per image in the order written; a campaign for spam images only,
    // one template and one kind of offer per campaign.
    std::ifstream csv(options.folder / "sources.csv");
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "file,source,campaign");
    int rows = 0;
    std::map<std::string, std::string> designOf, offerOf;
    for (; std::getline(csv, line); ++rows) {
        // The first and the last comma bound the source, so two distinct commas are required. A
        // normal image's line ends in a comma, which leaves its campaign empty.
        const auto first = line.find(','), second = line.rfind(',');
        ASSERT_NE(first, second) << line;
        const std::string file = line.substr(0, first);
        const std::string source = line.substr(first + 1, second - first - 1);
        const std::string campaign = line.substr(second + 1);
        char index[16];
        // The row number has to appear as the index in the file name: row 7 needs _00007.jpg.
        std::snprintf(index, sizeof index, "_%05d.jpg", rows);
        EXPECT_NE(file.find(index), std::string::npos) << line;
        EXPECT_FALSE(source.empty()) << line;
        if (file.rfind("zzz_", 0) == 0) {
            EXPECT_EQ(campaign, "") << line;
        }
        if (file[0] >= '1' && file[0] <= '6') {
            EXPECT_EQ(campaign.rfind("a-", 0), 0u) << line;
            // try_emplace stores the digit on a campaign's first row and returns the stored one
            // afterwards. The comparison therefore holds on the first row and fails when a later
            // row of the same campaign has another digit.
            EXPECT_EQ(offerOf.try_emplace(campaign, file.substr(0, 1)).first->second,
                      file.substr(0, 1))
                << line;
        }
        if (!campaign.empty()) {
            EXPECT_EQ(designOf.try_emplace(campaign, source).first->second, source) << line;
        }
    }
    EXPECT_EQ(rows, 41);
    // The categories' names, as the campaigns' offers of each digit.
    EXPECT_EQ(ReadFile(options.folder / "categories.csv"),
              "1,stocks\n2,pharmacy\n3,watches\n4,software\n5,loans\n6,dating\n");
    // With 21 spam images in at most 11 campaigns, at least one campaign has to hold two or more
    // images.
    EXPECT_GE(designOf.size(), 2u);
    EXPECT_LT(designOf.size(), 12u) << "campaigns send several variants";
}

TEST(SampleGenerator, CutsNormalImagesFromTheGivenPhotos) {
    TempDir dir;
    WritePhotos(dir.path / "photos");
    SampleOptions options;
    options.folder = dir.path / "demo";
    options.count = 12;
    options.photos = dir.path / "photos";
    const SampleSummary summary = Generate(options);
    EXPECT_EQ(summary.photos, 2);

    // With photos the images differ from the painted stand-ins of the same seed.
    options.folder = dir.path / "painted";
    options.usePhotos = false;
    options.photos.clear();
    EXPECT_EQ(Generate(options).photos, 0);
    const auto photo = FolderBytes(dir.path / "demo"), painted = FolderBytes(dir.path / "painted");
    int changedNormal = 0;
    // Only normal images are counted. Spam templates can use photographs too, and their changes
    // alone must not satisfy the check.
    for (const std::string& name : DifferingNames(photo, painted))
        changedNormal += name.rfind("zzz_", 0) == 0;
    EXPECT_GT(changedNormal, 0);
}

TEST(SampleGenerator, ReportsAnEmptyPhotoFolderAndAnUnwritableFolder) {
    TempDir dir;
    fs::create_directories(dir.path / "empty");
    SampleOptions options;
    options.folder = dir.path / "demo";
    options.count = 2;
    options.photos = dir.path / "empty";
    SampleSummary summary;
    std::string error;
    // Naming a folder without photos is an error; the generator must not fall back to painted
    // pictures.
    EXPECT_FALSE(GenerateSamples(options, summary, error));
    EXPECT_NE(error.find("no JPEG or PNG photos in"), std::string::npos) << error;

    // A plain file as the parent makes the creation fail for any user, root included, which a
    // missing write permission would not.
    std::ofstream(dir.path / "file") << "x";
    options.folder = dir.path / "file" / "sub";  // below a plain file: cannot be created
    options.photos.clear();
    options.usePhotos = false;
    // Cleared so that text left from the first failure cannot satisfy the next check.
    error.clear();
    EXPECT_FALSE(GenerateSamples(options, summary, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// A source whose file is not installed is named as missing and the others are read; a large
// JPEG, decoded at a reduced scale, still yields crops of the asked size from the whole picture.
TEST(PhotoLibrary, NamesMissingSourcesAndReadsLargePhotosReduced) {
    TempDir dir;
    cv::Mat large(2400, 3600, CV_8UC3);
    for (int y = 0; y < large.rows; ++y)
        for (int x = 0; x < large.cols; ++x)
            large.at<cv::Vec3b>(y, x) = cv::Vec3b(x * 255 / large.cols, y * 255 / large.rows, 90);
    ASSERT_TRUE(cv::imwrite((dir.path / "large.jpg").string(), large));
    WritePhotos(dir.path / "small");
    // The absent file stands between two present ones, so the test fails if loading stops at the
    // first gap.
    const std::vector<PhotoSource> sources = {
        {"pkg-a/large", "pkg-a", dir.path / "large.jpg", SampleStyle::kB},
        {"pkg-b/gone", "pkg-b", dir.path / "gone.jpg", SampleStyle::kB},
        {"pkg-c/p1", "pkg-c", dir.path / "small" / "p1.jpg", SampleStyle::kB},
    };
    CPhotoLibrary photos;
    std::vector<std::string> missing;
    EXPECT_EQ(photos.Load(sources, missing), 2);
    EXPECT_EQ(missing, std::vector<std::string>{"pkg-b/gone"});
    EXPECT_EQ(photos.Names(), (std::vector<std::string>{"pkg-a/large", "pkg-c/p1"}));
    CPrng prng(7);
    for (int k = 0; k < 20; ++k) {
        // Fresh in each round, so a crop that did not report its source would leave this empty and
        // fail below.
        std::string source;
        const cv::Mat crop = photos.Crop(prng, cv::Size(320, 200), &source);
        EXPECT_EQ(crop.size(), cv::Size(320, 200));
        EXPECT_TRUE(source == "pkg-a/large" || source == "pkg-c/p1") << source;
    }
}

namespace {

// Runs the tool with `args` after the environment settings `env`, returning its exit status and
// its two streams in `out`.
int RunToolWith(const std::string& env, const std::string& args, std::string& out) {
    // The shell sees env and args as they are, so callers must quote paths themselves.
    // ZORVANE_SAMPLES is a string literal joined to its neighbours at compile time, and 2>&1 sends
    // the error stream into the pipe as well.
    const std::string command = env + " '" ZORVANE_SAMPLES "' " + args + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    out.clear();
    // Reading to the end before pclose keeps the child from being cut off while it is still
    // writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int raw = pclose(pipe);
    // A child ended by a signal has no exit status. The -1 cannot be mistaken for one, as those
    // run from 0 to 255.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

int RunTool(const std::string& args, std::string& out) {
    return RunToolWith("", args, out);
}

}  // namespace

// Each run of the tool is a process of its own, as for a user.
TEST(SampleTool, SameSeedSameBytesOtherSeedOtherImages) {
    TempDir dir;
    std::string out;
    for (const auto& [folder, seed] : {std::pair{"a", 1}, {"b", 1}, {"c", 2}}) {
        const std::string args = "'" + (dir.path / folder).string() +
                                 "' --count 8 --no-photos --seed " + std::to_string(seed);
        ASSERT_EQ(RunTool(args, out), 0) << out;
    }
    const auto a = FolderBytes(dir.path / "a"), b = FolderBytes(dir.path / "b"),
               c = FolderBytes(dir.path / "c");
    // Without this check two empty folders would compare as equal.
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(DifferingNames(a, b), std::vector<std::string>());
    int same = 0;
    // Only equal bytes under an equal name count as the same; a name that just one of the seeds
    // produced counts as changed.
    for (const auto& [name, bytes] : c) same += a.count(name) && a.at(name) == bytes;
    EXPECT_EQ(same, 0) << "another seed changes every image";
    // The two documents lie in folders of different names, so equal bytes also mean that the
    // folder's name does not get into them.
    EXPECT_EQ(ReadFile(dir.path / "a" / "a.zvn"), ReadFile(dir.path / "b" / "b.zvn"));
}

// The system's font configuration with a folder of more fonts (@FONTS@, cached in @CACHE@), a
// face of the demo aliased to one of them, and rendering without antialiasing, at full hinting
// and for a colour LCD.
constexpr char kOtherMachineFonts[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>@CACHE@</cachedir>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>@FONTS@</dir>
  <match target="pattern">
    <test name="family"><string>Liberation Sans</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Sans Condensed</string></edit>
  </match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
  </match>
</fontconfig>
)";

// A machine with more fonts than the named packages and a user's font configuration of its own:
// the generator paints the same bytes as without them.
TEST(SampleTool, OtherFontsAndTheUsersFontSettingsChangeNoImage) {
    TempDir dir;
    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
    const fs::path fonts = dir.path / "fonts";
    fs::create_directories(fonts);
    for (const char* file :
         {"DejaVuSans-ExtraLight.ttf", "DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf"}) {
        std::error_code ec;
        fs::copy_file(dejavu / file, fonts / file, ec);
        ASSERT_FALSE(ec) << file << " (fonts-dejavu-extra): " << ec.message();
    }
    std::string text = kOtherMachineFonts;
    // Both placeholders are seven characters long. The cache is placed in the temporary folder,
    // which gives fontconfig somewhere to write that goes away with the test.
    text.replace(text.find("@FONTS@"), 7, fonts.string());
    text.replace(text.find("@CACHE@"), 7, (dir.path / "cache").string());
    const fs::path config = dir.path / "fonts.conf";
    std::ofstream(config) << text;
    // The paths are quoted because the shell splits the command. xcb asks Qt for an X display, so
    // on a machine without one the run would fail if the tool followed that setting.
    const std::string machine = "env FONTCONFIG_FILE='" + config.string() + "' QT_QPA_FONTDIR='" +
                                fonts.string() + "' QT_QPA_PLATFORM=xcb";
    std::string out;
    const std::string options = " --count 24 --no-photos";
    // The parent folders plain and other do not exist yet, so the two runs also show the tool
    // creating nested folders.
    ASSERT_EQ(RunTool("'" + (dir.path / "plain" / "set").string() + "'" + options, out), 0) << out;
    ASSERT_EQ(
        RunToolWith(machine, "'" + (dir.path / "other" / "set").string() + "'" + options, out), 0)
        << out;
    const auto plain = FolderBytes(dir.path / "plain" / "set");
    ASSERT_EQ(plain.size(), 24u);
    EXPECT_EQ(DifferingNames(plain, FolderBytes(dir.path / "other" / "set")),
              std::vector<std::string>());
}

TEST(SampleTool, PrintsVersionHelpAndRefusesBadUsage) {
    TempDir dir;
    const auto run = RunTool;
    std::string out;
    EXPECT_EQ(run("--version", out), 0);
    // The output holds both streams, so an exact match also shows that nothing went to the error
    // stream.
    EXPECT_EQ(out, "zorvane-samples 0.8.0\n");
    EXPECT_EQ(run("--help", out), 0);
    EXPECT_EQ(out.rfind("usage: zorvane-samples OUTDIR", 0), 0u) << out;
    EXPECT_EQ(run("", out), 2);
    EXPECT_NE(out.find("no OUTDIR given"), std::string::npos) << out;
    const std::string folder = (dir.path / "set").string();
    EXPECT_EQ(run("'" + folder + "' --count 3 --no-photos", out), 0) << out;
    EXPECT_EQ(out, "3 images (2 spam, 1 normal, 0 unlabelled) written to " + folder +
                       "\nDocument: " + folder + "/set.zvn\n");
}
