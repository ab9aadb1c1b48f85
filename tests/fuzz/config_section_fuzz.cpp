// Fuzz entry point of the configuration section reader and the tagged-text
// helpers: any bytes must read without a crash, and whatever was read must
// write and read back to the same section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/config_singleton.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string written(const oxel::config_singleton& config) {
  std::ostringstream out;
  config.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(config_section)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  oxel::config_singleton::reset_static_menu_states();
  {
    oxel::config_singleton config;
    std::istringstream in(text);
    config.read_xml(in);
    const std::string first = written(config);
    oxel::config_singleton again;
    std::istringstream reread(first);
    again.read_xml(reread);
    if (written(again) != first) std::abort();
  }
  {
    std::istringstream in(text);
    std::string token;
    in >> token;
    oxel::string_utils::read_multiline_text(in, "</t>");
    int number = 0;
    oxel::xml_utils::read_close_tag(in, "a", number);
    double real = 0.0;
    oxel::xml_utils::read_close_tag(in, "b", real);
  }
  return 0;
}
