// Anchors: widgets registered under a key so that a menu can pop up under them and the
// typing fade can find them ("title", "pencil", "display", "focus", "more", "account"). The
// registry holds each widget weakly: it never keeps one alive, and a key whose widget went
// (or is not on screen) answers nothing. The last registration under a key wins.
//
// ToolbarFade dims the toolbar while the user types: the pencil, display, focus and more
// items go to nothing and the title to 40 %, and all come back when typing stops. Each item
// fades as a whole: the widget marked "tvn-platter" around it when there is one, else the
// outermost toolbar item ("tvn-toolbar-item") below the header bar, else the anchor itself.
// Main thread only.
#pragma once

#include <string>

namespace Gtk {
class Widget;
}

namespace tvn {

namespace Anchor {

void mark(Gtk::Widget& view, const std::string& key);
Gtk::Widget* view(const std::string& key);

}  // namespace Anchor

namespace ToolbarFade {

// How long fading out and fading back take, in milliseconds.
inline constexpr int kOutMs = 300;
inline constexpr int kBackMs = 150;

Gtk::Widget& container(Gtk::Widget& view);
void apply(bool typing);
// Sets a widget's opacity, animated over the given time unless the desktop asks for
// reduced motion (animations off), in which case at once. A newer fade of the same widget
// replaces a running one.
void fade(Gtk::Widget& widget, double to, int milliseconds);

}  // namespace ToolbarFade
}  // namespace tvn
