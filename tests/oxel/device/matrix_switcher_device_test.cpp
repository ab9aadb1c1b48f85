// The video routers: their common settings in their saved form, the records
// of each router kind, their clients, and the router module's slots.
#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"
#include "oxel/socket/tcp_client_garbage_collector.h"

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::io::matrix_switcher {
namespace {

std::string written(const matrix_switcher_device& device) {
  std::ostringstream out;
  device.write_base(out);
  return out.str();
}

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
  device.set_crosspoint(2, 0, true);
  device.set_crosspoint(0, 1, true);
  device.custom_output_labels = {"Main", "", "Side"};
  const std::string text = written(device);

  // Input by input, output by output: (0,0) (0,1) (1,0) (1,1) (2,0) (2,1).
  const std::string bytes = std::string("\x00 \x01 \x00 \x00 \x01 \x00 ", 12);
  EXPECT_NE(text.find("<matrix_state>\n" + bytes + "\n</matrix_state>\n"), std::string::npos);
  EXPECT_EQ(text.find(custom_input_labels_tag), std::string::npos) << "no input labels: no element";
  EXPECT_NE(text.find("<custom_output_labels>\n0=Main\n2=Side\n</custom_output_labels>\n"), std::string::npos);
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
    for (int o = 0; o < 2; ++o) EXPECT_EQ(read.get_crosspoint(i, o), device.get_crosspoint(i, o)) << i << o;
  EXPECT_EQ(read.custom_output_labels, (std::vector<std::string>{"Main", "", "Side"}));
  EXPECT_TRUE(read.custom_input_labels.empty());
}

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

TEST(matrix_switcher_device, label_lines_resize_the_list_to_their_index) {
  matrix_switcher_device device;
  device.custom_input_labels = {"a", "b", "c", "d"};
  std::istringstream in(
      "<matrix_switcher_device>\n<custom_input_labels>\n12=Camera\n</custom_input_labels>\n</matrix_switcher_device>\n");
  ASSERT_TRUE(device.read_base(in));
  ASSERT_EQ(device.custom_input_labels.size(), 13u);
  for (std::size_t i = 4; i < 12; ++i) EXPECT_EQ(device.custom_input_labels[i], "") << i;
  EXPECT_EQ(device.custom_input_labels[12], "Camera");
  std::istringstream shrink(
      "<matrix_switcher_device>\n<custom_input_labels>\n2=Two\n</custom_input_labels>\n</matrix_switcher_device>\n");
  ASSERT_TRUE(device.read_base(shrink));
  EXPECT_EQ(device.custom_input_labels, (std::vector<std::string>{"a", "b", "Two"}));
}

TEST(matrix_switcher_device, sizes_and_label_indices_beyond_the_caps_are_refused_with_one_line_each) {
  struct bad_case {
    const char* name;
    const char* block;
  };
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
    device.set_crosspoint(1, 1, true);
    device.custom_output_labels = {"kept"};
    test::log_capture log;
    std::istringstream in(std::string("<matrix_switcher_device>\n") + c.block + "</matrix_switcher_device>\n");
    ASSERT_TRUE(device.read_base(in));
    EXPECT_EQ(device.custom_output_labels, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(device.get_input_count(), 2);
    EXPECT_EQ(device.get_crosspoint(1, 1), 1);
    EXPECT_EQ(log.count(WARNING, "matrix_switcher_device"), 1);
  }
  // A zero or negative count keeps the previous table.
  matrix_switcher_device device;
  ASSERT_TRUE(device.set_matrix_size(4, 1));
  EXPECT_FALSE(device.set_matrix_size(0, 3));
  EXPECT_FALSE(device.set_matrix_size(2, -1));
  EXPECT_EQ(device.get_input_count(), 4);
  EXPECT_EQ(device.get_output_count(), 1);
}

TEST(matrix_switcher_device, another_block_is_left_in_the_stream) {
  matrix_switcher_device device;
  std::istringstream in("<other_router> 1 </other_router>");
  EXPECT_FALSE(device.read_base(in));
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<other_router>");
}

TEST(matrix_switcher_device, the_table_is_routed_output_by_output_then_taken) {
  struct recording : matrix_switcher_device {
    std::vector<std::pair<int, int>> routes;
    void route(int input, int output) override { routes.emplace_back(input, output); }
    bool take() override {
      routes.emplace_back(-1, -1);
      return true;
    }
  } router;
  ASSERT_TRUE(router.set_matrix_size(4, 3));
  router.set_crosspoint(2, 0, true);
  router.set_crosspoint(3, 0, true);  // a second input of output 0: only the first is sent
  router.set_crosspoint(0, 2, true);  // output 1 has none
  EXPECT_TRUE(router.apply_matrix_state());
  EXPECT_EQ(router.routes, (std::vector<std::pair<int, int>>{{2, 0}, {0, 2}, {-1, -1}}));
  matrix_switcher_device plain;
  EXPECT_FALSE(plain.apply_matrix_state()) << "the base takes nothing";
}

TEST(matrix_switcher_records, new_records_of_each_kind_have_their_size_port_and_line_mode) {
  struct row {
    int kind;
    int inputs, outputs;
    int port;
    bool line_mode;
  };
  for (const row& r : {row{aja_sdi_kind, 32, 32, 12345, false}, row{evertz_sdi_kind, 32, 32, 9990, false},
                       row{extron_fox_kind, 0, 0, 23, false}, row{lightware_dvi_kind, 0, 0, 10001, false},
                       row{blackmagic_sdi_kind, 0, 0, 9990, true}}) {
    SCOPED_TRACE(r.kind);
    const std::unique_ptr<matrix_switcher_device> router = make_router(r.kind);
    EXPECT_EQ(router->get_device_info().type, r.kind);
    EXPECT_EQ(router->get_input_count(), r.inputs);
    EXPECT_EQ(router->get_output_count(), r.outputs);
    int set = 0;
    for (int i = 0; i < r.inputs; ++i)
      for (int o = 0; o < r.outputs; ++o) set += router->get_crosspoint(i, o);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(router->port, r.port);
    EXPECT_EQ(router->line_mode, r.line_mode);
    EXPECT_TRUE(router->socket_mode);
  }
  for (int kind : {0, 404, 7}) {
    const std::unique_ptr<matrix_switcher_device> empty = make_router(kind);
    EXPECT_EQ(empty->get_model_name(), "No Device") << kind;
  }
}

TEST(matrix_switcher_records, resizing_an_extron_to_its_own_size_keeps_its_routing) {
  extron_fox_matrix_device extron;
  extron.resize_matrix(4, 4);
  extron.set_crosspoint(2, 1, true);
  extron.resize_matrix(4, 4);
  EXPECT_EQ(extron.get_crosspoint(2, 1), 1);
  extron.resize_matrix(4, 5);
  EXPECT_EQ(extron.get_output_count(), 5);
  EXPECT_EQ(extron.get_crosspoint(2, 1), 0) << "another size starts clear";
}

TEST(matrix_switcher_records, a_routers_client_goes_to_the_collector_not_away_in_place) {
  auto* collector = socket::tcp_client_garbage_collector::get_instance();
  const std::size_t before = collector->get_waiting_count();
  {
    auto router = make_router(blackmagic_sdi_kind);
    router->ip_address = "127.0.0.1";
    router->port = 9;  // nothing listens: the client keeps trying
    router->open_connection();
    ASSERT_NE(router->get_client(), nullptr);
    EXPECT_TRUE(router->connect);
  }
  EXPECT_EQ(collector->get_waiting_count(), before + 1);
}

TEST(matrix_switcher_slots, inserting_a_slot_moves_the_later_ones_and_past_the_end_fills_up) {
  matrix_switcher_device_manager manager;
  for (int kind : {evertz_sdi_kind, aja_sdi_kind, extron_fox_kind}) manager.set_router_kind(manager.get_slot_count(), kind);
  ASSERT_EQ(manager.get_slot_count(), 3);
  manager.insert_slot(0);
  EXPECT_EQ(manager.get_slot_count(), 4);
  EXPECT_EQ(manager.get_current_slot(), 0);
  EXPECT_EQ(manager.get_device(0)->get_model_name(), "No Device");
  EXPECT_EQ(manager.get_device(1)->get_device_info().type, evertz_sdi_kind) << "the first router moved up";
  matrix_switcher_device_manager other;
  for (int kind : {evertz_sdi_kind, aja_sdi_kind, extron_fox_kind}) other.set_router_kind(other.get_slot_count(), kind);
  other.insert_slot(5);
  EXPECT_EQ(other.get_slot_count(), 6);
  EXPECT_EQ(other.get_current_slot(), 5);
  for (int slot = 3; slot <= 5; ++slot) {
    EXPECT_EQ(other.get_device(slot)->get_model_name(), "No Device") << slot;
    EXPECT_EQ(other.get_display_size(slot), (std::pair<double, double>{-1.0, -1.0})) << slot;
  }
  EXPECT_EQ(other.get_device(2)->get_device_info().type, extron_fox_kind);
}

TEST(matrix_switcher_slots, the_enabled_flag_is_the_modules_own) {
  matrix_switcher_device_manager manager;
  EXPECT_FALSE(manager.is_enabled());
  manager.set_enabled(true);
  EXPECT_TRUE(manager.is_enabled());
  EXPECT_EQ(manager.get_name(), "Matrix Switcher");
}

}  // namespace
}  // namespace oxel::io::matrix_switcher
