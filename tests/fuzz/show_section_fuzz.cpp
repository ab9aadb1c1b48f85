// Fuzz entry point of the show section reader: any bytes read into a fresh
// show without a crash, and a section that was read is written as a text
// that reads, into another fresh show, back to the same text, twice.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(show_section)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  // Reading and writing a show times its steps on the console ("... duration :
  // ... sec" lines): they go to a buffer, emptied for each input.
  static std::ostringstream console;
  console.str("");
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  // The show's clock must not take the network sync port of a running program.
  oxel::show::time_engine::set_default_sync_port(0);
  oxel::timing::set_frame_rate_milli(30000);
  oxel::show::next_generate_sub_sequence_id = 1;
  oxel::show::next_generate_layer_id = 1;
  oxel::show::next_generate_container_id = 1;
  {
    std::string written;
    bool read = false;
    {
      oxel::show::show_interface show;
      std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
      oxel::show::read_show_section(in, show);
      read = oxel::fuzz::read_a_block(in);
      std::ostringstream out;
      if (read) oxel::show::write_show_section(out, show);
      written = out.str();
    }
    if (read) {
      oxel::fuzz::fail_unless_settled(
          written,
          [](const std::string& text) {
            oxel::show::show_interface again;
            std::istringstream in(text);
            oxel::show::read_show_section(in, again);
            std::ostringstream out;
            oxel::show::write_show_section(out, again);
            return out.str();
          },
          "a show section written");
    }
  }
  oxel::singleton<oxel::color_correction_interface>::destroy_instance();
  std::cout.rdbuf(previous);
  return 0;
}
