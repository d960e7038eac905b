/*
 * Converts between the styles and their one-letter names; ParseStyle accepts only lower case.
 */
#include "SampleStyle.h"

const char* StyleName(SampleStyle style) {
    return style == SampleStyle::kA ? "a" : "b";
}

std::optional<SampleStyle> ParseStyle(std::string_view name) {
    if (name == "a") return SampleStyle::kA;
    if (name == "b") return SampleStyle::kB;
    return std::nullopt;
}
