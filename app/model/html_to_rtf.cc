/*
 * Turns an HTML fragment into an RTF document, reading from left to right without building a tree.
 * htmlToRtf() cuts the input into text and tags and hands them to an RtfWriter in source order,
 * the text with its character references decoded. The writer keeps open styles, lists and quotes
 * as counters and stacks, starts a paragraph when content arrives, and gathers text into runs of
 * one style. finish() comes last, since it ends the open paragraph and closes the document's
 * group.
 */
#include "model/html_to_rtf.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvn {
namespace {

constexpr const char* kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0"
    "{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern Courier New;}}"
    "{\\colortbl;\\red0\\green0\\blue238;}\n\\fs24\n";

// ---- Escaping -----------------------------------------------------------------------------

void appendUnicode(std::string& out, uint32_t unit) {
  // RTF's \u takes a signed 16-bit number; the "?" is what readers without Unicode show.
  out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
}

// The output is pure ASCII. Backslash and braces are RTF syntax and would break the group
// structure if they went out bare.
void appendEscaped(std::string& out, uint32_t c) {
  if (c == '\\' || c == '{' || c == '}') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c == '\t') {
    out += "\\tab ";
  } else if (c < 0x20) {
    // other control characters have no place in running text
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c <= 0xFFFF) {
    appendUnicode(out, c);
  } else {
    uint32_t v = c - 0x10000;
    appendUnicode(out, 0xD800 + (v >> 10));
    appendUnicode(out, 0xDC00 + (v & 0x3FF));
  }
}

// Calls `each` with every code point of UTF-8 text; bytes that are not UTF-8 are skipped.
template <typename F>
void forEachCodePoint(std::string_view text, F each) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib returns -1 for an invalid sequence and -2 for an incomplete one. Skipping a single byte
    // lets reading resume at the next valid character.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++p;
      continue;
    }
    each(c);
    p = g_utf8_next_char(p);
  }
}

std::string escapedText(std::string_view text) {
  std::string out;
  forEachCodePoint(text, [&](uint32_t c) { appendEscaped(out, c); });
  return out;
}

// ---- Entities -------------------------------------------------------------------------------

void appendUtf8(std::string& out, gunichar c) {
  char buffer[6];
  // g_unichar_to_utf8 writes at most six bytes and no terminator, so the length it returns is
  // needed here.
  out.append(buffer, g_unichar_to_utf8(c, buffer));
}

// The fragment's character references decoded: the named ones a page writes, and numbers.
std::string decodeEntities(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    auto semi = text.find(';', i);
    // Without a semicolon close by, the ampersand is plain text. The longest numeric form needed,
    // "&#x10FFFF;", has its semicolon at distance 9 and fits.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += text[i++];
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    std::optional<gunichar> c;
    if (name == "amp")
      c = '&';
    else if (name == "lt")
      c = '<';
    else if (name == "gt")
      c = '>';
    else if (name == "quot")
      c = '"';
    else if (name == "apos")
      c = '\'';
    else if (name == "nbsp")
      c = 0xA0;
    else if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string digits(name.substr(hex ? 2 : 1));
      char* stop = nullptr;
      // The distance limit above leaves at most eight decimal or seven hexadecimal digits, so a
      // plain number fits a gunichar. Trailing junk, surrogates and values past U+10FFFF leave c
      // empty, and the reference stays as written.
      unsigned long value = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      if (!digits.empty() && stop && *stop == '\0' && g_unichar_validate(value)) c = value;
    }
    if (!c) {
      out += text[i++];
      continue;
    }
    appendUtf8(out, *c);
    // Reading resumes after the semicolon, so a reference is decoded once: "&amp;lt;" becomes
    // "&lt;", not "<".
    i = semi + 1;
  }
  return out;
}

// ---- Tags -----------------------------------------------------------------------------------

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  // Attribute values have their character references decoded; an absent attribute reads as empty.
  std::string href;
  std::string type;
  bool checked = false;
};

bool isNameChar(char c) {
  return g_ascii_isalnum(c);
}

