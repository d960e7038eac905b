// What the demo set teaches: the classes are alike in size, shape and JPEG quality, spam comes
// in campaigns of near-duplicates, and the two styles share no template, font or photograph.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ml.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "samplegen/FontSet.h"
#include "samplegen/PhotoSources.h"
#include "samplegen/SampleGenerator.h"
#include "samplegen/SpamTemplate.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct SourceRow {
    std::string file, source, campaign;
};

std::vector<SourceRow> ReadSources(const fs::path& folder) {
    std::ifstream in(folder / "sources.csv");
    std::vector<SourceRow> rows;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "file,source,campaign");
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        SourceRow row;
        std::getline(fields, row.file, ',');
        std::getline(fields, row.source, ',');
        // A normal image's line ends with a comma, so this read finds nothing left and the
        // campaign stays empty. A comma inside a source would shift the fields.
        std::getline(fields, row.campaign, ',');
        rows.push_back(row);
    }
    return rows;
}

// A generated set of the style, made once per process for the tests that read it.
const fs::path& SetOf(SampleStyle style, int count) {
    static TempDir dir;
    static std::map<std::pair<SampleStyle, int>, fs::path> made;
    // The reference stays valid as the map grows, and an empty path marks a set not made yet. The
    // path is stored before generating, so a failed set is reported once and not tried again. The
    // static dir lets the images outlive the test that first asked for them.
    auto& folder = made[{style, count}];
    if (folder.empty()) {
        folder = dir.path / (std::string(StyleName(style)) + std::to_string(count));
        SampleOptions options;
        options.folder = folder;
        options.count = count;
        options.style = style;
        SampleSummary summary;
        std::string error;
        EXPECT_TRUE(GenerateSamples(options, summary, error)) << error;
    }
    return folder;
}

// The photograph a normal image or a spam template was cut from ("" for painted pictures).
std::string PhotoOf(const std::string& source) {
    const auto on = source.find(" on ");
    // A spam source reads as the template, " on " and the picture, and the 4 skips that separator.
    // Photograph names contain a slash, as in pkg/p1; anything without one counts as painted.
    const std::string photo = on == std::string::npos ? source : source.substr(on + 4);
    return photo.find('/') == std::string::npos ? std::string() : photo;
}

// The JPEG quality that the file's luminance table was scaled from, as libjpeg scales it.
double EstimatedQuality(const std::string& bytes) {
    static const int kBase[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19,  26,
                                  58, 60, 55, 14, 13,  16,  24,  40,  57, 69, 56, 14,  17,
                                  22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103,
                                  77, 24, 35, 55, 64,  81,  104, 113, 92, 49, 64, 78,  87,
                                  103, 121, 120, 101, 72, 92,  95,  98, 112, 100, 103, 99};
    const auto dqt = bytes.find("\xFF\xDB");
    // After the two marker bytes come two of length and one of precision and table number, so the
    // 64 one-byte entries start at offset 5. A file without the marker, or cut short, gives 0.
    if (dqt == std::string::npos || dqt + 5 + 64 > bytes.size()) return 0.0;
    double sum = 0.0;
    for (int k = 0; k < 64; ++k) sum += static_cast<unsigned char>(bytes[dqt + 5 + k]);
    // Only the sums are compared, so the order of the entries does not matter. The scale is in
    // percent: libjpeg uses 200 - 2q from quality 50 up and 5000 / q below, and the return inverts
    // that, so 50 gives 75 and 200 gives 25. Rounding and clamping of single entries make it an
    // estimate.
    const double scale = 100.0 * sum / std::accumulate(kBase, kBase + 64, 0.0);
    return scale <= 100.0 ? (200.0 - scale) / 2.0 : 5000.0 / scale;
}

// The three vectors run in parallel: index i is the same image in each.
struct Measured {
    std::vector<std::vector<float>> rows;  // width, height, aspect, bytes per pixel, quality
    std::vector<int> spam;
    std::vector<std::string> group;  // campaign, or the file for a normal image
};

