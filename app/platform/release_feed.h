// The release feed the updater reads: a signed description of the newest release. The reply
// is {"release": TEXT, "signature": BASE64}, where TEXT is the JSON {"version", "page"} and
// the signature is Ed25519 over TEXT's exact bytes. Nothing in TEXT is believed before the
// signature verifies with the key this build carries. Pure functions; no network here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvn {

struct Release {
  std::string version;  // dotted numbers, "1.4.2"
  std::string page;     // the https page where the release can be downloaded
  bool operator==(const Release&) const = default;
};

enum class FeedVerdict {
  newer,         // a signed release newer than the running one
  notNewer,      // signed, but the same version or an older one
  badSignature,  // the signature is missing, malformed or made with another key
  malformed,     // not a feed, or its signed text is not a usable release
};

struct FeedCheck {
  FeedVerdict verdict = FeedVerdict::malformed;
  std::optional<Release> release;  // only with newer
};

// Judges a feed reply against the base64 Ed25519 public key and the running version.
FeedCheck checkFeed(std::string_view reply, std::string_view publicKey,
                    std::string_view currentVersion);

// Compares dotted version numbers numerically ("1.10" > "1.9"; "1.2" == "1.2.0"). None when
// either is not dotted decimal numbers.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

const char* to_string(FeedVerdict verdict);

}  // namespace tvn
