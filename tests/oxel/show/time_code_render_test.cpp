// The time-code panel's frame step: inputs read by mode, and the display
// texture read back under the test display.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/io/midi_interface.h"
#include "oxel/log_level.h"
#include "oxel/show/show_data.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "platform/midi/midi_system.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

// The date is fixed, so only the time of day differs between tests. The parts are narrowed to 16
// bits, which lets callers pass plain ints.
date_time local_at(int hour, int minute, int second, int ms) {
  return date_time(2026, 12, 17, 4, static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                   static_cast<std::uint16_t>(second), static_cast<std::uint16_t>(ms));
}

// A show with one time-code input on the system clock, selected, its local
// clock faked; the panel's id base is 800.
class time_code_inputs_test : public test_support::show_test {
 protected:
  // Sets item_id directly and does not call build_oglui, so these tests run the frame step without
  // building a window.
  void SetUp() override {
    show_test::SetUp();
    data = std::make_unique<show_data>();
    panel.item_id = 800;
    panel.set_show_data(data.get());
    input = panel.add_time_code_parameters();
    ASSERT_NE(input, nullptr);
    // Mode 2 reads the system clock. Rates are in thousandths of a frame per second, so 25000 is
    // 25 fps.
    input->mode = 2;
    input->fps = 25000;
    // The lambda reads the member now at every call, so a test changes the time of day by writing
    // to now. The inherited clock is separate: it measures how long ago a code changed.
    panel.local_clock = [this] { return now; };
    panel.ltc_running = true;
  }
  void TearDown() override {
    panel.clear_decoders();
    data.reset();
    show_test::TearDown();
  }

  std::unique_ptr<show_data> data;
  time_code_interface panel;
  // Borrowed from the show data, so it is valid until TearDown resets data.
  time_code_parameters* input = nullptr;
  date_time now = local_at(14, 3, 27, 500);
};

// A code packs two decimal digits each for hours, minutes, seconds and frames. At 25 fps a frame
// lasts 40 ms, so 500 ms is 12.5 frames, cut to 12, and 14:03:27 becomes 14032712.
TEST_F(time_code_inputs_test, the_system_clock_gives_hours_minutes_seconds_and_frames) {
  panel.render_ltc();
  EXPECT_EQ(input->current_timecode, 14032712);
  EXPECT_TRUE(input->running);
  EXPECT_TRUE(panel.decoders.at(input->id)->is_enabled());
  EXPECT_DOUBLE_EQ(panel.decoders.at(input->id)->get_frame_rate(), 25.0);
  timing::set_frame_rate_milli(25000);  // the show at the input's rate: no rescaling
  EXPECT_EQ(panel.get_display_text(), "14:03:27:12");
  // The rate is shared by the whole process, so it goes back to 30000 once the text has been
  // checked.
  timing::set_frame_rate_milli(30000);

  // A rate that would divide by zero gives frame 0 and one warning.
  const oxel::test::log_capture log;
  // A rate of 0 has no frame length, and at 2000000 a frame lasts half a millisecond, which is 0
  // in whole milliseconds. The hours, minutes and seconds must survive in both cases.
  for (int fps : {0, 2000000}) {
    input->fps = fps;
    panel.render_ltc();
    EXPECT_EQ(input->current_timecode, 14032700) << fps;
  }
  // Two frames were rendered with two different bad rates, yet the warning is logged once, so it
  // does not repeat for every frame.
  EXPECT_EQ(log.count(WARNING, "frame rate"), 1);
}

