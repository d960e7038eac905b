#include "SpamTemplate.h"

#include <array>

#include "ImageConvert.h"
#include "Obfuscation.h"
#include "Prng.h"
#include "SampleShape.h"
#include "SpamFamilies.h"

namespace {

// The positions must match the case numbers in PaintFamily, or images get recorded under another
// family's name.
const std::array<const char*, kTemplateFamilies> kFamiliesA = {"offer-sheet", "photo-band",
                                                               "web-banner"};
const std::array<const char*, kTemplateFamilies> kFamiliesB = {"coupon", "alert-window",
                                                               "strips"};

// Family 2 and numbers outside the range take the default branch.
QImage PaintFamily(const SpamTemplate& design, CPrng& prng, const CPhotoLibrary& photos,
                   const CFontSet& fonts, std::string& photo) {
    const QSize size(design.size.width, design.size.height);
    const int category = design.category;
    if (design.style == SampleStyle::kA) {
        switch (design.family) {
            case 0:
                return PaintOfferSheet(category, size, prng, photos, fonts, photo);
            case 1:
                return PaintPhotoBand(category, size, prng, photos, fonts, photo);
            default:
                return PaintWebBanner(category, size, prng, fonts);
        }
    }
    switch (design.family) {
        case 0:
            return PaintCoupon(category, size, prng, fonts);
        case 1:
            return PaintAlertWindow(category, size, prng, photos, fonts, photo);
        default:
            return PaintStrips(category, size, prng, fonts);
    }
}

}  // namespace

std::string TemplateFamilyName(SampleStyle style, int family) {
    const auto& names = style == SampleStyle::kA ? kFamiliesA : kFamiliesB;
    // at() throws std::out_of_range for a family outside 0 to 2; a negative one becomes a huge
    // index and throws too.
    return std::string(StyleName(style)) + "-" + names.at(static_cast<std::size_t>(family));
}

SpamTemplate DrawTemplate(CPrng& prng, SampleStyle style, int category) {
    SpamTemplate design;
    design.style = style;
    design.category = category;
    const int kind = prng.Below(100);  // photographs carry fewer offers than painted sheets
    // 0 to 49 gives family 0, 50 to 71 family 1 and 72 to 99 family 2: shares of 50, 22 and 28
    // percent.
    design.family = kind < 50 ? 0 : kind < 72 ? 1 : 2;
    design.size = DrawShape(prng);
    design.seed = prng.Next();
    return design;
}

cv::Mat PaintTemplate(const SpamTemplate& design, const CPhotoLibrary& photos,
                      const CFontSet& fonts, std::string& photo) {
    CPrng prng(design.seed);
    // Has to come before painting, because PaintAlertWindow reads an empty string as "no
    // photograph yet".
    photo.clear();
    cv::Mat image = ToMat(PaintFamily(design, prng, photos, fonts, photo));
    // Some campaigns send clean pictures, others pile trick upon trick.
    Obfuscate(image, prng, prng.Between(0, photo.empty() ? 60 : 30), design.style);
    return image;
}
