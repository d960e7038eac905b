#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// Standard base64 (RFC 4648) with padding.
std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);

}  // namespace zv
