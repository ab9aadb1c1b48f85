#include "oxel/media/fx/lighting_renderer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/object.h"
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

// World to the light's clip space: its view captured against its parent's
// world matrix, depth mapped to 0..1 as the lighting program tests it.
light_matrix light_view_projection(sg::virtual_camera& light) {
  sg::view_control& view = light.get_current_view_control();
  view.capture_gl_matrices(light.get_parent_world_matrix());
  light_matrix product;
  std::copy(view.get_view_projection(), view.get_view_projection() + 16, product.data());
  light_matrix depth_to_unit = light_matrix::identity();
  depth_to_unit(2, 2) = 0.5;
  depth_to_unit(2, 3) = 0.5;
  return depth_to_unit * product;
}

// The gobo angle of a light in radians: below a speed of 0.5 the speed
// indexes an angle from -pi to +pi; from 0.5 the gobo turns from its last
// angle at up to 2 pi per second, still at 0.75.
float gobo_angle(double speed, float previous, double seconds) {
  constexpr double two_pi = 2.0 * std::numbers::pi;
  if (speed < 0.5) return static_cast<float>(two_pi * (2.0 * speed - 0.5));
  const double turned = previous - (speed - 0.75) * 4.0 * two_pi * seconds;
  return static_cast<float>(std::remainder(turned, two_pi));  // the same angle, kept small
}

}  // namespace

