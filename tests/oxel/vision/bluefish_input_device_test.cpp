// SDI cards of the four-connector kind as input devices: connectors taken by
// one input only, the mode the inputs agree on (and the quadrants read in
// "4K"), a mode change that rebuilds the pool, the line pitch, the saved
// section, and the upload before and after a signal.
#include "oxel/input_device/bluefish_input_device.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/gl/tex_manager.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/vision/context_objects.h"
#include "tests/support/log_capture.h"

namespace oxel::input_device {
namespace {

namespace blue = platform::capture_bluefish;
namespace sim = platform::capture_bluefish::simulation;

// Every test starts with one default simulated card and ends with none. The simulation is reached
// through free functions and is shared by all devices in a test, so a test that wants other cards
// or signals changes them there, also while devices are alive.
class bluefish_test : public ::testing::Test {
 public:
  void SetUp() override { sim::set_cards({sim::card_spec{}}); }
  void TearDown() override { sim::uninstall(); }
  // Bounded at about ten seconds: a loaded machine may run the capture
  // thread late.
  static bool drive_until(const std::function<bool()>& done) {
    // Each step moves the simulation on and then sleeps, because the capture thread needs real
    // time to notice the change. 5000 steps of 2 ms give the ten seconds. A condition that already
    // holds advances nothing.
    for (int step = 0; step < 5000 && !done(); ++step) {
      sim::advance(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The condition is evaluated once more after the loop, so one met during the last sleep still
    // counts. It must therefore stay true once reached, and any work it does, such as the update()
    // in the upload test, runs again.
    return done();
  }
};

TEST_F(bluefish_test, cards_are_listed_once_and_a_connector_feeds_one_input) {
  EXPECT_EQ(bluefish_input_device::get_device_names(), std::vector<std::string>{"Bluefish444"});
  bluefish_input_device first;
  ASSERT_EQ(first.get_cards().size(), 1u);
  EXPECT_EQ(first.get_cards()[0].input_connectors, 4u);
  EXPECT_EQ(first.get_video_modes().at(11), "1080p@25.00");
  EXPECT_EQ(first.get_video_modes().at(44), "No valid signal");
  // The arguments are input index, card and connector. Inputs count from 0, cards from 1, and
  // connectors A to D are 5 to 8. Setting the source is enough to hold the connector; the device
  // is never started here.
  first.set_input_source(0, 1, 5);
  bluefish_input_device second;
  // The asking input is passed along so that its own hold does not count against it. Without that,
  // an input could not be offered the connector it already has.
  EXPECT_FALSE(bluefish_input_device::is_input_free(1, 5, &second.get_input(0))) << "held by the first device";
  EXPECT_TRUE(bluefish_input_device::is_input_free(1, 5, &first.get_input(0))) << "the holder itself";
  EXPECT_TRUE(bluefish_input_device::is_input_free(1, 6, &second.get_input(0)));
  sim::uninstall();
  EXPECT_TRUE(bluefish_input_device::get_device_names().empty());
  sim::set_cards({sim::card_spec{0x60, 4, 11, true}});
  // The capture has to exist before the device is built, since the failed query is logged while
  // the cards are being listed. The card is present but stays out of the list.
  const test::log_capture log;
  bluefish_input_device failing;
  EXPECT_TRUE(failing.get_cards().empty());
  EXPECT_EQ(log.count(INFO, "Bluefish444 : EPOCH_GET_PRODUCT_ID query failed"), 1);
}

TEST_F(bluefish_test, four_inputs_agree_on_the_mode_of_those_with_a_signal) {
  bluefish_input_device device;
  device.set_capture_mode(1);
  EXPECT_EQ(device.get_inputs_in_use(), 4);
  for (int i = 0; i < 4; ++i) device.set_input_source(i, 1, 5 + i);
  // The simulation counts connectors from 0, so 3 is connector 8, the source of the fourth input.
  sim::set_signal(1, 3, blue::no_signal_mode);
  device.start();
  // The mode alone may be agreed before a frame is read, so the wait also asks for two reads on
  // the third connector. The read counts checked further down for the first two rely on those
  // being read no later than the third.
  ASSERT_TRUE(drive_until([&] { return device.get_current_mode() == 11 && sim::get_reads(1, 2) >= 2; }))
      << "agreed on 1080p@25.00";
  // Four 1920 x 1080 quadrants, two by two, make 3840 x 2160. The size stays whole although one
  // quadrant has no signal.
  EXPECT_EQ(device.get_width(), 3840);
  EXPECT_EQ(device.get_height(), 2160);
  device.stop();
  EXPECT_EQ(device.get_settings().capture_mode, 1);
  EXPECT_EQ(sim::get_reads(1, 3), 0) << "the input without a signal is not read";
  EXPECT_GE(sim::get_reads(1, 0), 2);
  EXPECT_GE(sim::get_reads(1, 1), 2);
  EXPECT_EQ(device.get_current_mode(), device.get_settings().invalid_mode) << "stopped: no mode";

  bluefish_input_device single;
  single.set_input_source(0, 1, 6);
  sim::set_signal(1, 1, 8);  // 1080i@50.00
  single.start();
  ASSERT_TRUE(drive_until([&] { return single.get_current_mode() == 8 && single.is_open(); }));
  EXPECT_EQ(single.get_width(), 1920);
  // 1920 pixels at two bytes each make 3840 bytes, with no padding added.
  EXPECT_EQ(single.get_line_pitch(), 3840) << "no GPU-direct: the line itself";
  sim::set_signal(1, 1, 16);  // 720p@50.00
  ASSERT_TRUE(drive_until([&] { return single.get_current_mode() == 16; })) << "the pool is rebuilt, no restart";
  // Size and open state are read straight after the wait, so this holds only if the device shows
  // the new mode once the rebuilt pool is in place.
  EXPECT_EQ(single.get_width(), 1280);
  EXPECT_EQ(single.get_height(), 720);
  EXPECT_TRUE(single.is_open());
  single.stop();
}

TEST_F(bluefish_test, the_section_round_trips_and_a_fifth_input_overwrites_the_fourth) {
  bluefish_input_device device;
  std::ostringstream text;
  text << "<bluefish_input_device>\n<capture_mode>\n1\n</capture_mode>\n";
  // The connectors run 5, 6, 7, 8, 5. The fifth block repeats 5, so the fourth input ends at 5 if
  // it was overwritten and at 8 if the extra block was dropped.
  for (int i = 0; i < 5; ++i) text << "<input>\n<card>\n1\n</card>\n<connector>\n" << 5 + i % 4 << "\n</connector>\n</input>\n";
  text << "<buffering>\n3\n</buffering>\n<gpu_direct>\n1\n</gpu_direct>\n<low_latency>\n1\n</low_latency>\n</bluefish_input_device>\n";
  std::istringstream in(text.str());
  device.read_xml(in);
  EXPECT_EQ(device.get_input(3).connector, 5) << "the fifth block went into the fourth input";
  EXPECT_EQ(device.get_input(2).connector, 7);
  EXPECT_EQ(device.get_settings().buffering, 3);
  EXPECT_FALSE(device.get_settings().gpu_direct) << "no GPU-direct here";
  EXPECT_TRUE(device.get_settings().low_latency);
  std::ostringstream out;
  device.write_xml(out);
  EXPECT_NE(out.str().find("<capture_mode>\n1\n</capture_mode>\n<input>\n<card>\n1\n</card>\n<connector>\n5\n"),
            std::string::npos)
      << out.str();
  // The round trip starts from the written text, not the hand-made one, which has a fifth input
  // and a GPU-direct setting that the device does not keep.
  bluefish_input_device again;
  std::istringstream back(out.str());
  again.read_xml(back);
  std::ostringstream out_again;
  again.write_xml(out_again);
  EXPECT_EQ(out_again.str(), out.str());
}

TEST_F(bluefish_test, no_picture_before_a_signal_then_the_frame_of_the_input) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  auto window = gl::test::make_current_window();
  // The converter's programs and the recycled textures and buffers belong to this context.
  const test::objects_of_this_context objects;
  // Device and texture are declared after the window and the context's objects, so they are
  // destroyed first, while the context still exists.
  bluefish_input_device device;
  gl::texture_rectangle texture;
  EXPECT_FALSE(device.upload(texture)) << "no signal yet";
  EXPECT_FALSE(texture.is_valid());
  device.set_input_source(0, 1, 5);
  device.start();
  // update() runs on this thread because the GL context is current here; the capture thread only
  // delivers frames.
  ASSERT_TRUE(drive_until([&] {
    device.update();
    texture = device.get_texture();
    return texture.is_valid() && device.get_frame_number() >= 0;
  }));
  device.stop();
  EXPECT_EQ(texture.get_width(), 1920);
  EXPECT_EQ(texture.get_height(), 1080);
  const std::vector<std::uint8_t> rgba = gl::test::read_texture_rgba(texture);
  // Maps a picture row to a row of the pixels read back: row 60 is 60 in a flipped texture and
  // 1019 otherwise.
  const auto row_of = [&](int y) { return texture.get_flip() ? y : 1079 - y; };
  std::int64_t number = 0;
  // The frame number is drawn as blocks 120 pixels wide, highest bit first, each sampled at its
  // centre. Light, dark, light would give 1, 2, 5. Taking it from the picture ties the expected
  // bars to the frame really in the texture, whatever the capture thread has reached.
  for (int block = 0; block < sim::number_blocks; ++block) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row_of(60)) * 1920 + block * 120 + 60) * 4];
    number = number * 2 + (p[1] > 128 ? 1 : 0);
  }
  int worst = 0;
  for (int x = 30; x < 1920; x += 240) {
    const sim::yuv c = sim::frame_pixel(1920, 1080, number, x, 600);
    // Video-range BT.601 to RGB: luma 16 gives 0 and 235 gives about 255. Results are clamped
    // before comparing, as saturated bars can leave the byte range.
    const double l = 1.164 * (c.y - 16);
    const double expected[3] = {l + 1.596 * (c.v - 128), l - 0.813 * (c.v - 128) - 0.391 * (c.u - 128),
                                l + 2.018 * (c.u - 128)};
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row_of(600)) * 1920 + x) * 4];
    for (int k = 0; k < 3; ++k)
      worst = std::max(worst, std::abs(p[k] - static_cast<int>(std::lround(std::clamp(expected[k], 0.0, 255.0)))));
  }
  EXPECT_LE(worst, 8) << "frame " << number << "'s bars";
}

