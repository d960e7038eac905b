#include "features/FeatureVector.h"

#include <algorithm>
#include <functional>

std::vector<double> MakeFeatureVector(int binCount, FeatureKind kind, const double* hist,
                                      float* out) {
    std::vector<double> values;
    if (hist != nullptr && binCount > 0) values.assign(hist, hist + binCount);
    if (kind == kColorFeature) {
        // Only the leading values survive, so a partial sort gives the same vector.
        const auto keep = values.begin() + std::min<std::size_t>(values.size(), FEATURE_DIM);
        std::partial_sort(values.begin(), keep, values.end(), std::greater<double>());
    }
    if (values.size() > static_cast<std::size_t>(FEATURE_DIM)) values.resize(FEATURE_DIM);
    if (out != nullptr) {
        for (int i = 0; i < FEATURE_DIM; ++i)
            out[i] = i < static_cast<int>(values.size()) ? static_cast<float>(values[i]) : 0.0f;
    }
    return values;
}
