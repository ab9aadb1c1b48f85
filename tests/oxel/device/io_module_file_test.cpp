// The ".io" file of a project: the sections of the registered modules are
// read and written anew, every other line of the file is kept.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "oxel/io/dx_input.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/io/kalvex/ostrel_io_module.h"
#include "oxel/io/kalvex/ostrel_manager.h"
#include "oxel/singleton.h"
#include "tests/support/temp_folder.h"

namespace oxel::io {
namespace {

using kalvex::ostrel_manager;

std::string ostrel_section(int length, int window) {
  return "<Ostrels>\n<ostrel_mgr>\n<lt_code_length>\n" + std::to_string(length) +
         "\n</lt_code_length>\n<lt_decoding_window>\n" + std::to_string(window) +
         "\n</lt_decoding_window>\n</ostrel_mgr>\n\n</Ostrels>";
}

class io_module_file : public ::testing::Test {
 protected:
  void SetUp() override {
    host.register_module(15000, &beacons);
    host.register_module(19000, &joystick);
  }
  void TearDown() override { singleton<ostrel_manager>::destroy_instance(); }
  std::string load_and_write(const std::string& text) {
    const std::string path = folder.file("show.io");
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_TRUE(host.load(path));
    std::ostringstream out;
    host.write(out);
    return out.str();
  }
  ostrel_manager& settings() { return *singleton<ostrel_manager>::get_instance(); }

  test::temp_folder folder;
  io_module_interface host;
  kalvex::ostrel_io_module beacons{false};
  dx_input joystick;
};

TEST_F(io_module_file, each_module_reads_its_section_and_the_others_are_kept) {
  const std::string others = "\n<MIDI>\n<midi_interface> 3 </midi_interface>\n</MIDI>\n";
  const std::string joystick_section = "\n<DirectInput>\n<dx_input> kept </dx_input>\n</DirectInput>\n";
  const std::string text =
      "\n<io_module_interface>\n" + others + "\n" + ostrel_section(12, 40) + "\n" + joystick_section +
      "\n</io_module_interface>\n";
  EXPECT_EQ(load_and_write(text), text) << "read and written back as it was";
  EXPECT_EQ(settings().get_lt_code_length(), 12);
  EXPECT_EQ(settings().get_lt_decoding_window(), 40);
  // A changed setting is saved in the module's section alone.
  settings().set_lt_code_length(11);
  std::ostringstream out;
  host.write(out);
  EXPECT_EQ(out.str(), "\n<io_module_interface>\n" + others + "\n" + ostrel_section(11, 40) + "\n" +
                           joystick_section + "\n</io_module_interface>\n");
}

TEST_F(io_module_file, a_file_without_the_section_gets_it_and_keeps_the_settings) {
  settings().set_lt_code_length(13);
  const std::string written = load_and_write("<io_module_interface>\n<MIDI>\n</MIDI>\n</io_module_interface>\n");
  EXPECT_EQ(settings().get_lt_code_length(), 13);
  EXPECT_EQ(written, "<io_module_interface>\n<MIDI>\n</MIDI>\n\n" + ostrel_section(13, 32) + "\n</io_module_interface>\n");
  // Read again, the written file gives the same settings.
  settings().set_lt_code_length(10);
  settings().set_lt_decoding_window(50);
  EXPECT_EQ(load_and_write(written), written);
  EXPECT_EQ(settings().get_lt_code_length(), 13);
  EXPECT_EQ(settings().get_lt_decoding_window(), 32);
  // A section cut short is not read.
  load_and_write("<io_module_interface>\n<Ostrels>\n<ostrel_mgr>\n<lt_code_length>\n12\n");
  EXPECT_EQ(settings().get_lt_code_length(), 13);
}

TEST(io_module_names, the_tags_are_the_display_names_with_underscores) {
  struct name_case {
    int type;
    const char* name;
  };
  const name_case cases[] = {{10, "Ostrels"}, {20, "DirectInput"}, {4, "Matrix Switcher"}, {2, "Input Devices"},
                             {3, "No Type"},  {21, "No Type"},     {-1, "No Type"}};
  for (const name_case& c : cases) EXPECT_EQ(io_module::get_io_module_string_from_type(c.type), c.name) << c.type;
  kalvex::ostrel_io_module beacons(false);
  EXPECT_EQ(io_module_interface::get_section_tag(beacons), "Ostrels");
  struct router : io_module {
    int get_type() const override { return 4; }
  } matrix;
  EXPECT_EQ(io_module_interface::get_section_tag(matrix), "Matrix_Switcher");
}

}  // namespace
}  // namespace oxel::io
