/*
 * Passes its first input through to the output and, while a recording runs, reads the drawn pixels
 * back and hands them to an encoder as frames of a clip. A slot button starts a recording or stops
 * the running one; render takes a frame when one is due. Reaching the set length, a new output
 * size or an encoder failure ends the clip through stop_recording, which closes it and resets the
 * state. Frame rate and length exist both as members and as parameters, kept in step by
 * apply_parameters and store_parameters.
 */
#include "oxel/media/fx/vci_recorder_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <iostream>

#include "oxel/gl/texture_readback.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/recorder_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

constexpr int style_recording_here = 17;
constexpr int style_recording_elsewhere = 18;
constexpr int style_idle = 15;

}  // namespace

vci_recorder_fx::vci_recorder_fx() : light_fx(get_display_name(), "vci_recorder_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("length", length_id, fx_parameter_type::slider, 200, 0, 18000, 200, ""));
  fx_parameter& rate = add_parameter(T("Frame_Rate", frame_rate_id, fx_parameter_type::combo, 2997, 2400, 6000, 2997, ""));
  detail::add_frame_rate_items(rate, false);
  add_parameter(T("progress", progress_id, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  // Slot n gets the id first_record_id + n - 1. The ids must stay consecutive, as on_panel_event
  // turns them back into slots by subtraction.
  for (int n = 1; n <= detail::recorder_slot_count; ++n)
    add_parameter(T("record_" + std::to_string(n), first_record_id + n - 1, fx_parameter_type::button, 0, 0, 1, 0, ""));
}

// Closes a clip that is still open; does nothing when no recording runs.
vci_recorder_fx::~vci_recorder_fx() { stop_recording(); }

void vci_recorder_fx::apply_parameters() {
  frame_rate = detail::bounded_rate(detail::to_int(get_parameter(frame_rate_id).value));
  length = detail::to_int(detail::bounded(get_parameter(length_id), get_parameter(length_id).value));
}

void vci_recorder_fx::store_parameters() {
  set_parameter_value(frame_rate_id, frame_rate, false);
  set_parameter_value(length_id, length, false);
}

void vci_recorder_fx::start_recording(int slot) {
  // Set before begin_clip, because stop_recording returns at once when this is false and a failed
  // start relies on it to clean up.
  recording_ = true;
  frames_recorded_ = 0;
  clip_size_ = {};
  start_time_ = timing::get_system_time_ms_64();
  recording_slot_ = detail::bounded_slot(slot);
  if (!detail::begin_clip(encoder_, recording_slot_, frame_rate, length)) stop_recording();
}

void vci_recorder_fx::stop_recording() {
  if (!recording_) return;
  // Needs the frame count, so it runs before the reset below.
  detail::finish_clip(encoder_, frames_recorded_);
  progress_ = 1.0;
  recording_ = false;
  frames_recorded_ = 0;
}

void vci_recorder_fx::render(int width, int height) {
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (input == nullptr || width <= 0 || height <= 0) return;
  detail::depth_test_off depth;
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  gl::texture_rectangle live = *input;
  detail::draw_full(live);
  // A clip holds frames of one size: a new output size ends the recording.
  if (recording_ && !clip_size_.accepts(width, height)) stop_recording();
  if (!recording_ ||
      !detail::frame_due(timing::get_system_time_ms_64(), start_time_, frame_rate, frames_recorded_))
    return;
  // Reads back what draw_full has just drawn, so it has to follow that call.
  gl::read_pixels_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, picture_, GL_BGR);
  // Counts before the picture is checked, so frame_due moves on to the next frame even when the
  // readback came out empty.
  ++frames_recorded_;
  if (!encoder_.is_valid()) {
    stop_recording();
    return;
  }
  if (picture_.empty()) return;
  encoder_.set_source_size(width, height);
  if (!encoder_.write_frame(width, height, picture_.data(), 0, false)) {
    stop_recording();
    return;
  }
  // 50 frames of a length of 200 give 0.25. A length of 0 avoids the division and stops after the
  // first frame, as 1 >= 0.
  progress_ = length > 0 ? static_cast<double>(frames_recorded_) / length : 1.0;
  if (frames_recorded_ >= length) stop_recording();
}

void vci_recorder_fx::refresh_panel(oglui::container& panel) {
  // Set before the base class refreshes the panel, so that the refresh can already see the new
  // value.
  set_parameter_value(progress_id, progress_, false);
  light_fx::refresh_panel(panel);
  for (int n = 1; n <= detail::recorder_slot_count; ++n) {
    auto* button = dynamic_cast<oglui::button*>(
        panel.find_item(get_ui_id_base() + first_record_id + n - 1, oglui::type_any));
    if (button == nullptr) continue;
    // While recording, the active slot's button has its own style and the other slots share a
    // second one.
    if (!recording_) button->set_style(style_idle);
    else button->set_style(n == recording_slot_ ? style_recording_here : style_recording_elsewhere);
  }
}

bool vci_recorder_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool handled = light_fx::on_panel_event(e, changed);
  const int d = e.id - get_ui_id_base();
  if (d < first_record_id || d >= first_record_id + detail::recorder_slot_count) return handled;
  // Only a press starts or stops; a request for the button's value does not.
  if (e.event_type == oglui::event_type::value_request) return handled;
  // Any slot's button ends a running recording, whichever slot it writes to; starting another slot
  // takes a second press.
  if (recording_) {
    stop_recording();
  } else {
    start_recording(d - first_record_id + 1);
    std::cout << "Recording : " << std::endl;
  }
  return true;
}

void vci_recorder_fx::read(std::istream& in) {
  const std::vector<detail::record_field> fields = {
      {"frame_rate", [this](std::istream& s) { s >> frame_rate; }},
      {"length", [this](std::istream& s) { s >> length; }},
  };
  if (!detail::read_record(in, get_class_name(), fields)) return;
  frame_rate = detail::bounded_rate(frame_rate);
  // The same range as the length slider, so a stored value outside it cannot reach the parameter.
  length = std::clamp(length, 0, 18000);
  store_parameters();
}

void vci_recorder_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  // The tag names must match the field names in read, or the values are not found again on
  // loading.
  out << "<frame_rate> " << frame_rate << " </frame_rate> ";
  out << "<length> " << length << " </length> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx
