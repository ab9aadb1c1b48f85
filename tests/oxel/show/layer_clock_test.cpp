/*
 * Checks a layer's stopwatch, a sub-sequence's transition and the media frame queries against a
 * simulated clock that moves only when a test advances it. The fixture installs a factory before
 * each test body, so layers built there hold players that record calls and return a preset frame
 * and rate. Tests set the start fields directly, advance the clock and compare exact results.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_player.h"
#include "oxel/show/sub_sequence.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// A player that records play, pause and close and can pretend to hold a file.
class recording_player : public null_player {
 public:
  explicit recording_player(int option) : null_player(option) {}
  bool is_open() const override { return open_; }
  // Counts calls even when nothing is open, so a test checks the open flag as well as the count.
  void close() override {
    open_ = false;
    ++closes;
  }
  void play() override { ++plays; }
  void pause() override { ++pauses; }
  std::int64_t get_current_frame(bool) const override { return frame; }
  double get_frame_rate() const override { return rate; }

  bool open_ = false;
  int plays = 0;
  int pauses = 0;
  int closes = 0;
  std::int64_t frame = 0;
  double rate = 0.0;
};

class layer_clock : public test_support::show_test {
 protected:
  // Starts 1 s before the 32-bit millisecond counter wraps.
  layer_clock() : show_test((4294967296.0 - 1000.0) * 1000.0) {}
  void SetUp() override {
    show_test::SetUp();
    set_player_factory([](int option) { return std::make_unique<recording_player>(option); });
  }
  void TearDown() override {
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  // The cast holds only for layers built after SetUp installed the factory; a player of another
  // type here would be undefined behaviour.
  static recording_player& player_of(layer& row) { return static_cast<recording_player&>(*row.player); }
};

TEST_F(layer_clock, pausing_twice_keeps_the_first_value_and_resuming_continues_from_it) {
  layer row(nullptr);
  row.clock_start_ms = timing::get_system_time_ms_64();
  clock.advance_ms(300);
  row.pause_clock();
  EXPECT_EQ(row.get_composition_position(), 300);
  clock.advance_ms(500);
  // By now 800 ms have passed since the start, yet the position must stay at 300. The player is
  // still told to pause a second time.
  row.pause_clock();
  EXPECT_EQ(row.get_composition_position(), 300);
  EXPECT_EQ(player_of(row).pauses, 2);
  clock.advance_ms(1000);
  // 1800 ms after the start, resuming must discount the 1500 ms spent paused, so 200 ms later the
  // position reads 500.
  row.resume_clock();
  EXPECT_FALSE(row.clock_paused);
  EXPECT_EQ(row.clock_paused_ms, 0);
  EXPECT_EQ(player_of(row).plays, 1);
  EXPECT_EQ(row.get_composition_position(), 300);
  clock.advance_ms(200);
  EXPECT_EQ(row.get_composition_position(), 500);
}

TEST_F(layer_clock, the_stopwatch_keeps_counting_across_the_32_bit_wrap) {
  layer row(nullptr);
  row.clock_start_ms = timing::get_system_time_ms_64();
  clock.advance_ms(2000);  // the 32-bit counter wrapped 1 s ago
  // The counter went from 2^32 - 1000 to 1000, so an elapsed time taken from it without allowing
  // for the wrap would be wrong.
  EXPECT_LT(timing::get_system_time_ms(), 2000u);
  EXPECT_EQ(row.get_composition_position(), 2000);
  row.pause_clock();
  EXPECT_EQ(row.clock_paused_ms, 2000);
}

TEST_F(layer_clock, a_transition_reports_its_progress_across_the_wrap) {
  sub_sequence_proxy part("Root", 1, -1, nullptr);
  part.transition_start_ms = timing::get_system_time_ms_64();
  part.transition_duration = timing::time(4e6);
  part.transition_active = true;
  clock.advance_ms(2000);
  EXPECT_DOUBLE_EQ(part.get_transition_progress(), 0.5);
  EXPECT_TRUE(part.transition_active);
  clock.advance_ms(2000);
  // At 4000 of 4000 ms the transition counts as over. The query itself returns -1 and clears the
  // active flag and the duration, so reading progress changes state.
  EXPECT_EQ(part.get_transition_progress(), -1.0);
  EXPECT_FALSE(part.transition_active);
  EXPECT_TRUE(part.transition_duration.is_zero());
}

TEST_F(layer_clock, a_transition_of_no_length_ends_at_once) {
  sub_sequence_proxy part("Root", 1, -1, nullptr);
  player_of(*part.layers.front()).open_ = true;
  // A non-zero speed and an open player make the stop visible below.
  part.get_time_engine().set_play_speed(1.0);
  part.transition_start_ms = timing::get_system_time_ms_64();
  part.transition_from = timing::time(3e6);
  part.transition_active = true;
  EXPECT_EQ(part.get_transition_progress(), -1.0);
  EXPECT_FALSE(part.transition_active);
  EXPECT_EQ(part.transition_start_ms, 0);
  EXPECT_TRUE(part.transition_from.is_zero());
  EXPECT_EQ(part.get_play_speed(), 0.0);
  // Its layers stopped: a layer without a clip closes its players.
  EXPECT_GE(player_of(*part.layers.front()).closes, 1);
  EXPECT_FALSE(player_of(*part.layers.front()).is_open());
}

TEST_F(layer_clock, media_frames_need_an_open_player) {
  layer row(nullptr);
  EXPECT_EQ(row.get_media_frame(false), -1);
  EXPECT_EQ(row.get_media_position_ms(false), -1);
  auto& p = player_of(row);
  p.open_ = true;
  p.frame = 50;
  EXPECT_EQ(row.get_media_frame(false), 50);
  EXPECT_EQ(row.get_media_position_ms(false), -1);  // no frame rate
  p.rate = 25.0;
  EXPECT_EQ(row.get_media_position_ms(false), 2000);
}

TEST_F(layer_clock, the_current_media_frame_follows_the_render_time) {
  layer row(nullptr);
  auto clip = row.create_container(row.id, timing::time(1e6), clip_kind_media);
  row.current_container_id = clip->id;
  row.render_time = timing::time(3e6);  // 2 s into the clip: frame 60 at 30 fps
  // Here nothing open gives 0, whereas get_media_frame gives -1.
  EXPECT_EQ(row.get_current_media_frame(), 0.0);  // nothing open
  auto& p = player_of(row);
  p.open_ = true;
  p.rate = 25.0;
  // 2 s at the player's own 25 fps is frame 50, not 60.
  EXPECT_NEAR(row.get_current_media_frame(), 50.0, 1e-9);
  clip->values.speed = -1.0;
  // Backwards, the result lies one frame beyond the mirrored -50.
  EXPECT_NEAR(row.get_current_media_frame(), -51.0, 1e-9);
  // The player stays open, but a clip of this kind has no media frame to report.
  clip->state.mm = clip_kind_fx_stack;
  EXPECT_EQ(row.get_current_media_frame(), 0.0);
}

}  // namespace
}  // namespace oxel::show
