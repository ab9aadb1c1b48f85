// Fuzz entry point of the input slots' project section. The input is the
// body of an "<input_device_manager>" section. Any body must read without a
// crash, and the slots read must write a text that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/input_device/input_device_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string read_and_write(oxel::input_device::input_device_manager& manager, const std::string& text) {
  std::istringstream in(text);
  manager.read_xml(in);
  std::ostringstream out;
  manager.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(input_device_section)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  static oxel::input_device::input_device_manager& manager =
      *oxel::fuzz::keep(std::make_unique<oxel::input_device::input_device_manager>());
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string first = read_and_write(manager, "<input_device_manager>\n" + body);
  const std::string second = read_and_write(manager, first);
  if (first != second) {
    std::fprintf(stderr, "the slots written do not read back:\n%s\n---\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
