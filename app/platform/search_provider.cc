// The bus side of the desktop search: decoding the shell's calls, asking the index and
// encoding its answers. Calls arrive on the main loop; a search or a description is
// answered later, from the main loop, once the index has it.
#include "platform/search_provider.h"

#include <string_view>

#include "base/diag.h"

namespace tvn {
namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.gnome.Shell.SearchProvider2">
    <method name="GetInitialResultSet">
      <arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/>
    </method>
    <method name="GetSubsearchResultSet">
      <arg type="as" name="previous_results" direction="in"/>
      <arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/>
    </method>
    <method name="GetResultMetas">
      <arg type="as" name="identifiers" direction="in"/>
      <arg type="aa{sv}" name="metas" direction="out"/>
    </method>
    <method name="ActivateResult">
      <arg type="s" name="identifier" direction="in"/>
      <arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="LaunchSearch">
      <arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
  </interface>
</node>)";

GDBusInterfaceInfo* interfaceInfo() {
  static GDBusNodeInfo* node = [] {
    GError* error = nullptr;
    GDBusNodeInfo* parsed = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    g_assert_no_error(error);  // the text above is fixed
    return parsed;
  }();
  return node->interfaces[0];
}

// Element `index` of the call's parameters, an "as", as strings.
std::vector<std::string> strings(GVariant* parameters, gsize index) {
  std::vector<std::string> out;
  GVariant* array = g_variant_get_child_value(parameters, index);
  gsize n = 0;
  const gchar** items = g_variant_get_strv(array, &n);
  out.assign(items, items + n);
  g_free(items);
  g_variant_unref(array);
  return out;
}

GVariant* stringArray(const std::vector<std::string>& items) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const auto& item : items) g_variant_builder_add(&builder, "s", item.c_str());
  return g_variant_builder_end(&builder);
}

// Draft texts are UTF-8 as the page wrote them, but a bus string must be valid to the byte.
GVariant* text(const std::string& s) {
  gchar* valid = g_utf8_make_valid(s.c_str(), static_cast<gssize>(s.size()));
  GVariant* value = g_variant_new_string(valid);
  g_free(valid);
  return value;
}

Task<GVariant*> describe(std::shared_ptr<SearchIndex> index, std::vector<std::string> uids) {
  auto items = co_await index->items(std::move(uids));
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("aa{sv}"));
  for (const auto& item : items) {
    g_variant_builder_open(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "id", text(item.uid));
    g_variant_builder_add(&builder, "{sv}", "name", text(item.title));
    g_variant_builder_add(&builder, "{sv}", "description", text(item.description));
    g_variant_builder_close(&builder);
  }
  co_return g_variant_builder_end(&builder);
}

// The invocation is kept until the answer comes; it holds its own reference to the bus.
Task<void> answer(GDBusMethodInvocation* invocation, Task<GVariant*> body) {
  GVariant* value = co_await body;
  g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(&value, 1));
}

Task<GVariant*> asStrings(Task<std::vector<std::string>> found) {
  co_return stringArray(co_await found);
}

}  // namespace

SearchProvider::SearchProvider(std::shared_ptr<SearchIndex> index, Handlers handlers)
    : index_(std::move(index)), handlers_(std::move(handlers)) {}

SearchProvider::~SearchProvider() {
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (connection_) g_object_unref(connection_);
}

bool SearchProvider::exportOn(GDBusConnection* connection, const char* path) {
  static const GDBusInterfaceVTable vtable = {&SearchProvider::methodCall, nullptr, nullptr, {}};
  GError* error = nullptr;
  unsigned id = g_dbus_connection_register_object(connection, path, interfaceInfo(), &vtable, this,
                                                  nullptr, &error);
  if (!id) {
    diag(std::string("search provider: ") + (error ? error->message : "cannot export"));
    if (error) g_error_free(error);
    return false;
  }
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (connection_) g_object_unref(connection_);
  connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
  registration_ = id;
  return true;
}

Task<std::vector<std::string>> SearchProvider::resultSet(std::vector<std::string> terms) const {
  return index_->search(std::move(terms), kLimit);
}

Task<GVariant*> SearchProvider::metas(std::vector<std::string> uids) const {
  return describe(index_, std::move(uids));
}

void SearchProvider::methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* method, GVariant* parameters,
                                GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<SearchProvider*>(data);
  std::string_view name = method;
  // A refinement searches afresh: the earlier set was cut at kLimit and may lack the best
  // matches of the longer terms.
  if (name == "GetInitialResultSet" || name == "GetSubsearchResultSet") {
    auto terms = strings(parameters, name == "GetInitialResultSet" ? 0 : 1);
    answer(invocation, asStrings(self->resultSet(std::move(terms)))).detach();
  } else if (name == "GetResultMetas") {
    answer(invocation, self->metas(strings(parameters, 0))).detach();
  } else if (name == "ActivateResult") {
    const gchar* uid = nullptr;
    g_variant_get_child(parameters, 0, "&s", &uid);
    std::string chosen = uid;
    // Answer first: opening a draft may take the main loop for a moment.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (self->handlers_.activate) self->handlers_.activate(chosen);
  } else if (name == "LaunchSearch") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (self->handlers_.launch) self->handlers_.launch();
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "Unknown method %s", method);
  }
}

}  // namespace tvn
