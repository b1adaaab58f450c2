// An Ed25519 key made for one test, to sign release feeds the way a release would be signed.
// Include as "../common/signing_key.h".
#pragma once

#include <sodium.h>

#include <string>

#include <nlohmann/json.hpp>

namespace tvn::testing {

inline std::string base64(const unsigned char* bytes, size_t size) {
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.find('\0'));
  return out;
}

struct SigningKey {
  unsigned char pub[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret[crypto_sign_SECRETKEYBYTES];

  SigningKey() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    crypto_sign_keypair(pub, secret);
  }
  std::string publicText() const { return base64(pub, sizeof pub); }
  std::string sign(const std::string& text) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), secret);
    return base64(signature, sizeof signature);
  }
  // A whole feed reply for a release: {"release": TEXT, "signature": ...}.
  nlohmann::json feed(const std::string& version, const std::string& page) const {
    std::string text = nlohmann::json{{"version", version}, {"page", page}}.dump();
    return {{"release", text}, {"signature", sign(text)}};
  }
};

}  // namespace tvn::testing
