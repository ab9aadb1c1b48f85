// The timeline's time-code chase: the show follows the code of the selected input.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

// HHMMSSFF of frame n at 30 frames per second.
std::int64_t code_at_frame(std::int64_t n) {
  const std::int64_t hours = n / 108000;
  const std::int64_t minutes = n / 1800 % 60;
  const std::int64_t seconds = n / 30 % 60;
  return ((hours * 100 + minutes) * 100 + seconds) * 100 + n % 30;
}

// A show whose timeline chases input 1 and whose pressed toolbar items are kept.
class time_line_ltc_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    time_line::reset_ltc_chase();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<oglui::oglui_interface>::get_instance()->set_event_callback([this](oglui::event& e) {
      pressed.push_back(e);
      return true;
    });
    show = std::make_unique<show_interface>();
    input = show->get_show_data().time_codes.create_time_code();
    timeline().ui_id_base = 7000;
    timeline().tc_id = input->id;
    timeline().ltc_running = true;
    timeline().time_code_enabled = true;
  }
  void TearDown() override {
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    time_line::reset_ltc_chase();
    show_test::TearDown();
  }
  time_line& timeline() { return show->get_time_line(); }
  time_engine& clock() { return show->get_show_data().master_clock; }
  // One call with the input's code at that frame.
  void chase(std::int64_t frame) {
    input->current_timecode = code_at_frame(frame);
    timeline().update_ltc();
  }

  std::unique_ptr<show_interface> show;
  time_code_parameters* input = nullptr;
  std::vector<oglui::event> pressed;
};

TEST_F(time_line_ltc_test, the_show_jumps_to_the_code_only_beyond_the_allowed_offset) {
  clock().set_play_speed(0.0);
  show->get_show_data().time_code_sync_max_frame_offset = 2.0;
  chase(3600 * 30 - 5);  // the first code is a jump from nothing: not chased
  EXPECT_EQ(clock().get_current_time().to_frames(), 0);
  struct drift_case {
    std::int64_t clock_frame;
    std::int64_t code_frame;
    std::int64_t after;  // the clock's frame after the call
  };
  // Codes at hour 1 (frame 108000 onwards); the clock stands where put.
  const drift_case cases[] = {{108000, 108002, 108000}, {108000, 108004, 108004}, {108010, 108008, 108010},
                              {108010, 108013, 108013}};
  std::int64_t previous = 3600 * 30 - 5;
  for (const drift_case& c : cases) {
    SCOPED_TRACE(c.code_frame - c.clock_frame);
    timing::time at;
    at.from_frames(c.clock_frame);
    clock().set_time(at);
    // Walk the code up in steps of one frame so no step counts as a jump.
    for (std::int64_t f = previous + 1; f < c.code_frame; ++f) {
      input->current_timecode = code_at_frame(f);
      timeline().update_ltc();
      clock().set_time(at);
    }
    chase(c.code_frame);
    EXPECT_EQ(clock().get_current_time().to_frames(), c.after);
    previous = c.code_frame;
  }
}

TEST_F(time_line_ltc_test, the_re_sync_line_comes_at_most_every_three_seconds_while_every_drift_jumps) {
  clock().set_play_speed(0.0);
  show->get_show_data().time_code_sync_max_frame_offset = 0.0;
  test::log_capture log;
  chase(108000);  // a jump from nothing: skipped
  chase(108001);  // the first re-sync starts the period
  EXPECT_EQ(clock().get_current_time().to_frames(), 108001);
  EXPECT_EQ(log.count(INFO, "TC Re-Sync Timeline"), 0);
  const struct {
    double after_ms;
    int lines;
  } steps[] = {{3001.0, 1}, {1000.0, 1}, {1999.0, 1}, {2.0, 2}};
  std::int64_t frame = 108001;
  for (const auto& step : steps) {
    test_support::show_test::clock.advance_ms(step.after_ms);
    chase(++frame);
    EXPECT_EQ(clock().get_current_time().to_frames(), frame);
    EXPECT_EQ(log.count(INFO, "TC Re-Sync Timeline"), step.lines) << step.after_ms;
  }
}

