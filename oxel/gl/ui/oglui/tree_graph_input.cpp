// Pointer, key and drag-and-drop handling of the graph canvas.
#include <algorithm>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;

constexpr int valid_link_style = 69;
constexpr int refused_link_style = 70;

bool has_id(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// "Any" is a wildcard on the input end only. An output of type "Image" links to an input "Any",
// but an output "Any" does not link to an input "Image". from_output says that the dragged end is
// the output.
bool types_link(const std::string& dragged, const std::string& target, bool from_output) {
  if (dragged == target) return true;
  return from_output ? target == "Any" : dragged == "Any";
}

// Copies the skin's picture into an object of its own. The result is null when the skin has no
// such picture.
std::shared_ptr<gl::texture> skin_picture(int style) {
  gl::texture_rectangle* picture = detail::find_skin_texture(
      singleton<oglui_interface>::get_instance()->get_skin(), style, skin_state_free);
  return picture ? std::make_shared<gl::texture_rectangle>(*picture) : nullptr;
}

}  // namespace

void tree_graph::clear_highlights() {
  for (tree_graph_box& box : boxes_) {
    box.highlighted_ = false;
    for (tree_graph_slot& slot : box.inputs_) slot.highlighted_ = false;
    for (tree_graph_slot& slot : box.outputs_) slot.highlighted_ = false;
  }
}

void tree_graph::clear_splice_candidates() {
  for (tree_graph_link& link : links_) link.splice_candidate_ = false;
}

// Only adds a mark, so callers run clear_splice_candidates first to keep at most one link marked.
void tree_graph::mark_splice_candidate(const tree_graph_box& box) {
  if (tree_graph_link* link = find_splice_link(box)) link->splice_candidate_ = true;
}

// Slot ids are compared together with the box id. An output is looked up at the link's source end,
// an input at its target end.
bool tree_graph::uses_slot(const tree_graph_link& link, const tree_graph_slot& slot) const {
  if (slot.kind_ == 1) return link.source_box_id_ == slot.box_id_ && link.source_slot_id_ == slot.id_;
  return link.target_box_id_ == slot.box_id_ && link.target_slot_id_ == slot.id_;
}

// Links with valid_ false are passed over, so a slot whose link was just picked up counts as free.
tree_graph_link* tree_graph::link_using(const tree_graph_slot& slot) {
  for (tree_graph_link& link : links_)
    if (link.valid_ && uses_slot(link, slot)) return &link;
  return nullptr;
}

// Force (Shift) overrides only the last test, that a single-link slot is already taken. Hidden
// slots, the box the drag came from, two slots of the same kind and unequal types are refused in
// any case.
bool tree_graph::can_link(const tree_graph_box& box, const tree_graph_slot& slot, bool force) {
  if (!slot.visible_ || box.id_ == drag_slot_.box_id_ || slot.kind_ == drag_slot_.kind_) return false;
  if (!types_link(drag_slot_.type_name_, slot.type_name_, drag_slot_.kind_ == 1)) return false;
  if (slot.multiple_links_ || !link_using(slot)) return true;
  return force;
}

// Picks a slot when the pointer is on a box but not on a slot. It wants equal type names and does
// not apply the "Any" rule of can_link. Without force it returns the first visible match with
// room; with force the first visible match wins, even if a later one is free.
tree_graph_slot* tree_graph::find_compatible_slot(tree_graph_box& box, bool force) {
  if (box.id_ == drag_slot_.box_id_) return nullptr;
  std::vector<tree_graph_slot>& candidates = drag_slot_.kind_ == 0 ? box.outputs_ : box.inputs_;
  for (tree_graph_slot& slot : candidates) {
    if (!slot.visible_ || slot.type_name_ != drag_slot_.type_name_) continue;
    if (slot.multiple_links_ || !link_using(slot) || force) return &slot;
  }
  return nullptr;
}

