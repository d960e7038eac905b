#pragma once

#include "features/CpuFeatures.h"

// Orientation code of each of n gradients (dx[i], dy[i]) of an 8-bit image's 3 x 3 Sobel
// derivatives: the code of EdgeOrientationCode when the sum of squares exceeds squareLimit
// (see CEdgeMagnitudeTest), kNotEdgeCode otherwise. Returns the number of edges.
// level picks the instructions (at most CpuSimdLevel()); every level gives the same codes.
int EdgeRowCodes(const short* dx, const short* dy, int n, int squareLimit, unsigned char* codes,
                 SimdLevel level);

// Three rows of an 8-bit grey image of the given width: the row and its upper and lower
// neighbours (the row itself at the image's top or bottom edge, which replicates the border).
struct SobelRows {
    const unsigned char* above;
    const unsigned char* row;
    const unsigned char* below;
    int width;
};

// EdgeRowCodes for columns [x0, x0 + n) of the row's 3 x 3 Sobel derivatives, taken with the
// border replicated (as cv::Sobel with cv::BORDER_REPLICATE gives them); codes[i] is column
// x0 + i.
int SobelRowCodes(const SobelRows& rows, int x0, int n, int squareLimit, unsigned char* codes,
                  SimdLevel level);
