#include "oxel/media/fx/lighting_renderer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "oxel/media/fx/defocus_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

const char* const info_text =
    "The following Moving Light parameters (in Shading Properties in 3D Scene) are used to control this effect :\n"
    " - Opacity\n- Iris\n- Frost\n- Gobo Index\n- Gobo Speed\nMoving Lights in the selected Light Channel will be "
    "rendered.\n Input texture is divided ina grid of \"gobo num x\" by \"gobo num y\" and the gobo index in Moving "
    "Light will select the gobo in the grid.";

// Uniform positions of the lighting entry (declaration order).
enum lighting_renderer_uniform {
  lr_texture,
  lr_tex_ratio,
  lr_obj_trans,
  lr_global_params_1,
  lr_ml_params_1,
  lr_ml_params_2,
  lr_ml_mvp,
  lr_ml_colors,
  lr_defocus_map_3d,
  lr_defocus_params
};

using light_matrix = math::matrix<4, 4, double>;
static_assert(sizeof(light_matrix) == 16 * sizeof(double), "matrices are passed as one array");

// The GL matrix of the name, row-major.
light_matrix read_light_gl_matrix(GLenum name) {
  light_matrix m;
  glGetDoublev(name, m.data());
  return m.transpose();
}

// World to the light's clip space, depth mapped to 0..1 as the lighting
// program tests it.
light_matrix light_view_projection(sg::virtual_camera& light) {
  sg::view_control& view = light.get_current_view_control();
  view.push_gl_matrices(light_matrix::identity(), view.view_aspect_ratio, light_matrix::identity());
  const light_matrix projection = read_light_gl_matrix(GL_PROJECTION_MATRIX);
  const light_matrix modelview = read_light_gl_matrix(GL_MODELVIEW_MATRIX);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  light_matrix depth_to_unit = light_matrix::identity();
  depth_to_unit(2, 2) = 0.5;
  depth_to_unit(2, 3) = 0.5;
  return depth_to_unit * projection * modelview;
}

}  // namespace