// The colour depends on the age of the last change: red while it is recent, white after that. Grey
// marks an input that is off.
TEST_F(time_code_inputs_test, a_disabled_input_is_grey_with_its_decoder_off_and_a_change_shows_red) {
  panel.render_ltc();
  EXPECT_EQ(panel.get_display_color(), (std::array<double, 4>{1.0, 0.0, 0.0, 1.0})) << "just changed";
  // Only the elapsed time moves here; now keeps its value, so the next render finds the same code
  // and must not renew the change stamp.
  clock.advance_ms(250);
  panel.render_ltc();
  EXPECT_EQ(panel.get_display_color(), (std::array<double, 4>{1.0, 1.0, 1.0, 1.0})) << "unchanged for 250 ms";
  // The code goes from 14032712 to 14032812, which stamps a new change. 150 ms later it still
  // counts as recent, while 250 ms did not.
  now.second = 28;
  panel.render_ltc();
  clock.advance_ms(150);
  EXPECT_EQ(panel.get_display_color(), (std::array<double, 4>{1.0, 0.0, 0.0, 1.0})) << "changed 150 ms ago";

  // The last change is still only 150 ms old, so this also shows that grey wins over red.
  input->enable = false;
  panel.render_ltc();
  EXPECT_FALSE(panel.decoders.at(input->id)->is_enabled());
  EXPECT_EQ(panel.get_display_color(), (std::array<double, 4>{0.5, 0.5, 0.5, 0.5}));
  input->enable = true;
  // The input is enabled again, but the panel's own switch is off. That alone clears running and
  // turns the decoder off.
  panel.ltc_running = false;
  panel.render_ltc();
  EXPECT_FALSE(input->running);
  EXPECT_FALSE(panel.decoders.at(input->id)->is_enabled());
  EXPECT_EQ(panel.get_display_color(), (std::array<double, 4>{0.5, 0.5, 0.5, 0.5}));

  // With nothing selected the text falls back to zeros. The colour is white and not grey, although
  // ltc_running is still false.
  panel.selected_id = -1;
  EXPECT_EQ(panel.get_display_text(), "00:00:00:00");
  EXPECT_EQ(panel.get_display_color(), (std::array<double, 4>{1.0, 1.0, 1.0, 1.0}));
}

TEST_F(time_code_inputs_test, a_midi_input_without_a_device_keeps_its_code_and_says_so_once) {
  input->mode = 1;
  input->midi = 3;
  // A value other than zero, so that keeping the old code can be told apart from resetting it.
  input->current_timecode = 1020304;
  const oxel::test::log_capture log;
  // Two frames, because the message must appear once and not once per frame.
  panel.render_ltc();
  panel.render_ltc();
  EXPECT_EQ(input->current_timecode, 1020304);
  EXPECT_EQ(log.count(INFO, io::midi_interface::no_device_message), 1);
  EXPECT_EQ(singleton<io::midi_interface>::get_instance()->get_time_code(3), nullptr);
}

TEST_F(time_code_inputs_test, a_midi_input_takes_the_time_code_its_device_put_together) {
  io::midi_interface& midi = *singleton<io::midi_interface>::get_instance();
  // The MIDI interface is a singleton, so the simulated system is taken out again however the test
  // ends.
  struct restore {
    io::midi_interface& midi;
    ~restore() { midi.set_system(nullptr); }
  } restored{midi};
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Keys", "MTC In"});
  // Fetched before the move below, after which system is null. The test sends its messages through
  // this state.
  const auto ports = system->get_state();
  midi.set_system(std::move(system));
  input->mode = 1;
  input->midi = 1;
  // Starts at 42 so that the 0 expected after the first render must have been written. An open
  // port that has heard nothing gives 0, whereas a missing device leaves the code as it was.
  input->current_timecode = 42;
  panel.render_ltc();
  EXPECT_EQ(input->current_timecode, 0) << "the port opened, nothing heard yet";

  ASSERT_NE(midi.get_time_code(0), nullptr) << "the other port open too";
  // 01:02:03:04 as a full frame (30 fps in the hours byte).
  ASSERT_TRUE(ports->send(1, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}));
  // Port 0 sends 09:09:09:09 after port 1 has sent its code, so taking whichever message came last
  // would give the wrong result. 0x69 is 0x60 for 30 fps plus hour 9.
  ASSERT_TRUE(ports->send(0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x69, 0x09, 0x09, 0x09, 0xF7}));
  // Cleared so that any stamp above 0 must come from the next render.
  input->last_change_stamp = 0;
  panel.render_ltc();
  EXPECT_EQ(input->current_timecode, 1020304) << "the selected input's code, not the other port's";
  EXPECT_GT(input->last_change_stamp, 0) << "a new code is a change";

  // Then 05:06:07:08 as eight quarter frames.
  const int fields[] = {8, 7, 6, 5 | 3 << 5};
  // Each field goes out in two pieces, low half first, in the order frames, seconds, minutes,
  // hours. The data byte is the piece number in the high half and the value in the low half. The
  // hours field is 5 | 3 << 5 = 0x65, so piece 6 sends 0x65 and piece 7 sends 0x76.
  for (int piece = 0; piece < 8; ++piece) {
    const int nibble = piece % 2 == 0 ? fields[piece / 2] & 0x0F : fields[piece / 2] >> 4;
    ASSERT_TRUE(ports->send(1, {0xF1, static_cast<unsigned char>(piece << 4 | nibble)}));
  }
  panel.render_ltc();
  // The code is the one that was sent; no frames are added for the time the eight pieces take to
  // arrive.
  EXPECT_EQ(input->current_timecode, 5060708);
}

