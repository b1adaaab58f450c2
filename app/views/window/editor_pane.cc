/*
 * Stacks the archived bar above an overlay that holds the web view's slot with the launch picture
 * on top. Two refresh methods derive what is visible from the model: refreshSnapshot from the
 * picture and the editor-shown flag, refreshBar from the current draft's row and focus mode. The
 * constructor connects both to the signals they depend on, then runs each once for the starting
 * state.
 */
#include "views/window/editor_pane.h"

#include <gdkmm/texture.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {

EditorPane::EditorPane(AppModel& model) : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model) {
  add_css_class("tvn-paper");
  set_hexpand(true);
  set_vexpand(true);

  accessible::decorative(barIcon_);
  barIcon_.set_from_icon_name("package-x-generic-symbolic");
  barIcon_.add_css_class("tvn-secondary");
  barText_.set_text(t("editor.archived.bar"));
  barText_.add_css_class("tvn-secondary");
  barText_.set_hexpand(true);
  barText_.set_xalign(0);
  barText_.set_ellipsize(Pango::EllipsizeMode::END);
  unarchive_.set_label(t("mac.menu.unarchive"));
  unarchive_.signal_clicked().connect([this] {
    // The row is looked up at the click, because the current draft changes during the pane's life;
    // without a row the click does nothing.
    const DocRow* row = model_.library.docRow(model_.navigation.currentUid());
    if (row) model_.library.setArchived(row->uid, false);
  });
  bar_.add_css_class("tvn-archived-bar");
  bar_.append(barIcon_);
  bar_.append(barText_);
  bar_.append(unarchive_);
  append(bar_);

  viewSlot_.set_hexpand(true);
  viewSlot_.set_vexpand(true);
  layers_.set_child(viewSlot_);
  // The picture is shown at its own size from the top, cut where the pane ends.
  accessible::decorative(snapshot_);
  snapshot_.set_content_fit(Gtk::ContentFit::FILL);
  snapshot_.set_halign(Gtk::Align::CENTER);
  snapshot_.set_valign(Gtk::Align::START);
  snapshot_.set_can_target(false);
  layers_.add_overlay(snapshot_);
  layers_.set_overflow(Gtk::Overflow::HIDDEN);
  layers_.set_vexpand(true);
  append(layers_);

  auto& nav = model_.navigation;
  nav.launchSnapshot.changed().connect([this] { refreshSnapshot(); });
  nav.editorShown.changed().connect([this] { refreshSnapshot(); });
  nav.currentUid.changed().connect([this] { refreshBar(); });
  nav.inFocus.changed().connect([this] { refreshBar(); });
  // The archived flag lives in the row and can change while the current uid stays the same, so the
  // list is watched too.
  model_.library.docs.changed().connect([this] { refreshBar(); });
  refreshSnapshot();
  refreshBar();
}

void EditorPane::refreshSnapshot() {
  const bool shown = model_.navigation.editorShown();
  // Opacity, unlike visibility, keeps the slot laid out while it cannot be seen.
  viewSlot_.set_opacity(shown ? 1 : 0);
  const auto& picture = model_.navigation.launchSnapshot();
  // Once the editor shows, the picture is hidden and its texture dropped, even if the model still
  // holds the data.
  if (!picture || shown) {
    snapshot_.set_visible(false);
    snapshot_.set_paintable({});
    return;
  }
  auto bytes = Glib::Bytes::create(picture->png.data(), picture->png.size());
  try {
    snapshot_.set_paintable(Gdk::Texture::create_from_bytes(bytes));
    snapshot_.set_size_request(int(picture->width), int(picture->height));
    snapshot_.set_visible(true);
  } catch (const Glib::Error&) {
    snapshot_.set_visible(false);  // an unreadable picture is simply not shown
  }
}

void EditorPane::refreshBar() {
  const DocRow* row = model_.library.docRow(model_.navigation.currentUid());
  // Without a current draft the row is null and the bar stays hidden.
  bar_.set_visible(row && row->archived && !model_.navigation.inFocus());
}

}  // namespace tvn
