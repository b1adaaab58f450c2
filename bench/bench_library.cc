/*
 * Redirects the whole process to a throwaway home through environment variables, then fills a
 * store with predictable drafts and indexes them in one pass at the end.
 */
#include "bench_library.h"

#include <stdlib.h>

#include <system_error>

#include "platform/defaults.h"

namespace tvn::bench {

std::filesystem::path privateHome(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
  std::filesystem::path root = mkdtemp(pattern.data());
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("TVN_DATA_DIR", (root / "data").c_str(), 1);
  Defaults::resetCache();
  return root;
}

PrivateHome::~PrivateHome() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void addDrafts(Store& store, int count, const std::function<void(int, const std::string&)>& each) {
  for (int i = 0; i < count; ++i) {
    const std::string uid = Store::newUid();
    // Word counts cycle from 9 to 21: draft 12 gets 21, draft 13 gets 9 again.
    store.createDoc(uid, "Draft " + std::to_string(i), "{}",
                    "Some words of draft " + std::to_string(i) + ". And a second line.", 9 + i % 13,
                    std::nullopt);
    if (each) each(i, uid);
  }
  // Indexed for search, as a library the application has had for a while is.
  store.indexAll();
}

}  // namespace tvn::bench
