// The combo's entries, its choice and how keys and the wheel change it.
#include "oxel/gl/ui/oglui/combo.h"

#include <algorithm>
#include <cmath>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/ui/oglui/button_confirmation_internal.h"
#include "oxel/gl/ui/oglui/combo_list.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/popup_widget.h"
#include "oxel/singleton.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

// combo_drawing.cpp has its own constant of this value, which decides whether the name is drawn;
// the two must stay equal.
constexpr int combo_style = 3;
namespace vk = platform::window::vk;

// Events come from remote text too: an index that is no int selects nothing.
int to_index(double value) {
  // Casting a double outside the range of int is undefined, so the range is tested first.
  // Fractions are cut toward zero, so 2.9 selects entry 2; NaN, infinities and -2147483648 itself
  // give -1.
  return std::isfinite(value) && value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value)
                                                                                : -1;
}

}  // namespace

// The name survives as the tooltip: the final call empties the label, as there are no entries yet.
// The height comes from the arrow's picture, so the interface and its skin must be there before a
// combo is made.
combo::combo(const std::string& name, int id) : item(name, id) {
  style_ = combo_style;
  tooltip_ = name;
  const skin_texture_size arrow =
      singleton<oglui_interface>::get_instance()->get_skin().get_texture_size(static_cast<skin_style>(arrow_style_));
  set_size(size_.x(), arrow.height);
  set_selected_index(-1);
}

// `popup_`, `dropdown_` and `vertices_` are left out on purpose of this list and start null, so
// the two combos never share a drop-down or a buffer. A new field has to be added here by hand or
// the copy gets its default.
combo::combo(const combo& other)
    : item(other),
      entries_(other.entries_),
      selected_index_(other.selected_index_),
      highlighted_index_(other.highlighted_index_),
      previous_index_(other.previous_index_),
      dropdown_max_height_(other.dropdown_max_height_),
      arrow_style_(other.arrow_style_),
      undo_enabled_(other.undo_enabled_),
      label_alignment_(other.label_alignment_) {
  // The copy draws through geometry of its own, made at its first render.
  initialized_ = false;
}

// Defined here because the header only declares `popup_widget`, and deleting it through the
// unique_ptr needs the full type.
combo::~combo() { close_dropdown(); }

int combo::get_type() const { return type_combo; }

void combo::apply_event(const event& e) {
  // Selects without posting, so applying an undo or redo event does not raise another change.
  // `a_data` holds the index, not the entry's id.
  if (e.id == id_ && e.event_type == event_type::selection_changed) set_selected_index(to_index(e.a_data));
}

combo_list* combo::get_dropdown() { return dropdown_; }

void combo::add_item(const combo_item& entry) {
  entries_.push_back(entry);
  // Selects entry 0, not the new one: if two entries stand without a choice, adding a third
  // chooses the first.
  if (selected_index_ < 0) selected_index_ = 0;
}

void combo::clear() {
  entries_.clear();
  selected_index_ = -1;
}

const combo_item* combo::get_item(int index) const {
  // Gives null for -1 and for an index past the end, which the getters and the event building rely
  // on. The pointer goes stale once entries are added or removed.
  return index >= 0 && index < get_item_count() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

// `set_selected_index` stores any index unchecked, so it is filtered here: with three entries a
// stored 7 reads as -1.
int combo::get_selected_index() const { return get_item(selected_index_) ? selected_index_ : -1; }

int combo::get_selected_id() const {
  const combo_item* chosen = get_item(selected_index_);
  return chosen ? chosen->id : -1;
}

std::string combo::get_selected_name() const {
  const combo_item* chosen = get_item(selected_index_);
  return chosen ? chosen->name : std::string();
}

void combo::set_item_name(int index, const std::string& name) {
  if (index < 0 || index >= get_item_count()) return;
  entries_[static_cast<std::size_t>(index)].name = name;
  if (index == selected_index_) set_label(name);
}

void combo::set_item_id(int index, int id) {
  if (index < 0 || index >= get_item_count()) return;
  entries_[static_cast<std::size_t>(index)].id = id;
}

void combo::remove_item_at(int index) {
  if (index < 0 || index >= get_item_count()) return;
  entries_.erase(entries_.begin() + index);
  // Indices of the entries that follow move back by one; the removed one is gone.
  const auto shift = [index](int& i) {
    if (i == index)
      i = -1;
    else if (i > index)
      --i;
  };
  // Shifted first because both paths below need it. Removing entry 1 turns a previous index of 3
  // into 2.
  shift(previous_index_);
  if (selected_index_ == index) {
    // Also resets the highlight and empties the label, so the shifts below are not needed. A
    // choice that merely moves keeps its label, as its entry is the same.
    set_selected_index(-1);
    return;
  }
  shift(selected_index_);
  shift(highlighted_index_);
}

// Posts nothing and leaves `previous_index_` alone; code that wants an undo step must record the
// old index before calling this.
void combo::set_selected_index(int index) {
  selected_index_ = index;
  highlighted_index_ = index;
  const combo_item* chosen = get_item(index);
  set_label(chosen ? chosen->name : std::string());
}

void combo::set_style(int style) {
  constexpr int box_style = 74;
  constexpr int flat_style = 3;
  if (style == box_style || style == flat_style) {
    const skin_texture_size box =
        singleton<oglui_interface>::get_instance()->get_skin().get_texture_size(static_cast<skin_style>(box_style));
    // A picture with no width or height leaves the size alone, so the box cannot shrink to
    // nothing.
    if (box.width > 0 && box.height > 0) set_size(style == box_style ? box.width : size_.x(), box.height);
  }
  style_ = style;
}

bool combo::set_selected_by_id(int id) {
  // Clearing first means that a failed search ends with no choice and an empty label, not with the
  // old choice. The two searches below work the same way.
  set_selected_index(-1);
  const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const combo_item& c) { return c.id == id; });
  if (found == entries_.end()) return false;
  set_selected_index(static_cast<int>(found - entries_.begin()));
  return true;
}

