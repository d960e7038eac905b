#pragma once
#include <cstdint>
#include <string>

namespace zv {

// Writes `count` labelled JPEGs into `folder`: every other one spam-like ("<1..6>_adNNNNN.jpg",
// text-heavy), the others normal-like ("zzz_photoNNNNN.jpg"). Deterministic for a given seed.
// Returns false when an image cannot be written.
bool WriteSampleFolder(const std::string& folder, int count, int width, int height, std::uint32_t seed = 1);

}  // namespace zv
