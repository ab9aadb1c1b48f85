// The modal message box: its content, its buttons and how it answers.
#include "oxel/gl/ui/oglui/message_box.h"

#include <utility>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

constexpr int box_margin = 10;
constexpr int box_spacing = 10;

}  // namespace

message_box_button::message_box_button(std::string label_p, int value_p, const oglui::event& event_p,
                                       int key_p)
    : label(std::move(label_p)), value(value_p), event(event_p), key(key_p) {}

// Sets only the window's own look: buttons_ keeps its default entries with empty labels and no row
// is built. An owner using this constructor fills in the buttons and calls build_content, or adds
// items itself.
message_box::message_box(const std::string& title, int id, const vector2i& position, bool blocks_shortcuts)
    : widget(title, id, true, true, false, position), title_(title), blocks_shortcuts_(blocks_shortcuts) {
  margin_ = box_margin;
  spacing_ = box_spacing;
  minimize_button_ = false;
  restore();
  close_button_ = false;
  close_button_style_ = 12;
  update_layout();
}

// The shorter constructors pad the missing buttons with default ones. Their labels are empty, so
// build_content makes no push button for them, and their key of -1 never matches in on_key.
message_box::message_box(const std::string& title, const std::string& message, int id,
                         const vector2i& position, bool blocks_shortcuts, const message_box_button& button_1,
                         item* content)
    : message_box(title, message, id, position, blocks_shortcuts, button_1, message_box_button(),
                  message_box_button(), message_box_button(), content) {}

message_box::message_box(const std::string& title, const std::string& message, int id,
                         const vector2i& position, bool blocks_shortcuts, const message_box_button& button_1,
                         const message_box_button& button_2, item* content)
    : message_box(title, message, id, position, blocks_shortcuts, button_1, button_2, message_box_button(),
                  message_box_button(), content) {}

message_box::message_box(const std::string& title, const std::string& message, int id,
                         const vector2i& position, bool blocks_shortcuts, const message_box_button& button_1,
                         const message_box_button& button_2, const message_box_button& button_3,
                         item* content)
    : message_box(title, message, id, position, blocks_shortcuts, button_1, button_2, button_3,
                  message_box_button(), content) {}

message_box::message_box(const std::string& title, const std::string& message, int id,
                         const vector2i& position, bool blocks_shortcuts, const message_box_button& button_1,
                         const message_box_button& button_2, const message_box_button& button_3,
                         const message_box_button& button_4, item* content)
    : message_box(title, id, position, blocks_shortcuts) {
  // The message, the content and the buttons must be stored before build_content runs, since it
  // reads all three from the fields.
  message_ = message;
  content_ = content;
  buttons_ = {button_1, button_2, button_3, button_4};
  build_content();
}

message_box::~message_box() {
  // Runs before the base class destructor, so the content has already left the list of children
  // when the base part of the box is torn down.
  if (content_) {
    // Its destructor takes it out of the children.
    delete content_;
    content_ = nullptr;
  }
}

int message_box::get_type() const { return type_message_box; }

// Takes an index from 0 to 3, which is not checked. The button's own event goes out first and the
// result second, so a listener hears the specific event before the general answer. The accept
// button of a confirmation box, for example, posts its button_pressed event and then a result with
// the value 1.
void message_box::choose(int index) {
  // A second click or key press between the answer and the removal of the box ends here, so each
  // box posts one result at most.
  if (!open_) return;
  const message_box_button& b = buttons_[static_cast<std::size_t>(index)];
  if (b.has_event()) post_event(b.event);
  post_event(event(type_message_box, id_, b.value));
  open_ = false;
  hide();
}

void message_box::on_button_1(const event& e) {
  (void)e;
  choose(0);
}

void message_box::on_button_2(const event& e) {
  (void)e;
  choose(1);
}

void message_box::on_button_3(const event& e) {
  (void)e;
  choose(2);
}

void message_box::on_button_4(const event& e) {
  (void)e;
  choose(3);
}

// The base class sees each key in every phase, and its answer is returned unless a button matches.
// A button's key chooses it even when the base has already handled that key. The choice goes
// straight to choose, not through on_button_1 to on_button_4, so overriding those in a subclass
// changes clicks but not keys.
bool message_box::on_key(int key, int key_phase) {
  const bool handled = widget::on_key(key, key_phase);
  // Only the first press counts; a key that is held down or let go does not choose a button.
  if (key_phase != key_phases::first_press) return handled;
  for (int i = 0; i < 4; ++i) {
    const int button_key = buttons_[static_cast<std::size_t>(i)].key;
    // The test for -1 keeps a button without a key from matching a key code of -1. When two
    // buttons share a key, the lower index wins because the loop returns at once.
    if (button_key != -1 && button_key == key) {
      choose(i);
      return true;
    }
  }
  return handled;
}

message_box* show_information_box(const std::string& message) {
  auto* box = new message_box("Information Box", message, invalid_id, vector2i(0, 0), true,
                              message_box_button("OK", 0, event(), platform::window::vk::enter));
  singleton<oglui_interface>::get_instance()->push_modal_container(box, true);
  return box;
}

message_box* open_confirmation_box(int item_id, const std::string& string_id, const std::string& message,
                                   int accept_value, int cancel_value, const std::string& accept_label,
                                   const std::string& cancel_label, bool fixed) {
  // This event is the button's own, separate from the result event that choose posts afterwards.
  // With an accept_value of 7, accepting posts i_value 7 here and then a result of 1; cancelling
  // posts cancel_value and then 0.
  event accept;
  accept.event_type = event_type::button_pressed;
  accept.id = item_id;
  accept.string_id = string_id;
  accept.i_value = accept_value;
  accept.b_value = true;
  // Copied only after the type and both ids are set, so the two events differ in i_value and
  // b_value alone.
  event cancel = accept;
  cancel.i_value = cancel_value;
  cancel.b_value = false;
  auto* box = new message_box("Confirmation Box", message, invalid_id, vector2i(0, 0), true,
                              message_box_button(accept_label, 1, accept, platform::window::vk::enter),
                              message_box_button(cancel_label, 0, cancel, platform::window::vk::escape));
  box->set_fixed(fixed);
  singleton<oglui_interface>::get_instance()->push_modal_container(box, true);
  return box;
}

}  // namespace oxel::oglui
