// Rich text for the clipboard: the editor page renders a draft as an HTML fragment, and
// word processors that do not read HTML from the clipboard take RTF. This converter covers
// what a draft holds (paragraphs, headings, bold, italic, lists, links, code, quotes and
// line breaks); other markup keeps its text and loses its form. Not a general HTML reader.
#pragma once

#include <string>
#include <string_view>

namespace tvn {

// The fragment as one RTF document. Text outside ASCII is written as \uN? escapes, so the
// result is plain ASCII.
std::string htmlToRtf(std::string_view html);

}  // namespace tvn
