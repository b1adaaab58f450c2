// Which server addresses may carry the token, and how API paths join them.
#include "sign_in.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/token_addresses.h"

namespace tvn {
namespace {

TEST(SignInTest, TheTokenTravelsOnlyEncryptedOrToThisMachine) {
  // A failed EXPECT lets the loop go on, so `<< server` is what tells which address of the shared
  // table it was.
  for (const auto& [server, usable] : testing::tokenAddresses()) {
    EXPECT_EQ(SignIn::usableServer(server), usable) << server;
  }
  // And spellings that only the host reads this way.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"HTTPS://tavrin.example:8443/base/", true},
      {"https://", false},
      {"tavrin.example", false},
  };
  for (const auto& [server, usable] : cases) {
    EXPECT_EQ(SignIn::usableServer(server), usable) << server;
  }
}

// The path is passed without a leading slash. A query and fragment of the server's address are
// dropped: "/a?q=1#f" becomes "/a/api/v1/ai/edit", with nothing glued on behind "#f".
TEST(SignInTest, PathsJoinTheServersPathWithOneSlash) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://tavrin.example", "https://tavrin.example/api/v1/ai/edit"},
      {"https://tavrin.example/", "https://tavrin.example/api/v1/ai/edit"},
      {"https://tavrin.example/base", "https://tavrin.example/base/api/v1/ai/edit"},
      {"https://tavrin.example/base/", "https://tavrin.example/base/api/v1/ai/edit"},
      {"https://tavrin.example:8443/a?q=1#f", "https://tavrin.example:8443/a/api/v1/ai/edit"},
      {"http://[::1]:8080/", "http://[::1]:8080/api/v1/ai/edit"},
  };
  for (const auto& [server, url] : cases) {
    SCOPED_TRACE(server);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((SignIn{server, "t", ""}.url("api/v1/ai/edit")), url);
  }
}

}  // namespace
}  // namespace tvn
