// Fuzz entry point of the graph file import: any text must import without a
// crash into a manager that already holds a graph. The import only appends:
// the graph held before is as it was, exactly one graph joins from a text
// that is no graph file, every graph has an id of its own, none above the
// manager's counter, the last one is selected, and the manager then writes
// and reads back to the same element.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::graph::graph_manager;

std::string saved(const graph_manager& manager) {
  std::ostringstream out;
  manager.write(out);
  return out.str();
}

std::string saved(const oxel::graph::graph& graph) {
  std::ostringstream out;
  graph.write(out);
  return out.str();
}

bool is_graph_file(const std::string& text) {
  std::istringstream in(text);
  std::string token;
  return in >> token && token == "<graph_save>";
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(graph_import)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  static const bool registered = (oxel::graph::register_graph_module_types(), true);
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  graph_manager manager;
  const std::string held = saved(*manager.create_graph());
  std::istringstream in(text);
  manager.import_graphs(in);

  const int count = manager.get_graph_count();
  if (!is_graph_file(text) && count != 2) oxel::fuzz::fail("the import added another number of graphs");
  if (saved(*manager.get_graph_by_index(0)) != held) oxel::fuzz::fail("the import changed the graph held before");
  std::set<int> ids;
  for (int i = 0; i < count; ++i) {
    const int id = manager.get_graph_by_index(i)->get_id();
    if (!ids.insert(id).second) oxel::fuzz::fail("two graphs share an id");
    if (id > manager.get_next_graph_id()) oxel::fuzz::fail("a graph id above the manager's counter");
  }
  if (manager.get_selected_graph_index() != count - 1) oxel::fuzz::fail("the last graph is not selected");

  oxel::fuzz::fail_unless_settled(
      saved(manager),
      [](const std::string& text) {
        graph_manager again;
        std::istringstream reread(text);
        again.read(reread);
        return saved(again);
      },
      "an imported graph list");
  return 0;
}