// Reads the tag that starts at html[i] == '<'; sets `end` past its '>'. None when the '<'
// starts no tag (then it is text).
std::optional<Tag> readTag(std::string_view html, size_t i, size_t& end) {
  size_t p = i + 1;
  Tag tag;
  if (p < html.size() && html[p] == '/') {
    tag.closing = true;
    ++p;
  }
  size_t nameStart = p;
  while (p < html.size() && isNameChar(html[p])) ++p;
  // No name follows, as in "1 < 2" or "</>". `end` is left unset, so the caller must not use it.
  if (p == nameStart) return std::nullopt;
  tag.name = std::string(html.substr(nameStart, p - nameStart));
  for (auto& ch : tag.name) ch = g_ascii_tolower(ch);
  // Attributes: name, optionally "=" and a value, quoted or not.
  while (p < html.size() && html[p] != '>') {
    if (g_ascii_isspace(html[p]) || html[p] == '/') {
      ++p;
      continue;
    }
    size_t attrStart = p;
    while (p < html.size() && !g_ascii_isspace(html[p]) && html[p] != '=' && html[p] != '>') ++p;
    std::string attr(html.substr(attrStart, p - attrStart));
    for (auto& ch : attr) ch = g_ascii_tolower(ch);
    std::string value;
    if (p < html.size() && html[p] == '=') {
      ++p;
      if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
        char quote = html[p++];
        // The search is for the matching quote, so a ">" inside a quoted value does not end the
        // tag. A quote that is never closed takes the rest of the input as its value.
        size_t close = html.find(quote, p);
        if (close == std::string_view::npos) close = html.size();
        value = decodeEntities(html.substr(p, close - p));
        p = std::min(close + 1, html.size());
      } else {
        size_t valueStart = p;
        while (p < html.size() && !g_ascii_isspace(html[p]) && html[p] != '>') ++p;
        value = decodeEntities(html.substr(valueStart, p - valueStart));
      }
    }
    if (attr == "href") tag.href = value;
    if (attr == "type") tag.type = value;
    // The presence of the attribute counts, whatever its value.
    if (attr == "checked") tag.checked = true;
  }
  // p is at the ">" or, for a tag cut off by the end of the input, at html.size(); the minimum
  // keeps `end` within the text.
  end = std::min(p + 1, html.size());
  return tag;
}

