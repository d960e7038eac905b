#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "SampleStyle.h"

// A picture that normal images are cut from, in a Debian package that the set-up installs.
struct PhotoSource {
    std::string name;     // "package/picture", as sources.csv records it
    std::string package;  // the Debian package, named when it is missing
    std::filesystem::path path;  // a file, or a folder of one picture in several sizes
    SampleStyle style;
};

// Every source of a style, in a fixed order; the two styles share none.
std::vector<PhotoSource> PhotoSourcesOf(SampleStyle style);

// The file to read for a source: the file itself, or for a folder of sizes the widest landscape
// file no wider than 2560 pixels (else the narrowest). Empty when none is installed.
std::filesystem::path SourceFile(const PhotoSource& source);
