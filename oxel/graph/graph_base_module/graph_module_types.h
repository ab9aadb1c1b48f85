#pragma once

namespace oxel::graph {

// Registers the creators of the module families defined here with the
// module factory; the program calls it at start-up, tests before they make
// modules. Calling it again changes nothing.
void register_graph_module_types();

}  // namespace oxel::graph
