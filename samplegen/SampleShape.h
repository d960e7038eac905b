#pragma once
#include <opencv2/core.hpp>

class CPrng;

// One distribution of size, shape and JPEG quality for every image, spam or normal: what a
// spammer sends and what a photographer, a screenshot or a scanner sends overlap in all three,
// so a filter has to look at the pixels to tell them apart.

// Width 200..1024, height 150..1024, at most 1024 x 768 pixels: camera shapes, odd crops,
// screenshot and banner shapes.
cv::Size DrawShape(CPrng& prng);
// 45..95, most between 70 and 95.
int DrawQuality(CPrng& prng);
