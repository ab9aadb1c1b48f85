// Multi-channel capture boards as input devices: the format and routing
// tables, the board table that devices of one board share (board index,
// link classes, logical inputs), the capture thread (format detection, no
// signal, direct-transfer frames), the saved section and the upload.
#include "oxel/input_device/aja_input_device.h"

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
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/vision/context_objects.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::input_device {
namespace {

namespace aja = platform::capture_aja;
namespace sim = platform::capture_aja::simulation;

// The simulated boards and the board table outlive a single test, so the fixture clears them
// around each one. A table left from an earlier test would show its link class, taken channels and
// board count to the next.
class aja_test : public ::testing::Test {
 public:
  void SetUp() override { aja_input_device::forget_boards(); }
  void TearDown() override {
    // Locals of the test body, devices included, are destroyed before TearDown runs, so the boards
    // are removed only after those devices are gone.
    sim::uninstall();
    aja_input_device::forget_boards();
  }
  // Boards of these SDI input counts, then the listing.
  static std::vector<std::string> install(const std::vector<int>& inputs, int signal = 10) {
    // Position in `inputs` becomes the board index, and all boards carry the same signal on their
    // inputs: {4, 4, 4, 4} gives boards 0 to 3 with four inputs each.
    std::vector<sim::board_spec> specs;
    for (int n : inputs) {
      sim::board_spec spec;
      spec.sdi_inputs = n;
      spec.signal = signal;
      specs.push_back(spec);
    }
    // The boards must be in place before the names are asked for, because the listing is what
    // scans for them.
    sim::set_boards(specs);
    return aja_input_device::get_device_names();
  }
  // Runs the boards' frame clock until `done` (bounded).
  static bool drive_until(const std::function<bool()>& done) {
    // The bound is 1500 steps of at least 2 ms, so a condition that never comes true costs three
    // seconds or more and then fails. If `done` holds at the start, the clock does not move at
    // all.
    for (int step = 0; step < 1500 && !done(); ++step) {
      sim::advance(1);
      // The capture thread runs in real time while the board clock moves only by advance(). The
      // short sleep gives the thread a chance to handle the frame before the next one.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asks once more, so a condition met during the last sleep still counts. `done` is therefore
    // called repeatedly and must not change anything.
    return done();
  }
  // The device takes logical input `index` of its board's link class.
  static void take_input(aja_input_device& device, int index) {
    // Reserving and assigning are two steps: take_channels marks the channels as taken on the
    // shared board, or returns an empty list if it cannot, and assign_logical_input then gives
    // them to the device. The ASSERT leaves only this helper, so the calling test goes on after a
    // failure.
    const std::vector<int> channels = device.take_channels(index, device.get_link_class());
    ASSERT_FALSE(channels.empty());
    device.assign_logical_input(channels, index);
  }
};

TEST(aja_tables, formats_link_classes_quad_formats_and_crosspoints) {
  aja_format_table table;
  table.fill();
  EXPECT_EQ(table.to_id(94), aja_unknown_format_id) << "a board format the table lacks";
  // The two lookups run in opposite directions: to_id goes from a board format to the program's
  // id, to_kit_format from the id back to the board format.
  EXPECT_EQ(table.to_kit_format(351), 122);
  EXPECT_EQ(table.to_id(10), 282);
  EXPECT_EQ(table.to_kit_format(325), 85);
  // Board format 10 already belongs to id 282. Had the pair been stored, 999 would lead back to
  // 10; instead it gives 122, as id 351 does above.
  table.insert(10, 999);
  EXPECT_EQ(table.to_kit_format(999), 122) << "a second pair for a kit format is ignored";
  // Ids 282 and 325 are the board formats 10 and 85, a single-link format and its quad form, so
  // each fits only its own class. Id 286 fits classes 0 and 1, while 351, the unlisted id 12345
  // and the class number 3 fit nowhere.
  struct row {
    int link_class;
    int id;
    bool fits;
  };
  for (const row& r : {row{0, 282, true}, row{1, 282, false}, row{2, 282, false}, row{2, 325, true},
                       row{0, 325, false}, row{1, 286, true}, row{0, 286, true}, row{0, 351, false},
                       row{1, 351, false}, row{2, 351, false}, row{3, 282, false}, row{0, 12345, false}})
    EXPECT_EQ(format_fits_link_class(table, r.link_class, r.id), r.fits) << r.link_class << " " << r.id;
  // to_quad_format rewrites its argument in place and returns whether there was a quad form. On
  // false the argument must keep its value, so a caller can go on using it.
  int format = 28;
  EXPECT_FALSE(to_quad_format(format));
  EXPECT_EQ(format, 28);
  format = 10;
  EXPECT_TRUE(to_quad_format(format));
  EXPECT_EQ(format, 85);
  format = 110;
  EXPECT_TRUE(to_quad_format(format));
  EXPECT_EQ(format, 105);
  // One channel has two separate frame buffer inputs, here 10 and 11 for channel 5. The routing
  // test depends on telling them apart, since interleaved and plain signals enter through
  // different ones.
  EXPECT_EQ(get_channel_crosspoints(5, false).frame_buffer_input_tsi, 10);
  EXPECT_EQ(get_channel_crosspoints(5, false).frame_buffer_input, 11);
  EXPECT_EQ(get_channel_crosspoints(2, true).colour_converter_output, 186);
  EXPECT_EQ(get_channel_crosspoints(7, true).mux_output, 239);
  EXPECT_EQ(get_channel_crosspoints(3, false).frame_buffer_input_tsi, 4);
}

TEST_F(aja_test, without_boards_the_list_is_empty_and_a_device_stays_idle) {
  sim::uninstall();
  EXPECT_TRUE(aja_input_device::get_device_names().empty());
  const test::log_capture log;
  // The name still yields index 0, but there is no board behind it. The device must then stay
  // closed, and start() must do nothing instead of reporting an error.
  aja_input_device device("SDI capture board - 0");
  EXPECT_FALSE(device.is_open());
  device.start();
  EXPECT_TRUE(log.texts(ERROR).empty()) << "a saved input on a machine without boards is no fault";
  EXPECT_EQ(device.get_width(), 0);
  EXPECT_EQ(device.get_frame_counter(), -1);
  // Saving has to work without a board too: the index is written as -1 and the <logical_input>
  // element is left out, because no channels are held.
  std::ostringstream out;
  device.write_xml(out);
  EXPECT_NE(out.str().find("<logical_input_index>\n-1\n</logical_input_index>"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("<logical_input>"), std::string::npos);
  EXPECT_NE(out.str().find("<reference_source>\n3\n</reference_source>"), std::string::npos) << "free run";
  // A later listing scans again and finds the boards installed since.
  EXPECT_EQ(install({4}).size(), 1u);
}

TEST_F(aja_test, the_board_index_comes_from_the_last_digits_of_the_name) {
  EXPECT_EQ(install({4, 4, 4, 4}).back(), "SDI capture board - 3");
  // The device is a temporary that dies at the end of the statement, so the board has no device
  // bound when the next line runs.
  EXPECT_EQ(aja_input_device("x 3").get_board_index(), 3);
  EXPECT_EQ(aja_input_device("board 3 of 7").get_board_index(), 7) << "the last digit";
  // The four boards found above are remembered. Without this call the next listing would not pick
  // up the twelve new ones.
  aja_input_device::forget_boards();
  EXPECT_EQ(install(std::vector<int>(12, 1)).size(), 12u);
  EXPECT_EQ(aja_input_device("board 3").get_board_index(), 3);
  EXPECT_EQ(aja_input_device("3").get_board_index(), 3);
  const test::log_capture log;
  // The digits are read as one number even without a space before them, giving 13 and not 3. The
  // index is kept although no such board exists, and only is_open() tells the difference.
  aja_input_device thirteen("board13");
  EXPECT_EQ(thirteen.get_board_index(), 13);
  EXPECT_EQ(log.count(INFO, "Could not get a device with index : 13"), 1) << "12 boards: 0 to 11";
  EXPECT_FALSE(thirteen.is_open());
  {
    // The block confines the expected assertion to the one device whose name has no digit. The log
    // capture outside it still sees the message, which is counted after the block.
    const test::expect_assertions expected;
    aja_input_device no_digit("board");
    EXPECT_EQ(no_digit.get_board_index(), -1);
  }
  EXPECT_EQ(log.count(ERROR, "Cannot determine board index!"), 1);
}

TEST_F(aja_test, devices_share_a_board_set_up_once_and_a_link_class_change_needs_a_lone_device) {
  install({8});
  // Held by pointer so that the test can release this device midway and watch its channels return
  // to the board.
  auto first = std::make_unique<aja_input_device>("board 0");
  EXPECT_EQ(first->get_sdi_input_count(), 8);
  EXPECT_EQ(sim::get_board(0).enabled_channels.size(), 8u);
  EXPECT_EQ(sim::get_board(0).every_frame_services, 2);
  EXPECT_TRUE(sim::get_board(0).transmitting_channels.empty()) << "bidirectional connectors set as inputs";
  struct row {
    int link_class;
    std::size_t inputs;
  };
  // A link class c joins 2^c channels into one logical input, so eight channels give 8/4 = 2, 8/2
  // = 4 and 8/1 = 8 inputs. The changes are accepted here because this is the only device on the
  // board.
  for (const row& r : {row{2, 2}, row{1, 4}, row{0, 8}}) {
    first->set_link_class(r.link_class);
    EXPECT_EQ(first->get_logical_input_slots(), r.inputs) << "link class " << r.link_class;
    EXPECT_EQ(first->get_free_logical_inputs().size(), r.inputs);
  }
  first->set_link_class(1);
  // With two channels per input, logical input 1 starts at channel 1 * 2 = 2 and covers 2 and 3.
  take_input(*first, 1);
  EXPECT_EQ(first->get_channels(), (std::vector<int>{2, 3}));
  EXPECT_EQ(first->get_vsync_master(), 2) << "the lowest channel in use";
  aja_input_device second("board 0");
  EXPECT_EQ(first->get_board_device_count(), 2);
  EXPECT_EQ(second.get_link_class(), 1) << "the board is not set up again";
  // The free list belongs to the board, not the device, so the second device sees channels 2 and 3
  // missing although it took nothing itself.
  EXPECT_EQ(second.get_free_channels(), (std::vector<int>{0, 1, 4, 5, 6, 7}));
  // Both devices ask, to show that the refusal depends on how many are bound and not on which came
  // first.
  second.set_link_class(2);
  first->set_link_class(0);
  EXPECT_EQ(second.get_link_class(), 1) << "refused while two devices are bound";
  EXPECT_TRUE(second.take_channels(1, 1).empty()) << "channels 2 and 3 are taken";
  // This only reserves channels 4 and 5 without assigning them. They still count as taken, which
  // is why they are missing from the free list after the first device has gone.
  EXPECT_EQ(second.take_channels(2, 1), (std::vector<int>{4, 5}));
  first.reset();
  EXPECT_EQ(second.get_board_device_count(), 1);
  EXPECT_EQ(second.get_free_channels(), (std::vector<int>{0, 1, 2, 3, 6, 7})) << "the first device's channels came back";
  // Being alone is what matters: the change goes through even though this device still holds
  // channels 4 and 5.
  second.set_link_class(2);
  EXPECT_EQ(second.get_link_class(), 2);
}

TEST_F(aja_test, a_detected_format_change_stops_marks_and_sets_up_again) {
  install({4}, 1);  // 1080i 50
  aja_input_device device("board 0");
  take_input(device, 0);
  device.start();
  ASSERT_TRUE(drive_until([&] { return device.get_frame_counter() >= 1; }));
  EXPECT_EQ(device.get_input_format(), 1);
  EXPECT_EQ(device.get_width(), 1920);
  EXPECT_EQ(sim::get_board(0).video_format[0], 1);
  EXPECT_TRUE(sim::get_board(0).routing.has(1, aja::get_sdi_input_crosspoint(0))) << "SDI 1 to frame buffer 1";
  device.on_frame();
  EXPECT_FALSE(device.is_board_dirty());
  sim::set_signal(0, 0, 10);  // 1080p 25
  // Waits for the format on the board itself, not for the one the device reports, so the check
  // passes only once the channel has been configured again.
  ASSERT_TRUE(drive_until([&] { return sim::get_board(0).video_format[0] == 10; })) << "set up again in the new format";
  EXPECT_EQ(device.get_input_format(), 10);
  // Counted after the new format is in place. Two further reads then show that transfers resumed,
  // which the total alone would not, as it includes reads of the old format.
  const std::size_t reads = sim::get_board(0).dma_frames.size();
  EXPECT_TRUE(drive_until([&] { return sim::get_board(0).dma_frames.size() >= reads + 2; })) << "and captures again";
  device.on_frame();
  EXPECT_FALSE(device.is_board_dirty()) << "the change was marked, then the panel refreshed";
  device.stop();
}

TEST_F(aja_test, without_detection_or_a_saved_format_the_input_never_starts) {
  install({4});
  aja_input_device device("board 0");
  take_input(device, 0);
  // With detection off and no format read from a saved section, start() has no format to configure
  // the channel with, so each attempt ends in the warning.
  device.set_detect_input_format(false);
  // Created before start(), so that the warning of the first attempt is counted as well.
  const test::log_capture log;
  device.start();
  const auto attempts = [&] { return log.count(WARNING, "aja_input_device::start : Unknown input format or no input signal"); };
  // Waiting for three warnings shows that the attempts are repeated after the first failure.
  ASSERT_TRUE(drive_until([&] { return attempts() >= 3; })) << "one report at each attempt";
  device.stop();
  EXPECT_EQ(device.get_frame_counter(), -1);
  EXPECT_EQ(log.count(WARNING, "frame not ready!"), 0) << "the first warning comes 5 s after the first failed wait";
}

TEST_F(aja_test, direct_transfers_alternate_between_the_two_frames_of_the_channel) {
  install({4});
  aja_input_device device("board 0");
  take_input(device, 1);  // channel 1: (120 - 4) / 4 = 29 frames a channel
  EXPECT_EQ(device.get_capture_method(), 1);
  device.start();
  ASSERT_TRUE(drive_until([&] { return sim::get_board(0).input_frames.size() >= 4; }));
  // Stopping first ends the capture thread, so the two frame lists are no longer growing while
  // they are copied and compared.
  device.stop();
  const std::vector<int> frames = sim::get_board(0).input_frames;
  // Channel 1's frames start at 1 * 29 = 29, and its first two, 29 and 30, take turns. The board
  // is told to write to 30 first, which leaves 29 to be read.
  EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 4), (std::vector<int>{30, 29, 30, 29}));
  EXPECT_EQ(sim::get_board(0).dma_frames, frames) << "each read frame is handed back as the next input frame";
}

TEST_F(aja_test, routing_keeps_other_inputs_routes_only_in_multi_format_and_waits_for_the_interleave) {
  install({8});
  // The card is opened directly and no device is created, so no capture thread can change the
  // routing while the cases run.
  aja::card card;
  ASSERT_TRUE(card.open("0"));
  const aja_crosspoints first = get_channel_crosspoints(0, false);
  const aja_crosspoints other = get_channel_crosspoints(5, false);
  struct routing_case {
    bool tsi, multi_format;
  };
  for (const routing_case c : {routing_case{false, true}, routing_case{true, false}, routing_case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "interleave " << c.tsi << ", multi-format " << c.multi_format);
    // Another logical input's route, and a stale one of this input's first channel.
    aja::signal_router before;
    // The two connections have opposite fates: the one on channel 5 belongs to another input and
    // may survive, while the one on channel 0 is left over and must go in all three cases.
    before.add(other.frame_buffer_input, aja::get_sdi_input_crosspoint(5));
    before.add(first.frame_buffer_input, first.colour_converter_output);
    ASSERT_TRUE(card.apply_routing(before, true));
    logical_input input(&card);
    input.channels = {0, 1, 2, 3};
    input.tsi = c.tsi;
    input.multi_format = c.multi_format;
    std::vector<std::chrono::milliseconds> pauses;
    bool routed_during_pause = false;
    // Replaces the real wait with a recorder. The test does not spend the time, and it can read
    // the board's routing at the very moment route() would be waiting.
    input.pause = [&](std::chrono::milliseconds d) {
      pauses.push_back(d);
      aja::signal_router now;
      card.get_routing(now);
      routed_during_pause = now.has(first.frame_buffer_input_tsi, first.mux_output);
    };
    EXPECT_TRUE(input.route());
    aja::signal_router routed;
    ASSERT_TRUE(card.get_routing(routed));
    // Only multi-format mode shares the board between inputs of different formats. In the case
    // without it, route() drops the other input's connection.
    EXPECT_EQ(routed.has(other.frame_buffer_input, aja::get_sdi_input_crosspoint(5)), c.multi_format);
    EXPECT_FALSE(routed.has(first.frame_buffer_input, first.colour_converter_output));
    // With the interleave, the frame buffer is fed from the mux through its second input; without
    // it, SDI 1 goes straight to the plain input. Exactly one of the two connections may exist.
    EXPECT_EQ(routed.has(first.frame_buffer_input_tsi, first.mux_output), c.tsi);
    EXPECT_EQ(routed.has(first.frame_buffer_input, aja::get_sdi_input_crosspoint(0)), !c.tsi);
    EXPECT_EQ(pauses, c.tsi ? std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(800)}
                            : std::vector<std::chrono::milliseconds>{});
    // The recorder is not called without the interleave, so the flag stays false there; the check
    // has force only in the two interleaved cases.
    EXPECT_FALSE(routed_during_pause) << "the connections go on only after the wait";
  }
}

TEST_F(aja_test, autocirculate_runs_while_capturing_and_stops_with_the_input) {
  install({4});
  aja_input_device device("board 0");
  take_input(device, 2);
  // Set before start(), since the default is method 1, the direct transfer seen in the test above.
  device.set_capture_method(0);
  device.start();
  ASSERT_TRUE(drive_until([&] { return device.get_frame_counter() >= 1; }));
  EXPECT_TRUE(sim::get_board(0).autocirculating[2]);
  EXPECT_TRUE(sim::get_board(0).dma_frames.empty()) << "frames come by AutoCirculate";
  device.stop();
  EXPECT_FALSE(sim::get_board(0).autocirculating[2]);
}

TEST_F(aja_test, the_section_round_trips_and_reads_older_tags) {
  install({4});
  aja_input_device device("board 0");
  take_input(device, 2);
  device.set_rgb_input_mode(true);
  // The request is made although link class 0 has no four links to interleave. The check on the
  // saved text shows that it is not kept.
  device.set_tsi_mode(true);
  std::ostringstream out;
  device.write_xml(out);
  const std::string saved = out.str();
  EXPECT_NE(saved.find("<tsi_mode>\n0\n</tsi_mode>"), std::string::npos) << "link class 0: no interleave";
  // The device was never started, so no format has been detected and 0 is saved. At link class 0
  // logical input 2 is simply channel 2.
  EXPECT_NE(saved.find("<logical_input>\n<logical_channel>\n<input_format>\n0\n</input_format>\n"
                       "<frame_buffer_format>\n1\n</frame_buffer_format>\n<channels>\n<num_channels>\n1\n"
                       "</num_channels>\n<channel>\n2\n</channel>\n</channels>\n</logical_channel>\n</logical_input>\n"),
            std::string::npos)
      << saved;
  // Gives channel 2 back, but the device itself stays bound to the board. The devices read below
  // ask for link class 0, which the board already has, so sharing it does not get in their way.
  device.release_logical_input();

  const auto read = [](const std::string& text) {
    auto d = std::make_unique<aja_input_device>("board 0");
    std::istringstream in(text);
    d->read_xml(in);
    return d;
  };
  // The common start of both records. They differ only in the channel part: the older one has
  // <pixel_format> and an extra <auto_format_detect> where the newer has <frame_buffer_format>.
  const std::string head = "<aja_input_device>\n<multi_format>\n1\n</multi_format>\n<link_class>\n0\n</link_class>\n"
                           "<logical_input_index>\n1\n</logical_input_index>\n<tsi_mode>\n1\n</tsi_mode>\n";
  auto older = read(head + "<logical_input>\n<logical_channel>\n<input_format>\n10\n</input_format>\n<pixel_format>\n1\n"
                           "</pixel_format>\n<auto_format_detect>\n1\n</auto_format_detect>\n<channels>\n"
                           "<num_channels>\n1\n</num_channels>\n<channel>\n1\n</channel>\n</channels>\n"
                           "</logical_channel>\n</logical_input>\n</aja_input_device>\n");
  std::ostringstream older_out;
  older->write_xml(older_out);
  // Must go before the next section is read: both records claim channel 1, and a channel still
  // held by the older device could not be taken again.
  older.reset();
  auto newer = read(head + "<logical_input>\n<logical_channel>\n<input_format>\n10\n</input_format>\n"
                           "<frame_buffer_format>\n1\n</frame_buffer_format>\n<channels>\n<num_channels>\n1\n"
                           "</num_channels>\n<channel>\n1\n</channel>\n</channels>\n</logical_channel>\n"
                           "</logical_input>\n</aja_input_device>\n");
  std::ostringstream newer_out;
  newer->write_xml(newer_out);
  // Compares what the two devices save, so the older tags must lead to the same state and are
  // themselves not written again.
  EXPECT_EQ(older_out.str(), newer_out.str());
  EXPECT_EQ(newer->get_logical_input_index(), 1);
  EXPECT_EQ(newer->get_input_format(), 10);
  EXPECT_FALSE(newer->get_tsi_mode()) << "link class 0";
  newer.reset();
  // A cut section keeps what was read and names the missing closing tag.
  const test::log_capture log;
  {
    const test::expect_assertions expected;
    // </capture_method> is missing, so the reader meets the next opening tag in its place. It must
    // keep the 0 already read and carry on from there.
    auto cut = read("<aja_input_device>\n<capture_method>\n0\n<deinterlace_method>\n2\n</deinterlace_method>\n");
    EXPECT_EQ(cut->get_capture_method(), 0) << "what was read is kept";
  }
  EXPECT_EQ(log.count(WARNING,
                      "input device <aja_input_device> \"board 0\": the saved record has "
                      "\"<deinterlace_method>\" where </capture_method> belongs; reading goes on"),
            1)
      << "the missing closing tag is named, once " << ::testing::PrintToString(log.texts(WARNING));
  // The outer closing tag is absent too, yet the total stays at one warning.
  EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
}

// The upload converts the newest pool frame; four links give one picture of
// twice the size. (One GL context for both.)
TEST_F(aja_test, frames_reach_the_texture_and_four_links_make_one_picture_twice_the_size) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  auto window = gl::test::make_current_window();
  // The converter's programs and the recycled textures and buffers belong to this context.
  const test::objects_of_this_context objects;
  install({4});
  aja_input_device device("board 0");
  gl::texture_rectangle texture;
  // Without a logical input there are no frames to convert, so upload() has to report false
  // instead of producing a texture.
  EXPECT_FALSE(device.upload(texture)) << "no logical input";
  take_input(device, 0);
  device.start();
  ASSERT_TRUE(drive_until([&] { return device.get_frame_counter() >= 1; }));
  device.update();
  texture = device.get_texture();
  ASSERT_TRUE(texture.is_valid());
  EXPECT_EQ(texture.get_width(), 1920);
  EXPECT_EQ(texture.get_height(), 1080);
  // This number counts the pictures taken over by update(), starting from 0, while the frame
  // counter has already reached at least 1 on the capture side.
  EXPECT_EQ(device.get_frame_number(), 0) << "one new frame counted";
  const std::vector<std::uint8_t> rgba = gl::test::read_texture_rgba(texture);
  device.stop();
  // The frame number is in the blocks of the top eighth; the bars below follow it.
  // Rows bottom first, as GL keeps them.
  const auto row_of = [&](int y) { return texture.get_flip() ? y : 1079 - y; };
  std::int64_t number = 0;
  // Each block is 120 pixels wide and is sampled at its centre, 60 pixels in, on row 60 of the top
  // 135. The first block is the highest bit: light, dark, light reads as 1, 2, 5.
  for (int block = 0; block < sim::number_blocks; ++block) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row_of(60)) * 1920 + block * 120 + 60) * 4];
    number = number * 2 + (p[1] > 128 ? 1 : 0);
  }
  int worst = 0;
  // Takes eight samples, at x = 30, 270 and so on up to 1710. Row 600 lies well below the number
  // blocks.
  for (int x = 30; x < 1920; x += 240) {
    const sim::yuv c = sim::frame_pixel(1920, 1080, number, x, 600);
    // The usual conversion from video-range YCbCr, where luma 16 is black and 235 is white: 1.164
    // * (235 - 16) is about 255. Results outside 0 to 255 are clamped before comparing, as a
    // stored byte would be.
    const double l = 1.164 * (c.y - 16);
    const double expected[3] = {l + 1.596 * (c.v - 128), l - 0.813 * (c.v - 128) - 0.391 * (c.u - 128),
                                l + 2.018 * (c.u - 128)};
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row_of(600)) * 1920 + x) * 4];
    for (int k = 0; k < 3; ++k)
      worst = std::max(worst, std::abs(p[k] - static_cast<int>(std::lround(std::clamp(expected[k], 0.0, 255.0)))));
  }
  EXPECT_LE(worst, 8) << "frame " << number << "'s bars";

  // The input is given up before the class changes, because the quad group needs channels 0 to 3
  // together and channel 0 would otherwise still be taken.
  device.release_logical_input();
  device.set_link_class(2);
  take_input(device, 0);
  EXPECT_EQ(device.get_channels(), (std::vector<int>{0, 1, 2, 3}));
  device.start();
  ASSERT_TRUE(drive_until([&] { return device.get_frame_counter() >= 1; }));
  EXPECT_EQ(device.get_input_format(), 85) << "the links' 1080p 25 as the group's 2160p 25";
  // All four channels must carry the group's format and not the 1080p format of their own link.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(sim::get_board(0).video_format[c], 85);
  device.update();
  texture = device.get_texture();
  device.stop();
  EXPECT_EQ(texture.get_width(), 3840);
  EXPECT_EQ(texture.get_height(), 2160);
}

