#include "oxel/media/fx/transform_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "oxel/gl/texture.h"

namespace oxel::media::fx {

namespace {

float f(double v) { return static_cast<float>(v); }

// True when the quad from (x0, y0) to (x1, y1), under the current matrices
// and viewport, covers whole pixels one for one with a texture of
// width x height texels, upright: every pixel centre then falls on a texel
// centre, where nearest sampling reads what linear sampling weighs, with a
// quarter of the software renderer's fetches.
bool maps_texels_to_pixels(float x0, float y0, float x1, float y1, float z, float width, float height) {
  double projection[16];
  double modelview[16];
  GLint viewport[4];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const auto to_window = [&](double x, double y, double& wx, double& wy) {
    double eye[4];
    for (int r = 0; r < 4; ++r)
      eye[r] = modelview[r] * x + modelview[4 + r] * y + modelview[8 + r] * z + modelview[12 + r];
    double clip[4];
    for (int r = 0; r < 4; ++r)
      clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                projection[12 + r] * eye[3];
    if (std::abs(clip[3] - 1.0) > 1e-9) return false;
    wx = viewport[0] + (clip[0] + 1.0) * 0.5 * viewport[2];
    wy = viewport[1] + (clip[1] + 1.0) * 0.5 * viewport[3];
    return true;
  };
  double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
  if (!to_window(x0, y0, ax, ay) || !to_window(x1, y1, bx, by) || !to_window(x1, y0, cx, cy)) return false;
  // A thousandth of a pixel moves a linear sample's weights by far less than
  // one step of 8 bits.
  constexpr double tolerance = 1e-3;
  const auto whole = [](double v) { return std::abs(v - std::round(v)) <= tolerance; };
  return whole(ax) && whole(ay) && std::abs(cy - ay) <= tolerance && std::abs(cx - bx) <= tolerance &&
         std::abs(bx - ax - width) <= tolerance && std::abs(by - ay - height) <= tolerance;
}

// The uniforms of the layer programs, by declaration index.
enum uniform : int {
  u_texture, u_alpha_texture, u_texture_size, u_alpha_texture_size, u_crop_params, u_crop_params_2,
  u_texture_back, u_texture_back_params, u_alpha_bcg_params, u_alpha_options, u_bc, u_hsl, u_gamma, u_gain,
  u_invert, u_input_levels, u_output_levels, u_shadows, u_midtones, u_highlights, u_curves_color_map,
  u_curves_color_map_options,
};

// Settings within this distance of their default count as untouched.
constexpr double neutral_tolerance = 0.001;
// The largest down-filter footprint per axis.
constexpr float max_downscale = 16.0f;
// The size of a valid curves map.
constexpr int curve_map_width = 256;
constexpr int curve_map_height = 1;
// The ids of the three inversion toggles and of the resize toggle.
constexpr int invert_r_id = 36;
constexpr int invert_g_id = 37;
constexpr int invert_b_id = 38;
constexpr int crop_resize_id = 22;

// One parameter: its record and the setting it feeds (the inversions are
// booleans and have none here).
struct parameter_row {
  const char* name;
  int id;
  int type;
  double min;
  double max;
  double default_value;
  double transform_fx::*setting;
};

constexpr int slider = fx_parameter_type::slider;
constexpr int toggle = fx_parameter_type::toggle;

const std::array<parameter_row, 36> parameter_rows{{
    {"brightness", 3, slider, -1.0, 1.0, 0.0, &transform_fx::brightness},
    {"contrast", 4, slider, -1.0, 1.0, 0.0, &transform_fx::contrast},
    {"gamma_r", 5, slider, 0.0, 2.0, 1.0, &transform_fx::gamma_r},
    {"gamma_g", 24, slider, 0.0, 2.0, 1.0, &transform_fx::gamma_g},
    {"gamma_b", 25, slider, 0.0, 2.0, 1.0, &transform_fx::gamma_b},
    {"hue", 6, slider, 0.0, 360.0, 0.0, &transform_fx::hue},
    {"saturation", 7, slider, 0.0, 2.0, 1.0, &transform_fx::saturation},
    {"lightness", 23, slider, -1.0, 1.0, 0.0, &transform_fx::lightness},
    {"color_r", 8, slider, 0.0, 2.0, 1.0, &transform_fx::color_r},
    {"color_g", 9, slider, 0.0, 2.0, 1.0, &transform_fx::color_g},
    {"color_b", 10, slider, 0.0, 2.0, 1.0, &transform_fx::color_b},
    {"shadows_hue", 26, slider, 0.0, 360.0, 0.0, &transform_fx::shadows_hue},
    {"shadows_gain", 27, slider, -1.0, 1.0, 0.0, &transform_fx::shadows_gain},
    {"midtones_hue", 28, slider, 0.0, 360.0, 0.0, &transform_fx::midtones_hue},
    {"midtones_gain", 29, slider, -1.0, 1.0, 0.0, &transform_fx::midtones_gain},
    {"highlights_hue", 30, slider, 0.0, 360.0, 0.0, &transform_fx::highlights_hue},
    {"highlights_gain", 31, slider, -1.0, 1.0, 0.0, &transform_fx::highlights_gain},
    {"output_black_level", 32, slider, 0.0, 1.0, 0.0, &transform_fx::output_black_level},
    {"output_white_level", 33, slider, 0.0, 1.0, 1.0, &transform_fx::output_white_level},
    {"input_black_level", 34, slider, 0.0, 1.0, 0.0, &transform_fx::input_black_level},
    {"input_white_level", 35, slider, 0.0, 1.0, 1.0, &transform_fx::input_white_level},
    {"invert r", invert_r_id, toggle, 0.0, 1.0, 0.0, nullptr},
    {"invert g", invert_g_id, toggle, 0.0, 1.0, 0.0, nullptr},
    {"invert b", invert_b_id, toggle, 0.0, 1.0, 0.0, nullptr},
    {"crop_left", 11, slider, 0.0, 1.0, 0.0, &transform_fx::crop_left},
    {"crop_right", 12, slider, 0.0, 1.0, 1.0, &transform_fx::crop_right},
    {"crop_top", 13, slider, 0.0, 1.0, 1.0, &transform_fx::crop_top},
    {"crop_bottom", 14, slider, 0.0, 1.0, 0.0, &transform_fx::crop_bottom},
    {"crop_pan_x", 19, slider, 0.0, 1.0, 0.0, &transform_fx::crop_pan_x},
    {"crop_pan_y", 20, slider, 0.0, 1.0, 0.0, &transform_fx::crop_pan_y},
    {"crop_soft_edge", 21, slider, 0.0, 1.0, 0.0, &transform_fx::crop_soft_edge},
    {"crop_resize", crop_resize_id, toggle, 0.0, 1.0, 0.0, &transform_fx::crop_resize},
    {"rotate_x", 15, slider, -5.0, 5.0, 0.0, &transform_fx::rotate_x},
    {"rotate_y", 16, slider, -5.0, 5.0, 0.0, &transform_fx::rotate_y},
    {"rotate_z", 17, slider, -5.0, 5.0, 0.0, &transform_fx::rotate_z},
    {"perspective", 18, slider, 0.0, 100.0, 0.0, &transform_fx::perspective},
}};

bool& invert_of(transform_fx& fx, int id) {
  return id == invert_r_id ? fx.invert_r : id == invert_g_id ? fx.invert_g : fx.invert_b;
}

double setting_of(const transform_fx& fx, const parameter_row& row) {
  if (row.setting != nullptr) return fx.*row.setting;
  return invert_of(const_cast<transform_fx&>(fx), row.id) ? 1.0 : 0.0;
}

bool near(double a, double b) { return std::abs(a - b) <= neutral_tolerance; }

// A valid input of the list, or null.
const gl::texture* valid_input(const std::vector<gl::texture_rectangle>& inputs, std::size_t index) {
  return inputs.size() > index && inputs[index].is_valid() ? &inputs[index] : nullptr;
}

}  // namespace

transform_fx::transform_fx() : light_fx(get_display_name(), "transform_fx", 1) {
  for (const parameter_row& row : parameter_rows)
    add_parameter(fx_parameter(row.name, row.id, row.type, row.default_value, row.min, row.max, row.default_value, ""));
}

void transform_fx::apply_parameters() {
  for (const parameter_row& row : parameter_rows) {
    const double value = get_parameter_value(row.id);
    if (row.setting != nullptr) this->*row.setting = value;
    else invert_of(*this, row.id) = value > 0.5;
  }
}

void transform_fx::store_parameters() {
  for (const parameter_row& row : parameter_rows) set_parameter_value(row.id, setting_of(*this, row), false);
}

void transform_fx::render(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  apply(width, height, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void transform_fx::get_downscale_factors(int width, int height, float size_x, float size_y, float& fx,
                                         float& fy) const {
  fx = -1.0f;
  fy = -1.0f;
  const auto& inputs = get_inputs();
  if (!downscaling_hq || inputs.empty()) return;
  const float w = static_cast<float>(width > 0 ? width : 1);
  const float h = static_cast<float>(height > 0 ? height : 1);
  fx = static_cast<float>(inputs[0].get_width()) / (w * size_x);
  fy = static_cast<float>(inputs[0].get_height()) / (h * size_y);
  if (crop_resize > 0.5) {
    const double cw = crop_right - crop_left;
    const double ch = crop_top - crop_bottom;
    if (cw > 0.0 && cw < 1.0) fx *= f(cw);
    if (ch > 0.0 && ch < 1.0) fy *= f(ch);
  }
  // A size of 0 gives an infinite factor and 0/0 gives nan: both take the
  // largest footprint.
  const auto limit = [](float v) { return std::isnan(v) ? max_downscale : std::min(std::max(std::abs(v), 1.0f), max_downscale); };
  fx = limit(fx);
  fy = limit(fy);
}

bool transform_fx::uses_straight_program(int width, int height, float size_x, float size_y) const {
  return blend_mode < 10 && has_neutral_settings(width, height, size_x, size_y);
}

bool transform_fx::has_neutral_settings(int width, int height, float size_x, float size_y) const {
  for (const parameter_row& row : parameter_rows) {
    if (row.id == crop_resize_id) continue;
    if (!near(setting_of(*this, row), get_parameter(row.id).default_value)) return false;
  }
  if (curves_enabled) return false;
  float fx = 0.0f;
  float fy = 0.0f;
  get_downscale_factors(width, height, size_x, size_y, fx, fy);
  if (fx > 1.0f || fy > 1.0f) return false;
  if (!near(alpha_brightness, 0.0) || !near(alpha_contrast, 1.0) || !near(alpha_gamma, 1.0)) return false;
  if (alpha_invert || disable_alpha_transfer || alpha_from_intensity || show_alpha) return false;
  // The straight program has no alpha stage: a bound alpha source needs the
  // transform program.
  return valid_input(get_inputs(), 2) == nullptr;
}

unsigned transform_fx::used_transform_stages(float down_x, float down_y, bool with_background,
                                             bool with_alpha_source) const {
  namespace stage = transform_stage;
  const auto outside = [](double v, float low, float high) { return f(v) > high || f(v) < low; };
  unsigned stages = 0;
  const auto use = [&](unsigned s, bool used) { stages |= used ? s : 0u; };
  // The same tests as the program's, on the same single-precision values.
  use(stage::hsl, outside(lightness, -0.001f, 0.001f) || f(hue) > 0.001f || outside(saturation, 0.99f, 1.01f));
  // Within it, a turn or a lightness of exactly 0 changes nothing. A turn
  // below 0 takes the HSL round trip, as a lightness does.
  use(stage::hue_turn, (stages & stage::hsl) != 0 && f(hue) != 0.0f);
  use(stage::lightness, (stages & stage::hsl) != 0 && (f(lightness) != 0.0f || f(hue) < 0.0f));
  use(stage::brightness_contrast, std::abs(f(brightness)) > 0.001f || std::abs(f(contrast)) > 0.001f);
  // A gain of exactly 1 multiplies nothing.
  use(stage::gain, f(color_r) != 1.0f || f(color_g) != 1.0f || f(color_b) != 1.0f);
  use(stage::curves, curves_enabled);
  use(stage::invert, invert_r || invert_g || invert_b);
  use(stage::shadows, std::abs(f(shadows_gain)) > 0.001f);
  use(stage::midtones, std::abs(f(midtones_gain)) > 0.001f);
  use(stage::highlights, std::abs(f(highlights_gain)) > 0.001f);
  use(stage::input_levels, f(input_black_level) > 0.0f || f(input_white_level) < 1.0f);
  use(stage::gamma, outside(gamma_r, 0.999f, 1.001f) || outside(gamma_g, 0.999f, 1.001f) ||
                           outside(gamma_b, 0.999f, 1.001f));
  use(stage::output_levels, f(output_black_level) > 0.0f || f(output_white_level) < 1.0f);
  use(stage::down_filter, !(down_x <= 1.0f && down_y <= 1.0f));
  use(f(crop_resize) > 0.5f ? stage::resized_crop : stage::plain_crop, true);
  // At its defaults the alpha stage gives the texel's alpha, times 1 plus 0.
  use(stage::alpha, !disable_alpha_transfer &&
                        (with_alpha_source || alpha_from_intensity || show_alpha || alpha_invert ||
                         f(alpha_contrast) != 1.0f || f(alpha_gamma) != 1.0f || f(alpha_brightness) != 0.0f));
  use(stage::soft_edge, f(crop_soft_edge) > 0.0f);
  // Only `apply` knows whether the texels land on pixels one for one.
  use(stage::window_test, true);
  use(with_background ? stage::background : stage::premultiply, true);
  return stages;
}

bool transform_fx::can_blend_over_target(int width, int height, float size_x, float size_y) const {
  // The neutral and the transform programs alike read the background at the
  // fragment's own pixel.
  (void)width;
  (void)height;
  (void)size_x;
  (void)size_y;
  return is_shader_blend_mode(blend_mode) && media::fx::can_blend_over_target();
}

void transform_fx::apply(int width, int height, float centre_x, float centre_y, float centre_z, float offset_x,
                         float offset_y, float size_x, float size_y) {
  const auto& inputs = get_inputs();
  if (inputs.empty() || !inputs[0].is_valid()) return;
  load_shaders();
  const gl::texture& source = inputs[0];
  const gl::texture* back = valid_input(inputs, 1);
  const gl::texture* alpha_source = valid_input(inputs, 2);
  const gl::texture& alpha = alpha_source != nullptr ? *alpha_source : source;
  const int w = width > 0 ? width : 1;
  const int h = height > 0 ? height : 1;

  float down_x = -1.0f;
  float down_y = -1.0f;
  get_downscale_factors(w, h, size_x, size_y, down_x, down_y);
  const bool neutral = has_neutral_settings(w, h, size_x, size_y);
  last_straight_ = neutral && blend_mode < 10;
  last_neutral_blend_ = neutral && !last_straight_;
  last_over_target_ = blend_over_target && !last_straight_ && is_shader_blend_mode(blend_mode) &&
                      media::fx::can_blend_over_target();
  if (last_over_target_) back = nullptr;
  // The uniforms as the program gets them: no pan and no resizing crop let
  // the neutral programs read the texel where it is interpolated.
  const bool unpanned = f(crop_pan_x) == 0.0f && f(crop_pan_y) == 0.0f && f(crop_resize) <= 0.5f;
  const bool with_background = last_over_target_ || (back != nullptr && f(back->get_width()) > 0.0f);
  last_stages_ = last_straight_ || last_neutral_blend_
                     ? 0u
                     : used_transform_stages(down_x, down_y, with_background, alpha_source != nullptr);

  const float tw = f(source.get_width());
  const float th = f(source.get_height());
  const double W = w;
  const double H = h;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const double pivot_x = W * (static_cast<double>(centre_x) + offset_x);
  const double pivot_y = H * (static_cast<double>(centre_y) + offset_y);
  glTranslated(pivot_x, pivot_y, centre_z);
  glRotated(rotate_x, 1.0, 0.0, 0.0);
  glRotated(rotate_y, 0.0, 1.0, 0.0);
  glRotated(rotate_z, 0.0, 0.0, 1.0);
  glTranslated(-pivot_x, -pivot_y, -static_cast<double>(centre_z));
  glScaled(W, H, 1.0);
  const float x0 = centre_x - size_x / 2;
  const float y0 = centre_y - size_y / 2;
  const float x1 = x0 + size_x;
  const float y1 = y0 + size_y;
  const bool whole_texels =
      source.get_target() == GL_TEXTURE_RECTANGLE && maps_texels_to_pixels(x0, y0, x1, y1, centre_z, tw, th);
  // There every fragment's texel lies inside the picture: at the whole crop
  // window a program need not test it.
  const bool whole_window = unpanned && whole_texels && f(crop_left) == 0.0f && f(crop_right) == 1.0f &&
                            f(crop_top) == 1.0f && f(crop_bottom) == 0.0f;
  constexpr unsigned tested_anyway =
      transform_stage::down_filter | transform_stage::soft_edge | transform_stage::resized_crop;
  if (whole_window && (last_stages_ & tested_anyway) == 0) last_stages_ &= ~transform_stage::window_test;
  const blend_variant variant = blend_variant_of(blend_mode);
  gl::cg::fragment_program& program =
      last_straight_ ? straight_program
      : last_neutral_blend_
          ? (last_over_target_ ? neutral_blend_over_target_program(variant, unpanned, whole_window)
                               : neutral_blend_program(variant, unpanned, whole_window))
          : (last_over_target_ ? transform_over_target_program(variant, last_stages_)
                               : transform_program(variant, last_stages_));
  if (!program.is_loaded()) {
    glPopMatrix();
    return;
  }
  glClear(GL_DEPTH_BUFFER_BIT);

  if (curves_enabled) {
    if (curves_map.width != curve_map_width || curves_map.height != curve_map_height ||
        curves_map.bytes.size() != static_cast<std::size_t>(4 * curve_map_width * curve_map_height)) {
      // Replaced by the identity ramp, which the effect keeps.
      curves_map.width = curve_map_width;
      curves_map.height = curve_map_height;
      curves_map.bytes.resize(4 * curve_map_width);
      for (int n = 0; n < curve_map_width; ++n)
        std::fill_n(curves_map.bytes.begin() + 4 * n, 4, static_cast<std::uint8_t>(n));
    }
    // Owners write the map before every draw, mostly the same bytes again.
    if (!curves_texture_.is_valid() || uploaded_curves_ != curves_map.bytes) {
      curves_texture_.create(curve_map_width, curve_map_height, curves_map.bytes.data(), GL_RGBA, GL_RGBA8,
                            GL_UNSIGNED_BYTE, false);
      uploaded_curves_ = curves_map.bytes;
      ++curve_table_uploads_;
    }
  }

  program.bind();
  program.set_texture_parameter(u_texture, source.get_id());
  program.set_texture_parameter(u_alpha_texture, alpha.get_id());
  program.set_parameter_4f(u_texture_size, tw, th, down_x, down_y);
  program.set_parameter_2f(u_alpha_texture_size, f(alpha.get_width()), f(alpha.get_height()));
  program.set_parameter_4f(u_crop_params, f(crop_left), f(crop_right), f(crop_top), f(crop_bottom));
  program.set_parameter_4f(u_crop_params_2, f(crop_pan_x), f(crop_pan_y), f(crop_resize), f(crop_soft_edge));
  program.set_texture_parameter(u_texture_back, back != nullptr ? back->get_id() : source.get_id());
  program.set_parameter_3f(u_texture_back_params, back != nullptr ? f(back->get_width()) : 0.0f,
                           back != nullptr ? f(back->get_height()) : 0.0f, static_cast<float>(blend_mode));
  program.set_parameter_4f(u_alpha_bcg_params, f(alpha_brightness), f(alpha_contrast), f(alpha_gamma),
                           alpha_invert ? 1.0f : 0.0f);
  program.set_parameter_4f(u_alpha_options, disable_alpha_transfer ? 1.0f : 0.0f, alpha_from_intensity ? 1.0f : 0.0f,
                           show_alpha ? 1.0f : 0.0f, alpha_source != nullptr ? 1.0f : 0.0f);
  program.set_parameter_2f(u_bc, f(brightness), f(contrast));
  program.set_parameter_3f(u_hsl, f(hue), f(saturation), f(lightness));
  program.set_parameter_3f(u_gamma, f(gamma_r), f(gamma_g), f(gamma_b));
  program.set_parameter_3f(u_gain, f(color_r), f(color_g), f(color_b));
  program.set_parameter_3f(u_invert, invert_r ? 1.0f : 0.0f, invert_g ? 1.0f : 0.0f, invert_b ? 1.0f : 0.0f);
  program.set_parameter_2f(u_input_levels, f(input_black_level), f(input_white_level));
  program.set_parameter_2f(u_output_levels, f(output_black_level), f(output_white_level));
  program.set_parameter_2f(u_shadows, f(shadows_hue), f(shadows_gain));
  program.set_parameter_2f(u_midtones, f(midtones_hue), f(midtones_gain));
  program.set_parameter_2f(u_highlights, f(highlights_hue), f(highlights_gain));
  program.set_texture_parameter(u_curves_color_map, curves_enabled ? curves_texture_.get_id() : source.get_id());
  program.set_parameter_2f(u_curves_color_map_options, curves_enabled ? 1.0f : 0.0f, 4.0f);

  // A draw of whole texels onto whole pixels samples them nearest; the
  // transform program reads them at the pixel centres only without a pan,
  // a resizing crop or the down-filter.
  const bool at_centres = last_straight_ || last_neutral_blend_ ||
                          (unpanned && (last_stages_ & transform_stage::down_filter) == 0);
  const bool nearest = at_centres && whole_texels;
  std::array<GLint, 2> filters{};
  if (nearest) filters = source.set_filters({GL_NEAREST, GL_NEAREST});
  // The programs read the background at pixel centres, which are its texel
  // centres (clamped to its edge): nearest there reads what linear weighs.
  const bool nearest_back = !last_straight_ && back != nullptr && back->get_target() == GL_TEXTURE_RECTANGLE &&
                            back->get_id() != source.get_id();
  std::array<GLint, 2> back_filters{};
  if (nearest_back) back_filters = back->set_filters({GL_NEAREST, GL_NEAREST});
  // Rectangle textures take texel coordinates.
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(x0, y0, centre_z);
  glTexCoord2f(tw, 0);
  glVertex3f(x1, y0, centre_z);
  glTexCoord2f(tw, th);
  glVertex3f(x1, y1, centre_z);
  glTexCoord2f(0, th);
  glVertex3f(x0, y1, centre_z);
  glEnd();
  if (nearest) source.set_filters(filters);
  if (nearest_back) back->set_filters(back_filters);
  glPopMatrix();
  program.unbind();
}

}  // namespace oxel::media::fx
