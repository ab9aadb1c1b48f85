/*
 * Turns the input into flat blocks with painted borders by running three fragment programs in a
 * row. The target serves as scratch space: the block pass and the gradient pass are each drawn
 * into it and copied to a texture before the next pass draws over it, and the border pass reads
 * both textures and leaves its result in the target. The settings exist twice, as parameters and
 * as plain fields; render and write use the fields. apply_parameters copies parameters to fields
 * and store_parameters goes the other way, which read needs after it has filled the fields.
 */
#include "oxel/media/fx/pixelize_fx.h"

#include <GL/glew.h>

#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int px_sobel_distance_id = 3;
constexpr int px_resolution_x_id = 5;
constexpr int px_resolution_y_id = 6;
constexpr int px_image_blend_id = 7;
constexpr int px_threshold_id = 8;
constexpr int px_edge_red_id = 9;
constexpr int px_edge_green_id = 10;
constexpr int px_edge_blue_id = 11;

// Folds "not found" and "not loaded" into one null result, so render needs a single test before it
// sets uniforms. A null program is still handed to texture_pass.
gl::cg::fragment_program* pixelize_program(const char* entry) {
  gl::cg::fragment_program* p = effect_fragment_program(pixelize_fx::get_display_name(), entry);
  return p != nullptr && p->is_loaded() ? p : nullptr;
}

}  // namespace

