#pragma once
#include <opencv2/core.hpp>
#include <string>

class CPrng;
class CPhotoLibrary;
class CFontSet;

// Normal pictures that carry text as real mail does. Each fills `size`.

// A page of a letter or minutes in a word processor's window.
cv::Mat PaintDocument(CPrng& prng, cv::Size size, const CFontSet& fonts);
// A terminal or an editor with a listing.
cv::Mat PaintListing(CPrng& prng, cv::Size size, const CFontSet& fonts);
// A till receipt laid on a scanner, slightly turned, grey and grainy.
cv::Mat PaintReceipt(CPrng& prng, cv::Size size, const CFontSet& fonts);
// A photograph with a joke in outlined capitals above and below; `source` gets its photo.
cv::Mat PaintMeme(CPrng& prng, cv::Size size, const CPhotoLibrary& photos, const CFontSet& fonts,
                  std::string& source);
// A greeting card: a photograph or a soft ground in a frame, with a greeting.
cv::Mat PaintCard(CPrng& prng, cv::Size size, const CPhotoLibrary& photos, const CFontSet& fonts,
                  std::string& source);
