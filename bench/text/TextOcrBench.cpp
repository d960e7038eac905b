// bench_text_ocr FOLDER [WORKDIR] [JOBS]: reads the text of every *.jpg of FOLDER twice through
// the OCR cache in WORKDIR (default: a fresh folder under /tmp, removed afterwards) on JOBS
// threads (default 1). Prints the engine's time per image of the first pass (processor time of
// its thread and wall time: median, 95th percentile, worst), the images the deadline stopped,
// and the wall time of both passes with their ratio.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "features/text/TextFeatures.h"

namespace fs = std::filesystem;

namespace {

struct CSpread {
    double m_fMedian = 0, m_fP95 = 0, m_fWorst = 0;
};

CSpread Spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
    };
    return {at(0.5), at(0.95), values.back()};
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_text_ocr FOLDER [WORKDIR] [JOBS]\n");
        return 2;
    }
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(argv[1]))
        if (entry.path().extension() == ".jpg") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::string temp = (fs::temp_directory_path() / "bench-text-XXXXXX").string();
    const bool ownWork = argc < 3;
    const fs::path work = ownWork ? fs::path(mkdtemp(temp.data())) : fs::path(argv[2]);
    const int jobs = argc > 3 ? std::atoi(argv[3]) : 1;

    std::string error;
    const auto setupStart = std::chrono::steady_clock::now();
    std::unique_ptr<CTextFeatures> features = CTextFeatures::Create(work, error);
    if (!features) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double setup = Seconds(setupStart);

    auto start = std::chrono::steady_clock::now();
    const std::vector<CTextRow> first = features->Compute(paths, jobs);
    const double firstSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    const std::vector<CTextRow> second = features->Compute(paths, jobs);
    const double secondSeconds = Seconds(start);

    std::vector<double> cpu, wall;
    int timedOut = 0, failed = 0, cached = 0, differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const CTextSample& sample = first[i].m_sample;
        if (!sample.HasResult()) ++failed;
        if (sample.m_status != TextStatus::kRead) continue;
        cpu.push_back(sample.m_fEngineCpuMs);
        wall.push_back(sample.m_fEngineMs);
        if (sample.m_result.m_bTimedOut) ++timedOut;
        if (second[i].m_sample.m_status == TextStatus::kCached) ++cached;
        if (second[i].m_values != first[i].m_values) ++differing;
    }
    const CSpread c = Spread(cpu), w = Spread(wall);
    std::printf("%zu images, %d jobs, first engine %.3f s to load\n", paths.size(), jobs, setup);
    std::printf("engine cpu ms per image: median %.1f  p95 %.1f  worst %.1f\n", c.m_fMedian,
                c.m_fP95, c.m_fWorst);
    std::printf("engine wall ms per image: median %.1f  p95 %.1f  worst %.1f\n", w.m_fMedian,
                w.m_fP95, w.m_fWorst);
    std::printf("timed out %d, failed %d\n", timedOut, failed);
    std::printf("first pass %.3f s, second pass %.3f s (%.2f %%), %d cached, %d rows differ\n",
                firstSeconds, secondSeconds, 100 * secondSeconds / firstSeconds, cached, differing);
    if (ownWork) fs::remove_all(work);
    return 0;
}
