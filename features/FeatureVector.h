#pragma once
#include <vector>

#include "features/FeatureKind.h"

// Feature vector of one histogram of binCount values: for colour the values sorted from the
// largest down, for gradient the values in bin order; either cut to FEATURE_DIM values. When
// out is given, it receives FEATURE_DIM floats: the vector's values, then zeros should the
// histogram be shorter.
std::vector<double> MakeFeatureVector(int binCount, FeatureKind kind, const double* hist,
                                      float* out = nullptr);
