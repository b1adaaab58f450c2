// The desktop shell's search of drafts: the org.gnome.Shell.SearchProvider2 interface,
// answered from the search index by the running application on its own session-bus
// connection. The shell finds it through the provider file installed beside the desktop
// entry (resources/tavrin-search-provider.ini). Choosing a result hands its uid to the
// application; the provider itself opens nothing. A search is answered when the index,
// working off the main loop, has found it: the main loop never waits for the index.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/search_index.h"

namespace tvn {

class SearchProvider {
 public:
  static constexpr const char* kObjectPath = "/com/tavrin/mac/SearchProvider";
  static constexpr const char* kInterface = "org.gnome.Shell.SearchProvider2";
  // Results offered for one search; the shell shows the first few and refines from there.
  static constexpr int kLimit = 50;

  struct Handlers {
    std::function<void(const std::string& uid)> activate;  // a result was chosen
    std::function<void()> launch;                          // the search continues in the app
  };

  SearchProvider(std::shared_ptr<SearchIndex> index, Handlers handlers);
  ~SearchProvider();
  SearchProvider(const SearchProvider&) = delete;
  SearchProvider& operator=(const SearchProvider&) = delete;

  // Exports the interface at `path` on `connection` (kept until destruction). False, and
  // logged, when the object cannot be registered.
  bool exportOn(GDBusConnection* connection, const char* path = kObjectPath);

  // The answers, as the bus calls give them. Both hold the index, not the provider, so they
  // may finish after it is gone.
  Task<std::vector<std::string>> resultSet(std::vector<std::string> terms) const;
  // GetResultMetas' reply body, floating: one a{sv} per known uid, with "id", "name",
  // "description".
  Task<GVariant*> metas(std::vector<std::string> uids) const;

 private:
  static void methodCall(GDBusConnection* connection, const gchar* sender, const gchar* path,
                         const gchar* interface, const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer self);

  std::shared_ptr<SearchIndex> index_;
  Handlers handlers_;
  GDBusConnection* connection_ = nullptr;
  unsigned registration_ = 0;
};

}  // namespace tvn
