// The common settings of the video routers in their saved form.
#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::io::matrix_switcher {
namespace {

std::string written(const matrix_switcher_device& device) {
  std::ostringstream out;
  device.write_base(out);
  return out.str();
}

matrix_switcher_device read_back(const std::string& text) {
  matrix_switcher_device device;
  std::istringstream in(text);
  EXPECT_TRUE(device.read_base(in));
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

  const matrix_switcher_device read = read_back(text);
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

}  // namespace
}  // namespace oxel::io::matrix_switcher
