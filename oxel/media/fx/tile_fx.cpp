#include "oxel/media/fx/tile_fx.h"

#include <GL/glew.h>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int threshold_id = 3;
constexpr int resolution_x_id = 4;
constexpr int resolution_y_id = 5;
constexpr int reduce_noise_id = 6;

}  // namespace

tile_fx::tile_fx() : light_fx(get_display_name(), "tile_fx", 2) {
  add_parameter(fx_parameter("threshold", threshold_id, fx_parameter_type::slider, 0.18f, 0.0, 1.0, 0.18f, ""));
  add_parameter(fx_parameter("tile_resolution_x", resolution_x_id, fx_parameter_type::slider, 10.0, 0.0, 100.0, 10.0, ""));
  add_parameter(fx_parameter("tile_resolution_y", resolution_y_id, fx_parameter_type::slider, 10.0, 0.0, 100.0, 10.0, ""));
  add_parameter(fx_parameter("reduce_noise", reduce_noise_id, fx_parameter_type::toggle, 1.0, 0.0, 1.0, 1.0, ""));
}

void tile_fx::apply_parameters() {
  threshold = static_cast<float>(get_parameter(threshold_id).value);
  tile_resolution[0] = get_parameter(resolution_x_id).value;
  tile_resolution[1] = get_parameter(resolution_y_id).value;
  reduce_noise = get_parameter(reduce_noise_id).value > 0.5;
}

void tile_fx::store_parameters() {
  set_parameter_value(threshold_id, threshold, false);
  set_parameter_value(resolution_x_id, tile_resolution[0], false);
  set_parameter_value(resolution_y_id, tile_resolution[1], false);
  set_parameter_value(reduce_noise_id, reduce_noise ? 1.0 : 0.0, false);
}

void tile_fx::render(int /*width*/, int /*height*/) {
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  if (inputs.size() != 2) return;
  const gl::texture_rectangle* picture = filter::usable_input(inputs, 0);
  const gl::texture_rectangle* tile = filter::usable_input(inputs, 1);
  if (picture == nullptr || tile == nullptr) return;
  load_shaders();
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "tile_fp");
  if (program == nullptr || !program->is_loaded()) return;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  program->set_texture_parameter(0, picture->get_id());
  program->set_parameter_2f(1, static_cast<float>(picture->get_width()), static_cast<float>(picture->get_height()));
  program->set_texture_parameter(2, tile->get_id());
  program->set_parameter_2f(3, static_cast<float>(tile->get_width()), static_cast<float>(tile->get_height()));
  program->set_parameter_2f(4, static_cast<float>(tile_resolution[0]), static_cast<float>(tile_resolution[1]));
  program->set_parameter_3f(5, threshold, 0.0f, 0.0f);
  glClear(GL_DEPTH_BUFFER_BIT);
  program->bind();
  gl::draw_quad(0.0f, 0.0f, 1.0f, 1.0f, GL_QUADS, true, false);
  program->unbind();
}

void tile_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<threshold> " << fx_utils::savable(threshold) << " </threshold> <tile_resolution> ";
  detail::write_vector3(out, tile_resolution);
  out << " </tile_resolution> <blur> " << (reduce_noise ? 1 : 0) << " </blur> ";
  detail::write_record_close(out, get_class_name());
}

void tile_fx::read(std::istream& in) {
  const std::vector<detail::record_field> fields{
      {"threshold", [this](std::istream& s) { s >> threshold; }},
      {"tile_resolution", [this](std::istream& s) { detail::read_vector3(s, tile_resolution); }},
      {"blur",
       [this](std::istream& s) {
         int v = 0;
         s >> v;
         reduce_noise = v != 0;
       }},
  };
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
