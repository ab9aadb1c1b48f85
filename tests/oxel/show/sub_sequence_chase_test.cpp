// A screen on its own clock chasing a time-code input: when its clock is
// re-based, and when the show is started or paused by the readings.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/show/show_callbacks.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_code_parameters.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::at_frame;

// Turns a frame number into the number form in which readings arrive, so the tests can reason in
// frames.
std::int64_t code_of_frame(std::int64_t n) { return at_frame(n).to_timecode_number(); }

// Tests set a reading, run one chase and look at the clock or at the recorded calls. The callbacks
// only record, so a play or pause call does not change the clock's speed here.
class sub_sequence_chase : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    auto made = std::make_shared<time_code_parameters>();
    made->id = 4;
    made->fps = 30000;
    made->running = true;
    // The list shares ownership of the input, so this raw pointer stays usable while the list
    // holds it.
    input = made.get();
    inputs.insert(made);
    screen.itc_enable = true;
    screen.itc_id = 4;
    timecode_play_callback = [this] { calls.push_back(play); };
    timecode_pause_callback = [this] { calls.push_back(pause); };
  }
  void TearDown() override {
    // The callbacks live outside the fixture and capture its address, so they are put back before
    // it is destroyed.
    timecode_play_callback = no_timecode_action;
    timecode_pause_callback = no_timecode_action;
    show_test::TearDown();
  }
  // One frame's chase with the input at frame n.
  void chase_at(std::int64_t n) {
    input->current_timecode = code_of_frame(n);
    screen.chase_time_code(&inputs);
  }
  std::int64_t clock_frame() { return screen.get_time_engine().get_current_time().to_frames(); }

  static constexpr int play = 1;
  static constexpr int pause = 2;
  time_code_list inputs;
  time_code_parameters* input = nullptr;
  sub_sequence screen{"screen", 1, 7, nullptr};
  std::vector<int> calls;
};

// A reading moves the clock when it differs from the last one by at most 30 frames, is not a
// repeat, and lies more than 2 frames from the clock. With the clock at 300, code 303 after 299
// moves it, while 303 after 272 is a jump of 31 and does not.
TEST_F(sub_sequence_chase, a_reliable_reading_more_than_two_frames_off_rebases_the_own_clock) {
  const struct {
    const char* what;
    std::int64_t last;  // the frame of the last reading
    std::int64_t code;  // the frame read now
    bool rebased;
  } cases[] = {
      {"2 frames ahead (66.7 ms) is allowed", 299, 302, false},
      {"3 frames ahead", 299, 303, true},
      {"3 frames behind", 296, 297, true},
      {"a jump of 31 frames from the last reading", 272, 303, false},
      {"30 frames from the last reading", 273, 303, true},
      {"the last number again", 310, 310, false},
  };
  for (const auto& c : cases) {
    // At speed zero the clock stays on 300, so the distance to each reading is exact.
    screen.get_time_engine().set_play_speed(0.0);
    screen.get_time_engine().set_time(at_frame(300));
    screen.itc_last_code = code_of_frame(c.last);
    chase_at(c.code);
    EXPECT_EQ(clock_frame(), c.rebased ? c.code : 300) << c.what;
    // The last code is stored even when the reading is refused, so the next one is measured from
    // it.
    EXPECT_EQ(screen.itc_last_code, code_of_frame(c.code)) << c.what;
  }
  // A negative number, a disabled or stopped input, another input, no chase
  // flag or no inputs at all leave the clock alone.
  const auto expect_left_alone = [&](const char* what, const time_code_list* list) {
    screen.get_time_engine().set_time(at_frame(300));
    // 399 followed by 400 is a small step, 100 frames from the clock, and would re-base it. Only
    // the condition under test can hold it at 300.
    screen.itc_last_code = code_of_frame(399);
    input->current_timecode = code_of_frame(400);
    screen.chase_time_code(list);
    EXPECT_EQ(clock_frame(), 300) << what;
  };
  screen.get_time_engine().set_time(at_frame(300));
  screen.itc_last_code = code_of_frame(300);
  input->current_timecode = -1;
  screen.chase_time_code(&inputs);
  EXPECT_EQ(clock_frame(), 300) << "no code";
  input->enable = false;
  expect_left_alone("disabled input", &inputs);
  input->enable = true;
  input->running = false;
  expect_left_alone("stopped input", &inputs);
  input->running = true;
  screen.itc_id = 5;
  expect_left_alone("missing input", &inputs);
  screen.itc_id = 4;
  expect_left_alone("no inputs", nullptr);
  screen.itc_enable = false;
  expect_left_alone("chase off", &inputs);
  // Put back, the same reading is chased.
  screen.itc_enable = true;
  screen.get_time_engine().set_time(at_frame(300));
  screen.itc_last_code = code_of_frame(399);
  chase_at(400);
  EXPECT_EQ(clock_frame(), 400);
}

// The first call only sets the reading; the loop then repeats it. Repeats 1 to 5 record nothing,
// the sixth records one pause and the seventh must not add another.
TEST_F(sub_sequence_chase, a_frozen_reading_pauses_a_running_clock_on_the_sixth_repeat) {
  screen.itc_apause = true;
  screen.get_time_engine().set_play_speed(1.0);
  chase_at(600);
  for (int repeat = 1; repeat <= 7; ++repeat) {
    chase_at(600);
    EXPECT_EQ(calls, repeat >= 6 ? std::vector<int>{pause} : std::vector<int>{}) << "repeat " << repeat;
  }
  // A standing clock is not paused.
  calls.clear();
  // With five repeats already counted, the next would be the sixth, so only the zero speed
  // prevents a pause.
  screen.itc_state = {0, 5};
  screen.get_time_engine().set_play_speed(0.0);
  chase_at(600);
  EXPECT_TRUE(calls.empty());
}

// Advances of 1 to 3 frames count towards a start and 4 does not. With step 1 the readings 901 to
// 905 are the five advances, and play is recorded at 906.
TEST_F(sub_sequence_chase, five_advances_of_one_to_three_frames_start_a_standing_clock) {
  screen.itc_aplay = true;
  screen.itc_apause = true;
  const struct {
    std::int64_t step;
    bool plays;
  } cases[] = {{1, true}, {3, true}, {4, false}};
  for (const auto& c : cases) {
    calls.clear();
    screen.itc_state = {0, 0};
    screen.get_time_engine().set_play_speed(0.0);
    std::int64_t frame = 900;
    // Sets the starting point, so that the loop below makes exactly five advances from it.
    chase_at(frame);
    for (int advance = 1; advance <= 5; ++advance) chase_at(frame += c.step);
    EXPECT_TRUE(calls.empty()) << "step " << c.step << ": not before the call after the fifth advance";
    chase_at(frame += c.step);
    EXPECT_EQ(calls, c.plays ? std::vector<int>{play} : std::vector<int>{}) << "step " << c.step;
  }
  // A jump back resets the count.
  calls.clear();
  screen.itc_state = {0, 0};
  std::int64_t frame = 2000;
  chase_at(frame);
  for (int advance = 1; advance <= 4; ++advance) chase_at(frame += 1);
  // Four advances reach 2004, one short of five; the reading then falls to 1994 and the count must
  // return to zero.
  chase_at(frame - 10);
  EXPECT_EQ(screen.itc_state.first, 0);
}

}  // namespace
}  // namespace oxel::show
