// The layers laid over the whole main window (the command palette, the shortcut sheet): a
// faint backdrop under the layer's own content, which closes the layer when clicked, and
// the step that closes a layer, run once the event that asked for it is over, since it
// takes the layer away.
#pragma once

#include <functional>

#include <gtkmm/overlay.h>

namespace tvn {

class AppModel;

namespace CoverLayer {

// Marks `layer` as covering the window (MainView then leaves its size alone) and makes
// `backdrop` its child: a click on it calls `dismiss`.
void setUp(Gtk::Overlay& layer, Gtk::Widget& backdrop, std::function<void()> dismiss);

// Runs `step` once the current event is handled, unless the model has gone meanwhile.
void later(AppModel& model, std::function<void(AppModel&)> step);

}  // namespace CoverLayer
}  // namespace tvn
