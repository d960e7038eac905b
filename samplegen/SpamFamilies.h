#pragma once
#include <QImage>
#include <string>

class CPrng;
class CPhotoLibrary;
class CFontSet;

// The template families, three per style, each painting one design of `size` from `prng`.
// Style a: an offer sheet, a photograph with a text band, a web banner with a button.
QImage PaintOfferSheet(int category, QSize size, CPrng& prng, const CPhotoLibrary& photos,
                       const CFontSet& fonts, std::string& photo);
QImage PaintPhotoBand(int category, QSize size, CPrng& prng, const CPhotoLibrary& photos,
                      const CFontSet& fonts, std::string& photo);
QImage PaintWebBanner(int category, QSize size, CPrng& prng, const CFontSet& fonts);
// Style b: a clip-out coupon with a price badge, a fake alert window, stacked strips.
QImage PaintCoupon(int category, QSize size, CPrng& prng, const CFontSet& fonts);
QImage PaintAlertWindow(int category, QSize size, CPrng& prng, const CPhotoLibrary& photos,
                        const CFontSet& fonts, std::string& photo);
QImage PaintStrips(int category, QSize size, CPrng& prng, const CFontSet& fonts);
