// Measures the near-duplicate rule (features/ImagePrint.h) on pictures cut from the installed
// wallpapers: the share of variants made as campaigns make them that the rule joins to their
// original, by change, and the share of pairs of crops of distinct wallpapers that it joins;
// then how long one look-up takes against a memory of many prints.
//
//   bench_near_duplicates [--crops N] [--memory N] [DIR...]
//
// DIR: folders searched for JPEG, PNG and WebP pictures (default: /usr/share/backgrounds and
// /usr/share/wallpapers); sizes of one wallpaper count as one picture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "features/ImageMemory.h"

namespace fs = std::filesystem;

namespace {

// One picture per wallpaper: the sizes of one in a folder of sizes, the sway set, count once.
std::vector<std::string> FindPictures(const std::vector<std::string>& dirs) {
    std::vector<std::string> files;
    std::set<std::string> seen;
    for (const auto& dir : dirs) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            if (!it->is_regular_file() || it->file_size() < 100000) continue;
            std::string ext = it->path().extension().string();
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".jpg" && ext != ".jpeg" && ext != ".png" && ext != ".webp") continue;
            std::string key = it->path().string();
            if (const auto at = key.find("/contents/images"); at != std::string::npos)
                key.resize(at);
            if (key.find("/sway/") != std::string::npos) key = "sway";
            if (seen.insert(key).second) files.push_back(it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Original {
    cv::Mat image;
    int source;
};

// Crops of 35-75 % of each picture, 300 to 800 pixels on their longer side.
std::vector<Original> CutOriginals(const std::vector<std::string>& files, int crops,
                                   std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Original> out;
    for (std::size_t f = 0; f < files.size(); ++f) {
        cv::Mat w = cv::imread(files[f], cv::IMREAD_COLOR);
        if (w.empty()) continue;
        const double s = 1200.0 / std::max(w.cols, w.rows);
        if (s < 1) cv::resize(w, w, cv::Size(), s, s, cv::INTER_AREA);
        for (int c = 0; c < crops; ++c) {
            const int cw = static_cast<int>(w.cols * (0.35 + 0.4 * u(rng)));
            const int ch = static_cast<int>(w.rows * (0.35 + 0.4 * u(rng)));
            const int x = static_cast<int>((w.cols - cw) * u(rng));
            const int y = static_cast<int>((w.rows - ch) * u(rng));
            cv::Mat o = w(cv::Rect(x, y, cw, ch)).clone();
            const double t = (300 + 500 * u(rng)) / std::max(cw, ch);
            cv::resize(o, o, cv::Size(), t, t, cv::INTER_AREA);
            out.push_back({o, static_cast<int>(f)});
        }
    }
    return out;
}

enum Change { kAll, kCrop, kShift, kLight, kNoise, kRescale, kJpeg, kChanges };
const char* const kChangeNames[] = {"all at once",    "crop <= 5 % an edge", "shift <= 3 %",
                                    "light +-10 %",   "noise sd 6",          "rescale 0.5-1.5",
                                    "JPEG q 40-95"};

// A variant as a campaign makes it: one change at its strongest range, or all of them.
cv::Mat Variant(const cv::Mat& source, int change, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    auto pm = [&] { return 2 * u(rng) - 1; };
    cv::Mat m = source.clone();
    const bool all = change == kAll;
    if (all || change == kCrop) {
        const int l = static_cast<int>(m.cols * 0.05 * u(rng)), r = static_cast<int>(m.cols * 0.05 * u(rng));
        const int t = static_cast<int>(m.rows * 0.05 * u(rng)), b = static_cast<int>(m.rows * 0.05 * u(rng));
        m = m(cv::Rect(l, t, m.cols - l - r, m.rows - t - b)).clone();
    }
    if (all || change == kShift) {
        const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 0.03 * pm() * m.cols, 0, 1,
                               0.03 * pm() * m.rows);
        cv::Mat o;
        cv::warpAffine(m, o, shift, m.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        m = o;
    }
    if (all || change == kLight) m.convertTo(m, -1, 1 + 0.1 * pm(), 25.5 * pm());
    if (all || change == kNoise) {
        cv::Mat noise(m.size(), CV_16SC3), wide;
        cv::randn(noise, 0, 6);
        m.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(m, CV_8UC3);
    }
    if (all || change == kRescale) {
        const double s = 0.5 + u(rng);
        cv::resize(m, m, cv::Size(), s, s, s < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
    if (all || change == kJpeg) {
        std::vector<uchar> bytes;
        cv::imencode(".jpg", m, bytes, {cv::IMWRITE_JPEG_QUALITY, 40 + static_cast<int>(u(rng) * 56)});
        m = cv::imdecode(bytes, cv::IMREAD_COLOR);
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    int crops = 3, memorySize = 100000;
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--crops") && i + 1 < argc) crops = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--memory") && i + 1 < argc) memorySize = std::atoi(argv[++i]);
        else dirs.push_back(argv[i]);
    }
    if (dirs.empty()) dirs = {"/usr/share/backgrounds", "/usr/share/wallpapers"};
    std::mt19937 rng(7);
    const auto files = FindPictures(dirs);
    const auto originals = CutOriginals(files, crops, rng);
    if (originals.size() < 2) {
        std::fprintf(stderr, "no pictures found\n");
        return 1;
    }
    // The family rule compares prints of the picture, the memory's rule prints of the content.
    std::vector<ImagePrint> prints, contents;
    for (const auto& o : originals) {
        prints.push_back(*MakeImagePrint(o.image));
        contents.push_back(*MakeImagePrint(o.image, PrintFrame::kContent));
    }

    std::printf("%zu pictures, %zu crops\n\n| change | variants | family rule | memory's rule |\n|---|---|---|---|\n",
                files.size(), originals.size());
    // Each variant against its crop by the family rule and by the memory's (IsKnownCopy).
    int joinedAll = 0, knownAll = 0, madeAll = 0;
    for (int change = 0; change < kChanges; ++change) {
        int made = 0, joined = 0, known = 0;
        for (std::size_t i = 0; i < originals.size(); ++i)
            for (int v = 0; v < (change == kAll ? 4 : 1); ++v) {
                const cv::Mat variant = Variant(originals[i].image, change, rng);
                const auto print = MakeImagePrint(variant);
                const auto content = MakeImagePrint(variant, PrintFrame::kContent);
                ++made;
                joined += print && IsNearDuplicate(prints[i], *print);
                known += content && IsKnownCopy(contents[i], *content);
            }
        std::printf("| %s | %d | %.1f %% | %.1f %% |\n", kChangeNames[change], made,
                    100.0 * joined / made, 100.0 * known / made);
        joinedAll += joined;
        knownAll += known;
        madeAll += made;
    }
    long pairs = 0, joinedPairs = 0, knownPairs = 0;
    for (std::size_t i = 0; i < originals.size(); ++i)
        for (std::size_t j = i + 1; j < originals.size(); ++j) {
            if (originals[i].source == originals[j].source) continue;
            ++pairs;
            joinedPairs += IsNearDuplicate(prints[i], prints[j]);
            knownPairs += IsKnownCopy(contents[i], contents[j]);
        }
    const auto flat = std::count_if(contents.begin(), contents.end(),
                                    [](const ImagePrint& p) { return !IsKnownCopy(p, p); });
    std::printf("| every variant | %d | %.1f %% | %.1f %% |\n"
                "| distinct pictures (pairs) | %ld | %.2f %% | %.2f %% |\n",
                madeAll, 100.0 * joinedAll / madeAll, 100.0 * knownAll / madeAll, pairs,
                100.0 * joinedPairs / pairs, 100.0 * knownPairs / pairs);
    std::printf("crops the memory's rule decides nothing by (too flat): %ld of %zu\n",
                static_cast<long>(flat), contents.size());

    // A memory of many prints: crops of the crops, each small, so that it fills fast.
    ImageMemory known;
    std::vector<ImagePrint>& memory = known.spam;
    memory.reserve(static_cast<std::size_t>(memorySize));
    std::uniform_int_distribution<std::size_t> pick(0, originals.size() - 1);
    std::uniform_real_distribution<double> u(0, 1);
    while (static_cast<int>(memory.size()) < memorySize) {
        const cv::Mat& o = originals[pick(rng)].image;
        const int w = std::max(8, static_cast<int>(o.cols * (0.1 + 0.3 * u(rng))));
        const int h = std::max(8, static_cast<int>(o.rows * (0.1 + 0.3 * u(rng))));
        cv::Mat small;
        cv::resize(o(cv::Rect(static_cast<int>((o.cols - w) * u(rng)),
                              static_cast<int>((o.rows - h) * u(rng)), w, h)),
                   small, cv::Size(48, 36), 0, 0, cv::INTER_AREA);
        memory.push_back(*MakeImagePrint(small, PrintFrame::kContent));
    }
    // Every crop looked up as a filter looks an image up, then every print compared, which
    // must find the same.
    const CMemoryLookup lookup(known);
    const int queries = static_cast<int>(contents.size());
    long hits = 0;
    std::vector<ImageMemory::Match> found;
    auto start = std::chrono::steady_clock::now();
    for (const ImagePrint& probe : contents) found.push_back(lookup.Find(probe));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    int differ = 0;
    for (int q = 0; q < queries; ++q) {
        const ImageMemory::Match m = known.Find(contents[static_cast<std::size_t>(q)]);
        hits += m != ImageMemory::Match::kNone;
        differ += m != found[static_cast<std::size_t>(q)];
    }
    const double linear =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\nlook-up against %d prints: %.3f ms an image (every print compared: %.3f ms; "
                "%ld of %d images known, %d found otherwise)\n",
                memorySize, 1000.0 * seconds / queries, 1000.0 * linear / queries, hits, queries,
                differ);
    return differ == 0 ? 0 : 1;
}
