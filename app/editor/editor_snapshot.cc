/*
 * Captures the visible part of a web view as PNG bytes plus its size in logical pixels, handing
 * both to a callback, or nothing and a zero size on failure.
 */
#include "editor/editor_snapshot.h"

#include <algorithm>
#include <memory>

namespace tvn::EditorSnapshot {
namespace {

using Done = std::function<void(std::optional<std::string>, double, double)>;

void finished(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the callback that take() put on the heap, so every return below frees it.
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* error = nullptr;
  GdkTexture* texture =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!texture) {
    if (error) g_error_free(error);
    return (*done)(std::nullopt, 0, 0);
  }
  GBytes* bytes = gdk_texture_save_to_png_bytes(texture);
  gsize size = 0;
  auto* data_ = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // Copied because the next line releases the buffer.
  std::string png(data_, size);
  g_bytes_unref(bytes);
  // The texture is in device pixels; the saved size is in logical ones.
  int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(source)));
  // At scale 2, 1601 device pixels give 800.5; integer division would drop the half.
  double width = gdk_texture_get_width(texture) / static_cast<double>(scale);
  double height = gdk_texture_get_height(texture) / static_cast<double>(scale);
  g_object_unref(texture);
  (*done)(std::move(png), width, height);
}

}  // namespace

void take(WebKitWebView* view, Done done) {
  // Here the callback runs before take() returns.
  if (!view) return done(std::nullopt, 0, 0);
  webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               nullptr, finished, new Done(std::move(done)));
}

}  // namespace tvn::EditorSnapshot
