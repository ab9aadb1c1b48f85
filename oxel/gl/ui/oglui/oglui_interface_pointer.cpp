// The window's pointer messages: pointer state, hover, and which item gets each message.
#include <cstdlib>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_input_internal.h"
#include "oxel/system/keyboard.h"
#include "oxel/system/win32/system_tools.h"
#include "oxel/timing/clock.h"

namespace oxel::oglui {
namespace {


void read_modifiers(mouse_state& mouse) {
  const system::modifier_keys keys = system::get_modifier_keys();
  mouse.ctrl = keys.control;
  mouse.alt = keys.alt;
  mouse.shift = keys.shift;
}

}  // namespace

vector2i oglui_interface::take_pointer(int x, int y) {
  const vector2i raw = vector2i(x, y) - surface_origin_;
  const vector2i p = screen_to_ui(raw);
  if (std::abs(p.x() - mouse_.pointer.x()) > 1 || std::abs(p.y() - mouse_.pointer.y()) > 1) {
    tooltip_time_ = static_cast<double>(timing::get_system_time_ms());
    tooltip_shown_ = false;
  }
  unzoomed_pointer_ = screen_to_unzoomed(raw);
  mouse_.pointer = p;
  update_pass_through();
  return raw;
}

vector2i oglui_interface::local_pointer(const item& it) const {
  return (it.is_zoomable() ? mouse_.pointer : unzoomed_pointer_) - it.get_absolute_position();
}

void oglui_interface::update_hover(item* found) {
  item* hovered = found && found->is_enabled() ? found : nullptr;
  // The hovered item is told it lost the hover also when it became disabled
  // under the pointer, so that it is not left drawn as hovered.
  if (hover_item_ && hover_item_ != hovered) hover_item_->on_mouse_leave();
  hover_item_ = hovered;
  if (hovered) hovered->on_mouse_enter(local_pointer(*hovered));
}

void oglui_interface::set_local_positions(item& it) {
  if (!it.is_zoomable()) {
    // Items outside the view transform read unzoomed positions for the rest of the message.
    mouse_.press = unzoomed_press_;
    mouse_.pointer = unzoomed_pointer_;
  }
  const vector2i origin = it.get_absolute_position();
  mouse_.press_local = mouse_.press - origin;
  mouse_.pointer_local = mouse_.pointer - origin;
}

oglui_interface::walk_result oglui_interface::focus_walk(item* start) {
  walk_result walk;
  for (item* it = start; it; it = it->get_parent()) {
    bool consumed = false;
    if (it->is_enabled()) {
      set_local_positions(*it);
      consumed = it->on_mouse(mouse_);
      walk.consumed = consumed;
    }
    if (!it->forward_mouse_to_parent_) {
      walk.stopped_at = it;
      walk.stopped_consumed = consumed;
      break;
    }
  }
  return walk;
}

void oglui_interface::on_mouse_move(int x, int y) {
  detail::check_input_thread();
  tooltip_forced_ = false;
  read_modifiers(mouse_);
  // Widgets that follow the pointer measure each motion from the state before it.
  previous_mouse_ = mouse_;
  mouse_listeners_.call(make_mouse_event(x, y, -1, mouse_action::move));
  take_pointer(x, y);
  mouse_.state = mouse_action::move;
  update_hover(find_item_at_pointer(item_query(), false));
  deliver_events();
}

bool oglui_interface::on_mouse_button(int x, int y, int button, int action) {
  detail::check_input_thread();
  tooltip_forced_ = false;
  read_modifiers(mouse_);
  previous_mouse_ = mouse_;
  mouse_listeners_.call(make_mouse_event(x, y, button, action));
  const vector2i raw = take_pointer(x, y);
  const vector2i p = mouse_.pointer;
  const bool wheel_action = action == mouse_action::wheel_forward || action == mouse_action::wheel_backward;
  const int b = button >= 0 && !wheel_action ? button : mouse_.button;
  // While a button is held (from its press or double click, through its
  // drag, until its release), the messages of any other button are ignored.
  // A wheel turn holds no button: a press right after one is never dropped.
  const bool held = mouse_.state == mouse_action::press || mouse_.state == mouse_action::double_click ||
                    mouse_.state == mouse_action::drag;
  if (held && b != mouse_.button) return false;
  mouse_.button = b;
  switch (action) {
    case mouse_action::press:
      mouse_.state = mouse_action::press;
      mouse_.press = p;
      unzoomed_press_ = screen_to_unzoomed(raw);
      raw_press_ = raw;
      break;
    case mouse_action::double_click:
      mouse_.state = mouse_action::double_click;
      mouse_.press = p;
      unzoomed_press_ = screen_to_unzoomed(raw);
      break;
    case mouse_action::release:
    case mouse_action::wheel_forward:
    case mouse_action::wheel_backward:
      mouse_.state = action;
      break;
    case -1:
    case mouse_action::drag:
      mouse_.state = mouse_action::drag;
      break;
    default:
      break;
  }
  if (!ui_visible_) {
    forward_unhandled_mouse(mouse_event(p.x(), p.y(), surface_width_, surface_height_, mouse_.button,
                                        mouse_.state, unclaimed_pointer_id, std::string(), mouse_.ctrl,
                                        mouse_.alt, mouse_.shift));
    return false;
  }
  if (mouse_.state == mouse_action::release) {
    win32::system_tools::get_instance()->show_cursor();
    update_hover(find_item_at_pointer(item_query(), false));
  }
  bool consumed = false;
  if (mouse_.state == mouse_action::wheel_forward || mouse_.state == mouse_action::wheel_backward)
    consumed = wheel_message(raw, p);
  else if (dragging_)
    drag_message();
  else if (navigation_enabled_ && mouse_.alt && mouse_.state == mouse_action::press &&
           (mouse_.button == 1 || mouse_.button == 2)) {
    set_focus_by_id(0);
    set_popup(nullptr);
    reset_menu_tracking();
    saved_pan_ = pan_;
    saved_zoom_ = zoom_;
    navigating_ = true;
    consumed = true;
  } else if (navigating_)
    consumed = navigation_message(raw);
  else
    consumed = ordinary_message();
  deliver_events();
  return consumed;
}

}  // namespace oxel::oglui
