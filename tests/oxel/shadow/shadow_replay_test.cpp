#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/shadow/shadow_manager.h"
#include "tests/oxel/shadow/shadow_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::shadow {
namespace {

// A custom shadow in folder "first/" below a temporary root holding session
// 7 ("take") whose recording exists, and session 8 whose recording does not.
class shadow_replay_test : public test::shadow_fixture {
 protected:
  void SetUp() override {
    test::shadow_fixture::SetUp();
    manager().set_label(shadow_manager::custom_key, root.path());
    shadow s("First", 40);
    s.dn = "first/";
    s.sessions.push_back(test::make_session("take/take.sdw", "take", shadow_manager::custom_key, 7));
    s.sessions.push_back(test::make_session("gone/gone.sdw", "gone", shadow_manager::custom_key, 8));
    manager().add_shadow(shadow_manager::custom_key, s, false, false);
    std::filesystem::create_directories(root.file("first/take"));
    std::ofstream(root.file("first/take/take.sdw")) << "<tsim>\n";
  }

  void attach_player() {
    manager().set_replay_handler(
        [this](const std::string& path, std::int64_t offset) { replays.emplace_back(path, offset); });
  }

  oxel::test::temp_folder root;
  std::vector<std::pair<std::string, std::int64_t>> replays;
};

TEST_F(shadow_replay_test, a_session_is_replayed_from_its_recording_at_the_offset) {
  attach_player();
  EXPECT_EQ(manager().get_session_path(7), root.path() + "/first/take/take.sdw");
  ASSERT_TRUE(manager().play_at(7, 2500));
  ASSERT_TRUE(manager().play_at(7, -300));
  ASSERT_EQ(replays.size(), 2u);
  EXPECT_EQ(replays[0].first, manager().get_session_path(7));
  EXPECT_EQ(replays[0].second, 2500);
  // A point before the recording starts plays it from the beginning.
  EXPECT_EQ(replays[1].second, 0);
}

TEST_F(shadow_replay_test, nothing_is_replayed_without_session_recording_or_player) {
  attach_player();
  EXPECT_FALSE(manager().play_at(99, 0));   // no such session
  EXPECT_FALSE(manager().play_at(-1, 0));   // a clip without a session
  EXPECT_FALSE(manager().play_at(8, 0));    // its recording file is missing
  manager().set_label(shadow_manager::custom_key, "");
  EXPECT_EQ(manager().get_session_path(7), "");
  EXPECT_FALSE(manager().play_at(7, 0));    // the root folder is not known
  EXPECT_TRUE(replays.empty());

  manager().set_label(shadow_manager::custom_key, root.path());
  manager().set_replay_handler({});
  EXPECT_FALSE(manager().play_at(7, 0));
  EXPECT_TRUE(replays.empty());
}

}  // namespace
}  // namespace oxel::shadow
