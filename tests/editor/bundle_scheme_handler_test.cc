#include "editor/bundle_scheme_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../gui/gui_support.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

// An editor folder of the test's own: the fixture page, one file per content type, a
// folder, and symbolic links that stay inside or lead out.
class BundleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::path(g_dir_make_tmp("tvn-bundle-XXXXXX", nullptr));
    root_ = base_ / "editor";
    fs::create_directories(root_ / "sub");
    // The page itself needs these two from the fixture; the live test waits for it to become
    // ready.
    for (const char* name : {"index.html", "app.js"}) {
      fs::copy_file(fs::path(test::fixtureRoot()) / name, root_ / name);
    }
    for (const char* name : {"style.css", "data.json", "font.woff2", "font.woff", "pic.svg",
                             "pic.png", "LOGO.PNG", "notes.txt", "noextension", "sub/inner.js"}) {
      // Each file holds its own name, so the text that comes back tells which file was served,
      // even through a link.
      std::ofstream(root_ / name) << "content of " << name;
    }
    std::ofstream(root_ / "empty.js");
    // One level above the served folder, so "../secret.txt" names a file that exists and its
    // refusal is not just a missing file.
    std::ofstream(base_ / "secret.txt") << "outside";
    fs::create_symlink(base_ / "secret.txt", root_ / "escape.txt");
    // A relative target is read from the link's own folder, so this leads to root_/sub/inner.js.
    fs::create_symlink("sub/inner.js", root_ / "inside.js");
  }
  // remove_all deletes the links themselves and does not follow them.
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_, root_;
};

TEST_F(BundleFolder, ResolvesOnlyRegularFilesInsideTheFolder) {
  APIProxy unused("http://127.0.0.1:9");
  BundleSchemeHandler files(root_.string(), unused);
  // resolve answers with links followed, and the temporary folder may itself lie behind a link, so
  // the expected prefix has to be canonical too.
  auto real = fs::canonical(root_).string();
  EXPECT_EQ(files.resolve("/"), real + "/index.html");
  EXPECT_EQ(files.resolve(""), real + "/index.html");
  EXPECT_EQ(files.resolve("/inside.js"), real + "/sub/inner.js");
  EXPECT_EQ(files.resolve("/escape.txt"), std::nullopt);  // a link that leads out
  EXPECT_EQ(files.resolve("/../secret.txt"), std::nullopt);
  EXPECT_EQ(files.resolve("/sub"), std::nullopt);  // a folder
  EXPECT_EQ(files.resolve("/missing.js"), std::nullopt);
}

TEST(BundleSchemeHandler, DecodesPathsAndRefusesEncodedSeparatorsAndNul) {
  EXPECT_EQ(BundleSchemeHandler::decodedPath("/a%20b.js"), "/a b.js");
  EXPECT_EQ(BundleSchemeHandler::decodedPath("/"), "/");
  // Encoded slashes in either case, a backslash, a NUL, dot segments and a broken escape are
  // refused; an encoded ".." counts the same as a plain one.
  for (const char* refused :
       {"/a%2Fb", "/a%2fb", "/a%5Cb", "/a%00.js", "/%2e%2e/x", "/./x", "/a/../x", "/bad%zz"}) {
    EXPECT_EQ(BundleSchemeHandler::decodedPath(refused), std::nullopt) << refused;
  }
}

TEST(BundleSchemeHandler, ContentTypesByExtension) {
  struct Case {
    const char *name, *type;
  };
  // "A.PNG" shows that case does not matter, and "sub.d/noextension" that a dot in a folder's name
  // is not taken for an extension.
  for (auto c :
       {Case{"a.html", "text/html; charset=utf-8"}, Case{"a.js", "text/javascript; charset=utf-8"},
        Case{"a.css", "text/css; charset=utf-8"}, Case{"a.woff2", "font/woff2"},
        Case{"a.woff", "font/woff"}, Case{"a.json", "application/json"},
        Case{"a.svg", "image/svg+xml"}, Case{"a.png", "image/png"}, Case{"A.PNG", "image/png"},
        Case{"a.txt", "application/octet-stream"},
        Case{"sub.d/noextension", "application/octet-stream"}}) {
    EXPECT_STREQ(BundleSchemeHandler::contentType(c.name), c.type) << c.name;
  }
}

// What the page sees of one fetch: status, the two headers and the text, or the failure.
Json fetched(test::ShownEditor& editor, const std::string& address) {
  auto seen = editor.eval(
      "fetch(u).then(async r => ({status: r.status, type: r.headers.get('content-type'), "
      "length: r.headers.get('content-length'), text: await r.text()}))"
      ".catch(e => ({failed: String(e)}))",
      {{"u", address}});
  return seen.value_or(Json());
}

TEST_F(BundleFolder, ServesTheEditorFolderThroughTheScheme) {
  auto setup = test::fixtureSetup();
  setup.editorRoot = root_.string();
  test::ShownEditor editor(setup);
  ASSERT_TRUE(editor.waitReady());

  auto css = fetched(editor, "tvn-app://editor/style.css");
  EXPECT_EQ(css["status"], 200);
  EXPECT_EQ(css["type"], "text/css; charset=utf-8");
  // 20 bytes: 11 for "content of " and 9 for "style.css".
  EXPECT_EQ(css["length"], std::to_string(std::string("content of style.css").size()));
  EXPECT_EQ(css["text"], "content of style.css");

  EXPECT_EQ(fetched(editor, "tvn-app://editor/LOGO.PNG")["type"], "image/png");
  EXPECT_EQ(fetched(editor, "tvn-app://editor/notes.txt")["type"], "application/octet-stream");
  EXPECT_EQ(fetched(editor, "tvn-app://editor/data.json")["type"], "application/json");
  auto empty = fetched(editor, "tvn-app://editor/empty.js");
  EXPECT_EQ(empty["status"], 200);
  EXPECT_EQ(empty["length"], "0");
  EXPECT_EQ(empty["text"], "");
  // The page's address parser folds "sub/.." away before the request is made; decodedPath would
  // refuse such a segment if it arrived.
  EXPECT_EQ(fetched(editor, "tvn-app://editor/sub/../style.css")["text"], "content of style.css");
  EXPECT_EQ(fetched(editor, "tvn-app://editor/")["type"], "text/html; charset=utf-8");
  EXPECT_EQ(fetched(editor, "tvn-app://editor")["type"], "text/html; charset=utf-8");
  EXPECT_EQ(fetched(editor, "tvn-app://editor/inside.js")["text"], "content of sub/inner.js");

  // For the plain and the %2e%2e form the parser drops the dots too, leaving /secret.txt, which
  // the folder does not hold. The %2F form is not folded and reaches the handler as written.
  for (const char* refused :
       {"tvn-app://editor/escape.txt", "tvn-app://editor/../secret.txt",
        "tvn-app://editor/%2e%2e/secret.txt", "tvn-app://editor/sub%2F..%2F..%2Fsecret.txt",
        "tvn-app://editor/sub", "tvn-app://editor/missing.js", "tvn-app://editor/api/v1",
        "tvn-app://editor/a%00.js"}) {
    auto seen = fetched(editor, refused);
    // A refusal makes the load itself fail, so fetch rejects and the page sees no status.
    EXPECT_TRUE(seen.contains("failed")) << refused << " " << seen.dump();
  }
}

}  // namespace
}  // namespace tvn