// Orders the ends so that the source is the output, whichever end was dragged. links_ is not
// changed here: the old and new links go out through post_link_event, and the new one still has id
// -1.
void tree_graph::finish_link(const tree_graph_box& box, const tree_graph_slot& slot, bool force) {
  tree_graph_link link;
  if (drag_slot_.kind_ == 1) {
    link.source_box_id_ = drag_slot_.box_id_;
    link.source_slot_id_ = drag_slot_.id_;
    link.target_box_id_ = box.id_;
    link.target_slot_id_ = slot.id_;
  } else {
    link.source_box_id_ = box.id_;
    link.source_slot_id_ = slot.id_;
    link.target_box_id_ = drag_slot_.box_id_;
    link.target_slot_id_ = drag_slot_.id_;
  }
  if (force) {
    // The link that already ends at the target is the one replaced.
    for (const tree_graph_link& existing : links_) {
      if (!existing.valid_ || existing.target_box_id_ != link.target_box_id_ ||
          existing.target_slot_id_ != link.target_slot_id_)
        continue;
      // If the existing link already joins the same two slots, nothing is being replaced and
      // dragged_link_ stays as it is.
      if (existing.source_box_id_ != link.source_box_id_ || existing.source_slot_id_ != link.source_slot_id_)
        dragged_link_ = existing;
      break;
    }
  }
  post_link_event(dragged_link_, link);
}

// Measures from the press point and limits the move so that no selected box leaves the canvas. The
// group shares one move and so keeps its shape: with boxes pressed at x 30 and x 200, a pointer
// move of -50 becomes -30 for both.
vector2i tree_graph::limited_move(const vector2i& point) const {
  vector2i move = point - drag_origin_;
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
    if (!it->selected_) continue;
    for (int axis = 0; axis < 2; ++axis) {
      move[axis] = std::max(move[axis], -it->press_position_[axis]);
      move[axis] = std::min(move[axis], canvas_size_[axis] - it->size_[axis] - it->press_position_[axis]);
    }
  }
  return move;
}

bool tree_graph::shows_content_at(const vector2i& point) {
  // The bounds are tested on the widget point, before zoom and offset turn it into a canvas point.
  if (point.x() < 0 || point.y() < 0 || point.x() >= get_width() || point.y() >= get_height()) return false;
  const vector2i canvas_point = zoom_point(point) + view_offset_;
  return find_box_at(canvas_point, 0) != nullptr || slot_at(canvas_point) != nullptr ||
         link_at(canvas_point) != nullptr;
}

bool tree_graph::accepts_drop(const drag_data& drag, const vector2i& point) {
  (void)point;
  return accept_drops_ && has_id(drop_ids_, drag.source_id);
}

// Works in two spaces: local is the pointer after zoom_point, and point adds the view offset to
// give canvas coordinates, in which boxes, slots and links are hit. Right button events are acted
// on but reported as not handled.
bool tree_graph::on_mouse(mouse_state& mouse) {
  const vector2i local = zoom_point(mouse.pointer_local);
  const vector2i point = local + view_offset_;
  if (mouse.state == mouse_action::wheel_forward || mouse.state == mouse_action::wheel_backward) {
    on_wheel(mouse);
    return true;
  }
  if (mouse.button == mouse_button::left) return on_left_button(mouse, local, point);
  if (mouse.button == mouse_button::right) on_right_button(mouse, point);
  return false;
}

bool tree_graph::on_left_button(const mouse_state& mouse, const vector2i& local, const vector2i& point) {
  switch (mouse.state) {
    case mouse_action::press:
      on_left_press(mouse, point);
      break;
    case mouse_action::drag:
      on_left_drag(mouse, local, point);
      break;
    case mouse_action::release:
      on_left_release(mouse, point);
      break;
    case mouse_action::double_click:
      on_left_double_click(mouse, point);
      break;
    default:
      break;
  }
  return true;
}

void tree_graph::on_left_double_click(const mouse_state& mouse, const vector2i& point) {
  // Ctrl without Shift on a box selects that box alone, where a single Ctrl press would toggle it.
  tree_graph_box* box = mouse.ctrl && !mouse.shift ? find_box_at(point, 0) : nullptr;
  if (box == nullptr) {
    // The second press of a quick pair is a press as well: a click on a
    // module followed at once by a drag of it moves it.
    mouse_state press = mouse;
    press.state = mouse_action::press;
    on_left_press(press, point);
    return;
  }
  begin_left_gesture();
  clear_selection();
  box->selected_ = true;
  post_selection_event(mouse.state);
  box_drag_armed_ = true;
  drag_origin_ = point;
}

