#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {

// The kinds of toolkit event, stored in `event::event_type`.
struct event_type {
  enum value : int {
    button_pressed = 0,
    mouse_down = 1,
    mouse_up = 2,
    mouse_move = 3,
    mouse_motion = 4,
    mouse_double_click = 5,
    shortcut_key = 6,
    rename = 7,
    move = 8,
    resize = 9,
    drop = 10,
    wave = 11,
    value_changed = 12,
    selection_changed = 13,
    selection_moved = 14,
    delete_selection = 16,
    multiple_selection = 17,
    close = 18,
    minimize = 19,
    restore = 20,
    info = 21,
    show = 22,
    hide = 23,
    menu = 24,
    focus_lost = 25,
    zoom = 26,
    enter_text = 27,
    copy = 28,
    paste = 29,
    message_box = 30,
    value_request = 31,
    connection = 32,
    auto_value = 33,
    drag_start = 34,
    graph_drag_over = 35,
    fit_request = 37,
    column_command = 38,
    pointer_enter = 39,
    pointer_leave = 40,
    fold = 42,
  };
};

// Which value field the sender meant, stored in `event::value_type`.
struct value_type {
  enum value : int { none = 0, real = 1, integer = 2, boolean = 3 };
};

// Ctrl, Alt and Shift as they were when an item posted an event.
struct key_modifiers_state {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;

  bool operator==(const key_modifiers_state&) const = default;

  // Writes one `<kms>` record.
  static std::ostream& write(std::ostream& out, const key_modifiers_state& state);
  // Reads one `<kms>` record; leaves the stream and the record alone when none starts here.
  static std::istream& read(std::istream& in, key_modifiers_state& state);
};

// The toolkit's one message: what an item reports, what undo and redo replay,
// what remote control and cue lists carry. A value; it owns its undo and redo
// sub-events, which copies duplicate.
struct event {
  event() = default;
  // A real value of 0.
  event(int type, int id);
  event(int type, int id, int value);
  event(int type, int id, double value);
  event(int type, int id, bool value);
  event(const event& other);
  event& operator=(const event& other);
  event(event&& other) noexcept = default;
  event& operator=(event&& other) noexcept = default;
  ~event() = default;

  // Writes the `<oglui_event>` element, sub-events only when both are present.
  static std::ostream& write(std::ostream& out, const event& e);
  // Reads one `<oglui_event>` element; when the stream does not start with
  // one, nothing is read and the event keeps its value.
  static std::istream& read(std::istream& in, event& e);

  // Item type id of the sender.
  std::int32_t type = 0;
  std::int32_t event_type = -1;
  std::string event_name;
  std::int32_t id = -1;
  std::string string_id;
  std::int32_t caller_id = -1;
  std::string caller_string_id;
  std::int32_t value_type = 0;
  double d_value = 0.0;
  std::int32_t i_value = 0;
  bool b_value = false;
  std::string s_value;
  std::vector<std::int32_t> l_value;
  std::vector<std::int32_t> l_value_ids;
  bool external_trigger = false;
  bool cue_trigger = false;
  bool remote_event = false;
  bool need_remote_update = false;
  double a_data = -1.0;
  double b_data = -1.0;
  double c_data = -1.0;
  double d_data = -1.0;
  std::string s_data;
  std::int32_t mouse_state = -1;
  oglui::key_modifiers_state key_modifiers_state;
  bool network_event = false;
  std::unique_ptr<event> undo_event;
  std::unique_ptr<event> redo_event;
};

// The raw pointer message the interface builds for every window mouse message.
struct mouse_event {
  mouse_event() = default;
  mouse_event(int x, int y, int width, int height, int button, int state, int item_id,
              std::string string_id, bool ctrl_down, bool alt_down, bool shift_down);

  bool operator==(const mouse_event&) const = default;

  std::string string_id;
  std::int32_t viewport[4] = {0, 0, 0, 0};
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The interface's surface size.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // -1 for motion.
  std::int32_t button = -1;
  std::int32_t state = 0;
  std::int32_t item_id = 0;
  bool ctrl_down = false;
  bool alt_down = false;
  bool shift_down = false;
  // Set by the application on pointer events that happened in another view
  // than the item they reach: the show's output view, or a view of the scene
  // handed to the 3D editor's view, which then does not pick at the pointer
  // (not recorded with the event).
  bool output_view = false;
};

// The `<mouse_data>` text form of a mouse event, as input recordings keep it.
std::ostream& write_mouse_data(std::ostream& out, const mouse_event& e);
// Reads one `<mouse_data>` element; leaves the stream and the event alone when none starts here.
std::istream& read_mouse_data(std::istream& in, mouse_event& e);

}  // namespace oxel::oglui

namespace oxel::mapping {

// The display name of an event type; "Invalid Event Type" for a value without one.
std::string get_event_type_name(int type);

}  // namespace oxel::mapping
