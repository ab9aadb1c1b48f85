#include "oxel/media/fx/skip_frame_fx.h"

#include <GL/glew.h>

#include <vector>

#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int skip_frame_id = 3;
// The counter wraps here, so no refresh is further apart than this.
constexpr int skip_counter_wrap = 30;

}  // namespace

skip_frame_fx::skip_frame_fx() : light_fx(get_display_name(), "skip_frame_fx", 1) {
  add_parameter(fx_parameter("skip_frame", skip_frame_id, fx_parameter_type::slider, static_cast<double>(0.1f), 0.02,
                             1, static_cast<double>(0.1f), ""));
}

void skip_frame_fx::apply_parameters() { skip_frame = static_cast<float>(get_parameter(skip_frame_id).value); }

void skip_frame_fx::store_parameters() { set_parameter_value(skip_frame_id, skip_frame, false); }

void skip_frame_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  detail::depth_test_off depth;
  glColor4f(1, 1, 1, 1);
  if (++frame_counter_ >= skip_counter_wrap) frame_counter_ = 0;
  int n = static_cast<int>(skip_frame * 100.0f);
  if (n < 1) n = 1;
  if (frame_counter_ % n == 0 || held_frame_.get_width() != width || held_frame_.get_height() != height ||
      !held_frame_.is_valid()) {
    gl::texture_rectangle input = *input_ptr;
    detail::draw_full(input);
    detail::capture_target(held_frame_, width, height, GL_RGBA, GL_RGBA);
    ++refresh_count_;
  }
  detail::draw_full(held_frame_);
}

void skip_frame_fx::read(std::istream& in) {
  const std::vector<detail::record_field> fields = {
      {"skip_frame", [this](std::istream& s) { s >> skip_frame; }},
  };
  if (!detail::read_record(in, get_class_name(), fields)) return;
  store_parameters();
}

void skip_frame_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<skip_frame> " << fx_utils::savable(skip_frame) << " </skip_frame> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx
