// The browser manifests that the build makes for the host: they name the built program
// by its absolute path and list exactly the extensions that info.json allows.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace tvn::testing {
namespace {

nlohmann::json manifest(const char* browser, const std::string& hostName) {
  const auto path = std::filesystem::path(TVN_BIN_TAVRIN_EXTENSION_HOST).parent_path() /
                    "native-messaging" / browser / (hostName + ".json");
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  return nlohmann::json::parse(in, nullptr, false);
}

TEST(ManifestTest, EachBrowserGetsTheProgramAndExactlyTheAllowedExtensions) {
  const InfoIds ids = InfoIds::read();
  const nlohmann::json firefox = manifest("firefox", ids.hostName);
  const nlohmann::json chromium = manifest("chromium", ids.hostName);
  for (const auto& m : {firefox, chromium}) {
    ASSERT_TRUE(m.is_object());
    EXPECT_EQ(m["name"], ids.hostName);
    EXPECT_EQ(m["type"], "stdio");
    EXPECT_EQ(m["path"], TVN_BIN_TAVRIN_EXTENSION_HOST);
    EXPECT_TRUE(std::filesystem::path(m["path"].get<std::string>()).is_absolute());
    EXPECT_TRUE(m["description"].is_string());
  }
  EXPECT_EQ(firefox["allowed_extensions"], ids.firefoxIds);
  EXPECT_FALSE(firefox.contains("allowed_origins"));
  EXPECT_EQ(chromium["allowed_origins"], ids.chromiumOrigins);
  EXPECT_FALSE(chromium.contains("allowed_extensions"));
}

}  // namespace
}  // namespace tvn::testing
