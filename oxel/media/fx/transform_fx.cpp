#include "oxel/media/fx/transform_fx.h"

#include <GL/glew.h>

namespace oxel::media::fx {

namespace {

float f(double v) { return static_cast<float>(v); }

// The uniforms of the layer programs, by declaration index.
enum uniform : int {
  u_texture, u_alpha_texture, u_texture_size, u_alpha_texture_size, u_crop_params, u_crop_params_2,
  u_texture_back, u_texture_back_params, u_alpha_bcg_params, u_alpha_options, u_bc, u_hsl, u_gamma, u_gain,
  u_invert, u_input_levels, u_output_levels, u_shadows, u_midtones, u_highlights, u_curves_color_map,
  u_curves_color_map_options,
};

}  // namespace

void transform_fx::apply(int width, int height, double position_x, double position_y, double position_z,
                         double centre_x, double centre_y, double size_x, double size_y) {
  const auto& inputs = get_inputs();
  if (inputs.empty() || !inputs[0].is_valid()) return;
  load_shaders();
  const bool shader_blend = is_shader_blend_mode(values.blend_mode);
  gl::cg::fragment_program& program =
      transform_program(shader_blend ? blend_variant_of(values.blend_mode) : blend_variant::normal);
  if (!program.is_loaded()) return;
  const gl::texture& source = inputs[0];
  const bool has_back = shader_blend && inputs.size() > 1 && inputs[1].is_valid();
  const float tw = f(source.get_width());
  const float th = f(source.get_height());

  const bool curves = values.curves != nullptr && !values.curves->is_identity;
  if (curves) {
    const oxel::picture<4>& lookup = values.curves->lookup_picture;
    curves_texture_.create(lookup.width(), lookup.height(), lookup.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE,
                           false);
  }

  program.bind();
  program.set_texture_parameter(u_texture, source.get_id());
  program.set_texture_parameter(u_alpha_texture, source.get_id());
  program.set_parameter_4f(u_texture_size, tw, th, 1.0f, 1.0f);
  program.set_parameter_2f(u_alpha_texture_size, tw, th);
  program.set_parameter_4f(u_crop_params, f(values.crop_left), f(values.crop_right), f(values.crop_top),
                           f(values.crop_bottom));
  program.set_parameter_4f(u_crop_params_2, f(values.pan_x), f(values.pan_y), values.resize ? 1.0f : 0.0f,
                           f(values.soft_edge));
  program.set_texture_parameter(u_texture_back, has_back ? inputs[1].get_id() : source.get_id());
  program.set_parameter_3f(u_texture_back_params, has_back ? f(inputs[1].get_width()) : 0.0f,
                           has_back ? f(inputs[1].get_height()) : 0.0f, 0.0f);
  // The alpha comes from the picture itself.
  program.set_parameter_4f(u_alpha_bcg_params, 0.0f, 1.0f, 1.0f, 0.0f);
  program.set_parameter_4f(u_alpha_options, 1.0f, 0.0f, 0.0f, 0.0f);
  program.set_parameter_2f(u_bc, f(values.brightness), f(values.contrast));
  program.set_parameter_3f(u_hsl, f(values.hue), f(values.saturation), f(values.lightness));
  program.set_parameter_3f(u_gamma, f(values.gamma[0]), f(values.gamma[1]), f(values.gamma[2]));
  program.set_parameter_3f(u_gain, f(values.gain[0]), f(values.gain[1]), f(values.gain[2]));
  program.set_parameter_3f(u_invert, values.invert[0] ? 1.0f : 0.0f, values.invert[1] ? 1.0f : 0.0f,
                           values.invert[2] ? 1.0f : 0.0f);
  program.set_parameter_2f(u_input_levels, f(values.input_levels[0]), f(values.input_levels[1]));
  program.set_parameter_2f(u_output_levels, f(values.output_levels[0]), f(values.output_levels[1]));
  program.set_parameter_2f(u_shadows, f(values.shadows[0]), f(values.shadows[1]));
  program.set_parameter_2f(u_midtones, f(values.midtones[0]), f(values.midtones[1]));
  program.set_parameter_2f(u_highlights, f(values.highlights[0]), f(values.highlights[1]));
  program.set_texture_parameter(u_curves_color_map, curves ? curves_texture_.get_id() : source.get_id());
  program.set_parameter_2f(u_curves_color_map_options, curves ? 1.0f : 0.0f, 4.0f);

  const double w = size_x * width;
  const double h = size_y * height;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(position_x * width, position_y * height, position_z);
  if (values.angle != 0.0 || values.rotation_x != 0.0 || values.rotation_y != 0.0) {
    glTranslated(centre_x * width, centre_y * height, 0.0);
    glRotated(values.angle, 0.0, 0.0, 1.0);
    glRotated(values.rotation_x, 1.0, 0.0, 0.0);
    glRotated(values.rotation_y, 0.0, 1.0, 0.0);
    glTranslated(-centre_x * width, -centre_y * height, 0.0);
  }
  const float x0 = f(-w / 2);
  const float y0 = f(-h / 2);
  const float x1 = f(w / 2);
  const float y1 = f(h / 2);
  // Rectangle textures take texel coordinates.
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y0);
  glTexCoord2f(tw, 0);
  glVertex2f(x1, y0);
  glTexCoord2f(tw, th);
  glVertex2f(x1, y1);
  glTexCoord2f(0, th);
  glVertex2f(x0, y1);
  glEnd();
  glPopMatrix();
  program.unbind();
}

}  // namespace oxel::media::fx
