// Fuzz entry point of the video routers' module record: the input is the body
// of a "<matrix_switcher_device_manager>" record, whose routers may be of
// every kind, each in its own saved form. Any body must read without a crash,
// and what was read must write a record that reads back to itself. The
// module is never enabled here, so no router connects.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::io::matrix_switcher::matrix_switcher_device_manager;

// One module for every input: reading a record replaces all its slots.
matrix_switcher_device_manager& module() {
  static matrix_switcher_device_manager* const shared =
      oxel::fuzz::keep(std::make_unique<matrix_switcher_device_manager>());
  return *shared;
}

std::string read_and_write(const std::string& text) {
  std::istringstream in(text);
  module().read_xml(in);
  std::ostringstream out;
  module().write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(router_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string first = read_and_write("<matrix_switcher_device_manager>\n" + body);
  const std::string second = read_and_write(first);
  if (first != second) {
    // The grid's cells are raw bytes: written whole, zeros included.
    std::fputs("the record written does not read back:\n", stderr);
    std::fwrite(first.data(), 1, first.size(), stderr);
    std::fputs("\n---\n", stderr);
    std::fwrite(second.data(), 1, second.size(), stderr);
    oxel::fuzz::fail("router record round trip");
  }
  for (int i = module().get_slot_count() - 1; i >= 0; --i) module().remove_slot(i);
  return 0;
}
