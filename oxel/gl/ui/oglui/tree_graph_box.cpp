/*
 * Works out how large a graph box is and where its slots sit, and finds slots by id or by point.
 * Only visible slots take a place in a row, 20 pixels apart, so hiding one moves those after it to
 * the left. Setting the inputs or outputs also recomputes the size; other changes to the title or
 * to slot visibility count from the next update_size.
 */
#include <algorithm>

#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/tree_graph_types.h"

namespace oxel::oglui {
namespace {

constexpr int slot_step = 20;
constexpr int slot_inset = 7;
// Squared hit radius of a slot: 7.5 pixels.
constexpr float slot_hit_radius_squared = 56.25f;

const font_settings& title_font() {
  static const font_settings font{"default_font", 11, color4(1.0, 1.0, 1.0, 1.0)};
  return font;
}

int visible_count(const std::vector<tree_graph_slot>& slots) {
  return static_cast<int>(std::count_if(slots.begin(), slots.end(),
                                        [](const tree_graph_slot& s) { return s.visible_; }));
}

// The place of a visible slot among the visible ones; -1 when hidden or missing.
int visible_index(const std::vector<tree_graph_slot>& slots, int slot_id) {
  int k = 0;
  for (const tree_graph_slot& slot : slots) {
    if (slot.id_ == slot_id) return slot.visible_ ? k : -1;
    if (slot.visible_) ++k;
  }
  return -1;
}

tree_graph_slot* slot_near(std::vector<tree_graph_slot>& slots, const vector2i& point, float centre_y) {
  int k = 0;
  for (tree_graph_slot& slot : slots) {
    // A hidden slot is skipped before k advances, as in visible_index, so hit places match the
    // positions links are drawn to.
    if (!slot.visible_) continue;
    const float dx = static_cast<float>(point.x() - (slot_inset + slot_step * k));
    const float dy = static_cast<float>(point.y()) - centre_y;
    if (dx * dx + dy * dy <= slot_hit_radius_squared) return &slot;
    ++k;
  }
  return nullptr;
}

}  // namespace

tree_graph_box::tree_graph_box() { update_size(); }

void tree_graph_box::set_inputs(std::vector<tree_graph_slot> slots) {
  inputs_ = std::move(slots);
  for (tree_graph_slot& slot : inputs_) {
    slot.kind_ = 0;
    // The box id is copied at this moment, so id_ has to be set before the slots are.
    slot.box_id_ = id_;
  }
  update_size();
}

void tree_graph_box::set_outputs(std::vector<tree_graph_slot> slots) {
  outputs_ = std::move(slots);
  for (tree_graph_slot& slot : outputs_) {
    slot.kind_ = 1;
    slot.box_id_ = id_;
  }
  update_size();
}

void tree_graph_box::update_size() {
  // The last of n slots is centred at 20n - 13, and a width of 20n - 8 leaves 5 pixels to its
  // right. Six slots need 112; up to four fit in the minimum of 88.
  const int width = std::max({88, get_text_width(title_, title_font()) + 8,
                              slot_step * visible_count(inputs_) - 8,
                              slot_step * visible_count(outputs_) - 8});
  size_ = vector2i(width, 28);
}

vector2i tree_graph_box::input_position(int slot_id) const {
  const int k = visible_index(inputs_, slot_id);
  if (k < 0) return vector2i(-1, -1);
  const float height = static_cast<float>(size_.y());
  return vector2i(position_.x() + slot_inset + slot_step * k,
                  static_cast<int>(static_cast<float>(position_.y()) + height * 0.1f));
}

vector2i tree_graph_box::output_position(int slot_id) const {
  const int k = visible_index(outputs_, slot_id);
  if (k < 0) return vector2i(-1, -1);
  const float height = static_cast<float>(size_.y());
  return vector2i(position_.x() + slot_inset + slot_step * k,
                  static_cast<int>(static_cast<float>(position_.y()) + height * 0.8f + height * 0.1f));
}

// Inputs are searched first, so an id used on both sides yields the input. Hidden slots are found
// too.
tree_graph_slot* tree_graph_box::find_slot(int slot_id) {
  for (tree_graph_slot& slot : inputs_)
    if (slot.id_ == slot_id) return &slot;
  for (tree_graph_slot& slot : outputs_)
    if (slot.id_ == slot_id) return &slot;
  return nullptr;
}

// Takes a point relative to the box corner. The rows are centred at 2.8 and 25.2 for a height of
// 28, too far apart for two hit circles of radius 7.5 to overlap.
tree_graph_slot* tree_graph_box::slot_at(const vector2i& point) {
  const float height = static_cast<float>(size_.y());
  if (tree_graph_slot* input = slot_near(inputs_, point, height * 0.1f)) return input;
  return slot_near(outputs_, point, height * 0.9f);
}

void tree_graph_box::clear_connected() {
  for (tree_graph_slot& slot : inputs_) slot.connected_ = false;
  for (tree_graph_slot& slot : outputs_) slot.connected_ = false;
}

}  // namespace oxel::oglui
