/*
 * Lets tests written as straight-line code deal with GTK and a web view that work asynchronously.
 * The waiting helpers rest on runUntil(), which turns the default main loop by hand, so callbacks,
 * layout and page messages are handled inside the wait. The menu helpers don't wait: they walk the
 * widget tree by CSS name and measure boxes, so the menu must already be laid out. ShownEditor
 * joins an editor host to a window, records what the page sends and takes the two apart in a fixed
 * order.
 */
#include "gui_support.h"

#include <gtkmm/scrollable.h>
#include <gtk/gtk.h>

#include <glibmm/main.h>

#include <cmath>
#include <functional>
#include <map>
#include <string_view>
#include <variant>

#include "views/sidebar/side_row_view.h"
#include "views/sidebar/sidebar_view.h"

namespace tvn::test {

// `done` is asked before every turn and once more at the end, so it may run many times and must
// bear that. A condition met during the last turn still counts.
bool runUntil(const std::function<bool()>& done, int milliseconds) {
  auto context = Glib::MainContext::get_default();
  // The clock counts microseconds. Widening before the multiplication keeps a long wait from
  // overflowing int, which would happen above 2,147,483 ms.
  auto deadline = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < deadline) {
    // A blocking turn could sleep past the deadline when no event comes; the short sleep keeps the
    // idle loop from spinning.
    if (!context->iteration(false)) g_usleep(1000);
  }
  return done();
}

std::vector<std::pair<std::string, int>> menuEnds(Gtk::Widget& popover) {
  // The theme may draw an arrow a little past its box: that much either way counts as flush.
  constexpr int kFlush = 3;
  std::vector<std::pair<std::string, int>> ends;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child))
      walk(child);
    // Entries of submenu pages that are not on screen are unmapped and left out here.
    if (std::string_view(gtk_widget_get_css_name(widget)) != "modelbutton" ||
        !gtk_widget_get_mapped(widget))
      return;
    // The entry's children: the box of its check or radio mark first, then its title, and
    // its submenu arrow or key last.
    GtkWidget* first = gtk_widget_get_first_child(widget);
    std::string title;
    GtkWidget* end = nullptr;
    for (GtkWidget* child = first; child; child = gtk_widget_get_next_sibling(child)) {
      if (!gtk_widget_get_visible(child)) continue;
      const std::string_view name = gtk_widget_get_css_name(child);
      if (name == "arrow" || name == "accelerator")
        end = child;
      else if (GTK_IS_LABEL(child))
        title = gtk_label_get_text(GTK_LABEL(child));
    }
    graphene_rect_t start, last;
    if (!end || !first || !gtk_widget_compute_bounds(first, widget, &start) ||
        !gtk_widget_compute_bounds(end, widget, &last))
      return;
    // In an entry 200 wide whose content starts at 10, an arrow ending at 190 leaves a gap of 10
    // and gives 0. One ending at 170 leaves 30 and gives 20; a negative result means it ends too
    // far right.
    const double gap = gtk_widget_get_width(widget) - (last.origin.x + last.size.width);
    const int shortBy = static_cast<int>(std::lround(gap - start.origin.x));
    ends.emplace_back(title, std::abs(shortBy) <= kFlush ? 0 : shortBy);
  };
  walk(popover.gobj());
  return ends;
}

bool menuShowsWhole(Gtk::Widget& popover) {
  bool whole = true;
  const double height = gtk_widget_get_height(popover.gobj());
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (!gtk_widget_get_mapped(widget)) return;
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
      GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(widget));
      // The list scrolls when its content is taller than its page: 300 against 250 hides 50
      // pixels. Half a pixel is allowed for rounding.
      if (gtk_adjustment_get_upper(v) - gtk_adjustment_get_lower(v) >
          gtk_adjustment_get_page_size(v) + 0.5)
        whole = false;
    }
    if (std::string_view(gtk_widget_get_css_name(widget)) == "modelbutton") {
      graphene_rect_t box;
      if (!gtk_widget_compute_bounds(widget, popover.gobj(), &box) || box.origin.y < -0.5 ||
          box.origin.y + box.size.height > height + 0.5)
        whole = false;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child))
      walk(child);
  };
  walk(popover.gobj());
  return whole;
}

namespace {

// Where a widget's box stands, top and bottom, on the surface of the window it is shown in;
// a popup's own surface is placed where it stands on its parent's.
std::optional<std::pair<double, double>> spanOnWindow(GtkWidget* widget) {
  GtkNative* native = gtk_widget_get_native(widget);
  if (!native) return std::nullopt;
  graphene_rect_t box;
  if (!gtk_widget_compute_bounds(widget, GTK_WIDGET(native), &box)) return std::nullopt;
  double x = 0, y = 0;
  gtk_native_get_surface_transform(native, &x, &y);
  double top = box.origin.y + y;
  GdkSurface* surface = gtk_native_get_surface(native);
  // The position is relative to the parent surface, and one step is added, so the result is in
  // window coordinates only for a popover hanging directly from the window.
  if (surface && GDK_IS_POPUP(surface)) top += gdk_popup_get_position_y(GDK_POPUP(surface));
  return std::make_pair(top, top + box.size.height);
}

}  // namespace

