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

inline void description(Gtk::Widget& widget, const std::string& text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 text.c_str(), -1);
}

// Whether an element of a list or a set of tabs is the selected one.
inline void selected(Gtk::Widget& widget, bool on) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_SELECTED,
                              on ? TRUE : FALSE, -1);
}

}  // namespace tvn::accessible
