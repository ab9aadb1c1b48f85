#pragma once

#include <string>
#include <vector>

#include "oxel/graph/module_type_catalogue.h"

namespace oxel::oglui {
class container;
}

namespace oxel::show {

class fx_graph_interface;

// The "Nodes" panel of the FX Graph window: the module catalogue by
// category, narrowed by its search field; a double click on an entry adds a
// module of that type to the shown graph. Its items are the graph editor's:
// the panel at the editor's id base, the search field at + 2, the list area
// at + 4 and the lists at + 5.
namespace add_node_panel {

constexpr int panel_offset = 0;
constexpr int search_offset = 2;
constexpr int list_area_offset = 4;
constexpr int list_offset = 5;

// The catalogue's entries whose text holds `filter` (letter case aside), by
// category in name order and "Particle" last, each category's entries in
// their catalogue order; empty categories are left out.
std::vector<std::pair<std::string, std::vector<graph::module_catalogue_entry>>> filter_catalogue(
    const graph::module_catalogue& catalogue, const std::string& filter);

// Builds the panel into `window` and claims its events through the first
// free event handler of the graph editor.
void install(fx_graph_interface& panel, oglui::container* window);
// The lists again from the catalogue, narrowed by `filter`.
void update(const fx_graph_interface& panel, const std::string& filter);

}  // namespace add_node_panel

}  // namespace oxel::show
