#include "oxel/media/fx/relighting_fx.h"

#include <GL/glew.h>

#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"

namespace oxel::media::fx {

relighting_fx::relighting_fx() : light_fx(get_display_name(), "relighting_fx", 2) {
  using T = fx_parameter;
  const auto slider = [this](const char* name, int id, double value, double low, double high) {
    add_parameter(T(name, id, fx_parameter_type::slider, value, low, high, value, ""));
  };
  add_parameter(T("light_primitive", light_primitive_id, fx_parameter_type::combo, -1, 0, 1000, -1, ""));
  add_parameter(T("eye_primitive", eye_primitive_id, fx_parameter_type::combo, -1, 0, 1000, -1, ""));
  add_parameter(T("shadow_primitive", shadow_primitive_id, fx_parameter_type::combo, -1, 0, 1000, -1, ""));
  add_parameter(T("display_shadows", 5, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  slider("diffuse", 7, 1, 0, 1);
  slider("specular", 8, 0, 0, 1);
  slider("shininess", 10, 1, 0.5, 10);
  slider("bump", 9, 1, 0, 1);
  slider("shadows", 11, 1, 0, 1);
  slider("shadows_quality", 12, 2, 0, 5);
  slider("shadow_scale", 13, 3, 0, 5);
  slider("shadow_sampling", 14, 1, 0, 5);
  slider("light_power", 15, 10, 0, 1000);
  slider("light_attenuation", 16, 2, 0, 2);
}

relighting_fx::~relighting_fx() {
  second_picture.reset();
  framebuffer.destroy();
  first_picture.reset();
}

namespace {

// Uniform positions of the relighting entries (declaration order).
enum relighting_vertex_uniform { rl_object_trans, rl_object_it, rl_vertex_params };
enum relighting_fragment_uniform {
  rl_texture_diffuse,
  rl_tex_ratio,
  rl_texture_normals,
  rl_tex_normals_ratio,
  rl_shadow_map,
  rl_shadow_map_ratio,
  rl_light_pos,
  rl_eye_pos,
  rl_params,
  rl_params_2,
  rl_params_3
};

// Uniform positions of the shadow entry.
enum shadow_vertex_uniform { sh_light_pos, sh_obj_transform, sh_params };

// The map's depth is the distance to the light over this many units per
// step of "shadow_scale".
constexpr double shadow_depth_units = 10.0;

sg::vector3 primitive_world_position(const sg::primitive& p) {
  math::matrix<3, 3, double> rotation;
  sg::vector3 position;
  p.get_world_frame(true, rotation, position);
  return position;
}

}  // namespace

void relighting_fx::render(int width, int height) {
  const gl::texture_rectangle* diffuse = detail::valid_input(get_inputs(), 0);
  const gl::texture_rectangle* normals = detail::valid_input(get_inputs(), 1);
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr || diffuse == nullptr || normals == nullptr || width < 1 || height < 1) return;
  const auto primitive_of = [&](int parameter) {
    return scene->get_primitive(detail::to_int(get_parameter(parameter).value));
  };
  const sg::primitive* light = primitive_of(light_primitive_id);
  if (light == nullptr) return;
  const sg::primitive* eye = primitive_of(eye_primitive_id);
  load_effect_programs(get_display_name());
  gl::cg::vertex_program* vp = effect_vertex_program(get_display_name(), "relighting_vp");
  gl::cg::fragment_program* fp = effect_fragment_program(get_display_name(), "relighting_fp");
  if (vp == nullptr || fp == nullptr || !vp->is_loaded() || !fp->is_loaded()) return;

  const sg::vector3 light_pos = primitive_world_position(*light);
  const sg::vector3 eye_pos = eye != nullptr ? primitive_world_position(*eye) : light_pos;
  const auto value = [this](int id) { return static_cast<float>(get_parameter(id).value); };
  const sg::primitive* caster = primitive_of(shadow_primitive_id);
  const bool shadows = get_parameter(5).value > 0.5 && caster != nullptr && get_parameter(11).value > 0.0;
  const float depth_factor = static_cast<float>(std::max(0.1, get_parameter(13).value * shadow_depth_units));
  if (shadows && !draw_shadow_map(*caster, light_pos, depth_factor)) return;

  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  vp->bind();
  fp->bind();
  fp->set_texture_parameter(rl_texture_diffuse, diffuse->get_id());
  fp->set_parameter_2f(rl_tex_ratio, static_cast<float>(diffuse->get_width()),
                       static_cast<float>(diffuse->get_height()));
  fp->set_texture_parameter(rl_texture_normals, normals->get_id());
  fp->set_parameter_2f(rl_tex_normals_ratio, static_cast<float>(normals->get_width()),
                       static_cast<float>(normals->get_height()));
  if (shadows) {
    fp->set_texture_parameter(rl_shadow_map, first_picture.get_id());
    fp->set_parameter_2f(rl_shadow_map_ratio, static_cast<float>(first_picture.get_width()),
                         static_cast<float>(first_picture.get_height()));
  } else {
    fp->set_parameter_2f(rl_shadow_map_ratio, 0.0f, 0.0f);  // a zero ratio turns the shadow term off
  }
  fp->set_parameter_3f(rl_light_pos, static_cast<float>(light_pos[0]), static_cast<float>(light_pos[1]),
                       static_cast<float>(light_pos[2]));
  fp->set_parameter_3f(rl_eye_pos, static_cast<float>(eye_pos[0]), static_cast<float>(eye_pos[1]),
                       static_cast<float>(eye_pos[2]));
  fp->set_parameter_4f(rl_params, value(7), value(8), value(10), value(9));
  fp->set_parameter_4f(rl_params_2, shadows ? value(11) : 0.0f, depth_factor,
                       static_cast<float>(std::clamp(detail::to_int(get_parameter(14).value), 0, 5)), 0.0f);
  fp->set_parameter_4f(rl_params_3, value(15), value(16), 0.0f, 0.0f);
  for (sg::primitive* p : scene->get_primitive_list()) {
    if (p == light || p == eye || p->is_type_of(sg::virtual_camera_type) || !(p->get_opacity() > 0.0)) continue;
    const sg::matrix4 world = p->get_world_matrix(true);
    const sg::matrix4 inverse_transpose = p->get_inverse_world_matrix(true).transpose();
    vp->set_matrix_parameter(rl_object_trans, world.data());
    vp->set_matrix_parameter(rl_object_it, inverse_transpose.data());
    vp->set_parameter_4f(rl_vertex_params, 0.0f, 0.0f, 0.0f, 0.0f);
    sg::render_options options;
    p->render(options);
  }
  fp->unbind();
  vp->unbind();
  glPopAttrib();
}

bool relighting_fx::draw_shadow_map(const sg::primitive& caster, const sg::vector3& light_pos, float depth_factor) {
  gl::cg::vertex_program* vp = effect_vertex_program(get_display_name(), "shadow_vp");
  gl::cg::fragment_program* fp = effect_fragment_program(get_display_name(), "shadow_fp");
  if (vp == nullptr || fp == nullptr || !vp->is_loaded() || !fp->is_loaded()) return false;
  // Both hemispheres side by side, each a disc of the map's height.
  const int height = 128 << std::clamp(detail::to_int(get_parameter(12).value), 0, 5);
  const int width = 2 * height;
  if (!first_picture.is_valid() || first_picture.get_width() != width || first_picture.get_height() != height) {
    first_picture.allocate(width, height, GL_RGBA32F);
    framebuffer.bind();
    framebuffer.attach_texture(first_picture, 0);
    framebuffer.attach_depth_buffer();
    framebuffer.unbind();
  }
  framebuffer.bind();
  framebuffer.push_viewport(0, 0, width, height);
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const sg::matrix4 world = caster.get_world_matrix(true);
  vp->bind();
  fp->bind();
  vp->set_parameter_3f(sh_light_pos, static_cast<float>(light_pos[0]), static_cast<float>(light_pos[1]),
                       static_cast<float>(light_pos[2]));
  vp->set_matrix_parameter(sh_obj_transform, world.data());
  for (const float upper : {1.0f, 0.0f}) {
    vp->set_parameter_4f(sh_params, upper, depth_factor, 0.0f, 0.0f);
    sg::render_options options;
    const_cast<sg::primitive&>(caster).render(options);
  }
  fp->unbind();
  vp->unbind();
  glPopAttrib();
  framebuffer.pop_viewport();
  framebuffer.unbind();
  return true;
}

void relighting_fx::build_panel(oglui::container& panel, bool single_column) {
  std::unique_ptr<oglui::widget> window = detail::begin_scene_panel(*this, panel, single_column, panel_window_offset);
  panel.add_item(window.release());
}

void relighting_fx::refresh_parameter_choices() {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  for (fx_parameter& p : *get_parameters()) {
    if (p.id != light_primitive_id && p.id != eye_primitive_id && p.id != shadow_primitive_id) continue;
    p.combo_items.clear();
    for (sg::primitive* primitive : scene->get_primitive_list()) p.add_item(primitive->get_label(), primitive->get_id());
  }
}

}  // namespace oxel::media::fx
