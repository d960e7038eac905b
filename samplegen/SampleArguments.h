#pragma once
#include <optional>

#include "SampleGenerator.h"

struct SampleArguments {
    SampleOptions options;
    bool help = false;
    bool version = false;
};

// Parses OUTDIR [--count N] [--seed S] [--style a|b] [--photos DIR | --no-photos] [--help]
// [--version].
std::optional<SampleArguments> ParseSampleArguments(int argc, const char* const* argv,
                                                    std::string& error);
const char* SampleUsageText();
