// The editor page's storage channel: every read and write of a draft's document state,
// unsent updates and sync bases. Each operation finishes before its reply, so a later
// request of the page sees the writes of an earlier one. Writes answer whether they were
// stored: the page drops unsent edits only on a true.
#include <algorithm>
#include <variant>

#include "base/overloaded.h"
#include "model/app_model.h"
#include "model/record_json.h"
#include "model/row_lookup.h"
#include "store/text.h"

namespace tvn {

std::optional<Json> PageSession::handleStore(const StoreRequest& request) {
  auto& store = *app_.store;
  return std::visit(
      Overloaded{
          [&](const op::Get& o) -> std::optional<Json> {
            auto record = store.record(o.uid);
            if (!record) return std::nullopt;
            return recordJson(*record);
          },
          [&](const op::Save& o) -> std::optional<Json> { return saveFromPage(o); },
          [&](const op::OnServer& o) -> std::optional<Json> { return store.markOnServer(o.uid); },
          [&](const op::PendingAdd& o) -> std::optional<Json> {
            if (o.data.present && !o.data.value) return false;
            if (!o.data.value || o.data.value->empty()) return true;  // nothing to keep
            bool ok = store.addPending(o.uid, o.client, o.cs, *o.data.value);
            app_.sync.recountPending();
            return ok;
          },
          [&](const op::PendingAck& o) -> std::optional<Json> {
            bool ok = store.pendingAck(o.uid, o.client, o.upTo);
            app_.sync.recountPending();
            return ok;
          },
          [&](const op::PendingClear& o) -> std::optional<Json> {
            return store.pendingClear(o.uid, o.client, o.cs);
          },
          [&](const op::PendingList& o) -> std::optional<Json> {
            Json list = Json::array();
            for (const auto& p : store.pendingList(o.uid))
              list.push_back({{"client", p.client}, {"cs", p.cs}, {"data", p.data}});
            return list;
          },
          [&](const op::BaseSet& o) -> std::optional<Json> {
            if (o.data.present && !o.data.value) return false;  // keep the stored base as it was
            std::optional<ByteView> state;
            if (o.data.value && !o.data.value->empty()) state = ByteView(*o.data.value);
            return store.setBase(o.uid, o.client, state, o.seq, o.except);
          },
          [&](const op::BaseList& o) -> std::optional<Json> {
            Json list = Json::array();
            for (const auto& b : store.baseList(o.uid))
              list.push_back({{"client", b.client},
                              {"data", b.data},
                              {"seq", b.seq},
                              {"except", b.except},
                              {"offline", true}});
            return list;
          },
          [&](const op::RecoveredDone& o) -> std::optional<Json> {
            return store.recoveredDone(o.uid);
          },
      },
      request);
}

bool PageSession::saveFromPage(const op::Save& save) {
  const std::string& uid = save.uid;
  const std::string& title = save.title;
  const std::string& plain = save.plain;
  if (!save.state.value || uid.empty()) return false;
  // An empty new draft is never created.
  if (!app_.store->rowFor(uid) && title.empty() && text::trimWhiteSpace(plain).empty())
    return false;
  const bool isCurrent = uid == app_.navigation.currentUid();
  bool stored = app_.store->saveDoc(uid, title, *save.state.value, save.ySeq, save.snapSeq, plain,
                                    save.words, save.lang, isCurrent);
  if (!stored) {
    // Answered false, the page keeps the edits as unsaved; the model says so and tries again.
    refusedSaves_.refused(save);
    return false;
  }
  refusedSaves_.stored(uid);
  auto row = app_.store->rowFor(uid);
  if (!row) return false;

  // One removal and one insertion at most, in place: a save never reloads or copies the whole
  // list, whose rows take megabytes with a large library. Only an edit (a new time) moves the
  // open draft up.
  app_.library.docs.edit([&](std::vector<DocRow>& list) {
    auto at = indexOf(list, uid);
    if (!at) {
      list.insert(list.begin(), std::move(*row));
    } else if (isCurrent && *at != 0 && list[*at].updatedAt != row->updatedAt) {
      // The rows before it move one place down and the saved one takes the first place.
      const auto from = list.begin() + static_cast<std::ptrdiff_t>(*at);
      std::rotate(list.begin(), from, from + 1);
      list.front() = std::move(*row);
    } else if (list[*at] != *row) {
      list[*at] = std::move(*row);
    } else {
      return false;  // stored as it was listed: the views keep what they point into
    }
    return true;
  });
  app_.library.draftsChanged_.emit();
  return true;
}

}  // namespace tvn
