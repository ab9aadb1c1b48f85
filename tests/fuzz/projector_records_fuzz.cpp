// Fuzz entry point of the projector module's record: the input is the body
// of a "<projector_device_manager>" record, whose devices may be of every
// projector kind, each in its own saved form. Any body must read without a
// crash, and what was read must write a record that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "oxel/io/projector/projector_device_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::io::projector::projector_device_manager;

// One manager for every input: reading a record replaces all its devices.
projector_device_manager& manager() {
  static projector_device_manager* const shared = oxel::fuzz::keep(std::make_unique<projector_device_manager>());
  return *shared;
}

std::string read_and_write(const std::string& text) {
  std::istringstream in(text);
  manager().read_xml(in);
  std::ostringstream out;
  manager().write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(projector_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string first = read_and_write("<projector_device_manager>\n" + body);
  const std::string second = read_and_write(first);
  if (first != second) {
    // Written whole: a text read from the input may hold zero bytes.
    std::fputs("the record written does not read back:\n", stderr);
    std::fwrite(first.data(), 1, first.size(), stderr);
    std::fputs("\n---\n", stderr);
    std::fwrite(second.data(), 1, second.size(), stderr);
    oxel::fuzz::fail("projector record round trip");
  }
  manager().delete_all_devices();
  return 0;
}
