#pragma once
#include <opencv2/core.hpp>
#include <string>

class CPrng;
class CPhotoLibrary;
class CFontSet;

// One normal image of `size`: half of them photographs (some with a caption or a camera's date
// stamp), the rest pictures that carry text as mail does (documents, listings, charts,
// receipts, memes, cards) and a few desktops and cartoons. `source` receives the photograph it
// was cut from, or what painted it ("painted chart").
cv::Mat PaintNormal(CPrng& prng, cv::Size size, const CPhotoLibrary& photos,
                    const CFontSet& fonts, std::string& source);
