#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "SampleStyle.h"

// What to generate: `count` labelled images and their document in `folder`.
struct SampleOptions {
    std::filesystem::path folder;
    int count = 600;
    std::uint64_t seed = 1;
    std::filesystem::path photos;  // empty: the installed photograph packages of the style
    bool usePhotos = true;         // false: painted landscapes stand in for photographs
    SampleStyle style = SampleStyle::kA;
};

struct SampleSummary {
    int spam = 0;
    int normal = 0;
    int unlabelled = 0;
    int photos = 0;  // photographs the normal images were cut from; 0 when painted instead
    int campaigns = 0;
    std::vector<std::string> missing;  // photograph sources of the style not installed here
    std::filesystem::path document;
};

// Creates a QGuiApplication for font rendering when the process has none: without a display,
// and with a font database that holds only the fonts the generator adds, so that the fonts
// and font settings of the machine change no image.
void EnsureGuiApplication();

// Writes the images, "sources.csv" (file,source,campaign: the photograph or painter of each
// image and the campaign of each spam image) and, last, the ".zvn" document named after the
// folder; deterministic for a seed and a style.
// Returns false with a reason when a font file of the style is missing (naming its package),
// the photo folder given holds no photos or a file cannot be written.
bool GenerateSamples(const SampleOptions& options, SampleSummary& summary, std::string& error);

// The file name of image `index` for a label: "<1..6><offer>_NNNNN.jpg", "zzz_image_NNNNN.jpg"
// or, unlabelled, "new_NNNNN.jpg".
std::string SampleFileName(int label, int index);
