#include "model/refused_saves.h"

#include <glibmm/main.h>

#include <utility>

#include "base/diag.h"
#include "model/app_model.h"
#include "model/kept_over_quit.h"
#include "model/l10n.h"
#include "store/base64.h"

namespace tvn {
namespace {

constexpr std::string_view kKind = "unsaved";

Json saveJson(const op::Save& save) {
  Json out = {{"uid", save.uid},
              {"title", save.title},
              {"plain", save.plain},
              {"y_seq", save.ySeq},
              {"snap_seq", save.snapSeq},
              {"words", save.words},
              {"state", base64Encode(*save.state.value)}};
  if (save.lang) out["lang"] = *save.lang;
  return out;
}

// A save as saveJson wrote it; none for anything else (a file damaged or hand-made).
std::optional<op::Save> saveFrom(const Json& in) {
  const auto text = [&](const char* key) -> std::optional<std::string> {
    auto at = in.find(key);
    if (at == in.end() || !at->is_string()) return std::nullopt;
    return at->get<std::string>();
  };
  const auto integer = [&](const char* key) -> std::int64_t {
    auto at = in.find(key);
    return at != in.end() && at->is_number_integer() ? at->get<std::int64_t>() : 0;
  };
  if (!in.is_object()) return std::nullopt;
  auto uid = text("uid");
  auto state = text("state");
  if (!uid || !state) return std::nullopt;
  op::Save save;
  save.uid = *uid;
  save.state = {true, base64Decode(*state)};
  if (!save.state.value) return std::nullopt;
  save.title = text("title").value_or("");
  save.plain = text("plain").value_or("");
  save.ySeq = integer("y_seq");
  save.snapSeq = integer("snap_seq");
  save.words = integer("words");
  save.lang = text("lang");
  return save;
}

}  // namespace

RefusedSaves::RefusedSaves(AppModel& app, std::function<bool(const op::Save&)> save)
    : app_(app), save_(std::move(save)) {}

RefusedSaves::~RefusedSaves() {
  timer_.disconnect();
}

void RefusedSaves::refused(const op::Save& save) {
  const bool first = kept_.empty() && !retrying_;
  kept_.insert_or_assign(save.uid, save);
  // The first refusal replaces whatever notice shows: the user must learn that typing is not
  // being kept. Later ones only bring it back when no other notice shows.
  if (first || !app_.notice()) app_.sayHeld(t("app.store.not_saved"));
  schedule();
}

void RefusedSaves::stored(const std::string& uid) {
  if (!kept_.erase(uid) || !kept_.empty() || retrying_) return;
  timer_.disconnect();
  app_.unsay(t("app.store.not_saved"));
}

void RefusedSaves::schedule() {
  if (timer_.connected()) return;
  timer_ = Glib::signal_timeout().connect(
      [this] {
        timer_ = sigc::connection();  // this source ends here; retry() may start the next
        retry();
        return false;
      },
      static_cast<unsigned>(retryEvery.count()));
}

void RefusedSaves::retry() {
  // Each save is taken out before it is offered again: a refusal puts it back. One that is no
  // longer a save at all (its draft emptied and gone) is simply dropped.
  retrying_ = true;
  for (const auto& [uid, save] : std::exchange(kept_, {})) save_(save);
  retrying_ = false;
  if (kept_.empty()) {
    app_.unsay(t("app.store.not_saved"));
    return;
  }
  if (!app_.notice()) app_.sayHeld(t("app.store.not_saved"));
  schedule();
}

}  // namespace tvn

namespace tvn {

std::vector<std::filesystem::path> RefusedSaves::recoveryFiles(
    const std::filesystem::path& storeFile) {
  return keptFiles(storeFile, kKind);
}

bool RefusedSaves::keepForNextLaunch(const std::filesystem::path& storeFile) {
  if (kept_.empty()) return true;
  timer_.disconnect();
  retry();
  if (kept_.empty()) return true;
  Json saves = Json::array();
  for (const auto& [uid, save] : kept_) saves.push_back(saveJson(save));
  if (keepOverQuit(storeFile, kKind, Json{{"saves", saves}})) return true;
  diag("quit: the unsaved changes of " + std::to_string(kept_.size()) +
       " drafts could be written nowhere");
  return false;
}

bool RefusedSaves::restore(const std::filesystem::path& storeFile) {
  const bool found = takeKept(storeFile, kKind, [&](const Json& kept) {
    auto saves = kept.find("saves");
    if (saves == kept.end() || !saves->is_array()) return;
    for (const auto& entry : *saves)
      if (auto save = saveFrom(entry)) save_(*save);
  });
  if (found && kept_.empty()) app_.say(t("app.store.restored"));
  return found;
}

}  // namespace tvn
