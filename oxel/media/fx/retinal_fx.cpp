/*
 * Each frame passes through the target several times: blur passes, the grey pass, the optional
 * multiplication by the second input, then the mix with the trail. After a stage the target is
 * copied into a texture for the next one to read. frame_texture carries the current picture and is
 * overwritten repeatedly, while trail_texture is the only picture kept from one frame to the next.
 */
#include "oxel/media/fx/retinal_fx.h"

#include <GL/glew.h>

#include <algorithm>

#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int power_id = 4;
constexpr int blur_id = 5;
constexpr int flip_id = 7;
constexpr int keying_id = 8;

gl::cg::fragment_program* retinal_program(const char* entry) {
  return effect_fragment_program(retinal_fx::get_display_name(), entry);
}

// Clears depth and draws the texture over the whole target in the colour.
void draw_tinted(gl::texture& texture, float alpha, bool mirrored) {
  // Clearing the depth keeps an earlier layer from hiding this one, since the layers cover the
  // same rectangle.
  glClear(GL_DEPTH_BUFFER_BIT);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  if (mirrored) texture.draw(1.0f, 0.0f, -1.0f, 1.0f, true, false, false);
  else texture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
}

}  // namespace

retinal_fx::retinal_fx() : light_fx(get_display_name(), "retinal_fx", 2) {
  add_parameter(fx_parameter("retinal_power", power_id, fx_parameter_type::slider, 0.9, 0.0, 0.99, 0.9, ""));
  add_parameter(fx_parameter("blur", blur_id, fx_parameter_type::slider, 1.0, 0.0, 5.0, 1.0, ""));
  add_parameter(fx_parameter("flip_retinal", flip_id, fx_parameter_type::toggle, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("retinal_keying", keying_id, fx_parameter_type::toggle, 0.0, 0.0, 1.0, 0.0, ""));
}

void retinal_fx::free_gl() {
  frame_texture.reset();
  trail_texture.reset();
}

void retinal_fx::apply_parameters() {
  retinal_power = get_parameter(power_id).value;
  blur_amount = get_parameter(blur_id).value;
  flip_retinal = get_parameter(flip_id).value > 0.5;
  retinal_keying = get_parameter(keying_id).value > 0.5;
}

void retinal_fx::store_parameters() {
  set_parameter_value(power_id, retinal_power, false);
  set_parameter_value(blur_id, blur_amount, false);
  set_parameter_value(flip_id, flip_retinal ? 1.0 : 0.0, false);
  set_parameter_value(keying_id, retinal_keying ? 1.0 : 0.0, false);
}

// The passes count up to the limit, so a fraction adds one: blur 1.0 gives 2, blur 1.2 has a limit
// of 2.4 and gives 3, and 5 or more gives 10. Negative values and NaN give 0.
int retinal_fx::blur_pass_count(double blur) {
  int count = 0;
  // A wild value from a show is kept to the slider's range of passes.
  const double limit = 2.0 * std::min(blur, 5.0);
  while (count < limit) ++count;
  return count;
}

void retinal_fx::render(int width, int height) {
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  const gl::texture_rectangle* first = filter::usable_input(inputs, 0);
  const gl::texture_rectangle* second = filter::usable_input(inputs, 1);
  if (first == nullptr || second == nullptr) return;
  load_shaders();
  gl::texture_rectangle input = *first;
  gl::texture_rectangle mask = *second;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // Copies are stored as RGB, without alpha, so in the blends below the weight of a layer comes
  // from the drawing colour alone.
  const auto copy = [&] { filter::copy_target(frame_texture, width, height, GL_RGB, GL_RGB); };
  // Points at the picture the next pass reads: the input at first, frame_texture after a blur
  // pass. With no passes the grey program reads the input directly.
  gl::texture* frame = &input;
  last_blur_passes_ = blur_pass_count(blur_amount);
  for (int i = 0; i < last_blur_passes_; ++i) {
    gl::cg::fragment_program* p = retinal_program(i % 2 == 0 ? "blur_box_x_fp" : "blur_box_y_fp");
    if (p != nullptr && p->is_loaded()) p->set_texture_parameter(0, frame->get_id());
    filter::texture_pass(p, *frame);
    copy();
    frame = &frame_texture;
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::cg::fragment_program* grey = retinal_program("retinal_fp");
  if (grey != nullptr && grey->is_loaded()) {
    grey->set_texture_parameter(0, frame->get_id());
    grey->set_parameter_2f(1, static_cast<float>(retinal_power), 0.0f);
  }
  filter::texture_pass(grey, *frame);
  if (retinal_keying) {
    glEnable(GL_BLEND);
    // Source times destination: a mask value of 1 keeps the picture, 0 blacks it out, and 0.5
    // turns 0.8 into 0.4.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    draw_tinted(mask, 1.0f, false);
    glDisable(GL_BLEND);
  }
  // Taken after the keying, so the masked picture is what gets mixed with the trail.
  copy();
  glEnable(GL_BLEND);
  if (flip_retinal) {
    // The layers are added up here, so the target must start from black. The weights 0.2 + 0.4 +
    // 0.4 make 1, which lets a steady symmetric picture settle at its own brightness instead of
    // growing.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (trail_texture.is_valid()) draw_tinted(trail_texture, 0.2f, false);
    draw_tinted(frame_texture, 0.4f, false);
    draw_tinted(frame_texture, 0.4f, true);
  } else {
    // The trail at full alpha replaces the target, then the new picture covers it by half. A white
    // spot that disappears leaves 0.5, then 0.25, then 0.125. Without a trail the target still
    // holds the same picture, so the blend leaves it as it is.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (trail_texture.is_valid()) draw_tinted(trail_texture, 1.0f, false);
    draw_tinted(frame_texture, 0.5f, false);
  }
  // Must follow the mix: it is the blended output, not the input, that makes older frames fade
  // gradually.
  filter::copy_target(trail_texture, width, height, GL_RGB, GL_RGB);
  glDisable(GL_BLEND);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void retinal_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<warp_scale> " << fx_utils::savable(warp_scale) << " </warp_scale> "
      << "<ghost_blend> " << fx_utils::savable(retinal_power) << " </ghost_blend> "
      << "<blur_size> " << fx_utils::savable(blur_amount) << " </blur_size> "
      << "<flip_retinal> " << (flip_retinal ? 1 : 0) << " </flip_retinal> "
      << "<keying> " << (retinal_keying ? 1 : 0) << " </keying> ";
  detail::write_record_close(out, get_class_name());
}

// The field names have to match the tags in write, where retinal_power is saved as "ghost_blend"
// and blur_amount as "blur_size".
void retinal_fx::read(std::istream& in) {
  const auto flag = [](bool& member) {
    return [&member](std::istream& s) {
      int v = 0;
      s >> v;
      member = v != 0;
    };
  };
  const std::vector<detail::record_field> fields{
      {"warp_scale", [this](std::istream& s) { s >> warp_scale; }},
      {"ghost_blend", [this](std::istream& s) { s >> retinal_power; }},
      {"blur_size", [this](std::istream& s) { s >> blur_amount; }},
      {"flip_retinal", flag(flip_retinal)},
      {"keying", flag(retinal_keying)},
  };
  // The values were read straight into the members; the sliders must follow, or the next
  // apply_parameters would bring the old ones back.
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
