#include "oxel/graph/ui/link_refusal.h"

#include "oxel/gl/ui/oglui/tree_graph_types.h"

namespace oxel::graph {
namespace {

// The view's rule: equal types link, and an "Any" input takes every output
// (from whichever end the drag starts); an "Any" output is not an input's
// wildcard.
bool types_link(const std::string& dragged, const std::string& target, bool from_output) {
  if (dragged == target) return true;
  return from_output ? target == "Any" : dragged == "Any";
}

std::string side(int kind) { return kind == 1 ? "output" : "input"; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A slot without a label of its own is named by its place among the box's
// slots of its side and its type: "output 2 (Numeric)".
std::string describe(const oglui::tree_graph_box& box, const oglui::tree_graph_slot& slot) {
  const std::string head = quoted(box.title_) + " " + side(slot.kind_) + " ";
  if (!slot.name_.empty()) return head + quoted(slot.name_);
  const std::vector<oglui::tree_graph_slot>& slots = slot.kind_ == 1 ? box.outputs_ : box.inputs_;
  std::size_t place = 0;
  while (place < slots.size() && slots[place].id_ != slot.id_) ++place;
  const std::string number = place < slots.size() ? std::to_string(place + 1) + " " : std::string();
  return head + number + "(" + slot.type_name_ + ")";
}

}  // namespace

// Each reason comes first: the status line may show only its start.
std::string refused_link_reason(const oglui::tree_graph_box& from, const oglui::tree_graph_slot& dragged,
                                const oglui::tree_graph_box* on, const oglui::tree_graph_slot* over) {
  if (on == nullptr) return {};
  if (on->id_ == from.id_) return "A module does not link to itself: " + quoted(from.title_) + ".";
  const bool from_output = dragged.kind_ == 1;
  if (over == nullptr) {
    // Dropped on the box: it takes the link on a free slot of the same type.
    bool any = false;
    for (const oglui::tree_graph_slot& slot : from_output ? on->inputs_ : on->outputs_)
      if (slot.visible_ && slot.type_name_ == dragged.type_name_) any = true;
    const std::string wanted = dragged.type_name_ + " " + side(from_output ? 0 : 1);
    if (!any) return "No " + wanted + " shown on " + quoted(on->title_) + " for " + describe(from, dragged) + ".";
    return "Every " + wanted + " of " + quoted(on->title_) + " is linked (Shift replaces a link), for " +
           describe(from, dragged) + ".";
  }
  if (over->kind_ == dragged.kind_)
    return "An " + side(over->kind_) + " links only to an " + side(from_output ? 0 : 1) + ": " +
           describe(from, dragged) + " to " + describe(*on, *over) + ".";
  const oglui::tree_graph_box& source = from_output ? from : *on;
  const oglui::tree_graph_slot& output = from_output ? dragged : *over;
  const oglui::tree_graph_box& target = from_output ? *on : from;
  const oglui::tree_graph_slot& input = from_output ? *over : dragged;
  const std::string pair = describe(source, output) + " to " + describe(target, input) + ".";
  if (!types_link(dragged.type_name_, over->type_name_, from_output))
    return "The types differ (" + output.type_name_ + ", " + input.type_name_ + "): " + pair;
  if (over->connected_ && !over->multiple_links_)
    return "The " + side(over->kind_) + " is linked already (Shift replaces its link): " + pair;
  return {};
}

}  // namespace oxel::graph
