// What assistive technologies read of a widget: its label, its description, whether it is
// the selected one.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace tvn::accessible {

inline void label(Gtk::Widget& widget, const std::string& text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 text.c_str(), -1);
}

// Sets a widget's label once the loop is idle, after the frame it is drawing: a list gives its
// rows to other items many at a time while it scrolls, and each label set at once is a
// message to assistive technologies within that frame. The latest text wins, and a text the
// label already has sends nothing.
void labelSoon(Gtk::Widget& widget, std::string text);

inline void description(Gtk::Widget& widget, const std::string& text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 text.c_str(), -1);
}

// Leaves a picture that only decorates out of what is read: a button beside it, or its own
// label, already says it all. Takes effect only before the widget is first shown.
inline void decorative(Gtk::Widget& widget) {
  g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr);
}

// Whether an element of a list or a set of tabs is the selected one.
inline void selected(Gtk::Widget& widget, bool on) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_SELECTED,
                              on ? TRUE : FALSE, -1);
}

}  // namespace tvn::accessible
