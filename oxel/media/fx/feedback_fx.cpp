/*
 * Produces video feedback: each frame draws the input, blends the picture kept from the frame
 * before over it, moved, turned and scaled, and keeps the result as the next frame's trail.
 * feedback_fx does this directly on the target it is drawn to, while feedback_float_fx works in
 * its own 32-bit float framebuffer and shows the result through a display program. Both use the
 * blend, matrix and parameter helpers of the anonymous namespace. Settings go from parameters to
 * fields in apply_parameters and back in store_parameters. Rendering takes them from the fields,
 * and a successful read ends by storing them, so both sides agree.
 */
#include "oxel/media/fx/feedback_fx.h"

#include <GL/glew.h>

#include <functional>
#include <utility>
#include <vector>

#include "oxel/media/fx/feedback_float_fx.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int fb_rotation_x_id = 2;
constexpr int fb_rotation_y_id = 3;
constexpr int fb_rotation_z_id = 4;
constexpr int fb_blend_func_id = 20;
constexpr int fb_blend_id = 22;
constexpr int fb_afterimage_id = 23;
constexpr int fb_position_x_id = 24;
constexpr int fb_position_y_id = 25;
constexpr int fb_scale_x_id = 26;
constexpr int fb_scale_y_id = 27;
// Has the same number as fb_skip_frame_id. This works because parameters are looked up on one
// effect, and feedback_fx registers only the mask while feedback_float_fx registers only the skip.
// One effect could not hold both.
constexpr int fb_mask_id = 28;
constexpr int fb_skip_frame_id = 28;
constexpr int fb_blend_power_id = 29;
constexpr int fb_display_offset_id = 30;
constexpr int fb_display_scale_id = 31;
constexpr int fb_display_gamma_id = 32;
// Equals the top of the blend_func range in feedback_float_fx. set_trail_blend has no case for it,
// since a fragment program does that mix instead of GL blending.
constexpr int fade_out_mode = 8;

// The item numbers are the modes that set_trail_blend switches on, and write puts the same number
// in the saved record. Renumbering an item would therefore change the look of records saved
// before.
void add_blend_combo(fx_parameter& combo, bool with_fade_out) {
  combo.add_item("None", 0);
  combo.add_item("Add", 1);
  combo.add_item("Mix", 2);
  combo.add_item("DST RGB", 3);
  combo.add_item("~DST RGB", 4);
  combo.add_item("SRC RGB", 5);
  combo.add_item("~SRC RGB", 6);
  combo.add_item("Mix2", 7);
  if (with_fade_out) combo.add_item("Fade-out", fade_out_mode);
}

// The blend factors with which the trail goes over the current picture. The
// weight is the constant alpha in "Add" and "Mix" when `constant_mix` is set
// and in the other modes when `constant_rest` is set, else the vertex alpha.
void set_trail_blend(int mode, bool constant_mix, bool constant_rest) {
  const GLenum m = constant_mix ? GL_CONSTANT_ALPHA : GL_SRC_ALPHA;
  const GLenum a = constant_rest ? GL_CONSTANT_ALPHA : GL_SRC_ALPHA;
  // The trail is what gets drawn, so it is the source and the picture already in the target is the
  // destination. With weight 0.9, trail 0.5 and picture 0.2, "Add" gives 0.45 + 0.2 = 0.65.
  switch (mode) {
    case 1: glBlendFunc(m, GL_ONE); break;
    // The two weights sum to 1, so an unchanging picture keeps its brightness: trail 0.5 and
    // picture 0.2 at 0.9 give 0.45 + 0.02 = 0.47.
    case 2: glBlendFunc(m, constant_mix ? GL_ONE_MINUS_CONSTANT_ALPHA : GL_ONE_MINUS_SRC_ALPHA); break;
    case 3: glBlendFunc(GL_DST_COLOR, a); break;
    // At weight 1 this is a screen blend that cannot pass 1 for inputs in 0-1: trail 0.5 over
    // picture 0.5 gives 0.25 + 0.5 = 0.75.
    case 4: glBlendFunc(GL_ONE_MINUS_DST_COLOR, a); break;
    case 5: glBlendFunc(a, GL_SRC_COLOR); break;
    case 6: glBlendFunc(a, GL_ONE_MINUS_SRC_COLOR); break;
    case 7: glBlendFunc(a, a); break;
    // "None", the fade-out mode and unknown numbers leave the GL blend function as it stands.
    default: break;
  }
}

