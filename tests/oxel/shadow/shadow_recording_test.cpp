#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/key_event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/shadow/shadow_engine.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"
#include "oxel/timing/clock.h"
#include "platform/os/input.h"
#include "tests/support/file_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::shadow {
namespace {

using oglui::key_event;
using oglui::mouse_event;

using oxel::test::read_file;

mouse_event pointer(int x, int y, int width, int height, int button, int state) {
  return mouse_event(x, y, width, height, button, state, 0, "", false, false, false);
}

// A pointer and keyboard that keep what replay did to them.
class recording_input : public platform::os::input_backend {
 public:
  // The backend it stands in for comes back after it.
  recording_input() : previous_(platform::os::registered_input_backend()) {
    platform::os::register_input_backend(this);
  }
  ~recording_input() override { platform::os::register_input_backend(previous_); }
  recording_input(const recording_input&) = delete;
  recording_input& operator=(const recording_input&) = delete;

  bool get_pointer_position(int& x, int& y) override {
    x = pointer_x;
    y = pointer_y;
    return true;
  }
  bool set_pointer_position(int x, int y) override {
    pointer_x = x;
    pointer_y = y;
    return true;
  }
  bool get_window_origin(platform::os::window_handle, int& x, int& y) override {
    x = y = 0;
    return true;
  }
  platform::os::cursor_shape set_cursor_shape(platform::os::cursor_shape s) override { return s; }
  bool is_cursor_showing() override { return true; }
  int step_cursor_counter(bool) override { return 0; }
  platform::os::modifier_state get_modifier_state() override { return modifiers; }
  bool set_modifier_state(const platform::os::modifier_state& state) override {
    modifiers = state;
    return true;
  }
  bool send_key(int key, bool down) override {
    keys.emplace_back(key, down);
    return true;
  }

  int pointer_x = -1;
  int pointer_y = -1;
  platform::os::modifier_state modifiers;
  std::vector<std::pair<int, bool>> keys;

 private:
  platform::os::input_backend* previous_;
};

// A fake millisecond clock, a toolkit on this thread (the main thread) and
// a recording folder; every test leaves none of them behind.
class shadow_recording_test : public ::testing::Test {
 protected:
  void SetUp() override {
    timing::set_time_source([this] { return now_us.load(); });
    threading::main_thread_dispatcher::get_instance().set_owner(threading::get_current_thread_id());
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1920, 1200);
    seen_handle = ui().get_mouse_listeners().add_callback([this](const mouse_event& e) { seen.push_back(e); });
  }
  void TearDown() override {
    engine.stop_playback();
    engine.wait_for_playback();
    threading::main_thread_dispatcher::get_instance().execute();
    seen_handle.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    timing::set_time_source({});
  }

  static oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }
  void advance_ms(double ms) { now_us = now_us.load() + ms * 1000.0; }

  // Runs what the player posts until `done` holds; false after five real seconds.
  static bool pump_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < limit) {
      threading::main_thread_dispatcher::get_instance().execute();
      if (done()) return true;
      std::this_thread::yield();
    }
    return false;
  }

  // Writes a finished recording of the given blocks.
  std::string record(const std::vector<std::pair<std::int64_t, std::function<void(std::int64_t)>>>& blocks) {
    const std::string path = folder.file("take/take.sdw");
    EXPECT_TRUE(engine.start_recording(path));
    for (const auto& [stamp, write] : blocks) write(stamp);
    engine.stop_recording();
    return path;
  }
  std::function<void(std::int64_t)> pointer_block(mouse_event e) {
    return [this, e](std::int64_t stamp) { engine.write_mouse_block(shadow_engine::pointer_events, stamp, e); };
  }
  std::function<void(std::int64_t)> key_block(int key, int state) {
    return [this, key, state](std::int64_t stamp) {
      engine.write_key_block(shadow_engine::key_events, stamp, key_event{key, state});
    };
  }

  std::atomic<double> now_us{7e6};
  oxel::test::temp_folder folder;
  recording_input input;
  shadow_engine engine;
  std::vector<mouse_event> seen;
  std::unique_ptr<callback_handle> seen_handle;
};