// The card's page: one source box per input in use, offering only the
// connectors no other input holds; every item but "Restart device" stops,
// sets, starts and builds the page again.
TEST_F(bluefish_test, the_page_offers_free_connectors_per_input_and_rebuilds_after_each_setting) {
  // An interface left by an earlier test would still hold its items, so this one starts from a new
  // instance.
  singleton<oglui::oglui_interface>::destroy_instance();
  constexpr int base = 10152050;
  auto* controls = new oglui::widget("", base - 1, true, false, true);
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  ui.add_container(controls);
  // Offsets from the base: 1 restart, 2 capture mode, 3 to 6 sources, 7 to 10 mode labels, 11
  // buffering, 12 GPU-direct. Items are looked up afresh each time because a rebuild replaces
  // them.
  const auto item = [&](int offset, int type) { return ui.get_item(base + offset, type); };
  const auto event = [&](int offset, int value) {
    oglui::event e;
    e.id = base + offset;
    e.i_value = value;
    return e;
  };
  bluefish_input_device other;
  other.set_input_source(0, 1, 6);  // connector B is another device's
  bluefish_input_device device;
  device.build_ui(controls, base);
  ASSERT_NE(item(3, oglui::type_combo), nullptr);
  EXPECT_EQ(item(4, oglui::type_combo), nullptr) << "one source in single link";
  auto* source = dynamic_cast<oglui::combo*>(item(3, oglui::type_combo));
  std::vector<std::pair<std::string, int>> offered;
  for (int i = 0; i < source->get_item_count(); ++i) offered.emplace_back(source->get_item(i)->name, source->get_item(i)->id);
  // An id is card times 256 plus connector, and 0 means not set. Connector B would be 262 and is
  // absent.
  EXPECT_EQ(offered, (std::vector<std::pair<std::string, int>>{{"Card/Connector not set", 0},
                                                                {"Card 1, Connector A", 256 + 5},
                                                                {"Card 1, Connector C", 256 + 7},
                                                                {"Card 1, Connector D", 256 + 8}}));
  auto* gpu_direct = item(12, oglui::type_toggle);
  ASSERT_NE(gpu_direct, nullptr);
  EXPECT_FALSE(gpu_direct->is_enabled());
  EXPECT_EQ(gpu_direct->get_tooltip(), "GPU Direct is not supported by your card or 3D settings preset.");

  // Only the address is compared: the same item means that the page was not rebuilt.
  const oglui::item* before = item(3, oglui::type_combo);
  device.on_ui_event(event(1, 0));
  EXPECT_EQ(item(3, oglui::type_combo), before) << "a restart keeps the page";
  device.on_ui_event(event(2, 1));  // "4K"
  EXPECT_EQ(device.get_inputs_in_use(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NE(item(3 + i, oglui::type_combo), nullptr) << "source " << i;
  for (int i = 0; i < 4; ++i) EXPECT_NE(item(7 + i, oglui::type_label), nullptr) << "mode of input " << i;
  device.on_ui_event(event(11, 3));
  EXPECT_EQ(device.get_settings().buffering, 3);
  EXPECT_EQ(dynamic_cast<oglui::combo*>(item(11, oglui::type_combo))->get_selected_id(), 3);

  // A new connector drops the input's card object and shows no mode until
  // the capture thread reports one.
  device.stop();
  device.set_input_source(1, 1, 5);
  device.start();
  ASSERT_TRUE(drive_until([&] { return device.get_input(1).signal_mode == 11; }));
  // The capture thread has set the input's mode, but the label is checked only after this call has
  // brought it to the page.
  device.update_ui();
  EXPECT_EQ(dynamic_cast<oglui::label*>(item(8, oglui::type_label))->get_label(), "1080p@25.00");
  // Connector 7 carries no signal: the page must not go on showing the
  // former connector's mode (with a signal there, the capture thread may
  // report it before the page is rebuilt).
  sim::set_signal(1, 7 - 5, blue::no_signal_mode);  // the simulation counts connectors from 0
  // Offset 4 is the source box of input 1, and 263 selects card 1, connector 7.
  device.on_ui_event(event(4, 256 + 7));
  EXPECT_EQ(device.get_input(1).connector, 7);
  // Checked without waiting or update_ui(), so the rebuilt page itself must already have dropped
  // the former mode.
  EXPECT_EQ(dynamic_cast<oglui::label*>(item(8, oglui::type_label))->get_label(), "No valid signal");
  device.stop();
  singleton<oglui::oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel::input_device
