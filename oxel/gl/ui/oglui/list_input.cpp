// Selection of list rows by pointer and keys.
#include <algorithm>
#include <cstdlib>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_internal.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

constexpr int mode_none = 0;
constexpr int mode_multiple = 2;
namespace vk = platform::window::vk;

}  // namespace

// The row comes from the interface's focus item, not from the pointer position, and stays -1 when
// the focus is not on a list item of this list. The container gets the message first and may use
// it up.
bool list::on_mouse(mouse_state& mouse) {
  if (container::on_mouse(mouse)) return true;
  detail::list_pointer_flags& flags = detail::shared_list_pointer_flags();
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const item* focus = ui->get_focus_item();
  int row = -1;
  if (focus && focus->get_kind() == kind_item && focus->get_type() == type_list_item &&
      focus->get_parent() && focus->get_parent()->get_parent() == this) {
    const auto* lit = static_cast<const list_item*>(focus);
    // A press that began on the row's icon belongs to the item, so it neither selects the row nor
    // starts a drag.
    if (lit->is_icon_press_active()) return true;
    row = lit->get_row_index();
  }

  switch (mouse.state) {
    case mouse_action::double_click:
      flags.clear();
      if (row != -1) post_list_event(event_type::mouse_double_click);
      return true;
    case mouse_action::press: {
      flags.clear();
      if (row == -1) return true;
      // Without this flag a pointer that was pressed outside the rows could start a drag by
      // moving.
      flags.row_pressed = true;
      if (selection_mode_ == mode_none) return true;
      if (selection_mode_ == mode_multiple) {
        // A right click inside the selection keeps all of it and only changes which row is
        // current.
        if (mouse.button == mouse_button::right && is_selected(row)) {
          selected_index_ = row;
          return true;
        }
        const bool plain_middle = mouse.button == mouse_button::middle && !mouse.ctrl && !mouse.shift;
        // A press on a selected row may be the start of a drag of the whole selection, so the
        // click is put off until release. A plain middle click is applied at once, since it also
        // selects the row's sub-list.
        if (items_draggable_ && is_selected(row) && !plain_middle) {
          flags.selection_pending = true;
          selected_index_ = row;
          return true;
        }
        apply_multiple_click(row, mouse.ctrl, mouse.shift, mouse.button == mouse_button::middle);
      } else {
        select_item(row);
      }
      post_list_event(event_type::selection_changed);
      return true;
    }
    case mouse_action::release:
      // The postponed click takes effect only if no drag has started, so dragging several rows
      // does not reduce the selection to one.
      if (row != -1 && selection_mode_ == mode_multiple && flags.selection_pending && !flags.drag_started) {
        apply_multiple_click(row, mouse.ctrl, mouse.shift, false);
        post_list_event(event_type::selection_changed);
      }
      flags.clear();
      return true;
    case mouse_action::drag:
      // The pointer must move more than 2 units on one axis: an offset of (2, 2) is still a click,
      // (3, 0) is a drag.
      if (items_draggable_ && flags.row_pressed &&
          (std::abs(mouse.pointer.x() - mouse.press.x()) > 2 ||
           std::abs(mouse.pointer.y() - mouse.press.y()) > 2)) {
        drag_data drag;
        drag.source_id = id_;
        drag.source_string_id = str_id_;
        const list_item* current = get_list_item(selected_index_);
        drag.kind_id = current ? current->get_custom_id() : -1;
        if (current) drag.kind = current->get_string_id();
        std::string labels;
        for (const int index : selected_indices_) {
          const list_item* it = get_list_item(index);
          // The joined labels serve as the kind when the current row has no string id. They are
          // assigned after the loop because the loop itself tests whether kind is empty.
          if (drag.kind.empty() && it) labels += (labels.empty() ? "" : "|") + it->get_label();
          drag.values.push_back(it ? index : -1);
          drag.value_ids.push_back(it ? it->get_custom_id() : -1);
        }
        if (drag.kind.empty()) drag.kind = labels;
        // is_internal_drag compares this pointer with the receiving list to recognise its own
        // rows.
        drag.source_item = this;
        drag.icon_style = selected_indices_.size() < 2 ? 65 : 66;
        ui->start_drag(drag);
        flags.drag_started = true;
      }
      return false;
    default:
      return false;
  }
}

