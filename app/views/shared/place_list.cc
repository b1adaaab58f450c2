// The GListModel behind PlaceList: a count and a small cache of the items it handed out.
#include "views/shared/place_list.h"

#include <array>

#include <gio/gio.h>
#include <glib-object.h>

namespace {

// Enough for every row a list keeps made, so that asking twice for a place it shows gives
// the same item.
constexpr guint kCached = 256;

struct Handed {
  guint position = G_MAXUINT;
  GObject* item = nullptr;
};

}  // namespace

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(TvnPlaces, tvn_places, TVN, PLACES, GObject)
G_END_DECLS

struct _TvnPlaces {
  GObject parent_instance;
  guint size;
  std::array<Handed, kCached>* handed;
};

static GType tvn_places_get_item_type(GListModel*) {
  return G_TYPE_OBJECT;
}

static guint tvn_places_get_n_items(GListModel* model) {
  return TVN_PLACES(model)->size;
}

static gpointer tvn_places_get_item(GListModel* model, guint position) {
  TvnPlaces* self = TVN_PLACES(model);
  if (position >= self->size) return nullptr;
  Handed& slot = (*self->handed)[position % kCached];
  if (slot.position != position || !slot.item) {
    g_clear_object(&slot.item);
    slot.item = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    slot.position = position;
  }
  return g_object_ref(slot.item);
}

static void tvn_places_list_model_init(GListModelInterface* iface) {
  iface->get_item_type = tvn_places_get_item_type;
  iface->get_n_items = tvn_places_get_n_items;
  iface->get_item = tvn_places_get_item;
}

G_DEFINE_FINAL_TYPE_WITH_CODE(TvnPlaces, tvn_places, G_TYPE_OBJECT,
                              G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, tvn_places_list_model_init))

static void tvn_places_finalize(GObject* object) {
  TvnPlaces* self = TVN_PLACES(object);
  for (Handed& slot : *self->handed) g_clear_object(&slot.item);
  delete self->handed;
  G_OBJECT_CLASS(tvn_places_parent_class)->finalize(object);
}

static void tvn_places_class_init(TvnPlacesClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tvn_places_finalize;
}

static void tvn_places_init(TvnPlaces* self) {
  self->size = 0;
  self->handed = new std::array<Handed, kCached>();
}

namespace tvn {

PlaceList::PlaceList() : model_(G_LIST_MODEL(g_object_new(tvn_places_get_type(), nullptr))) {}

PlaceList::~PlaceList() {
  g_object_unref(model_);
}

Glib::RefPtr<Gio::ListModel> PlaceList::model() const {
  return Glib::wrap(model_, true);
}

guint PlaceList::size() const {
  return TVN_PLACES(model_)->size;
}

void PlaceList::resize(guint n) {
  TvnPlaces* self = TVN_PLACES(model_);
  const guint before = self->size;
  if (n == before) return;
  self->size = n;
  // A place that goes takes its item with it: a place made again later is a new one.
  for (Handed& slot : *self->handed)
    if (slot.item && slot.position >= n) {
      g_clear_object(&slot.item);
      slot.position = G_MAXUINT;
    }
  if (n > before)
    g_list_model_items_changed(model_, before, 0, n - before);
  else
    g_list_model_items_changed(model_, n, before - n, 0);
}

}  // namespace tvn
