/*
 * This code carries sidebar rows from one widget to another, or drafts out to other programs as
 * Markdown files. RowDrag::attach puts a drag source on a widget; its prepare handler picks the
 * content, which is a plain uid for a folder and a TvnDraftContent for drafts. That content gives
 * the draft uids at once but has the files written only when a target asks for the URI list.
 * RowDrop::attach is the receiving end: it asks its handlers what the point under the pointer
 * accepts, reads the uids asynchronously and then runs the landing chosen at the drop. The drag's
 * end clears the model's markers and releases the files.
 */
#include "views/sidebar/row_drag.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

#include <gdkmm/contentprovider.h>
#include <gdkmm/drop.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptargetasync.h>
#include <gtkmm/label.h>

#include "base/task.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "model/sidebar_rows.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

// The Markdown files of one draft drag: written once, when a target outside first asks for
// them, and released when the drag is over.
struct DraftFiles {
  // A bare pointer, to be used only while *alive is true: the drag content can outlast the model.
  AppModel* model = nullptr;
  std::shared_ptr<bool> alive;
  std::vector<std::string> uids;
  // Unset until the write is done. An empty list is a different state: the write finished but
  // produced no file, which readers are told at once.
  std::optional<std::vector<fs::path>> files;
  std::vector<std::function<void(const std::vector<fs::path>&)>> waiting;
  bool writing = false;
  bool ended = false;

  // Does nothing before the files exist. If the drag ends during the write, `ended` makes
  // writeFiles call this again once there is something to release.
  void release() {
    if (!files || !*alive) return;
    for (const auto& file : *files) model->library.dragFiles.release(file);
  }
};

// The state is taken by value so that the coroutine keeps it alive across the wait, even if the
// drag ends meanwhile.
Task<void> writeFiles(std::shared_ptr<DraftFiles> self) {
  auto written = co_await self->model->library.markdownFiles(self->uids);
  // The model may have gone during the wait, so this comes before anything below reaches it.
  if (!*self->alive) co_return;
  self->files = std::move(written);
  // The list is moved out after `files` is set: each callback runs once, and a whenWritten call
  // made from inside one is answered at once instead of joining the list.
  auto waiting = std::move(self->waiting);
  for (auto& give : waiting) give(*self->files);
  if (self->ended) self->release();
}

void whenWritten(const std::shared_ptr<DraftFiles>& self,
                 std::function<void(const std::vector<fs::path>&)> give) {
  // Already written files are handed over within this call, otherwise `give` waits for writeFiles.
  // Two requests during one write therefore cause a single write and are both answered when it
  // ends.
  if (self->files) return give(*self->files);
  self->waiting.push_back(std::move(give));
  if (self->writing || !*self->alive) return;
  self->writing = true;
  writeFiles(self).detach();
}

// Writes text to the stream and completes the task with the outcome.
void writeAndReturn(GTask* task, GOutputStream* stream, std::string text) {
  // The asynchronous write does not copy its buffer, so the text lives on the heap as the task's
  // data and is freed along with the task.
  auto* data = new std::string(std::move(text));
  g_task_set_task_data(task, data, [](gpointer p) { delete static_cast<std::string*>(p); });
  g_output_stream_write_all_async(
      stream, data->data(), data->size(), g_task_get_priority(task), g_task_get_cancellable(task),
      [](GObject* source, GAsyncResult* result, gpointer user) {
        GTask* done = G_TASK(user);
        GError* error = nullptr;
        if (g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, &error))
          g_task_return_boolean(done, TRUE);
        else
          g_task_return_error(done, error);
        // Drops the reference that came from g_task_new. The caller gives the task up when it
        // calls writeAndReturn and must not unref it too.
        g_object_unref(done);
      },
      task);
}

}  // namespace
}  // namespace tvn