// The display drawn into its texture under the test display.
class time_code_display_test : public gl::test::texture_test {
 protected:
  // Does not build on the show fixture, so it sets the frame rate and the time source itself. Any
  // toolkit left over is destroyed first, so that the window below goes into a new one.
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base SetUp returns only from that function. Without this check the
    // set-up would go on with no display to draw on.
    if (HasFatalFailure()) return;
    timing::set_frame_rate_milli(30000);
    timing::set_time_source(clock.function());
    singleton<oglui::oglui_interface>::destroy_instance();
    data = std::make_unique<show_data>();
    panel.item_id = 800;
    panel.set_show_data(data.get());
    input = panel.add_time_code_parameters();
    input->mode = 2;
    input->fps = 25000;
    // A constant time of day: after the first frame the code holds still, and only the fake clock
    // ages the change.
    panel.local_clock = [] { return local_at(14, 3, 27, 500); };
    panel.ltc_running = true;
    // The window (base + 70) and its "Preview" view (base + 71), 330 x 64.
    window = new oglui::container("Time Code", 870, true, true, false, oglui::vector2i(0, 0));
    preview = new oglui::widget_gl("Preview", 871, true, false, true);
    preview->set_size(330, 64);
    window->add_item(preview);
    singleton<oglui::oglui_interface>::get_instance()->add_container(window);
  }
  // The texture and the framebuffer are released before the base fixture ends the display they
  // belong to. The time source is cleared because it reads the member clock, which dies with the
  // fixture.
  void TearDown() override {
    panel.clear_decoders();
    panel.texture = gl::texture_rectangle();
    panel.display_framebuffer.reset();
    data.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    timing::set_time_source(nullptr);
    texture_test::TearDown();
  }
  // Counts of light (all channels above 160), red (red above 160, green and
  // blue below 60) and black pixels of a texture, the display's by default.
  std::array<int, 3> census(gl::texture_rectangle picture) {
    // Read back as four bytes per pixel. A pixel between the limits, such as a grey (100, 100,
    // 100) at the edge of a glyph, counts in none of the three groups.
    const std::vector<std::uint8_t> pixels = gl::test::read_texture_rgba(picture);
    std::array<int, 3> counts{0, 0, 0};
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
      const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
      if (r > 160 && g > 160 && b > 160) ++counts[0];
      if (r > 160 && g < 60 && b < 60) ++counts[1];
      if (r == 0 && g == 0 && b == 0) ++counts[2];
    }
    return counts;
  }

  oxel::test::fake_clock clock;
  std::unique_ptr<show_data> data;
  time_code_interface panel;
  time_code_parameters* input = nullptr;
  oglui::container* window = nullptr;
  oglui::widget_gl* preview = nullptr;
};

