#include "views/window/clipboard.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/contentprovider.h>
#include <gdkmm/display.h>

#include <vector>

namespace tvn {
namespace {

Glib::RefPtr<Gdk::ContentProvider> bytesOf(const char* mimeType, const std::string& data) {
  return Gdk::ContentProvider::create(mimeType, Glib::Bytes::create(data.data(), data.size()));
}

}  // namespace

void Clipboard::set(const ClipboardContent& content) {
  auto display = Gdk::Display::get_default();
  if (!display) return;
  std::vector<Glib::RefPtr<Gdk::ContentProvider>> forms;
  if (content.html) forms.push_back(bytesOf("text/html", *content.html));
  if (content.rtf) {
    // Word processors on Linux ask for either name of the type.
    forms.push_back(bytesOf("text/rtf", *content.rtf));
    forms.push_back(bytesOf("application/rtf", *content.rtf));
  }
  // Text as a string value, so GTK offers it under every text type a reader may ask for.
  Glib::Value<Glib::ustring> text;
  text.init(Glib::Value<Glib::ustring>::value_type());
  text.set(content.text);
  forms.push_back(Gdk::ContentProvider::create(text));
  display->get_clipboard()->set_content(Gdk::ContentProvider::create(forms));
}

}  // namespace tvn