pixelize_fx::pixelize_fx() : light_fx(get_display_name(), "pixelize_fx", 1) {
  add_parameter(fx_parameter("edge_color_red", px_edge_red_id, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("edge_color_green", px_edge_green_id, fx_parameter_type::slider, 0.5, 0.0, 1.0, 0.5, ""));
  add_parameter(fx_parameter("edge_color_blue", px_edge_blue_id, fx_parameter_type::slider, 0.8, 0.0, 1.0, 0.8, ""));
  add_parameter(fx_parameter("resolution_x", px_resolution_x_id, fx_parameter_type::slider, 8.0, 1.0, 100.0, 8.0, ""));
  add_parameter(fx_parameter("resolution_y", px_resolution_y_id, fx_parameter_type::slider, 8.0, 1.0, 100.0, 8.0, ""));
  add_parameter(fx_parameter("image_blend", px_image_blend_id, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("edge_threshold_1", px_threshold_id, fx_parameter_type::slider, 0.03, 0.0, 1.0, 0.03, ""));
  // The label speaks of a threshold, but the value goes to sobel_distance, the spacing of the
  // gradient samples. It is written 0.3f like the field's initializer, because 0.3 is a slightly
  // different double.
  add_parameter(
      fx_parameter("edge_threshold_2", px_sobel_distance_id, fx_parameter_type::slider, 0.3f, 0.0, 2.0, 0.3f, ""));
}

// Both textures hold nothing but results of the last render, and the next render fills them again
// through copy_target.
void pixelize_fx::free_gl() {
  pixel_texture.reset();
  sobel_texture.reset();
}

// No parameter exists for resolution[2], so it keeps the value it was initialized with or read
// from a record.
void pixelize_fx::apply_parameters() {
  edge_color[0] = get_parameter_value(px_edge_red_id);
  edge_color[1] = get_parameter_value(px_edge_green_id);
  edge_color[2] = get_parameter_value(px_edge_blue_id);
  image_blend = get_parameter_value(px_image_blend_id);
  resolution[0] = get_parameter_value(px_resolution_x_id);
  resolution[1] = get_parameter_value(px_resolution_y_id);
  threshold = get_parameter_value(px_threshold_id);
  sobel_distance = get_parameter_value(px_sobel_distance_id);
}

// The apply flag is false in all the calls because the fields are the source here. Were
// apply_parameters to run after the first call, it would overwrite the fields not yet stored with
// the old parameter values.
void pixelize_fx::store_parameters() {
  set_parameter_value(px_edge_red_id, edge_color[0], false);
  set_parameter_value(px_edge_green_id, edge_color[1], false);
  set_parameter_value(px_edge_blue_id, edge_color[2], false);
  set_parameter_value(px_image_blend_id, image_blend, false);
  set_parameter_value(px_resolution_x_id, resolution[0], false);
  set_parameter_value(px_resolution_y_id, resolution[1], false);
  set_parameter_value(px_threshold_id, threshold, false);
  set_parameter_value(px_sobel_distance_id, sobel_distance, false);
}

void pixelize_fx::render(int width, int height) {
  const gl::texture_rectangle* usable = filter::usable_input(get_inputs(), 0);
  if (usable == nullptr) return;
  load_shaders();
  gl::texture_rectangle input = *usable;
  gl::cg::fragment_program* blocks = pixelize_program("pixelize_fp");
  gl::cg::fragment_program* gradient = pixelize_program("sobel_fp");
  gl::cg::fragment_program* borders = pixelize_program("special_anisotropic_fp");
  if (blocks != nullptr) {
    blocks->set_texture_parameter(0, input.get_id());
    blocks->set_parameter_3f(1, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()), 0.0f);
    blocks->set_parameter_3f(2, static_cast<float>(resolution[0]), static_cast<float>(resolution[1]), 0.0f);
  }
  // This guard and the next one act through their lifetime, so they need names: an unnamed
  // temporary would end at once. They are destroyed in reverse order when render returns, after
  // the last pass.
  const detail::depth_test_off depth;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  filter::texture_pass(blocks, input);
  // Has to happen before the gradient pass, which draws over the blocks in the same target.
  filter::copy_target(pixel_texture, width, height, GL_RGBA, GL_RGBA);
  // The gradient reads the blocks between texels, through the linear filter.
  filter::sample_with(pixel_texture, GL_LINEAR);
  if (gradient != nullptr) {
    gradient->set_texture_parameter(0, pixel_texture.get_id());
    gradient->set_parameter_1f(1, static_cast<float>(sobel_distance));
  }
  filter::texture_pass(gradient, pixel_texture);
  filter::copy_target(sobel_texture, width, height, GL_RGBA, GL_RGBA);
  // The linear filter set for the gradient stays with the texture, so it is switched back before
  // the border pass reads the blocks. The gradient texture can be set up only now, after
  // copy_target has filled it.
  filter::sample_with(pixel_texture, GL_NEAREST);
  filter::sample_with(sobel_texture, GL_NEAREST);
  if (borders != nullptr) {
    borders->set_texture_parameter(0, pixel_texture.get_id());
    borders->set_texture_parameter(1, sobel_texture.get_id());
    // The slider range 0 to 1 is mapped to 0 to 0.1 for the program; the default 0.03 arrives as
    // 0.003.
    borders->set_parameter_3f(2, static_cast<float>(image_blend), static_cast<float>(threshold * 0.1), 0.0f);
    borders->set_parameter_3f(3, static_cast<float>(edge_color[0]), static_cast<float>(edge_color[1]),
                              static_cast<float>(edge_color[2]));
  }
  // The last result is not copied anywhere, since the target itself is the output.
  filter::texture_pass(borders, pixel_texture);
}

void pixelize_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  // The tags follow the field names, not the parameter labels: "threshold" is the parameter
  // "edge_threshold_1". They have to match the names listed in read, or a saved value is not found
  // again.
  out << "<image_blend> " << fx_utils::savable(image_blend) << " </image_blend> "
      << "<threshold> " << fx_utils::savable(threshold) << " </threshold> "
      << "<sobel_distance> " << fx_utils::savable(sobel_distance) << " </sobel_distance> <edge_color> ";
  detail::write_vector3(out, edge_color);
  out << " </edge_color> <resolution> ";
  detail::write_vector3(out, resolution);
  out << " </resolution> ";
  detail::write_record_close(out, get_class_name());
}

void pixelize_fx::read(std::istream& in) {
  // If the stream does not start with this class's record, fields and parameters stay as they are.
  if (!detail::record_starts(in, get_class_name())) return;
  const std::vector<detail::record_field> fields{
      {"image_blend", [this](std::istream& s) { s >> image_blend; }},
      {"threshold", [this](std::istream& s) { s >> threshold; }},
      {"sobel_distance", [this](std::istream& s) { s >> sobel_distance; }},
      {"edge_color", [this](std::istream& s) { detail::read_vector3(s, edge_color); }},
      {"resolution", [this](std::istream& s) { detail::read_vector3(s, resolution); }},
  };
  // The handlers above write only to the fields, so the parameters would still show the old values
  // without this call.
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
