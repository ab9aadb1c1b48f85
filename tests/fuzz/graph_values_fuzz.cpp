// Fuzz entry point of the texts of graph values and auto parameters: any
// text must read into a value or parameter of every kind without a crash,
// and what it writes after reading must read back into the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/auto_parameter_registry.h"
#include "oxel/graph/graph_data.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// written_after_reading uses what create_graph_data returns without a null check, so a kind
// belongs in this list only if that function makes an object for it.
const std::int32_t value_kinds[] = {
    oxel::graph::graph_data_type::array,  oxel::graph::graph_data_type::numeric,
    oxel::graph::graph_data_type::texture, oxel::graph::graph_data_type::blobs,
    oxel::graph::graph_data_type::time,   oxel::graph::graph_data_type::string};

// Each call makes a value of its own, so a second pass shares nothing with the first but the text
// handed to it.
std::string written_after_reading(std::int32_t kind, const std::string& text) {
  const auto value = oxel::graph::create_graph_data(kind);
  value->from_string(text);
  std::string written;
  value->to_string(written);
  return written;
}

// The float4 kind is made directly and does not go through the registry; its name must match the
// one the entry point adds to the registry's names.
std::unique_ptr<oxel::auto_parameter> make_parameter(const std::string& type) {
  if (type == "auto_parameter_float4") return std::make_unique<oxel::auto_parameter_float4>();
  return oxel::get_auto_parameter_registry().create(type);
}

// The stream's state after the read is not looked at: a refused or half-read text still leaves a
// parameter that has to write something readable.
std::string parameter_written_after_reading(const std::string& type, const std::string& text) {
  const auto parameter = make_parameter(type);
  std::istringstream in(text);
  parameter->read(in);
  std::ostringstream out;
  parameter->write(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(graph_values)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::int32_t kind : value_kinds) {
    // The input itself is never compared, since it may be malformed; only text the value wrote
    // must come back unchanged.
    const std::string once = written_after_reading(kind, text);
    const std::string twice = written_after_reading(kind, once);
    if (twice != once) {
      std::fprintf(stderr, "graph_values_fuzz: kind %d read back differently from\n%s\n", kind, once.c_str());
      std::abort();
    }
  }
  // The vector is local to the call, so the name added below does not pile up from one input to
  // the next.
  std::vector<std::string> parameter_kinds = oxel::get_auto_parameter_registry().get_type_names();
  parameter_kinds.push_back("auto_parameter_float4");
  for (const std::string& type : parameter_kinds) {
    const std::string once = parameter_written_after_reading(type, text);
    if (parameter_written_after_reading(type, once) != once) {
      std::fprintf(stderr, "graph_values_fuzz: %s read back differently from\n%s\n", type.c_str(), once.c_str());
      std::abort();
    }
  }
  return 0;
}
