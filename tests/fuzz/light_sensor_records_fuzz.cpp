// Fuzz entry point of the light sensor module's record. The input is the body
// of a "<light_sensor_config>" record: any body must read without a crash, and
// what was read must write a record that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/io/light_sensor_config.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string read_and_write(const std::string& text) {
  oxel::io::light_sensor_config config;
  std::istringstream in(text);
  config.read_xml(in);
  std::ostringstream out;
  config.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(light_sensor_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string first = read_and_write("<light_sensor_config>\n" + body);
  const std::string second = read_and_write(first);
  if (first != second) {
    std::fprintf(stderr, "the record written does not read back:\n%s\n---\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