lighting_renderer_fx::lighting_renderer_fx()
    : light_fx(get_display_name(), "lighting_renderer_fx", 1),
      light_matrices(light_matrix_count, math::matrix<4, 4, double>::identity()) {
  using T = fx_parameter;
  add_parameter(T("Info Tooltip", 5, fx_parameter_type::label, 0, 0, 0, 0, info_text));
  fx_parameter& channel = add_parameter(T("light channel", light_channel_id, fx_parameter_type::combo, 0, 0, 16, 0, ""));
  for (int i = 0; i < channel_count; ++i) channel.add_item(" Light Channel #" + std::to_string(i + 1), i);
  add_parameter(T("gobo num X", 3, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("gobo num Y", 4, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("defocus steps (0 == none) ", 6, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("defocus radius", 7, fx_parameter_type::slider, 0, 0, 100, 0, ""));
  add_parameter(T("defocus update", 8, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
}

void lighting_renderer_fx::render(int width, int height) {
  sg::scene_graph* scene = detail::factory_scene();
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (scene == nullptr || input == nullptr || width < 1 || height < 1) return;
  sg::primitive* surface = scene->get_primitive(singleton<light_fx_factory>::get_instance()->render_primitive_id);
  load_effect_programs(get_display_name());
  gl::cg::vertex_program* vp = effect_vertex_program(get_display_name(), "lighting_renderer_vp");
  gl::cg::fragment_program* fp = effect_fragment_program(get_display_name(), "lighting_renderer_fp");
  if (vp == nullptr || fp == nullptr || !vp->is_loaded() || !fp->is_loaded()) return;

  const double now = static_cast<double>(time.get_milliseconds()) / 1000.0;
  double step = now - previous_time;
  if (step < 0.0 || step > 1.0) step = 0.0;
  previous_time = now;

  const int steps = detail::to_int(get_parameter(6).value);
  const bool defocus = steps >= 1 && get_parameter(7).value > 0.0;
  if (defocus && (get_parameter(8).value > 0.5 || !defocus_stack.is_valid() || stack_width != input->get_width() ||
                  stack_height != input->get_height() || stack_slices != steps))
    build_defocus_stack(*input, steps, get_parameter(7).value);

  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (surface == nullptr || surface->is_type_of(sg::virtual_camera_type)) return;
  const int channel = detail::to_int(get_parameter(light_channel_id).value);
  const std::vector<sg::primitive*> lights = scene->get_moving_lights(channel, true);

  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);  // batches add up
  const sg::matrix4 surface_world = surface->get_world_matrix(true);
  for (std::size_t first = 0; first < lights.size(); first += batch_size) {
    const int count = static_cast<int>(std::min<std::size_t>(batch_size, lights.size() - first));
    for (int i = 0; i < count; ++i) {
      auto* light = dynamic_cast<sg::projector*>(lights[first + static_cast<std::size_t>(i)]);
      const auto k = static_cast<std::size_t>(i);
      light_settings[k] = {static_cast<float>(light->mlgi), static_cast<float>(light->mlvi),
                           static_cast<float>(light->ml_iris), static_cast<float>(light->mlf)};
      // Gobo speed in turns per second.
      const float angle = gobo_rotations[k][0] + static_cast<float>(light->mlgs * step * 2.0 * std::numbers::pi);
      gobo_rotations[k] = {std::fmod(angle, static_cast<float>(2.0 * std::numbers::pi)), 0.0f, 0.0f, 0.0f};
      light_matrices[k] = light_view_projection(*light);
      const auto& colour = light->projection_color;
      light_colours[k] = {static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2]),
                          static_cast<float>(colour[3])};
    }
    vp->bind();
    fp->bind();
    fp->set_texture_parameter(lr_texture, input->get_id());
    fp->set_parameter_2f(lr_tex_ratio, static_cast<float>(input->get_width()), static_cast<float>(input->get_height()));
    fp->set_matrix_parameter(lr_obj_trans, surface_world.data());
    fp->set_parameter_4f(lr_global_params_1, static_cast<float>(count), 0.0f,
                         static_cast<float>(get_parameter(3).value), static_cast<float>(get_parameter(4).value));
    fp->set_parameter_array_4f(lr_ml_params_1, 0, count, light_settings[0].data());
    fp->set_parameter_array_4f(lr_ml_params_2, 0, count, gobo_rotations[0].data());
    fp->set_matrix_parameter_array(lr_ml_mvp, 0, count, light_matrices[0].data());
    fp->set_parameter_array_4f(lr_ml_colors, 0, count, light_colours[0].data());
    if (defocus) {
      fp->set_texture_parameter(lr_defocus_map_3d, defocus_stack.get_id());
      fp->set_parameter_4f(lr_defocus_params, 1.0f, static_cast<float>(steps), 0.0f, 0.0f);
    } else {
      fp->set_parameter_4f(lr_defocus_params, 0.0f, 0.0f, 0.0f, 0.0f);  // gobos straight from the input grid
    }
    sg::render_options options;
    surface->render(options);
    fp->unbind();
    vp->unbind();
  }
  glPopAttrib();
}

void lighting_renderer_fx::build_defocus_stack(const gl::texture_rectangle& input, int slices, double radius) {
  const int w = input.get_width();
  const int h = input.get_height();
  if (!defocus_stack.is_valid() || stack_width != w || stack_height != h || stack_slices != slices) {
    defocus_stack.allocate_3d(w, h, slices, GL_RGBA8);
    glBindTexture(GL_TEXTURE_3D, defocus_stack.get_id());
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_3D, 0);
    slice_source.allocate(w, h, GL_RGBA8);
    framebuffer.bind();
    framebuffer.attach_texture(slice_source, 0);
    framebuffer.unbind();
    stack_width = w;
    stack_height = h;
    stack_slices = slices;
  }
  constexpr int defocus_radius_id = 3;
  defocus_fx blur;
  blur.set_input(0, input);
  blur.set_input(1, input);  // its built-in disc shape ignores the pattern input
  for (int i = 0; i < slices; ++i) {
    blur.set_parameter_value(defocus_radius_id, radius * i / slices, false);
    framebuffer.bind();
    framebuffer.push_viewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    blur.process(w, h);
    glBindTexture(GL_TEXTURE_3D, defocus_stack.get_id());
    glCopyTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, i, 0, 0, w, h);
    glBindTexture(GL_TEXTURE_3D, 0);
    framebuffer.pop_viewport();
    framebuffer.unbind();
  }
  blur.release_gl_resources();
}

}  // namespace oxel::media::fx
