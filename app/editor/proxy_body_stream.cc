#include "editor/proxy_body_stream.h"

#include <memory>
#include <utility>

namespace tvn {
namespace {

struct TvnProxyBody {
  GInputStream parent;
  GInputStream* source;
  guint64 limit;
  guint64 passed;
  guint64 sincePaced;  // bytes passed since the last round trip to the page's process began
  ProxyBodyStream::Pace* pace;
  bool roundTrip;               // one is under way
  std::function<void()>* held;  // a read waiting for it to come back
};

struct TvnProxyBodyClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(TvnProxyBody, tvn_proxy_body, G_TYPE_INPUT_STREAM)

TvnProxyBody* self(gpointer stream) {
  return G_TYPE_CHECK_INSTANCE_CAST(stream, tvn_proxy_body_get_type(), TvnProxyBody);
}

// Counts what a read of the source gave; past the limit the read becomes the failure and the
// source is closed, which drops the service's connection instead of draining it.
gssize counted(TvnProxyBody* stream, gssize read, GError** error) {
  if (read <= 0) return read;
  stream->passed += static_cast<guint64>(read);
  stream->sincePaced += static_cast<guint64>(read);
  if (stream->passed <= stream->limit) return read;
  g_input_stream_close(stream->source, nullptr, nullptr);
  g_set_error(error, G_IO_ERROR, G_IO_ERROR_MESSAGE_TOO_LARGE,
              "The answer is larger than %" G_GUINT64_FORMAT " bytes", stream->limit);
  return -1;
}

gssize readSync(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                GError** error) {
  auto* body = self(stream);
  return counted(body, g_input_stream_read(body->source, buffer, count, cancellable, error), error);
}

void sourceRead(GObject* source, GAsyncResult* result, gpointer data) {
  GTask* task = G_TASK(data);
  GError* error = nullptr;
  gssize read = counted(self(g_task_get_source_object(task)),
                        g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error), &error);
  if (read < 0) {
    g_task_return_error(task, error);
  } else {
    g_task_return_int(task, read);
  }
  g_object_unref(task);
}

// Comes back from the page's process: a read held for it goes on.
void paced(TvnProxyBody* body) {
  body->roundTrip = false;
  if (auto* held = std::exchange(body->held, nullptr)) {
    (*held)();
    delete held;
  }
}

void readAsync(GInputStream* stream, void* buffer, gsize count, int priority,
               GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  auto* body = self(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  auto read = [source = body->source, buffer, count, priority, task] {
    g_input_stream_read_async(source, buffer, count, priority, g_task_get_cancellable(task),
                              &sourceRead, task);
  };
  if (!body->pace || body->sincePaced < ProxyBodyStream::kWindow) return read();
  // WebKit reads again as soon as a piece is handed over, whether or not the page's process
  // keeps up; unchecked, the pieces queue in this process by the hundred megabytes. So at each
  // window a round trip begins, and the window after it waits for that one to come back: at
  // most two windows are ever on their way.
  if (body->roundTrip) {
    body->held = new std::function<void()>(std::move(read));
    return;
  }
  body->sincePaced = 0;
  body->roundTrip = true;
  std::shared_ptr<TvnProxyBody> kept(static_cast<TvnProxyBody*>(g_object_ref(body)),
                                     [](TvnProxyBody* held) { g_object_unref(held); });
  (*body->pace)([kept] { paced(kept.get()); });
  read();
}

gssize readFinish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean closeSync(GInputStream* stream, GCancellable* cancellable, GError** error) {
  return g_input_stream_close(self(stream)->source, cancellable, error);
}

void sourceClosed(GObject* source, GAsyncResult* result, gpointer data) {
  GTask* task = G_TASK(data);
  GError* error = nullptr;
  if (g_input_stream_close_finish(G_INPUT_STREAM(source), result, &error)) {
    g_task_return_boolean(task, TRUE);
  } else {
    g_task_return_error(task, error);
  }
  g_object_unref(task);
}

// Closing the source on the main loop, not on GIO's worker thread: libsoup's streams belong
// to the thread of their session.
void closeAsync(GInputStream* stream, int priority, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_input_stream_close_async(self(stream)->source, priority, cancellable, &sourceClosed, task);
}

gboolean closeFinish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void finalize(GObject* object) {
  g_clear_object(&self(object)->source);
  delete self(object)->pace;
  delete self(object)->held;
  G_OBJECT_CLASS(tvn_proxy_body_parent_class)->finalize(object);
}

void tvn_proxy_body_class_init(TvnProxyBodyClass* type) {
  G_OBJECT_CLASS(type)->finalize = &finalize;
  auto* stream = G_INPUT_STREAM_CLASS(type);
  stream->read_fn = &readSync;
  stream->read_async = &readAsync;
  stream->read_finish = &readFinish;
  stream->close_fn = &closeSync;
  stream->close_async = &closeAsync;
  stream->close_finish = &closeFinish;
}

void tvn_proxy_body_init(TvnProxyBody*) {}

}  // namespace

GObjectPtr<GInputStream> ProxyBodyStream::over(GObjectPtr<GInputStream> source, std::uint64_t limit,
                                               Pace pace) {
  auto* stream = self(g_object_new(tvn_proxy_body_get_type(), nullptr));
  stream->source = source.release();
  stream->limit = limit;
  stream->passed = 0;
  stream->sincePaced = 0;
  stream->pace = pace ? new Pace(std::move(pace)) : nullptr;
  stream->roundTrip = false;
  stream->held = nullptr;
  return GObjectPtr<GInputStream>(G_INPUT_STREAM(stream));
}

}  // namespace tvn
