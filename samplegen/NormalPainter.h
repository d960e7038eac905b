#pragma once
#include <opencv2/core.hpp>

class CPrng;
class CPhotoLibrary;
class CFontSet;

// One normal image: mostly photographs (some with a caption or a camera's date stamp), and some
// charts, desktop screenshots and cartoons.
cv::Mat PaintNormal(CPrng& prng, const CPhotoLibrary& photos, const CFontSet& fonts);
