// The shared sign-in file is trusted only as the application writes it: a regular file
// of the user's own, readable by nobody else, and small. Anything else is no sign-in.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "sign_in.h"

namespace tvn::testing {
namespace {

using nlohmann::json;

// The reply to "state" when no sign-in counts. The name stays present but empty, so comparing the
// whole reply also catches a name leaking out of a refused file.
const json kSignedOut = {{"signedIn", false}, {"name", ""}};

class SharedFileTest : public HostTest {
 protected:
  // A valid sign-in file's text, padded with spaces to `size` bytes when asked.
  static std::string validText(size_t size = 0) {
    std::string text =
        json{{"server", "https://tavrin.example"}, {"token", "t"}, {"name", "Ann"}}.dump();
    // JSON allows trailing white space, so padded text still parses and size alone decides. A size
    // below the text's length, such as the default 0, leaves it whole instead of cutting it.
    if (text.size() < size) text.resize(size, ' ');
    return text;
  }
};

struct KindCase {
  const char* what;
  // Puts the case's object at `file`, where nothing may stand yet: create_symlink and mkfifo fail
  // on a taken path.
  std::function<void(const std::filesystem::path& file)> make;
  bool signedIn;
};

TEST_F(SharedFileTest, OnlyAPrivateRegularFileOfTheUserIsRead) {
  const std::filesystem::path elsewhere = root() / "elsewhere.json";
  const std::vector<KindCase> cases = {
      {"owner only", [](const auto& file) { writeFile(file, validText(), 0600); }, true},
      {"owner read only", [](const auto& file) { writeFile(file, validText(), 0400); }, true},
      {"a symbolic link to a private file",
       [&](const auto& file) {
         // The target would be accepted if it stood at the shared path itself, so the link is the
         // one reason to refuse.
         writeFile(elsewhere, validText(), 0600);
         std::filesystem::create_symlink(elsewhere, file);
       },
       false},
      {"group-readable", [](const auto& file) { writeFile(file, validText(), 0640); }, false},
      {"readable by others", [](const auto& file) { writeFile(file, validText(), 0604); }, false},
      {"writable by the group", [](const auto& file) { writeFile(file, validText(), 0620); },
       false},
      {"exactly 64 KB",
       [](const auto& file) { writeFile(file, validText(SignIn::kMaxFile), 0600); }, true},
      {"one byte over 64 KB",
       [](const auto& file) { writeFile(file, validText(SignIn::kMaxFile + 1), 0600); }, false},
      {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, false},
      // Nobody writes to it: a host that opened it waiting for a writer would never answer.
      {"a named pipe", [](const auto& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the last case left, be it a file, folder, pipe or link; a missing path is no
    // error. A link is removed itself, not followed to its target.
    std::filesystem::remove_all(sharedFile());
    c.make(sharedFile());
    const json expected = c.signedIn ? json{{"signedIn", true}, {"name", "Ann"}} : kSignedOut;
    EXPECT_EQ(send({{"type", "state"}}), expected);
  }
}

TEST_F(SharedFileTest, AFileOfAnotherUserIsNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  writeFile(sharedFile(), validText(), 0600);
  // Text and mode stay those of an accepted file, leaving the owner as the only difference.
  ASSERT_EQ(chown(sharedFile().c_str(), 65534, 65534), 0);
  EXPECT_EQ(send({{"type", "state"}}), kSignedOut);
}

TEST_F(SharedFileTest, ARefusedFileSignsEditsOut) {
  signIn();
  // `add` keeps the mode bits already set, so group read is all that changes in the file.
  std::filesystem::permissions(sharedFile(), std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(send({{"type", "edit"}, {"action", "fix"}, {"text", "hello"}}),
            (json{{"ok", false}, {"code", "signed_out"}, {"message", ""}}));
  EXPECT_EQ(send({{"type", "outcome"}, {"event", 1}, {"outcome", "accepted"}}),
            (json{{"ok", false}}));
  // The error replies alone would not show that nothing was sent, so the server's side is checked
  // too.
  EXPECT_TRUE(requestsTo("/api/v1/ai/edit").empty());
  EXPECT_TRUE(requestsTo("/api/v1/ai/events/1").empty());
}

TEST_F(SharedFileTest, WithoutTheGroupFolderThereIsNoSignIn) {
  std::filesystem::remove_all(groupFolder());
  EXPECT_EQ(send({{"type", "state"}}), kSignedOut);
}

}  // namespace
}  // namespace tvn::testing
