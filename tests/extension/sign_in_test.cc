// Which server addresses may carry the token, and how API paths join them.
#include "sign_in.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tvn {
namespace {

TEST(SignInTest, TheTokenTravelsOnlyEncryptedOrToThisMachine) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://tavrin.example", true},
      {"HTTPS://tavrin.example:8443/base/", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.1.2.3", true},
      {"http://[::1]:8080/", true},
      {"http://tavrin.example", false},
      {"http://localhost:8080", false},
      {"http://10.0.0.1", false},
      {"http://[::ffff:8.8.8.8]/", false},
      {"https://user:secret@tavrin.example", false},
      {"https://user@tavrin.example", false},
      {"ftp://127.0.0.1", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"tavrin.example", false},
      {"", false},
  };
  for (const auto& [server, usable] : cases) {
    SCOPED_TRACE(server);
    EXPECT_EQ(SignIn::usableServer(server), usable);
  }
}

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
    EXPECT_EQ((SignIn{server, "t", ""}.url("api/v1/ai/edit")), url);
  }
}

}  // namespace
}  // namespace tvn