// Records where each box stands. limited_move and on_left_drag compute from press_position_, so
// this has to run before a drag is armed.
void tree_graph::begin_left_gesture() {
  box_drag_armed_ = box_drag_moved_ = band_armed_ = band_moved_ = link_drag_active_ = false;
  for (tree_graph_box& box : boxes_) box.press_position_ = box.position_;
}

// Hits are tested in the order slot, box, link, background, and the first match decides the
// gesture. Slots come first because they sit on the edges of boxes.
void tree_graph::on_left_press(const mouse_state& mouse, const vector2i& point) {
  begin_left_gesture();

  if (tree_graph_slot* slot = slot_at(point)) {
    link_drag_active_ = true;
    dragged_link_ = tree_graph_link();
    drag_slot_ = *slot;
    // A slot limited to one link gives up its link when pressed. valid_ is cleared first, so
    // link_using no longer finds the link and its slots can accept the drag again.
    if (!slot->multiple_links_) {
      if (tree_graph_link* used = link_using(*slot)) {
        // Taking a link over: it disappears while it is re-routed.
        used->valid_ = false;
        dragged_link_ = *used;
        // Picked up at its input end, the link stays attached to its output, so the drag goes on
        // from there. The ids copied from the link serve when the source slot itself cannot be
        // found.
        if (slot->kind_ == 0) {
          drag_slot_.kind_ = 1;
          drag_slot_.box_id_ = used->source_box_id_;
          drag_slot_.id_ = used->source_slot_id_;
          if (tree_graph_box* source = find_box(used->source_box_id_))
            if (tree_graph_slot* s = source->find_slot(used->source_slot_id_)) drag_slot_ = *s;
        }
      }
    }
    // Computed last, because drag_slot_ may have moved to the other end of the link.
    link_start_ = slot_position(drag_slot_.kind_, drag_slot_.box_id_, drag_slot_.id_);
    link_end_ = point;
    return;
  }
  if (tree_graph_box* box = find_box_at(point, 0)) {
    if (mouse.ctrl && !mouse.shift) {
      box->selected_ = !box->selected_;
      post_selection_event(mouse.state);
      // A toggle that deselects the box does not arm a drag.
      if (box->selected_) {
        box_drag_armed_ = true;
        drag_origin_ = point;
      }
    } else if (!mouse.ctrl) {
      // Pressing a box that is already selected keeps the whole selection, so that the group can
      // be dragged. If no drag follows, on_left_release narrows it to the one box.
      if (!box->selected_) {
        clear_selection();
        box->selected_ = true;
        post_selection_event(mouse.state);
      }
      box_drag_armed_ = true;
      drag_origin_ = point;
    } else {
      clear_selection();
      box->selected_ = true;
      post_selection_event(mouse.state);
    }
    return;
  }
  if (tree_graph_link* link = link_at(point)) {
    if (mouse.ctrl && !mouse.shift) {
      link->selected_ = !link->selected_;
    } else {
      clear_selection();
      link->selected_ = true;
    }
    post_selection_event(mouse.state);
    return;
  }
  // Ctrl keeps the selection so that the band can add to it.
  if (!mouse.ctrl) {
    clear_selection();
    post_selection_event(mouse.state);
  }
  band_start_ = point;
  band_end_ = point;
  band_armed_ = true;
}

