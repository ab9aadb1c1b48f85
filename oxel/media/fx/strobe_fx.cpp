/*
 * Delays its input by a number of captures. init_gl fills a deque with empty textures; render
 * recycles the oldest entry for a new capture, puts it at the front, and draws the entry that lies
 * strobe valid frames behind the newest. The delay has to stay below the ring length, so a change
 * of strobe_buffer also moves the upper limit of strobe, in the parameter and on the panel slider.
 */
#include "oxel/media/fx/strobe_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

constexpr int strobe_buffer_id = 3;
constexpr int strobe_id = 4;
constexpr int strobe_rate_id = 5;

}  // namespace

strobe_fx::strobe_fx() : light_fx(get_display_name(), "strobe_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("strobe_buffer", strobe_buffer_id, fx_parameter_type::slider, 10, 1, 150, 10, ""));
  // The member's default of 10 is already set when the body runs, so the first maximum is 9.
  add_parameter(T("strobe", strobe_id, fx_parameter_type::slider, 1, 1, strobe_buffer - 1, 1, ""));
  fx_parameter& rate = add_parameter(T("Frame_Rate", strobe_rate_id, fx_parameter_type::combo, 2997, 1500, 6000, 2997, ""));
  rate.add_item("Frame-rate 15 hz", 1500);
  rate.add_item("Frame-rate 24 hz", 2400);
  rate.add_item("Frame-rate 25 hz", 2500);
  rate.add_item("Frame-rate 29.97 hz", 2997);
  rate.add_item("Frame-rate 30 hz", 3000);
  rate.add_item("Frame-rate 50 hz", 5000);
  rate.add_item("Frame-rate 60 hz", 6000);
}

// New entries are invalid textures that get storage when render reaches them. A negative length
// would make the second loop pop an empty deque; apply_parameters and read bound strobe_buffer to
// its declared 1 to 150.
int strobe_fx::resize_ring() {
  while (static_cast<int>(frames_.size()) < strobe_buffer) frames_.emplace_back();
  while (static_cast<int>(frames_.size()) > strobe_buffer) frames_.pop_back();
  return strobe_buffer;
}

void strobe_fx::update_strobe_maximum() {
  fx_parameter p = get_parameter(strobe_id);
  p.max_value = strobe_buffer - 1;
  set_parameter(strobe_id, p);
}

void strobe_fx::apply_parameters() {
  // The ring length comes from a show or a mapping too: kept to its declared range.
  const fx_parameter& buffer = get_parameter(strobe_buffer_id);
  strobe_buffer = static_cast<int>(detail::bounded(buffer, buffer.value));
  strobe = detail::to_int(get_parameter(strobe_id).value);
  frame_rate = detail::to_int(get_parameter(strobe_rate_id).value);
  update_strobe_maximum();
}

void strobe_fx::store_parameters() {
  set_parameter_value(strobe_buffer_id, strobe_buffer, false);
  set_parameter_value(strobe_id, strobe, false);
  set_parameter_value(strobe_rate_id, frame_rate, false);
}

bool strobe_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool handled = light_fx::on_panel_event(e, changed);
  if (e.id - get_ui_id_base() != strobe_buffer_id) return handled;
  // With strobe at 7, lowering the buffer from 10 to 4 brings strobe to 3, the last index of a
  // ring of 4.
  if (strobe >= strobe_buffer) {
    strobe = strobe_buffer - 1;
    set_parameter_value(strobe_id, strobe, false);
  }
  update_strobe_maximum();
  return handled;
}

void strobe_fx::refresh_panel(oglui::container& panel) {
  light_fx::refresh_panel(panel);
  if (auto* bar = dynamic_cast<oglui::slider*>(panel.find_item(get_ui_id_base() + strobe_id, oglui::type_slider))) {
    bar->set_max_value(strobe_buffer - 1);
    bar->set_value(strobe, false);
  }
}

void strobe_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle input = *input_ptr;
  detail::depth_test_off depth;
  glColor4f(1, 1, 1, 1);
  // A rate of 2997 gives 33.37 ms.
  const double period_ms = 100.0 / std::max(1, frame_rate) * 1000.0;
  const std::int64_t now = timing::get_system_time_ms_64();
  // Two thirds of the period are enough, 22.24 ms at 2997. Renders at 60 Hz come after 16.67 and
  // 33.33 ms, so the second one captures; waiting for the full 33.37 ms would put it off to the
  // third.
  if (!frames_.empty() && static_cast<double>(now - last_capture_ms_) >= period_ms / 3 + period_ms / 3) {
    last_capture_ms_ = now;
    // The ring keeps its length: the oldest texture leaves the back, is redrawn and returns as the
    // newest.
    gl::texture_rectangle frame = frames_.back();
    frames_.pop_back();
    frame.allocate(width, height, GL_RGBA);
    framebuffer_.bind();
    framebuffer_.attach_texture(frame, 0);
    framebuffer_.push_viewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
    detail::draw_full(input);
    framebuffer_.pop_viewport();
    framebuffer_.unbind();
    frames_.push_front(frame);
  }
  // Empty entries do not count. With strobe 1 the picture is the capture before the newest; until
  // strobe + 1 captures exist, nothing is drawn.
  int passed = 0;
  for (gl::texture_rectangle& frame : frames_) {
    if (!frame.is_valid()) continue;
    if (passed == strobe) {
      detail::draw_full(frame);
      return;
    }
    ++passed;
  }
}

void strobe_fx::read(std::istream& in) {
  const std::vector<detail::record_field> fields = {
      {"strobe_buffer", [this](std::istream& s) { s >> strobe_buffer; }},
      {"strobe", [this](std::istream& s) { s >> strobe; }},
      {"frame_rate", [this](std::istream& s) { s >> frame_rate; }},
  };
  if (!detail::read_record(in, get_class_name(), fields)) return;
  // Bounded first, because the maximum of strobe and the stored parameter are both taken from this
  // member.
  strobe_buffer = static_cast<int>(detail::bounded(get_parameter(strobe_buffer_id), strobe_buffer));
  update_strobe_maximum();
  store_parameters();
}

void strobe_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<strobe_buffer> " << strobe_buffer << " </strobe_buffer> ";
  out << "<strobe> " << strobe << " </strobe> ";
  out << "<frame_rate> " << frame_rate << " </frame_rate> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx
