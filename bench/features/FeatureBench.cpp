// Cost of the two features against the cost of decoding the same JPEG image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "bench/synth/SyntheticImages.h"
#include "features/CpuFeatures.h"
#include "features/FeatureVector.h"
#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/IntegralHist.h"

namespace {

// One test picture. The name goes into both the file name and the benchmark names, so it must be
// unique and fit for a file name.
struct ImageKind {
    std::string name;
    int width;
    int height;
    bool textHeavy;
};

const std::vector<ImageKind> kKinds = {
    {"photo_400x300", 400, 300, false},
    {"text_400x300", 400, 300, true},
    {"photo_1024x768", 1024, 768, false},
    {"text_1024x768", 1024, 768, true},
};

// Writing, reading and the final removal all take the path from here, so they agree on the file.
std::filesystem::path JpegPath(const ImageKind& kind) {
    return std::filesystem::temp_directory_path() / ("zv_bench_features_" + kind.name + ".jpg");
}

void WriteJpeg(const ImageKind& kind) {
    // The fixed seed makes the same picture in each run, which keeps figures from different runs
    // comparable.
    const cv::Mat image = kind.textHeavy ? zv::MakeTextHeavy(kind.width, kind.height, 11)
                                         : zv::MakePhotoLike(kind.width, kind.height, 11);
    cv::imwrite(JpegPath(kind).string(), image, {cv::IMWRITE_JPEG_QUALITY, 90});
}

// Each iteration reads the file as well as decoding it, so the decode time includes the file
// access.
void BM_Decode(benchmark::State& state, const ImageKind& kind) {
    const std::string path = JpegPath(kind).string();
    for (auto _ : state) {
        cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(image.data);
    }
}

void BM_Feature(benchmark::State& state, const ImageKind& kind, FeatureKind feature) {
    // Decoded once outside the timed loop, as is the setup of the histogram below; only the
    // histogram computation and the making of the vector are timed.
    const cv::Mat image = cv::imread(JpegPath(kind).string(), cv::IMREAD_COLOR);
    std::unique_ptr<CHistParam> param;
    if (feature == kColorFeature) {
        param = std::make_unique<CHistNRG2D>();
    } else {
        param = std::make_unique<CHistEdge>(50);
    }
    // The histogram takes over ownership of param, which is null from here on.
    CIntegralHist hist(std::move(param));
    for (auto _ : state) {
        const double* values = ComputeImageHistogram(hist, image);
        std::vector<double> vector = MakeFeatureVector(hist.m_nBinCount, feature, values);
        benchmark::DoNotOptimize(vector.data());
    }
}

// Collects the mean real time per benchmark name while printing as usual; with repetitions
// the fastest repetition counts, which is the one least disturbed by other work on the machine.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as mean and median; these
            // are skipped so that only measured runs count.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            // The accumulated time covers all iterations of the run: 2 s over 400 iterations gives
            // 0.005 s.
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // emplace leaves an existing entry as it is and returns it with added false, so the
            // next line can lower it to a faster repetition. The function name carries no suffix
            // for repetitions or the like, which lets PrintRatios look up plain names.
            const auto [entry, added] = m_seconds.emplace(run.run_name.function_name, seconds);
            if (!added && seconds < entry->second) entry->second = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0 for a benchmark that did not run, for instance one left out by a filter.
    double Seconds(const std::string& name) const {
        const auto found = m_seconds.find(name);
        return found == m_seconds.end() ? 0.0 : found->second;
    }

  private:
    std::map<std::string, double> m_seconds;
};

void PrintRatios(const RecordingReporter& reporter) {
    std::printf("\n%-16s %10s %10s %10s %8s\n", "kind", "decode ms", "colour ms", "gradient ms",
                "ratio");
    bool allWithin = true;
    for (const ImageKind& kind : kKinds) {
        const double decode = reporter.Seconds("decode/" + kind.name);
        const double colour = reporter.Seconds("colour/" + kind.name);
        const double gradient = reporter.Seconds("gradient/" + kind.name);
        // No decode time means nothing to divide by, so the kind gets no row and does not affect
        // the verdict.
        if (decode <= 0.0) continue;
        // Both features together are held against one decode: 0.9 ms and 0.8 ms against 4 ms give
        // 0.425, within the limit of 0.5. One kind above the limit makes the verdict below
        // negative for good.
        const double ratio = (colour + gradient) / decode;
        allWithin = allWithin && ratio <= 0.5;
        std::printf("%-16s %10.3f %10.3f %11.3f %8.3f%s\n", kind.name.c_str(), decode * 1e3,
                    colour * 1e3, gradient * 1e3, ratio, ratio <= 0.5 ? "" : "  (over 0.5)");
    }
    std::printf("(colour + gradient) / decode %s 0.5 for every kind\n",
                allWithin ? "<=" : "NOT <=");
    const SimdLevel level = CpuSimdLevel();
    const char* kernels = level == SimdLevel::kAvx512 ? "AVX-512"
                          : level == SimdLevel::kAvx2 ? "AVX2"
                                                      : "scalar";
    std::printf("row kernels: %s\n", kernels);
}

}  // namespace

int main(int argc, char** argv) {
    for (const ImageKind& kind : kKinds) {
        // The file must exist before the benchmarks run, since both the decode and the feature
        // benchmarks read it.
        WriteJpeg(kind);
        benchmark::RegisterBenchmark(("decode/" + kind.name).c_str(), BM_Decode, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("colour/" + kind.name).c_str(), BM_Feature, kind,
                                     kColorFeature)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("gradient/" + kind.name).c_str(), BM_Feature, kind,
                                     kGradientFeature)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Kept here rather than left to the library because PrintRatios reads the recorded times after
    // the run.
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios(reporter);
    for (const ImageKind& kind : kKinds) {
        std::error_code ignored;
        // The error code overload does not throw, so a file that cannot be removed does not end
        // the program.
        std::filesystem::remove(JpegPath(kind), ignored);
    }
    return 0;
}