// The content of a draft drag: the uids at once, the files when asked for.
struct TvnDraftContent {
  // Must stay the first member: GObject casts between this struct and its parent by address.
  GdkContentProvider parent_instance;
  // A pointer to a shared_ptr because GObject allocates the instance as raw memory and runs no C++
  // constructors or destructors. RowDrag::attach creates it and finalize deletes it.
  std::shared_ptr<tvn::DraftFiles>* files;
};
struct TvnDraftContentClass {
  GdkContentProviderClass parent_class;
};
G_DEFINE_TYPE(TvnDraftContent, tvn_draft_content, GDK_TYPE_CONTENT_PROVIDER)

static void tvn_draft_content_init(TvnDraftContent* self) {
  self->files = nullptr;
}

static void tvn_draft_content_finalize(GObject* object) {
  delete reinterpret_cast<TvnDraftContent*>(object)->files;
  G_OBJECT_CLASS(tvn_draft_content_parent_class)->finalize(object);
}

// Names both types before any file exists, so a target can decide on the drag without causing a
// write. The caller owns the returned formats.
static GdkContentFormats* tvn_draft_content_ref_formats(GdkContentProvider*) {
  const char* mimes[] = {tvn::RowDrag::kDraftMime, tvn::RowDrag::kUriListMime};
  return gdk_content_formats_new(mimes, 2);
}

static void tvn_draft_content_write_async(GdkContentProvider* provider, const char* mime,
                                          GOutputStream* stream, int priority,
                                          GCancellable* cancellable, GAsyncReadyCallback callback,
                                          gpointer user) {
  auto* self = reinterpret_cast<TvnDraftContent*>(provider);
  GTask* task = g_task_new(provider, cancellable, callback, user);
  g_task_set_priority(task, priority);
  const auto files = *self->files;
  const std::string type = mime;
  if (type == tvn::RowDrag::kDraftMime) {
    std::string text;
    // One uid per line with no newline at the end: "a" and "b" become "a\nb".
    for (const auto& uid : files->uids) text += (text.empty() ? "" : "\n") + uid;
    tvn::writeAndReturn(task, stream, std::move(text));
    return;
  }
  if (type != tvn::RowDrag::kUriListMime) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "Cannot offer %s", mime);
    g_object_unref(task);
    return;
  }
  // The files may be ready only after this function has returned, so the stream needs its own
  // reference, dropped at the end of the callback. The task's reference travels with the callback
  // in the same way.
  g_object_ref(stream);
  tvn::whenWritten(files, [task, stream](const std::vector<std::filesystem::path>& written) {
    if (written.empty()) {
      g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No draft could be written");
      g_object_unref(task);
    } else {
      std::string list;
      for (const auto& file : written) {
        if (char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr)) {
          list += std::string(uri) + "\r\n";
          g_free(uri);
        }
      }
      tvn::writeAndReturn(task, stream, std::move(list));
    }
    g_object_unref(stream);
  });
}