Measured MeasureSizes(const fs::path& folder) {
    Measured m;
    for (const SourceRow& row : ReadSources(folder)) {
        // Unlabelled images have no class to learn or to score.
        if (row.file.rfind("new_", 0) == 0) continue;
        std::ifstream in(folder / row.file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const cv::Mat image = cv::imread((folder / row.file).string());
        const float w = static_cast<float>(image.cols), h = static_cast<float>(image.rows);
        m.rows.push_back({w, h, w / h, static_cast<float>(bytes.size()) / (w * h),
                          static_cast<float>(EstimatedQuality(bytes))});
        m.spam.push_back(row.file.rfind("zzz_", 0) == 0 ? 0 : 1);
        m.group.push_back(row.campaign.empty() ? row.file : row.campaign);
    }
    return m;
}

// 5-fold cross-validated accuracy of boosted trees on the measured columns; `fold` gives each
// row's fold.
double CrossValidated(const Measured& m, const std::vector<int>& fold) {
    int right = 0;
    for (int f = 0; f < 5; ++f) {
        cv::Mat trainX, trainY;
        for (std::size_t i = 0; i < m.rows.size(); ++i) {
            if (fold[i] == f) continue;
            // A Mat made from a vector is a single column; reshape turns its five values into one
            // row, so each push adds one training sample.
            trainX.push_back(cv::Mat(m.rows[i]).reshape(1, 1));
            // Pushing ints gives a CV_32S column, which OpenCV takes as class labels and not as
            // values to regress.
            trainY.push_back(m.spam[i]);
        }
        auto boost = cv::ml::Boost::create();
        boost->setWeakCount(100);
        boost->setMaxDepth(3);
        boost->train(trainX, cv::ml::ROW_SAMPLE, trainY);
        // A row is predicted once, by the model whose training left its fold out, so the final
        // division by the row count gives the accuracy over the whole set.
        for (std::size_t i = 0; i < m.rows.size(); ++i)
            if (fold[i] == f)
                right += static_cast<int>(boost->predict(cv::Mat(m.rows[i]).reshape(1, 1))) ==
                         m.spam[i];
    }
    return double(right) / static_cast<double>(m.rows.size());
}

}  // namespace

TEST(SampleStyles, ShareNoTemplateFontOrPhotographSource) {
    // Both styles fill the same two sets, so a name or path repeated within one style fails as
    // well as one shared between them.
    std::set<std::string> names, paths;
    for (SampleStyle style : {SampleStyle::kA, SampleStyle::kB})
        for (const PhotoSource& source : PhotoSourcesOf(style)) {
            EXPECT_TRUE(names.insert(source.name).second) << source.name;
            EXPECT_TRUE(paths.insert(source.path.string()).second) << source.path;
        }
    EXPECT_GE(PhotoSourcesOf(SampleStyle::kA).size(), 60u) << "the demo style's photographs";

    // Qt's font database needs a QGuiApplication, so this has to come before the font sets.
    EnsureGuiApplication();
    const QStringList a = CFontSet(SampleStyle::kA).Families(),
                      b = CFontSet(SampleStyle::kB).Families();
    EXPECT_GE(a.size(), 3);
    EXPECT_GE(b.size(), 3);
    for (const QString& family : a) EXPECT_FALSE(b.contains(family)) << family.toStdString();

    std::set<std::string> families[2], photos[2];
    for (SampleStyle style : {SampleStyle::kA, SampleStyle::kB}) {
        const int s = style == SampleStyle::kA ? 0 : 1;
        for (int f = 0; f < kTemplateFamilies; ++f)
            families[s].insert(TemplateFamilyName(style, f));
        for (const SourceRow& row : ReadSources(SetOf(style, 160))) {
            if (!PhotoOf(row.source).empty()) photos[s].insert(PhotoOf(row.source));
            if (!row.campaign.empty()) {
                EXPECT_EQ(families[s].count(row.source.substr(0, row.source.find(" on "))), 1u)
                    << row.file << ": " << row.source;
            }
        }
    }
    for (const std::string& family : families[0]) EXPECT_EQ(families[1].count(family), 0u);
    for (const std::string& photo : photos[0]) EXPECT_EQ(photos[1].count(photo), 0u) << photo;
    // An empty side makes the loop above pass without comparing anything. The skip stands last
    // because it ends the test, after the other expectations have run.
    if (photos[0].empty() || photos[1].empty())
        GTEST_SKIP() << "the wallpaper packages of a style are not installed";
}

TEST(SampleGenerator, SizeShapeAndQualityAloneTellTheClassesApartNoBetterThanSeventyPercent) {
    const Measured m = MeasureSizes(SetOf(SampleStyle::kA, 320));
    ASSERT_GT(m.rows.size(), 300u);
    // Folds by position, and folds that keep each campaign's variants together.
    std::vector<int> positional(m.rows.size()), grouped(m.rows.size());
    std::map<std::string, int> groupFold;
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
        positional[i] = static_cast<int>(i % 5);
        // The map's size is read before the insertion, so new groups get folds 0, 1, 2, 3, 4, 0
        // and so on, and later rows of a group get the stored one. Positional folds can put
        // variants of one campaign on both sides of the split.
        grouped[i] = groupFold.try_emplace(m.group[i], static_cast<int>(groupFold.size()) % 5)
                         .first->second;
    }
    const double byPosition = CrossValidated(m, positional), byGroup = CrossValidated(m, grouped);
    std::printf("size, shape and quality alone: %.3f (positional folds), %.3f (grouped)\n",
                byPosition, byGroup);
    EXPECT_LE(byGroup, 0.70);
    EXPECT_LE(byPosition, 0.70);
}

TEST(SampleGenerator, SpamComesInCampaignsOfNearDuplicateVariants) {
    const fs::path& folder = SetOf(SampleStyle::kA, 160);
    std::map<std::string, std::vector<cv::Mat>> campaigns;
    std::set<std::string> bytes;
    for (const SourceRow& row : ReadSources(folder)) {
        if (row.campaign.empty()) continue;
        std::ifstream in(folder / row.file, std::ios::binary);
        EXPECT_TRUE(bytes.insert({std::istreambuf_iterator<char>(in), {}}).second)
            << row.file << ": every variant differs from the others";
        // Declared inside the loop because push_back copies only the Mat's header; a reused one
        // could overwrite pixels kept for earlier rows.
        cv::Mat thumb;
        // INTER_AREA averages blocks of pixels, so the thumbnails compare layout and brightness
        // whatever the image size, and small shifts count little.
        cv::resize(cv::imread((folder / row.file).string(), cv::IMREAD_GRAYSCALE), thumb, {24, 24},
                   0, 0, cv::INTER_AREA);
        thumb.convertTo(thumb, CV_32F);
        campaigns[row.campaign].push_back(thumb);
    }
    ASSERT_GE(campaigns.size(), 5u);
    EXPECT_LE(campaigns.size(), bytes.size() / 3) << "about six variants a campaign";
    // Variants of one campaign look alike; templates of different campaigns do not.
    std::vector<double> within, between;
    for (auto a = campaigns.begin(); a != campaigns.end(); ++a) {
        // The L1 norm divided by 24 * 24 = 576 pixels is the mean grey difference per pixel.
        // Variants are compared with the first of their campaign, and the first variants with each
        // other, each pair of campaigns once.
        for (std::size_t i = 1; i < a->second.size(); ++i)
            within.push_back(cv::norm(a->second[0], a->second[i], cv::NORM_L1) / 576.0);
        for (auto b = std::next(a); b != campaigns.end(); ++b)
            between.push_back(cv::norm(a->second[0], b->second[0], cv::NORM_L1) / 576.0);
    }
    std::sort(within.begin(), within.end());
    std::sort(between.begin(), between.end());
    // Medians keep a few odd pairs from deciding the result. A median of 5 grey levels within
    // campaigns would need more than 15 between them.
    const double withinMedian = within[within.size() / 2], betweenMedian = between[between.size() / 2];
    EXPECT_LT(withinMedian * 3, betweenMedian) << withinMedian << " against " << betweenMedian;
}
