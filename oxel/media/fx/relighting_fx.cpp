/*
 * Renders in two passes: the casters' distances from the light go into a map with one hemisphere
 * per half, then the current object is drawn with programs that read that map together with the
 * colour and normal inputs. The light position and the map are members, so they outlast a frame
 * and are still there when no light primitive is found. Both passes receive the same distance
 * factor. The combos hold primitive ids, which render looks up in the scene again each time, so a
 * primitive that is gone simply yields no result.
 */
#include "oxel/media/fx/relighting_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

// The numeric ids tie a parameter to its use: render reads the values back by the same literals (7
// for diffuse, 9 for bump and so on), so a changed id has to change in both places. The order of
// the calls does not follow the ids.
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
  // The framebuffer goes first because the map is attached to it; the texture is then released
  // with nothing still referring to it.
  shadow_framebuffer.destroy();
  shadow_map.reset();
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

// Past this filter radius the shadow lookups cost too much.
constexpr int most_filter_radius = 10;

void set_vector(gl::cg::detail::program_core& program, int index, const sg::vector3& v) {
  program.set_parameter_3f(index, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

// The primitive's subtree in pre-order, then the primitive itself.
std::vector<sg::primitive*> descendants_then(sg::primitive& p) {
  std::vector<sg::primitive*> out;
  p.flatten(out);
  out.push_back(&p);
  return out;
}

}  // namespace

int relighting_fx::shadow_map_side(double quality) {
  if (!(quality >= 0.0 && quality <= 5.0)) return 256;
  return static_cast<int>(std::pow(2.0, quality) * 256.0);
}

void relighting_fx::render(int width, int height) {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr || get_input_count() < 2 || width < 1 || height < 1) return;
  const gl::texture_rectangle* diffuse_input = detail::valid_input(get_inputs(), 0);
  const gl::texture_rectangle* normals_input = detail::valid_input(get_inputs(), 1);
  if (diffuse_input == nullptr || normals_input == nullptr) return;
  const gl::texture_rectangle diffuse = *diffuse_input;
  const gl::texture_rectangle normals = *normals_input;
  load_effect_programs(get_display_name());

  const auto value = [this](int id) { return get_parameter(id).value; };
  const int side = shadow_map_side(value(12));
  // The scale is an exponent: the default 3 makes the factor 1000. It goes both to the shadow
  // pass, which stores distances divided by it, and to the relighting program, so the two must get
  // the same value within a frame.
  const float factor = static_cast<float>(std::pow(10.0, value(13)));
  const float filter_radius = static_cast<float>(std::min(value(14), static_cast<double>(most_filter_radius)));
  // Storage is renewed only when the quality changes the size. The texture is allocated before it
  // is attached, and the depth buffer is added to the same framebuffer for the shadow pass.
  if (!shadow_map.is_valid() || shadow_map.get_width() != 2 * side || shadow_map.get_height() != side) {
    shadow_framebuffer.bind();
    shadow_map.allocate(2 * side, side, GL_RGB32F);
    shadow_framebuffer.attach_texture(shadow_map, 0);
    shadow_framebuffer.attach_depth_buffer();
    shadow_framebuffer.unbind();
  }
  std::vector<sg::primitive*> casters;
  // A negative id is the "RENDER ALL" entry and takes the whole scene. An id that finds no
  // primitive leaves the list empty, so the map is merely cleared and nothing casts a shadow.
  if (detail::to_int(value(shadow_primitive_id)) < 0) casters = scene->get_primitive_list();
  else if (sg::primitive* top = scene->get_primitive(detail::to_int(value(shadow_primitive_id))))
    casters = descendants_then(*top);

  if (sg::primitive* light = scene->get_primitive(detail::to_int(value(light_primitive_id)))) {
    // The light stands where the world matrix puts the primitive's own origin. It has to be stored
    // before the next call, which reads the member instead of taking a position.
    light_position = light->get_world_matrix(false).transform_point({0.0, 0.0, 0.0});
    draw_shadow_map(casters, side, factor);
  }
  // This view comes after the shadow pass, so it shows the map of the current frame, and before
  // the surface checks, so it works without a current object.
  if (value(5) > 0.5) {
    // The raw map: distances over the factor, one hemisphere per half.
    glColor4f(1, 1, 1, 1);
    gl::unit_view unit;
    detail::draw_full(shadow_map);
    glDisable(GL_TEXTURE_RECTANGLE);
    return;
  }
  const light_fx_factory& factory = *singleton<light_fx_factory>::get_instance();
  sg::object* surface =
      factory.render_primitive_id >= 0 ? scene->get_object_primitive(factory.render_primitive_id) : nullptr;
  if (surface == nullptr || surface->type() != sg::default_object_type) return;
  gl::cg::vertex_program* vp = effect_vertex_program(get_display_name(), "relighting_vp");
  gl::cg::fragment_program* fp = effect_fragment_program(get_display_name(), "relighting_fp");
  if (vp == nullptr || fp == nullptr || !vp->is_loaded() || !fp->is_loaded()) return;

  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Saves the blend and culling switches, the current colour and the polygon state for the
  // matching pop at the end. Every return above happens before this push, which keeps the
  // attribute stack balanced. Bound programs are not part of it and are unbound by hand.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  fp->bind();
  vp->bind();
  fp->set_texture_parameter(rl_texture_diffuse, diffuse.get_id());
  fp->set_parameter_2f(rl_tex_ratio, static_cast<float>(diffuse.get_width()), static_cast<float>(diffuse.get_height()));
  fp->set_texture_parameter(rl_texture_normals, normals.get_id());
  fp->set_parameter_2f(rl_tex_normals_ratio, static_cast<float>(normals.get_width()),
                       static_cast<float>(normals.get_height()));
  if (shadow_map.is_valid()) {
    fp->set_texture_parameter(rl_shadow_map, shadow_map.get_id());
    fp->set_parameter_2f(rl_shadow_map_ratio, static_cast<float>(shadow_map.get_width()),
                         static_cast<float>(shadow_map.get_height()));
  }
  // Without a light primitive the light keeps its last place.
  set_vector(*fp, rl_light_pos, light_position);
  if (sg::primitive* eye = scene->get_primitive(detail::to_int(value(eye_primitive_id))))
    set_vector(*fp, rl_eye_pos, eye->get_translation());
  const auto f = [&](int id) { return static_cast<float>(value(id)); };
  fp->set_parameter_4f(rl_params, f(7), f(8), f(10), f(9));
  fp->set_parameter_4f(rl_params_2, f(11), factor, filter_radius, 0.0f);
  fp->set_parameter_4f(rl_params_3, f(15), f(16), 0.0f, 0.0f);
  // The surface itself is always drawn; in hierarchy mode 1 the objects below it follow, and other
  // kinds of primitive in the subtree are passed over.
  std::vector<sg::object*> drawn{surface};
  if (surface->get_hierarchy_mode() == 1) {
    std::vector<sg::primitive*> below;
    surface->flatten(below);
    for (sg::primitive* p : below)
      if (auto* o = dynamic_cast<sg::object*>(p); o != nullptr && o->type() == sg::default_object_type)
        drawn.push_back(o);
  }
  for (sg::object* o : drawn) {
    const sg::matrix4 world = o->get_world_matrix(true);
    vp->set_matrix_parameter(rl_object_trans, world.data());
    // The inverse transpose keeps normals perpendicular to a surface that is scaled unevenly: a
    // scale of (2, 1, 1) turns into (0.5, 1, 1). For a pure rotation it equals the rotation
    // itself.
    vp->set_matrix_parameter(rl_object_it, world.inverse().transpose().data());
    vp->set_parameter_4f(rl_vertex_params, o->get_normal_invert() ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    o->draw_mesh(false);
  }
  fp->unbind();
  vp->unbind();
  glPopAttrib();
}

// Needs light_position set and the map already sized to 2 x side by side, since the viewport is
// taken from the argument. If either program is not loaded it returns before touching any GL
// state, and the map keeps its former contents.
void relighting_fx::draw_shadow_map(const std::vector<sg::primitive*>& casters, int side, float factor) {
  gl::cg::vertex_program* vp = effect_vertex_program(get_display_name(), "shadow_vp");
  gl::cg::fragment_program* fp = effect_fragment_program(get_display_name(), "shadow_fp");
  if (vp == nullptr || fp == nullptr || !vp->is_loaded() || !fp->is_loaded()) return;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  shadow_framebuffer.bind();
  vp->bind();
  fp->bind();
  // The depth test decides which caster a texel keeps, so the order of the list does not matter.
  // Its former state is remembered because the caller may have had it off.
  const GLboolean depth_was_on = glIsEnabled(GL_DEPTH_TEST);
  glEnable(GL_DEPTH_TEST);
  set_vector(*vp, sh_light_pos, light_position);
  shadow_framebuffer.push_viewport(0, 0, 2 * side, side);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (sg::primitive* caster : casters) {
    if (caster->type() != sg::default_object_type) continue;
    const sg::matrix4 world = caster->get_world_matrix(false);
    vp->set_matrix_parameter(sh_obj_transform, world.data());
    // The viewport spans both halves, so the hemisphere number passed here is all that tells the
    // two draws of a mesh apart.
    for (const float hemisphere : {0.0f, 1.0f}) {
      vp->set_parameter_4f(sh_params, hemisphere, factor, 0.0f, 0.0f);
      caster->draw_mesh(false);
    }
  }
  shadow_framebuffer.pop_viewport();
  vp->unbind();
  fp->unbind();
  shadow_framebuffer.resolve();
  shadow_framebuffer.unbind();
  if (!depth_was_on) glDisable(GL_DEPTH_TEST);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void relighting_fx::build_panel(oglui::container& panel, bool single_column) {
  std::unique_ptr<oglui::widget> window = detail::begin_scene_panel(*this, panel, single_column, panel_window_offset);
  // The panel receives a raw pointer; release gives up ownership here, otherwise the widget would
  // be deleted at the end of this function while the panel still held it.
  panel.add_item(window.release());
}

// Each list is emptied before it is filled, so repeated calls do not pile up entries. Labels are
// only the text shown: the stored value is the id, which keeps primitives with equal labels apart.
// Just the shadow combo gets the extra -1 entry.
void relighting_fx::refresh_parameter_choices() {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  for (fx_parameter& p : *get_parameters()) {
    if (p.id != light_primitive_id && p.id != eye_primitive_id && p.id != shadow_primitive_id) continue;
    p.combo_items.clear();
    if (p.id == shadow_primitive_id) p.add_item("RENDER ALL", -1);
    for (sg::primitive* primitive : scene->get_primitive_list()) p.add_item(primitive->get_label(), primitive->get_id());
  }
}

}  // namespace oxel::media::fx
