// The video routers: their common settings in their saved form, the records
// of each router kind, their clients, and the router module's slots.
#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"
#include "oxel/socket/address.h"
#include "oxel/socket/tcp_client_garbage_collector.h"
#include "tests/support/cout_capture.h"
#include "tests/support/eventually.h"
#include "tests/support/free_ports.h"

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::io::matrix_switcher {
namespace {

// Saves only the common settings block, through write_base. The text is kept as a std::string
// because the grid cells in it are raw bytes, zeros included, which a C string would cut off.
std::string written(const matrix_switcher_device& device) {
  std::ostringstream out;
  device.write_base(out);
  return out.str();
}

// Loads a fresh device from saved text. A failed read_base is reported but does not end the test,
// so the caller still gets a device to compare and no null pointer.
std::unique_ptr<matrix_switcher_device> read_back(const std::string& text) {
  auto device = std::make_unique<matrix_switcher_device>();
  std::istringstream in(text);
  EXPECT_TRUE(device->read_base(in));
  return device;
}

TEST(matrix_switcher_device, the_block_round_trips_with_raw_crosspoint_bytes) {
  matrix_switcher_device device;
  device.ip_address = "192.168.0.40";
  device.port = 5000;
  device.current_internal_preset = 3;
  ASSERT_TRUE(device.set_matrix_size(3, 2));
  // The arguments are input, output, value: input 2 feeds output 0 and, on the next line, input 0
  // feeds output 1. Swapping the first two would still compile.
  device.set_cell(2, 0, 1);
  device.set_cell(0, 1, 1);
  device.custom_output_labels = {"Main", "", "Side"};
  const std::string text = written(device);

  // Input by input, output by output: (0,0) (0,1) (1,0) (1,1) (2,0) (2,1).
  const std::string bytes = std::string("\x00 \x01 \x00 \x00 \x01 \x00 ", 12);
  // The explicit length 12 stands for six cells of one raw byte and one space each. Without it the
  // string would end at the first zero byte and the search would prove nothing.
  EXPECT_NE(text.find("<matrix_state>\n" + bytes + "\n</matrix_state>\n"), std::string::npos);
  EXPECT_EQ(text.find(custom_input_labels_tag), std::string::npos) << "no input labels: no element";
  // The empty label at index 1 writes no line. Because each line carries its own index, "Side"
  // still finds its place at 2 when it is read back.
  EXPECT_NE(text.find("<custom_output_labels>\n0=Main\n2=Side\n</custom_output_labels>\n"), std::string::npos);
  // rfind with position 0 can match only at the very start, so this checks the opening lines and
  // their order: tag, address, port.
  EXPECT_EQ(text.rfind("<matrix_switcher_device>\n<ip_address>\n192.168.0.40\n</ip_address>\n<port>\n5000\n", 0),
            0u);

  const std::unique_ptr<matrix_switcher_device> read_record = read_back(text);
  const matrix_switcher_device& read = *read_record;
  EXPECT_EQ(read.ip_address, "192.168.0.40");
  EXPECT_EQ(read.port, 5000);
  EXPECT_EQ(read.current_internal_preset, 3);
  EXPECT_EQ(read.get_input_count(), 3);
  EXPECT_EQ(read.get_output_count(), 2);
  for (int i = 0; i < 3; ++i)
    for (int o = 0; o < 2; ++o) EXPECT_EQ(read.get_cell(i, o), device.get_cell(i, o)) << i << o;
  // The empty string at index 1 was not in the text. It returns because the line for index 2 makes
  // the list three long and leaves a gap.
  EXPECT_EQ(read.custom_output_labels, (std::vector<std::string>{"Main", "", "Side"}));
  EXPECT_TRUE(read.custom_input_labels.empty());
}

// An empty address has to be written as a line of its own, so that reading it clears an address
// the device already has.
TEST(matrix_switcher_device, an_empty_address_is_an_empty_line_and_reads_back_empty) {
  matrix_switcher_device device;
  const std::string text = written(device);
  EXPECT_NE(text.find("<ip_address>\n\n</ip_address>\n"), std::string::npos);
  matrix_switcher_device read;
  read.ip_address = "10.0.0.1";
  std::istringstream in(text);
  ASSERT_TRUE(read.read_base(in));
  EXPECT_EQ(read.ip_address, "");
}

// A label line with index n leaves the list n + 1 long, whether it was shorter or longer before.
// Labels below n keep their text, and new places in between are empty.
TEST(matrix_switcher_device, label_lines_resize_the_list_to_their_index) {
  matrix_switcher_device device;
  device.custom_input_labels = {"a", "b", "c", "d"};
  std::istringstream in(
      "<matrix_switcher_device>\n<custom_input_labels>\n12=Camera\n</custom_input_labels>\n</matrix_switcher_device>\n");
  // Index 12 takes the list from 4 to 13 entries: places 4 to 11 are filled with empty labels and
  // "Camera" goes last.
  ASSERT_TRUE(device.read_base(in));
  ASSERT_EQ(device.custom_input_labels.size(), 13u);
  for (std::size_t i = 4; i < 12; ++i) EXPECT_EQ(device.custom_input_labels[i], "") << i;
  EXPECT_EQ(device.custom_input_labels[12], "Camera");
  std::istringstream shrink(
      "<matrix_switcher_device>\n<custom_input_labels>\n2=Two\n</custom_input_labels>\n</matrix_switcher_device>\n");
  // Index 2 now cuts the 13 entries down to 3. "a" and "b" survive from the start, "c" becomes
  // "Two", and "Camera" is gone.
  ASSERT_TRUE(device.read_base(shrink));
  EXPECT_EQ(device.custom_input_labels, (std::vector<std::string>{"a", "b", "Two"}));
}

// A bad value inside the block does not fail the read: read_base still returns true, the old
// labels and grid stay as they were, and one warning is logged for each refused value.
TEST(matrix_switcher_device, sizes_and_label_indices_beyond_the_caps_are_refused_with_one_line_each) {
  struct bad_case {
    const char* name;
    const char* block;
  };
  // The label cases fail by index, below 0 and at 1024. The size cases fail by dimension: 1025 by
  // 1 is a small grid in cells, so it shows that one side alone is enough for a refusal.
  const bad_case cases[] = {
      {"negative label", "<custom_output_labels>\n-3=Back\n</custom_output_labels>\n"},
      {"label past the cap", "<custom_output_labels>\n1024=Far\n</custom_output_labels>\n"},
      {"huge size", "<matrix_size>\n100000 100000\n</matrix_size>\n"},
      {"inputs past the cap", "<matrix_size>\n1025 1\n</matrix_size>\n"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    matrix_switcher_device device;
    ASSERT_TRUE(device.set_matrix_size(2, 2));
    device.set_cell(1, 1, 1);
    device.custom_output_labels = {"kept"};
    // Created after the device is set up, so that the count of warnings below covers the read and
    // nothing before it.
    test::log_capture log;
    std::istringstream in(std::string("<matrix_switcher_device>\n") + c.block + "</matrix_switcher_device>\n");
    ASSERT_TRUE(device.read_base(in));
    EXPECT_EQ(device.custom_output_labels, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(device.get_input_count(), 2);
    EXPECT_EQ(device.get_cell(1, 1), 1);
    EXPECT_EQ(log.count(WARNING, "matrix_switcher_device"), 1);
  }
  // A zero or negative size set by a router keeps the previous grid.
  matrix_switcher_device device;
  // Each refused call pairs one good number with one bad one. The counts must stay 4 and 1, which
  // shows that the good half is not taken over by itself.
  ASSERT_TRUE(device.set_matrix_size(4, 1));
  EXPECT_FALSE(device.set_matrix_size(0, 3));
  EXPECT_FALSE(device.set_matrix_size(2, -1));
  EXPECT_EQ(device.get_input_count(), 4);
  EXPECT_EQ(device.get_output_count(), 1);
}

// When the first tag is not its own, read_base returns false and leaves that tag unread. A caller
// can then offer the same stream to another reader.
TEST(matrix_switcher_device, another_block_is_left_in_the_stream) {
  matrix_switcher_device device;
  std::istringstream in("<other_router> 1 </other_router>");
  EXPECT_FALSE(device.read_base(in));
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<other_router>");
}

TEST(matrix_switcher_device, the_grid_is_sent_output_by_output_then_refreshed) {
  // Replaces the two calls that would reach a router, so apply_matrix_state can be watched without
  // a socket. A refresh is stored as (-1, -1), a pair that no real route can have, which keeps its
  // place in the order visible.
  struct recording : matrix_switcher_device {
    std::vector<std::pair<int, int>> routes;
    void set_route(int input, int output) override { routes.emplace_back(input, output); }
    void refresh() override { routes.emplace_back(-1, -1); }
  };
  recording zero;
  ASSERT_TRUE(zero.set_matrix_size(3, 3));
  // An empty grid sends nothing to disconnect outputs. The refresh still goes out once.
  zero.apply_matrix_state();
  EXPECT_EQ(zero.routes, (std::vector<std::pair<int, int>>{{-1, -1}})) << "no route, one refresh";
  recording router;
  ASSERT_TRUE(router.set_matrix_size(6, 3));
  router.set_cell(2, 0, 1);
  router.set_cell(5, 0, 1);  // a second input of output 0: only the lowest is sent
  router.set_cell(0, 2, 3);  // output 1 has none
  router.apply_matrix_state();
  // Output 0 takes input 2 rather than 5, output 1 is skipped, and output 2 takes input 0, whose
  // cell value 3 counts as a route just as 1 does. The refresh comes after the last route.
  EXPECT_EQ(router.routes, (std::vector<std::pair<int, int>>{{2, 0}, {0, 2}, {-1, -1}}));
}

// set_custom_label takes an index, a text and a flag that is true for the output list. Its result
// tells whether the text changed, and the other list is left alone.
TEST(matrix_switcher_device, labels_grow_on_demand_and_report_a_change) {
  matrix_switcher_device device;
  EXPECT_TRUE(device.set_custom_label(5, "A", true));
  // Index 5 on an empty list gives six entries, the first five of them empty.
  ASSERT_EQ(device.custom_output_labels.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(device.custom_output_labels[static_cast<std::size_t>(i)], "");
  EXPECT_FALSE(device.set_custom_label(5, "A", true)) << "the same text again";
  EXPECT_TRUE(device.custom_input_labels.empty());
  // Two "=" after the index: everything after the first is the name.
  std::istringstream in("<matrix_switcher_device>\n<custom_input_labels>\n3=a=b\n</custom_input_labels>\n"
                        "</matrix_switcher_device>\n");
  ASSERT_TRUE(device.read_base(in));
  EXPECT_EQ(device.custom_input_labels.at(3), "a=b");
  // One output fed by input 1 of two, a name for input 1 only.
  matrix_switcher_device example;
  ASSERT_TRUE(example.set_matrix_size(2, 1));
  example.set_cell(1, 0, 1);
  example.custom_input_labels = {"", "Cam"};
  const std::string text = written(example);
  // Two inputs and one output give two cells, (0,0) = 0 and (1,0) = 1. With a space after each
  // that is 4 bytes, and the length must again be given because of the zero byte.
  EXPECT_NE(text.find("<matrix_state>\n" + std::string("\x00 \x01 ", 4) + "\n</matrix_state>\n"), std::string::npos);
  EXPECT_NE(text.find("<custom_input_labels>\n1=Cam\n</custom_input_labels>\n"), std::string::npos);
}

// Reading a size of 0 by 4 differs from calling set_matrix_size with it: the counts are taken
// over, while the stored cells keep their former shape. Code that walks the grid must therefore
// not assume that the two agree.
TEST(matrix_switcher_device, a_size_with_no_inputs_keeps_the_old_grid) {
  matrix_switcher_device device;
  ASSERT_TRUE(device.set_matrix_size(2, 2));
  device.set_cell(1, 1, 1);
  std::istringstream in("<matrix_switcher_device>\n<matrix_size>\n0 4\n</matrix_size>\n<matrix_state>\n\n"
                        "</matrix_state>\n</matrix_switcher_device>\n");
  ASSERT_TRUE(device.read_base(in));
  EXPECT_EQ(device.get_input_count(), 0);
  EXPECT_EQ(device.get_output_count(), 4);
  // The width of the stored grid counts inputs. It is still 2, although get_input_count now says
  // 0.
  EXPECT_EQ(device.matrix_state.width(), 2);
  // The cell is still readable at (1, 1), so get_cell goes by the stored grid here and not by the
  // reported input count of 0.
  EXPECT_EQ(device.get_cell(1, 1), 1);
}

// The starting values of each router kind as make_router delivers them. Code that connects without
// setting a port depends on these numbers.
TEST(matrix_switcher_records, new_records_of_each_kind_have_their_size_port_and_line_mode) {
  struct row {
    int kind;
    int inputs, outputs;
    int port;
    bool line_mode;
  };
  // The kinds that start at 0 by 0 have no grid until a reply or a caller gives them a size. The
  // other two begin with 32 by 32 cells.
  for (const row& r : {row{aja_sdi_kind, 32, 32, 12345, false}, row{evertz_sdi_kind, 32, 32, 9990, false},
                       row{extron_fox_kind, 0, 0, 23, false}, row{lightware_dvi_kind, 0, 0, 10001, false},
                       row{blackmagic_sdi_kind, 0, 0, 9990, true}}) {
    SCOPED_TRACE(r.kind);
    const std::unique_ptr<matrix_switcher_device> router = make_router(r.kind);
    EXPECT_EQ(router->get_device_info().type, r.kind);
    EXPECT_EQ(router->get_input_count(), r.inputs);
    EXPECT_EQ(router->get_output_count(), r.outputs);
    // Adds up the cells, so a single non-zero one spoils the total. For a 0 by 0 router the loops
    // do not run and the sum stays 0.
    int set = 0;
    for (int i = 0; i < r.inputs; ++i)
      for (int o = 0; o < r.outputs; ++o) set += router->get_cell(i, o);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(router->port, r.port);
    EXPECT_EQ(router->line_mode, r.line_mode);
    EXPECT_TRUE(router->socket_mode);
  }
  // A kind that is not known gives a working placeholder device and not a null pointer, so callers
  // can use the result without a check.
  for (int kind : {0, 404, 7}) {
    const std::unique_ptr<matrix_switcher_device> empty = make_router(kind);
    EXPECT_EQ(empty->get_model_name(), "No Device") << kind;
  }
}

// A router may report its size again at any time. Only a different size may clear the grid, or
// each such report would wipe the routing shown.
TEST(matrix_switcher_records, resizing_an_extron_to_its_own_size_keeps_its_routing) {
  extron_fox_matrix_device extron;
  extron.resize_matrix(4, 4);
  extron.set_cell(2, 1, 1);
  extron.resize_matrix(4, 4);
  EXPECT_EQ(extron.get_cell(2, 1), 1);
  // Cell (2, 1) lies inside both the 4 by 4 and the 4 by 5 grid, so its loss comes from the
  // clearing and not from falling outside.
  extron.resize_matrix(4, 5);
  EXPECT_EQ(extron.get_output_count(), 5);
  EXPECT_EQ(extron.get_cell(2, 1), 0) << "another size starts clear";
}

TEST(matrix_switcher_records, connecting_needs_the_flag_and_a_dotted_address) {
  // The collector is shared by the whole process and may still hold clients from elsewhere, so the
  // test compares the count with an earlier one and not with a fixed number.
  auto* collector = socket::tcp_client_garbage_collector::get_instance();
  struct row {
    bool active;
    const char* address;
    bool client;
  };
  // Each of the first four rows has one thing wrong: the flag is off, or the address is empty,
  // marked as in use, or a host name. A host name is refused as well, since no lookup is made for
  // it.
  for (const row& r : {row{false, "127.0.0.1", false}, row{true, "", false},
                       row{true, "*ALREADY IN USE* 127.0.0.1", false}, row{true, "router.local", false},
                       row{true, "127.0.0.1", true}}) {
    SCOPED_TRACE(r.address);
    const std::size_t before = collector->get_waiting_count();
    {
      // The inner scope destroys the router before the waiting count is read again, because that
      // is when its client is handed over.
      auto router = make_router(blackmagic_sdi_kind);
      router->active = r.active;
      router->ip_address = r.address;
      router->port = 9;  // nothing listens: the client keeps trying
      router->connect();
      EXPECT_EQ(router->get_client() != nullptr, r.client);
      if (r.client) {
        socket::tcp_client* first = router->get_client();
        router->connect();
        EXPECT_EQ(router->get_client(), first) << "connect twice: one client";
        EXPECT_EQ(first->get_host(), "127.0.0.1");
      }
    }
    // A client goes to the collector, never away in place.
    EXPECT_EQ(collector->get_waiting_count(), before + (r.client ? 1 : 0));
  }
}

// A manager whose router types were listed (the scan runs on its worker).
void wait_for_types(matrix_switcher_device_manager& manager) {
  // Each try calls update() before it counts, since the list does not fill by itself on this
  // thread. The ASSERT leaves only this helper, so a test that calls it carries on after a
  // failure.
  ASSERT_TRUE(test::eventually([&] {
    manager.update();
    return manager.get_available_devices().size() == 6;
  }));
}

// Looks the kind up in the fixed list of router types. An unlisted kind gives a
// default-constructed info and not an error.
io_device_info type_info(int kind) {
  for (const io_device_info& info : get_router_types())
    if (info.type == kind) return info;
  return {};
}

// Appends one slot per kind. It works without wait_for_types, because set_device gets the type
// info itself and not an index into the scanned list.
void fill(matrix_switcher_device_manager& manager, std::initializer_list<int> kinds) {
  for (const int kind : kinds) {
    const int slot = manager.get_slot_count();
    manager.insert_slot(slot);
    manager.set_device(slot, type_info(kind));
  }
}

TEST(matrix_switcher_slots, inserting_and_removing_slots) {
  matrix_switcher_device_manager manager;
  fill(manager, {evertz_sdi_kind, aja_sdi_kind});
  // Two slots exist, so inserting at 5 also creates slots 2, 3 and 4. All four new ones hold "No
  // Device" and the size (-1, -1), and the inserted slot becomes the current one.
  manager.insert_slot(5);
  EXPECT_EQ(manager.get_slot_count(), 6);
  EXPECT_EQ(manager.get_current_slot(), 5);
  for (int slot = 2; slot <= 5; ++slot) {
    EXPECT_EQ(manager.get_device(slot)->get_model_name(), "No Device") << slot;
    EXPECT_EQ(manager.get_display_size(slot), (std::pair<double, double>{-1.0, -1.0})) << slot;
  }
  manager.insert_slot(0);
  EXPECT_EQ(manager.get_device(0)->get_model_name(), "No Device");
  EXPECT_EQ(manager.get_device(1)->get_type(), evertz_sdi_kind) << "the former slots moved up";
  EXPECT_EQ(manager.get_device(2)->get_type(), aja_sdi_kind);

  struct removal {
    int slots, selected, removed, then_selected;
  };
  // The selection goes to the removed index and does not follow its router. With 2 selected and 0
  // removed, the old slot 2 moves to 1, yet 0 is selected. Removing the last remaining slot gives
  // -1, and index 5 of three slots changes nothing.
  for (const removal& r : {removal{1, 0, 0, -1}, removal{3, 2, 1, 1}, removal{3, 2, 0, 0}, removal{3, 1, 5, 1}}) {
    matrix_switcher_device_manager m;
    // Builds one slot fewer than needed. The insert after the loop completes the count and, since
    // inserting selects, also sets the current slot: for {3, 1, ...} the inserts go to 0, 1 and 1.
    for (int i = 0; i + 1 < r.slots; ++i) m.insert_slot(i);
    m.insert_slot(r.selected);  // r.slots slots, r.selected current
    ASSERT_EQ(m.get_slot_count(), r.slots);
    ASSERT_EQ(m.get_current_slot(), r.selected);
    m.remove_slot(r.removed);
    EXPECT_EQ(m.get_current_slot(), r.then_selected) << r.slots << " " << r.removed;
  }
}

TEST(matrix_switcher_slots, the_same_type_keeps_the_router_and_the_chooser_makes_a_new_one) {
  matrix_switcher_device_manager manager;
  // replace_selected_device picks by index from the scanned list, so the list must be complete
  // before index 3 means anything.
  wait_for_types(manager);
  fill(manager, {blackmagic_sdi_kind});
  matrix_switcher_device* kept = manager.get_device(0);
  kept->ip_address = "10.0.0.5";
  // Setting the type a slot already has is a no-op that keeps the object and its address. The
  // chooser call further down replaces the router even for the same type.
  manager.set_device(0, type_info(blackmagic_sdi_kind));
  EXPECT_EQ(manager.get_device(0), kept);
  EXPECT_EQ(manager.get_device(0)->ip_address, "10.0.0.5");
  manager.replace_selected_device(3);  // "Blackmagic SDI Matrix" again
  // The new router may sit where the old one was: its empty address tells it apart.
  EXPECT_EQ(manager.get_device(0)->ip_address, "") << "a new router";
  EXPECT_EQ(manager.get_device(0)->get_type(), blackmagic_sdi_kind);
  EXPECT_EQ(manager.get_current_slot(), 0);
  manager.set_device(0, io_device_info{404, "", "Nothing", ""});
  EXPECT_EQ(manager.get_device(0)->get_model_name(), "No Device");
}

TEST(matrix_switcher_slots, addresses_are_dotted_and_unique_below) {
  struct row {
    const char* text;
    bool valid;
  };
  for (const row& r : {row{"192.168.0.10", true}, row{"010.001.000.001", true}, row{"0.0.0.0", false},
                       row{"256.1.1.1", false}, row{"1.2.3", false}, row{"1.2.3.x", false}, row{"1..2.3", false},
                       row{"", false}, row{"1.2.3.4.5", false}})
    EXPECT_EQ(socket::is_valid_ip_address(r.text), r.valid) << r.text;
  matrix_switcher_device_manager manager;
  fill(manager, {blackmagic_sdi_kind, blackmagic_sdi_kind, blackmagic_sdi_kind});
  manager.get_device(2)->ip_address = "10.0.0.9";
  manager.get_device(0)->ip_address = "10.0.0.1";
  EXPECT_FALSE(manager.is_ip_address_available("10.0.0.1", 1));
  EXPECT_TRUE(manager.is_ip_address_available("10.0.0.9", 1)) << "only lower slots count";
  EXPECT_TRUE(manager.is_ip_address_available("", 1));
  // Slot 0 has no lower slot to clash with, so the refusal comes from the address itself.
  EXPECT_FALSE(manager.is_ip_address_available("0.0.0.0", 0));
}

TEST(matrix_switcher_slots, the_record_round_trips_and_marks_a_duplicate_address) {
  matrix_switcher_device_manager manager;
  fill(manager, {blackmagic_sdi_kind, lightware_dvi_kind});
  // Routers on this machine, at a port of this test's own that nothing
  // listens on: the enabled one's client below tries no address off it.
  std::set<int> taken;
  const int port = oxel::test::free_port_run(1, taken);
  ASSERT_GT(port, 0);
  // Both slots get the same address on purpose. Setting the field directly bypasses the check for
  // duplicates, which is then left to the reading side.
  for (int slot : {0, 1}) {
    manager.get_device(slot)->ip_address = "127.0.0.1";
    manager.get_device(slot)->set_port(port);
  }
  // An infinite width is written as 0, while the height 300 of the same pair is kept.
  manager.set_display_size(0, std::numeric_limits<double>::infinity(), 300);
  std::ostringstream out;
  manager.write_xml(out);
  const std::string text = out.str();
  EXPECT_NE(text.find("<display_size>\n0 300\n</display_size>"), std::string::npos) << "not finite: 0";
  EXPECT_NE(text.find("<blackmagic_sdi_matrix_device>\n<base>\n<matrix_switcher_device>"), std::string::npos);

  matrix_switcher_device_manager read;
  // The reading manager starts with a router of its own. Two slots afterwards, and no Evertz among
  // them, show that the record replaces the slots and is not added to them.
  fill(read, {evertz_sdi_kind});
  std::istringstream in(text);
  read.read_xml(in);
  ASSERT_EQ(read.get_slot_count(), 2);
  EXPECT_EQ(read.get_device(0)->get_type(), blackmagic_sdi_kind);
  EXPECT_EQ(read.get_device(1)->get_type(), lightware_dvi_kind);
  EXPECT_EQ(read.get_device(0)->ip_address, "127.0.0.1");
  // Slots are read from the lowest up: slot 0 gets the address first, so slot 1 finds it taken and
  // is marked.
  EXPECT_EQ(read.get_device(1)->ip_address, "*ALREADY IN USE* 127.0.0.1");
  EXPECT_EQ(read.get_display_size(0), (std::pair<double, double>{0, 300}));
  // Saved and loaded again, the marked address keeps its one mark.
  std::ostringstream again;
  read.write_xml(again);
  matrix_switcher_device_manager reread;
  std::istringstream again_in(again.str());
  reread.read_xml(again_in);
  EXPECT_EQ(reread.get_device(1)->ip_address, "*ALREADY IN USE* 127.0.0.1");
  // Enabled: the marked router gets no client, so no host lookups.
  read.set_enabled(true);
  read.update();
  EXPECT_NE(read.get_device(0)->get_client(), nullptr);
  EXPECT_EQ(read.get_device(1)->get_client(), nullptr);
  // Enabling and disabling are each followed by update() before the clients are checked. Once
  // disabled, the first router has no client left.
  read.set_enabled(false);
  read.update();
  EXPECT_EQ(read.get_device(0)->get_client(), nullptr);

  std::istringstream other("<projector_device_manager>");
  read.read_xml(other);
  EXPECT_EQ(read.get_slot_count(), 2) << "another section changes nothing";
}

TEST(matrix_switcher_slots, reset_empties_every_slot_and_the_end_is_timed) {
  // Declared outside the inner scope so that it still captures when the manager is destroyed,
  // which is when the timing line is printed.
  test::cout_capture out;
  {
    matrix_switcher_device_manager manager;
    fill(manager, {blackmagic_sdi_kind, evertz_sdi_kind, extron_fox_kind});
    manager.reset();
    ASSERT_EQ(manager.get_slot_count(), 3);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(manager.get_device(slot)->get_model_name(), "No Device");
    // The slots themselves stay after reset(), but the selection moves from the last inserted
    // slot, 2, back to 0.
    EXPECT_EQ(manager.get_current_slot(), 0);
    EXPECT_EQ(manager.get_name(), "Matrix Switcher");
  }
  // The measured time differs from run to run, so only the fixed start and the unit at the end are
  // compared.
  EXPECT_EQ(out.text().rfind("~matrix_switcher_device_manager() duration : ", 0), 0u) << out.text();
  EXPECT_NE(out.text().find(" sec\n"), std::string::npos);
}

}  // namespace
}  // namespace oxel::io::matrix_switcher
