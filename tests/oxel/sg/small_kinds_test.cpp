// The LED processor and the stage-automation receiver's operations.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "oxel/sg/automation_primitive.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/volumetric_model.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/socket/socket_udp.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// The scene makes the processor from its type name, so the cast to led_processor also checks that
// the name leads to that class.
TEST(led_processor, a_new_processor_has_its_raster_defaults_and_one_led_key) {
  scene_graph scene;
  auto* processor = dynamic_cast<led_processor*>(scene.add_primitive("LED Processor", nullptr));
  ASSERT_NE(processor, nullptr);
  EXPECT_DOUBLE_EQ(processor->out_w, 1920.0);
  EXPECT_DOUBLE_EQ(processor->out_h, 1080.0);
  EXPECT_DOUBLE_EQ(processor->w_off, 0.0);
  EXPECT_DOUBLE_EQ(processor->h_off, 0.0);
  EXPECT_DOUBLE_EQ(processor->brightness, 0.0);
  EXPECT_DOUBLE_EQ(processor->contrast, 1.0);
  EXPECT_TRUE(processor->calib_view);
  EXPECT_EQ(processor->coordinate_mode, 1);
  const primitive_animation_key_set& keys = processor->get_animation_keys();
  EXPECT_EQ(keys.key_type, key_led_processor);
  // The key exists although the test added none. The size is asserted first because the next line
  // follows the pointer of the current key.
  ASSERT_EQ(keys.get_key_count(), 1);
  EXPECT_EQ(processor->get_current_key()->get_key_type(), key_led_processor);
}

// The seven fields are given values away from the defaults checked in the test above, such as
// contrast 0.75 against 1.0. A field left out by save or by load would come back as its default
// and fail.
TEST(led_processor, its_block_keeps_the_seven_fields_and_not_the_coordinate_mode) {
  led_processor written("proc");
  written.out_w = 640;
  written.out_h = 360;
  written.w_off = 12.5;
  written.h_off = -4;
  written.calib_view = false;
  written.brightness = 0.25;
  written.contrast = 0.75;
  written.set_label("west wall");
  written.coordinate_mode = 0;
  std::ostringstream out;
  written.save(out);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // prefix check on the order of the outer tags.
  EXPECT_EQ(out.str().rfind("<led_processor>\n<vc_object>\n<primitive>", 0), 0u);

  led_processor read("x");
  // The writer holds 0 and the reader 1. If the block carried the mode, the reader would end with
  // 0, so the 1 checked below shows that loading leaves it untouched.
  read.coordinate_mode = 1;
  // The word behind the block marks where load must stop. Stopping short of the closing tag would
  // leave that tag as the next word, and reading too far would swallow the marker.
  std::istringstream in(out.str() + "after");
  read.load(in);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
  EXPECT_DOUBLE_EQ(read.out_w, 640);
  EXPECT_DOUBLE_EQ(read.out_h, 360);
  EXPECT_DOUBLE_EQ(read.w_off, 12.5);
  EXPECT_DOUBLE_EQ(read.h_off, -4);
  EXPECT_FALSE(read.calib_view);
  EXPECT_DOUBLE_EQ(read.brightness, 0.25);
  EXPECT_DOUBLE_EQ(read.contrast, 0.75);
  EXPECT_EQ(read.get_label(), "west wall");
  EXPECT_EQ(read.coordinate_mode, 1);

  // A block with only the base keeps the defaults; another block is left alone.
  std::ostringstream base;
  // The temporary writes just its base block, which is then wrapped by hand in the two outer tags.
  // None of the seven fields is in the text, so what is checked below are the values from
  // construction.
  led_processor("y").write_primitive_block(base);
  led_processor bare("z");
  std::istringstream only_base("<led_processor> <vc_object> " + base.str() + " </vc_object> </led_processor>");
  bare.load(only_base);
  EXPECT_DOUBLE_EQ(bare.out_w, 1920.0);
  EXPECT_TRUE(bare.calib_view);
  std::istringstream other("<projector> </projector>");
  bare.load(other);
  // A foreign opening tag must still be there for whoever reads next. The position is 0 only if
  // load went back to the start and left the stream usable, since tellg gives -1 on a failed
  // stream.
  EXPECT_EQ(other.tellg(), std::streampos(0));
}