TEST_F(shadow_recording_test, the_file_holds_header_blocks_and_an_index_of_first_blocks_per_stamp) {
  const std::string path = folder.file("take.sdw");
  ASSERT_TRUE(engine.start_recording(path));
  std::ostringstream key_record;
  key_event::write(key_record, key_event{65, 1});
  engine.write_key_block(shadow_engine::key_events, 0, key_event{65, 1});
  engine.write_key_block(shadow_engine::key_events, 0, key_event{65, 3});
  engine.write_mouse_block(shadow_engine::pointer_events, 15, pointer(1, 2, 3, 4, -1, 2));
  const auto index = engine.get_time_index();
  engine.stop_recording();

  const std::string text = read_file(path);
  const std::string first_block = "<ebb>\n<t> 4 </t>\n<ts> 0 </ts>\n<d>\n" + key_record.str() + "\n</d>\n</ebb>\n";
  EXPECT_EQ(text.substr(4096, first_block.size()), first_block);
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at(0), 4096);
  const std::int64_t third = 4096 + 2 * static_cast<std::int64_t>(first_block.size());
  EXPECT_EQ(index.at(15), third);
  EXPECT_EQ(text.substr(third, 30), "<ebb>\n<t> 2 </t>\n<ts> 15 </ts>");

  const std::size_t p = text.find("<tsim>");
  ASSERT_NE(p, std::string::npos);
  const std::string head = "<index_pos>\n" + std::to_string(p) + "\n</index_pos>";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(head.size(), 4095 - head.size()), std::string(4095 - head.size(), ' '));
  EXPECT_EQ(text[4095], '\n');
  EXPECT_EQ(text.substr(p), "<tsim>\n<f> 0 </f>\n<s> 4096 </s>\n</tsim>\n<tsim>\n<f> 15 </f>\n<s> " +
                                std::to_string(third) + " </s>\n</tsim>\n");
  EXPECT_EQ(shadow_engine::read_recording_length(path), 15);
}

TEST_F(shadow_recording_test, a_file_being_recorded_has_a_blank_header_and_blocks_without_a_file_are_dropped) {
  engine.write_key_block(shadow_engine::key_events, 0, key_event{65, 1});
  const std::string path = folder.file("take.sdw");
  ASSERT_TRUE(engine.start_recording(path));
  EXPECT_TRUE(engine.get_time_index().empty());
  EXPECT_EQ(shadow_engine::read_recording_length(path), 0);
  engine.stop_recording();
  const std::size_t size = read_file(path).size();
  engine.write_key_block(shadow_engine::key_events, 5, key_event{65, 1});
  EXPECT_EQ(read_file(path).size(), size);
  EXPECT_EQ(read_file(path).find("<ebb>"), std::string::npos);
}

TEST_F(shadow_recording_test, recording_stamps_the_toolkits_input_with_the_time_since_the_start) {
  const std::string path = folder.file("take.sdw");
  ASSERT_TRUE(engine.start_recording(path));
  EXPECT_TRUE(engine.is_recording());
  advance_ms(40);
  ui().on_mouse_move(12, 34);
  advance_ms(25);
  ui().on_key(66, 1);
  engine.stop_recording();
  EXPECT_FALSE(engine.is_recording());
  ui().on_key(67, 1);  // after the stop: not recorded

  const std::string text = read_file(path);
  EXPECT_NE(text.find("<t> 2 </t>\n<ts> 40 </ts>\n<d>\n<mouse_data>\n<mouse_x>\n12 </mouse_x>"), std::string::npos);
  EXPECT_NE(text.find("<t> 4 </t>\n<ts> 65 </ts>\n<d>\n<key_event>\n<key>\n66\n"), std::string::npos);
  EXPECT_EQ(text.find("<key>\n67\n"), std::string::npos);
  EXPECT_EQ(shadow_engine::read_recording_length(path), 65);
}

