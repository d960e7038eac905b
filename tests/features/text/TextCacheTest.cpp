// The OCR cache and the batch around it, with a stand-in engine that counts its calls.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "features/text/Fnv1a.h"
#include "features/text/TextRecogniser.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// What the stand-in engines of one test saw.
struct CEngineLog {
    // Atomic because several engines may write to one log from different threads.
    std::atomic<int> m_nCalls{0};
    std::atomic<bool> m_bSharedBetweenThreads{false};
    // When set, the flag it points to is raised during the first engine call, which cancels a
    // batch at a known moment.
    std::atomic<bool>* m_pCancelOnFirstCall = nullptr;
};

// Gives three fixed words for any picture and notes its calls in the shared log. Each engine
// remembers the thread of its first call, so a later call from another thread shows that one
// engine served two threads.
class CCountingEngine : public COcrEngine {
  public:
    explicit CCountingEngine(CEngineLog& log) : m_log(log) {}

    COcrResult Recognise(const cv::Mat& grey, int, const std::atomic<bool>*) override {
        // A default thread id belongs to no running thread, so it means that this engine has not
        // been called yet.
        if (m_thread == std::thread::id())
            m_thread = std::this_thread::get_id();
        else if (m_thread != std::this_thread::get_id())
            m_log.m_bSharedBetweenThreads = true;
        // The old value is tested, so just the call that finds 0 raises the flag, even with
        // several engines on one log. Setting the counter back to 0 arms it again.
        if (m_log.m_nCalls++ == 0 && m_log.m_pCancelOnFirstCall) *m_log.m_pCancelOnFirstCall = true;
        COcrResult result;
        // The text says which picture it saw, so that a cached answer can be traced.
        result.m_words.push_back({"mean%" + std::to_string(static_cast<int>(cv::mean(grey)[0])),
                                  {1, 2, 30, 12}, 91.5f, 0});
        // The words are chosen to strain the stored text: a per cent sign, a space, a line break
        // and a character of several bytes have to come back unchanged.
        result.m_words.push_back({"two words\n", {40, 2, 50, 12}, 42.25f, 1});
        result.m_words.push_back({"€9,99", {4, 20, 44, 12}, 77, 1});
        return result;
    }
    std::string Signature() const override { return "counting 1"; }

  private:
    CEngineLog& m_log;
    std::thread::id m_thread;
};

// The factory keeps a reference to log, so the log must outlive the recogniser. Every recogniser
// made on the same work folder shares its cache files but starts with nothing in memory.
std::unique_ptr<CTextRecogniser> MakeRecogniser(const fs::path& work, CEngineLog& log,
                                                COcrSettings settings = {}) {
    std::string error;
    auto recogniser = CTextRecogniser::Create(
        settings, work,
        [&log](std::string&) -> std::unique_ptr<COcrEngine> {
            return std::make_unique<CCountingEngine>(log);
        },
        error);
    EXPECT_TRUE(recogniser) << error;
    return recogniser;
}

// Grey pictures of distinct brightness, so that every file has its own content.
std::vector<std::string> WriteImages(const fs::path& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // Image i is 90 wide, 60 + i high and has grey value 20 + 20 * i, so six images run from
        // 20 to 120. The cache goes by file content: two equal files would share an entry and
        // upset the call counts.
        const cv::Mat image(60 + i, 90, CV_8UC3, cv::Scalar::all(20 + 20 * i));
        paths.push_back((folder / ("image" + std::to_string(i) + ".png")).string());
        cv::imwrite(paths.back(), image);
    }
    return paths;
}

// The entry with its image line replaced.
std::string ImageLine(const std::string& entry, const std::string& line) {
    // The entry must contain an image line, otherwise replace throws. The line break stays, so the
    // lines after it are not disturbed.
    const std::size_t at = entry.find("image ");
    return std::string(entry).replace(at, entry.find('\n', at) - at, line);
}

// Keys each text by sample, line number and left edge, so comparing two maps checks those as well
// as the text. The first word of sample 0 is "0:0:1" -> "mean%20". Two words with the same line
// and left edge would overwrite each other; the engine's three words start at 1, 40 and 4.
std::map<std::string, std::string> WordTexts(const std::vector<CTextSample>& samples) {
    std::map<std::string, std::string> texts;
    for (std::size_t i = 0; i < samples.size(); ++i)
        for (const COcrWord& word : samples[i].m_result.m_words)
            texts[std::to_string(i) + ":" + std::to_string(word.m_nLine) + ":" +
                  std::to_string(word.m_box.x)] = word.m_strText;
    return texts;
}

}  // namespace

TEST(TextCache, SecondRunCallsNoEngineAndAChangedFileIsReadAgain) {
    TempDir images, work;
    const std::vector<std::string> paths = WriteImages(images.path, 6);
    CEngineLog log;
    // The recogniser is a temporary and is gone after this statement, so the second run can find
    // its answers on disk alone.
    std::vector<CTextSample> first = MakeRecogniser(work.path, log)->RecogniseFiles(paths, 3);
    EXPECT_EQ(log.m_nCalls, 6);
    EXPECT_FALSE(log.m_bSharedBetweenThreads);
    for (const CTextSample& sample : first) EXPECT_EQ(sample.m_status, TextStatus::kRead);

    log.m_nCalls = 0;
    std::vector<CTextSample> second = MakeRecogniser(work.path, log)->RecogniseFiles(paths, 3);
    EXPECT_EQ(log.m_nCalls, 0);
    for (std::size_t i = 0; i < second.size(); ++i) {
        EXPECT_EQ(second[i].m_status, TextStatus::kCached);
        const COcrResult& a = first[i].m_result;
        const COcrResult& b = second[i].m_result;
        EXPECT_EQ(b.m_imageSize, a.m_imageSize);
        EXPECT_EQ(b.m_scaledSize, a.m_scaledSize);
        ASSERT_EQ(b.m_words.size(), a.m_words.size());
        for (std::size_t w = 0; w < a.m_words.size(); ++w) {
            EXPECT_EQ(b.m_words[w].m_box, a.m_words[w].m_box);
            EXPECT_FLOAT_EQ(b.m_words[w].m_fConfidence, a.m_words[w].m_fConfidence);
        }
    }
    EXPECT_EQ(WordTexts(second), WordTexts(first));

    // New content under the same name: read again, the others still cached.
    cv::imwrite(paths[2], cv::Mat(50, 50, CV_8UC3, cv::Scalar::all(250)));
    log.m_nCalls = 0;
    std::vector<CTextSample> third = MakeRecogniser(work.path, log)->RecogniseFiles(paths, 2);
    EXPECT_EQ(log.m_nCalls, 1);
    EXPECT_EQ(third[2].m_status, TextStatus::kRead);
    // The old picture would have said "mean%60", from 20 + 20 * 2, so this text proves that the
    // new content was read.
    EXPECT_EQ(third[2].m_result.m_words[0].m_strText, "mean%250");

    // Other settings are another key.
    COcrSettings shorter;
    // The deadline is the one setting that differs, and all six files miss, so it has to be part
    // of the key.
    shorter.m_nDeadlineMs = 500;
    log.m_nCalls = 0;
    MakeRecogniser(work.path, log, shorter)->RecogniseFiles(paths, 1);
    EXPECT_EQ(log.m_nCalls, 6);
}

