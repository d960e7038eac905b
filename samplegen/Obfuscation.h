#pragma once
#include <opencv2/core.hpp>

#include "SampleStyle.h"

class CPrng;

// The tricks that image spam used against filters, each applied in place to a BGR image.
void AddSpeckle(cv::Mat& image, CPrng& prng, double share);
void AddRandomLines(cv::Mat& image, CPrng& prng, int count);
void RotateSlightly(cv::Mat& image, CPrng& prng, double maxDegrees);
void MakeWavy(cv::Mat& image, CPrng& prng);
// Few colours, as a GIF turned into a JPEG: levels per channel, with ordered dithering.
void ReducePalette(cv::Mat& image, CPrng& prng);

// Horizontal slices shifted sideways against each other, as a cut-up picture.
void ShiftSlices(cv::Mat& image, CPrng& prng);
// A faint grid or dotted lattice laid over the whole image.
void OverlayGrid(cv::Mat& image, CPrng& prng);
// Fine coloured grain over every pixel, of a standard deviation between `low` and `high`.
void AddGrain(cv::Mat& image, CPrng& prng, double low = 4.0, double high = 12.0);

// Applies a random selection of the style's tricks; `strength` 0..100 scales how many.
// Style a: speckle, stray lines, slight rotation, few colours; style b: waves, shifted slices,
// a grid, grain.
void Obfuscate(cv::Mat& image, CPrng& prng, int strength, SampleStyle style);
