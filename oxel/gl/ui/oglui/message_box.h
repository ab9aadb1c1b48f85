#pragma once

#include <array>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {

// One button of a message box. An empty label means that the button does not exist.
struct message_box_button {
  message_box_button() = default;
  message_box_button(std::string label_p, int value_p, const oglui::event& event_p = oglui::event(),
                     int key_p = -1);

  // Whether choosing the button sends `event` before the result.
  bool has_event() const { return event.event_type != -1 || event.type != 0; }

  std::string label;
  // The result the box reports when this button is chosen.
  int value = 0;
  oglui::event event;
  // Windows virtual-key code that chooses the button; -1 none.
  int key = -1;
};

// The toolkit's modal dialog: a titled window with a message, an optional
// content item and a row of up to four buttons. Choosing a button (by click
// or by its key) sends the button's own event, then a result event of type 20
// with the button's value, and hides the box; the frame then deletes it from
// the modal stack. The caller pushes it with `push_modal_container`.
class message_box : public widget {
 public:
  // An empty box whose owner builds the content and the buttons itself.
  message_box(const std::string& title, int id, const vector2i& position, bool blocks_shortcuts);
  // A box with its message, the caller's content (owned from now on, may be null) and its buttons.
  message_box(const std::string& title, const std::string& message, int id, const vector2i& position,
              bool blocks_shortcuts, const message_box_button& button_1, item* content = nullptr);
  message_box(const std::string& title, const std::string& message, int id, const vector2i& position,
              bool blocks_shortcuts, const message_box_button& button_1,
              const message_box_button& button_2, item* content = nullptr);
  message_box(const std::string& title, const std::string& message, int id, const vector2i& position,
              bool blocks_shortcuts, const message_box_button& button_1,
              const message_box_button& button_2, const message_box_button& button_3,
              item* content = nullptr);
  message_box(const std::string& title, const std::string& message, int id, const vector2i& position,
              bool blocks_shortcuts, const message_box_button& button_1,
              const message_box_button& button_2, const message_box_button& button_3,
              const message_box_button& button_4, item* content = nullptr);
  // Deletes the content item.
  ~message_box() override;

  int get_type() const override;
  // The container's handling first; then a first press of a button's key chooses it.
  bool on_key(int key, int key_phase) override;
  // Choose button 1 to 4; the event argument is not used. A box answers once.
  virtual void on_button_1(const event& e);
  virtual void on_button_2(const event& e);
  virtual void on_button_3(const event& e);
  virtual void on_button_4(const event& e);

  const std::string& get_title() const { return title_; }
  const std::string& get_message() const { return message_; }
  // While this box tops the modal stack, everything below is darkened and
  // only flagged key shortcuts fire.
  bool get_blocks_shortcuts() const { return blocks_shortcuts_; }
  item* get_content() const { return content_; }
  const std::array<message_box_button, 4>& get_buttons() const { return buttons_; }
  bool is_open() const { return open_; }

 protected:
  // The message label, the content and the button row, in this order.
  void build_content();
  void choose(int index);

  std::string title_;
  std::string message_;
  bool blocks_shortcuts_;
  item* content_ = nullptr;
  std::array<message_box_button, 4> buttons_;
  bool open_ = true;
};

// Opens a modal box titled "Information Box" with the message and one "OK"
// button (Enter chooses it), centred on the surface; the frame deletes it once answered.
message_box* show_information_box(const std::string& message);

// Asks the user on the application's behalf: a modal "Confirmation Box" with
// the message, centred, whose first button (Enter) posts the accept event and
// whose second (Escape) the cancel event. Both are clicks (event type 0) of
// the item id and string id; the accept event has i_value `accept_value` and
// b_value true, the cancel event `cancel_value` and false. A fixed box cannot
// be dragged. The interface's modal stack owns the box.
message_box* open_confirmation_box(int item_id, const std::string& string_id, const std::string& message,
                                   int accept_value, int cancel_value, const std::string& accept_label,
                                   const std::string& cancel_label, bool fixed);

}  // namespace oxel::oglui
