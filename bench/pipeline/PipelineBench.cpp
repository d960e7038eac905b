// The whole pipeline through the command layer on a generated folder, side by side with one
// single-threaded cv::imread pass over the same files, which is the unit of both ratios:
//   bench_pipeline [--images N] [--jobs N] [--runs N] [FOLDER]
// Also compares the direct JPEG decoder with cv::imread per megapixel.
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "platform/ImageLoader.h"
#include "platform/JpegDecoder.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

namespace {

struct Times {
    double wall = 0.0;
    double cpu = 0.0;
};

// Processor time of the whole process, summed over its threads: with several jobs it can grow
// faster than the wall clock.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The work runs inside Seconds, between the two processor time readings, so both figures cover the
// same span.
Times Measure(const std::function<void()>& work) {
    const double cpu = CpuSeconds();
    const double wall = zv::bench::Seconds(work);
    return {wall, CpuSeconds() - cpu};
}

// Wall and processor times are kept apart and their medians taken separately, so the pair that
// Median returns may come from two different runs.
struct Series {
    std::vector<double> wall, cpu;
    void Add(const Times& t) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    Times Median() const { return {zv::bench::Median(wall), zv::bench::Median(cpu)}; }
};

// Load, then the steps, in a fresh document writing into a fresh work folder.
void RunSteps(const std::string& folder, int jobs, const std::vector<std::string>& steps) {
    const fs::path work = fs::temp_directory_path() / "zorvane-bench-pipeline-work";
    // Emptied before every call, so no file left by an earlier run can shorten the work of this
    // one.
    fs::remove_all(work);
    fs::create_directories(work);
    CZorvDoc doc;
    COutputLog log;
    log.SetCapacity(100);
    CWorkbench workbench(doc, log);
    std::string error;
    workbench.SetWorkFolder(work.string(), error);
    workbench.SetJobCount(jobs);
    workbench.ChooseSampleFolder(folder, "*.jpg");
    workbench.LoadSampleSet();
    // Steps run in the order the caller lists them, each on what the earlier ones left in doc; a
    // name that matches none of these does nothing.
    for (const std::string& step : steps) {
        if (step == "split") workbench.CreateTrainingSet();
        if (step == "extract") workbench.ExtractTrainFeature();
        if (step == "train") workbench.TrainClassifier();
        if (step == "test") workbench.TestAllSamples();
        if (step == "crossval") workbench.CrossValidation();
    }
}

// Decodes with the same flags as the timed imread pass, so the pixel count fits what that pass
// produces. A file that cannot be decoded gives an empty image and adds 0.
double Megapixels(const std::vector<std::string>& paths) {
    double pixels = 0.0;
    for (const auto& path : paths) {
        const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        pixels += static_cast<double>(image.total());
    }
    return pixels / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int images = 3000, jobs = 0, runs = 3;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--images" && i + 1 < argc)
            images = std::atoi(argv[++i]);
        else if (arg == "--jobs" && i + 1 < argc)
            jobs = std::atoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            folder = arg;
    }
    // The image count is part of the folder name, so sets of different sizes do not share a
    // folder.
    if (folder.empty())
        folder =
            zv::bench::SampleFolder("zorvane-bench-pipeline-" + std::to_string(images), images);
    const auto paths = zv::bench::FolderImages(folder);
    if (paths.empty()) {
        std::fprintf(stderr, "bench_pipeline: no *.jpg files in %s\n", folder.c_str());
        return 1;
    }
    // Counted outside the timing. It also reads every file once before the first timed pass, so
    // that pass is not the only one to meet files the system has not cached yet.
    const double megapixels = Megapixels(paths);

    Series imread, direct, steps, crossval;
    // Each round runs all four measurements in turn, so a slow change in the machine's load
    // touches them all instead of just one.
    for (int r = 0; r < runs; ++r) {
        imread.Add(Measure([&] {
            for (const auto& path : paths)
                cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        }));
        direct.Add(Measure([&] {
            for (const auto& path : paths) zv::LoadColorImage(path, zv::LoaderOptions{});
        }));
        // RunSteps loads the sample set before the listed steps, so this time and the crossval
        // time below both include a full load. The second starts again from a fresh document and
        // does not build on the split or the training done here.
        steps.Add(Measure([&] { RunSteps(folder, jobs, {"split", "extract", "train", "test"}); }));
        crossval.Add(Measure([&] { RunSteps(folder, jobs, {"crossval"}); }));
    }
    const Times base = imread.Median(), fast = direct.Median(), s = steps.Median(),
                cv = crossval.Median();
    std::printf("%zu images, %.1f megapixels, %s, jobs %d, medians of %d runs\n", paths.size(),
                megapixels, folder.c_str(), jobs, runs);
    // The cost per megapixel comes from processor time: 9 s over 360 megapixels print as 25.00 ms.
    std::printf("imread pass, 1 thread:     wall %7.3f s  cpu %7.3f s  (%.2f ms per megapixel)\n",
                base.wall, base.cpu, 1000.0 * base.cpu / megapixels);
    std::printf(
        "image loader, 1 thread:    wall %7.3f s  cpu %7.3f s  (%.2f ms per megapixel, "
        "%.2f x faster)\n",
        fast.wall, fast.cpu, 1000.0 * fast.cpu / megapixels, base.cpu / fast.cpu);
    // Both ratios divide by the single-threaded imread medians: 6 s of wall time against a base of
    // 2 s print as 3.00. More jobs can lower the wall ratio while the processor ratio stays or
    // rises.
    std::printf("split extract train test:  wall %7.3f s  cpu %7.3f s  ratio wall %.2f cpu %.2f\n",
                s.wall, s.cpu, s.wall / base.wall, s.cpu / base.cpu);
    std::printf("crossval:                  wall %7.3f s  cpu %7.3f s  ratio wall %.2f cpu %.2f\n",
                cv.wall, cv.cpu, cv.wall / base.wall, cv.cpu / base.cpu);
    return 0;
}
