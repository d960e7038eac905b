#pragma once

// The two feature kinds; the value indexes every pair in the system (accumulators, feature
// matrices, trees, file letters).
enum FeatureKind { kColorFeature = 0, kGradientFeature = 1 };

constexpr int kFeatureKinds = 2;

// Length of a feature vector of either kind.
constexpr int FEATURE_DIM = 64;

// Letter of the kind in the feature file names: C for colour, G for gradient.
constexpr char FeatureLetter(int kind) {
    return kind == kColorFeature ? 'C' : 'G';
}
