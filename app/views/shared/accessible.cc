#include "views/shared/accessible.h"

#include <glibmm/main.h>

#include <optional>
#include <set>
#include <utility>

namespace tvn::accessible {
namespace {

// A widget's label as last sent, and the one waiting to go.
struct Pending {
  std::optional<std::string> sent;
  std::string next;
};

GQuark pendingQuark() {
  static const GQuark quark = g_quark_from_static_string("tvn-accessible-label-soon");
  return quark;
}

// The widgets with a label waiting; a widget leaves when it is finalized.
std::set<GtkWidget*>& waiting() {
  static auto* widgets = new std::set<GtkWidget*>();
  return *widgets;
}

void flush() {
  auto widgets = std::exchange(waiting(), {});
  for (GtkWidget* widget : widgets) {
    auto* pending = static_cast<Pending*>(g_object_get_qdata(G_OBJECT(widget), pendingQuark()));
    if (!pending || pending->sent == pending->next) continue;
    pending->sent = pending->next;
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   pending->next.c_str(), -1);
  }
}

}  // namespace

void labelSoon(Gtk::Widget& widget, std::string text) {
  GtkWidget* w = widget.gobj();
  auto* pending = static_cast<Pending*>(g_object_get_qdata(G_OBJECT(w), pendingQuark()));
  if (!pending) {
    pending = new Pending;
    g_object_set_qdata_full(
        G_OBJECT(w), pendingQuark(), pending,
        +[](gpointer data) { delete static_cast<Pending*>(data); });
    // Finalizing clears the data after the widget is gone from GTK's view: drop it from the
    // waiting set first.
    g_object_weak_ref(
        G_OBJECT(w), +[](gpointer, GObject* gone) { waiting().erase(GTK_WIDGET(gone)); }, nullptr);
  }
  pending->next = std::move(text);
  if (waiting().empty()) Glib::signal_idle().connect_once(&flush);
  waiting().insert(w);
}

}  // namespace tvn::accessible