TEST_F(time_code_display_test, the_code_is_drawn_light_on_black_and_red_right_after_a_change) {
  panel.render_ltc();
  ASSERT_TRUE(panel.texture.is_created());
  EXPECT_EQ(panel.texture.get_width(), 330);
  EXPECT_EQ(panel.texture.get_height(), 64);
  std::array<int, 3> counts = census(panel.texture);
  // The pixel limits are loose on purpose: 50 is enough to show that text was drawn, and 330 * 64
  // / 2 = 10560 is half the picture, without fixing the exact shape of the glyphs.
  EXPECT_GT(counts[1], 50) << "red within 200 ms of the change";
  EXPECT_GT(counts[2], 330 * 64 / 2) << "mostly black";

  // The code has not changed for 300 ms, past the 200 ms limit, so no red pixel may be left from
  // the frame before.
  clock.advance_ms(300);
  panel.render_ltc();
  counts = census(panel.texture);
  EXPECT_GT(counts[0], 50) << "light text once the code holds";
  EXPECT_EQ(counts[1], 0);
  EXPECT_GT(counts[2], 330 * 64 / 2);
  // The preview view shows that picture.
  const gl::texture_rectangle& shown = preview->get_render_texture();
  ASSERT_TRUE(shown.is_created());
  const std::array<int, 3> in_preview = census(shown);
  EXPECT_GT(in_preview[0], 50) << "the light text in the preview";
  EXPECT_GT(in_preview[2], shown.get_width() * shown.get_height() / 2);

  // Nothing is drawn while the preview is hidden.
  panel.texture = gl::texture_rectangle();
  // The texture was emptied just before, so if this render drew anything it would have to create
  // one again.
  preview->set_visible(false);
  panel.render_ltc();
  EXPECT_FALSE(panel.texture.is_created());
}

// The framebuffer objects of the current context (names 1 to 4096).
int framebuffers_in_use() {
  int count = 0;
  // glIsFramebuffer is true only for a name that has been bound at least once and not deleted, so
  // names merely reserved are not counted. Names above 4096 are not looked at.
  for (GLuint name = 1; name <= 4096; ++name) count += glIsFramebuffer(name) == GL_TRUE ? 1 : 0;
  return count;
}

// Frame after frame the display draws through one framebuffer that it keeps
// between frames, not one made and deleted each frame; the panel gives it
// back when told.
TEST_F(time_code_display_test, the_display_keeps_one_framebuffer_across_frames) {
  panel.render_ltc();
  ASSERT_TRUE(panel.display_framebuffer);
  const GLuint name = panel.display_framebuffer->get_draw_fbo();
  // GL may give a deleted name out again, so equal names in later frames would prove little by
  // themselves. This check shows that the object is still alive once the frame is over.
  EXPECT_EQ(glIsFramebuffer(name), GL_TRUE) << "the display's framebuffer outlives its frame";
  // Taken after the first frame, so the count already includes the kept framebuffer.
  const int after_first = framebuffers_in_use();
  for (int frame = 0; frame < 10; ++frame) {
    clock.advance_ms(40);
    panel.render_ltc();
  }
  EXPECT_EQ(panel.display_framebuffer->get_draw_fbo(), name) << "the same framebuffer draws every frame";
  EXPECT_EQ(framebuffers_in_use(), after_first) << "ten more frames make no other framebuffer";
  // Ten steps of 40 ms make 400 ms without a change, so the text is expected light and not red.
  EXPECT_GT(census(panel.texture)[0], 50) << "the kept framebuffer still draws the code";
  panel.display_framebuffer.reset();
  EXPECT_EQ(glIsFramebuffer(name), GL_FALSE);
  // Exactly one object goes, so the reset frees the display's framebuffer and no other.
  EXPECT_EQ(framebuffers_in_use(), after_first - 1);
}

}  // namespace
}  // namespace oxel::show
