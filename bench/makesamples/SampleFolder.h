#pragma once
#include <cstdint>
#include <string>

namespace zv {

// Writes `count` labelled JPEGs into `folder`: every other one spam ("<1..6>_adNNNNN.jpg", mostly
// text-heavy adverts), the others normal ("zzz_photoNNNNN.jpg", mostly photo-like), with a share
// of look-alikes in each class. Deterministic for a given seed.
// Returns false when an image cannot be written.
bool WriteSampleFolder(const std::string& folder, int count, int width, int height,
                       std::uint32_t seed = 1);

}  // namespace zv