void tree_graph::on_left_drag(const mouse_state& mouse, const vector2i& local, const vector2i& point) {
  // Near an edge the view follows the pointer.
  const vector2i half(get_width() / 2, get_height() / 2);
  for (int axis = 0; axis < 2; ++axis) {
    // At zoom 1 the bounds are 0 and the widget's size. At zoom 2 a widget 400 wide has the bounds
    // -200 and 600.
    const int low = static_cast<int>(half[axis] * (1.0 - zoom_));
    const int high = static_cast<int>(half[axis] * (1.0 + zoom_));
    if (local[axis] < low)
      view_offset_[axis] += std::max(local[axis] + low, -40);
    else if (local[axis] > high)
      view_offset_[axis] += std::min(local[axis] - high, 40);
  }
  clamp_view();

  if (link_drag_active_) {
    link_end_ = point;
    clear_highlights();
    tree_graph_slot* over = slot_at(point);
    tree_graph_box* target = find_box_at(point, 15);
    if (over && target) {
      tooltip_ = over->type_name_ + " " + over->name_;
      singleton<oglui_interface>::get_instance()->show_tooltip_now();
      // The flag is kept apart from the pictures because a picture may be null; testing the
      // pointers would repeat the search at each drag event.
      if (!link_pictures_looked_up_) {
        valid_link_picture_ = skin_picture(valid_link_style);
        refused_link_picture_ = skin_picture(refused_link_style);
        link_pictures_looked_up_ = true;
      }
      if (can_link(*target, *over, mouse.shift)) {
        target->highlighted_ = true;
        over->highlighted_ = true;
        texture_ = valid_link_picture_;
      } else {
        texture_ = refused_link_picture_;
      }
    } else if (target) {
      if (tree_graph_slot* compatible = find_compatible_slot(*target, mouse.shift)) {
        compatible->highlighted_ = true;
        target->highlighted_ = true;
      }
    }
  } else if (box_drag_armed_) {
    // Tells a drag from a plain click when the button is released.
    box_drag_moved_ = true;
    const vector2i move = limited_move(point);
    std::vector<tree_graph_box*> moving = get_selected_boxes();
    // Set from the press position and the whole move, not added up step by step, so a box held at
    // the canvas edge comes back in step with the pointer.
    for (tree_graph_box* box : moving) box->position_ = box->press_position_ + move;
    clear_splice_candidates();
    // Splicing needs exactly one selected box, and Shift without Ctrl.
    if (moving.size() == 1 && !mouse.ctrl && mouse.shift) mark_splice_candidate(*moving.front());
    post_move_event(move, mouse.state, -1, -1);
  } else if (band_armed_) {
    band_moved_ = true;
    band_end_ = point;
  }
}

// With Shift held over a selected box, the dragged slot is linked to each selected box that has a
// fitting slot. In other cases there is one target at most: the slot under the pointer, or a
// fitting slot of the box.
void tree_graph::on_link_drag_release(const mouse_state& mouse, const vector2i& point) {
  clear_highlights();
  tree_graph_box* over_box = find_box_at(point, 15);
  const std::vector<tree_graph_box*> selected = get_selected_boxes();
  if (selected.empty() || !over_box || !over_box->selected_ || !mouse.shift) {
    tree_graph_slot* target = slot_at(point);
    // A slot under the pointer that refuses the link ends the attempt; no other slot of the box is
    // tried instead.
    if (target) {
      if (!over_box || !can_link(*over_box, *target, mouse.shift)) target = nullptr;
    } else if (over_box) {
      target = find_compatible_slot(*over_box, mouse.shift);
    }
    // Without a target the event carries an empty new link, with its ids at -1. dragged_link_ then
    // names the link that was picked up, or is empty too if the drag began a new one.
    if (over_box && target)
      finish_link(*over_box, *target, mouse.shift);
    else
      post_link_event(dragged_link_, tree_graph_link());
    return;
  }
  // Shift over a selected box: the dragged slot is linked to every selected box.
  for (tree_graph_box* box : selected)
    if (tree_graph_slot* target = find_compatible_slot(*box, mouse.shift)) finish_link(*box, *target, mouse.shift);
}

