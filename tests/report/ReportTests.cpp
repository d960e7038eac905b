/*
 * Follows evaluated samples through the whole report: counting them into matrices and category
 * rates, writing them as CSV, rendering the HTML page and storing both files on disk. Most tests
 * share one small set of eight samples, so the numbers expected in the counts and on the page can
 * be worked out by hand from it. A loader passed to the renderer supplies the thumbnails, which
 * lets the tests run without image files. The last tests cover failing disks, unusable folders and
 * file names that are not UTF-8.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "ReportTestSupport.h"
#include "platform/FileReplace.h"
#include "platform/TextCodec.h"
#include "report/Base64.h"
#include "report/CategoryRates.h"
#include "report/ConfusionMatrix.h"
#include "report/HtmlReport.h"
#include "report/ReportWriter.h"
#include "report/ScoresCsv.h"
#include "sampleset/SampleSet.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A colour false positive that is right overall, a spam only one tree finds, and so on.
std::vector<CEvaluatedSample> Mixed() {
    return {Sample(3, 1, 0.9f, 0.9f),  Sample(5, 2, 0.9f, 0.2f),   Sample(8, 2, 0.1f, 0.1f),
            Sample(9, -1, 0.9f, 0.3f), Sample(12, -1, 0.8f, 0.7f), Sample(13, -1, 0.1f, 0.1f),
            Sample(20, 0, 0.9f, 0.9f), Sample(21, 6, 0.7f, 0.6f)};
}

// Gives the same plain picture for any sample, so thumbnails can be made although the files named
// in the record do not exist.
cv::Mat Grey(const CEvaluatedSample&) {
    return cv::Mat(30, 40, CV_8UC3, cv::Scalar(128, 128, 128));
}

// Binary mode keeps CRLF and odd bytes as stored. A file that cannot be opened reads as empty
// text, so a comparison fails instead of the test crashing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// A tree alone blocks above 0.5, and the combined decision needs both. Sample 5 (0.9, 0.2) is
// therefore blocked spam for colour but passed spam for gradient and for the decision, and sample
// 9 (0.9, 0.3) is a false positive of colour alone.
TEST(ConfusionMatrix, CountsTheDecisionAndEachTreesOwnDecision) {
    const auto samples = Mixed();
    const struct {
        ScoreKind kind;
        int spamBlocked, spamPassed, normalBlocked, normalPassed;
    } cases[] = {{ScoreKind::kCombined, 2, 2, 1, 2},
                 {ScoreKind::kColour, 3, 1, 2, 1},
                 {ScoreKind::kGradient, 2, 2, 1, 2}};
    for (const auto& c : cases) {
        const ConfusionMatrix m = CountConfusion(samples, c.kind);
        EXPECT_EQ(m.spamBlocked, c.spamBlocked) << ScoreName(c.kind);
        EXPECT_EQ(m.spamPassed, c.spamPassed) << ScoreName(c.kind);
        EXPECT_EQ(m.normalBlocked, c.normalBlocked) << ScoreName(c.kind);
        EXPECT_EQ(m.normalPassed, c.normalPassed) << ScoreName(c.kind);
        EXPECT_EQ(m.unlabelled, 1);
        EXPECT_EQ(m.Tested(), 8);
        // For the combined decision this is 2 + 2 + 1 = 5 of 8: spam 3 and 21, normal 9 and 13,
        // and the unlabelled sample 20, which counts as correct although it was blocked.
        EXPECT_EQ(m.Correct(), c.spamBlocked + c.normalPassed + 1) << "unlabelled is correct";
    }
    EXPECT_EQ(SamplesInCell(samples, ScoreKind::kCombined, MatrixCell::kSpamPassed),
              (std::vector<int>{5, 8}));
    EXPECT_EQ(SamplesInCell(samples, ScoreKind::kCombined, MatrixCell::kNormalBlocked),
              (std::vector<int>{12}));
    EXPECT_EQ(SamplesInCell(samples, ScoreKind::kColour, MatrixCell::kNormalBlocked),
              (std::vector<int>{9, 12}));
    EXPECT_EQ(SamplesInCell(samples, ScoreKind::kGradient, MatrixCell::kSpamBlocked),
              (std::vector<int>{3, 21}));
    // A rate over nothing has no value, which differs from a rate of 0; callers must test the
    // result before using it.
    EXPECT_FALSE(Rate(1, 0));
    EXPECT_DOUBLE_EQ(*Rate(1, 4), 0.25);
}

TEST(CategoryRates, DetectionPerCategoryAndFalseBlocksOfNormalImages) {
    const auto samples = Mixed();
    const auto rates = CountCategories(samples);
    ASSERT_EQ(rates.size(), 7u);
    // Columns are category, total and blocked. Categories without samples keep their row with
    // zeros, and normal images come last as -1. The totals add up to 7, not 8, since the
    // unlabelled sample 20 belongs to no row.
    const int expected[7][3] = {{1, 1, 1}, {2, 2, 0}, {3, 0, 0}, {4, 0, 0},
                                {5, 0, 0}, {6, 1, 1}, {-1, 3, 1}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(rates[i].category, expected[i][0]);
        EXPECT_EQ(rates[i].total, expected[i][1]) << "group " << expected[i][0];
        EXPECT_EQ(rates[i].blocked, expected[i][2]) << "group " << expected[i][0];
    }
    // What counts as an error depends on the group: for spam it is an image that passed, for
    // normal images one that was blocked. Category 2 lists 5 and 8, while category 1 has its
    // single image blocked and lists none.
    EXPECT_EQ(ErrorsOfCategory(samples, 2), (std::vector<int>{5, 8}));
    EXPECT_EQ(ErrorsOfCategory(samples, 1), std::vector<int>{});
    EXPECT_EQ(ErrorsOfCategory(samples, -1), std::vector<int>{12});
}

TEST(ScoresCsv, QuotesOnlyFieldsThatNeedIt) {
    // A comma, a quote, a line feed or a carriage return forces quotes, and inner quotes are
    // doubled. Spaces, apostrophes and bytes beyond ASCII do not, and an empty field stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"plain.jpg", "plain.jpg"},
        {"a,b.jpg", "\"a,b.jpg\""},
        {"say \"hi\".jpg", "\"say \"\"hi\"\".jpg\""},
        {"two\nlines.jpg", "\"two\nlines.jpg\""},
        {"cr\r.jpg", "\"cr\r.jpg\""},
        {"", ""},
        {"caf\xc3\xa9 'x'.jpg", "caf\xc3\xa9 'x'.jpg"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in;
}

TEST(ScoresCsv, OneRowPerTestedSampleThatParsesBack) {
    CEvaluationRecord r;
    r.Start(EvaluationKind::kCrossValidation);
    r.samples = {Sample(4, 3, 0.1234567f, 1.0f, 2), Sample(7, -1, 0.75f, 0.5f, 5),
                 Sample(9, 0, 0.0f, 0.0f, 1)};
    // The name holds both a quote and a comma, the two characters that would break the row if they
    // were written as they are.
    r.samples[0].file = "3 \"odd\", name.jpg";
    // The trees' unclamped scores follow the old columns: past the saturated probability.
    r.samples[0].colourScore = 21.5;
    r.samples[0].gradientScore = -0.25;
    // The deciding learner's score closes the row; a sample it did not score leaves it empty.
    r.samples[0].learnerScore = -0.25;
    r.samples[1].learnerScore = 1.5;
    std::ostringstream out;
    WriteScoresCsv(out, r);
    // The whole text is compared, so column order, six decimals and CRLF are all fixed: 0.1234567
    // comes out as 0.123457. Normal and unlabelled samples leave the category empty. The fold
    // appears twice, in its old column and again at the end.
    EXPECT_EQ(out.str(),
              "index,file,label,category,colour,gradient,decision,fold,colour_score,"
              "gradient_score,learner,learner_score,fold\r\n"
              "4,\"3 \"\"odd\"\", name.jpg\",spam,3,0.123457,1.000000,normal,2,21.500000,"
              "-0.250000,trees,-0.250000,2\r\n"
              "7,s7.jpg,normal,,0.750000,0.500000,normal,5,0.000000,0.000000,trees,1.500000,5\r\n"
              "9,s9.jpg,unlabelled,,0.000000,0.000000,normal,1,0.000000,0.000000,trees,,1\r\n");
    const auto rows = ParseCsv(out.str());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], "3 \"odd\", name.jpg");
    // The header is among these rows, so its width is checked against the data as well; an empty
    // last field still counts as a field.
    for (const auto& row : rows) EXPECT_EQ(row.size(), 13u);

    // Outside cross-validation the new fold is empty; another learner is named as it decided.
    r.Start(EvaluationKind::kTestAllSamples, {"svm+layout", 0.01, {6.2}});
    // Both probabilities are exactly 0.5, which is not above the limit, so the stored decision is
    // normal. The row keeps that decision although the learner score of 7.25 lies above 6.2: the
    // writer reports what was recorded and does not decide again.
    r.samples = {Sample(4, 3, 0.5f, 0.5f, 0)};
    r.samples[0].learnerScore = 7.25;
    std::ostringstream test;
    WriteScoresCsv(test, r);
    EXPECT_EQ(ParseCsv(test.str())[1],
              (std::vector<std::string>{"4", "s4.jpg", "spam", "3", "0.500000", "0.500000",
                                        "normal", "0", "0.000000", "0.000000", "svm+layout",
                                        "7.250000", ""}));
}

TEST(Base64, MatchesTheStandardVectors) {
    // The lengths run from 0 to 6 bytes, so each remainder modulo 3 occurs: one byte left over
    // gives two padding signs, two give one, and none gives no padding.
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [in, out] : cases) {
        const std::string text(in);
        EXPECT_EQ(zv::EncodeBase64({text.begin(), text.end()}), out) << in;
    }
    // The bits regroup into 63, 63, 56 and 0, which are two slashes, 4 and A. This covers bytes
    // above 127, a character outside letters and digits, and a zero byte that must count as data.
    EXPECT_EQ(zv::EncodeBase64({0xff, 0xfe, 0x00}), "//4A");
}

TEST(HtmlReport, SelfContainedWithEscapedNamesAndOneThumbnailPerError) {
    CEvaluationRecord r;
    r.Start(EvaluationKind::kTestAllSamples);
    r.samples = Mixed();
    // Sample 5 is spam that passed, so it is listed as an error and its name reaches the page
    // together with a thumbnail.
    r.samples[1].file = "<img src=x onerror=alert(1)>.jpg";
    const std::string html = RenderHtmlReport(r, Grey);

    EXPECT_EQ(html.find("<img src=x"), std::string::npos) << "the name must be escaped";
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;.jpg"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // This also rules out a namespace address on the drawing; SVG placed directly in HTML does not
    // need one.
    EXPECT_EQ(html.find("http"), std::string::npos) << "no address outside the page";
    EXPECT_EQ(html.find("<link"), std::string::npos);
    // Every source is an embedded JPEG, one per error of the decision: 5, 8 and 12.
    int images = 0;
    // The search text includes the opening quote, so the escaped file name, which has no quote
    // after its src=, is not counted as an image.
    for (auto at = html.find("src=\""); at != std::string::npos; at = html.find("src=\"", at + 1)) {
        ++images;
        // Skips the 5 characters of the match and compares 27: 23 for the data prefix and 4 for
        // the encoded bytes FF D8 FF with which a JPEG starts.
        EXPECT_EQ(html.compare(at + 5, 27, "data:image/jpeg;base64,/9j/"), 0);
    }
    EXPECT_EQ(images, 3);
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_NE(html.find("min(colour, gradient) (AUC "), std::string::npos);
    EXPECT_EQ(html.find("log round"), std::string::npos) << "no fold table for a single test";

    // An empty matrix is how a loader reports a picture it cannot read; the page must then show a
    // note in its place and no image source.
    const std::string unreadable =
        RenderHtmlReport(r, [](const CEvaluatedSample&) { return cv::Mat(); });
    EXPECT_NE(unreadable.find("(image not readable)"), std::string::npos);
    EXPECT_EQ(unreadable.find("data:image"), std::string::npos);
}

// Another learner decided: its name heads the decision's matrix, the rule says its threshold
// and how it was chosen, and its own curve carries the ringed point, the trees' beside it.
TEST(HtmlReport, NamesTheLearnerThatDecidedAndDrawsItsCurve) {
    CEvaluationRecord r;
    // The three values are the learner's name, the share of normal images it may block (0.01
    // appears on the page as 1 %) and the score threshold.
    r.Start(EvaluationKind::kTestAllSamples, {"svm+layout", 0.01, {6.2}});
    r.samples = Mixed();
    // It blocked the images scored above 6.2: all spam and one normal image.
    const double scores[] = {9.0, 8.0, 7.0, 1.0, 6.5, 0.5, 3.0, 10.0};
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        r.samples[i].learnerScore = scores[i];
        // The samples arrive with the decision of the two trees, so it has to be replaced;
        // otherwise the matrix and the ringed point would describe the trees and not this learner.
        r.samples[i].decision = scores[i] > 6.2 ? 1.0f : -1.0f;
    }
    const std::string html = RenderHtmlReport(r, Grey);
    EXPECT_EQ(html.find("Both trees (the decision)"), std::string::npos);
    EXPECT_NE(html.find("<h3>svm+layout (the decision)</h3>"), std::string::npos);
    EXPECT_NE(html.find("blocks at most 1 % of training normal images: score &gt; 6.2"),
              std::string::npos);
    // Its own curve: every spam outranks every normal image.
    EXPECT_NE(html.find("svm+layout (AUC 1.0000)"), std::string::npos);
    EXPECT_NE(html.find("decision of svm+layout</text>"), std::string::npos);
    EXPECT_EQ(html.find("rule: both &gt; 0.5"), std::string::npos);
    EXPECT_NE(html.find("min(colour, gradient) (AUC "), std::string::npos) << "trees as context";
    // The point is the decision's: 1 of 3 normal images and all 4 spam blocked.
    EXPECT_NE(html.find("(FP rate 0.333, TP rate 1.000)"), std::string::npos);

    // The trees by their rule keep the page as it was.
    CEvaluationRecord trees;
    // Started without naming a learner, the record stands for the two trees and their fixed rule,
    // and the page must not mention any other decider.
    trees.Start(EvaluationKind::kTestAllSamples);
    trees.samples = Mixed();
    const std::string plain = RenderHtmlReport(trees, Grey);
    EXPECT_NE(plain.find("<h3>Both trees (the decision)</h3>"), std::string::npos);
    EXPECT_NE(plain.find("rule: both &gt; 0.5"), std::string::npos);
    EXPECT_EQ(plain.find("Decided by"), std::string::npos);
}

TEST(ReportWriter, WritesBothFilesAndExplainsABadFolder) {
    TempDir dir;
    CEvaluationRecord r;
    r.Start(EvaluationKind::kTestAllSamples);
    r.samples = Mixed();
    std::string error;
    // Neither folder of this path exists yet, so the writer has to create the missing parents too.
    ASSERT_TRUE(WriteEvaluationReport((dir.path / "new" / "deep").string(), r, error, Grey))
        << error;
    EXPECT_EQ(ReadFile(dir.path / "new" / "deep" / "scores.csv").substr(0, 9), "index,fil");
    EXPECT_EQ(ReadFile(dir.path / "new" / "deep" / "report.html").substr(0, 15), "<!DOCTYPE html>");

    std::ofstream(dir.path / "file") << "x";
    // One path is a regular file and the other lies below it, so neither can become a folder; the
    // reason has to name the path that was asked for.
    for (const fs::path& bad : {dir.path / "file", dir.path / "file" / "below"}) {
        error.clear();
        EXPECT_FALSE(WriteEvaluationReport(bad.string(), r, error, Grey)) << bad;
        EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    }
    EXPECT_FALSE(WriteEvaluationReport("", r, error, Grey));
}

// The category table names what the images' folder names (escaped), and only that; without
// categories.csv it reads as it always did.
TEST(ReportWriter, NamesTheCategoriesOfTheImagesFolder) {
    TempDir dir;
    fs::create_directories(dir.path / "set");
    CEvaluationRecord r;
    r.Start(EvaluationKind::kTestAllSamples);
    r.samples = Mixed();
    // The category names are looked up beside the images, so each sample needs a path into that
    // folder. The images themselves need not exist because Grey supplies the pictures.
    for (CEvaluatedSample& s : r.samples) s.path = (dir.path / "set" / s.file).string();
    std::string error;
    // Written before categories.csv exists, this first report shows the unnamed form of the table.
    ASSERT_TRUE(WriteEvaluationReport((dir.path / "plain").string(), r, error, Grey)) << error;
    const std::string plain = ReadFile(dir.path / "plain" / "report.html");
    EXPECT_NE(plain.find(">spam category 1 (detection)<"), std::string::npos);
    EXPECT_NE(plain.find(">spam category 6 (detection)<"), std::string::npos);

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next report reads it. Category 2 is left out on purpose and must keep its plain label.
    std::ofstream(dir.path / "set" / "categories.csv") << "1,stocks\n6,<b>dating</b>\n";
    ASSERT_TRUE(WriteEvaluationReport((dir.path / "named").string(), r, error, Grey)) << error;
    const std::string named = ReadFile(dir.path / "named" / "report.html");
    EXPECT_NE(named.find(">spam category 1, stocks (detection)<"), std::string::npos);
    EXPECT_NE(named.find(">spam category 2 (detection)<"), std::string::npos);
    EXPECT_NE(named.find(">spam category 6, &lt;b&gt;dating&lt;/b&gt; (detection)<"),
              std::string::npos);
    EXPECT_EQ(named.find("<b>dating"), std::string::npos);
}

namespace {

// A disk that fills up after the first 100 bytes of each file.
ssize_t FullAfter100(int fd, const void* data, size_t size) {
    static thread_local std::map<int, size_t> written;
    if (written[fd] >= 100) {
        // Descriptor numbers are reused after closing, so the count is dropped here and the next
        // file with this number starts from zero.
        written.erase(fd);
        errno = ENOSPC;
        return -1;
    }
    const size_t n = std::min<size_t>(size, 100 - written[fd]);
    written[fd] += n;
    return ::write(fd, data, n);
}

}  // namespace

TEST(ReportWriter, AFailedWriteLeavesTheEarlierReportWhole) {
    TempDir dir;
    CEvaluationRecord r;
    r.Start(EvaluationKind::kTestAllSamples);
    r.samples = Mixed();
    std::string error;
    ASSERT_TRUE(WriteEvaluationReport(dir.path.string(), r, error, Grey)) << error;
    const std::string csv = ReadFile(dir.path / "scores.csv");
    const std::string html = ReadFile(dir.path / "report.html");

    // The extra sample makes the new report differ from the old one; without it, equal files would
    // not show that the old ones were left alone.
    r.samples.push_back(Sample(30, 1, 0.2f, 0.9f));
    zv::SetWriteFunctionForTesting(FullAfter100);
    const bool written = WriteEvaluationReport(dir.path.string(), r, error, Grey);
    // The hook is global, so it is put back before any check runs and later tests write normally
    // whatever the outcome here.
    zv::SetWriteFunctionForTesting(nullptr);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(dir.path / "scores.csv"), csv);
    EXPECT_EQ(ReadFile(dir.path / "report.html"), html);
    // The two entries are scores.csv and report.html. The CSV header alone is longer than 100
    // bytes, so the failure strikes in the middle of a file and whatever was begun has to be
    // removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2)
        << "no temporary file is left";
}

TEST(ReportWriter, ADanglingLinkAsFolderIsExplained) {
    TempDir dir;
    // The target comes first and the link second; the target is never created, so the link exists
    // but leads nowhere. The message must name both ends.
    fs::create_directory_symlink(dir.path / "gone", dir.path / "link");
    CEvaluationRecord r;
    r.Start(EvaluationKind::kTestAllSamples);
    r.samples = Mixed();
    std::string error;
    EXPECT_FALSE(WriteEvaluationReport((dir.path / "link").string(), r, error, Grey));
    EXPECT_EQ(error, "cannot use " + (dir.path / "link").string() +
                         " as report folder: it is a symbolic link to " +
                         (dir.path / "gone").string() + ", which does not exist");
}

// A name that is not UTF-8 keeps its bytes in the scores file and its thumbnail in the page.
TEST(ReportWriter, NamesThatAreNotUtf8KeepTheirBytesAndThumbnails) {
    TempDir dir;
    // E9 followed by a dot is not valid UTF-8. Linux allows such a name, since file names there
    // are plain bytes.
    const std::string latin1 = "zzz_caf\xE9.jpg";
    ASSERT_TRUE(cv::imwrite((dir.path / latin1).string(),
                            cv::Mat(20, 30, CV_8UC3, cv::Scalar(10, 200, 10))));
    CSampleSet set;
    // The path conversion has to be reversible: replacing the odd byte at this point would lose
    // the real name, and the file could be neither opened nor listed correctly.
    set.SetFolder(zv::PathToWide(dir.path.string() + "/"), u"*.jpg");
    set.AddSample(zv::PathToWide(latin1), 30, 20, true);
    set.m_nImages = 1;
    CEvaluationRecord r;
    r.Start(EvaluationKind::kTestAllSamples);
    r.AddFold(set, 0, {SampleScore{0, -1, {0.9f, 0.8f}, 1.0f}});  // a blocked normal image
    std::string error;
    // No loader is passed, so the picture is read from disk by its recorded path; Grey would hide
    // a path that had lost its original bytes.
    ASSERT_TRUE(WriteEvaluationReport((dir.path / "report").string(), r, error)) << error;
    const auto rows = ParseCsv(ReadFile(dir.path / "report" / "scores.csv"));
    ASSERT_EQ(rows.size(), 2u);
    // The CSV keeps the raw byte so that the name still matches the file, while the page below
    // shows the replacement character in its place.
    EXPECT_EQ(rows[1][1], latin1);
    const std::string html = ReadFile(dir.path / "report" / "report.html");
    EXPECT_EQ(html.find("(image not readable)"), std::string::npos);
    EXPECT_NE(html.find("data:image/jpeg;base64,"), std::string::npos);
    EXPECT_NE(html.find("zzz_caf\xEF\xBF\xBD.jpg"), std::string::npos) << "the page stays UTF-8";
}
