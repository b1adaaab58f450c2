// Usage, plan and the account's time zone, read from the service's "/me/usage" with two
// throttles: a forced refresh (the application became active) at most once a minute, an
// ordinary one (the end of a sync run) at most every ten minutes while a quota is known.
#include <glib.h>

#include <algorithm>

#include "account/account.h"
#include "sync/account_sync.h"
#include "base/json_read.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

constexpr double kForcedGap = 60;
constexpr double kUsualGap = 600;

}  // namespace

double AccountSync::monotonicSeconds() {
  return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC;
}

bool AccountSync::knownZone(const std::string& zone) {
  // Identifiers are names like "Europe/Berlin" or "UTC"; nothing else is looked up on disk.
  if (zone.empty() || zone.size() > 64 || zone.find("..") != std::string::npos ||
      zone.front() == '/')
    return false;
  const bool plain = std::all_of(zone.begin(), zone.end(), [](char c) {
    return g_ascii_isalnum(c) || c == '/' || c == '_' || c == '-' || c == '+';
  });
  if (!plain) return false;
  GTimeZone* found = g_time_zone_new_identifier(zone.c_str());
  if (!found) return false;
  g_time_zone_unref(found);
  return true;
}

Task<void> AccountSync::refreshUsage(bool force) {
  const double now = monotonicSeconds();
  if (force) {
    if (usageAt && now - *usageAt < kForcedGap) co_return;
  } else if (quota() && usageAt && now - *usageAt < kUsualGap) {
    co_return;
  }
  if (!account()) co_return;
  const AccountInfo asked = *account();
  auto alive = app_.alive();
  Json reply;
  try {
    reply = co_await Account::request("GET", "/me/usage", std::nullopt, Account::token(),
                                     Account::ReplyLimit::usage);
  } catch (const APIError& e) {
    if (*alive) diag("usage: not read: " + e.code);
    co_return;
  }
  // A reply for an account that signed out meanwhile belongs to nobody.
  if (!*alive || account() != asked) co_return;
  usageAt = monotonicSeconds();
  const Json* given = json::object(reply, "quota");
  quota = given ? std::optional<Json>(*given) : std::nullopt;
  if (const Json* plan = json::object(reply, "plan")) {
    if (auto name = json::text(*plan, "name"); name && !name->empty()) planName = *name;
    if (auto id = json::text(*plan, "id")) planId = *id;
  }
  if (auto zone = json::text(reply, "zone"); zone && knownZone(*zone) && accountZone() != *zone)
    accountZone = *zone;
}

std::optional<std::string> AccountSync::planLabel() const {
  if (!account()) return std::nullopt;
  if (planId() && !planId()->empty() && *planId() != "free") return planName();
  if (!planName() && !planId()) return std::nullopt;
  return t("app.plan.free");
}

void AccountSync::openPlans() {
  [](AccountSync& self, std::shared_ptr<bool> alive) -> Task<void> {
    co_await sleepFor(std::chrono::milliseconds(200));
    if (*alive) self.app_.commands.page(PageTool::plans);
  }(*this, app_.alive())
                                                            .detach();
}

Task<bool> AccountSync::flushPage() {
  if (!app_.session.editor) co_return true;
  bool inTime = co_await finishesWithin(app_.session.editor->flush(), flushLimit);
  if (!inTime)
    diag("page: the editor did not write out its draft within " +
         std::to_string(flushLimit.count()) + " ms; going on without it");
  co_return inTime;
}

}  // namespace tvn