bool isAny(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// ---- The writer -----------------------------------------------------------------------------

struct Style {
  bool bold = false;
  bool italic = false;
  bool code = false;
  // Empty means no link, so the text of an <a> without href is written like any other.
  std::string link;
  bool operator==(const Style&) const = default;
};

// Content passes through appendRaw() into run_, and flushRun() moves it to body_. Whatever writes
// to body_ directly must first see that the pending run is flushed, or the text would come out in
// the wrong order.
class RtfWriter {
 public:
  void open(const Tag& tag);
  void close(const Tag& tag);
  void text(std::string_view decoded);
  std::string finish();

 private:
  struct List {
    bool ordered = false;
    int next = 1;
  };

  // Counters rather than flags keep nested tags right: in <b><strong>x</strong>y</b> the y is
  // still bold. The innermost link wins, and <pre> takes the code font.
  Style style() const {
    return {bold_ > 0, italic_ > 0, code_ > 0 || pre_ > 0, links_.empty() ? "" : links_.back()};
  }
  void startParagraph();
  void endParagraph();
  void append(uint32_t c);
  void appendRaw(const std::string& rtf);
  void flushRun();

  std::string body_;
  // Innermost list last; the size is the nesting depth used for the indent.
  std::vector<List> lists_;
  int quote_ = 0;
  int heading_ = 0;
  int pre_ = 0;
  bool skipNewline_ = false;           // the line break right after <pre> is not content
  std::optional<std::string> marker_;  // the list marker of the next paragraph
  bool inParagraph_ = false;
  bool afterSpace_ = false;     // the last text was white space (or a line break)
  bool trailingSpace_ = false;  // run_ ends with a space of the text, not of a control word
  int bold_ = 0;
  int italic_ = 0;
  int code_ = 0;
  std::vector<std::string> links_;
  Style runStyle_;
  std::string run_;  // RTF text of the current run, all in runStyle_
};

// Called when content arrives, so a block such as <div></div> leaves no empty paragraph behind.
void RtfWriter::startParagraph() {
  if (inParagraph_) return;
  body_ += "{\\pard\\sa120";
  // RTF measures indents in twips, 1440 to the inch. An item two lists deep inside one quote gets
  // 360 * 2 + 720 = 1440.
  int indent = 360 * static_cast<int>(lists_.size()) + 720 * quote_;
  if (indent > 0) body_ += "\\li" + std::to_string(indent);
  // Pulls the first line back by one list step, so the marker hangs to the left of the item's
  // text.
  if (marker_) body_ += "\\fi-360";
  // Indexed by heading level, in half points: level 1 is 40, or 20 point. Entry 0 just fills the
  // place of "no heading".
  static const int kHeadingSize[] = {0, 40, 32, 28, 24, 24, 24};
  if (heading_ > 0) body_ += "\\b\\fs" + std::to_string(kHeadingSize[heading_]);
  body_ += ' ';
  if (marker_) {
    body_ += escapedText(*marker_) + "\\tab ";
    // Used up by the item's first paragraph; a second one in the same item is indented but has no
    // marker.
    marker_.reset();
  }
  inParagraph_ = true;
  afterSpace_ = true;
}

void RtfWriter::endParagraph() {
  if (!inParagraph_) return;
  if (trailingSpace_) run_.pop_back();
  // The run has to reach body_ before the paragraph's group is closed below.
  flushRun();
  body_ += "\\par}\n";
  inParagraph_ = false;
}

// Writes the run as a group of its own, so its style ends with the brace and needs no switching
// off. Bold "Hi" becomes {\b Hi}, plain "Hi" becomes {Hi}.
void RtfWriter::flushRun() {
  if (run_.empty()) return;
  std::string words;
  if (runStyle_.bold) words += "\\b";
  if (runStyle_.italic) words += "\\i";
  if (runStyle_.code) words += "\\f1";
  if (!runStyle_.link.empty()) words += "\\ul\\cf1";
  // A space ends a control word; after a bare "{" it would be text.
  std::string group = "{" + words + (words.empty() ? "" : " ") + run_ + "}";
  if (runStyle_.link.empty()) {
    body_ += group;
  } else {
    std::string target;
    forEachCodePoint(runStyle_.link, [&](uint32_t c) {
      // The target stands between quotes in the field instruction, where a bare quote would end it
      // early.
      if (c == '"') {
        target += "%22";
      } else {
        appendEscaped(target, c);
      }
    });
    body_ += "{\\field{\\*\\fldinst{HYPERLINK \"" + target + "\"}}{\\fldrslt " + group + "}}";
  }
  run_.clear();
}

void RtfWriter::appendRaw(const std::string& rtf) {
  startParagraph();
  // Styles are compared when text arrives, not when tags open, so <b></b> writes nothing. The old
  // run is flushed before runStyle_ changes, since flushRun() formats by it: a<b>b</b> gives
  // {a}{\b b}.
  if (style() != runStyle_) {
    flushRun();
    runStyle_ = style();
  }
  run_ += rtf;
  // Both flags are cleared for any content; callers that add white space or a line break set them
  // after the call.
  afterSpace_ = false;
  trailingSpace_ = false;
}

void RtfWriter::append(uint32_t c) {
  std::string escaped;
  appendEscaped(escaped, c);
  appendRaw(escaped);
}

void RtfWriter::text(std::string_view decoded) {
  forEachCodePoint(decoded, [&](uint32_t c) {
    if (pre_ > 0) {
      // Dropped before skipNewline_ is looked at, so a CR LF right after <pre> is skipped like a
      // lone LF.
      if (c == '\r') return;
      bool first = skipNewline_;
      skipNewline_ = false;
      if (c == '\n') {
        if (!first) appendRaw("\\line ");
        return;
      }
      append(c);
      return;
    }
    // Outside <pre>, white space runs are one space, and none starts or ends a paragraph.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // afterSpace_ outlives a single call, so white space on both sides of a tag still makes one
      // space, as in "a <b> b</b>". A no-break space is not in the list above and is kept.
      if (inParagraph_ && !afterSpace_) {
        append(' ');
        afterSpace_ = true;
        trailingSpace_ = true;
      }
      return;
    }
    append(c);
  });
}

void RtfWriter::open(const Tag& tag) {
  const auto& n = tag.name;
  if (isAny(n, {"p", "div", "section", "article", "header", "footer", "figure", "figcaption",
                "table", "tr", "dl", "dt", "dd"})) {
    endParagraph();
  } else if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') {
    endParagraph();
    heading_ = n[1] - '0';
  } else if (n == "blockquote") {
    endParagraph();
    ++quote_;
  } else if (n == "pre") {
    endParagraph();
    ++pre_;
    skipNewline_ = true;
  } else if (n == "ul" || n == "ol") {
    endParagraph();
    lists_.push_back({n == "ol", 1});
  } else if (n == "li") {
    endParagraph();
    if (!lists_.empty() && lists_.back().ordered) {
      // Each open list has its own counter, so an outer list goes on counting after a nested one
      // closes. An item outside any list gets a bullet.
      marker_ = std::to_string(lists_.back().next++) + ".";
    } else {
      marker_ = "\u2022";
    }
  } else if (n == "b" || n == "strong") {
    ++bold_;
  } else if (n == "i" || n == "em") {
    ++italic_;
  } else if (isAny(n, {"code", "kbd", "samp", "tt"})) {
    ++code_;
  } else if (n == "a") {
    // Pushed even when href is empty, so that the matching </a> removes its own entry and not that
    // of an outer link.
    links_.push_back(tag.href);
  } else if (n == "br") {
    appendRaw("\\line ");
    // White space after the break is swallowed. trailingSpace_ stays false, because the space in
    // "\line " belongs to the control word.
    afterSpace_ = true;
  } else if (n == "hr") {
    endParagraph();
    body_ += "{\\pard\\brdrb\\brdrs\\brdrw10\\brsp20\\par}\n";
  } else if (n == "input" && tag.type == "checkbox") {
    // A to-do item's box, as the characters a reader shows for it.
    text(tag.checked ? "\u2611 " : "\u2610 ");
  } else if (n == "td" || n == "th") {
    // Cells are set apart by tabs; nothing precedes the first, as <tr> has ended the paragraph
    // before it.
    if (inParagraph_) appendRaw("\\tab ");
  }
}

