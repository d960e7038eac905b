#pragma once
#include <opencv2/core.hpp>

class CPrng;

// The tricks that image spam used against filters, each applied in place to a BGR image.
void AddSpeckle(cv::Mat& image, CPrng& prng, double share);
void AddRandomLines(cv::Mat& image, CPrng& prng, int count);
void RotateSlightly(cv::Mat& image, CPrng& prng, double maxDegrees);
void MakeWavy(cv::Mat& image, CPrng& prng);
// Few colours, as a GIF turned into a JPEG: levels per channel, with ordered dithering.
void ReducePalette(cv::Mat& image, CPrng& prng);

// Applies a random selection of the above; `strength` 0..100 scales how many.
void Obfuscate(cv::Mat& image, CPrng& prng, int strength);