// Two kinds are created first, so that their fields can be set, and then put into the tree; the
// other two are added by type name. The order of adding matters, because the copies are fetched
// below by the numbers 1 to 4.
TEST(small_kinds, each_kind_keeps_its_class_and_fields_through_the_scene_section) {
  scene_graph scene;
  auto ps = std::dynamic_pointer_cast<particle_system_primitive>(scene.create_primitive(particle_system_type, "ps"));
  ps->graph_id = 8;
  ps->display_mode = display_led_surface;
  scene.add_primitive_tree(ps, true);
  auto morvane = std::dynamic_pointer_cast<morvane_primitive>(scene.create_primitive(morvane_primitive_type, "m"));
  morvane->grid_opacity = 0.5;
  // The resolution is 10 and the tracker ids are shown by default, so the 12 here and the false
  // below can come back only through the text.
  morvane->grid_resolution = 12;
  morvane->hide_rigid_points = true;
  morvane->show_trackers_ids = false;
  morvane->use_dynamic_rigid_points = true;
  morvane->lfi = 3;
  scene.add_primitive_tree(morvane, true);
  scene.add_primitive("Volumetric_FX", nullptr)->set_label("haze");
  scene.add_primitive("Automation", nullptr)->set_label("truss");
  std::ostringstream out;
  scene.write_xml(out);
  for (const char* block : {"<particle_system_primitive>\n<base>\n<object_2>", "<morvane_primitive>\n<base>\n",
                            "<volumetric_model>\n<vol_object>\n", "<automation_primitive>\n<base>\n"})
    EXPECT_NE(out.str().find(block), std::string::npos) << block;

  // A second scene takes the section, so nothing found in it can be left over from the scene that
  // wrote it.
  scene_graph read;
  std::istringstream in(out.str());
  read.read_xml(in);
  ASSERT_EQ(read.get_primitive_list().size(), 4u);
  // The cast gives null when the section came back as another class, which is why the result is
  // asserted before its fields are read.
  const auto* ps_read = dynamic_cast<particle_system_primitive*>(read.get_primitive(1));
  ASSERT_NE(ps_read, nullptr);
  EXPECT_EQ(ps_read->get_ps_id(), 8);
  EXPECT_EQ(ps_read->get_display_mode(), display_led_surface);
  EXPECT_TRUE(ps_read->is_type_of(default_object_type));
  const auto* m = dynamic_cast<morvane_primitive*>(read.get_primitive(2));
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(m->grid_opacity, 0.5);
  EXPECT_EQ(m->grid_resolution, 12u);
  EXPECT_TRUE(m->hide_rigid_points);
  EXPECT_FALSE(m->show_trackers_ids);
  EXPECT_TRUE(m->use_dynamic_rigid_points);
  EXPECT_EQ(m->lfi, 3);
  EXPECT_NE(dynamic_cast<volumetric_model*>(read.get_primitive(3)), nullptr);
  EXPECT_EQ(read.get_primitive(3)->get_label(), "haze");
  EXPECT_NE(dynamic_cast<automation_primitive*>(read.get_primitive(4)), nullptr);
  EXPECT_EQ(read.get_primitive(4)->get_label(), "truss");
  // Once read, the text stays the same (an empty texture name reads as "default").
  std::ostringstream again;
  // The first text is no fair measure, because reading may fill in a name that was empty. The
  // comparison is therefore between the second text and the third, written after one more reading.
  read.write_xml(again);
  scene_graph third;
  std::istringstream in_again(again.str());
  third.read_xml(in_again);
  std::ostringstream third_text;
  third.write_xml(third_text);
  // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both scene texts.
  EXPECT_TRUE(third_text.str() == again.str());
}