void RtfWriter::close(const Tag& tag) {
  const auto& n = tag.name;
  // Stops at zero, so a stray closing tag cannot cancel out a later opening one.
  auto down = [](int& depth) { depth = std::max(0, depth - 1); };
  if (isAny(n, {"p", "div", "section", "article", "header", "footer", "figure", "figcaption",
                "table", "tr", "dl", "dt", "dd"})) {
    endParagraph();
  } else if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') {
    endParagraph();
    // A level, not a depth, so any closing heading tag resets it.
    heading_ = 0;
  } else if (n == "blockquote") {
    endParagraph();
    down(quote_);
  } else if (n == "pre") {
    endParagraph();
    down(pre_);
  } else if (n == "ul" || n == "ol") {
    endParagraph();
    if (!lists_.empty()) lists_.pop_back();
  } else if (n == "li") {
    if (marker_) startParagraph();  // an empty item still shows its marker
    endParagraph();
  } else if (n == "b" || n == "strong") {
    down(bold_);
  } else if (n == "i" || n == "em") {
    down(italic_);
  } else if (isAny(n, {"code", "kbd", "samp", "tt"})) {
    down(code_);
  } else if (n == "a") {
    if (!links_.empty()) links_.pop_back();
  }
}

std::string RtfWriter::finish() {
  endParagraph();
  // Styles and lists left open need no closing: they live in the writer's state, and flushRun()
  // closes the groups it writes.
  return kHeader + body_ + "}";
}

}  // namespace

std::string htmlToRtf(std::string_view html) {
  RtfWriter writer;
  size_t textStart = 0;
  auto flushText = [&](size_t upTo) {
    // Decoding comes after the split into tags, so "&lt;b&gt;" stays text and does not become a
    // tag. The caller moves textStart on afterwards, or the same text would be written twice.
    if (upTo > textStart) writer.text(decodeEntities(html.substr(textStart, upTo - textStart)));
  };
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      ++i;
      continue;
    }
    // Tested before the "<!" case below, because a comment may hold a ">" that would end it too
    // soon. An unclosed comment takes the rest of the input.
    if (html.substr(i, 4) == "<!--") {
      flushText(i);
      auto close = html.find("-->", i + 4);
      i = close == std::string_view::npos ? html.size() : close + 3;
      textStart = i;
      continue;
    }
    if (html.substr(i, 2) == "<!" || html.substr(i, 2) == "<?") {
      flushText(i);
      auto close = html.find('>', i);
      i = close == std::string_view::npos ? html.size() : close + 1;
      textStart = i;
      continue;
    }
    size_t end = 0;
    auto tag = readTag(html, i, end);
    if (!tag) {
      ++i;  // a lone "<" is text
      continue;
    }
    // Text before the tag is written before the tag takes effect. In "a<b>c" the "a" goes out
    // plain, then bold opens, and "c" follows in bold.
    flushText(i);
    i = end;
    textStart = i;
    if (tag->closing) {
      writer.close(*tag);
    } else if (isAny(tag->name, {"script", "style", "head", "title", "template"})) {
      // Their content is not text of the draft.
      std::string closing = "</" + tag->name;
      size_t at = i;
      while (at < html.size()) {
        // Looks for the closing tag in any letter case and steps over other "</" sequences, so
        // markup inside a script's strings is not read as tags. Without a closing tag the rest of
        // the input is dropped.
        at = html.find("</", at);
        if (at == std::string_view::npos) break;
        std::string candidate(html.substr(at, closing.size()));
        for (auto& ch : candidate) ch = g_ascii_tolower(ch);
        if (candidate == closing) break;
        at += 2;
      }
      if (at == std::string_view::npos || at >= html.size()) {
        i = html.size();
      } else {
        auto close = html.find('>', at);
        i = close == std::string_view::npos ? html.size() : close + 1;
      }
      textStart = i;
    } else {
      writer.open(*tag);
    }
  }
  // Text after the last tag has no tag to trigger its writing.
  flushText(html.size());
  return writer.finish();
}

}  // namespace tvn
