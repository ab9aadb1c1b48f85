// The entries of a menu: construction, label layout and the events they post.
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"

#include <algorithm>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Room around the label alone, and around the label beside a shortcut text.
constexpr int label_padding = 8;
constexpr int shortcut_padding = 40;
// The elided label keeps this far from the entry's right edge.
constexpr int elide_margin = 4;

event make_entry_event(const item& entry, int type, int kind, int caller_id,
                       const std::string& caller_string_id) {
  event e;
  e.type = type;
  e.event_type = kind;
  e.id = entry.get_id();
  e.string_id = entry.get_string_id();
  // The caller goes out twice, in the `caller_` fields and in `i_value` and `s_value`;
  // `post_menu_event` fills its event the same way.
  e.i_value = caller_id;
  e.caller_id = caller_id;
  e.s_value = caller_string_id;
  e.caller_string_id = caller_string_id;
  return e;
}

}  // namespace

menu_entry::menu_entry(const std::string& label, int id) : item(label, id) {
  pointer_target_ = false;
  const std::vector<key_shortcut> bindings =
      singleton<oglui_interface>::get_instance()->get_key_shortcuts(id);
  // Goes through the setter so the text is measured and the entry laid out with it; without a
  // binding the shortcut text stays empty.
  if (!bindings.empty()) set_shortcut_text(bindings.front().to_string());
}

void menu_entry::set_shortcut_text(const std::string& text) {
  shortcut_text_ = text;
  shortcut_text_size_ = vector2i(measure_text(text), line_height());
  update_layout();
}

void menu_entry::update_layout() {
  // The call to the parent's layout below can come back to this entry; the flag ends such a nested
  // call at once instead of recursing.
  if (updating_) return;
  updating_ = true;
  displayed_label_ = label_;
  int label_width = measure_text(label_);
  if (auto_size_) {
    // A label 60 wide gives 60 + 8 = 68 alone, and 60 + 30 + 40 = 130 beside a shortcut text 30
    // wide.
    int width = shortcut_text_.empty() ? label_width + label_padding
                                       : label_width + shortcut_text_size_.x() + shortcut_padding;
    if (keeps_default_width()) width = std::max(width, default_item_width);
    // `std::clamp` needs its lower bound to be no greater than its upper one, so a maximum below
    // the minimum is raised to it.
    size_.x() = std::clamp(width, min_size_.x(), std::max(min_size_.x(), max_size_.x()));
  }
  const int dots = measure_text("...");
  const int room = size_.x() - elide_margin;
  // Not even the dots fit, so the entry shows no label at all.
  if (dots >= room) {
    displayed_label_.clear();
    label_width = 0;
  } else if (label_width >= room) {
    // Cut until text and dots together stay under the room: in an entry 100 wide the room is 96,
    // so with dots 9 wide the text may take at most 86. An auto-sized entry gets here only when
    // its maximum holds it narrower than its label needs, since the padding of 8 exceeds the
    // margin of 4.
    std::string shortened = label_;
    while (!shortened.empty() && measure_text(shortened) + dots >= room) shortened.pop_back();
    label_width = measure_text(shortened) + dots;
    displayed_label_ = shortened + "...";
  }
  label_size_ = vector2i(label_width, line_height());
  if (parent_) parent_->update_layout();
  updating_ = false;
}

// An entry type that does not override this posts nothing when activated.
void menu_entry::activate(int caller_id, const std::string& caller_string_id) {
  (void)caller_id;
  (void)caller_string_id;
}

menu_button::menu_button(const std::string& label, int id) : menu_entry(label, id) {}

int menu_button::get_type() const { return type_menu_button; }

void menu_button::activate(int caller_id, const std::string& caller_string_id) {
  post_event(make_entry_event(*this, type_menu_button, event_type::button_pressed, caller_id,
                              caller_string_id));
}

menu_toggle::menu_toggle(const std::string& label, int id, bool value)
    : menu_entry(label, id), value_(value) {}

int menu_toggle::get_type() const { return type_menu_toggle; }

void menu_toggle::activate(int caller_id, const std::string& caller_string_id) {
  event e = make_entry_event(*this, type_menu_toggle, event_type::value_changed, caller_id,
                             caller_string_id);
  // The state goes out as it stands: `contextual_menu::on_mouse` inverts it before calling here,
  // so listeners receive the new value.
  e.b_value = value_;
  post_event(std::move(e));
}

sub_menu_button::sub_menu_button(const std::string& label, int id) : menu_toggle(label, id, false) {}

int sub_menu_button::get_type() const { return type_sub_menu_button; }

void sub_menu_button::post_value_changed() {
  event e;
  e.type = type_sub_menu_button;
  e.event_type = event_type::value_changed;
  // `insert_item` creates these entries with `invalid_id`, so the index is what tells them apart.
  e.id = index_;
  e.string_id = str_id_;
  e.b_value = value_;
  post_event(std::move(e));
}

}  // namespace oxel::oglui