// The older block has another outer tag and holds the primitive's tags directly, with no base
// block around them. The load has to accept that form and still take the closing tag that matches
// it.
TEST(small_kinds, an_older_kalvex_block_loads_a_morvane_primitive_from_its_primitive_tags) {
  morvane_primitive m("m");
  std::istringstream in("<kalvex_object>\n<label>\nrig\n</label>\n<translation_abs>\n1 2 3\n</translation_abs>\n"
                        "</kalvex_object>\nafter");
  m.load(in);
  EXPECT_EQ(m.get_label(), "rig");
  EXPECT_EQ(m.get_translation(), (vector3{1.0, 2.0, 3.0}));
  EXPECT_EQ(m.grid_resolution, 10u) << "its own fields keep their defaults";
  EXPECT_TRUE(m.show_trackers_ids);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
}

// A damaged block of a small kind, in its own fields or in its base block:
// one warning names the primitive, and what follows still reads.
TEST(small_kinds, a_closing_tag_out_of_place_is_one_warning_naming_the_primitive) {
  // One damaged block: its text, the warning up to the common ending that the check adds, the
  // loader for its kind, and the summary that the loader must return.
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    std::function<std::string(std::istream&)> load;
    std::string loaded;
  };
  // The loaders build a primitive outside any scene, hence the id -1 in the warnings, and return
  // its state as one string so that a single comparison covers the different classes.
  const auto particles = [](std::istream& in) {
    particle_system_primitive p("ps");
    p.load(in);
    return p.get_label() + " " + std::to_string(p.graph_id);
  };
  // The field lfi stands after the damage in both morvane rows. Its 3 in the summary shows that
  // reading went on past the bad tag, while a resolution of 10 is the default of a field that was
  // not in the text.
  const auto morvane = [](std::istream& in) {
    morvane_primitive m("m");
    m.load(in);
    return m.get_label() + " " + std::to_string(m.grid_resolution) + " " + std::to_string(m.lfi);
  };
  const auto volumetric = [](std::istream& in) {
    volumetric_model v("v");
    v.load(in);
    return v.get_label();
  };
  // The warning quotes the label held at that moment. With the label's own closing tag damaged it
  // still says "m", although "rig" is loaded in the end; in the cut-off text the label was
  // complete, so it says "haze".
  const row rows[] = {
      {"a field of a particle system",
       "<particle_system_primitive>\n<ps_id>\n8\n</ps_idd>\n</particle_system_primitive>\n",
       "primitive \"ps\" (ps, id -1): the saved record has \"</ps_idd>\" where </ps_id> belongs", particles, "ps 8"},
      {"a field of a morvane primitive",
       "<morvane_primitive>\n<grid_resolution>\n12\n</grid_res>\n<lfi>\n3\n</lfi>\n</morvane_primitive>\n",
       "primitive \"m\" (m, id -1): the saved record has \"</grid_res>\" where </grid_resolution> belongs", morvane,
       "m 12 3"},
      {"the base block of a morvane primitive",
       "<morvane_primitive>\n<base>\n<primitive>\n<label>\nrig\n</labl>\n</primitive>\n</base>\n<lfi>\n3\n</lfi>\n"
       "</morvane_primitive>\n",
       "primitive \"m\" (m, id -1): the saved record has \"</labl>\" where </label> belongs", morvane, "rig 10 3"},
      {"a volumetric model whose text ends inside its base block",
       "<volumetric_model>\n<vol_object>\n<primitive>\n<label>\nhaze\n</label>\n",
       "primitive \"haze\" (v, id -1): the saved record ends before </primitive>", volumetric, "haze"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A text that ends inside an open block gets no marker word, since whatever followed would
    // still belong to that block. The kind of row is told from its expected warning.
    const bool cut_short = r.warning.find("ends before") != std::string::npos;
    // The capture is made anew for every row, so the counts below concern this load alone.
    const test::log_capture log;
    std::istringstream in(cut_short ? r.text : r.text + "after");
    EXPECT_EQ(r.load(in), r.loaded);
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // Warnings and errors are added up so that a second message of either level, set off by the
    // same damage, would fail the row.
    EXPECT_EQ(log.count(WARNING) + log.count(ERROR), 1) << ::testing::PrintToString(log.texts(WARNING));
    if (cut_short) continue;
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "after");
  }
}

