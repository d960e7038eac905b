#pragma once
#include <cstdio>
#include <string>

// One value of a feature file: "%5.4e" with the exponent always signed and 3 digits wide,
// e.g. 0.0000e+000 and 2.5000e-001.
std::string FormatFeatureValue(double value);

// One record of a feature file: "%4d %2d\n" with index and label, then every value followed by
// two spaces, then "\n". Nothing is written to a null file.
void WriteFeatureRecord(std::FILE* file, int index, int label, const double* values, int count);
// The same for float values, each widened to double for printing.
void WriteFeatureRecord(std::FILE* file, int index, int label, const float* values, int count);
