#include "oxel/media/fx/time_displacement_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int displacement_time_id = 1;
constexpr int displacement_resolution_id = 2;

}  // namespace

time_displacement_fx::time_displacement_fx() : light_fx(get_display_name(), "time_displacement_fx", 2) {
  using T = fx_parameter;
  add_parameter(T("max_displacement_time", displacement_time_id, fx_parameter_type::slider, 1, 0, 5, 1, ""));
  add_parameter(T("time_resolution", displacement_resolution_id, fx_parameter_type::slider, 30, 0, 60, 30, ""));
}

void time_displacement_fx::apply_parameters() {
  // Values from a show or a mapping stay within the declared ranges: they size the ring.
  const double t = detail::bounded(get_parameter(displacement_time_id), get_parameter(displacement_time_id).value);
  const double r =
      detail::bounded(get_parameter(displacement_resolution_id), get_parameter(displacement_resolution_id).value);
  if (t == max_displacement_time && r == time_resolution) return;
  max_displacement_time = t;
  time_resolution = r;
  history_.reset();
}

void time_displacement_fx::store_parameters() {
  set_parameter_value(displacement_time_id, max_displacement_time, false);
  set_parameter_value(displacement_resolution_id, time_resolution, false);
}

void time_displacement_fx::allocate_history(int width, int height) {
  int depth = static_cast<int>(time_resolution * max_displacement_time);
  if (depth < 2) depth = 1;
  depth = std::min(depth, detail::max_3d_texture_size());
  depth_ = static_cast<std::uint32_t>(depth);
  write_index_ = 0;
  filled_ = 0;
  history_.reset();
  history_.allocate_3d(width, height, depth, GL_RGBA);
  history_.bind();
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
  glBindTexture(GL_TEXTURE_3D, 0);
}

void time_displacement_fx::push_frame(gl::texture& texture) {
  if (depth_ == 0 || !history_.is_valid()) return;
  const std::uint32_t slice = write_index_ % depth_;
  framebuffer_.bind();
  framebuffer_.attach_texture(texture, 0);
  glEnable(GL_TEXTURE_3D);
  history_.bind();
  glCopyTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, static_cast<GLint>(slice), 0, 0, texture.get_width(),
                      texture.get_height());
  glBindTexture(GL_TEXTURE_3D, 0);
  glDisable(GL_TEXTURE_3D);
  framebuffer_.unbind();
  filled_ = std::min(depth_, filled_ + 1);
}

void time_displacement_fx::render(int width, int height) {
  const gl::texture_rectangle* first = detail::valid_input(get_inputs(), 0);
  if (first == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle video = *first;
  const gl::texture_rectangle* map_ptr = detail::valid_input(get_inputs(), 1);
  glColor4f(1, 1, 1, 1);
  const int limit = detail::max_3d_texture_size();
  const bool too_large = video.get_width() > limit || video.get_height() > limit;
  if (too_large && video.get_width() != refused_width_) {
    log_warning.begin_message("fx") << "time_displacement : a " << video.get_width() << "x" << video.get_height()
                                    << " picture exceeds the largest 3D texture (" << limit
                                    << "); it is shown without displacement" << log_end;
    refused_width_ = video.get_width();
  }
  if (map_ptr == nullptr || too_large) {
    detail::draw_full(video);
    return;
  }
  if (!history_.is_valid() || history_.get_width() != video.get_width() ||
      history_.get_height() != video.get_height())
    allocate_history(video.get_width(), video.get_height());
  push_frame(video);

  gl::texture_rectangle map = *map_ptr;
  last_offset_ = (static_cast<float>(write_index_) + 0.5f) / static_cast<float>(depth_);
  last_scale_ = (static_cast<float>(filled_) - 1.0f) / static_cast<float>(depth_);
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "time_displacement");
  detail::depth_test_off depth;
  const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
  glDisable(GL_BLEND);
  if (program != nullptr && program->is_loaded()) {
    program->bind();
    program->set_texture_parameter(0, map.get_id());
    program->set_texture_parameter(1, history_.get_id());
    program->set_parameter_2f(2, static_cast<float>(map.get_width()), static_cast<float>(map.get_height()));
    program->set_parameter_1f(3, last_offset_);
    program->set_parameter_1f(4, last_scale_);
    detail::draw_full(map);
    program->unbind();
  }
  write_index_ = (write_index_ + 1) % depth_;
  if (blending) glEnable(GL_BLEND);
}

void time_displacement_fx::read(std::istream& in) {
  const std::vector<detail::record_field> fields = {
      {"max_displacement_time", [this](std::istream& s) { s >> max_displacement_time; }},
      {"time_resolution", [this](std::istream& s) { s >> time_resolution; }},
  };
  if (!detail::read_record(in, get_class_name(), fields)) return;
  max_displacement_time = detail::bounded(get_parameter(displacement_time_id), max_displacement_time);
  time_resolution = detail::bounded(get_parameter(displacement_resolution_id), time_resolution);
  history_.reset();
  store_parameters();
}

void time_displacement_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<max_displacement_time>\n" << fx_utils::savable(max_displacement_time) << "\n</max_displacement_time>\n";
  out << "<time_resolution>\n" << fx_utils::savable(time_resolution) << "\n</time_resolution>\n";
  out << "</" << get_class_name() << ">\n";
}

}  // namespace oxel::media::fx
