// views/shared: widgets and helpers several screens use (stylesheet, tokens, menus, anchors).
//
// The application's one stylesheet, made from the colour tokens for the appearance in force
// and replaced whenever the appearance changes. Views name its classes ("tvn-paper",
// "tvn-floating", ...) and never set colours of their own.
#pragma once

#include <string>

namespace Gtk {
class Widget;
}

namespace tvn {

namespace Stylesheet {

// The sheet's text for the light or the dark appearance.
std::string css(bool dark);

// Puts the sheet on the default display and keeps it in step with the appearance. Safe to
// call more than once.
void install();

}  // namespace Stylesheet

// Puts a widget on the floating surface: a translucent paper background with rounded
// corners of the given radius (10, 12, 14 or 16) and a soft shadow. Linux has no glass
// material, so the material form is the only one.
void floatingGlass(Gtk::Widget& widget, int radius);

}  // namespace tvn