TEST_F(shadow_recording_test, playback_replays_each_block_at_its_stamp_and_then_ends) {
  const std::string path = record({{0, pointer_block(pointer(640, 360, 1280, 720, -1, 2))},
                                   {100, key_block(65, 1)},
                                   {100, key_block(65, 3)},
                                   {200, pointer_block(pointer(64, 72, 1280, 720, 1, 0))}});
  ASSERT_TRUE(engine.start_playback(path));
  EXPECT_TRUE(engine.is_playing());
  ASSERT_TRUE(pump_until([&] { return !seen.empty(); }));
  // A recording wider than the surface keeps its proportions: scale y 0.9, offset y 0.05.
  EXPECT_EQ(input.pointer_x, 960);
  EXPECT_EQ(input.pointer_y, 600);
  EXPECT_EQ(seen[0].x, 640);
  EXPECT_EQ(seen[0].state, 2);
  EXPECT_EQ(seen[0].button, -1);
  EXPECT_TRUE(input.keys.empty());

  advance_ms(100);
  ASSERT_TRUE(pump_until([&] { return input.keys.size() == 2; }));
  EXPECT_EQ(input.keys, (std::vector<std::pair<int, bool>>{{65, true}, {65, false}}));
  EXPECT_EQ(seen.size(), 1u);

  advance_ms(100);
  ASSERT_TRUE(pump_until([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1].button, 1);
  EXPECT_EQ(seen[1].state, 0);
  EXPECT_EQ(seen[1].y, 72);
  EXPECT_TRUE(engine.is_playing());
  advance_ms(500);
  EXPECT_TRUE(pump_until([&] { return !engine.is_playing(); }));
}

TEST_F(shadow_recording_test, with_only_pointer_play_types_key_blocks_are_skipped) {
  const std::string path = record({{0, key_block(65, 1)}, {10, pointer_block(pointer(1, 1, 10, 10, -1, 2))},
                                   {20, key_block(66, 1)}, {30, pointer_block(pointer(2, 2, 10, 10, -1, 2))}});
  engine.set_play_types(shadow_engine::pointer_events);
  ASSERT_TRUE(engine.start_playback(path));
  advance_ms(30);
  ASSERT_TRUE(pump_until([&] { return seen.size() == 2; }));
  engine.stop_playback();
  engine.wait_for_playback();
  EXPECT_TRUE(input.keys.empty());
}

// Tracker lists ("PSN", bit 8): the recorder listens only to the pointer
// and the keys, so a recording made with every bit set holds no tracker
// block; a tracker block that a recording holds (another program wrote it) is
// read past by the player, also with tracker playback on, and the blocks
// around it replay at their stamps.
TEST_F(shadow_recording_test, tracker_blocks_are_never_recorded_and_are_read_past_in_playback) {
  engine.set_flags(shadow_engine::pointer_events | shadow_engine::key_events | shadow_engine::tracker_events, true,
                   true);
  const std::string recorded = folder.file("all_types.sdw");
  ASSERT_TRUE(engine.start_recording(recorded));
  ui().on_key(70, 1);
  engine.stop_recording();
  EXPECT_NE(read_file(recorded).find("<t> 4 </t>"), std::string::npos) << "the key is recorded";
  EXPECT_EQ(read_file(recorded).find("<t> 8 </t>"), std::string::npos);

  std::ostringstream first_key, last_key;
  key_event::write(first_key, key_event{65, 1});
  key_event::write(last_key, key_event{66, 1});
  const std::string path = folder.file("with_tracker.sdw");
  std::ofstream(path, std::ios::binary)
      << std::string(4095, ' ') << "\n"
      << "<ebb>\n<t> 4 </t>\n<ts> 0 </ts>\n<d>\n" << first_key.str() << "\n</d>\n</ebb>\n"
      // A tracker list: ids and positions, in words the player does not read.
      << "<ebb>\n<t> 8 </t>\n<ts> 10 </ts>\n<d>\n<tracker_list>\n<tracker> 3 0.5 1.25 -2 </tracker>\n<ebb>\n"
      << "</tracker_list>\n</d>\n</ebb>\n"
      << "<ebb>\n<t> 4 </t>\n<ts> 20 </ts>\n<d>\n" << last_key.str() << "\n</d>\n</ebb>\n";
  engine.set_play_types(shadow_engine::key_events | shadow_engine::tracker_events);
  ASSERT_TRUE(engine.start_playback(path));
  ASSERT_TRUE(pump_until([&] { return input.keys.size() == 1; }));
  advance_ms(20);
  ASSERT_TRUE(pump_until([&] { return input.keys.size() == 2; }));
  EXPECT_EQ(input.keys, (std::vector<std::pair<int, bool>>{{65, true}, {66, true}}));
}

TEST_F(shadow_recording_test, stop_playback_stops_before_the_next_block) {
  const std::string path = record({{0, key_block(65, 1)}, {100, key_block(66, 1)}});
  ASSERT_TRUE(engine.start_playback(path));
  ASSERT_TRUE(pump_until([&] { return input.keys.size() == 1; }));
  engine.stop_playback();
  EXPECT_FALSE(engine.is_playing());
  advance_ms(1000);
  engine.wait_for_playback();
  threading::main_thread_dispatcher::get_instance().execute();
  EXPECT_EQ(input.keys.size(), 1u);
}

TEST_F(shadow_recording_test, pointer_records_without_a_surface_size_are_skipped_with_one_warning) {
  oxel::test::log_capture log;
  const std::string path = record({{0, pointer_block(pointer(5, 5, 0, 720, -1, 2))},
                                   {0, pointer_block(pointer(5, 5, 1280, 0, 0, 0))},
                                   {0, key_block(65, 1)}});
  ASSERT_TRUE(engine.start_playback(path));
  ASSERT_TRUE(pump_until([&] { return input.keys.size() == 1; }));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(input.pointer_x, -1);
  EXPECT_EQ(log.count(WARNING, "without a surface size"), 1);
}

TEST_F(shadow_recording_test, replayed_positions_are_fitted_to_the_current_surface) {
  struct fit_case {
    int width, height, x, y, expected_x, expected_y;
  };
  const fit_case cases[] = {
      {1280, 720, 640, 360, 960, 600},  // wider: margins above and below
      {1280, 720, 0, 0, 0, 60},
      {960, 600, 100, 50, 200, 100},    // same proportions: plain scaling
      {600, 600, 300, 0, 960, 0},       // narrower: margins left and right
  };
  for (const fit_case& c : cases) {
    // On the main thread the replay runs at once.
    engine.replay_mouse_event(pointer(c.x, c.y, c.width, c.height, -1, 2));
    EXPECT_EQ(input.pointer_x, c.expected_x) << c.width << "x" << c.height;
    EXPECT_EQ(input.pointer_y, c.expected_y) << c.width << "x" << c.height;
  }
}

TEST_F(shadow_recording_test, replay_sets_the_modifier_keys_of_the_record) {
  engine.replay_mouse_event(mouse_event(1, 1, 10, 10, -1, 2, 0, "", true, false, true));
  EXPECT_TRUE(input.modifiers.control);
  EXPECT_FALSE(input.modifiers.alt);
  EXPECT_TRUE(input.modifiers.shift);
}

TEST_F(shadow_recording_test, a_recording_that_cannot_be_opened_does_not_play) {
  oxel::test::log_capture log;
  EXPECT_FALSE(engine.start_playback(folder.file("missing.sdw")));
  EXPECT_FALSE(engine.is_playing());
  EXPECT_EQ(log.count(WARNING, "missing.sdw"), 1);
}

}  // namespace
}  // namespace oxel::shadow
