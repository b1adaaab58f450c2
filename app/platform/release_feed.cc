/*
 * Decides whether a feed reply offers a newer release. checkFeed parses the outer JSON, verifies
 * the signature over the bytes of the inner text, and only then parses that text as JSON of its
 * own. The version found there goes through compareVersions and the page through usablePage before
 * a release is handed out.
 */
#include "platform/release_feed.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_read.h"

namespace tvn {
namespace {

// Accepts only text that decodes to exactly size bytes: longer data does not fit the buffer and
// fails in the decoder, shorter data fails the length check.
std::optional<std::vector<unsigned char>> fromBase64(std::string_view text, size_t size) {
  std::vector<unsigned char> bytes(size);
  size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != size)
    return std::nullopt;
  return bytes;
}

// The digits flag demands a digit before each dot and at the end, so "", ".1", "1..2" and "1." all
// give none.
std::optional<std::vector<uint64_t>> numbers(std::string_view version) {
  std::vector<uint64_t> parts;
  uint64_t current = 0;
  bool digits = false;
  for (char c : version) {
    if (c >= '0' && c <= '9') {
      // Checked before multiplying, so a part never exceeds 1000000009 and cannot overflow.
      if (current > 100000000) return std::nullopt;
      current = current * 10 + uint64_t(c - '0');
      digits = true;
    } else if (c == '.' && digits) {
      parts.push_back(current);
      current = 0;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  parts.push_back(current);
  return parts;
}

// Only a plain https page is offered: the feed names what the browser opens.
bool usablePage(const std::string& page) {
  if (page.rfind("https://", 0) != 0 || page.size() <= 8) return false;
  for (unsigned char c : page)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

}  // namespace

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
  auto left = numbers(a), right = numbers(b);
  if (!left || !right) return std::nullopt;
  const size_t size = std::max(left->size(), right->size());
  // Padding is needed because vector comparison puts a prefix first: {1, 2} would sort below {1,
  // 2, 0}.
  left->resize(size, 0);
  right->resize(size, 0);
  if (*left < *right) return -1;
  if (*left > *right) return 1;
  return 0;
}

FeedCheck checkFeed(std::string_view reply, std::string_view publicKey,
                    std::string_view currentVersion) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return {FeedVerdict::badSignature, std::nullopt};
  auto object = nlohmann::json::parse(reply, nullptr, false);
  auto text = json::text(object, "release");
  auto signature = json::text(object, "signature");
  if (!text) return {FeedVerdict::malformed, std::nullopt};
  auto key = fromBase64(publicKey, crypto_sign_PUBLICKEYBYTES);
  auto signed_ = signature ? fromBase64(*signature, crypto_sign_BYTES) : std::nullopt;
  if (!key || !signed_ ||
      crypto_sign_verify_detached(signed_->data(),
                                  reinterpret_cast<const unsigned char*>(text->data()),
                                  text->size(), key->data()) != 0)
    return {FeedVerdict::badSignature, std::nullopt};
  auto release = nlohmann::json::parse(*text, nullptr, false);
  // A missing field becomes an empty string, which numbers or usablePage refuses, so it ends as
  // malformed. An unreadable currentVersion ends there too.
  Release found{json::text(release, "version").value_or(""),
                json::text(release, "page").value_or("")};
  auto order = compareVersions(found.version, currentVersion);
  if (!order || !usablePage(found.page)) return {FeedVerdict::malformed, std::nullopt};
  if (*order <= 0) return {FeedVerdict::notNewer, std::nullopt};
  return {FeedVerdict::newer, std::move(found)};
}

const char* to_string(FeedVerdict verdict) {
  switch (verdict) {
    case FeedVerdict::newer:
      return "newer";
    case FeedVerdict::notNewer:
      return "not newer";
    case FeedVerdict::badSignature:
      return "bad signature";
    case FeedVerdict::malformed:
      return "malformed";
  }
  return "malformed";
}

}  // namespace tvn