lighting_renderer_fx::lighting_renderer_fx()
    : light_fx(get_display_name(), "lighting_renderer_fx", 1),
      light_matrices(light_matrix_count, math::matrix<4, 4, double>::identity()) {
  using T = fx_parameter;
  add_parameter(T("Info Tooltip", 5, fx_parameter_type::label, 0, 0, 0, 0, info_text));
  fx_parameter& channel = add_parameter(T("light channel", light_channel_id, fx_parameter_type::combo, 0, 0, 16, 0, ""));
  for (int i = 0; i < channel_count; ++i) channel.add_item(" Light Channel #" + std::to_string(i + 1), i);
  add_parameter(T("gobo num X", gobo_columns_id, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("gobo num Y", gobo_rows_id, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("defocus steps (0 == none) ", defocus_steps_id, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("defocus radius", defocus_radius_id, fx_parameter_type::slider, 0, 0, 100, 0, ""));
  add_parameter(T("defocus update", defocus_update_id, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
}

void lighting_renderer_fx::render(int /*width*/, int /*height*/) {
  mesh_draws = 0;
  const gl::texture_rectangle* valid = detail::valid_input(get_inputs(), 0);
  if (valid == nullptr) return;
  const gl::texture_rectangle input = *valid;  // shares the storage for this frame
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  const int object_id = singleton<light_fx_factory>::get_instance()->render_primitive_id;
  sg::primitive* surface = object_id >= 0 ? scene->get_primitive(object_id) : nullptr;

  const int steps = detail::to_int(get_parameter(defocus_steps_id).value);
  const double radius = get_parameter(defocus_radius_id).value;
  const bool defocus = steps >= 1 && radius > 0.0;
  if (defocus && (get_parameter(defocus_update_id).value > 0.5 || !defocus_stack.is_valid() ||
                  stack_width != input.get_width() || stack_height != input.get_height() || stack_slices != steps))
    build_defocus_stack(input, steps, radius);

  if (surface == nullptr || !surface->is_type_of(sg::default_object_type)) return;
  const int channel = detail::to_int(get_parameter(light_channel_id).value);
  const std::vector<sg::primitive*> lights = scene->get_moving_lights(channel, true);
  load_effect_programs(get_display_name());
  gl::cg::vertex_program* vp = effect_vertex_program(get_display_name(), "lighting_renderer_vp");
  gl::cg::fragment_program* fp = effect_fragment_program(get_display_name(), "lighting_renderer_fp");
  if (vp == nullptr || fp == nullptr || !vp->is_loaded() || !fp->is_loaded()) return;

  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // every light and every batch adds
  glBlendEquation(GL_FUNC_ADD);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

  const double now = static_cast<double>(time.get_milliseconds()) * 0.001;
  const double step = now - previous_time;
  previous_time = now;

  vp->bind();
  fp->bind();
  fp->set_texture_parameter(lr_texture, input.get_id());
  fp->set_parameter_2f(lr_tex_ratio, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
  fp->set_matrix_parameter(lr_obj_trans, surface->get_world_matrix(true).data());
  for (std::size_t first = 0; first < lights.size(); first += batch_size) {
    const int count = static_cast<int>(std::min<std::size_t>(batch_size, lights.size() - first));
    fp->set_parameter_4f(lr_global_params_1, static_cast<float>(count), 0.0f,
                         static_cast<float>(get_parameter(gobo_columns_id).value),
                         static_cast<float>(get_parameter(gobo_rows_id).value));
    for (int i = 0; i < count; ++i) {
      auto* light = dynamic_cast<sg::projector*>(lights[first + static_cast<std::size_t>(i)]);
      const auto k = static_cast<std::size_t>(i);
      light_settings[k] = {static_cast<float>(light->mlgi), static_cast<float>(light->mlvi),
                           static_cast<float>(light->ml_iris), static_cast<float>(light->mlf)};
      gobo_rotations[k] = {gobo_angle(light->mlgs, gobo_rotations[k][0], step), 0.0f, 0.0f, 0.0f};
      light_matrices[k] = light_view_projection(*light);
      const auto& colour = light->projection_color;
      light_colours[k] = {static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2]),
                          1.0f};
    }
    fp->set_parameter_array_4f(lr_ml_params_1, 0, count, light_settings[0].data());
    fp->set_parameter_array_4f(lr_ml_params_2, 0, count, gobo_rotations[0].data());
    fp->set_matrix_parameter_array(lr_ml_mvp, 0, count, light_matrices[0].data());
    fp->set_parameter_array_4f(lr_ml_colors, 0, count, light_colours[0].data());
    if (defocus && defocus_stack.is_valid()) {
      fp->set_texture_parameter(lr_defocus_map_3d, defocus_stack.get_id());
      fp->set_parameter_4f(lr_defocus_params, static_cast<float>(stack_width), static_cast<float>(stack_height),
                           static_cast<float>(stack_slices), 1.0f);
    } else {
      fp->set_parameter_4f(lr_defocus_params, 0.0f, 0.0f, 0.0f, 0.0f);  // gobos straight from the input grid
    }
    draw_surface(*surface, *fp);
  }
  fp->unbind();
  vp->unbind();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPopAttrib();
}

void lighting_renderer_fx::draw_surface(sg::primitive& surface, gl::cg::fragment_program& fp) {
  surface.draw_mesh(false);
  ++mesh_draws;
  const auto* object = dynamic_cast<const sg::object*>(&surface);
  if (object == nullptr || object->get_hierarchy_mode() != 1) return;
  // A surface of hierarchy mode 1 takes its shown descendant objects along,
  // each at its own world matrix.
  for (sg::primitive* part : surface.get_flattened()) {
    if (part->get_opacity() <= 0.0 || !part->is_type_of(sg::default_object_type)) continue;
    fp.set_matrix_parameter(lr_obj_trans, part->get_world_matrix(true).data());
    part->draw_mesh(false);
    ++mesh_draws;
  }
  fp.set_matrix_parameter(lr_obj_trans, surface.get_world_matrix(true).data());
}

void lighting_renderer_fx::build_defocus_stack(const gl::texture_rectangle& input, int slices, double radius) {
  const int w = input.get_width();
  const int h = input.get_height();
  if (!defocus_stack.is_valid() || stack_width != w || stack_height != h || stack_slices != slices) {
    defocus_stack.allocate_3d(w, h, slices, GL_RGB8);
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
  constexpr int blur_radius_id = 3;
  blur.set_input(0, input);
  blur.set_input(1, input);  // its built-in disc shape ignores the pattern input
  for (int i = 0; i < slices; ++i) {
    blur.set_parameter_value(blur_radius_id, radius * i / slices, true);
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
}

void lighting_renderer_fx::free_gl() { blur.release_gl_resources(); }

}  // namespace oxel::media::fx
