// Fuzz entry point of the beacons' settings record: the input is the body of
// an "<ostrel_mgr>" record. Any body must read without a crash, and what was
// read must write a record that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "oxel/io/kalvex/ostrel_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string read_and_write(const std::string& text) {
  oxel::io::kalvex::ostrel_manager settings;
  std::istringstream in(text);
  settings.read_xml(in);
  std::ostringstream out;
  settings.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(beacon_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string first = read_and_write("<ostrel_mgr>\n" + body);
  const std::string second = read_and_write(first);
  if (first != second) {
    std::fprintf(stderr, "the record written does not read back:\n%s\n---\n%s\n", first.c_str(), second.c_str());
    oxel::fuzz::fail("beacon record round trip");
  }
  return 0;
}
