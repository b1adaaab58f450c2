/*
 * Feeds HTML to htmlToRtf and compares the RTF text it returns. The body helper cuts off the font
 * and colour tables, so expected strings hold paragraphs alone, while the balanced helper checks
 * group nesting over the whole output. One test runs a well-formed draft through each mapping, the
 * other damaged markup and empty input.
 */
#include "model/html_to_rtf.h"

#include <gtest/gtest.h>

#include <string>

namespace tvn {
namespace {

// The document's body: what follows the header's font and colour tables.
std::string body(const std::string& rtf) {
  auto start = rtf.find("\\fs24\n");
  EXPECT_NE(start, std::string::npos) << rtf;
  EXPECT_EQ(rtf.back(), '}');
  // The marker is six characters long, newline included, and the seventh character dropped is the
  // brace that closes the document.
  return rtf.substr(start + 6, rtf.size() - start - 7);
}

bool balanced(const std::string& rtf) {
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;  // an escaped brace or backslash is text
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth < 0) {
      // Stopping below zero rejects "}{", whose counts match although its nesting is wrong.
      return false;
    }
  }
  return depth == 0;
}

TEST(HtmlToRtf, ConvertsADraftFixture) {
  const std::string html =
      "<h1>Plan &amp; notes</h1>\n"
      "<p>Some <strong>bold</strong>, <em>slanted</em> and <code>x{y}</code> text,\n"
      "   with a <a href=\"https://example.org/a?b=1&amp;c=&quot;2&quot;\">link</a>.</p>"
      "<ul><li>one</li><li>two<ol><li>inner</li></ol></li></ul>"
      "<pre><code>line 1\n  line 2\n</code></pre>"
      "<p>caf\u00e9 \u2014 \U0001F600<br>next \\ line</p>"
      "<!-- a comment --><script>ignored()</script>";
  const std::string rtf = htmlToRtf(html);

  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_TRUE(balanced(rtf)) << rtf;
  for (unsigned char c : rtf) EXPECT_LT(c, 0x80) << rtf;

  EXPECT_EQ(
      body(rtf),
      "{\\pard\\sa120\\b\\fs40 {Plan & notes}\\par}\n"
      "{\\pard\\sa120 {Some }{\\b bold}{, }{\\i slanted}{ and }{\\f1 x\\{y\\}}"
      "{ text, with a }"
      "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=1&c=%222%22\"}}"
      "{\\fldrslt {\\ul\\cf1 link}}}{.}\\par}\n"
      "{\\pard\\sa120\\li360\\fi-360 \\u8226?\\tab {one}\\par}\n"
      "{\\pard\\sa120\\li360\\fi-360 \\u8226?\\tab {two}\\par}\n"
      "{\\pard\\sa120\\li720\\fi-360 1.\\tab {inner}\\par}\n"
      "{\\pard\\sa120 {\\f1 line 1\\line   line 2\\line }\\par}\n"
      "{\\pard\\sa120 {caf\\u233? \\u8212? \\u-10179?\\u-8704?\\line next \\\\ line}\\par}\n");
}

TEST(HtmlToRtf, KeepsStructureOfOddMarkup) {
  // Unclosed and stray tags, a lone "<", an empty list item, a quote and a to-do box.
  const std::string rtf = htmlToRtf(
      "<blockquote><p>quoted</p></blockquote><b>open<p>a < b</p></i>"
      "<ul><li></li><li><input type=\"checkbox\" checked> done</li></ul>");
  EXPECT_TRUE(balanced(rtf)) << rtf;
  // The unclosed bold tag runs on through later paragraphs and into the list, and the stray
  // closing italic tag changes nothing.
  EXPECT_EQ(body(rtf),
            "{\\pard\\sa120\\li720 {quoted}\\par}\n"
            "{\\pard\\sa120 {\\b open}\\par}\n"
            "{\\pard\\sa120 {\\b a < b}\\par}\n"
            "{\\pard\\sa120\\li360\\fi-360 \\u8226?\\tab \\par}\n"
            "{\\pard\\sa120\\li360\\fi-360 \\u8226?\\tab {\\b \\u9745? done}\\par}\n");
  EXPECT_TRUE(balanced(htmlToRtf("")));
  EXPECT_EQ(body(htmlToRtf("   ")), "");
}

}  // namespace
}  // namespace tvn