// A frame-buffer format of RGB bytes goes to the texture as it is, through
// the channel's own upload, top row first as the YCbCr frames: the board
// paints two bytes a pixel, so the last third of the three-byte picture's
// rows stays black.
TEST_F(aja_test, rgb_frames_reach_the_texture_as_rgb_bytes_of_the_full_width) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  auto window = gl::test::make_current_window();
  // Declared after the window and before the device, so on leaving the test the device goes first,
  // then these objects, and the window with its context last.
  const test::objects_of_this_context objects;
  install({4});
  aja_input_device device("board 0");
  // The frame buffer format is set through a saved section, which also takes channel 0, so
  // take_input() is not needed here.
  std::istringstream section(
      "<aja_input_device>\n<link_class>\n0\n</link_class>\n<logical_input_index>\n0\n</logical_input_index>\n"
      "<logical_input>\n<logical_channel>\n<input_format>\n10\n</input_format>\n<frame_buffer_format>\n8\n"
      "</frame_buffer_format>\n<channels>\n<num_channels>\n1\n</num_channels>\n<channel>\n0\n</channel>\n"
      "</channels>\n</logical_channel>\n</logical_input>\n</aja_input_device>\n");
  device.read_xml(section);
  device.start();
  ASSERT_TRUE(drive_until([&] { return device.get_frame_counter() >= 1; }));
  device.update();
  gl::texture_rectangle texture = device.get_texture();
  ASSERT_TRUE(texture.is_valid());
  EXPECT_EQ(texture.get_width(), 1920);
  EXPECT_EQ(texture.get_height(), 1080);
  const std::vector<std::uint8_t> rgba = gl::test::read_texture_rgba(texture);
  device.stop();
  const auto row_of = [&](int y) { return texture.get_flip() ? y : 1079 - y; };
  const auto lit_in_row = [&](int y) {
    // A pixel counts as lit if one of its three bytes is above 8, which leaves room for values
    // that are nearly black.
    int lit = 0;
    for (int x = 0; x < 1920; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row_of(y)) * 1920 + x) * 4];
      lit += p[0] > 8 || p[1] > 8 || p[2] > 8;
    }
    return lit;
  };
  EXPECT_GT(lit_in_row(60), 1000) << "the painted bytes, at the top";
  EXPECT_GT(lit_in_row(700), 1000);
  // The board paints 1920 * 1080 * 2 bytes, and a row here takes 1920 * 3, so the paint ends after
  // 720 rows: row 700 is lit and row 760 is black.
  EXPECT_EQ(lit_in_row(760), 0) << "past the painted two thirds, at the bottom";
  EXPECT_EQ(lit_in_row(1070), 0);
}

