#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

#include "SampleStyle.h"

class CPrng;
class CPhotoLibrary;
class CFontSet;

// The one design of a spam campaign: every image of the campaign is a variant of it.
struct SpamTemplate {
    SampleStyle style = SampleStyle::kA;
    int category = 1;  // 1..6, the kind of offer
    int family = 0;    // which of the style's template families
    cv::Size size;
    std::uint64_t seed = 0;  // the draws of its layout, text, colours and obfuscations
};

constexpr int kTemplateFamilies = 3;  // per style

// "a-offer-sheet", "b-coupon", ...: what sources.csv records for a spam image.
std::string TemplateFamilyName(SampleStyle style, int family);

SpamTemplate DrawTemplate(CPrng& prng, SampleStyle style, int category);

// The template's picture, the same for the same template; `photo` receives the source of a
// photograph drawn into it (empty when none).
cv::Mat PaintTemplate(const SpamTemplate& design, const CPhotoLibrary& photos,
                      const CFontSet& fonts, std::string& photo);
