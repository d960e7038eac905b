#pragma once
#include <opencv2/core.hpp>
#include <string>

class CPrng;
class CPhotoLibrary;
class CFontSet;

// A photograph of `size` from the library, or a painted landscape when it holds none; `source`
// receives the photograph's name ("painted landscape" for the stand-in).
cv::Mat TakePhoto(CPrng& prng, const CPhotoLibrary& photos, cv::Size size,
                  std::string* source = nullptr);

// A soft, noisy landscape: the stand-in for photographs when none are installed.
cv::Mat PaintLandscape(CPrng& prng, cv::Size size);

// Normal pictures that are no photographs.
cv::Mat PaintChart(CPrng& prng, cv::Size size, const CFontSet& fonts);
cv::Mat PaintDesktop(CPrng& prng, cv::Size size, const CFontSet& fonts);
cv::Mat PaintCartoon(CPrng& prng, cv::Size size);
