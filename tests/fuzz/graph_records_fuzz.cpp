// Fuzz entry point of the graph manager's saved element: any text must read
// without a crash, and the graphs read must write and read back to the same
// text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string saved(const oxel::graph::graph_manager& manager) {
  std::ostringstream out;
  manager.write(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(graph_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  static const bool registered = (oxel::graph::register_graph_module_types(), true);
  (void)registered;
  oxel::graph::graph_manager first;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  first.read(in);
  const std::string written = saved(first);
  oxel::graph::graph_manager second;
  std::istringstream again(written);
  second.read(again);
  if (saved(second) != written) {
    std::fprintf(stderr, "graph_records_fuzz: the element read back differently from\n%s\n", written.c_str());
    std::abort();
  }
  return 0;
}
