// Fuzz entry point of the graph values' texts: any text must read into a
// value of every kind without a crash, and what a value writes after reading
// must read back into the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oxel/graph/graph_data.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::int32_t value_kinds[] = {
    oxel::graph::graph_data_type::array,  oxel::graph::graph_data_type::numeric,
    oxel::graph::graph_data_type::texture, oxel::graph::graph_data_type::blobs,
    oxel::graph::graph_data_type::time,   oxel::graph::graph_data_type::string};

std::string written_after_reading(std::int32_t kind, const std::string& text) {
  const auto value = oxel::graph::create_graph_data(kind);
  value->from_string(text);
  std::string written;
  value->to_string(written);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::int32_t kind : value_kinds) {
    const std::string once = written_after_reading(kind, text);
    const std::string twice = written_after_reading(kind, once);
    if (twice != once) {
      std::fprintf(stderr, "graph_values_fuzz: kind %d read back differently from\n%s\n", kind, once.c_str());
      std::abort();
    }
  }
  return 0;
}
