// The pencil's quota: handed to the page whenever it changes, and a notice once per account
// when it runs low and when it is used up.
#include <algorithm>
#include <limits>

#include "sync/account_sync.h"
#include "base/json_read.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

// A count of the quota: a number, never a flag.
std::optional<int64_t> numberOf(const Json& object, const char* key) {
  const Json* found = json::member(object, key);
  return found && found->is_number() ? json::integer(*found) : std::nullopt;
}

// a - b, held to the signed 64-bit range: counts come from outside and may be anything.
int64_t minus(int64_t a, int64_t b) {
  int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

std::optional<QuotaLimit> AccountSync::quotaLimited() const {
  if (!quota()) return std::nullopt;
  const Json& q = *quota();
  if (auto it = q.find("unlimited"); it != q.end() && it->is_boolean() && it->get<bool>())
    return std::nullopt;
  auto limit = numberOf(q, "limit");
  if (!limit || *limit <= 0) return std::nullopt;
  int64_t used = numberOf(q, "used").value_or(0);
  int64_t left = numberOf(q, "remaining").value_or(std::max<int64_t>(minus(*limit, used), 0));
  return QuotaLimit{left, *limit, minus(*limit, left)};
}

void AccountSync::quotaChanged() {
  if (quota() && app_.session.editor) app_.session.editor->setQuota(*quota());
  auto limited = quotaLimited();
  if (!limited || !account()) return;
  std::string kind;
  if (limited->left < 1)
    kind = "out";
  else if (limited->left <= limited->limit / 5)
    kind = "low";
  else
    return;
  const std::string& email = account()->email;
  const std::string key = "quotaSeen." + kind + "." + email;
  if (Defaults::getBool(key).value_or(false)) return;
  Defaults::setBool(key, true);
  std::string text;
  if (kind == "out") {
    Defaults::setBool("quotaSeen.low." + email, true);  // a later low state stays silent
    text = t("pencil.quota.used_up");
  } else {
    text = t("pencil.quota.low", {{"count", L10n::number(limited->left)}}, limited->left);
  }
  auto alive = app_.alive();
  app_.say(text, t("pencil.quota.learn"), [this, alive] {
    if (*alive) app_.navigation.openSite("/membership/changeplan");
  });
}

}  // namespace tvn