// The values rise with the index, so two exchanged parameters would show. Index 6 is the boolean,
// which reads as 1 rather than 7, and the indexes -1, 9 and 10 lie outside the table and give -1.
TEST(automation_receiver, filter_parameters_by_index) {
  automation receiver;
  receiver.pos_filter = 1;
  receiver.pos_treshold = 2;
  receiver.update_rate = 3;
  receiver.update_rate_treshold = 4;
  receiver.qpos_polling = 5;
  receiver.output_debug = 6;
  receiver.adaptive_filtering = true;
  receiver.speed_threshold = 8;
  receiver.sigma = 9;
  const double expected[] = {1, 2, 3, 4, 5, 6, 1, 8, 9, -1, -1};
  for (int i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(receiver.get_filter_parameter(i), expected[i]) << i;
  EXPECT_DOUBLE_EQ(receiver.get_filter_parameter(-1), -1.0);
  receiver.set_extrapolation(2);
  EXPECT_EQ(receiver.get_extrapolation(), 2);
}

TEST(automation_receiver, mode_15_binds_nothing_and_other_modes_receive_on_their_port) {
  automation receiver;
  EXPECT_EQ(receiver.get_socket(), nullptr) << "a new receiver has no socket";
  // The mode has to be set before the port, because set_port is the call that opens a socket or
  // refrains from it according to the mode.
  receiver.mode = 15;
  receiver.set_port(4321);
  EXPECT_EQ(receiver.get_port(), 4321);
  EXPECT_EQ(receiver.get_socket(), nullptr) << "mode 15 opens no socket";

  receiver.mode = 0;
  // With port 0 the system picks a free port, so the test cannot collide with one in use. The
  // number actually taken is then asked from the socket.
  receiver.set_port(0);
  ASSERT_NE(receiver.get_socket(), nullptr);
  const int bound = receiver.get_socket()->get_bound_port();
  ASSERT_GT(bound, 0);
  socket::SOCKET_UDP_V3 sender(0);
  ASSERT_GT(sender.send_string("axis 7 90", bound, "127.0.0.1"), 0);
  std::string received;
  // A datagram need not be there at once, even on the same machine. The loop asks up to 200 times
  // with pauses of 5 ms, about one second, and clears the text after a try that brought nothing so
  // that the loop condition stays true.
  for (int tries = 0; tries < 200 && received.empty(); ++tries) {
    if (receiver.get_socket()->receive(received, bound, "", socket::SOCKET_UDP_V3::max_datagram_size, "") <= 0) {
      received.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(received, "axis 7 90");
}

// The subnet number of the machine's loopback record (the adapter list
// always holds one).
std::uint32_t loopback_network_id() {
  // A result of 0 means that no such record was found. It is also the number that stands for no
  // chosen interface, so a test that needs a real one must rule it out first.
  for (const socket::Socket::Adapter& a : singleton<socket::network_adapter_manager>::get_instance()->get_adapters())
    if (a.address == "127.0.0.1") return a.subnet;
  return 0;
}

std::string block_text(const automation& receiver) {
  std::ostringstream out;
  receiver.write(out);
  return out.str();
}

TEST(automation_receiver, a_new_receiver_writes_its_defaults_line_by_line) {
  automation receiver;
  // The literal fixes the order, the spacing and the defaults together. Numbers share a line with
  // their tags, while the multicast address and the protocol name have a line to themselves, which
  // stays empty for an empty name.
  EXPECT_EQ(block_text(receiver),
            "<automation>\n<port> 55510 </port>\n<multicast_enabled> 0 </multicast_enabled>\n"
            "<multicast_addr>\n239.195.0.1\n</multicast_addr>\n<network_id> 0 </network_id>\n<mode> 0 </mode>\n"
            "<protocol_name>\n\n</protocol_name>\n<extrapolation> 0 </extrapolation>\n<latency> 0 </latency>\n"
            "<active> 1 </active>\n<pos_filter> 0 </pos_filter>\n<pos_treshold> 0 </pos_treshold>\n"
            "<update_rate> 10 </update_rate>\n<update_rate_treshold> 0 </update_rate_treshold>\n"
            "<adaptive_filtering> 0 </adaptive_filtering>\n<speed_threshold> 0.3 </speed_threshold>\n"
            "<sigma> 1.05 </sigma>\n</automation>\n");
  EXPECT_TRUE(receiver.is_active());
  EXPECT_EQ(receiver.get_interface_address(), "");
}

TEST(automation_receiver, a_block_read_back_keeps_its_values_and_selects_the_interface_of_its_network_id) {
  const std::uint32_t loopback = loopback_network_id();
  ASSERT_NE(loopback, 0u);
  automation written_one;
  written_one.port = 7000;
  written_one.mode = 15;
  // The spaces are deliberate: a reader that took a single word would keep just "My".
  written_one.protocol_name = "My Stage Plug-in";
  written_one.network_id = loopback;
  written_one.latency = 40;
  written_one.adaptive_filtering = true;
  written_one.sigma = 1.5;
  const std::string text = block_text(written_one);
  automation read;
  std::istringstream in(text + "after");
  read.read(in);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after") << "the block's own closing tag is taken";
  // Writing the copy again compares every field of the block at once, including those with no
  // check of their own here.
  EXPECT_EQ(block_text(read), text);
  EXPECT_EQ(read.protocol_name, "My Stage Plug-in");
  EXPECT_EQ(read.get_network_id(), loopback);
  // The block stores the network number and not the interface address, so this value must have
  // been looked up among the adapters during the read.
  EXPECT_EQ(read.get_interface_address(), "127.0.0.1");
  EXPECT_EQ(read.get_socket(), nullptr) << "reading binds nothing";

  struct row {
    const char* what;
    std::string block;
    std::uint32_t network_id;
    std::int32_t port;
  };
  // The first row also lacks the opening tag, which the reader must tolerate. In the last row a
  // plain integer extraction would stop at the first dot and yield 10; the expected 0 means that
  // text which is not a number as a whole counts as no id.
  const row rows[] = {
      {"the previous build's form: the fields only, an empty network line",
       "<port> 7100 </port>\n<network_id>\n\n</network_id>\n<mode> 15 </mode>\n</automation>", 0, 7100},
      {"an id no adapter has: any interface", "<automation> <network_id> 4 </network_id> </automation>", 4, 55510},
      {"a network id that is no number", "<automation> <network_id> 10.0.0.2 </network_id> </automation>", 0,
       55510},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    automation receiver;
    // The receiver starts with a real id, so a 0 afterwards shows that the block replaced it and
    // that the old value did not simply survive.
    receiver.network_id = loopback;
    std::istringstream block(r.block);
    receiver.read(block);
    EXPECT_EQ(receiver.get_network_id(), r.network_id);
    EXPECT_EQ(receiver.get_port(), r.port);
    EXPECT_EQ(receiver.get_interface_address(), "");
  }
}

TEST(automation_receiver, a_network_id_selects_its_adapter_and_logs_the_address) {
  automation receiver;
  // Mode 15 is set first so that choosing an interface opens no socket.
  receiver.mode = 15;
  test::log_capture log;
  receiver.set_network_id(loopback_network_id());
  EXPECT_EQ(receiver.get_interface_address(), "127.0.0.1");
  EXPECT_EQ(log.count(INFO, "Selected Automation IP : 127.0.0.1"), 1);
  receiver.set_network_id(0);
  EXPECT_EQ(receiver.get_interface_address(), "");
  // The shorter text is also contained in the first message, hence 2. The second message comes
  // from id 0, whose address is empty.
  EXPECT_EQ(log.count(INFO, "Selected Automation IP : "), 2);
  EXPECT_EQ(receiver.get_socket(), nullptr) << "mode 15 still opens no socket";
}

TEST(automation_record, a_record_round_trips_with_its_curve_and_the_older_curve_form_keeps_its_points) {
  automation_data record;
  EXPECT_EQ(record.curve.control_points.size(), 2u) << "the diagonal";
  record.id = 4;
  record.axis = 7;
  record.src_v2 = 10;
  record.axis_v2 = 90;
  record.clamp_enable = true;
  record.curve_interpolation_enable = true;
  // A new record already holds the two points of the diagonal. Without clearing them the three
  // added here would make five.
  record.curve.clear_control_points();
  for (const gl::splines::vector2d& p : {gl::splines::vector2d{0.0, 0.0}, {0.5, 0.8}, {1.0, 1.0}})
    record.curve.add_control_point(p);
  std::ostringstream out;
  write_automation_data(out, record);
  EXPECT_NE(out.str().find("<curve_interpolation_v2> <curve_interface>\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("</curve_interface>\n </curve_interpolation_v2>\n</automation_data>\n"),
            std::string::npos);
  automation_data read;
  std::istringstream in(out.str() + "after");
  read_automation_data(in, read);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
  EXPECT_EQ(read.id, 4) << "the curve's own tags are not the record's";
  // A new record draws its own number from a counter shared by the process, so the two differ
  // until the block's number replaces the reader's.
  EXPECT_EQ(read.ad_id, record.ad_id);
  ASSERT_EQ(read.curve.control_points.size(), 3u);
  EXPECT_EQ(read.curve.control_points[1].position, (gl::splines::vector2d{0.5, 0.8}));
  EXPECT_EQ(read.curve.control_points[1].ease_out, record.curve.control_points[1].ease_out);
  // The same input is put into both records, so equal results show that the range, the clamp and
  // the curve act alike after the trip.
  read.value = record.value = 2.5;
  EXPECT_DOUBLE_EQ(read.get_value(), record.get_value());
  std::ostringstream again;
  write_automation_data(again, read);
  EXPECT_EQ(again.str(), out.str());

  automation_data older;
  // The older form gives the number of points and then their coordinates in pairs: 2, then (0,
  // 0.25) and (1, 0.75). A new record has two points as well, so the size alone would not prove
  // that they were replaced; the positions do.
  std::istringstream older_in("<automation_data> <id> 2 </id> <curve_interpolation> <ctrl_pts> 2 0 0.25 1 0.75 "
                              "</ctrl_pts> </curve_interpolation> </automation_data>");
  read_automation_data(older_in, older);
  ASSERT_EQ(older.curve.control_points.size(), 2u);
  EXPECT_EQ(older.curve.control_points[0].position, (gl::splines::vector2d{0.0, 0.25}));
  EXPECT_EQ(older.curve.control_points[1].position, (gl::splines::vector2d{1.0, 0.75}));
  EXPECT_EQ(older.id, 2);
}

// This holds only in a process where no record has been made yet. A record made earlier by another
// test would move both numbers on.
TEST(automation_record_ids, the_first_record_of_a_process_takes_id_1) {
  EXPECT_EQ(automation_data().ad_id, 1);
  // Making one record takes exactly one number, so the next call on the same counter gives 2.
  EXPECT_EQ(next_ad_id(), 2u);
}

}  // namespace
}  // namespace oxel::sg
