// The names under which the I/O mapping shows each kind of toolkit event.
#include "oxel/gl/ui/oglui/event.h"

namespace oxel::mapping {

// Takes a plain int, so values outside the enum may be passed, such as the -1 that
// `event::event_type` starts with. Value 12, for example, gives "Value Changed Event".
std::string get_event_type_name(int type) {
  using oglui::event_type;
  // Because the switch is over an int, the compiler does not point out enumerators without a case.
  // A kind added to `event_type` shows the default text until it gets a line here.
  switch (type) {
    case event_type::button_pressed: return "Button Pressed Event";
    case event_type::mouse_down: return "Mouse Down Event";
    case event_type::mouse_up: return "Mouse Up Event";
    case event_type::mouse_move: return "Mouse Move Event";
    case event_type::mouse_motion: return "Mouse Motion Event";
    case event_type::mouse_double_click: return "Mouse Double Click Event";
    case event_type::shortcut_key: return "Shortcut Key Event";
    case event_type::rename: return "Rename Event";
    case event_type::move: return "Move Event";
    case event_type::resize: return "Resize Event";
    case event_type::drop: return "Drop Event";
    case event_type::wave: return "Wave Event";
    case event_type::value_changed: return "Value Changed Event";
    case event_type::selection_changed: return "Selection Changed Event";
    case event_type::selection_moved: return "Selection Moved Event";
    // The enum has no 15: selection_moved is 14 and this one is 16, so 15 falls to the default.
    case event_type::delete_selection: return "Delete Selection Event";
    case event_type::multiple_selection: return "Multiple Selection Event";
    case event_type::close: return "Close Event";
    case event_type::minimize: return "Minimize Event";
    case event_type::restore: return "Restore Event";
    case event_type::info: return "Info Event";
    case event_type::show: return "Show Event";
    case event_type::hide: return "Hide Event";
    case event_type::menu: return "Menu Event";
    case event_type::focus_lost: return "Focus Lost Event";
    case event_type::zoom: return "Zoom Event";
    case event_type::enter_text: return "Enter Text Event";
    case event_type::copy: return "Copy Event";
    case event_type::paste: return "Paste Event";
    case event_type::message_box: return "Message Box Event";
    case event_type::value_request: return "Value Request Event";
    case event_type::connection: return "Connection Event";
    case event_type::auto_value: return "Auto Value Event";
    // The cases jump from 33 to 42. The kinds between them, drag_start to pointer_leave, have no
    // name here and share the default text.
    case event_type::fold: return "Fold Event";
    // Returned as ordinary text, so a caller can show it without testing for failure first.
    default: return "Invalid Event Type";
  }
}

}  // namespace oxel::mapping