TEST_F(time_line_ltc_test, a_jump_of_more_than_thirty_frames_is_skipped_and_logged_then_followed) {
  clock().set_play_speed(0.0);
  show->get_show_data().time_code_sync_max_frame_offset = 0.0;
  for (std::int64_t f = 108000; f < 108003; ++f) chase(f);
  const std::int64_t before = clock().get_current_time().to_frames();
  EXPECT_EQ(before, 108002);
  test::log_capture log;
  chase(108002 + 31);
  EXPECT_EQ(clock().get_current_time().to_frames(), before);
  EXPECT_EQ(log.count(INFO, "LTC skip: "), 1);
  chase(108002 + 32);
  EXPECT_EQ(clock().get_current_time().to_frames(), 108002 + 32);
  // A missing code is skipped too; only its first change is logged.
  input->current_timecode = -1;
  timeline().update_ltc();
  timeline().update_ltc();
  EXPECT_EQ(log.count(INFO, "LTC skip: "), 2);
  EXPECT_EQ(clock().get_current_time().to_frames(), 108002 + 32);
}

TEST_F(time_line_ltc_test, auto_play_and_auto_stop_press_once_on_the_fifth_frame) {
  timeline().tc_auto = true;
  timeline().tc_auto_stop = true;
  timeline().play_speed = 0.0;
  for (std::int64_t f = 108000; f < 108009; ++f) chase(f);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].id, 7000 + 1015);
  EXPECT_EQ(pressed[0].s_value, "Play");
  EXPECT_EQ(pressed[0].type, 3);

  // Playing, the code stands still: Pause once.
  timeline().play_speed = 1.0;
  for (int k = 0; k < 9; ++k) chase(108008);
  ASSERT_EQ(pressed.size(), 2u);
  EXPECT_EQ(pressed[1].id, 7000 + 1016);
  EXPECT_EQ(pressed[1].s_value, "Pause");
}

TEST_F(time_line_ltc_test, only_steps_of_one_to_three_frames_count_towards_auto_play_and_a_break_starts_again) {
  timeline().tc_auto = true;
  timeline().play_speed = 0.0;
  // The code's frames on successive calls: `calls` codes from `first`, `step` apart.
  const auto codes = [](std::int64_t first, int calls, std::int64_t step) {
    std::vector<std::int64_t> frames;
    for (int k = 0; k < calls; ++k) frames.push_back(first + k * step);
    return frames;
  };
  const auto joined = [](std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct run_case {
    const char* name;
    std::vector<std::int64_t> frames;
    std::vector<int> play_on_calls;  // 1-based calls that press Play
  };
  // The first call only sets the last code; five advances later the sixth
  // call after it sees the count at 5 and presses.
  const run_case cases[] = {
      {"steps of three count", codes(108000, 8, 3), {7}},
      {"steps of four never count", codes(108000, 12, 4), {}},
      {"a step of four in a run starts the count again",
       joined(codes(108000, 5, 1), codes(108008, 7, 1)), {12}},
      {"a jump back by one frame starts the count again",
       joined(codes(108000, 5, 1), codes(108003, 7, 1)), {12}},
      {"a jump back beyond the followed range starts the count again",
       joined(codes(108000, 5, 1), codes(107900, 7, 1)), {12}},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.name);
    time_line::reset_ltc_chase();
    timeline().ltc_running_count = 0;
    timeline().ltc_still_count = 0;
    pressed.clear();
    std::vector<int> play_on_calls;
    for (std::size_t k = 0; k < c.frames.size(); ++k) {
      const std::size_t before = pressed.size();
      chase(c.frames[k]);
      if (pressed.size() != before) play_on_calls.push_back(static_cast<int>(k) + 1);
    }
    EXPECT_EQ(play_on_calls, c.play_on_calls);
    for (const oglui::event& e : pressed) EXPECT_EQ(e.id, 7000 + 1015);
  }
}

TEST_F(time_line_ltc_test, nothing_is_chased_without_the_control_flag_the_enable_or_the_input) {
  clock().set_play_speed(0.0);
  struct off_case {
    const char* name;
    bool control;
    bool enable;
    int input_id;
  };
  const off_case cases[] = {{"no control flag", false, true, input->id},
                            {"chase disabled", true, false, input->id},
                            {"no such input", true, true, input->id + 5}};
  for (const off_case& c : cases) {
    SCOPED_TRACE(c.name);
    time_line::reset_ltc_chase();
    timeline().time_code_enabled = c.control;
    timeline().ltc_running = c.enable;
    timeline().tc_id = c.input_id;
    for (std::int64_t f = 108000; f < 108004; ++f) chase(f);
    EXPECT_EQ(clock().get_current_time().to_frames(), 0);
  }
}

}  // namespace
}  // namespace oxel::show
