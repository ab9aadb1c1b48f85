#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oxel/show/clip_kind.h"
#include "oxel/math/quad.h"
#include "oxel/show/layer.h"
#include "oxel/show/show_data.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

// A player that records what the show asks of it.
class sync_recording_player : public null_player {
 public:
  sync_recording_player() : null_player(1) {}
  bool is_open() const override { return open; }
  double get_frame_rate() const override { return open ? frame_rate : 0.0; }
  double get_play_speed() const override { return speed; }
  void set_play_speed(double s) override {
    speed = s;
    ++speed_calls;
  }
  std::int64_t get_current_frame(bool) const override { return frame; }
  void seek(std::int64_t f, bool raw) override {
    seeks.push_back(f);
    EXPECT_TRUE(raw);
  }
  int get_frame_count() const override { return frame_count; }
  int get_in_point() const override { return in_point.value_or(0); }
  void set_in_point(int f) override { in_point = f; }
  void set_out_point(int f) override { out_point = f; }
  void set_loop_mode(int mode) override { loop_mode = mode; }
  void set_audio_play_speed(double value) override { audio = value; }
  void set_sync_tolerance(double seconds) override { sync_tolerance = seconds; }

  bool open = true;
  int frame_count = 0;  // unknown: nothing folds
  double frame_rate = 50.0;
  double speed = 0.0;
  int speed_calls = 0;
  std::int64_t frame = 0;
  std::vector<std::int64_t> seeks;
  std::optional<int> in_point;
  std::optional<int> out_point;
  std::optional<int> loop_mode;
  std::optional<double> audio;
  std::optional<double> sync_tolerance;
};

// The show at 25 fps; a layer whose current clip starts at 0.
class player_sync : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    timing::set_frame_rate_milli(25000);
    data = std::make_unique<show_data>();
    row = std::make_unique<layer>(data.get());
    auto owned = std::make_unique<sync_recording_player>();
    player = owned.get();
    row->player = std::move(owned);
    clip = row->create_container(-1, timing::time(0.0), clip_kind_media);
    row->current_container_id = clip->id;
    row->time_not_set = false;
    at_show_frames(10);
  }
  void TearDown() override {
    row.reset();
    data.reset();
    show_test::TearDown();
  }
  void at_show_frames(double frames) { row->render_time = timing::time(frames * 40000.0); }
  static timing::time seconds(double s) { return timing::time(s * 1e6); }

  std::unique_ptr<show_data> data;
  std::unique_ptr<layer> row;
  sync_recording_player* player = nullptr;
  std::shared_ptr<layer_container> clip;
};

// Ten show frames at 25 fps are 20 frames of a 50 fps file; the tolerance is
// two show frames, 4 file frames.
TEST_F(player_sync, a_player_more_than_two_show_frames_off_is_sought) {
  const struct {
    double speed;
    std::int64_t shown;
    std::optional<std::int64_t> seek;
  } cases[] = {
      {1.0, 20, std::nullopt}, {1.0, 22, std::nullopt}, {1.0, 24, std::nullopt},  // within the tolerance
      {1.0, 25, 20},           {1.0, 15, 20},           {1.0, 0, 20},
      // Backwards the expected frame is one lower than the elapsed frames.
      {-1.0, -21, std::nullopt}, {-1.0, -26, -21}, {-1.0, 0, -21},
  };
  for (const auto& c : cases) {
    player->seeks.clear();
    player->frame = c.shown;
    clip->values.speed = c.speed;
    row->sync_media_player(1.0);
    const std::string what = "speed " + std::to_string(c.speed) + " shown " + std::to_string(c.shown);
    if (c.seek) {
      ASSERT_EQ(player->seeks.size(), 1u) << what;
      EXPECT_EQ(player->seeks.front(), *c.seek) << what;
    } else {
      EXPECT_TRUE(player->seeks.empty()) << what;
    }
  }
}

