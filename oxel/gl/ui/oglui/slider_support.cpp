#include <cmath>
#include <iomanip>
#include <sstream>

#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_internal.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/system_tools.h"

namespace oxel::oglui::detail {

void hide_slider_cursor() { win32::system_tools::get_instance()->hide_cursor(); }

void show_slider_cursor() { win32::system_tools::get_instance()->show_cursor(); }

void move_cursor_to(const vector2i& point, bool zoomable) {
  const oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const vector2i surface = zoomable ? ui->to_window_position(point) : ui->to_unzoomed_window_position(point);
  const vector2i window = surface + ui->get_surface_origin();
  // The toolkit draws into the application's first window.
  const auto& windows = gl::gl_window_manager::get_windows();
  platform::os::window_handle handle = windows.empty() ? nullptr : windows.front()->get_handle();
  win32::system_tools::get_instance()->set_cursor_position_in_window(window.x(), window.y(), handle);
}

std::string fixed_text(double value, int precision) {
  std::ostringstream out;
  out << std::fixed;
  if (precision >= 0) out << std::setprecision(precision);
  out << value;
  return out.str();
}

bool read_number(const std::string& text, double& value) {
  std::istringstream in(text);
  double read = 0.0;
  if (!(in >> read) || !std::isfinite(read)) return false;
  in >> std::ws;
  if (!in.eof()) return false;
  value = read;
  return true;
}

int filled_pixels(double value, double min_value, double max_value, int length) {
  if (value >= max_value || max_value <= min_value) return length;
  const double fraction = (value - min_value) / (max_value - min_value);
  if (!(fraction > 0.0)) return 0;
  const double pixels = std::trunc(fraction * length);
  return pixels >= length ? length : static_cast<int>(pixels);
}

}  // namespace oxel::oglui::detail
