// Standard Base64 (RFC 4648 alphabet, padded, no line breaks) for the bytes the store hands
// to the editor page.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tvn {

std::string base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace tvn
