#pragma once
#include <opencv2/core.hpp>

class CPrng;
class CPhotoLibrary;
class CFontSet;

// One spam image of a category (1..6) as mail spam looked: lines of offer text on flat or
// graded backgrounds with boxes and borders, sometimes a small product picture, sometimes a
// photo carrying a text band, and the obfuscations of the time.
cv::Mat PaintSpam(int category, CPrng& prng, const CPhotoLibrary& photos, const CFontSet& fonts);
