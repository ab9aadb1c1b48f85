#include "oxel/media/fx/toon_shader_fx.h"

#include <GL/glew.h>

#include <algorithm>

#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int toon_iteration_id = 3;
constexpr int toon_saturation_id = 5;
constexpr int toon_v_quantize_id = 6;
constexpr int toon_edge_distance_id = 7;
constexpr int toon_edge_threshold_id = 8;
constexpr int toon_sobel_power_id = 9;
constexpr int toon_edge_power_id = 10;
// The slider's largest pass count; a wild value from a show is kept to it.
constexpr int toon_max_iterations = 6;

gl::cg::fragment_program* toon_program(const char* entry) {
  gl::cg::fragment_program* p = effect_fragment_program(toon_shader_fx::get_display_name(), entry);
  return p != nullptr && p->is_loaded() ? p : nullptr;
}

}  // namespace

toon_shader_fx::toon_shader_fx() : light_fx(get_display_name(), "toon_shader_fx", 1) {
  add_parameter(fx_parameter("saturation_boost", toon_saturation_id, fx_parameter_type::slider, 2.0, 0.0, 5.0, 2.0, ""));
  add_parameter(fx_parameter("v_quantize", toon_v_quantize_id, fx_parameter_type::slider, 5.0, 1.0, 255.0, 5.0, ""));
  add_parameter(
      fx_parameter("anisotropic_iteration", toon_iteration_id, fx_parameter_type::slider, 1.0, 0.0, 6.0, 1.0, ""));
  add_parameter(
      fx_parameter("edge_distance", toon_edge_distance_id, fx_parameter_type::slider, 0.3f, 0.0, 10.0, 0.3f, ""));
  add_parameter(
      fx_parameter("edge_threshold", toon_edge_threshold_id, fx_parameter_type::slider, 0.2f, 0.0, 1.0, 0.2f, ""));
  add_parameter(fx_parameter("sobel_power", toon_sobel_power_id, fx_parameter_type::slider, 1.0, 0.0, 10.0, 1.0, ""));
  add_parameter(fx_parameter("edge_power", toon_edge_power_id, fx_parameter_type::slider, 1.0, 0.0, 10.0, 1.0, ""));
}

void toon_shader_fx::free_gl() {
  diffusion_texture.reset();
  edge_texture.reset();
}

void toon_shader_fx::apply_parameters() {
  hsv_quantize[1] = get_parameter_value(toon_saturation_id);
  hsv_quantize[2] = get_parameter_value(toon_v_quantize_id);
  anisotropic_iteration = detail::to_int(get_parameter_value(toon_iteration_id));
  edge_distance = static_cast<float>(get_parameter_value(toon_edge_distance_id));
  edge_threshold = static_cast<float>(get_parameter_value(toon_edge_threshold_id));
  sobel_power = static_cast<float>(get_parameter_value(toon_sobel_power_id));
  edge_power = static_cast<float>(get_parameter_value(toon_edge_power_id));
}

void toon_shader_fx::store_parameters() {
  set_parameter_value(toon_saturation_id, hsv_quantize[1], false);
  set_parameter_value(toon_v_quantize_id, hsv_quantize[2], false);
  set_parameter_value(toon_iteration_id, anisotropic_iteration, false);
  set_parameter_value(toon_edge_distance_id, edge_distance, false);
  set_parameter_value(toon_edge_threshold_id, edge_threshold, false);
  set_parameter_value(toon_sobel_power_id, sobel_power, false);
  set_parameter_value(toon_edge_power_id, edge_power, false);
}

void toon_shader_fx::render(int width, int height) {
  const gl::texture_rectangle* usable = filter::usable_input(get_inputs(), 0);
  if (usable == nullptr) return;
  load_shaders();
  gl::texture_rectangle input = *usable;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // The edge map, 8-bit: clamped to 0-1, no alpha.
  gl::cg::fragment_program* sobel = toon_program("sobel_fp");
  if (sobel != nullptr) {
    sobel->set_texture_parameter(0, input.get_id());
    sobel->set_parameter_3f(1, edge_distance, edge_threshold, sobel_power);
  }
  filter::texture_pass(sobel, input);
  filter::copy_target(edge_texture, width, height, GL_RGB, GL_RGB);
  filter::texture_pass(nullptr, input);
  filter::copy_target(diffusion_texture, width, height, GL_RGB, GL_RGB);
  // Both copies are read at texel centres (whole-texel offsets) only.
  filter::sample_with(edge_texture, GL_NEAREST);
  filter::sample_with(diffusion_texture, GL_NEAREST);
  gl::cg::fragment_program* smoothing = toon_program("anisotropic_fp");
  last_pass_directions_.clear();
  const int passes = std::clamp(anisotropic_iteration, 0, toon_max_iterations);
  for (int i = 0; i < passes; ++i) {
    if (smoothing != nullptr) {
      smoothing->set_texture_parameter(0, diffusion_texture.get_id());
      smoothing->set_texture_parameter(1, edge_texture.get_id());
      smoothing->set_parameter_3f(2, 5.0f, static_cast<float>(i % 2), 0.0f);
    }
    filter::texture_pass(smoothing, diffusion_texture);
    filter::copy_target(diffusion_texture, width, height, GL_RGB, GL_RGB);
    last_pass_directions_.push_back(i % 2);
  }
  gl::cg::fragment_program* toon = toon_program("toon_fp");
  if (toon != nullptr) {
    toon->set_texture_parameter(0, diffusion_texture.get_id());
    toon->set_texture_parameter(1, edge_texture.get_id());
    toon->set_parameter_3f(2, static_cast<float>(hsv_quantize[0]), static_cast<float>(hsv_quantize[1]),
                           static_cast<float>(hsv_quantize[2]));
    toon->set_parameter_3f(3, edge_power, 0.0f, 0.0f);
  }
  filter::texture_pass(toon, diffusion_texture);
}

void toon_shader_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<anisotropic_iteration> " << anisotropic_iteration << " </anisotropic_iteration> <hsv_quantize> ";
  detail::write_vector3(out, hsv_quantize);
  out << " </hsv_quantize> "
      << "<sobel_distance> " << fx_utils::savable(edge_distance) << " </sobel_distance> "
      << "<sobel_threshold> " << fx_utils::savable(edge_threshold) << " </sobel_threshold> "
      << "<sobel_power> " << fx_utils::savable(sobel_power) << " </sobel_power> "
      << "<edge_power> " << fx_utils::savable(edge_power) << " </edge_power> "
      << "<blur> " << (blur ? 1 : 0) << " </blur> ";
  detail::write_record_close(out, get_class_name());
}

void toon_shader_fx::read(std::istream& in) {
  if (!detail::record_starts(in, get_class_name())) return;
  const std::vector<detail::record_field> fields{
      {"anisotropic_iteration", [this](std::istream& s) { s >> anisotropic_iteration; }},
      {"hsv_quantize", [this](std::istream& s) { detail::read_vector3(s, hsv_quantize); }},
      {"sobel_distance", [this](std::istream& s) { s >> edge_distance; }},
      {"sobel_threshold", [this](std::istream& s) { s >> edge_threshold; }},
      {"sobel_power", [this](std::istream& s) { s >> sobel_power; }},
      {"edge_power", [this](std::istream& s) { s >> edge_power; }},
      {"blur",
       [this](std::istream& s) {
         int v = 0;
         s >> v;
         blur = v != 0;
       }},
  };
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
