#pragma once
#include <optional>
#include <string_view>

// Two families of sample sets that share no spam template, font, palette, obfuscation or
// photograph: a filter trained on one can be tested on the other.
enum class SampleStyle { kA, kB };

const char* StyleName(SampleStyle style);  // "a" or "b"
std::optional<SampleStyle> ParseStyle(std::string_view name);
