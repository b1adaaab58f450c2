#include "signed_in.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account.h"
#include "base/diag.h"
#include "model/app_model.h"
#include "model/statistics.h"
#include "platform/keyring_fake.h"

#ifdef TVN_BIN_TAVRIN_SERVICE
#include "../../tests/common/stand_in_service.h"
#endif

namespace tvn::shots {
namespace {

#ifdef TVN_BIN_TAVRIN_SERVICE

struct Service {
  testing::StandInService program;
  AccountInfo account;
};

// Writing on most days of the last eleven months, more on some days than others, in the
// five newest drafts: a steady week shows some days busier than others, and the year has a
// bar for every month so far. The same figures on every run.
nlohmann::json writing(const std::vector<DocRow>& docs) {
  const int64_t day = 86400000;
  const int64_t now = static_cast<int64_t>(Statistics::now());
  const size_t drafts = std::min<size_t>(docs.size(), 5);
  nlohmann::json out = nlohmann::json::array();
  for (int64_t d = 0; d < 330; ++d) {
    if (d % 7 == 4 || d % 11 == 6) continue;  // days without writing
    const int64_t added = 180 + (d * 37 % 13) * 55 + (d % 5 == 1 ? 600 : 0);
    const int64_t cut = added / 6 + (d * 13 % 9) * 12;
    out.push_back({{"at", now - d * day - 30 * 60000},
                   {"uid", docs[size_t(d / 2) % drafts].uid},
                   {"added", added},
                   {"cut", cut},
                   {"seconds", added * 3}});
  }
  return out;
}

Service* service(AppModel& model) {
  static std::unique_ptr<Service> made;
  static bool tried = false;
  if (tried) return made.get();
  tried = true;
  const auto& docs = model.library.docs();
  if (docs.empty()) {
    diag("screenshots: no drafts to write statistics for");
    return nullptr;
  }
  try {
    auto started = std::make_unique<Service>();
    auto grant = started->program.issueToken(
        {{"name", "Maren Holt"}, {"email", "maren@example.com"}, {"device_name", "Laptop"}});
    nlohmann::json titles = nlohmann::json::array();
    for (const auto& doc : docs) titles.push_back({{"uid", doc.uid}, {"title", doc.title}});
    // The account counts its days in another zone than this machine's, so the page's foot
    // offers the machine's.
    started->program.control("POST", "seed",
                             {{"user_id", grant.userId},
                              {"docs", titles},
                              {"writing", writing(docs)},
                              {"zone", "America/New_York"}});
    started->account = {grant.token, grant.device, grant.userId, "Maren Holt", "maren@example.com"};
    made = std::move(started);
  } catch (const std::exception& e) {
    diag(std::string("screenshots: the stand-in service did not start: ") + e.what());
  }
  return made.get();
}

#endif

}  // namespace

bool signIn(AppModel& model) {
#ifdef TVN_BIN_TAVRIN_SERVICE
  Service* running = service(model);
  if (!running) return false;
  Account::useServer(running->program.url());
  Account::useKeyring(std::make_shared<FakeKeyring>(running->account.toJson()));
  model.sync.account = running->account;
  return true;
#else
  (void)model;
  diag("screenshots: built without the stand-in service; signed-in scenes skipped");
  return false;
#endif
}

void signOut(AppModel& model) {
  if (!model.sync.account()) return;
  model.sync.account = std::nullopt;
  Account::useKeyring(std::make_shared<FakeKeyring>());
}

}  // namespace tvn::shots
