/*
 * Supplies what both sliders need around their values: events, cursor control, number texts and
 * the fill length. The event makers share one helper for the slider's identity and differ only in
 * where they put the value. Cursor calls go to the system tools, with toolkit points first
 * converted to window positions. The number and fill functions work on their arguments alone, so
 * they can be called in any order.
 */
#include <cmath>
#include <iomanip>
#include <sstream>

#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_internal.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "oxel/system/win32/system_tools.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui::detail {
namespace {

// Fills in what both kinds of value event have in common; the callers add just the payload.
event value_event_of(const item& slider) {
  event e;
  e.type = slider.get_type();
  e.id = slider.get_id();
  e.string_id = slider.get_string_id();
  e.event_type = event_type::value_changed;
  return e;
}

}  // namespace

event make_value_event(const item& slider, double value) {
  event e = value_event_of(slider);
  e.d_value = value;
  return e;
}

event make_value_event(const item& slider, const vector2d& value) {
  event e = value_event_of(slider);
  e.a_data = value.x();
  e.b_data = value.y();
  return e;
}

void hide_slider_cursor() { win32::system_tools::get_instance()->hide_cursor(); }

void show_slider_cursor() { win32::system_tools::get_instance()->show_cursor(); }

// Converts in two steps: from the toolkit point to the drawing surface, with or without the zoom,
// then by the surface's origin to the window. The flag must match the item, or the pointer lands
// off target whenever the two conversions differ.
void move_cursor_to(const vector2i& point, bool zoomable) {
  const oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const vector2i surface = zoomable ? ui->to_window_position(point) : ui->to_unzoomed_window_position(point);
  const vector2i window = surface + ui->get_surface_origin();
  // The toolkit draws into the application's first window.
  const auto& windows = gl::gl_window_manager::get_windows();
  platform::os::window_handle handle = windows.empty() ? nullptr : windows.front()->get_handle();
  win32::system_tools::get_instance()->set_cursor_position_in_window(window.x(), window.y(), handle);
}

bool asks_for_value_editor(int key, int key_phase, bool editable) {
  // Key, phase and permission are checked first, so the modifier keys are queried only for a first
  // F2 press on an editable slider.
  if (key != platform::window::vk::f2 || key_phase != key_phases::first_press || !editable) return false;
  const system::modifier_keys keys = system::get_modifier_keys();
  return !keys.control && !keys.alt && !keys.shift;
}

std::string fixed_text(double value, int precision) {
  std::ostringstream out;
  out << std::fixed;
  if (precision >= 0) out << std::setprecision(precision);
  out << value;
  return out.str();
}

// Parses into a local and assigns at the end, which is what leaves the caller's value alone on
// failure.
bool read_number(const std::string& text, double& value) {
  std::istringstream in(text);
  double read = 0.0;
  if (!(in >> read) || !std::isfinite(read)) return false;
  in >> std::ws;
  // Anything left after the blanks refuses the text: "12 " gives 12, while "12 a" fails here
  // although its number was read.
  if (!in.eof()) return false;
  value = read;
  return true;
}

int filled_pixels(double value, double min_value, double max_value, int length) {
  // Dealing with an empty or reversed range here also keeps the division below from having a zero
  // divisor.
  if (value >= max_value || max_value <= min_value) return length;
  const double fraction = (value - min_value) / (max_value - min_value);
  // Written as a negation so that a NaN fraction gives 0 as well, instead of reaching the integer
  // cast.
  if (!(fraction > 0.0)) return 0;
  // A value of 25 in 0 to 100 over 118 pixels gives 29.5, cut to 29.
  const double pixels = std::trunc(fraction * length);
  return pixels >= length ? length : static_cast<int>(pixels);
}

}  // namespace oxel::oglui::detail