bool combo::select_by_name(const std::string& text) {
  set_selected_index(-1);
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&text](const combo_item& c) { return c.name == text; });
  if (found == entries_.end()) return false;
  set_selected_index(static_cast<int>(found - entries_.begin()));
  return true;
}

bool combo::select_by_id_and_name(int id, const std::string& text) {
  set_selected_index(-1);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [id, &text](const combo_item& c) { return c.id == id && c.name == text; });
  if (found == entries_.end()) return false;
  set_selected_index(static_cast<int>(found - entries_.begin()));
  return true;
}

void combo::step_selection(bool forward) {
  previous_index_ = selected_index_;
  // The lower bound is applied first, so an empty list ends at 0 - 1 = -1, no choice. With
  // entries, -1 moves to 0 in either direction and the last entry stays put on a forward step.
  const int moved = std::min(std::max(selected_index_ + (forward ? 1 : -1), 0), get_item_count() - 1);
  highlighted_index_ = moved;
  set_selected_index(moved);
}

bool combo::on_key(int key, int key_phase) {
  if (item::on_key(key, key_phase)) return true;
  // Other key phases are refused, so one press moves one entry.
  if (key_phase != key_phases::first_press || style_ != combo_style) return false;
  if (key != vk::down && key != vk::up) return false;
  step_selection(key == vk::down);
  post_selection_changed();
  return true;
}

bool combo::on_mouse(mouse_state& mouse) {
  if (mouse.state == mouse_action::wheel_forward || mouse.state == mouse_action::wheel_backward) {
    if (!wheel_enabled_) return false;
    previous_index_ = selected_index_;
    // Forward (away from the user) goes up the list of entries.
    step_selection(mouse.state == mouse_action::wheel_backward);
    post_selection_changed();
    return true;
  }
  if (mouse.button != 0) return false;
  switch (mouse.state) {
    case mouse_action::press:
      if (popup_)
        close_dropdown();
      else
        open_dropdown();
      // Both indices start from the present choice on each press, so a choice made in the list has
      // the right entry to go back to on undo or "Cancel".
      highlighted_index_ = selected_index_;
      previous_index_ = selected_index_;
      return true;
    case mouse_action::release:
    case mouse_action::drag:
      return true;
    default:
      return false;
  }
}

// `previous_index_` must already hold the choice before the change, as the undo event and the
// "Cancel" event are built from it.
void combo::post_selection_changed() {
  const auto make_change = [this](int index) {
    event e;
    e.type = get_type();
    e.id = id_;
    e.string_id = str_id_;
    e.event_type = event_type::selection_changed;
    const combo_item* entry = get_item(index);
    // An index without an entry still makes a valid event: id -1, an empty name and the index
    // itself in `a_data`.
    e.i_value = entry ? entry->id : -1;
    e.s_value = entry ? entry->name : std::string();
    e.a_data = index;
    return e;
  };
  event change = make_change(selected_index_);
  // For a step from entry 2 to 3, the change and the redo event carry 3 in `a_data` and the undo
  // event carries 2; `apply_event` restores the choice from that number.
  if (undo_enabled_) {
    change.undo_event = std::make_unique<event>(make_change(previous_index_));
    change.redo_event = std::make_unique<event>(make_change(selected_index_));
  }
  if (action_confirmation_) {
    // The application hears of the change only from the box: the chosen
    // entry on "OK", the entry before on "Cancel".
    detail::open_confirmation_box(confirmation_message_, get_absolute_position(), change,
                                  make_change(previous_index_));
    return;
  }
  // Moved because the event owns its undo and redo events through unique_ptr and so cannot be
  // copied member by member.
  post_event(std::move(change));
}

}  // namespace oxel::oglui