TEST(TextCache, DamagedEntriesAreReadAgainAndRewritten) {
    TempDir images, work;
    const std::vector<std::string> paths = WriteImages(images.path, 1);
    CEngineLog log;
    auto recogniser = MakeRecogniser(work.path, log);
    const CTextSample original = recogniser->RecogniseFile(paths[0]);
    std::ifstream in(paths[0], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The path follows from the hash of the raw file bytes, which lets the test find the entry and
    // damage it.
    const fs::path entry = recogniser->Cache().EntryPath(zv::Fnv1aHash(bytes));
    ASSERT_TRUE(fs::is_regular_file(entry));
    std::ifstream entryIn(entry, std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(entryIn), {}};

    // Each case spoils one thing in a copy of a good entry. The box edit, for example, turns "1 2
    // 30 12" into "1 -2 -30 30 12", so the third number, the width, becomes negative.
    const std::string damaged[] = {
        "",
        good.substr(0, good.size() / 2),                      // cut short
        good.substr(0, good.rfind("end")),                    // closing line missing
        "zorvane-ocr 2" + good.substr(good.find('\n')),       // unknown version
        std::string(good).replace(good.find("words 3"), 7, "words 4"),  // a word short
        std::string(good).replace(good.find("content ") + 8, 1, "x"),  // bad hash text
        std::string(good).replace(good.find("mean%"), 5, "mean%z"),    // bad escape
        std::string(good).replace(good.find("\n1 2 30 12") + 1, 3, "1 -2 -30"),  // bad box
        // Sizes no image read here can have: they would be allocated.
        ImageLine(good, "image 2147483647 2147483647 2147483647 2147483647"),
        ImageLine(good, "image 90 60 180 120"),      // read larger than the image
        ImageLine(good, "image 9000 6000 9000 6000"),  // above the side limit
    };
    for (const std::string& text : damaged) {
        // The stream is a temporary, closed at the end of the statement, so the damaged text is on
        // disk before the recogniser looks.
        std::ofstream(entry, std::ios::binary | std::ios::trunc) << text;
        log.m_nCalls = 0;
        const CTextSample sample = recogniser->RecogniseFile(paths[0]);
        EXPECT_EQ(sample.m_status, TextStatus::kRead) << text;
        EXPECT_EQ(log.m_nCalls, 1) << text;
        std::ifstream rewritten(entry, std::ios::binary);
        // Compares byte for byte, so an entry may hold nothing that changes between runs, such as
        // a time.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(rewritten), {}), good) << text;
    }
    // The last rewrite left a good entry. A hit here shows that the misses above came from the
    // damage and not from a cache that never answers.
    EXPECT_EQ(recogniser->RecogniseFile(paths[0]).m_status, TextStatus::kCached);

    // An entry that is a folder is a miss too; the entry cannot be written back, and says why.
    fs::remove(entry);
    // The file had to go first, since a folder cannot be created where a file already has the
    // name.
    fs::create_directory(entry);
    log.m_nCalls = 0;
    EXPECT_EQ(recogniser->RecogniseFile(paths[0]).m_status, TextStatus::kRead);
    EXPECT_EQ(log.m_nCalls, 1);
    EXPECT_FALSE(recogniser->CacheWriteError().empty());
}

// A cache that cannot be written says why once asked; what was read is still used.
TEST(TextCache, ACacheThatCannotBeWrittenKeepsItsReason) {
    TempDir images, work;
    const std::vector<std::string> paths = WriteImages(images.path, 2);
    // A plain file takes the folder's name, so no entry can be created below it.
    std::ofstream(work.path / kOcrCacheFolder) << "a file where the cache folder goes";
    CEngineLog log;
    auto recogniser = MakeRecogniser(work.path, log);
    for (const CTextSample& sample : recogniser->RecogniseFiles(paths, 1))
        EXPECT_EQ(sample.m_status, TextStatus::kRead);
    // This is the system's own message for a path that runs through a plain file.
    EXPECT_EQ(recogniser->CacheWriteError(), "Not a directory");
}

TEST(TextCache, UnreadableFilesFailAndCancelStopsTheBatch) {
    TempDir images, work;
    std::vector<std::string> paths = WriteImages(images.path, 5);
    std::ofstream(images.path / "broken.png") << "not an image";
    paths.insert(paths.begin(), (images.path / "broken.png").string());
    // Inserted last, so it comes first: the missing file is sample 0, the broken one sample 1, and
    // the five good images are samples 2 to 6.
    paths.insert(paths.begin(), (images.path / "missing.png").string());
    CEngineLog log;
    std::atomic<bool> cancel{false};
    log.m_pCancelOnFirstCall = &cancel;
    std::vector<int> progress;
    // Each progress report is packed into one number, done * 100 + total, which works while total
    // stays below 100.
    const std::vector<CTextSample> samples = MakeRecogniser(work.path, log)->RecogniseFiles(
        paths, 1, [&](int done, int total) { progress.push_back(done * 100 + total); }, &cancel);
    EXPECT_EQ(samples[0].m_status, TextStatus::kFailed);
    EXPECT_EQ(samples[1].m_status, TextStatus::kFailed);
    EXPECT_FALSE(samples[1].m_strReason.empty());
    // The image being read when cancel came is dropped, and so are the rest.
    for (std::size_t i = 2; i < samples.size(); ++i)
        EXPECT_EQ(samples[i].m_status, TextStatus::kCancelled) << i;
    // Neither bad file reaches the engine, so the single call belongs to the first good image, and
    // that call raises the cancel flag.
    EXPECT_EQ(log.m_nCalls, 1);
    // The folder may be absent or empty, but a cancelled result must leave no entry. Existence is
    // tested first because is_empty throws for a missing path.
    EXPECT_FALSE(fs::exists(work.path / kOcrCacheFolder) &&
                 !fs::is_empty(work.path / kOcrCacheFolder));
    // Failed and cancelled files are reported too, so the count still reaches the end: 7 of 7
    // gives 7 * 100 + 7 = 707.
    EXPECT_EQ(progress.size(), paths.size());
    EXPECT_EQ(progress.back(), 707);
}
