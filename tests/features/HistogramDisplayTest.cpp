/*
 * Checks the picture drawn from a histogram and the text dump written along with it. A test fills
 * a CIntegralHist, by hand through m_pHist or from a one-colour image, and calls ShowHistogram,
 * which redraws m_pDisplay, writes a file named after the title with _HistDebug.txt added, and
 * passes the picture to the window if there is one. DumpHistogram is also called alone with values
 * in a separate array, and then the histogram object supplies only the shape. The files go to a
 * temporary folder that belongs to one test and are read back whole.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/HistogramDisplay.h"
#include "features/IntegralHist.h"
#include "platform/WorkFolder.h"
#include "tests/TempDir.h"

namespace {

// Gives a histogram a small shape that can be written out by hand. With one dimension the second
// bin count plays no part, so the tests pass 0 for it.
class CRawParam : public CHistParam {
  public:
    CRawParam(int dims, int bins0, int bins1) {
        m_nDims = dims;
        m_nBins[0] = bins0;
        m_nBins[1] = bins1;
        m_ranges[0] = m_ranges[1] = {0, 255};
    }
};

class CRecordingWindow : public IHistogramWindow {
  public:
    void ShowImage(const std::string& title, const cv::Mat& picture) override {
        titles.push_back(title);
        // Copying a cv::Mat shares its pixels, so the clone is what keeps the picture as it was at
        // the time of the call, even if the display is redrawn later.
        last = picture.clone();
    }
    std::vector<std::string> titles;
    cv::Mat last;
};

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they are in the file, so the comparison sees the exact bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HistogramDisplayTest : public ::testing::Test {
  protected:
    std::string Here(const std::string& name) const { return (dir.path / name).string(); }

    // The folder must be declared before the work folder: members are initialised in this order
    // and the second one takes its path from the first.
    TempDir dir;
    zv::CWorkFolder work{dir.path};
};

// Bars as tall as value / max: 0.5 of 0.5 fills all 100 rows, 0.125 fills 25, 0.004 none.
TEST_F(HistogramDisplayTest, BarsRiseFromTheBottomOnBlack) {
    CIntegralHist hist(std::make_unique<CHistEdge>());
    hist.m_pDisplay.setTo(0.7f);  // whatever an earlier picture left
    hist.m_pHist[0] = 0.5;
    hist.m_pHist[1] = 0.125;
    hist.m_pHist[2] = 0.004;
    CRecordingWindow window;
    ShowHistogram(hist, "Gradient Histogram", &window, nullptr, &work);
    const cv::Mat& picture = hist.m_pDisplay;
    for (int x = 0; x < picture.cols; ++x) {
        for (int y = 0; y < picture.rows; ++y) {
            // Each of the 64 bins is 5 columns wide. Bin 1 reaches 0.125 / 0.5 * 100 = 25 rows, so
            // it is lit from row 75 down. Bin 2 would reach 0.8 of a row, which is cut to nothing,
            // not rounded up.
            const bool lit = x < 5 || (x < 10 && y >= 75);
            ASSERT_EQ(picture.at<float>(y, x), lit ? 1.0f : 0.0f) << x << "," << y;
        }
    }
    EXPECT_EQ(window.titles, std::vector<std::string>{"Gradient Histogram"});
    EXPECT_EQ(cv::norm(window.last, picture, cv::NORM_INF), 0.0);
}

TEST_F(HistogramDisplayTest, AllZeroHistogramsDrawBlack) {
    CIntegralHist bars(std::make_unique<CHistEdge>());
    CIntegralHist blocks(std::make_unique<CHistNRG2D>());
    bars.m_pDisplay.setTo(0.3f);
    blocks.m_pDisplay.setTo(0.3f);
    // A null window only leaves out the showing; the picture is still drawn and the dump still
    // written.
    ShowHistogram(bars, "bars", nullptr, nullptr, &work);
    ShowHistogram(blocks, "blocks", nullptr, nullptr, &work);
    EXPECT_EQ(cv::countNonZero(bars.m_pDisplay), 0);
    EXPECT_EQ(cv::countNonZero(blocks.m_pDisplay), 0);  // NaN would count as non-zero
    EXPECT_EQ(ReadFile(Here("bars_HistDebug.txt")).substr(0, 9), "[0.00000,");
}

// Colour blocks: red-share bin left to right, green-share bin top to bottom, 5 x 5 pixels each,
// brightness relative to the fullest bin.
TEST_F(HistogramDisplayTest, BlocksScaleToTheFullestBin) {
    CIntegralHist hist(std::make_unique<CHistNRG2D>());
    // The index is the first bin times 32 plus the second. Bin 3, 7 therefore starts at column 3 *
    // 5 = 15 and row 7 * 5 = 35, and being the fullest it is drawn at 1.0; the other gets 0.25 /
    // 0.5 = 0.5.
    hist.m_pHist[3 * 32 + 7] = 0.5;    // block at column 15, row 35
    hist.m_pHist[10 * 32 + 0] = 0.25;  // block at column 50, row 0
    ShowHistogram(hist, "Color Histogram", nullptr, nullptr, &work);
    const cv::Mat& picture = hist.m_pDisplay;
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.cols; ++x) {
            float expected = 0.0f;
            if (x >= 15 && x < 20 && y >= 35 && y < 40) expected = 1.0f;
            if (x >= 50 && x < 55 && y < 5) expected = 0.5f;
            ASSERT_EQ(picture.at<float>(y, x), expected) << x << "," << y;
        }
    }
}

TEST_F(HistogramDisplayTest, DumpOfOneDimension) {
    CIntegralHist hist(std::make_unique<CRawParam>(1, 4, 0));
    const double values[] = {0.5, 0.25, 0.25, 0.0};
    DumpHistogram(values, hist, "Small", nullptr, &work);
    EXPECT_EQ(ReadFile(Here("Small_HistDebug.txt")),
              "[0.50000,0.25000,0.25000,0.00000,]\nsum=1.000000\n");
}

TEST_F(HistogramDisplayTest, DumpOfTwoDimensionsHasOneLinePerFirstBin) {
    CIntegralHist hist(std::make_unique<CRawParam>(2, 2, 3));
    // The values are stored row by row: the first three belong to first bin 0, the next three to
    // first bin 1. Each row ends in a semicolon, the last one too.
    const double values[] = {0.1, 0.2, 0.3, 0.4, 0.0, 0.0};
    DumpHistogram(values, hist, "Grid", nullptr, &work);
    EXPECT_EQ(ReadFile(Here("Grid_HistDebug.txt")),
              "[0.10000,0.20000,0.30000;\n0.40000,0.00000,0.00000;\n]\nsum=1.000000\n");
}

// A one-colour image: one white block, and a dump of 32 lines with a single 1.00000.
TEST_F(HistogramDisplayTest, OneColourImageShowsAndDumpsOneBin) {
    CIntegralHist hist(std::make_unique<CHistNRG2D>());
    // Pure red has a red share of 255 and a green share of 0, so all 16 pixels fall into bin 31,
    // 0, which is drawn as one block of 5 x 5 = 25 pixels.
    ComputeImageHistogram(hist, cv::Mat(4, 4, CV_8UC3, cv::Scalar(0, 0, 255)));
    ShowHistogram(hist, "Color Histogram", nullptr, nullptr, &work);
    EXPECT_EQ(cv::countNonZero(hist.m_pDisplay), 25);
    EXPECT_EQ(hist.m_pDisplay.at<float>(0, 155), 1.0f);  // bin 31, 0: right-most column, top row
    const std::string dump = ReadFile(Here("Color Histogram_HistDebug.txt"));
    std::string expected = "[";
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            expected += (i == 31 && j == 0) ? "1.00000" : "0.00000";
            expected += j < 31 ? "," : ";\n";
        }
    }
    expected += "]\nsum=1.000000\n";
    EXPECT_EQ(dump, expected);
}

TEST_F(HistogramDisplayTest, DumpRewritesTheFile) {
    CIntegralHist hist(std::make_unique<CRawParam>(1, 2, 0));
    const double first[] = {1.0, 0.0}, second[] = {0.0, 0.0};
    DumpHistogram(first, hist, "Again", nullptr, &work);
    // The title alone names the file, so the second dump replaces the first instead of being
    // appended. Its sum of zero is printed as it is.
    DumpHistogram(second, hist, "Again", nullptr, &work);
    EXPECT_EQ(ReadFile(Here("Again_HistDebug.txt")), "[0.00000,0.00000,]\nsum=0.000000\n");
}

// A debug file that cannot be created is skipped; the window still gets the picture.
TEST_F(HistogramDisplayTest, UnwritableDumpStillShowsTheWindow) {
    CIntegralHist hist(std::make_unique<CHistEdge>());
    hist.m_pHist[10] = 1.0;
    CRecordingWindow window;
    // The slash in the title makes the dump's path point into a folder that does not exist, and
    // the dump must not create it.
    ShowHistogram(hist, "missing/folder", &window, nullptr, &work);
    EXPECT_FALSE(std::filesystem::exists(Here("missing")));
    EXPECT_EQ(window.titles, std::vector<std::string>{"missing/folder"});
    // Column 50 is the first of bin 10's bar (10 * 5). As the only filled bin it is also the
    // fullest, so the bar reaches row 0.
    EXPECT_EQ(window.last.at<float>(0, 50), 1.0f);
}

}  // namespace
