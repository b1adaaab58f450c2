// Standard Base64 (RFC 4648 alphabet, padded, no line breaks) for the bytes the store hands
// to the editor page.
#pragma once

#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvn {

std::string base64Encode(std::span<const std::uint8_t> bytes);
// Standard Base64 to bytes; nothing when the text is not strictly that.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace tvn
