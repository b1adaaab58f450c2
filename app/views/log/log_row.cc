#include "views/log/log_row.h"

namespace tvn {
namespace {

void replaceChild(Gtk::Box& column, Gtk::Widget& child) {
  while (auto* old = column.get_first_child()) column.remove(*old);
  column.append(child);
}

}  // namespace

LogRow::LogRow() : Gtk::Box(Gtk::Orientation::HORIZONTAL) {
  margin_.set_size_request(kMarginWidth, 1);
  margin_.set_margin_end(kMarginGap);
  margin_.set_valign(Gtk::Align::START);
  content_.set_hexpand(true);
  content_.set_valign(Gtk::Align::START);
  trailing_.set_size_request(kTrailingWidth, 1);
  trailing_.set_valign(Gtk::Align::START);
  append(margin_);
  append(content_);
  append(trailing_);
}

void LogRow::setMargin(Gtk::Widget& child) {
  child.set_halign(Gtk::Align::END);
  child.set_valign(Gtk::Align::START);
  replaceChild(margin_, child);
}

void LogRow::setContent(Gtk::Widget& child) {
  child.set_hexpand(true);
  replaceChild(content_, child);
}

void LogRow::setTrailing(Gtk::Widget& child) {
  child.set_halign(Gtk::Align::END);
  child.set_valign(Gtk::Align::START);
  replaceChild(trailing_, child);
}

}  // namespace tvn
