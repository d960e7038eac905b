#include "features/FeatureVector.h"

#include <algorithm>
#include <functional>

std::vector<double> MakeFeatureVector(int binCount, FeatureKind kind, const double* hist,
                                      float* out) {
    // The row is built at its final size: a training set keeps one per image and kind.
    const std::size_t size =
        hist != nullptr && binCount > 0 ? std::min<std::size_t>(binCount, FEATURE_DIM) : 0;
    std::vector<double> values(size);
    if (size > 0 && kind == kColorFeature)
        std::partial_sort_copy(hist, hist + binCount, values.begin(), values.end(),
                               std::greater<double>());
    else if (size > 0)
        std::copy(hist, hist + size, values.begin());
    if (out != nullptr) {
        for (int i = 0; i < FEATURE_DIM; ++i)
            out[i] = i < static_cast<int>(values.size()) ? static_cast<float>(values[i]) : 0.0f;
    }
    return values;
}
