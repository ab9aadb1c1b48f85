/*
 * Builds tree graph slots, boxes and links for tests in one call apiece, and prints canvas points
 * readably. Slots are made first and handed to a box as its inputs or outputs; a link then refers
 * to boxes and slots by their ids.
 */
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/tree_graph_types.h"

// Canvas points read "(x, y)" in the failures.
namespace oxel::math {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in a namespace associated
// with the point type.
inline void PrintTo(const vector<2, int>& point, std::ostream* out) {
  *out << "(" << point.x() << ", " << point.y() << ")";
}
}  // namespace oxel::math

namespace oxel::oglui::test {

inline tree_graph_slot graph_slot(int id, const std::string& type, bool visible = true, bool multiple = false) {
  tree_graph_slot s(id);
  s.type_name_ = type;
  s.visible_ = visible;
  s.multiple_links_ = multiple;
  return s;
}

// A box titled "B<id>" at (x, y) with its slots.
inline tree_graph_box graph_box(int id, int x, int y, std::vector<tree_graph_slot> inputs = {},
                                std::vector<tree_graph_slot> outputs = {}) {
  tree_graph_box b;
  b.id_ = id;
  b.title_ = "B" + std::to_string(id);
  b.position_ = vector2i(x, y);
  b.set_inputs(std::move(inputs));
  b.set_outputs(std::move(outputs));
  return b;
}

// The ids are stored unchecked, so a link may also name a box or slot that was never built.
inline tree_graph_link graph_link(int id, int source_box, int source_slot, int target_box, int target_slot) {
  tree_graph_link l;
  l.id_ = id;
  l.source_box_id_ = source_box;
  l.source_slot_id_ = source_slot;
  l.target_box_id_ = target_box;
  l.target_slot_id_ = target_slot;
  return l;
}

}  // namespace oxel::oglui::test
