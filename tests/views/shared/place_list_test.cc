// The place list: a count the list view reads, changed at the end in one step each time.
#include "views/shared/place_list.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <vector>

namespace tvn {
namespace {

struct Change {
  guint position, removed, added;
  bool operator==(const Change&) const = default;
};

void heard(GListModel*, guint position, guint removed, guint added, gpointer data) {
  static_cast<std::vector<Change>*>(data)->push_back({position, removed, added});
}

TEST(PlaceListTest, GrowsAndShrinksAtTheEndInOneChangeEach) {
  PlaceList places;
  auto* model = G_LIST_MODEL(places.model()->gobj());
  std::vector<Change> changes;
  g_signal_connect(model, "items-changed", G_CALLBACK(heard), &changes);
  places.resize(10000);
  places.resize(10000);  // no change, nothing heard
  places.resize(200);
  places.resize(0);
  places.resize(3);
  EXPECT_EQ(changes, (std::vector<Change>{{0, 0, 10000}, {200, 9800, 0}, {0, 200, 0}, {0, 0, 3}}));
  EXPECT_EQ(g_list_model_get_n_items(model), 3u);
  EXPECT_EQ(places.size(), 3u);
  g_signal_handlers_disconnect_by_data(model, &changes);
}

TEST(PlaceListTest, HandsOutOneItemPerPlaceAndNoneBeyondTheEnd) {
  PlaceList places;
  auto* model = G_LIST_MODEL(places.model()->gobj());
  places.resize(1000);
  EXPECT_EQ(g_list_model_get_item_type(model), G_TYPE_OBJECT);
  GObject* first = G_OBJECT(g_list_model_get_item(model, 5));
  GObject* again = G_OBJECT(g_list_model_get_item(model, 5));
  GObject* other = G_OBJECT(g_list_model_get_item(model, 5 + 256));  // the same cache slot
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(g_list_model_get_item(model, 1000), nullptr);
  // An item the list still holds outlives its place; a place made again is a new one.
  places.resize(3);
  EXPECT_EQ(g_list_model_get_item(model, 5), nullptr);
  places.resize(10);
  GObject* renewed = G_OBJECT(g_list_model_get_item(model, 5));
  ASSERT_NE(renewed, nullptr);
  EXPECT_NE(renewed, first);
  for (auto* item : {first, again, other, renewed}) g_object_unref(item);
}

}  // namespace
}  // namespace tvn