TEST_F(player_sync, in_and_out_points_and_the_play_mode_reach_the_player) {
  clip->state.os = seconds(2.0);  // 50 show frames, 100 file frames
  clip->state.oe = timing::time(0.0);
  clip->values.play_mode = 2;
  player->frame = 20;
  row->sync_media_player(1.0);
  EXPECT_EQ(player->in_point, 100);
  EXPECT_FALSE(player->out_point.has_value());  // an out point of 0 frames is not sent
  EXPECT_EQ(player->loop_mode, 2);
  clip->state.oe = seconds(4.0);
  row->sync_media_player(1.0);
  EXPECT_EQ(player->out_point, 200);

  // A closed player still takes the loop mode, nothing else.
  sync_recording_player closed;
  player->open = false;
  player->in_point.reset();
  player->out_point.reset();
  clip->values.play_mode = 1;
  const int speed_calls = player->speed_calls;
  row->sync_media_player(1.0);
  EXPECT_EQ(player->loop_mode, 1);
  EXPECT_FALSE(player->in_point.has_value());
  EXPECT_EQ(player->speed_calls, speed_calls);
}

// A player that knows its file's length (100 frames) gets the clip's frame
// folded into its range: it is sought inside the file only, never for the
// seam of a repeating clip, runs backwards on a backward pass and stands on
// a held frame. Show frames at 25 fps are 2 frames of the 50 fps file.
TEST_F(player_sync, a_player_that_knows_its_length_is_steered_inside_its_file) {
  player->frame_count = 100;
  const struct {
    const char* name;
    int mode;
    double show_frames;
    double in_show_frames;  // the clip's in point
    std::int64_t shown;     // the player's current frame
    double speed;           // the player's speed after the sync
    std::optional<std::int64_t> seek;
  } cases[] = {
      {"second pass, on time", 0, 60, 0, 19, 1.0, std::nullopt},
      {"second pass, far", 0, 60, 0, 50, 1.0, 20},
      {"the seam", 0, 50, 0, 99, 1.0, std::nullopt},
      {"backward pass", 2, 60, 0, 79, -1.0, std::nullopt},
      {"backward pass, far", 2, 60, 0, 20, -1.0, 79},
      {"held past the end", 1, 60, 0, 0, 0.0, std::nullopt},
      // File frames 20 to 99: frame 60 of the file, sought as 40 past the in point.
      {"after an in point", 0, 60, 10, 0, 1.0, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clip->values.play_mode = c.mode;
    clip->state.os = timing::time(c.in_show_frames * 40000.0);
    at_show_frames(c.show_frames);
    player->frame = c.shown;
    player->seeks.clear();
    row->sync_media_player(1.0);
    EXPECT_EQ(player->speed, c.speed);
    if (c.seek) {
      ASSERT_EQ(player->seeks.size(), 1u);
      EXPECT_EQ(player->seeks.front(), *c.seek);
    } else {
      EXPECT_TRUE(player->seeks.empty());
    }
  }
}

TEST_F(player_sync, speeds_follow_the_show_unless_paused_or_free_running) {
  clip->values.speed = 1.5;
  player->frame = 40;  // far from frame 30 of speed 1.5
  const struct {
    const char* name;
    bool paused;
    bool global_free_run;
    bool clip_free_run;
    double player_speed;
    double expected_speed;
    bool seeks;
  } cases[] = {
      {"show speed applies", false, false, false, 0.0, 3.0, true},
      {"paused layer keeps the speed", true, false, false, 0.5, 0.5, true},
      {"global free run", false, true, false, 0.0, 1.5, false},
      {"clip free run", false, false, true, 0.0, 1.5, false},
  };
  for (const auto& c : cases) {
    row->clock_paused = c.paused;
    data->global_free_run = c.global_free_run;
    clip->values.free_run = c.clip_free_run;
    player->speed = c.player_speed;
    player->seeks.clear();
    row->sync_media_player(2.0);
    EXPECT_EQ(player->speed, c.expected_speed) << c.name;
    EXPECT_EQ(!player->seeks.empty(), c.seeks) << c.name;
  }
}

TEST_F(player_sync, nothing_is_steered_before_the_layer_time_is_set_or_for_other_clips) {
  row->time_not_set = true;
  player->frame = 400;
  row->sync_media_player(1.0);
  EXPECT_TRUE(player->seeks.empty());
  EXPECT_FALSE(player->loop_mode.has_value());
  EXPECT_EQ(player->speed_calls, 0);
  row->time_not_set = false;
  clip->state.mm = clip_kind_composition;
  row->sync_media_player(1.0);
  EXPECT_TRUE(player->seeks.empty());
  EXPECT_FALSE(player->loop_mode.has_value());
}

TEST_F(player_sync, fades_rise_and_fall_over_their_lengths) {
  clip->duration = seconds(10.0);
  const struct {
    double fade_in;
    double fade_out;
    double at;
    double expected;
  } cases[] = {
      {2.0, 0.0, 1.0, 0.5},  {2.0, 0.0, 0.0, 0.0},  {2.0, 0.0, 2.0, 1.0},  {0.0, 2.0, 9.0, 0.5},
      {0.0, 2.0, 10.0, 0.0}, {0.0, 2.0, 8.0, 1.0},  {0.0, 0.0, 0.0, 1.0},  {0.0, 0.0, 9.9, 1.0},
      {8.0, 8.0, 4.0, 0.5},  // overlapping: the fade-in wins
      {2.0, 2.0, 11.0, 1.0},  // after the clip
  };
  for (const auto& c : cases) {
    clip->state.fi = c.fade_in;
    clip->state.fo = c.fade_out;
    clip->fade_level = 0.123;
    row->render_time = seconds(c.at);
    row->update_container_fade(clip);
    EXPECT_NEAR(clip->fade_level, c.expected, 1e-9) << c.fade_in << " " << c.fade_out << " at " << c.at;
  }
  // A clip without length has no fade-out.
  clip->duration = timing::time(0.0);
  clip->state.fi = 0.0;
  clip->state.fo = 2.0;
  row->render_time = seconds(100.0);
  row->update_container_fade(clip);
  EXPECT_EQ(clip->fade_level, 1.0);

  const oxel::test::log_capture log;
  {
    const oxel::test::expect_assertions expected_assertions;
    row->update_container_fade(nullptr);
  }
  EXPECT_EQ(log.count(ERROR, "(bool)lc"), 1);
}

// The volume runs 0 to 100, as the media page and the keyframes write it,
// which is the percent the decoders take.
TEST_F(player_sync, the_audio_level_never_uses_a_fade_below_one_hundredth) {
  clip->values.volume = 80.0;
  row->render_factor = 0.5;
  clip->fade_level = 0.0;
  row->update_audio_play_speed();
  ASSERT_TRUE(player->audio.has_value());
  EXPECT_NEAR(*player->audio, 80.0 * 0.5 * 0.01, 1e-12);
  clip->fade_level = 0.5;
  row->update_audio_play_speed();
  EXPECT_NEAR(*player->audio, 80.0 * 0.5 * 0.5, 1e-12);
}

TEST_F(player_sync, a_volume_keyframe_reaches_the_sound_on_the_same_scale) {
  container_keyframe key;
  key.parameter_name = 14;
  key.d_value = 50.0;
  ASSERT_NE(clip->set_keyframe(key), nullptr);
  clip->apply_keyframed_values(clip->start);
  row->update_audio_play_speed();
  ASSERT_TRUE(player->audio.has_value());
  EXPECT_NEAR(*player->audio, 50.0, 1e-12) << "half the volume slider is half the decoder's percent";
}

TEST_F(player_sync, the_sound_may_drift_by_the_shows_frame_offset_at_the_shows_rate) {
  struct tolerance_case {
    int show_rate_milli;
    double frame_offset;
    double seconds;
  };
  for (const tolerance_case c : {tolerance_case{25000, 2.0, 0.08}, tolerance_case{50000, 2.0, 0.04},
                                 tolerance_case{30000, 3.0, 0.1}, tolerance_case{25000, 0.0, 0.0}}) {
    SCOPED_TRACE(c.show_rate_milli);
    timing::set_frame_rate_milli(c.show_rate_milli);
    data->audio_sync_max_frame_offset = c.frame_offset;
    player->sync_tolerance.reset();
    row->render(64, 64, 1.0, nullptr, nullptr, -1, math::quad());
    ASSERT_TRUE(player->sync_tolerance.has_value());
    EXPECT_NEAR(*player->sync_tolerance, c.seconds, 1e-12);
  }
  // A closed player is not steered.
  player->open = false;
  player->sync_tolerance.reset();
  row->render(64, 64, 1.0, nullptr, nullptr, -1, math::quad());
  EXPECT_FALSE(player->sync_tolerance.has_value());
}

TEST_F(player_sync, a_composition_clip_folds_its_time_by_play_mode_and_speed) {
  clip->state.mm = clip_kind_composition;
  clip->default_keyframes[15] = parameter_entry::from_row(*find_clip_parameter(15));
  const struct {
    int mode;
    double speed;
    double in_point;
    double out_point;
    double elapsed;
    double expected;
  } cases[] = {
      {0, 1.0, 0, 4, 5.0, 1.0},   // loop
      {0, -1.0, 0, 4, 5.0, 3.0},  // loop backwards
      {2, 1.0, 0, 4, 5.0, 3.0},   // back and forth: odd pass backwards
      {2, 1.0, 0, 4, 9.0, 1.0},   // even pass forwards
      {2, 0.5, 0, 4, 9.0, 3.5},   // speed scales the time
      {1, 1.0, 0, 4, 3.0, 3.0},   // once
      {1, 1.0, 0, 4, 5.0, 4.0},   // holds at its end
      {1, -1.0, 0, 4, 3.0, 1.0},  // backwards from the end
      {1, -1.0, 0, 4, 5.0, 0.0},  // and stays at 0
      {0, 1.0, 1, 5, 5.0, 2.0},   // plus the in point
      {0, 1.0, 0, 0, 3.0, 1.0},   // empty range: the linked sequence's 2 s
  };
  for (const auto& c : cases) {
    clip->values.play_mode = c.mode;
    clip->set_default_value(15, c.speed);
    clip->state.os = seconds(c.in_point);
    clip->state.oe = seconds(c.out_point);
    timing::time out;
    ASSERT_TRUE(row->get_composition_time(out, clip->start + seconds(c.elapsed), seconds(2.0)));
    EXPECT_NEAR(out.get_usec(), c.expected * 1e6, 1.0)
        << "mode " << c.mode << " speed " << c.speed << " after " << c.elapsed;
  }
  clip->state.mm = clip_kind_media;
  timing::time out = seconds(9.0);
  EXPECT_FALSE(row->get_composition_time(out, seconds(1.0), seconds(2.0)));
  EXPECT_EQ(out.get_usec(), 0.0);
}

// The layer's free-running clock drives a composition only under the clip's
// own free run: the show's global free run lets media run freely but leaves
// a composition on the show time.
TEST_F(player_sync, a_composition_follows_the_free_running_clock_only_under_its_own_free_run) {
  clip->state.mm = clip_kind_composition;
  clip->default_keyframes[15] = parameter_entry::from_row(*find_clip_parameter(15));
  clip->set_default_value(15, 1.0);
  clip->state.os = seconds(0.0);
  clip->state.oe = seconds(100.0);
  row->pause_clock();
  row->seek_composition(7000);  // the held clock reads 7 s
  const struct {
    bool global, own;
    double expected;
  } cases[] = {{false, false, 3.0}, {true, false, 3.0}, {false, true, 7.0}, {true, true, 7.0}};
  for (const auto& c : cases) {
    data->global_free_run = c.global;
    clip->values.free_run = c.own;
    timing::time out;
    ASSERT_TRUE(row->get_composition_time(out, clip->start + seconds(3.0), seconds(2.0)));
    EXPECT_NEAR(out.get_usec(), c.expected * 1e6, 1.0) << "global " << c.global << " own " << c.own;
  }
}

}  // namespace
}  // namespace oxel::show
