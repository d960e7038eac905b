// Load Sample Set on a folder of 2,000 zorvane-samples JPEGs, next to decoding the same files with
// cv::imread in one loop: the command should cost little more than the decoding it must do.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "bench/BenchSupport.h"
#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"

namespace {

constexpr int kImages = 2000;
// Seconds of each iteration, gathered by the two benchmarks for the ratio that main prints after
// the run.
std::vector<double> g_decode, g_load;

// The folder is made on the first call and then shared, so both benchmarks work on the same files.
const std::string& Folder() {
    static const std::string folder =
        zv::bench::SampleFolder("zorvane-bench-samples-2000", kImages);
    return folder;
}

void BM_DecodeLoop(benchmark::State& state) {
    const auto paths = zv::bench::FolderImages(Folder());
    for (auto _ : state) {
        // Only the decoding is timed; DoNotOptimize makes each decoded image count as used, so the
        // compiler cannot drop the work.
        const double s = zv::bench::Seconds([&] {
            for (const auto& path : paths)
                benchmark::DoNotOptimize(
                    cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION));
        });
        g_decode.push_back(s);
        state.SetIterationTime(s);
    }
    state.counters["images"] = static_cast<double>(paths.size());
}

void BM_LoadSampleSet(benchmark::State& state) {
    const auto logDir = std::filesystem::temp_directory_path() / "zorvane-bench-load-log";
    std::filesystem::create_directories(logDir);
    int loaded = 0;
    for (auto _ : state) {
        // A fresh document, log and workbench for each iteration, so every load starts from an
        // empty sample set. Building them stays outside the timed call.
        CZorvDoc doc;
        COutputLog log;
        log.SetCapacity(100);
        CWorkbench workbench(doc, log);
        std::string error;
        workbench.SetWorkFolder(logDir.string(), error);
        workbench.ChooseSampleFolder(Folder(), "*.jpg");
        const double s = zv::bench::Seconds([&] { workbench.LoadSampleSet(); });
        // Taken from the document after the load, so the counter shows how many images really
        // arrived, to compare with the decode loop's.
        loaded = doc.m_sampleSet.m_nImages;
        g_load.push_back(s);
        state.SetIterationTime(s);
    }
    state.counters["images"] = loaded;
}

// UseManualTime makes the report go by SetIterationTime, which leaves out the set-up inside the
// loops.
BENCHMARK(BM_DecodeLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSampleSet)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter on the command line can leave one list empty, and then there is no ratio
    // to print. Otherwise a load of 2.2 s against 2.0 s of decoding prints 1.100.
    if (!g_decode.empty() && !g_load.empty()) {
        const double decode = zv::bench::Median(g_decode), load = zv::bench::Median(g_load);
        std::printf("Load Sample Set %.3f s, imread loop %.3f s, ratio %.3f (%d images)\n", load,
                    decode, load / decode, kImages);
    }
    return 0;
}
