// Fuzz entry point of the mapping records. The input is the body of a
// "<mapping_preset>" record: any body must read without a crash, and once
// written and read again, what was read must write the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/mapping/mapping_defs.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string read_and_write(const std::string& text) {
  oxel::mapping::mapping_preset preset;
  std::istringstream in(text);
  oxel::mapping::read_mapping_preset(in, preset);
  std::ostringstream out;
  oxel::mapping::write_mapping_preset(out, preset);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(mapping_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string body(reinterpret_cast<const char*>(data), size);
  // The first pass may lose what a failed number cut off; from then on the
  // text must be stable.
  const std::string first = read_and_write(read_and_write("<mapping_preset>\n" + body));
  const std::string second = read_and_write(first);
  if (first != second) {
    std::fprintf(stderr, "the record written does not read back:\n%s\n---\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
