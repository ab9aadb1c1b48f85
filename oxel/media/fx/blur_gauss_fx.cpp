/*
 * Runs the blur, and the optional glow, as a chain of shader passes over the current target. A
 * pass cannot sample the target it draws to, so between passes render copies it into blur_texture
 * and the next pass reads that copy. One table ties members, parameter ids and saved tags
 * together. Rendering reads the members alone, so a changed parameter shows after
 * apply_parameters, and a changed member reaches the parameters through store_parameters.
 */
#include "oxel/media/fx/blur_gauss_fx.h"

#include <GL/glew.h>

#include <array>

#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int slider = fx_parameter_type::slider;

// A member, its parameter id and the tag of the saved block.
struct blur_field {
  double blur_gauss_fx::*member;
  int id;
  const char* tag;
};

// In the order of the saved block; the parameters are declared in another.
const std::array<blur_field, 6> blur_fields{{
    {&blur_gauss_fx::blur_x, 3, "blur_gauss_x"},
    {&blur_gauss_fx::blur_y, 4, "blur_gauss_y"},
    {&blur_gauss_fx::sigma, 8, "blur_gauss_sigma"},
    {&blur_gauss_fx::displacement, 5, "blur_displacement"},
    {&blur_gauss_fx::glow_power, 6, "blur_glow_power"},
    {&blur_gauss_fx::glow_threshold, 7, "blur_glow_threshold"},
}};

gl::cg::fragment_program* blur_program(const char* entry) {
  return effect_fragment_program(blur_gauss_fx::get_display_name(), entry);
}

}  // namespace

// The ids, not the names, tie a parameter to its member: id 8 is gauss_sigma here but
// blur_gauss_sigma in the saved block. The starting values repeat the members' initial values, so
// both sides agree before either is copied to the other.
blur_gauss_fx::blur_gauss_fx() : light_fx(get_display_name(), "blur_gauss_fx", 1) {
  add_parameter(fx_parameter("blur_gauss_x", 3, slider, 1.0, 1.0, 100.0, 1.0, ""));
  add_parameter(fx_parameter("blur_gauss_y", 4, slider, 1.0, 1.0, 100.0, 1.0, ""));
  add_parameter(fx_parameter("gauss_sigma", 8, slider, 0.0, 0.0, 5.0, 0.0, ""));
  add_parameter(fx_parameter("blur_displacement", 5, slider, 1.0, 1.0, 5.0, 1.0, ""));
  add_parameter(fx_parameter("blur_glow_power", 6, slider, 0.0, 0.0, 10.0, 0.0, ""));
  add_parameter(fx_parameter("blur_glow_threshold", 7, slider, 0.0, 0.0, 1.0, 0.0, ""));
}

void blur_gauss_fx::apply_parameters() {
  for (const blur_field& f : blur_fields) this->*f.member = get_parameter(f.id).value;
}

void blur_gauss_fx::store_parameters() {
  for (const blur_field& f : blur_fields) set_parameter_value(f.id, this->*f.member, false);
}

void blur_gauss_fx::render(int width, int height) {
  const gl::texture_rectangle* found = filter::usable_input(get_inputs(), 0);
  if (found == nullptr) return;
  load_shaders();
  gl::texture_rectangle input = *found;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const GLint copy_format = filter::carries_alpha(input.get_format()) ? GL_RGBA : GL_RGB;
  const auto copy = [&] { filter::copy_target(blur_texture, width, height, copy_format, GL_RGB); };
  gl::texture* source = &input;
  const bool glow = glow_power > 0.0;
  if (glow) {
    gl::cg::fragment_program* p = blur_program("glow_sources_fp");
    if (p != nullptr && p->is_loaded()) {
      p->set_texture_parameter(0, source->get_id());
      p->set_parameter_2f(1, static_cast<float>(glow_threshold), 0.0f);
    }
    filter::texture_pass(p, *source);
    // The copy comes before source is switched; the unfiltered picture stays reachable through
    // input for the final add.
    copy();
    source = &blur_texture;
  }
  const auto blur_pass = [&](const char* entry, gl::texture& from, double radius) {
    gl::cg::fragment_program* p = blur_program(entry);
    if (p != nullptr && p->is_loaded()) {
      p->set_texture_parameter(0, from.get_id());
      p->set_parameter_3f(1, static_cast<float>(radius), static_cast<float>(sigma), static_cast<float>(displacement));
    }
    filter::texture_pass(p, from);
  };
  blur_pass("gauss_x_fp", *source, blur_x);
  // With glow on, this overwrites the texture the horizontal pass has just sampled, so it has to
  // follow that pass.
  copy();
  blur_pass("gauss_y_fp", blur_texture, blur_y);
  // A plain blur ends here, with the vertical pass's result already in the target.
  if (!glow) return;
  copy();
  gl::cg::fragment_program* p = blur_program("glow_fp");
  if (p != nullptr && p->is_loaded()) {
    p->set_texture_parameter(0, input.get_id());
    p->set_texture_parameter(1, blur_texture.get_id());
    // glow_fp needs both sizes to rescale its coordinates: with an input 1920 wide and a copy 960
    // wide, texel 960 is looked up at 960 / 1920 * 960 = 480.
    p->set_parameter_2f(2, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
    p->set_parameter_2f(3, static_cast<float>(blur_texture.get_width()),
                        static_cast<float>(blur_texture.get_height()));
    p->set_parameter_2f(4, static_cast<float>(glow_power), 0.0f);
  }
  filter::texture_pass(p, input);
}

void blur_gauss_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  for (const blur_field& f : blur_fields)
    out << "<" << f.tag << "> " << fx_utils::savable(this->*f.member) << " </" << f.tag << "> ";
  detail::write_record_close(out, get_class_name());
}

void blur_gauss_fx::read(std::istream& in) {
  std::vector<detail::record_field> fields;
  for (const blur_field& f : blur_fields) {
    double blur_gauss_fx::*member = f.member;
    fields.push_back({f.tag, [this, member](std::istream& s) { s >> this->*member; }});
  }
  // The parameters are brought in line with the members only when read_record returns true.
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
