#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <sstream>

#include "ReportTestSupport.h"
#include "report/Base64.h"
#include "report/CategoryRates.h"
#include "report/ConfusionMatrix.h"
#include "report/HtmlReport.h"
#include "report/ReportWriter.h"
#include "report/ScoresCsv.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A colour false positive that is right overall, a spam only one tree finds, and so on.
std::vector<CEvaluatedSample> Mixed() {
    return {Sample(3, 1, 0.9f, 0.9f),  Sample(5, 2, 0.9f, 0.2f),   Sample(8, 2, 0.1f, 0.1f),
            Sample(9, -1, 0.9f, 0.3f), Sample(12, -1, 0.8f, 0.7f), Sample(13, -1, 0.1f, 0.1f),
            Sample(20, 0, 0.9f, 0.9f), Sample(21, 6, 0.7f, 0.6f)};
}

cv::Mat Grey(const CEvaluatedSample&) {
    return cv::Mat(30, 40, CV_8UC3, cv::Scalar(128, 128, 128));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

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
    EXPECT_FALSE(Rate(1, 0));
    EXPECT_DOUBLE_EQ(*Rate(1, 4), 0.25);
}

TEST(CategoryRates, DetectionPerCategoryAndFalseBlocksOfNormalImages) {
    const auto samples = Mixed();
    const auto rates = CountCategories(samples);
    ASSERT_EQ(rates.size(), 7u);
    const int expected[7][3] = {{1, 1, 1}, {2, 2, 0}, {3, 0, 0}, {4, 0, 0},
                                {5, 0, 0}, {6, 1, 1}, {-1, 3, 1}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(rates[i].category, expected[i][0]);
        EXPECT_EQ(rates[i].total, expected[i][1]) << "group " << expected[i][0];
        EXPECT_EQ(rates[i].blocked, expected[i][2]) << "group " << expected[i][0];
    }
    EXPECT_EQ(ErrorsOfCategory(samples, 2), (std::vector<int>{5, 8}));
    EXPECT_EQ(ErrorsOfCategory(samples, 1), std::vector<int>{});
    EXPECT_EQ(ErrorsOfCategory(samples, -1), std::vector<int>{12});
}

TEST(ScoresCsv, QuotesOnlyFieldsThatNeedIt) {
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
    r.samples[0].file = "3 \"odd\", name.jpg";
    // The trees' unclamped scores follow the old columns: past the saturated probability.
    r.samples[0].colourScore = 21.5;
    r.samples[0].gradientScore = -0.25;
    std::ostringstream out;
    WriteScoresCsv(out, r);
    EXPECT_EQ(out.str(),
              "index,file,label,category,colour,gradient,decision,fold,colour_score,"
              "gradient_score\r\n"
              "4,\"3 \"\"odd\"\", name.jpg\",spam,3,0.123457,1.000000,normal,2,21.500000,"
              "-0.250000\r\n"
              "7,s7.jpg,normal,,0.750000,0.500000,normal,5,0.000000,0.000000\r\n"
              "9,s9.jpg,unlabelled,,0.000000,0.000000,normal,1,0.000000,0.000000\r\n");
    const auto rows = ParseCsv(out.str());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], "3 \"odd\", name.jpg");
    for (const auto& row : rows) EXPECT_EQ(row.size(), 10u);
}

TEST(Base64, MatchesTheStandardVectors) {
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
    EXPECT_EQ(zv::EncodeBase64({0xff, 0xfe, 0x00}), "//4A");
}

TEST(HtmlReport, SelfContainedWithEscapedNamesAndOneThumbnailPerError) {
    CEvaluationRecord r;
    r.Start(EvaluationKind::kTestAllSamples);
    r.samples = Mixed();
    r.samples[1].file = "<img src=x onerror=alert(1)>.jpg";
    const std::string html = RenderHtmlReport(r, Grey);

    EXPECT_EQ(html.find("<img src=x"), std::string::npos) << "the name must be escaped";
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;.jpg"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos) << "no address outside the page";
    EXPECT_EQ(html.find("<link"), std::string::npos);
    // Every source is an embedded JPEG, one per error of the decision: 5, 8 and 12.
    int images = 0;
    for (auto at = html.find("src=\""); at != std::string::npos; at = html.find("src=\"", at + 1)) {
        ++images;
        EXPECT_EQ(html.compare(at + 5, 27, "data:image/jpeg;base64,/9j/"), 0);
    }
    EXPECT_EQ(images, 3);
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_NE(html.find("min(colour, gradient) (AUC "), std::string::npos);
    EXPECT_EQ(html.find("log round"), std::string::npos) << "no fold table for a single test";

    const std::string unreadable =
        RenderHtmlReport(r, [](const CEvaluatedSample&) { return cv::Mat(); });
    EXPECT_NE(unreadable.find("(image not readable)"), std::string::npos);
    EXPECT_EQ(unreadable.find("data:image"), std::string::npos);
}

TEST(ReportWriter, WritesBothFilesAndExplainsABadFolder) {
    TempDir dir;
    CEvaluationRecord r;
    r.Start(EvaluationKind::kTestAllSamples);
    r.samples = Mixed();
    std::string error;
    ASSERT_TRUE(WriteEvaluationReport((dir.path / "new" / "deep").string(), r, error, Grey))
        << error;
    EXPECT_EQ(ReadFile(dir.path / "new" / "deep" / "scores.csv").substr(0, 9), "index,fil");
    EXPECT_EQ(ReadFile(dir.path / "new" / "deep" / "report.html").substr(0, 15), "<!DOCTYPE html>");

    std::ofstream(dir.path / "file") << "x";
    for (const fs::path& bad : {dir.path / "file", dir.path / "file" / "below"}) {
        error.clear();
        EXPECT_FALSE(WriteEvaluationReport(bad.string(), r, error, Grey)) << bad;
        EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    }
    EXPECT_FALSE(WriteEvaluationReport("", r, error, Grey));
}
