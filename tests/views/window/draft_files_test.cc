// A draft leaving the application in the real window with the real page: exported as a Word
// document, HTML and Markdown, each file read back by a parser as its reader would; copied
// with formatting; and the exported files made as the user's umask says.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>

#include "../../gui/main_window_fixture.h"
#include "model/app_model.h"
#include "model/commands_port.h"

namespace tvn {
namespace {

// The draft as the editing engine leaves it after typing: a no-break space after a bold and
// an italic word where a plain space was typed, a line break closing each list item, and
// empty lines after the last paragraph.
const char* kTyped =
    "<p>Meeting notes</p><h2>Agenda</h2>"
    "<p>Some <strong>bold</strong>\u00a0words and <em>italic</em>\u00a0ones, two\u00a0 spaces.</p>"
    "<ul><li>first point<br></li><li>second point<br></li></ul>"
    "<ol><li>one<br></li><li>two<br></li></ol>"
    "<blockquote>A quoted line</blockquote>"
    "<p><br></p><p><br></p><p><br></p>";

// The save dialog and the clipboard: the user picks `answer`; what is copied is kept.
class Desk : public CommandsPort {
 public:
  std::filesystem::path answer;
  std::vector<ClipboardContent> copied;
  void chooseSaveFile(const std::string&, const std::string&, bool,
                      std::function<void(std::optional<std::filesystem::path>)> chosen) override {
    chosen(answer);
  }
  void setClipboard(const ClipboardContent& content) override { copied.push_back(content); }
  void print(const std::string&) override {}
  void popMenu(std::vector<ActionItem>, const std::string&, bool) override {}
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One part of a zip file, as the unzip tool reads it (which also checks its CRC).
std::string unzipPart(const std::filesystem::path& zip, const std::string& part) {
  std::vector<std::string> argv = {"unzip", "-p", zip.string(), part};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  char* out = nullptr;
  int status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                    nullptr, &status, &error)) {
    ADD_FAILURE() << "unzip: " << error->message;
    g_error_free(error);
    return "";
  }
  std::string text = out ? out : "";
  g_free(out);
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << part << " is not in " << zip;
  return text;
}

std::string attr(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return out;
}

std::string nameOf(xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

std::vector<xmlNode*> children(xmlNode* node, const std::string& name) {
  std::vector<xmlNode*> out;
  for (xmlNode* k = node ? node->children : nullptr; k; k = k->next)
    if (k->type == XML_ELEMENT_NODE && nameOf(k) == name) out.push_back(k);
  return out;
}

xmlNode* child(xmlNode* node, const std::string& name) {
  auto all = children(node, name);
  return all.empty() ? nullptr : all.front();
}

std::string textOf(xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

// A Word paragraph as a reader sees it: its style, its list (numbering id and level, empty
// outside lists), its text, and the words set bold and italic.
struct WordPara {
  std::string style, list, text, bold, italic;
  int breaks = 0;
  bool operator==(const WordPara&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WordPara& p) {
  return out << "{" << p.style << " [" << p.list << "] '" << p.text << "' b:" << p.bold
             << " i:" << p.italic << " br:" << p.breaks << "}";
}

std::vector<WordPara> wordParagraphs(const std::string& documentXml) {
  std::vector<WordPara> out;
  xmlDoc* doc = xmlReadMemory(documentXml.data(), static_cast<int>(documentXml.size()), nullptr,
                              "utf-8", XML_PARSE_NONET);
  if (!doc) {
    ADD_FAILURE() << "word/document.xml does not parse";
    return out;
  }
  xmlNode* body = child(xmlDocGetRootElement(doc), "body");
  for (xmlNode* p : children(body, "p")) {
    WordPara para;
    if (xmlNode* pPr = child(p, "pPr")) {
      para.style = attr(child(pPr, "pStyle"), "val");
      if (xmlNode* num = child(pPr, "numPr"))
        para.list = attr(child(num, "numId"), "val") + "/" + attr(child(num, "ilvl"), "val");
    }
    for (xmlNode* r : children(p, "r")) {
      std::string text;
      for (xmlNode* t : children(r, "t")) text += textOf(t);
      para.breaks += static_cast<int>(children(r, "br").size());
      para.text += text;
      xmlNode* rPr = child(r, "rPr");
      if (child(rPr, "b")) para.bold += text;
      if (child(rPr, "i")) para.italic += text;
    }
    out.push_back(para);
  }
  xmlFreeDoc(doc);
  return out;
}

class DraftFilesTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    model_->commands.commandsPort = &desk_;
  }
  void TearDown() override {
    model_->commands.commandsPort = nullptr;
    MainWindowFixture::TearDown();
  }


  // Exports the open draft through the command, as the menu does, to a file of this name.
  std::filesystem::path exported(const std::string& format, const std::string& name) {
    desk_.answer = home_.root() / name;
    model_->commands.run("share." + format);
    EXPECT_TRUE(test::runUntil([&] { return std::filesystem::exists(desk_.answer); }))
        << "nothing was exported as " << format;
    return desk_.answer;
  }

  Desk desk_;
};

TEST_F(DraftFilesTest, AWordDocumentHasStylesRealListsAndNoEmptyEnd) {
  ASSERT_TRUE(openStored("Meeting notes", kTyped));
  auto file = exported("docx", "Meeting notes.docx");

  auto paragraphs = wordParagraphs(unzipPart(file, "word/document.xml"));
  const std::string text = "Some bold words and italic ones, two\u00a0 spaces.";
  const std::vector<WordPara> expected = {
      {"Title", "", "Meeting notes", "", ""},
      {"Heading2", "", "Agenda", "", ""},
      {"", "", text, "bold", "italic"},
      {"ListParagraph", "1/0", "first point", "", ""},
      {"ListParagraph", "1/0", "second point", "", ""},
      {"ListParagraph", "2/0", "one", "", ""},
      {"ListParagraph", "2/0", "two", "", ""},
      {"Quote", "", "A quoted line", "", ""},
  };
  EXPECT_EQ(paragraphs, expected);

  // The styles are defined under the names word processors know, and list 1 is bulleted
  // while list 2 is numbered.
  std::string styles = unzipPart(file, "word/styles.xml");
  for (const char* name : {"Title", "heading 2", "Quote", "List Paragraph"})
    EXPECT_NE(styles.find(std::string("w:name w:val=\"") + name + "\""), std::string::npos)
        << name;
  std::string numbering = unzipPart(file, "word/numbering.xml");
  xmlDoc* doc = xmlReadMemory(numbering.data(), static_cast<int>(numbering.size()), nullptr,
                              "utf-8", XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  std::map<std::string, std::string> formatOfAbstract, formatOfList;
  xmlNode* root = xmlDocGetRootElement(doc);
  for (xmlNode* a : children(root, "abstractNum"))
    formatOfAbstract[attr(a, "abstractNumId")] = attr(child(child(a, "lvl"), "numFmt"), "val");
  for (xmlNode* n : children(root, "num"))
    formatOfList[attr(n, "numId")] = formatOfAbstract[attr(child(n, "abstractNumId"), "val")];
  xmlFreeDoc(doc);
  EXPECT_EQ(formatOfList["1"], "bullet");
  EXPECT_EQ(formatOfList["2"], "decimal");
  std::string relations = unzipPart(file, "word/_rels/document.xml.rels");
  EXPECT_NE(relations.find("Target=\"styles.xml\""), std::string::npos);
  EXPECT_NE(relations.find("Target=\"numbering.xml\""), std::string::npos);
}

TEST_F(DraftFilesTest, AnHtmlFileHasTheTypedSpacesAndNoEditingLeftovers) {
  ASSERT_TRUE(openStored("Meeting notes", kTyped));
  auto html = readFile(exported("html", "Meeting notes.html"));
  EXPECT_EQ(html.find("&nbsp;"), html.find("&nbsp; spaces"));  // only where two were typed
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "utf-8",
                                  HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  ASSERT_NE(doc, nullptr);
  xmlNode* body = child(xmlDocGetRootElement(doc), "body");
  std::vector<std::string> blocks;
  for (xmlNode* k = body ? body->children : nullptr; k; k = k->next) {
    if (k->type != XML_ELEMENT_NODE) continue;
    std::string entry = nameOf(k) + ":";
    if (nameOf(k) == "ul" || nameOf(k) == "ol") {
      for (xmlNode* li : children(k, "li")) {
        entry += "[" + textOf(li) + "]";
        EXPECT_EQ(children(li, "br").size(), 0u) << textOf(li);
      }
    } else {
      entry += textOf(k);
    }
    blocks.push_back(entry);
  }
  const std::vector<std::string> expected = {
      "h1:Meeting notes",
      "h2:Agenda",
      "p:Some bold words and italic ones, two\u00a0 spaces.",
      "ul:[first point][second point]",
      "ol:[one][two]",
      "blockquote:A quoted line",
  };
  EXPECT_EQ(blocks, expected);
  xmlFreeDoc(doc);
}

TEST_F(DraftFilesTest, MarkdownAndTheFormattedCopyKeepTheShape) {
  ASSERT_TRUE(openStored("Meeting notes", kTyped));
  auto markdown = readFile(exported("md", "Meeting notes.md"));
  for (const char* line : {"# Meeting notes\n", "\n## Agenda\n", "**bold**", "*italic*",
                           "\n- first point\n- second point\n", "\n1. one\n2. two\n",
                           "\n> A quoted line\n"})
    EXPECT_NE(markdown.find(line), std::string::npos) << line << " in\n" << markdown;

  model_->commands.run("share.copy_rich");
  ASSERT_TRUE(test::runUntil([&] { return !desk_.copied.empty(); }));
  EXPECT_EQ(desk_.copied.back().text,
            "Meeting notes\n\nAgenda\n\nSome bold words and italic ones, two  spaces.\n\n"
            "• first point\n• second point\n\n1. one\n2. two\n\nA quoted line");
  ASSERT_TRUE(desk_.copied.back().html.has_value());
  EXPECT_EQ(desk_.copied.back().html->find("<br></li>"), std::string::npos);
}

TEST_F(DraftFilesTest, ExportedFilesTakeTheUsersUmask) {
  ASSERT_TRUE(openStored("Meeting notes", "<p>Meeting notes</p><p>Text.</p>"));
  const mode_t before = umask(022);
  for (auto [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}, {077, 0600}}) {
    umask(mask);
    auto file = exported("md", "notes-" + std::to_string(mask) + ".md");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << "umask " << std::oct << mask;
  }
  umask(before);
}

}  // namespace
}  // namespace tvn