// Decides in feedback_fx::render whether the trail is kept as GL_RGBA or GL_RGB, and with that
// where the blend weight is put. A format not listed counts as having no alpha.
bool carries_alpha(GLint format) {
  return format == GL_RGBA || format == GL_BGRA || format == GL_RGBA8 || format == GL_RGBA16F ||
         format == GL_RGBA32F;
}

// Unit projection and the feedback transform: moved, then turned and scaled
// about the picture's centre. Popped by pop_trail_transform.
void push_trail_transform(const double (&position)[3], const double (&rotation)[3], const double (&scale)[3]) {
  // Both matrices are pushed, so each call needs one pop_trail_transform on the same path. The
  // picture is then drawn as the unit square.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // GL applies these calls to a vertex from the last to the first: centre to the origin, scale,
  // turn about z, y and x, back, then move. With scale 0.5 and a z turn of 0.25, the point (1,
  // 0.5) becomes (0.5, 0), (0.25, 0), (0, 0.25) and ends at (0.5, 0.75) before the move.
  glTranslated(position[0], position[1], 0);
  glTranslated(0.5, 0.5, 0);
  // A value of 0.25 is 90 degrees. The projection is orthographic, so turns about x and y squeeze
  // the picture without perspective, and a quarter turn shows it edge-on.
  glRotated(rotation[0] * 360.0, 1, 0, 0);
  glRotated(rotation[1] * 360.0, 0, 1, 0);
  glRotated(rotation[2] * 360.0, 0, 0, 1);
  glScaled(scale[0], scale[1], 1);
  glTranslated(-0.5, -0.5, 0);
}

void pop_trail_transform() {
  // Leaves GL_MODELVIEW as the current matrix mode, the same mode push_trail_transform ends in.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// The transform works on a trail that already carries it from earlier frames, so it compounds: at
// scale 0.9 the copies shrink to 0.9, 0.81, 0.729 and so on. A negative scale mirrors the trail.
std::vector<fx_parameter> transform_parameters() {
  using T = fx_parameter;
  return {T("position_x", fb_position_x_id, fx_parameter_type::slider, 0, -1, 1, 0, ""),
          T("position_y", fb_position_y_id, fx_parameter_type::slider, 0, -1, 1, 0, ""),
          T("rotation_x", fb_rotation_x_id, fx_parameter_type::slider, 0, 0, 1, 0, ""),
          T("rotation_y", fb_rotation_y_id, fx_parameter_type::slider, 0, 0, 1, 0, ""),
          T("rotation_z", fb_rotation_z_id, fx_parameter_type::slider, 0, 0, 1, 0, ""),
          T("scale_x", fb_scale_x_id, fx_parameter_type::slider, 1, -2, 2, 1, ""),
          T("scale_y", fb_scale_y_id, fx_parameter_type::slider, 1, -2, 2, 1, "")};
}

// The third elements of position and scale are left untouched here, although read and write carry
// them in the record.
void apply_transform(const light_fx& fx, double (&position)[3], double (&rotation)[3], double (&scale)[3]) {
  position[0] = fx.get_parameter(fb_position_x_id).value;
  position[1] = fx.get_parameter(fb_position_y_id).value;
  rotation[0] = fx.get_parameter(fb_rotation_x_id).value;
  rotation[1] = fx.get_parameter(fb_rotation_y_id).value;
  rotation[2] = fx.get_parameter(fb_rotation_z_id).value;
  scale[0] = fx.get_parameter(fb_scale_x_id).value;
  scale[1] = fx.get_parameter(fb_scale_y_id).value;
}

// The inverse of apply_transform. The two lists must name the same parameters, or a value loaded
// by read would be lost at the next apply_parameters.
void store_transform(light_fx& fx, const double (&position)[3], const double (&rotation)[3],
                     const double (&scale)[3]) {
  fx.set_parameter_value(fb_position_x_id, position[0], false);
  fx.set_parameter_value(fb_position_y_id, position[1], false);
  fx.set_parameter_value(fb_rotation_x_id, rotation[0], false);
  fx.set_parameter_value(fb_rotation_y_id, rotation[1], false);
  fx.set_parameter_value(fb_rotation_z_id, rotation[2], false);
  fx.set_parameter_value(fb_scale_x_id, scale[0], false);
  fx.set_parameter_value(fb_scale_y_id, scale[1], false);
}

// The function keeps a reference, not a copy, so it may not outlive the member. The field tables
// in the read methods are locals and end before the effect does.
std::function<void(std::istream&)> read_double(double& member) {
  return [&member](std::istream& s) { s >> member; };
}

std::function<void(std::istream&)> read_vector(double (&member)[3]) {
  return [&member](std::istream& s) { detail::read_vector3(s, member); };
}

}  // namespace

