// Fuzz entry point of the supported-types file of the NTCONTROL projectors:
// the input's first line is the device's specific type, the rest the file.
// Any file must read without a crash into test patterns with a decimal
// number (no negative one) and inputs, and reading it again gives the same.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/io/projector/panasonic_projector_device.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace oxel::io::projector;

oxel::io::io_device_info panasonic() {
  oxel::io::io_device_info info;
  info.type = 509;
  info.model_name = "Panasonic";
  return info;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(projector_types_file)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string type = input.substr(0, line_end);
  const std::string file = line_end == std::string::npos ? std::string() : input.substr(line_end + 1);
  panasonic_projector_device device(1, panasonic());
  device.set_specific_type(type);
  std::istringstream first(file);
  device.read_types(first);
  const projector_status once = device.get_current_status();
  for (const projector_test_pattern& pattern : once.test_patterns)
    if (pattern.id < 0) oxel::fuzz::fail("a test pattern with a negative number");
  std::istringstream second(file);
  device.read_types(second);
  if (device.get_current_status().test_patterns != once.test_patterns || device.get_current_status().inputs != once.inputs)
    oxel::fuzz::fail("the same file read twice gives other types");
  return 0;
}