void tree_graph::on_left_release(const mouse_state& mouse, const vector2i& point) {
  if (link_drag_active_) {
    on_link_drag_release(mouse, point);
  } else if (box_drag_armed_ && box_drag_moved_) {
    clear_splice_candidates();
    const vector2i move = limited_move(point);
    const std::vector<tree_graph_box*> moving = get_selected_boxes();
    int splice_box = -1, splice_link = -1;
    // The link is looked up again from the box's final position, and the two ids travel with the
    // move event. Both stay -1 when there is no splice.
    if (moving.size() == 1 && !mouse.ctrl && mouse.shift) {
      if (tree_graph_link* link = find_splice_link(*moving.front())) {
        splice_box = moving.front()->id_;
        splice_link = link->id_;
      }
    }
    post_move_event(move, mouse.state, splice_box, splice_link);
  } else if (box_drag_armed_ && !mouse.ctrl) {
    // A click without movement: a group kept at the press now shrinks to the box under the
    // pointer.
    if (tree_graph_box* box = find_box_at(point, 0)) {
      clear_selection();
      box->selected_ = true;
      post_selection_event(mouse.state);
    }
  } else if (band_armed_ && band_moved_) {
    // Ctrl alone adds to the selection. Ctrl with Shift kept it at the press and replaces it here.
    if (!mouse.ctrl || mouse.shift) clear_selection();
    // Sorts the corners, since the band may be drawn in any direction, and cuts them to the
    // canvas. From (300, 50) to (-20, 90) gives low (0, 50) and high (300, 90).
    const vector2i low(std::clamp(std::min(band_start_.x(), band_end_.x()), 0, canvas_size_.x()),
                       std::clamp(std::min(band_start_.y(), band_end_.y()), 0, canvas_size_.y()));
    const vector2i high(std::clamp(std::max(band_start_.x(), band_end_.x()), 0, canvas_size_.x()),
                        std::clamp(std::max(band_start_.y(), band_end_.y()), 0, canvas_size_.y()));
    for (tree_graph_box& box : boxes_) {
      // Touching the band is enough; a box need not lie wholly inside it.
      const vector2i far = box.position_ + box.size_;
      if (box.position_.x() <= high.x() && far.x() >= low.x() && box.position_.y() <= high.y() &&
          far.y() >= low.y())
        box.selected_ = true;
    }
    for (tree_graph_link* link : links_in_rect(low, high)) link->selected_ = true;
    post_selection_event(mouse.state);
  }
  box_drag_armed_ = box_drag_moved_ = band_armed_ = band_moved_ = link_drag_active_ = false;
}

void tree_graph::on_right_button(const mouse_state& mouse, const vector2i& point) {
  if (mouse.state == mouse_action::press || mouse.state == mouse_action::double_click) {
    // Stays set only if no drag follows, so a release opens a menu after a click but not after
    // panning the view.
    right_press_pending_ = true;
  } else if (mouse.state == mouse_action::drag) {
    right_press_pending_ = false;
    const mouse_state previous = singleton<oglui_interface>::get_instance()->get_previous_mouse_state();
    const vector2i moved = mouse.pointer - previous.pointer;
    // The view moves against the pointer, so the canvas follows it. At zoom 2 a pointer step of 10
    // pixels shifts the offset by 20.
    view_offset_ -= vector2i(static_cast<int>(moved.x() * zoom_), static_cast<int>(moved.y() * zoom_));
    clamp_view();
    event e;
    e.id = id_;
    e.event_type = event_type::value_changed;
    post_event(std::move(e));
  } else if (mouse.state == mouse_action::release) {
    if (right_press_pending_) {
      for (tree_graph_box& box : boxes_) box.selected_ = false;
      if (tree_graph_box* box = find_box_at(point, 0)) {
        box->selected_ = true;
        set_contextual_menu(box->contextual_menu_);
        post_selection_event(mouse.state);
      } else {
        set_contextual_menu(background_contextual_menu_);
      }
    } else {
      reset_contextual_menu();
    }
  }
}

// Forward lowers zoom_ towards 1, backward raises it towards max_zoom. The event is posted even
// when the limit stops the step.
void tree_graph::on_wheel(const mouse_state& mouse) {
  event e;
  e.type = get_type();
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::zoom;
  // The pointer's distance from the widget's centre, used to shift the view. In a 400 by 300
  // widget with the pointer at (300, 150) it is (100, 0): zooming from 3 to 2 adds that to the
  // offset and zooming back takes it away. A step stopped by a limit shifts nothing.
  const vector2i towards = mouse.pointer_local - vector2i(get_width() / 2, get_height() / 2);
  if (mouse.state == mouse_action::wheel_forward) {
    e.d_value = -1.0;
    zoom_ -= 1.0;
    if (zoom_ >= 1.0)
      view_offset_ += towards;
    else
      zoom_ = 1.0;
  } else {
    e.d_value = 1.0;
    zoom_ += 1.0;
    if (zoom_ > max_zoom)
      zoom_ = max_zoom;
    else
      view_offset_ -= towards;
  }
  clamp_view();
  post_event(std::move(e));
}