static gboolean tvn_draft_content_write_finish(GdkContentProvider*, GAsyncResult* result,
                                               GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

static void tvn_draft_content_class_init(TvnDraftContentClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tvn_draft_content_finalize;
  auto* provider = GDK_CONTENT_PROVIDER_CLASS(klass);
  provider->ref_formats = tvn_draft_content_ref_formats;
  provider->ref_storable_formats = tvn_draft_content_ref_formats;
  provider->write_mime_type_async = tvn_draft_content_write_async;
  provider->write_mime_type_finish = tvn_draft_content_write_finish;
}

namespace tvn {
namespace RowDrag {

// The draft under the pointer comes first, then the others in their order, without repeats: doc
// "b" with others "a", "b", "c" gives "b", "a", "c". The result is never empty, which the label's
// count relies on.
std::vector<std::string> draggedUids(const RowDragKind& item) {
  std::vector<std::string> uids{item.doc.uid};
  for (const auto& other : item.others)
    if (std::find(uids.begin(), uids.end(), other) == uids.end()) uids.push_back(other);
  return uids;
}

// `more` counts the drafts beyond the named one: 0 gives the bare title, 2 gives "Title  +2".
std::string label(const std::string& title, size_t more) {
  if (more < 1) return title;
  return title + "  +" + std::to_string(more);
}

namespace {

// One drag from its start to its end.
struct DragState {
  // Set while the drag is being prepared and read when it begins, to draw the label under the
  // pointer.
  std::string label;
  std::shared_ptr<DraftFiles> files;
};

void clearMarkers(AppModel& model) {
  auto& library = model.library;
  if (library.dragging()) library.dragging = false;
  library.dropLanding = std::nullopt;
  if (library.dropInto()) library.dropInto = std::nullopt;
}

}  // namespace

Glib::RefPtr<Gtk::DragSource> attach(
    Gtk::Widget& widget, AppModel& model,
    std::function<std::optional<RowDragKind>(double x, double y)> item) {
  auto source = Gtk::DragSource::create();
  source->set_actions(Gdk::DragAction::COPY | Gdk::DragAction::MOVE);
  // One state serves all three handlers and each later drag from this widget, so prepare must
  // overwrite whatever the last drag left.
  auto state = std::make_shared<DragState>();
  // A bare pointer, since a RefPtr captured by the source's own handler would make the source keep
  // itself alive for good.
  auto* raw = source.get();
  source->signal_prepare().connect(
      [&model, item = std::move(item), state, raw](double x, double y) {
        Glib::RefPtr<Gdk::ContentProvider> none;
        const auto held = raw->get_current_event_state() &
                          (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                           Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK |
                           Gdk::ModifierType::META_MASK);
        // Returning no content stops the drag before it starts. Caps Lock is not in the mask, so
        // it does not block dragging.
        if (held != Gdk::ModifierType(0)) return none;
        if (model.navigation.showPalette() || model.navigation.showShortcuts()) return none;
        auto what = item(x, y);
        if (!what) return none;
        if (what->kind == RowDragKind::Kind::folder) {
          const std::string& uid = what->folder.uid;
          state->label = what->folder.name.empty() ? t("app.folder.untitled") : what->folder.name;
          state->files.reset();
          // A folder drag shows no draft drop rows.
          if (model.library.dragging()) model.library.dragging = false;
          // Glib::Bytes copies the uid, which matters because `uid` refers into the local `what`.
          return Gdk::ContentProvider::create(kFolderMime,
                                              Glib::Bytes::create(uid.data(), uid.size()));
        }
        // Each draft drag gets fresh file state, so a slow read from an earlier drag keeps its own
        // list and cannot mix with this one.
        auto files = std::make_shared<DraftFiles>();
        files->model = &model;
        files->alive = model.alive();
        files->uids = draggedUids(*what);
        state->label = label(what->doc.displayTitle(t("editor.new")), files->uids.size() - 1);
        state->files = files;
        auto* content =
            static_cast<TvnDraftContent*>(g_object_new(tvn_draft_content_get_type(), nullptr));
        // The content gets its own share of the state, so a target can still read after the drag's
        // end has reset the handlers' share.
        content->files = new std::shared_ptr<DraftFiles>(files);
        model.library.dragStarted(what->group);
        // The wrapper takes over the reference from g_object_new, so there is no unref here.
        return Glib::wrap(GDK_CONTENT_PROVIDER(content));
      },
      false);
  source->signal_drag_begin().connect([state](const Glib::RefPtr<Gdk::Drag>& drag) {
    auto* text = Gtk::make_managed<Gtk::Label>(state->label);
    text->add_css_class("tvn-drag-label");
    text->set_ellipsize(Pango::EllipsizeMode::END);
    text->set_max_width_chars(36);
    GtkWidget* icon = gtk_drag_icon_get_for_drag(drag->gobj());
    gtk_drag_icon_set_child(GTK_DRAG_ICON(icon), GTK_WIDGET(text->gobj()));
    drag->set_hotspot(18, 13);
  });
  source->signal_drag_end().connect(
      [&model, state, alive = model.alive()](const Glib::RefPtr<Gdk::Drag>&, bool) {
        if (!*alive) return;
        clearMarkers(model);
        if (state->files) {
          // Together these two lines cover both timings: files already written are released now,
          // and a write still running sees the flag and releases them itself.
          state->files->ended = true;
          state->files->release();
          state->files.reset();
        }
      });
  widget.add_controller(source);
  return source;
}

Glib::RefPtr<Gtk::DragSource> attach(Gtk::Widget& widget, AppModel& model,
                                     std::function<std::optional<RowDragKind>()> item) {
  return attach(widget, model, [item = std::move(item)](double, double) { return item(); });
}

}  // namespace RowDrag

namespace RowDrop {
namespace {

// The first type the target takes that the drop offers.
std::optional<std::string> offered(GdkDrop* drop, const std::vector<std::string>& accepts) {
  // The order of `accepts` decides, not the order in which the source lists its types.
  GdkContentFormats* formats = gdk_drop_get_formats(drop);
  for (const auto& type : accepts)
    if (gdk_content_formats_contain_mime_type(formats, type.c_str())) return type;
  return std::nullopt;
}

// A source offering both copy and move gets a move. finishReading makes the same choice, so the
// action shown while hovering matches the one the drop ends with.
Gdk::DragAction actionFor(const Glib::RefPtr<Gdk::Drop>& drop) {
  return (drop->get_actions() & Gdk::DragAction::MOVE) == Gdk::DragAction::MOVE
             ? Gdk::DragAction::MOVE
             : Gdk::DragAction::COPY;
}

// One drop being read. It is allocated in the drop handler, passed through dropRead and textRead,
// and freed in finishReading, where each path of the two ends.
struct Reading {
  std::weak_ptr<Handlers> handlers;
  GdkDrop* drop;
  Landing landing;
  std::string type;
};

void finishReading(Reading* reading, const char* data, size_t size) {
  // Locking also keeps the handlers alive while the landing runs, even if the landing destroys the
  // widget. Null data stands for a failed read and finishes the drop with no action.
  auto handlers = reading->handlers.lock();
  const bool ok = handlers && data;
  // The drop is finished with the one action it took: a move when the source offers one.
  const GdkDragAction action =
      (gdk_drop_get_actions(reading->drop) & GDK_ACTION_MOVE) ? GDK_ACTION_MOVE : GDK_ACTION_COPY;
  gdk_drop_finish(reading->drop, ok ? action : GdkDragAction(0));
  if (ok) {
    // The uids are all in hand before the model changes.
    reading->landing(SidebarDrop::uids(std::string_view(data, size)));
  }
  g_object_unref(reading->drop);
  delete reading;
}

void textRead(GObject* out, GAsyncResult* result, gpointer user) {
  auto* reading = static_cast<Reading*>(user);
  auto* memory = G_MEMORY_OUTPUT_STREAM(out);
  if (g_output_stream_splice_finish(G_OUTPUT_STREAM(out), result, nullptr) < 0)
    finishReading(reading, nullptr, 0);
  else
    finishReading(reading, static_cast<const char*>(g_memory_output_stream_get_data(memory)),
                  g_memory_output_stream_get_data_size(memory));
  // The bytes belong to the memory stream, so it is let go only after finishReading has used them.
  g_object_unref(out);
}

void dropRead(GObject* source, GAsyncResult* result, gpointer user) {
  auto* reading = static_cast<Reading*>(user);
  GInputStream* in = gdk_drop_read_finish(GDK_DROP(source), result, nullptr, nullptr);
  if (!in) return finishReading(reading, nullptr, 0);
  GOutputStream* out = g_memory_output_stream_new_resizable();
  // The source may be this same program, whose side of the transfer needs the main loop to keep
  // running, so the copy must not block. The splice holds `in` by itself, which allows the unref
  // below; `out` is kept until textRead.
  g_output_stream_splice_async(out, in,
                               GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                                        G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                               G_PRIORITY_DEFAULT, nullptr, textRead, reading);
  g_object_unref(in);
}

}  // namespace

void attach(Gtk::Widget& widget, Handlers given) {
  // The handlers are stored on the widget under a fixed key, so attaching again to the same widget
  // replaces them and leaves the earlier target without any.
  auto handlers = std::make_shared<Handlers>(std::move(given));
  // The widget owns the handlers; a drop read after the widget went finds nothing.
  g_object_set_data_full(G_OBJECT(widget.gobj()), "tvn-row-drop",
                         new std::shared_ptr<Handlers>(handlers),
                         [](gpointer p) { delete static_cast<std::shared_ptr<Handlers>*>(p); });
  const char* mimes[] = {RowDrag::kDraftMime, RowDrag::kFolderMime};
  auto target = Gtk::DropTargetAsync::create(Glib::wrap(gdk_content_formats_new(mimes, 2)),
                                             Gdk::DragAction::COPY | Gdk::DragAction::MOVE);
  // The closures hold the handlers weakly, leaving the widget's data as their lasting owner.
  std::weak_ptr<Handlers> weak = handlers;
  // Any row drag is taken in; whether it may land depends on the point it is over.
  target->signal_accept().connect(
      [](const Glib::RefPtr<Gdk::Drop>& drop) {
        return offered(drop->gobj(), {RowDrag::kDraftMime, RowDrag::kFolderMime}).has_value();
      },
      false);
  auto over = [weak](const Glib::RefPtr<Gdk::Drop>& drop, double x, double y) {
    auto h = weak.lock();
    if (!h) return Gdk::DragAction(0);
    const bool taken = offered(drop->gobj(), h->accepts(x, y)).has_value();
    // Called for refused points too, with `taken` false, so the handlers can take back a mark
    // shown for the previous point.
    h->onMove(x, y, taken);
    return taken ? actionFor(drop) : Gdk::DragAction(0);
  };
  // The false connects `over` ahead of GTK's default handler, so its answer is the one that
  // counts.
  target->signal_drag_enter().connect(over, false);
  target->signal_drag_motion().connect(over, false);
  target->signal_drag_leave().connect([weak](const Glib::RefPtr<Gdk::Drop>&) {
    if (auto h = weak.lock()) h->onLeave();
  });
  target->signal_drop().connect(
      [weak, raw = target.get()](const Glib::RefPtr<Gdk::Drop>& drop, double x, double y) {
        // A drop ends the drag over the widget, which GTK does not tell the widget's look:
        // its drop outline would stay until the next drag passed.
        if (auto* hovered = raw->get_widget())
          hovered->unset_state_flags(Gtk::StateFlags::DROP_ACTIVE);
        auto h = weak.lock();
        if (!h) return false;
        // The point is judged afresh at the drop. onDrop only picks the landing and runs before
        // onLeave, so whatever onLeave clears can still be read; the landing itself waits for the
        // uids.
        auto type = offered(drop->gobj(), h->accepts(x, y));
        Landing landing = type ? h->onDrop(x, y, *type) : Landing{};
        h->onLeave();
        if (!landing) return false;
        auto* reading =
            new Reading{weak, GDK_DROP(g_object_ref(drop->gobj())), std::move(landing), *type};
        const char* types[] = {reading->type.c_str(), nullptr};
        gdk_drop_read_async(reading->drop, types, G_PRIORITY_DEFAULT, nullptr, dropRead, reading);
        // Returning true promises that the drop will be finished later, which finishReading does
        // whether or not the read succeeds.
        return true;
      },
      false);
  widget.add_controller(target);
}

}  // namespace RowDrop
}  // namespace tvn
