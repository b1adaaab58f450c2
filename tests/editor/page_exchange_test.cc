// The editor page's own document exchange with the stand-in service: a draft the page takes
// to the service goes with the times at which it was written and last edited, so that other
// machines show those rather than the moment it arrived.
#include <gtest/gtest.h>

#include <variant>

#include "../common/stand_in_service.h"
#include "../gui/gui_support.h"

namespace tvn {
namespace {

TEST(PageExchange, ADraftTakenToTheServiceKeepsItsOwnTimes) {
  testing::StandInService service;
  const auto grant = service.issueToken();
  auto setup = test::fixtureSetup();
  setup.editorRoot.clear();  // the application's own editor page
  setup.boot.server = service.url() + "/";
  setup.boot.signedIn = true;
  test::ShownEditor editor(setup);
  editor.token = [&] { return std::optional(grant.token); };

  const std::string uid = "hhhhhhhhhhh5";
  const std::string text = R"({"type":"doc","html":"<p>Old words</p>"})";
  gchar* state = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  const Json record{{"uid", uid},
                    {"title", "Old words"},
                    {"y_state", state},
                    {"y_seq", 0},
                    {"snap_seq", 0},
                    {"json", nullptr},
                    {"on_server", false},
                    {"remote_seq", 0},
                    {"created_at", 1500000000.5},
                    {"updated_at", 1600000000.25}};
  g_free(state);
  bool marked = false;
  editor.onStore = [&](const StoreRequest& request) -> std::optional<Json> {
    if (const auto* get = std::get_if<op::Get>(&request))
      return get->uid == uid ? std::optional(record) : std::nullopt;
    if (std::holds_alternative<op::PendingList>(request)) return Json::array();
    if (const auto* on = std::get_if<op::OnServer>(&request)) marked = on->uid == uid;
    return Json(true);
  };
  ASSERT_TRUE(editor.waitReady());

  test::wait(editor.host->syncDocs({uid}));
  EXPECT_TRUE(marked) << "the page took the draft to the service";
  const Json doc = service.control("GET", "state")["docs"][uid];
  EXPECT_EQ(doc["title"], "Old words");
  EXPECT_EQ(doc["created_at"], "2017-07-14T02:40:00Z");
  EXPECT_EQ(doc["updated_at"], "2020-09-13T12:26:40Z");
}

}  // namespace
}  // namespace tvn