void tree_graph::on_mouse_enter(const vector2i& point) {
  container::on_mouse_enter(point);
  clear_highlights();
  const vector2i canvas_point = zoom_point(point) + view_offset_;
  if (tree_graph_box* box = find_box_at(canvas_point, 0)) {
    box->highlighted_ = true;
    tooltip_ = box->tooltip_;
  } else {
    tooltip_ = tooltip_text_;
  }
  // Drops the picture that a link drag may have left.
  texture_.reset();
  // Tested after the box, so the slot's tooltip replaces the box's where both are hit.
  if (tree_graph_slot* slot = slot_at(canvas_point)) {
    slot->highlighted_ = true;
    tooltip_ = slot->type_name_ + " " + slot->name_;
  }
}

void tree_graph::on_mouse_leave() {
  container::on_mouse_leave();
  clear_highlights();
  tooltip_.clear();
  texture_.reset();
}

bool tree_graph::on_key(int key, int key_phase) {
  if (container::on_key(key, key_phase)) return true;
  if (key == vk::alt) {
    alt_seen_ = true;
    return false;
  }
  if (key != 'F' && key != 'R') return false;
  // Alt leaves a mark that the next F or R uses up, and that key then goes unhandled.
  if (alt_seen_) {
    alt_seen_ = false;
    return false;
  }
  event e;
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::shortcut_key;
  e.i_value = key;
  const vector2i size = get_size();
  zoom_ = 1.0;
  // Centres the canvas at the closest zoom. This is the whole effect of R, and of F when there are
  // no boxes.
  view_offset_ = (canvas_size_ - size) / 2;
  if (key == 'F' && !boxes_.empty()) {
    vector2i low, high;
    get_bounds(true, low, high);
    // Puts the middle of the bounds in the middle of the widget: bounds from 100 to 500 in a width
    // of 800 give the offset -100.
    view_offset_ = (low + high - size) / 2;
    // Example for a width of 800 and a span of 1400: zoom 1 needs 1560 and has 800, zoom 2 needs
    // 1480 and has 1600, so the loop stops at 2.
    const vector2i span = high - low;
    // Grow the zoom until the boxes fit with a margin of 80 by 28 pixels.
    while (zoom_ < max_zoom && (160.0 / zoom_ + span.x() > size.x() * zoom_ ||
                                56.0 / zoom_ + span.y() > size.y() * zoom_))
      zoom_ += 1.0;
  }
  clamp_view();
  post_event(std::move(e));
  return true;
}

void tree_graph::post_drag_event(int type, const drag_data& drag, const vector2i& point) {
  event e = make_drag_event(type, drag, point);
  if (type == event_type::graph_drag_over) {
    e.b_value = first_drag_over_;
  } else {
    const system::modifier_keys keys = system::get_modifier_keys();
    // Uses the position that the last on_drag_over gave pending_box_. d_data then holds the id of
    // the link to splice, or -1.
    tree_graph_link* splice = !keys.control && keys.shift ? find_splice_link(pending_box_) : nullptr;
    e.c_data = -1;
    e.d_data = splice ? splice->id_ : -1;
  }
  post_event(std::move(e));
}

void tree_graph::on_drag_over(const drag_data& drag, const vector2i& point) {
  const vector2i canvas_point = zoom_point(point) + view_offset_;
  item::on_drag_over(drag, canvas_point);
  // The base class has been told by now, but other sources get no event and no pending box.
  if (!has_id(drop_ids_, drag.source_id)) return;
  drop_position_ = canvas_point;
  post_drag_event(event_type::graph_drag_over, drag, canvas_point);
  // Cleared after the event is posted, so only the first event of a visit carries b_value true.
  first_drag_over_ = false;
  pending_box_.visible_ = true;
  pending_box_.position_ = canvas_point;
  clear_splice_candidates();
  const system::modifier_keys keys = system::get_modifier_keys();
  if (!keys.control && keys.shift) mark_splice_candidate(pending_box_);
}

// Also ends each drop, accepted or not, so the next drag starts again with first_drag_over_ set.
void tree_graph::on_drag_leave() {
  drop_highlight_ = false;
  clear_splice_candidates();
  pending_box_.visible_ = false;
  first_drag_over_ = true;
}

void tree_graph::on_drop(const drag_data& drag, const vector2i& point) {
  const vector2i canvas_point = zoom_point(point) + view_offset_;
  if (has_id(drop_ids_, drag.source_id)) {
    drop_position_ = canvas_point;
    post_drag_event(event_type::drop, drag, canvas_point);
  }
  on_drag_leave();
}

}  // namespace oxel::oglui
