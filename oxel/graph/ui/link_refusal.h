#pragma once

#include <string>

namespace oxel::oglui {
struct tree_graph_box;
struct tree_graph_slot;
}  // namespace oxel::oglui

namespace oxel::graph {

// Why a link dragged from `dragged` (a slot of `from`) was not made where it
// was dropped: on the slot `over` or, with no slot there, on the box `on`.
// Empty when the drop was on neither (nothing was asked for) or when the
// pair would link.
std::string refused_link_reason(const oglui::tree_graph_box& from, const oglui::tree_graph_slot& dragged,
                                const oglui::tree_graph_box* on, const oglui::tree_graph_slot* over);

}  // namespace oxel::graph