bool menuClearOf(Gtk::Widget& popover, Gtk::Widget& row) {
  // The popover's box takes in its shadow: its content is what shows.
  GtkWidget* content = gtk_widget_get_first_child(popover.gobj());
  auto menu = spanOnWindow(content ? content : popover.gobj());
  auto under = spanOnWindow(row.gobj());
  if (!menu || !under) return false;
  // For a row from 100 to 140, a menu starting at 140 is clear and one from 130 to 300 is not.
  // Only heights are compared, so a menu beside the row counts as covering it.
  return menu->first >= under->second - 0.5 || menu->second <= under->first + 0.5;
}

bool rowsReachTheBottom(Gtk::Widget& list) {
  // Waited for: a loaded machine may lay the page out over several frames.
  return runUntil([&] {
    auto* scroller = list.get_parent();
    if (!scroller || list.get_height() != scroller->get_height()) return false;
    // Where no row is drawn, pick() gives the list itself, which must not pass for a row.
    auto* low = list.pick(list.get_width() / 2.0, list.get_height() - 20.0);
    return low && low != &list;
  });
}

std::optional<double> bottomAtTheEnd(Gtk::Widget& list, const std::function<Gtk::Widget*()>& last) {
  auto* scrollable = dynamic_cast<Gtk::Scrollable*>(&list);
  if (!scrollable) return std::nullopt;
  auto adjustment = scrollable->get_vadjustment();
  double y = 0;
  auto atEnd = [&] {
    // Worked out anew each round, since the upper bound moves as more rows are measured.
    const double end = adjustment->get_upper() - adjustment->get_page_size();
    if (adjustment->get_value() < end) adjustment->set_value(end);
    // Lets the scroll and the layout it causes take effect before the widget is looked up.
    runUntil([] { return !g_main_context_pending(nullptr); }, 2000);
    auto* widget = last();
    double x = 0;
    // The translation also fills `y`, so `y` means something only once this whole condition has
    // held.
    return widget && widget->get_mapped() && adjustment->get_value() >= end &&
           widget->translate_coordinates(list, 0, widget->get_height(), x, y);
  };
  if (!runUntil(atEnd)) return std::nullopt;
  return y;
}

std::string fixtureRoot() {
  return std::string(TVN_SOURCE_DIR) + "/tests/gui/fixtures/editor";
}

EditorHost::Setup fixtureSetup() {
  EditorHost::Setup setup;
  setup.editorRoot = fixtureRoot();
  setup.boot.first = {{"uid", "abcdefghijkm"}, {"title", "First"}};
  setup.boot.server = "http://127.0.0.1:9";
  return setup;
}

ShownEditor::ShownEditor(EditorHost::Setup setup) {
  // The links capture `this` and look up `onStore` and `token` at each call, so a test may set
  // them after the page has loaded. Unset, both answer with nothing.
  PageLinks links{
      [this](const PageMessage& message) {
        messages.push_back(message);
        // Counted rather than flagged, so that waitReady(2) can wait for a second load.
        if (std::holds_alternative<msg::Ready>(message)) ++readies;
      },
      [this](const StoreRequest& request) -> std::optional<Json> {
        return onStore ? onStore(request) : std::nullopt;
      },
      [this]() -> std::optional<std::string> { return token ? token() : std::nullopt; },
  };
  host = std::make_unique<EditorHost>(std::move(setup), std::move(links));
  holder = std::make_unique<WebViewHost>(host->widget());
  window.set_default_size(800, 600);
  window.set_child(*holder);
  window.present();
}

// Taken apart from the outside in: the window lets go of the holder before it is destroyed, and
// the holder, built on the host's widget, goes before the host.
ShownEditor::~ShownEditor() {
  window.unset_child();
  holder.reset();
  host.reset();
  window.hide();
}

bool ShownEditor::waitReady(int count) {
  return runUntil([&] { return readies >= count; });
}

std::optional<Json> ShownEditor::eval(const std::string& expression, Json args) {
  return wait(host->call(expression, std::move(args)));
}

std::optional<Json> pageDisplay(EditorHost& host) {
  return wait(
      host.call("[document.documentElement.dataset.size, document.documentElement.dataset.width, "
                "document.documentElement.classList.contains('focus-paragraph')]",
                Json::object()));
}

SideRowView* sidebarRow(SidebarView& sidebar, const std::string& id) {
  SideRowView* found = nullptr;
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    // The walk does not stop at a match, so the last row with the id wins.
    if (auto* row = dynamic_cast<SideRowView*>(&w); row && row->row().id == id) found = row;
    for (auto* child = w.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
  };
  runUntil([&] {
    sidebar.rebuildNow();
    // The rebuild may have destroyed the row found in the round before, so the old pointer must
    // not survive it.
    found = nullptr;
    walk(sidebar.list());
    return found && found->get_mapped() && found->get_height() > 0;
  });
  return found;
}

Glib::RefPtr<Gtk::Application> registeredApplication(const std::string& id) {
  static std::map<std::string, Glib::RefPtr<Gtk::Application>> made;
  // A new id gets an empty entry, which is filled once; later calls with the same id share that
  // application.
  auto& app = made[id];
  if (!app) {
    // NON_UNIQUE keeps registration from handing over to another running process with the same id.
    app = Gtk::Application::create(id, Gio::Application::Flags::NON_UNIQUE);
    app->register_application();
  }
  return app;
}

}  // namespace tvn::test
