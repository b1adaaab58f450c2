// A draft leaving the application: exported to a file, copied to the clipboard in three
// forms, printed, and the editor's more menu. Only the page can render a draft, so each
// operation asks it first and then does the part only the application can do, through the
// desktop side of commands. Every failure ends an operation quietly: no reply, a reply
// without what is needed, a cancelled dialog, a failed write.
#include <algorithm>

#include "base/atomic_file.h"
#include "model/app_model.h"
#include "model/html_to_rtf.h"
#include "model/l10n.h"
#include "store/base64.h"

namespace tvn {
namespace {

// The rendering's bytes: its text when there is one, else its Base64 decoded.
std::optional<std::string> exportBytes(const std::optional<PageExport>& reply) {
  if (!reply) return std::nullopt;
  if (reply->text) return reply->text;
  if (!reply->base64) return std::nullopt;
  auto bytes = base64Decode(*reply->base64);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

void offerSave(AppModel& m, std::string bytes, const std::string& name,
               const std::string& extension, bool onWindow) {
  if (!m.commands.commandsPort) return;
  m.commands.commandsPort->chooseSaveFile(
      name, extension, onWindow,
      [bytes = std::move(bytes)](std::optional<std::filesystem::path> path) {
        // The file is the user's, for other programs: it is made as their umask says.
        if (path) writeFileAtomically(*path, bytes, FileAccess::umask);  // failures are logged
      });
}

// The extension of a file name when it is a short run of letters and digits after a dot
// that does not start the name.
std::optional<std::string> plainExtension(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot - 1 > 16) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  bool plain = !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (!plain) return std::nullopt;
  return extension;
}

// The page names the files it saves. The name is made safe like a title, so it cannot
// point outside the folder the user picks; an extension the cut would lose, or that would
// be all that is left, is kept after a safe base.
std::string safeSaveName(const std::string& name) {
  std::string safe = Commands::fileBase(name, "");
  auto extension = plainExtension(name);
  if (extension && (!safe.ends_with("." + *extension) || safe.size() == extension->size() + 1)) {
    auto stem = name.substr(0, name.size() - extension->size() - 1);
    safe = Commands::fileBase(stem, "") + "." + *extension;
  }
  return safe;
}

}  // namespace

void Commands::exportDraft(const std::string& format) {
  if (app_.navigation.route() != Route::doc || !app_.session.editor) return;
  [](AppModel& m, std::string extension) -> Task<void> {
    auto reply = co_await m.session.editor->exportAs(extension);
    auto bytes = exportBytes(reply);
    if (!bytes) co_return;
    // Unlike the page's own saves, the dialog goes on the window also while it is hidden.
    offerSave(m, std::move(*bytes), m.commands.fileName(extension), extension,
              m.navigation.window != nullptr);
  }(app_, format)
                                                .detach();
}

void Commands::save(std::string bytes, const std::string& suggestedName) {
  offerSave(app_, std::move(bytes), safeSaveName(suggestedName), "",
            app_.navigation.window && app_.navigation.window->isVisible());
}

void Commands::copyMarkdown() {
  if (!app_.session.editor) return;
  [](AppModel& m) -> Task<void> {
    auto reply = co_await m.session.editor->exportAs("md");
    auto text = reply ? reply->text : std::nullopt;
    if (!text) co_return;  // the clipboard keeps what it had
    if (m.commands.commandsPort) m.commands.commandsPort->setClipboard({.text = *text});
    m.say(t("editor.export.copied_md"));
  }(app_)
                         .detach();
}

void Commands::copyFormatted(const std::string& kind) {
  if (app_.navigation.route() != Route::doc || !app_.session.editor) return;
  [](AppModel& m, std::string form) -> Task<void> {
    auto reply = co_await m.session.editor->exportAs(form);
    auto html = reply ? reply->html : std::nullopt;
    if (!html) co_return;
    ClipboardContent content;
    // Word processors that read no HTML from the clipboard take RTF; the "wechat" form is
    // meant for an editor that reads the HTML.
    if (form == "rich") content.rtf = htmlToRtf(*html);
    content.html = std::move(html);
    content.text = reply->text.value_or("");
    if (m.commands.commandsPort) m.commands.commandsPort->setClipboard(content);
    m.say(form == "rich" ? t("editor.export.copied_rich") : t("editor.export.copied_wechat"));
  }(app_, kind)
                                           .detach();
}

void Commands::printDraft() {
  if (app_.navigation.route() != Route::doc || !app_.navigation.window) return;
  if (commandsPort) commandsPort->print(app_.navigation.titleText());
}

// The desktop has no share picker to lead the menu, so it is the share and more surfaces.
void Commands::moreMenu() {
  if (app_.navigation.route() != Route::doc || !commandsPort) return;
  const auto& surfaces = CommandTable::shared().surfaces();
  auto items = menuItems(surfaces.share);
  items.push_back(ActionItem::divider());
  for (auto& item : menuItems(surfaces.more)) items.push_back(std::move(item));
  commandsPort->popMenu(std::move(items), "more", false);
}

std::string Commands::fileName(const std::string& extension) const {
  return fileBase(app_.navigation.titleText(), "") + "." + extension;
}

}  // namespace tvn
