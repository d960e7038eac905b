// The text kind with the real engine: what it reads, the deadline, missing language data.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "features/text/TesseractEngine.h"
#include "features/text/TextFeatureVector.h"
#include "features/text/TextFeatures.h"
#include "features/text/TextRecogniser.h"
#include "tests/TempDir.h"
#include "tests/features/text/TextImages.h"

namespace {

std::unique_ptr<CTextFeatures> MakeFeatures(const TempDir& work) {
    std::string error;
    std::unique_ptr<CTextFeatures> features = CTextFeatures::Create(work.path, error);
    EXPECT_TRUE(features) << error;
    return features;
}

bool HasWord(const CTextRow& row, const std::string& text) {
    const auto& scoring = row.m_scoring;
    return std::find(scoring.begin(), scoring.end(), text) != scoring.end();
}

}  // namespace

TEST(TextOcr, KnownTextAndAPlainPicture) {
    TempDir work;
    const std::string text = WriteImage(
        work.path / "text.png",
        DrawTextImage({"FREE offer today", "Buy cheap loans at www.bestloan.com", "Save 50% now"},
                      28, {900, 260}));
    const std::string plain = WriteImage(work.path / "plain.jpg", DrawPlainImage({640, 480}));
    std::unique_ptr<CTextFeatures> features = MakeFeatures(work);
    ASSERT_TRUE(features);
    const std::vector<CTextRow> rows = features->Compute({text, plain}, 2);
    ASSERT_EQ(rows.size(), 2u);

    const CTextRow& read = rows[0];
    ASSERT_EQ(read.m_sample.m_status, TextStatus::kRead);
    EXPECT_EQ(read.m_sample.m_result.m_imageSize, cv::Size(900, 260));
    EXPECT_EQ(read.m_sample.m_result.m_scaledSize, cv::Size(800, 231));  // longer side 800
    for (const char* word : {"free", "offer", "today", "buy", "cheap", "loans", "save", "now"})
        EXPECT_TRUE(HasWord(read, word)) << word;
    const std::vector<float>& v = read.m_values;
    ASSERT_EQ(v.size(), static_cast<std::size_t>(kTextFeatureDim));
    EXPECT_NEAR(v[0], std::log1p(13.0), 0.2);  // 13 words, one may split or merge
    EXPECT_GT(v[1], std::log1p(45.0));
    EXPECT_GT(v[2], 0.05);
    EXPECT_LT(v[2], 0.5);
    EXPECT_GT(v[3], 0.8);
    EXPECT_EQ(v[4], 3);
    EXPECT_GT(v[5], 0.6);
    EXPECT_GE(v[6], 8);  // free offer buy cheap loans www.….com save 50% now
    EXPECT_EQ(v[7], 0);

    // The engine's OpenMP regions run on the worker that enters them.
    using GetLevels = int (*)();
    if (auto* levels = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"))) {
        EXPECT_EQ(levels(), 0);
    }

    const CTextRow& none = rows[1];
    ASSERT_EQ(none.m_sample.m_status, TextStatus::kRead);
    EXPECT_TRUE(none.m_scoring.empty());
    for (int k : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(none.m_values[k], 0) << TextFeatureNames()[k];
}

// Spam breaks up its backgrounds with patterns of single-pixel dots, which kept the engine from
// reading clear lines over them (a demo image's "Cheap Meds Online" gave no word): the image
// handed to it has the dots smoothed away and the letters kept.
TEST(TextOcr, PreparationSmoothsDotPatternsAndKeepsLetters) {
    cv::Mat page(120, 200, CV_8UC3);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x)
            page.at<cv::Vec3b>(y, x) = cv::Vec3b::all((x + y) % 2 == 0 ? 100 : 55);
    cv::rectangle(page, cv::Rect(90, 20, 8, 80), cv::Scalar::all(235), cv::FILLED);  // a stroke
    const cv::Mat grey = PrepareForReading(page, 800);
    ASSERT_EQ(grey.type(), CV_8UC1);
    ASSERT_EQ(grey.size(), page.size());
    double low = 0, high = 0;
    cv::minMaxLoc(grey(cv::Rect(10, 10, 60, 100)), &low, &high);
    EXPECT_LT(high - low, 30) << "the dots, 45 apart before, nearly flat";
    EXPECT_GT(grey.at<uchar>(60, 94), 220) << "the stroke keeps its brightness";
    EXPECT_GT(grey.at<uchar>(60, 94) - high, 120) << "and its contrast";
}

TEST(TextOcr, DeadlineStopsALargeNoisyImageAndTheResultIsKept) {
    TempDir work;
    const std::string page = WriteImage(work.path / "page.png", DrawNoisyTextPage());
    std::unique_ptr<CTextFeatures> features = MakeFeatures(work);
    ASSERT_TRUE(features);
    const CTextRow row = features->Compute({page}, 1)[0];
    ASSERT_EQ(row.m_sample.m_status, TextStatus::kRead);
    EXPECT_TRUE(row.m_sample.m_result.m_bTimedOut);
    // Processor time of the worker: on a busy machine the clock runs on without it.
    EXPECT_GE(row.m_sample.m_fEngineCpuMs, 1000);
    EXPECT_LT(row.m_sample.m_fEngineCpuMs, 1500);
    EXPECT_EQ(row.m_values[7], 1);

    // A timed-out image is not read again: the next pass takes it from the cache.
    const CTextRow again = features->Compute({page}, 1)[0];
    EXPECT_EQ(again.m_sample.m_status, TextStatus::kCached);
    EXPECT_EQ(again.m_values, row.m_values);
}

TEST(TextOcr, MissingLanguageDataNamesThePackage) {
    TempDir emptyData;
    COcrSettings settings;
    settings.m_strDataPath = emptyData.path.string();
    std::string error;
    EXPECT_FALSE(TextRecognitionAvailable(settings, error));
    EXPECT_NE(error.find("tesseract-ocr-eng"), std::string::npos) << error;

    TempDir work;
    error.clear();
    EXPECT_FALSE(CTextFeatures::Create(work.path, error, settings));
    EXPECT_NE(error.find("tesseract-ocr-eng"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(work.path));  // no cache folder either
}
