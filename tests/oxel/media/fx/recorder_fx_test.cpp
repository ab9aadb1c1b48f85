/*
 * Checks two recorder effects that write the frames they show to clip files, the second of which
 * also plays clips back. Frames of a known pattern are rendered under a clock the tests move by
 * hand, so which frame is due follows from numbers and not from real time. The clips are then
 * decoded from disk and compared with the bytes taken while recording or with the pattern's
 * colours. Other tests cover the control states, the panel and the saved settings. A recording has
 * to end, by its length, by a changed output size or by a stop, before its clip is compared.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/recorder_support.h"
#include "oxel/media/fx/vci_recorder_fx.h"
#include "oxel/media/fx/vci_recorder_v2_fx.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/cout_capture.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

// Press and value events are addressed as this base plus the parameter id.
constexpr int base = 6000;
// 64 x 64 x 3 bytes is a whole number of sectors.
constexpr int size = 64;

// A picture whose top half and bottom half differ and change with k.
std::vector<rgba_f> pattern(int k, int width = size, int height = size) {
  // The first rows, which GL places at the bottom, take colour k and the rest k + 7. A clip stored
  // upside down would therefore start with the wrong colour.
  std::vector<rgba_f> texels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) texels.push_back(test::frame_colour(y < height / 2 ? k : k + 7));
  return texels;
}

// Every frame of a clip, as stored (blue-green-red).
std::vector<std::vector<std::uint8_t>> clip_frames(const std::string& path) {
  std::vector<std::vector<std::uint8_t>> frames;
  video::vci_media_file_decoder decoder;
  // A clip that can't be opened gives an empty list, and an unreadable frame ends it early, so
  // callers notice both through the frame count.
  if (!decoder.open_read_file(path, false)) return frames;
  for (int k = 0; k < decoder.get_duration_in_frame(); ++k) {
    ::oxel::picture<3> frame;
    if (!decoder.get_picture_rgb(frame, k, false)) break;
    // The picture lives for one turn of the loop, so its bytes are copied out. The cast comes
    // before the multiplication to keep large frames from overflowing int.
    frames.emplace_back(frame.data(), frame.data() + static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  }
  return frames;
}

class recorder_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A fatal failure in the base set-up returns from that function alone; without this check the
    // rest would run on a broken fixture. The content folder is made inside the working folder,
    // which exists already because members are built before SetUp.
    if (HasFatalFailure()) return;
    std::filesystem::create_directories("content");
    singleton<oglui::oglui_interface>::destroy_instance();
  }
  void TearDown() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    time_fx_test::TearDown();
  }
  // Recordings go to "content/" of a folder of the test's own.
  const oxel::test::working_folder here_;

  // Setting the base at each press makes the helper work on an effect that has no panel. The
  // result tells whether the effect handled the event.
  static bool press(light_fx& fx, int id, int type = oglui::event_type::button_pressed) {
    fx.set_ui_id_base(base);
    oglui::event e(type, base + id);
    std::vector<fx_parameter*> changed;
    return fx.on_panel_event(e, changed);
  }
  static void choose(light_fx& fx, int id, int value) {
    fx.set_ui_id_base(base);
    oglui::event e(oglui::event_type::value_changed, base + id, value);
    std::vector<fx_parameter*> changed;
    fx.on_panel_event(e, changed);
  }
  // One frame of input pattern k at the current clock; the output pixels.
  std::vector<rgba_f> frame(light_fx& fx, int k, int width = size, int height = size) {
    // Input and output have the same size and are made anew for each frame. The input has to be
    // fed before process and stay alive until it returns.
    const rect_texture input(width, height, pattern(k, width, height));
    feed(fx, input, width, height);
    shader_target target(width, height, false);
    fx.process(width, height);
    return target.read();
  }
  // Records frames 0 .. count-1 of the pattern, one per frame period.
  template <typename Fx>
  std::vector<std::vector<std::uint8_t>> record(Fx& fx, int count) {
    return record_from(fx, 0, count);
  }
  // Records frames first .. first+count-1 of the pattern, 40 ms apart.
  template <typename Fx>
  std::vector<std::vector<std::uint8_t>> record_from(Fx& fx, int first, int count) {
    std::vector<std::vector<std::uint8_t>> taken;
    // The picture is copied right after the render that filled it, before the next one can
    // overwrite it. At the 29.97 Hz these recordings run at, a frame is due about every 33.4 ms,
    // so steps of 40 ms take one frame per render without a gap.
    for (int k = first; k < first + count; ++k) {
      frame(fx, k);
      const ::oxel::picture<3>& p = fx.get_picture();
      taken.emplace_back(p.data(), p.data() + static_cast<std::size_t>(p.width()) * p.height() * 3);
      clock.advance_ms(40);
    }
    return taken;
  }
};

TEST_F(recorder_test, a_record_button_starts_its_slot_and_any_record_button_stops) {
  vci_recorder_fx fx;
  {
  const oxel::test::cout_capture out;
    // Record buttons have the ids 6 and up, so the slot is the id minus 5: 8 is slot 3.
    EXPECT_TRUE(press(fx, 8));  // record_3
    EXPECT_EQ(out.text(), "Recording : \n");
  }
  EXPECT_TRUE(fx.is_recording());
  EXPECT_EQ(fx.get_recording_slot(), 3);
  frame(fx, 1);
  EXPECT_TRUE(std::filesystem::exists("content/recording_3.vci"));
  {
    const oxel::test::cout_capture out;
    // While a recording runs, a record button of any slot means stop. Slot 5 is neither started
    // nor selected, and no file for it appears.
    EXPECT_TRUE(press(fx, 10));  // record_5
    EXPECT_EQ(out.text(), "");
  }
  EXPECT_FALSE(fx.is_recording());
  EXPECT_EQ(fx.get_recording_slot(), 3);
  EXPECT_DOUBLE_EQ(fx.get_progress(), 1.0);
  EXPECT_FALSE(std::filesystem::exists("content/recording_5.vci"));
  EXPECT_EQ(clip_frames("content/recording_3.vci").size(), 1u);
  // Other parameters take the base handling only.
  EXPECT_FALSE(press(fx, 40));
  EXPECT_FALSE(fx.is_recording());
  fx.release_gl_resources();
}

TEST_F(recorder_test, a_length_of_zero_writes_one_frame_and_stops) {
  vci_recorder_fx fx;
  // The frame is written before the count is compared with the length, so a length of 0 still
  // gives one frame. The render 100 ms later must not add a second.
  fx.set_parameter_value(vci_recorder_fx::length_id, 0, true);
  fx.start_recording(2);
  frame(fx, 4);
  EXPECT_FALSE(fx.is_recording());
  clock.advance_ms(100);
  frame(fx, 5);
  EXPECT_EQ(clip_frames("content/recording_2.vci").size(), 1u);
  fx.release_gl_resources();
}

TEST_F(recorder_test, frames_are_paced_at_the_frame_rate_and_the_clip_keeps_the_rate) {
  struct row {
    int rate;
    double interval_ms;
    double clip_rate;
  };
  // The clock counts whole milliseconds: at 29.97 Hz frames land 33 or 34 ms apart, 33.4 on average.
  for (const row& r : {row{2997, 1000.0 / 29.97, 29.97}, row{2400, 1000.0 / 24, 24.0}, row{5000, 20.0, 50.0}}) {
    vci_recorder_fx fx;
    fx.set_parameter_value(vci_recorder_fx::frame_rate_id, r.rate, true);
    // The length is far above what 120 ms can give, 7 frames at 50 Hz, so the recording can't end
    // by itself during the loop.
    fx.set_parameter_value(vci_recorder_fx::length_id, 100, true);
    // Starting on a whole millisecond makes t in the loop equal to the time the recorder measures.
    // A leftover fraction could shift a frame by one step.
    clock.advance_us(1000.0 - std::fmod(clock.now_us(), 1000.0));  // a whole millisecond
    fx.start_recording(1);
    const rect_texture input(size, size, pattern(0));
    feed(fx, input, size, size);
    shader_target target(size, size, false);
    int wrong = 0;
    for (int t = 0; t <= 120; ++t) {
      fx.process(size, size);
      // Frame 0 is due at once, hence the + 1. At 29.97 Hz, t = 33 gives 33 / 33.37 = 0.99, so 1
      // frame; t = 34 gives 1.02, so 2.
      const int expected = static_cast<int>(std::floor(t / r.interval_ms)) + 1;
      // Misses are counted and checked once after the loop, so a pacing error gives one message
      // and not up to 121.
      if (fx.get_frames_recorded() != expected) ++wrong;
      clock.advance_ms(1);
    }
    EXPECT_EQ(wrong, 0) << r.rate;
    const int frames = fx.get_frames_recorded();
    EXPECT_DOUBLE_EQ(fx.get_progress(), frames / 100.0);
    fx.stop_recording();
    video::vci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_read_file("content/recording_1.vci", false));
    EXPECT_NEAR(decoder.get_frame_rate(), r.clip_rate, 1e-9) << r.rate;
    EXPECT_EQ(decoder.get_duration_in_frame(), frames);
    decoder.close();
    fx.release_gl_resources();
  }
}

TEST_F(recorder_test, the_clip_holds_exactly_the_frames_read_back) {
  vci_recorder_fx fx;
  fx.set_parameter_value(vci_recorder_fx::length_id, 200, true);
  // The length equals the number of frames rendered, so the last render has to finish the clip
  // without a stop.
  fx.start_recording(4);
  const auto taken = record(fx, 200);
  // The 200th frame ends the recording by itself.
  EXPECT_FALSE(fx.is_recording());
  EXPECT_DOUBLE_EQ(fx.get_progress(), 1.0);
  const auto stored = clip_frames("content/recording_4.vci");
  ASSERT_EQ(stored.size(), 200u);
  for (std::size_t k = 0; k < taken.size(); ++k) {
    ASSERT_EQ(taken[k].size(), static_cast<std::size_t>(size * size * 3));
    // Comparing the clip with the picture alone would miss an error both share, so the colour is
    // also worked out from the pattern. The pattern is red-green-blue and the clip blue-green-red,
    // hence index 2 against index 0.
    EXPECT_EQ(stored[k], taken[k]) << "frame " << k;
    // Blue-green-red bytes of the bottom-left pixel, which shows the bottom half of pattern k.
    const rgba_f c = test::bytes_of(test::frame_colour(static_cast<int>(k)));
    EXPECT_EQ(stored[k][0], c[2]);
    EXPECT_EQ(stored[k][2], c[0]);
  }
  // Stopped by hand after 50 frames, the clip's count is rewritten to 50.
  fx.start_recording(5);
  record(fx, 50);
  EXPECT_TRUE(press(fx, 6));
  video::vci_media_file_decoder decoder;
  ASSERT_TRUE(decoder.open_read_file("content/recording_5.vci", false));
  EXPECT_EQ(decoder.get_duration_in_frame(), 50);
  decoder.close();
  fx.release_gl_resources();
}

TEST_F(recorder_test, a_frame_is_due_at_its_time_and_a_stall_takes_one_frame_per_render) {
  struct row {
    int rate;
    int frame;
    std::int64_t not_yet_ms;  // the last whole millisecond before the frame is due
  };
  // Frame k is due k x 100000 / rate ms after the start: at 29.97 Hz frame 1 at 33.37 ms, frame 30 at 1001.001 ms.
  for (const row& r : {row{2997, 1, 33}, row{2997, 30, 1001}, row{2400, 1, 41}, row{6000, 3, 49}, row{6000, 0, -1}}) {
    EXPECT_FALSE(detail::frame_due(1000 + r.not_yet_ms, 1000, r.rate, r.frame)) << r.rate << " " << r.frame;
    EXPECT_TRUE(detail::frame_due(1000 + r.not_yet_ms + 1, 1000, r.rate, r.frame)) << r.rate << " " << r.frame;
  }
  // After a stall of 100 ms the frames due since are taken one per render, not all at once.
  vci_recorder_fx fx;
  clock.advance_us(1000.0 - std::fmod(clock.now_us(), 1000.0));
  fx.start_recording(1);
  frame(fx, 0);
  EXPECT_EQ(fx.get_frames_recorded(), 1);
  clock.advance_ms(100);
  // The comma renders first and reads the count after that, and the entries of a braced list are
  // evaluated from left to right, so the three renders happen in order.
  const std::vector<int> counts = {(frame(fx, 1), fx.get_frames_recorded()), (frame(fx, 2), fx.get_frames_recorded()),
                                   (frame(fx, 3), fx.get_frames_recorded())};
  // Frames 1 and 2 were due (33.4 and 66.7 ms), frame 3 not yet (100.1 ms).
  EXPECT_EQ(counts, (std::vector<int>{2, 3, 3}));
  fx.stop_recording();
  EXPECT_EQ(clip_frames("content/recording_1.vci").size(), 3u);
  fx.release_gl_resources();
}

TEST_F(recorder_test, a_clip_keeps_its_frames_in_order_when_the_size_or_the_read_back_changes) {
  struct step {
    int width;
    bool async;
  };
  struct row {
    const char* name;
    std::vector<step> steps;
    std::size_t kept;  // frames the clip holds
  };
  // A clip has one frame size: a new output size ends the recording with the frames taken so far.
  const std::vector<row> rows = {
      {"asynchronous, then smaller", {{64, true}, {64, true}, {32, true}, {32, true}}, 2},
      {"synchronous, then larger", {{32, false}, {32, false}, {64, false}}, 2},
      {"asynchronous, then synchronous", {{64, true}, {64, true}, {64, false}, {64, false}}, 4},
      {"synchronous, then asynchronous", {{64, false}, {64, true}, {64, true}}, 3},
  };
  for (const row& r : rows) {
    vci_recorder_v2_fx fx;
    fx.set_parameter_value(vci_recorder_v2_fx::async_id, r.steps[0].async ? 1 : 0, true);
    fx.start_recording(2);
    for (std::size_t k = 0; k < r.steps.size(); ++k) {
      // The mode is changed between frames while the recording runs, as a user could do from the
      // panel.
      fx.set_parameter_value(vci_recorder_v2_fx::async_id, r.steps[k].async ? 1 : 0, true);
      frame(fx, static_cast<int>(k), r.steps[k].width, r.steps[k].width);
      clock.advance_ms(40);
    }
    // The last row still has a frame waiting here, and stopping has to write it to reach the count
    // of 3.
    fx.stop_recording();
    const auto stored = clip_frames(detail::recording_path(2));
    video::vci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_read_file(detail::recording_path(2), false)) << r.name;
    EXPECT_EQ(decoder.get_duration_in_frame(), static_cast<int>(r.kept)) << r.name;
    decoder.close();
    ASSERT_EQ(stored.size(), r.kept) << r.name;
    for (std::size_t k = 0; k < r.kept; ++k) {
      // The first step fixes the frame size of the whole clip, so its width is the one expected of
      // the kept frames.
      const std::size_t width = static_cast<std::size_t>(r.steps[0].width);
      EXPECT_EQ(stored[k].size(), width * width * 3) << r.name << " frame " << k;
      // Blue of the bottom-left pixel: the bottom half of pattern k.
      EXPECT_EQ(stored[k][0], test::bytes_of(test::frame_colour(static_cast<int>(k)))[2]) << r.name << " frame " << k;
    }
    fx.release_gl_resources();
  }
  // The first recorder ends its recording the same way.
  vci_recorder_fx first;
  // The slot differs from the one used above, so an old clip can't be taken for the new one.
  first.start_recording(3);
  frame(first, 0);
  clock.advance_ms(40);
  frame(first, 1, 32, 32);
  EXPECT_FALSE(first.is_recording());
  EXPECT_EQ(clip_frames(detail::recording_path(3)).size(), 1u);
  first.release_gl_resources();
}

TEST_F(recorder_test, the_asynchronous_read_back_records_the_same_bytes) {
  std::vector<std::vector<std::uint8_t>> clips[2];
  // The loop value serves as the mode and, plus 1, as the slot: the direct clip is in slot 1 and
  // the asynchronous one in slot 2.
  for (int async = 0; async < 2; ++async) {
    vci_recorder_v2_fx fx;
    fx.set_parameter_value(vci_recorder_v2_fx::async_id, async, true);
    fx.set_parameter_value(vci_recorder_v2_fx::length_id, 3, true);
    fx.start_recording(async + 1);
    // Five renders for a length of 3 leave the asynchronous mode time to fetch its last frame, and
    // they also show that neither mode writes more than 3.
    record(fx, 5);
    EXPECT_EQ(fx.get_state(), vci_recorder_v2_fx::idle);
    clips[async] = clip_frames(detail::recording_path(async + 1));
    fx.release_gl_resources();
  }
  ASSERT_EQ(clips[0].size(), 3u);
  EXPECT_EQ(clips[1], clips[0]);
  // A recording stopped by hand keeps the frame still waiting in the pack buffer.
  vci_recorder_v2_fx fx;
  fx.set_parameter_value(vci_recorder_v2_fx::async_id, 1, true);
  // Both renders are done, but the second frame has not been fetched when the button is pressed.
  // The clip must still match the first two frames of the direct recording.
  fx.start_recording(3);
  record(fx, 2);
  EXPECT_TRUE(press(fx, vci_recorder_v2_fx::record_id));
  EXPECT_EQ(clip_frames(detail::recording_path(3)), std::vector<std::vector<std::uint8_t>>(clips[0].begin(),
                                                                                          clips[0].begin() + 2));
  fx.release_gl_resources();
}

// Drawn into a part of a larger target (the scene renderer's effect
// content), the recorders read their frame from that part's origin.
TEST_F(recorder_test, frames_are_read_from_the_capture_origin) {
  // The target is larger than the frame, and the origin has different x and y offsets, so swapped
  // or ignored coordinates lead to other pixels.
  constexpr int target_width = size + 8;
  constexpr int target_height = size + 4;
  constexpr int origin_x = 5;
  constexpr int origin_y = 3;
  struct origin_reset {
    // The origin is a global that other tests would inherit. The destructor sets it back even when
    // an ASSERT leaves the test early.
    ~origin_reset() { sg::fx_capture_origin = {}; }
  } reset;
  const struct {
    const char* what;
    std::function<std::unique_ptr<light_fx>()> make;
  } rows[] = {
      {"VCI Recorder", [] { return std::make_unique<vci_recorder_fx>(); }},
      {"VCI Recorder V2", [] { return std::make_unique<vci_recorder_v2_fx>(); }},
  };
  int slot = 1;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const std::unique_ptr<light_fx> fx = r.make();
    // Parameter 3 is the length in both recorders, so it can be set through the common base.
    // Starting is not part of that base, hence the two casts, of which one matches.
    fx->set_parameter_value(3, 1, true);  // length: one frame
    if (auto* first = dynamic_cast<vci_recorder_fx*>(fx.get())) first->start_recording(slot);
    if (auto* second = dynamic_cast<vci_recorder_v2_fx*>(fx.get())) second->start_recording(slot);
    const rect_texture input(size, size, pattern(9, size, size));
    feed(*fx, input, size, size);
    shader_target target(target_width, target_height, false);
    // White around the frame gives a wrong read position away: a read from (0, 0) would begin with
    // 255 in each channel. The clear ignores the viewport and fills the whole target.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(origin_x, origin_y, size, size);
    // The viewport says where the effect draws and the origin where it reads, so the two must name
    // the same corner.
    sg::fx_capture_origin = {origin_x, origin_y};
    fx->process(size, size);
    const auto stored = clip_frames(detail::recording_path(slot));
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].size(), static_cast<std::size_t>(size * size * 3));
    // Blue-green-red bytes of the frame's bottom-left pixel: the bottom half of pattern 9.
    const rgba_f c = test::bytes_of(test::frame_colour(9));
    EXPECT_EQ(stored[0][0], c[2]);
    EXPECT_EQ(stored[0][1], c[1]);
    EXPECT_EQ(stored[0][2], c[0]);
    fx->release_gl_resources();
    // A slot for each recorder keeps the second from passing on the clip of the first.
    ++slot;
  }
}

TEST_F(recorder_test, a_recorded_slot_plays_back_upright_and_stop_during_playback_shows_the_live_input_again) {
  vci_recorder_v2_fx fx;
  fx.set_parameter_value(vci_recorder_v2_fx::length_id, 2, true);
  // The output for pattern 0 before recording equals the clip's first frame, so it serves as the
  // reference for playback.
  const std::vector<rgba_f> live_first = frame(fx, 0);
  press(fx, vci_recorder_v2_fx::record_id);
  record(fx, 2);
  ASSERT_EQ(fx.get_state(), vci_recorder_v2_fx::idle);

  EXPECT_TRUE(press(fx, vci_recorder_v2_fx::pause_id));
  EXPECT_EQ(fx.get_state(), vci_recorder_v2_fx::paused);
  ASSERT_TRUE(fx.is_decoder_open());
  // The paused clip shows its first frame whatever the input is.
  const std::vector<rgba_f> shown = frame(fx, 9);
  EXPECT_TRUE(test::near_colour(shown[0], live_first[0], 1.0f));
  EXPECT_TRUE(test::near_colour(shown[shown.size() - 1], live_first[live_first.size() - 1], 1.0f));

  EXPECT_TRUE(press(fx, vci_recorder_v2_fx::play_id));
  EXPECT_EQ(fx.get_state(), vci_recorder_v2_fx::playing);
  EXPECT_TRUE(fx.is_decoder_open());
  // Stopping closes the clip, and the next render passes input 9 through without a change.
  EXPECT_TRUE(press(fx, vci_recorder_v2_fx::stop_id));
  EXPECT_EQ(fx.get_state(), vci_recorder_v2_fx::idle);
  EXPECT_FALSE(fx.is_decoder_open());
  EXPECT_DOUBLE_EQ(fx.get_progress(), 1.0);
  const std::vector<rgba_f> live = frame(fx, 9);
  EXPECT_EQ(live[0], test::bytes_of(test::frame_colour(9)));
  fx.release_gl_resources();
}

TEST_F(recorder_test, changing_the_slot_while_paused_shows_the_new_slots_first_frame_and_stays_paused) {
  vci_recorder_v2_fx fx;
  fx.set_parameter_value(vci_recorder_v2_fx::length_id, 2, true);
  for (int slot : {1, 2}) {
    choose(fx, vci_recorder_v2_fx::slots_id, slot);
    press(fx, vci_recorder_v2_fx::record_id);
    for (int k = 0; k < 2; ++k) {
      // Slot 1 gets colours 10 and 11 and slot 2 gets 20 and 21, so a colour names both slot and
      // frame. The length of 2 ends each recording before the next slot is chosen.
      frame(fx, slot * 10 + k);
      clock.advance_ms(40);
    }
  }
  choose(fx, vci_recorder_v2_fx::slots_id, 1);
  press(fx, vci_recorder_v2_fx::pause_id);
  EXPECT_TRUE(test::near_colour(frame(fx, 0)[0], test::bytes_of(test::frame_colour(10)), 1.0f));
  // Choosing a slot while paused has to open the other clip and show its start, 20, without
  // leaving the pause.
  choose(fx, vci_recorder_v2_fx::slots_id, 2);
  EXPECT_EQ(fx.get_state(), vci_recorder_v2_fx::paused);
  EXPECT_EQ(fx.get_recording_slot(), 2);
  EXPECT_TRUE(test::near_colour(frame(fx, 0)[0], test::bytes_of(test::frame_colour(20)), 1.0f));
  // A slot that was never recorded: the state says playing, the output is clear.
  choose(fx, vci_recorder_v2_fx::slots_id, 5);
  press(fx, vci_recorder_v2_fx::play_id);
  EXPECT_EQ(fx.get_state(), vci_recorder_v2_fx::playing);
  EXPECT_FALSE(fx.is_decoder_open());
  EXPECT_EQ(frame(fx, 0)[0], (rgba_f{0, 0, 0, 0}));
  fx.release_gl_resources();
}

TEST_F(recorder_test, paused_playback_follows_the_speed_only_from_the_next_play) {
  vci_recorder_v2_fx fx;
  fx.set_parameter_value(vci_recorder_v2_fx::length_id, 3, true);
  // Slot n holds frames 10n, 10n + 1 and 10n + 2, 33.4 ms apart.
  for (int slot : {1, 2}) {
    choose(fx, vci_recorder_v2_fx::slots_id, slot);
    press(fx, vci_recorder_v2_fx::record_id);
    record_from(fx, slot * 10, 3);
  }
  // Renders with input 0, whose colour differs from those of the clips, so live input can't pass
  // for a clip frame.
  const auto shows = [this](vci_recorder_v2_fx& recorder, int k) {
    return test::near_colour(frame(recorder, 0)[0], test::bytes_of(test::frame_colour(k)), 1.0f);
  };
  // Backwards, a pause shows the clip's last frame, also after a slot change.
  fx.set_parameter_value(vci_recorder_v2_fx::play_speed_id, -1, true);
  choose(fx, vci_recorder_v2_fx::slots_id, 1);
  press(fx, vci_recorder_v2_fx::pause_id);
  EXPECT_TRUE(shows(fx, 12));
  choose(fx, vci_recorder_v2_fx::slots_id, 2);
  EXPECT_EQ(fx.get_state(), vci_recorder_v2_fx::paused);
  EXPECT_TRUE(shows(fx, 22));
  fx.release_gl_resources();

  // Forwards: a speed set while paused waits for the next play.
  vci_recorder_v2_fx other;
  choose(other, vci_recorder_v2_fx::slots_id, 2);
  press(other, vci_recorder_v2_fx::pause_id);
  EXPECT_TRUE(shows(other, 20));
  oglui::event faster(oglui::event_type::value_changed, base + vci_recorder_v2_fx::play_speed_id, 2.0);
  std::vector<fx_parameter*> changed;
  EXPECT_TRUE(other.on_panel_event(faster, changed));
  EXPECT_DOUBLE_EQ(other.play_speed, 2.0);
  // Running on the clock, these 200 ms would reach past the end of the three-frame clip. A paused
  // clip must ignore them at the old speed and at the new one.
  clock.advance_ms(200);
  EXPECT_TRUE(shows(other, 20));
  // Play takes over the new speed and counts its time from here. The pause is not added, or the
  // clip would already be past frame 2.
  press(other, vci_recorder_v2_fx::play_id);
  // 40 ms at twice 29.97 frames per second: frame 2 (frame 1 at the old speed).
  clock.advance_ms(40);
  EXPECT_TRUE(shows(other, 22));
  other.release_gl_resources();
}

TEST_F(recorder_test, the_panel_shows_progress_styles_and_state) {
  vci_recorder_fx first;
  first.set_ui_id_base(base);
  oglui::widget panel{"panel", 1, true, false, true};
  first.build_panel(panel, false);
  const auto style_of = [&panel](int id) {
    auto* b = dynamic_cast<oglui::button*>(panel.find_item(base + id, oglui::type_any));
    // A missing button gives -1, which differs from the styles checked here and avoids using a
    // null pointer.
    return b == nullptr ? -1 : b->get_style();
  };
  first.refresh_panel(panel);
  EXPECT_EQ(style_of(6), 15);
  // With slot 2 recording, its button (id 7) takes a style of its own, and the button of slot 1
  // changes too, from 15 to 18. Styles follow on refresh_panel, so it is called after each change
  // of state.
  first.start_recording(2);
  first.refresh_panel(panel);
  EXPECT_EQ(style_of(7), 17);
  EXPECT_EQ(style_of(6), 18);
  first.stop_recording();

  vci_recorder_v2_fx second;
  second.set_ui_id_base(base);
  oglui::widget panel2{"panel2", 1, true, false, true};
  second.build_panel(panel2, false);
  second.start_recording(1);
  second.refresh_panel(panel2);
  EXPECT_EQ(second.get_parameter(vci_recorder_v2_fx::state_label_id).s_value, "Recording");
  // Pausing in the middle of a recording replaces the recording state, and the label and the
  // progress show it after the next refresh.
  second.pause();
  second.refresh_panel(panel2);
  EXPECT_EQ(second.get_parameter(vci_recorder_v2_fx::state_label_id).s_value, "On pause");
  EXPECT_EQ(second.get_parameter(vci_recorder_v2_fx::progress_id).value, 1.0);
  second.release_gl_resources();
}

TEST(recorder_saved_form, settings_round_trip_and_are_kept_to_their_ranges) {
  vci_recorder_v2_fx fx;
  // The values differ from the defaults where these are known, such as length 200, so a field that
  // was not read back would show.
  fx.play_speed = -2.5;
  fx.loop_mode = 2;
  fx.async_readback = true;
  fx.recording_slot = 4;
  fx.frame_rate = 5994;
  fx.length = 77;
  std::ostringstream out;
  fx.write(out);
  vci_recorder_v2_fx back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.play_speed, -2.5);
  EXPECT_EQ(back.loop_mode, 2);
  EXPECT_TRUE(back.async_readback);
  EXPECT_EQ(back.recording_slot, 4);
  EXPECT_EQ(back.frame_rate, 5994);
  EXPECT_EQ(back.length, 77);
  // The slot is also held by the panel's parameter, which has to follow the field after reading.
  EXPECT_EQ(back.get_parameter(vci_recorder_v2_fx::slots_id).value, 4);

  // The second name's tags, and values out of range kept to the parameters' ranges.
  std::istringstream wild("<vci_recorder_v2_2_fx> <recording_slot> 99 </recording_slot> <frame_rate> 0 </frame_rate> "
                          "<length> -5 </length> </vci_recorder_v2_2_fx>");
  vci_recorder_v2_fx other;
  other.read(wild);
  EXPECT_EQ(other.recording_slot, 6);
  EXPECT_EQ(other.frame_rate, 2400);
  EXPECT_EQ(other.length, 0);
  // A block opened under one name and closed under the other ends there; what follows stays for the next reader.
  for (const char* text : {"<vci_recorder_v2_2_fx> <length> 9 </length> </vci_recorder_v2_fx> <next>",
                           "<vci_recorder_v2_fx> <length> 9 </length> </vci_recorder_v2_2_fx> <next>",
                           "<vci_recorder_v2_fx> <length> 9 </length> </vci_recorder_v2_fx> <next>"}) {
    vci_recorder_v2_fx mixed;
    std::istringstream stream(text);
    mixed.read(stream);
    EXPECT_EQ(mixed.length, 9) << text;
    std::string rest;
    stream >> rest;
    EXPECT_EQ(rest, "<next>") << text;
  }
  // Another effect's block is left where it is.
  std::istringstream foreign("<vci_recorder_fx> <length> 9 </length> </vci_recorder_fx>");
  vci_recorder_v2_fx untouched;
  untouched.read(foreign);
  // The length stays at the default 200 and not the 9 in the text, and the opening tag is still
  // there for the effect it belongs to.
  EXPECT_EQ(untouched.length, 200);
  std::string first_token;
  foreign >> first_token;
  EXPECT_EQ(first_token, "<vci_recorder_fx>");
  // Slot numbers outside the range still give a path in the content folder, since the number is
  // brought into range before the name is made.
  for (int slot : {-3, 0, 7, 1000}) EXPECT_EQ(detail::recording_path(slot).find("content/recording_"), 0u);
  EXPECT_EQ(detail::recording_path(99), "content/recording_6.vci");
  EXPECT_EQ(detail::recording_path(3), "content/recording_3.vci");

  vci_recorder_fx first;
  first.frame_rate = 2500;
  first.length = 12;
  std::ostringstream out1;
  first.write(out1);
  // The exact text is fixed, including the blank before the line break, so a change in layout
  // shows up here even if it could still be read.
  EXPECT_EQ(out1.str(), "<vci_recorder_fx>\n<frame_rate> 2500 </frame_rate> <length> 12 </length> \n</vci_recorder_fx>\n");
}

}  // namespace
}  // namespace oxel::media::fx