// The board's page: the references of an eight-input board, the classes a
// board offers, the input choice, and the class locked while two devices
// share the board.
TEST_F(aja_test, the_page_lists_the_boards_references_classes_and_free_inputs) {
  install({8});
  // Starts from an empty interface, so items from an earlier user of the singleton cannot be found
  // under the same ids.
  singleton<oglui::oglui_interface>::destroy_instance();
  constexpr int base = 10152050;
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  auto* controls = new oglui::widget("", base - 1, true, false, true);
  ui.add_container(controls);
  // Looks the box up afresh on each call, so no pointer is kept while the page changes. The result
  // is null if the item is absent or of another type, which the checks for missing boxes rely on.
  const auto combo = [&](int offset) { return dynamic_cast<oglui::combo*>(ui.get_item(base + offset, oglui::type_combo)); };
  const auto names = [](const oglui::combo* c) {
    std::vector<std::string> out;
    // A missing box gives an empty list, so the comparison fails with a readable message instead
    // of a null access.
    for (int i = 0; c != nullptr && i < c->get_item_count(); ++i) out.push_back(c->get_item(i)->name);
    return out;
  };
  const auto event = [&](int offset, int value) {
    oglui::event e;
    e.id = base + offset;
    e.i_value = value;
    return e;
  };
  auto first = std::make_unique<aja_input_device>("board 0");
  first->build_ui(controls, base);
  // Two fixed references come first and then one per SDI input, 2 + 8 = 10 entries. An entry's id
  // is not its position: Input8 stands at 9 and has id 11.
  EXPECT_EQ(names(combo(113)), (std::vector<std::string>{"Freerun", "Extenal", "Input1", "Input2", "Input3", "Input4",
                                                         "Input5", "Input6", "Input7", "Input8"}));
  EXPECT_EQ(combo(113)->get_item(9)->id, 11);
  EXPECT_EQ(names(combo(3)), (std::vector<std::string>{"Single link (SMPTE 424M)", "Quad link (4 x SMPTE 424M)"}));
  EXPECT_TRUE(combo(3)->is_enabled());
  EXPECT_EQ(names(combo(105)).size(), 9u) << "\"Select Input\" and the eight free inputs";
  EXPECT_EQ(combo(105)->get_selected_name(), "Select Input");
  EXPECT_EQ(combo(4), nullptr) << "no format box without an input";

  // Input 2 taken from the page: its format box, without it in the choice.
  first->on_ui_event(event(105, 1));
  // The event's value 1 is the logical input index, counted from 0, and so means the second input.
  EXPECT_EQ(first->get_logical_input_index(), 1);
  // The format box is expected only after update(). Its id is 4 plus the logical input index, here
  // 5.
  first->update();
  ASSERT_NE(combo(4 + 1), nullptr);
  EXPECT_EQ(combo(4 + 1)->get_item(0)->name, "No signal");
  EXPECT_FALSE(combo(4 + 1)->is_enabled()) << "detection chooses the format";
  // The taken input leaves the choice: "Select Input" and seven free ones remain.
  EXPECT_EQ(names(combo(105)).size(), 8u);

  // A second device on the board: the class is locked, and a change asked
  // anyway leaves the board's class.
  aja_input_device second("board 0");
  // The second device changed the board but not the first device's page, so that page has to be
  // refreshed before its class box shows the lock.
  first->update_ui();
  EXPECT_FALSE(combo(3)->is_enabled());
  // A disabled box does not stop an event from being delivered, so the device itself has to refuse
  // the change.
  first->on_ui_event(event(3, 2));
  EXPECT_EQ(first->get_link_class(), 0);
  first->stop();
  first.reset();
  first = nullptr;

  // A board of two inputs offers single links only.
  aja_input_device::forget_boards();
  // The second page uses the same ids as the first, so the old interface is removed beforehand.
  // From here on `ui` and the old boxes must not be used.
  singleton<oglui::oglui_interface>::destroy_instance();
  install({2});
  oglui::oglui_interface& again = *singleton<oglui::oglui_interface>::get_instance();
  controls = new oglui::widget("", base - 1, true, false, true);
  again.add_container(controls);
  aja_input_device small("board 0");
  small.build_ui(controls, base);
  // The `combo` helper still refers to the first interface, so the lookups on the new one are
  // written out.
  auto* classes = dynamic_cast<oglui::combo*>(again.get_item(base + 3, oglui::type_combo));
  ASSERT_NE(classes, nullptr);
  EXPECT_EQ(names(classes), (std::vector<std::string>{"Single link (SMPTE 424M)"}));
  auto* references = dynamic_cast<oglui::combo*>(again.get_item(base + 113, oglui::type_combo));
  EXPECT_EQ(names(references), (std::vector<std::string>{"Freerun", "Extenal", "Input1", "Input2"}));
  singleton<oglui::oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel::input_device
