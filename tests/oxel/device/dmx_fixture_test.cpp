// The DMX fixture kinds: their defaults, pan and tilt in degrees, copies,
// and the channels each kind writes into the node's send buffer.
#include "oxel/io/dmx/artnet_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/timing/clock.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace oxel::io::dmx {
namespace {

using bytes = std::vector<std::uint8_t>;
// 512 channels for each of 32768 universes, 16777216 bytes in all. Channel c of universe u lies at
// u x 512 + c, both counted from 0.
constexpr int buffer_size = 512 * 32768;

// The fine channel is the one right after the coarse one. Fields not set here keep their defaults;
// a test that needs another break, an inversion or 16 bits changes the result afterwards.
fixture_control control(std::int32_t type, int channel, double min, double max, double value = 0.0) {
  fixture_control c;
  c.control_type = type;
  c.dmx_channel = channel;
  c.dmx_channel_fine = channel + 1;
  c.min_value = min;
  c.max_value = max;
  c.value = value;
  return c;
}

// The node's send buffer, filled as at a send tick.
struct send_buffer {
  // With 255 everywhere, a channel written as 0 stands out from an untouched one, but a channel
  // written as 255 does not. Tests that expect 255 put another value there first.
  bytes data = bytes(buffer_size, 255);
  // The buffer is not filled again between calls, so a second write lands on top of what the first
  // one left.
  std::vector<int> write(artnet_fixture& f) { return f.write_dmx(data.data(), buffer_size); }
  // The start counts from the beginning of the whole buffer, not from a universe, and start plus
  // count must stay within it.
  bytes at(std::size_t start, std::size_t count) const {
    return bytes(data.begin() + static_cast<std::ptrdiff_t>(start), data.begin() + static_cast<std::ptrdiff_t>(start + count));
  }
};

TEST(dmx_fixture, a_new_template_fixture_outputs_break_1_and_has_no_controls_to_move) {
  artnet_fixture f(4, "Spot", 9);
  EXPECT_EQ(f.get_type_string(), "fixture_template");
  EXPECT_EQ(f.dmx_addresses, (std::map<int, dmx_address>{{1, {9, 0}}}));
  EXPECT_EQ(f.io_modes, (std::map<int, int>{{1, io_mode_output}}));
  EXPECT_EQ(f.fix_id, -1);
  EXPECT_TRUE(f.get_clockwise_panning());
  EXPECT_TRUE(f.fixture_template.controls.empty());
  EXPECT_EQ(f.fixture_template.name, "fixture");
  // With no control for them in the template, the setters change nothing and the getters give 0; a
  // caller gets no sign that the move was dropped.
  f.set_pan(30.0);
  f.add_tilt(5.0);
  f.set_zoom(0.5);
  EXPECT_EQ(f.get_pan(), 0.0);
  EXPECT_EQ(f.get_tilt(), 0.0);
  EXPECT_EQ(f.get_zoom(), 0.0);
  EXPECT_FALSE(f.is_pan_inverted());

  // An absent break is created when asked for: its address as (0, 0), its
  // mode as an input.
  EXPECT_EQ(f.get_universe(3), 0);
  EXPECT_EQ(f.dmx_addresses.at(3), (dmx_address{0, 0}));
  EXPECT_EQ(f.get_io_mode(5), io_mode_input);
  EXPECT_EQ(f.io_modes.at(5), io_mode_input);
  // The channel comes first and the break second. Break 6 did not exist, so it is made with
  // universe 0.
  f.set_dmx_channel_offset(17, 6);
  EXPECT_EQ(f.dmx_addresses.at(6), (dmx_address{0, 17}));

  fixture_template source(2, "Wash");
  source.set_control(control(3, 0, -90, 90));
  // The third argument is a template here and not a universe: the controls and the template's name
  // come from the source, and break 1 starts at universe 0.
  const artnet_fixture from_template(5, "Wash 6", &source);
  EXPECT_EQ(from_template.fixture_template.name, "Wash");
  EXPECT_EQ(from_template.fixture_template.controls.size(), 1u);
  EXPECT_EQ(from_template.dmx_addresses.at(1), (dmx_address{0, 0}));
}

TEST(dmx_fixture, pan_and_tilt_follow_the_controls_or_the_16_bit_positions) {
  artnet_fixture plain;
  // Control type 3 is the one that pan works on; its minimum and maximum are the limits in
  // degrees.
  plain.fixture_template.set_control(control(3, 0, -270, 270));
  plain.set_pan(500.0);
  EXPECT_EQ(plain.get_pan(), 270.0) << "kept inside the range";
  // 270 - 1000 is -730, which is held at the lower limit.
  plain.add_pan(-1000.0);
  EXPECT_EQ(plain.get_pan(), -270.0);

  barco_dml_1200 barco;
  EXPECT_EQ(barco.pan, 32817);
  // The expected positions fit a range of -270 to 270 degrees over 65535 steps with the fraction
  // cut off: -60 gives 210 / 540 x 65535 = 25485.8, stored as 25485.
  barco.set_pan(300.0);
  EXPECT_EQ(barco.pan, 25485) << "300 wraps to -60";
  barco.set_pan(-300.0);
  EXPECT_EQ(barco.pan, 40049) << "-300 wraps to 60";
  barco.pan = 32817;
  // Adding starts from the stored position, and 32817 is about 0.41 degrees, not 0. The sum of
  // 10.41 degrees gives 34030.6, stored as 34030.
  barco.add_pan(10.0);
  EXPECT_EQ(barco.pan, 34030);
  barco.tilt = 65535;
  EXPECT_DOUBLE_EQ(barco.get_tilt(), 135.0);
  barco.set_zoom(1.2);
  EXPECT_EQ(barco.zoom, 255);
  // Zoom is rounded where pan is cut: 0.5 x 255 = 127.5 becomes 128. Reading it back therefore
  // gives 128 / 255 and not exactly 0.5.
  barco.set_zoom(0.5);
  EXPECT_EQ(barco.zoom, 128);
  EXPECT_DOUBLE_EQ(barco.get_zoom(), 128.0 / 255.0);
  barco.set_intensity(0.2);
  EXPECT_EQ(barco.get_intensity(), 0.0) << "no Intensity control";

  blizzard moving_head;
  EXPECT_EQ(moving_head.pan, 32818);
  // The same 300 degrees that wrap in the kind above go through unchanged here: 570 / 540 x 65535
  // is 69175, and less 65536 that leaves 3639.
  moving_head.set_pan(300.0);
  EXPECT_EQ(moving_head.pan, 3639) << "no wrap: 69175 kept modulo 65536";
  EXPECT_TRUE(moving_head.is_pan_inverted());
  EXPECT_FALSE(moving_head.is_tilt_inverted());

  panasonic_camera camera;
  EXPECT_EQ(camera.find_control_by_type(3)->min_value, -175.0);
  EXPECT_EQ(camera.find_control_by_type(4)->max_value, 120.0);
}

TEST(dmx_fixture, an_empty_range_gives_zero_and_stores_the_minimum) {
  artnet_fixture plain;
  // Minimum and maximum are equal, so turning the value into a fraction would divide by zero. The
  // setter then stores the minimum and the getter gives 0.
  plain.fixture_template.set_control(control(5, 0, 4, 4, 4));
  plain.set_zoom(0.7);
  EXPECT_EQ(plain.fixture_template.controls.at(0).value, 4.0);
  EXPECT_EQ(plain.get_zoom(), 0.0);

  barco_dml_1200 barco;
  // The pointer leads to the fixture's own control, so writing through it changes the range that
  // the following calls use.
  barco.find_control_by_type(3)->min_value = 10.0;
  barco.find_control_by_type(3)->max_value = 10.0;
  barco.set_pan(50.0);
  EXPECT_EQ(barco.pan, 0);
  // The position is moved off 0 first, so that the 0 expected after the addition must really have
  // been written.
  barco.pan = 500;
  barco.add_pan(3.0);
  EXPECT_EQ(barco.pan, 0);
  // Pan answers in degrees, so its empty range reads as the minimum of 10, where the zoom fraction
  // above reads as 0.
  EXPECT_EQ(barco.get_pan(), 10.0);
}

TEST(dmx_fixture, copies_keep_their_kind_and_copy_from_takes_only_the_same_kind) {
  barco_dml_1200 target(1, "DML 2", 0);
  const blizzard other_kind(2, "BLZ 3", 5);
  // A refusal must come before the first field is copied: the name and the universe are checked
  // afterwards and still have the target's values.
  EXPECT_FALSE(target.copy_from(&other_kind));
  EXPECT_FALSE(target.copy_from(nullptr));
  EXPECT_EQ(target.name, "DML 2");
  EXPECT_EQ(target.get_universe(1), 0);

  barco_dml_1200 source(7, "Left", 3);
  source.set_dmx_channel_offset(40, 1);
  // The extra control makes the source's template differ from the one a new fixture of this kind
  // has; finding three controls in the target shows that the template was copied too.
  source.fixture_template.set_control(control(7, 9, 0, 1));
  // Eleven different numbers, so that a field left out or swapped with another shows in the
  // comparison.
  source.pan = 1, source.tilt = 2, source.zoom = 3, source.focus = 4, source.intensity = 5, source.iris = 6;
  source.mode = 7, source.source = 8, source.orientation = 9, source.shutter = 10, source.power = 11;
  ASSERT_TRUE(target.copy_from(&source));
  EXPECT_EQ(target.id, 7);
  EXPECT_EQ(target.name, "Left");
  EXPECT_EQ(target.dmx_addresses.at(1), (dmx_address{3, 40}));
  EXPECT_EQ(target.fixture_template.controls.size(), 3u);
  const std::vector<int> fields = {target.pan, target.tilt, target.zoom, target.focus, target.intensity, target.iris,
                                   target.mode, target.source, target.orientation, target.shutter, target.power};
  EXPECT_EQ(fields, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  const std::shared_ptr<artnet_fixture> clone = source.clone();
  EXPECT_EQ(clone->get_type_string(), "barco_dml_1200");
  // The cast to a reference throws if the clone has lost its kind, and the power value shows that
  // the fields of the derived class came along.
  EXPECT_EQ(dynamic_cast<barco_dml_1200&>(*clone).power, 11);
}

TEST(dmx_fixture, a_control_named_usb_makes_the_fixture_usb_driven) {
  artnet_fixture f;
  fixture_control c;
  c.name = "usb dmx";
  f.fixture_template.set_control(c);
  // The match depends on the exact letters, so renaming a control in a template can change whether
  // the fixture counts as USB-driven.
  EXPECT_FALSE(f.is_usb_driven()) << "the name is matched with its case";
  c.dmx_channel = 1;
  c.name = "USB DMX";
  f.fixture_template.set_control(c);
  EXPECT_TRUE(f.is_usb_driven());
  EXPECT_TRUE(blizzard().is_usb_driven());
  EXPECT_FALSE(barco_dml_1200().is_usb_driven());
  EXPECT_FALSE(panasonic_camera().is_usb_driven());
}

TEST(dmx_fixture, the_tracked_moving_light_names_its_page_of_ids_and_shows_the_visible_ones) {
  ml_ostid_fixture f(3, "ML-OSTID 4", 0);
  EXPECT_EQ(f.io_modes, (std::map<int, int>{{1, io_mode_input}}));
  EXPECT_EQ(f.fixture_template.ft_name, "ml_ostid_fixture");
  // A page holds 256 IDs, since each takes two of a universe's 512 channels. Offset 2 therefore
  // begins at 2 x 256 + 1 = 513 and ends at 768.
  f.uni_in_offset = 2;
  f.visible_ids = "513 600 9999";
  // The two fields above are plain data; the controls follow them only once they are rebuilt.
  f.rebuild_controls();
  ASSERT_EQ(f.fixture_template.controls.size(), 256u);
  EXPECT_EQ(f.fixture_template.controls.begin()->second.name, "Fixture ID 513");
  EXPECT_EQ(f.fixture_template.controls.rbegin()->second.name, "Fixture ID 768");
  EXPECT_EQ(f.fixture_template.controls.rbegin()->first, 510);
  EXPECT_EQ(f.fixture_template.controls.rbegin()->second.dmx_channel_fine, 511);
  std::vector<int> visible;
  for (const auto& [key, c] : f.fixture_template.controls)
    if (c.is_visible) visible.push_back(key);
  // ID 600 is the 88th of the page, and at two channels each its key is 87 x 2 = 174. ID 9999 lies
  // on another page and is passed over.
  EXPECT_EQ(visible, (std::vector<int>{0, 174}));
  send_buffer out;
  EXPECT_TRUE(out.write(f).empty()) << "an input writes nothing";
}

TEST(fixture_dmx_output, the_fixed_layouts_write_their_channels_from_the_start_of_break_1) {
  send_buffer out;
  barco_dml_1200 barco(0, "", 2);
  // The result names the universes that were written.
  EXPECT_EQ(out.write(barco), (std::vector<int>{2}));
  // Pan and tilt go out with the high byte first: 32817 is 128 x 256 + 49. The last of the 21
  // bytes lies behind the kind's 20 channels and still has the 255 from the filling.
  EXPECT_EQ(out.at(2 * 512, 21),
            (bytes{128, 49, 128, 49, 255, 128, 128, 16, 0, 0, 0, 0, 64, 0, 0, 96, 128, 128, 128, 0, 255}));

  blizzard moving_head(0, "", 4);
  EXPECT_EQ(out.write(moving_head), (std::vector<int>{4}));
  // Pan is inverted by default and goes out as 65535 - 32818 = 32717, which is 127 and 205, while
  // tilt keeps its 128 and 50.
  EXPECT_EQ(out.at(4 * 512, 12), (bytes{127, 205, 128, 50, 255, 255, 255, 255, 255, 255, 255, 255}));
  moving_head.pan_inverted = false;
  moving_head.intensity = 9;
  out.write(moving_head);
  EXPECT_EQ(out.at(4 * 512, 7), (bytes{128, 50, 128, 50, 255, 255, 9}));

  zap_yoke yoke(0, "", 6);
  yoke.motor_mode = 2;
  EXPECT_EQ(out.write(yoke), (std::vector<int>{6}));
  EXPECT_EQ(out.at(6 * 512, 11), (bytes{127, 205, 127, 205, 66, 0, 0, 128, 128, 255, 255}));
  // This mode selects a different channel layout. The buffer still holds the bytes of the first
  // one, so the new layout must overwrite every channel where the two differ.
  yoke.zap_control_mode = 1;
  yoke.pan_inverted = true;
  out.write(yoke);
  EXPECT_EQ(out.at(6 * 512, 32), (bytes{127, 205, 128, 50, 66, 0, 255, 255, 255, 128, 0, 128, 0, 128, 0, 128,
                                        0, 255, 67, 91, 255, 255, 128, 128, 128, 255, 128, 255, 255, 0, 0, 255}));

  panasonic_camera camera;
  EXPECT_TRUE(out.write(camera).empty());
}

TEST(fixture_dmx_output, template_controls_go_to_their_breaks_window_and_report_its_universe) {
  send_buffer out;
  artnet_fixture f(0, "", 3);
  f.set_dmx_channel_offset(10, 1);
  f.uni_out_offset = 2;
  f.fixture_template.set_control(control(1, 0, 0, 100, 50));
  fixture_control second = control(1, 0, 0, 100, 100);
  second.break_group_value_ = 2;
  second.is_inverted = true;
  f.fixture_template.set_control(second);
  f.set_universe(3, 2);
  // Break 1 lands in universe 3 + 2 = 5. Its control at channel 0 moves by the break's start of 10
  // to byte 5 x 512 + 10, and 50 of 100 gives 127.5, cut to 127.
  EXPECT_EQ(out.write(f), (std::vector<int>{5})) << "break 2 is not an output yet";
  EXPECT_EQ(out.data[5 * 512 + 10], 127);
  f.set_io_mode(io_mode_input_output, 2);
  EXPECT_EQ(out.write(f), (std::vector<int>{5, 3})) << "the offset moves break 1 only";
  // The control is at its maximum, so without the inversion this would be 255, the same as an
  // untouched byte.
  EXPECT_EQ(out.data[3 * 512], 0) << "inverted maximum";

  artnet_fixture input(0, "", 0);
  input.set_io_mode(io_mode_input, 1);
  input.fixture_template.set_control(control(1, 0, 0, 100, 50));
  EXPECT_TRUE(out.write(input).empty());
}

TEST(fixture_dmx_output, breaks_outside_the_universes_and_bytes_past_the_buffer_are_skipped) {
  send_buffer out;
  artnet_fixture f(0, "", -1);
  f.fixture_template.set_control(control(1, 0, 0, 100, 100));
  EXPECT_TRUE(out.write(f).empty()) << "universe -1";
  // 32767 is the last universe and valid by itself; the output offset pushes it one past the end,
  // so the check has to look at the sum.
  f.set_universe(32767, 1);
  f.uni_out_offset = 1;
  EXPECT_TRUE(out.write(f).empty()) << "32767 + 1";

  // The last universe, start 510: a 16-bit control at channels 1 and 2
  // has its high byte in the buffer and its low byte past the end.
  f.uni_out_offset = 0;
  // Starting at 510, channel 1 falls on byte 511 of the last universe, the very end of the buffer,
  // and channel 2 on the first byte beyond it.
  f.set_dmx_channel_offset(510, 1);
  fixture_control wide = control(1, 1, 0, 100, 100);
  wide.dmx_channel_fine = 2;
  wide.channel_depth = 2;
  // The whole map is replaced, because the earlier control at channel 0 would write the byte that
  // must stay untouched.
  f.fixture_template.controls = {{1, wide}};
  // The filling of 255 would hide the expected 255, so other values are put into the last two
  // bytes first.
  out.data[buffer_size - 1] = 7;
  out.data[buffer_size - 2] = 3;
  EXPECT_EQ(out.write(f), (std::vector<int>{32767}));
  EXPECT_EQ(out.data[buffer_size - 1], 255);
  EXPECT_EQ(out.data[buffer_size - 2], 3) << "untouched";

  barco_dml_1200 barco(0, "", 32767);
  barco.set_dmx_channel_offset(500, 1);
  out.data[buffer_size - 1] = 1;
  EXPECT_EQ(out.write(barco), (std::vector<int>{32767}));
  EXPECT_EQ(out.data[buffer_size - 1], 0) << "channel 11 of 20 is the last byte";
}

TEST(fixture_dmx_output, a_buffer_below_the_kinds_minimum_is_a_logged_assertion_and_writes_nothing) {
  test::log_capture log;
  test::expect_assertions expected;
  // One byte fewer than this kind asks for, filled with 9 so that even a partial write before the
  // size check would show.
  bytes small(18, 9);
  barco_dml_1200 barco;
  EXPECT_TRUE(barco.write_dmx(small.data(), 18).empty());
  EXPECT_EQ(small, bytes(18, 9));
  EXPECT_EQ(log.count(ERROR, "buffer_size >= 19"), 1);
  // The required size depends on the kind: 19 bytes for the one above, but the buffer of all
  // universes for a fixture driven by its template.
  artnet_fixture plain;
  EXPECT_TRUE(plain.write_dmx(small.data(), 18).empty());
  EXPECT_EQ(log.count(ERROR, "buffer_size >= 512 * 32768"), 1);
  // The size is given as sufficient, so only the check of the pointer can stop this call.
  EXPECT_TRUE(barco.write_dmx(nullptr, buffer_size).empty());
  EXPECT_EQ(log.count(ERROR, "buffer != nullptr"), 1);
}

TEST(fixture_dmx_output, a_yoke_command_steps_through_its_values_every_200_ms_and_then_idles) {
  test::fake_clock clock;
  // The time source is shared by the whole process and now leads to a local clock, so it has to be
  // reset before the test ends.
  timing::set_time_source(clock.function());
  send_buffer out;
  zap_yoke yoke;
  yoke.zap_control_mode = 1;
  ASSERT_TRUE(yoke.start_command(1));  // "Lamp On"
  EXPECT_FALSE(yoke.start_command(2)) << "only while idle";
  struct step {
    // Milliseconds since the row before, not since the start of the command.
    double ms;
    int channel_21;
    int command;
  };
  // A value is held for more than 200 ms: at exactly 200 the channel still shows 105, and one
  // millisecond later 86. Each further change is timed from the one before, hence the steps of
  // 201. After the last value the channel returns to 255 and the command to 0, which means idle.
  for (const step s : {step{0, 105, 1}, step{200, 105, 1}, step{1, 86, 1}, step{201, 171, 1}, step{201, 255, 0},
                       step{500, 255, 0}}) {
    clock.advance_ms(s.ms);
    // The command moves on while the fixture is being written; time that passes without a write
    // changes neither the channel nor the command.
    out.write(yoke);
    EXPECT_EQ(out.data[21], s.channel_21) << "after " << s.ms << " ms";
    EXPECT_EQ(yoke.zap_command, s.command);
  }
  EXPECT_TRUE(yoke.start_command(3)) << "idle again";
  yoke.zap_control_mode = 0;
  out.write(yoke);
  EXPECT_EQ(out.data[5], 30) << "\"Yoke Reset\" on channel 5";
  timing::set_time_source({});
}

}  // namespace
}  // namespace oxel::io::dmx