feedback_fx::feedback_fx() : light_fx(get_display_name(), "feedback_fx", 2) {
  using T = fx_parameter;
  // add_parameter returns a reference to the parameter, and the items are added through it. The
  // range ends at 7 because this effect offers no fade-out mode.
  add_blend_combo(add_parameter(T("blend_func", fb_blend_func_id, fx_parameter_type::combo, 2, 0, 7, 2, "")),
                  false);
  add_parameter(T("blend", fb_blend_id, fx_parameter_type::slider, 0.9, 0, 1, 0.9, ""));
  add_parameter(T("afterimage", fb_afterimage_id, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  // The returned vector lives until the loop ends, so its elements can be moved out.
  for (fx_parameter& p : transform_parameters()) add_parameter(std::move(p));
  add_parameter(T("2nd_source_mask", fb_mask_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
}

void feedback_fx::apply_parameters() {
  apply_transform(*this, position, rotation, scale);
  blend = get_parameter(fb_blend_id).value;
  afterimage = get_parameter(fb_afterimage_id).value;
  blend_function = detail::to_int(get_parameter(fb_blend_func_id).value);
  // The toggle's value is a double, so it is split at the middle of its 0-1 range.
  second_source_mask = get_parameter(fb_mask_id).value > 0.5;
}

// Must cover the same fields as apply_parameters, since read relies on it to bring the parameters
// in line with what it loaded.
void feedback_fx::store_parameters() {
  store_transform(*this, position, rotation, scale);
  set_parameter_value(fb_blend_id, blend, false);
  set_parameter_value(fb_afterimage_id, afterimage, false);
  set_parameter_value(fb_blend_func_id, blend_function, false);
  set_parameter_value(fb_mask_id, second_source_mask ? 1 : 0, false);
}

void feedback_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  glClear(GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  const gl::texture_rectangle* mask_ptr = detail::valid_input(get_inputs(), 1);
  // Without a picture to mask with, the frame draws nothing and the kept trail stays as it was.
  if (second_source_mask && mask_ptr == nullptr) return;
  gl::texture_rectangle input = *input_ptr;

  gl::cg::fragment_program* threshold = effect_fragment_program(get_display_name(), "threshold_fp");
  // The threshold program is used only for a positive afterimage. If it is not loaded, the input
  // is still drawn, unfiltered.
  if (afterimage > 0.0 && threshold != nullptr && threshold->is_loaded()) {
    threshold->bind();
    threshold->set_texture_parameter(0, input.get_id());
    threshold->set_parameter_2f(1, static_cast<float>(afterimage), 0.0f);
    detail::draw_full(input);
    threshold->unbind();
  } else {
    detail::draw_full(input);
  }

  // The kept picture needs an alpha channel only when the input has one. The choice also decides
  // below where the blend weight travels.
  const bool alpha_input = carries_alpha(input.get_format());
  const GLint copy_format = alpha_input ? GL_RGBA : GL_RGB;
  // On the first frame or after a size change there is no fitting trail, so the input just drawn
  // becomes the trail. An older trail of another size is dropped, not rescaled.
  if (previous_output_.get_width() != width || previous_output_.get_height() != height || !previous_output_.is_valid())
    detail::capture_target(previous_output_, width, height, copy_format, static_cast<GLenum>(copy_format));

  glEnable(GL_BLEND);
  // With an alpha input only "Add" and "Mix" weigh by the constant alpha;
  // the other modes take the vertex alpha, which is then opaque.
  set_trail_blend(blend_function, alpha_input, false);
  // If depth testing is on, the depth left by the input could reject the trail, which lies at the
  // same depth or is tilted behind it.
  glClear(GL_DEPTH_BUFFER_BIT);
  const auto weight = static_cast<float>(blend);
  // Fixed-function texturing multiplies the vertex alpha by the texture's alpha. An RGB trail has
  // texture alpha 1, so the vertex alpha alone can be the weight. An RGBA trail would alter it, so
  // the weight goes into the constant colour, which the texture does not touch.
  if (alpha_input) {
    glBlendColor(1, 1, 1, weight);
    glColor4f(1, 1, 1, 1);
  } else {
    glColor4f(1, 1, 1, weight);
  }
  push_trail_transform(position, rotation, scale);
  gl::cg::fragment_program* mask = effect_fragment_program(get_display_name(), "mask_fp");
  // If the mask program is not loaded, the trail is drawn unmasked rather than left out.
  const bool masked = second_source_mask && mask != nullptr && mask->is_loaded();
  if (masked) {
    // mask_ptr cannot be null here: masked implies second_source_mask, and that case returned
    // early without a second input.
    gl::texture_rectangle mask_input = *mask_ptr;
    mask->bind();
    mask->set_texture_parameter(0, previous_output_.get_id());
    mask->set_texture_parameter(1, mask_input.get_id());
    // The target and the mask picture may differ in size, so the program is given both.
    mask->set_parameter_2f(2, static_cast<float>(width), static_cast<float>(height));
    mask->set_parameter_2f(3, static_cast<float>(mask_input.get_width()), static_cast<float>(mask_input.get_height()));
  }
  previous_output_.draw(0, 0, 1, 1, false, false, false);
  if (masked) mask->unbind();
  pop_trail_transform();

  // Taken after the blend and before the state is reset, so the next frame's trail holds this
  // frame's input together with the older trail.
  detail::capture_target(previous_output_, width, height, copy_format, static_cast<GLenum>(copy_format));

  // The weight must be cleared from the colour and blending switched off before the last draw.
  // Otherwise the stored picture would be weighted once more.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBlendColor(1, 1, 1, 1);
  glDisable(GL_BLEND);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  // Replaces the target with the stored picture, so what is seen and what is fed back are the
  // same.
  detail::draw_full(previous_output_);
}

void feedback_fx::read(std::istream& in) {
  // The names must match the tags that write puts out. Each function stores straight into its
  // field.
  const std::vector<detail::record_field> fields = {
      {"position", read_vector(position)},
      {"rotation", read_vector(rotation)},
      {"scale", read_vector(scale)},
      {"blend_value", read_double(blend)},
      {"afterimage", read_double(afterimage)},
      {"blend_function", [this](std::istream& s) { s >> blend_function; }},
      {"blend_2nd_source",
       [this](std::istream& s) {
         // Read as an integer, so every non-zero number turns the mask on. If no number can be
         // extracted, the result is 0 and the mask is off.
         int v = 0;
         s >> v;
         second_source_mask = v != 0;
       }},
  };
  // When the record is not accepted, the parameters are not touched.
  if (!detail::read_record(in, get_class_name(), fields)) return;
  store_parameters();
}

// Writes the fields, not the parameters. A new field needs its tag here and the same name in
// read's table.
void feedback_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<position> ";
  detail::write_vector3(out, position);
  out << " </position> " << " <rotation> ";
  detail::write_vector3(out, rotation);
  out << " </rotation> " << " <scale> ";
  detail::write_vector3(out, scale);
  out << " </scale> " << " <blend_value> " << fx_utils::savable(blend) << " </blend_value> ";
  out << " <afterimage> " << fx_utils::savable(afterimage) << " </afterimage> ";
  out << "<blend_function> " << blend_function << " </blend_function> ";
  out << "<blend_2nd_source> " << (second_source_mask ? 1 : 0) << " </blend_2nd_source> ";
  detail::write_record_close(out, get_class_name());
}

feedback_float_fx::feedback_float_fx() : light_fx(get_display_name(), "feedback_float_fx", 1) {
  using T = fx_parameter;
  // The range reaches 8 here, which matches the extra "Fade-out" item.
  add_blend_combo(add_parameter(T("blend_func", fb_blend_func_id, fx_parameter_type::combo, 2, 0, 8, 2, "")),
                  true);
  add_parameter(T("blend", fb_blend_id, fx_parameter_type::slider, 0.9, 0, 1, 0.9, ""));
  add_parameter(T("blend_power", fb_blend_power_id, fx_parameter_type::slider, 1, 0, 1, 1, ""));
  add_parameter(T("display_offset", fb_display_offset_id, fx_parameter_type::slider, 0, -1, 1, 0, ""));
  add_parameter(T("display_scale", fb_display_scale_id, fx_parameter_type::slider, 1, 0, 2, 1, ""));
  add_parameter(T("display_gamma", fb_display_gamma_id, fx_parameter_type::slider, 1, 0, 3, 1, ""));
  add_parameter(T("afterimage", fb_afterimage_id, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  for (fx_parameter& p : transform_parameters()) add_parameter(std::move(p));
  add_parameter(T("skip_frame", fb_skip_frame_id, fx_parameter_type::slider, 0, 0, 100, 0, ""));
}

// Drops the trail and the held input along with the framebuffer, so the next render starts a fresh
// trail.
void feedback_float_fx::free_gl() {
  framebuffer_.destroy();
  target_.reset();
  accumulation_.reset();
  held_input_.reset();
  // With the counter at 0, the next render captures a new input at once, whatever skip_frame is.
  frame_counter_ = 0;
}

void feedback_float_fx::apply_parameters() {
  apply_transform(*this, position, rotation, scale);
  // From a show or a mapping too: held to its declared range.
  skip_frame = detail::bounded(get_parameter(fb_skip_frame_id), get_parameter(fb_skip_frame_id).value);
  blend = get_parameter(fb_blend_id).value;
  blend_power = get_parameter(fb_blend_power_id).value;
  display_offset = get_parameter(fb_display_offset_id).value;
  display_scale = get_parameter(fb_display_scale_id).value;
  display_gamma = get_parameter(fb_display_gamma_id).value;
  afterimage = get_parameter(fb_afterimage_id).value;
  blend_function = detail::to_int(get_parameter(fb_blend_func_id).value);
}

// Writes back the already bounded skip_frame, so the parameter shows the value in use.
void feedback_float_fx::store_parameters() {
  store_transform(*this, position, rotation, scale);
  set_parameter_value(fb_skip_frame_id, skip_frame, false);
  set_parameter_value(fb_blend_id, blend, false);
  set_parameter_value(fb_blend_power_id, blend_power, false);
  set_parameter_value(fb_display_offset_id, display_offset, false);
  set_parameter_value(fb_display_scale_id, display_scale, false);
  set_parameter_value(fb_display_gamma_id, display_gamma, false);
  set_parameter_value(fb_afterimage_id, afterimage, false);
  set_parameter_value(fb_blend_func_id, blend_function, false);
}

void feedback_float_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle input = *input_ptr;
  // Float storage keeps sums above 1. In "Add" at blend 0.9 a steady picture of 0.2 builds up
  // towards 0.2 / (1 - 0.9) = 2.0, which 8-bit storage would cut at 1.
  target_.allocate(width, height, GL_RGBA32F);
  framebuffer_.bind();
  framebuffer_.attach_texture(target_, 0);
  framebuffer_.push_viewport(0, 0, width, height);
  // Lives to the end of render, so it covers the passes in the framebuffer and the final draw to
  // the host's target.
  detail::depth_test_off depth;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  const auto power = static_cast<float>(blend_power);
  // The period in frames: skip_frame 0 gives 1 and takes a new input each frame, while 2 gives 3,
  // so frames 0, 3 and 6 take one and those between repeat it.
  const int n = detail::to_int(skip_frame + 1.0);
  if (n >= 1) {
    const int c = frame_counter_++;
    if (c % n == 0) {
      detail::draw_full(input);
      // Copied before blend_power is applied. The power thus acts once per frame on the held
      // picture instead of building up.
      held_input_.copy_from_framebuffer(0, 0, width, height, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    }
    if (held_input_.is_valid()) {
      // Scales the colour but leaves alpha at 1, so blend_power dims only what the new picture
      // adds to the trail.
      glColor4f(power, power, power, 1);
      detail::draw_full(held_input_);
    }
  } else {
    glColor4f(power, power, power, 1);
    detail::draw_full(input);
  }
  glColor4f(1, 1, 1, 1);
  // Starts the trail from the current picture when there is none of this size, as in feedback_fx.
  // The copy reads the framebuffer that is still bound.
  if (accumulation_.get_width() != width || accumulation_.get_height() != height || !accumulation_.is_valid())
    accumulation_.copy_from_framebuffer(0, 0, width, height, GL_RGBA32F, GL_RGBA, GL_FLOAT);

  glEnable(GL_BLEND);
  glBlendColor(1, 1, 1, static_cast<float>(blend));
  // All modes take their weight from the constant alpha here, so the vertex colour can stay opaque
  // white.
  set_trail_blend(blend_function, true, true);
  gl::cg::fragment_program* fade = effect_fragment_program(get_display_name(), "blend_fade_fp");
  // The fade program reads both the trail and the input and writes the finished mix.
  const bool fading = blend_function == fade_out_mode && fade != nullptr && fade->is_loaded();
  if (fading) {
    fade->bind();
    fade->set_texture_parameter(0, accumulation_.get_id());
    fade->set_texture_parameter(1, input.get_id());
    fade->set_parameter_1f(2, static_cast<float>(blend));
    // With blending left on, the program's result would be mixed with the target a second time.
    glDisable(GL_BLEND);
  }
  push_trail_transform(position, rotation, scale);
  accumulation_.draw(0, 0, 1, 1, false, false, false);
  pop_trail_transform();
  if (fading) fade->unbind();
  // Has to come before the framebuffer is unbound, because afterwards the copy would read the
  // host's target. It stores the raw float values, so the display settings do not feed back into
  // the trail.
  accumulation_.copy_from_framebuffer(0, 0, width, height, GL_RGBA32F, GL_RGBA, GL_FLOAT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBlendColor(0, 0, 0, 0);
  glDisable(GL_BLEND);
  framebuffer_.pop_viewport();
  framebuffer_.unbind();

  // Clears the host's target to the transparent black set as clear colour above.
  glClear(GL_COLOR_BUFFER_BIT);
  gl::cg::fragment_program* display = effect_fragment_program(get_display_name(), "display_fp");
  // Without the display program the accumulated picture is drawn as it is, and offset, scale and
  // gamma have no effect.
  const bool shown = display != nullptr && display->is_loaded();
  if (shown) {
    display->bind();
    display->set_texture_parameter(0, accumulation_.get_id());
    display->set_parameter_2f(1, static_cast<float>(width), static_cast<float>(height));
    display->set_parameter_3f(2, static_cast<float>(display_offset), static_cast<float>(display_scale),
                              static_cast<float>(display_gamma));
  }
  detail::draw_full(accumulation_);
  if (shown) display->unbind();
}

void feedback_float_fx::read(std::istream& in) {
  // As in feedback_fx, the names are the tags that write uses, and they must change together.
  const std::vector<detail::record_field> fields = {
      {"position", read_vector(position)},
      {"rotation", read_vector(rotation)},
      {"scale", read_vector(scale)},
      {"skip_frame", read_double(skip_frame)},
      {"blend_value", read_double(blend)},
      {"blend_power", read_double(blend_power)},
      {"display_offset", read_double(display_offset)},
      {"display_scale", read_double(display_scale)},
      {"display_gamma", read_double(display_gamma)},
      {"afterimage", read_double(afterimage)},
      {"blend_function", [this](std::istream& s) { s >> blend_function; }},
  };
  if (!detail::read_record(in, get_class_name(), fields)) return;
  // The table reads the number as it stands, so it is bounded here as in apply_parameters. A
  // record with 250 is held to 100.
  skip_frame = detail::bounded(get_parameter(fb_skip_frame_id), skip_frame);
  store_parameters();
}

// skip_frame is written as the number of frames skipped, not as the period that render derives
// from it.
void feedback_float_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<position> ";
  detail::write_vector3(out, position);
  out << " </position> " << " <rotation> ";
  detail::write_vector3(out, rotation);
  out << " </rotation> " << " <scale> ";
  detail::write_vector3(out, scale);
  out << " </scale> ";
  out << " <skip_frame> " << fx_utils::savable(skip_frame) << " </skip_frame> ";
  out << " <blend_value> " << fx_utils::savable(blend) << " </blend_value> ";
  out << " <blend_power> " << fx_utils::savable(blend_power) << " </blend_power> ";
  out << " <display_offset> " << fx_utils::savable(display_offset) << " </display_offset> ";
  out << " <display_scale> " << fx_utils::savable(display_scale) << " </display_scale> ";
  out << " <display_gamma> " << fx_utils::savable(display_gamma) << " </display_gamma> ";
  out << " <afterimage> " << fx_utils::savable(afterimage) << " </afterimage> ";
  out << "<blend_function> " << blend_function << " </blend_function> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx
