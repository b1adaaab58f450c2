// A list model of places with nothing in them, for a Gtk::ListView whose rows read what
// they show from elsewhere by their position. It holds a count, not an object per place:
// the list asks for an item only for the places it makes rows for, and gets a bare object
// made then, or the one it was handed a moment ago. Not a store of values.
#pragma once

#include <giomm/listmodel.h>
#include <glib.h>

namespace tvn {

class PlaceList {
 public:
  PlaceList();
  ~PlaceList();
  PlaceList(const PlaceList&) = delete;
  PlaceList& operator=(const PlaceList&) = delete;

  // The model to give a selection model or a list view.
  Glib::RefPtr<Gio::ListModel> model() const;
  guint size() const;
  // Adds or takes places at the end; the places before stay, and the list hears of the
  // change once.
  void resize(guint n);

 private:
  GListModel* model_;
};

}  // namespace tvn
