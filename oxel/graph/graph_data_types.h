#pragma once

#include <cstdint>
#include <string>

namespace oxel::graph {

// The name of a graph data type id: 1000000001 "Array", 1000002000
// "Numeric", 1000003000 "Texture", 1000004000 "Blobs", 1000005000 "Time",
// 1000006000 "Primitive", 1000007000 "Virtual Camera", 1000008000 "String",
// 1000009000 "Any", "Invalid" for any other.
std::string get_data_type_name(std::int64_t type_id);

}  // namespace oxel::graph
