/*
 * Translates routes and draft filters to and from fixed words, with one table per enum serving
 * both directions.
 */
#include "model/state_types.h"

#include <array>
#include <utility>

namespace tvn {
namespace {

// The row count is written out, so a new route needs a row and a larger count. A count above the
// rows leaves a filler entry pairing Route::doc with empty text, and parseRoute("") would then
// return doc.
constexpr std::array<std::pair<Route, std::string_view>, 5> kRoutes{{
    {Route::doc, "doc"},
    {Route::drafts, "drafts"},
    {Route::templates, "templates"},
    {Route::record, "record"},
    {Route::log, "log"},
}};

constexpr std::array<std::pair<DraftsFilter, std::string_view>, 4> kFilters{{
    {DraftsFilter::all, "all"},
    {DraftsFilter::pinned, "pinned"},
    {DraftsFilter::archived, "archived"},
    {DraftsFilter::trash, "trash"},
}};

template <typename E, size_t N>
std::string nameOf(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
  for (const auto& [v, name] : table)
    if (v == value) return std::string(name);
  // A value without a row gives an empty string, not an error.
  return {};
}

template <typename E, size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, std::string_view>, N>& table,
                         std::string_view text) {
  // The match is exact and case-sensitive: "trash" is found, "Trash" gives none.
  for (const auto& [v, name] : table)
    if (name == text) return v;
  return std::nullopt;
}

}  // namespace

std::string to_string(Route route) {
  return nameOf(kRoutes, route);
}
std::optional<Route> parseRoute(std::string_view text) {
  return valueOf(kRoutes, text);
}
std::string to_string(DraftsFilter filter) {
  return nameOf(kFilters, filter);
}
std::optional<DraftsFilter> parseDraftsFilter(std::string_view text) {
  return valueOf(kFilters, text);
}

}  // namespace tvn
