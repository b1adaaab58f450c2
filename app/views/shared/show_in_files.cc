/*
 * Sends the request over the session bus and hands the fallback to the reply's callback, which
 * owns it from then on. Without a bus the fallback runs before the function returns.
 */
#include "views/shared/show_in_files.h"

#include <memory>
#include <string>

#include <gio/gio.h>

#include "base/diag.h"

namespace tvn {

void showInFiles(const std::filesystem::path& file, std::function<void()> otherwise) {
  auto fallback = std::make_unique<std::function<void()>>(std::move(otherwise));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    diag(std::string("files: no session bus: ") + error->message);
    g_error_free(error);
    if (*fallback) (*fallback)();
    return;
  }
  char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  const char* uris[] = {uri ? uri : "", nullptr};
  // The call is given 5000 milliseconds; running out of time is a failure like the others and
  // leads to the fallback.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the released pointer back, so the function is freed on both ways out.
        std::unique_ptr<std::function<void()>> instead(static_cast<std::function<void()>*>(data));
        GError* failed = nullptr;
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failed);
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        diag(std::string("files: the file manager did not show the file: ") + failed->message);
        g_error_free(failed);
        if (*instead) (*instead)();
      },
      fallback.release());
  // The variant holds its own copy of the string, so the URI can go while the call is under way.
  g_free(uri);
  g_object_unref(bus);
}

}  // namespace tvn
