// SHA-256 and base64, for the page's own content-security hashes and its
// embedded picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravex::kit {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

// Standard base64 with "=" padding.
std::string Base64(std::string_view bytes);

}  // namespace dravex::kit
