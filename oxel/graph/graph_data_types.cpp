/*
 * Turns a graph data type id into its display name through a fixed table, built on the first call
 * and kept; ids outside it give "Invalid".
 */
#include "oxel/graph/graph_data_types.h"

#include <map>

namespace oxel::graph {

std::string get_data_type_name(std::int64_t type_id) {
  static const std::map<std::int64_t, const char*> names = {
      {1000000001, "Array"},  {1000002000, "Numeric"},   {1000003000, "Texture"},
      {1000004000, "Blobs"},  {1000005000, "Time"},      {1000006000, "Primitive"},
      {1000007000, "Virtual Camera"}, {1000008000, "String"}, {1000009000, "Any"}};
  const auto found = names.find(type_id);
  return found != names.end() ? found->second : "Invalid";
}

}  // namespace oxel::graph
