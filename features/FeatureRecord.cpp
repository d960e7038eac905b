/*
 * Writes feature records as text in a fixed number format; both overloads share one template,
 * which formats value by value.
 */
#include "features/FeatureRecord.h"

#include <cstring>

std::string FormatFeatureValue(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%5.4e", value);
    std::string result(text);
    // The C library writes at least two exponent digits; the files have always had three.
    const std::size_t e = result.find('e');
    // Infinities and NaNs print without an 'e' and are returned as they are.
    if (e == std::string::npos || e + 2 > result.size()) return result;
    // Skips the 'e' and the sign: 2.5000e-01 has two digits here and becomes 2.5000e-001, while
    // e-100 stays.
    const std::size_t digits = result.size() - (e + 2);
    if (digits < 3) result.insert(e + 2, 3 - digits, '0');
    return result;
}

namespace {

template <typename T>
void WriteRecord(std::FILE* file, int index, int label, const T* values, int count) {
    if (file == nullptr) return;
    std::fprintf(file, "%4d %2d\n", index, label);
    // Null values still produce the header line and an empty value line.
    for (int i = 0; i < count && values != nullptr; ++i) {
        const std::string text = FormatFeatureValue(static_cast<double>(values[i]));
        std::fputs(text.c_str(), file);
        std::fputs("  ", file);
    }
    std::fputs("\n", file);
}

}  // namespace

void WriteFeatureRecord(std::FILE* file, int index, int label, const double* values, int count) {
    WriteRecord(file, index, label, values, count);
}

void WriteFeatureRecord(std::FILE* file, int index, int label, const float* values, int count) {
    WriteRecord(file, index, label, values, count);
}
