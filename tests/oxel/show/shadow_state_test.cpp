/*
 * Checks which recorded session a clip's shadow state replays, and with which file and offset. The
 * fixture fills the shared shadow manager with two sessions, and its replay handler notes each
 * request in a list. The tests set only a session id and call play_at, which reaches the sessions
 * through that singleton, then read the list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/shadow/shadow_manager.h"
#include "oxel/show/container_state.h"
#include "oxel/singleton.h"
#include "oxel/timing/time.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

// A shadow manager with session 3 ("walk", recorded) and session 4 (recorded,
// but without a label), and a player that notes what it is asked to replay.
class shadow_state_test : public ::testing::Test {
 protected:
  void SetUp() override {
    singleton<shadow::shadow_manager>::destroy_instance();
    shadow::shadow_manager& manager = *singleton<shadow::shadow_manager>::get_instance();
    // The path is built from this folder, the shadow's "stage/" and the session's file name,
    // giving stage/rec3.sdw under root for session 3.
    manager.set_label(shadow::shadow_manager::custom_key, root.path());
    shadow::shadow s("Stage", 30);
    s.dn = "stage/";
    for (auto [id, label] : {std::pair{3, "walk"}, std::pair{4, ""}}) {
      shadow::shadow_session session("", "", shadow::shadow_manager::custom_key, id);
      session.fn = "rec" + std::to_string(id) + ".sdw";
      session.lbl = label;
      s.sessions.push_back(session);
    }
    manager.add_shadow(shadow::shadow_manager::custom_key, s, false, false);
    std::filesystem::create_directories(root.file("stage"));
    // Both files exist, so session 4 can't be refused for a missing recording, only for its empty
    // label.
    for (const char* name : {"stage/rec3.sdw", "stage/rec4.sdw"}) std::ofstream(root.file(name)) << "<tsim>\n";
    // The handler captures this fixture, so TearDown destroys the manager while the list still
    // exists.
    manager.set_replay_handler(
        [this](const std::string& path, std::int64_t offset) { replays.emplace_back(path, offset); });
  }
  void TearDown() override { singleton<shadow::shadow_manager>::destroy_instance(); }

  static timing::time at_ms(double ms) {
    timing::time t;
    t.from_milliseconds(ms);
    return t;
  }

  oxel::test::temp_folder root;
  std::vector<std::pair<std::string, std::int64_t>> replays;
};

TEST_F(shadow_state_test, a_labelled_session_is_replayed_at_the_offset_into_the_clip) {
  container_state state;
  state.mm = clip_kind_shadow_session;
  state.sss.s_id = 3;
  ASSERT_TRUE(state.sss.play_at(at_ms(1500)));
  ASSERT_EQ(replays.size(), 1u);
  EXPECT_EQ(replays[0].first, root.file("stage/rec3.sdw"));
  // The offset arrives in whole milliseconds: 1500 ms in, 1500 out.
  EXPECT_EQ(replays[0].second, 1500);
}

TEST_F(shadow_state_test, a_session_without_label_or_unknown_plays_nothing) {
  shadow_state state;
  EXPECT_EQ(state.s_id, -1);
  EXPECT_FALSE(state.play_at(at_ms(0)));  // a new clip holds no session
  // 4 is stored but unlabelled; 99 was never added.
  for (int id : {4, 99}) {
    state.s_id = id;
    EXPECT_FALSE(state.play_at(at_ms(200))) << id;
  }
  EXPECT_TRUE(replays.empty());
}

}  // namespace
}  // namespace oxel::show