// Control alone toggles one row and moves the anchor there. Shift, with or without Control,
// selects from the anchor to the row, deselects the rest and leaves the anchor: with anchor 2, a
// click on 5 selects 2 to 5, and a later click on 1 selects 1 to 2.
void list::apply_multiple_click(int row, bool ctrl, bool shift, bool with_descendants) {
  if (ctrl && !shift) {
    selected_index_ = row;
    anchor_index_ = row;
    if (is_selected(row))
      remove_from_selection(row);
    else
      add_to_selection(row);
  } else if (shift) {
    const int low = std::min(anchor_index_, row);
    const int high = std::max(anchor_index_, row);
    for (int i = 0; i < get_item_count(); ++i) {
      if (i >= low && i <= high)
        add_to_selection(i);
      else if (is_selected(i))
        remove_from_selection(i);
    }
    selected_index_ = row;
  } else {
    select_item(row);
    // A plain middle click on a row takes its whole sub-list into the selection, including rows
    // that are folded away.
    if (with_descendants)
      for (const list_item* below : get_descendants(get_list_item(row))) add_to_selection(below->get_row_index());
  }
}

bool list::on_key(int key, int key_phase) {
  if (container::on_key(key, key_phase)) return true;
  if (key_phase != key_phases::first_press) return false;
  const system::modifier_keys keys = system::get_modifier_keys();
  const bool no_modifier = !keys.control && !keys.alt && !keys.shift;
  if (arrow_keys_enabled_ && (key == vk::up || key == vk::down) && no_modifier) {
    const int step = key == vk::up ? -1 : 1;
    int target = -1;
    // Hidden rows are stepped over. With no current row, down starts at row 0, while up starts at
    // -2 and finds nothing. At either end the key is still used up but the selection stays.
    for (int i = selected_index_ + step; i >= 0 && i < get_item_count(); i += step)
      if (items_[static_cast<std::size_t>(i)]->is_visible()) {
        target = i;
        break;
      }
    if (target == -1) return true;
    select_item(target);
    focus_selected_item();
    post_list_event(event_type::selection_changed);
    if (vertical_scroll_active_) scroll_to_row(target, key == vk::up);
    return true;
  }
  if (key == 'A' && keys.control && !keys.alt && !keys.shift && selection_mode_ == mode_multiple) {
    select_all();
    post_list_event(event_type::selection_changed);
    return true;
  }
  return false;
}

// Scrolls just far enough to bring the row inside, checking only the edge in the direction of
// travel. With a range of 300, value 0.5 and a row at y 100, top is -50; for a limit of 20 the
// value drops by 70/300, which puts the row's top at 20.
void list::scroll_to_row(int index, bool upwards) {
  const double range = content_size_.y() - size_.y();
  // Content that fits has nothing to scroll, and the range is a divisor below.
  if (range <= 0.0) return;
  const item* row = items_[static_cast<std::size_t>(index)];
  double value = vertical_scroll_bar_.get_value();
  const int top = row->get_position().y() - static_cast<int>(range * value);
  if (upwards) {
    const int limit = margin_ + get_bar_size().y();
    if (top < limit) value += (top - limit) / range;
  } else {
    const int bottom = top + row->get_height();
    int limit = size_.y() - margin_;
    // A visible horizontal bar covers the bottom of the list, so the row has to end above it.
    if (horizontal_scroll_active_) limit -= horizontal_scroll_bar_.get_height() + 2;
    if (bottom > limit) value += (bottom - limit) / range;
  }
  value = std::clamp(value, vertical_scroll_bar_.get_min_value(), vertical_scroll_bar_.get_max_value());
  set_vertical_scroll(value);
}

}  // namespace oxel::oglui
