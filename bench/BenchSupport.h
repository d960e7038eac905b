/*
 * Supplies the benchmarks with sample images and a clock. SampleFolder returns the path of a
 * finished folder, or an empty string when generation fails, so test the path before handing it to
 * FolderImages. Seconds times a single call, and Median reduces repeated timings to one figure.
 */
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "samplegen/SampleGenerator.h"

namespace zv::bench {

// A folder of zorvane-samples images (seed 1, the installed photos) under the temporary
// directory, made once and reused by later runs: the material every figure is measured on.
inline std::string SampleFolder(const std::string& name, int count) {
    const auto folder = std::filesystem::temp_directory_path() / name;
    const auto done = folder / ".complete";
    // The marker depends on the name alone: another count under the same name still gets the old
    // images, so a new count needs a new name.
    if (!std::filesystem::exists(done)) {
        std::filesystem::remove_all(folder);
        std::fprintf(stderr, "generating %d sample images in %s ...\n", count, folder.c_str());
        SampleOptions options;
        options.folder = folder;
        options.count = count;
        SampleSummary summary;
        std::string error;
        if (!GenerateSamples(options, summary, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return {};
        }
        // Written last, so an interrupted or failed generation leaves no marker and the next call
        // starts over from an empty folder.
        std::FILE* marker = std::fopen(done.c_str(), "w");
        if (marker) std::fclose(marker);
    }
    return folder.string();
}

inline std::vector<std::string> FolderImages(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".jpg") paths.push_back(entry.path().string());
    // Directory order is unspecified; sorting gives each run the same sequence.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Wall-clock seconds of one call.
template <typename F>
double Seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace zv::bench
