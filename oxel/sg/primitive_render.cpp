// How the primitives draw themselves: meshes, markers and their labels,
// the object body, and the scene's single-primitive render.
#include <GL/glew.h>

#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/camera.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/drawing_hooks.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/sg/volumetric_model.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// The static menu states that hide the warped meshes and that limit the
// info overlay to the primitive's own markers.
constexpr int menu_hide_warped_mesh = 24;
constexpr int menu_own_markers_only = 27;

// Keeps an enable state and puts it back at the end of the scope.
class kept_enable {
 public:
  // Reads the state at construction, so the object must be declared before the code that changes
  // the state.
  explicit kept_enable(GLenum cap) : cap_(cap), was_(glIsEnabled(cap) == GL_TRUE) {}
  // Runs on every way out of the scope, early returns included, which is why the render methods
  // need no cleanup code for these states.
  ~kept_enable() {
    if (was_) glEnable(cap_);
    else glDisable(cap_);
  }
  // A copy would put the state back a second time, at the end of its own scope, so copying is
  // ruled out.
  kept_enable(const kept_enable&) = delete;
  kept_enable& operator=(const kept_enable&) = delete;

 private:
  GLenum cap_;
  bool was_;
};

// Multiplies the pose onto the current matrix; the caller chooses the modelview matrix and pushes
// it first. Without the world transform, the direct parent's freeze and scale freeze go on before
// the primitive's own, since OpenGL applies the matrix multiplied last to the vertices first.
void apply_pose(const primitive& p, bool world_transform) {
  if (world_transform) {
    p.gl_apply_transform(true);
    return;
  }
  if (const primitive* parent = p.get_parent()) {
    parent->gl_apply_freeze();
    parent->gl_apply_scale_freeze();
  }
  p.gl_apply_freeze();
  p.gl_apply_scale_freeze();
}

gl::vertex_c4f_v3f coloured(const std::array<float, 4>& c, const vector3& p) {
  return {c[0], c[1], c[2], c[3], static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())};
}

// Sets up a flat view for text and saves both matrices. Callers pass the larger y as bottom, so y
// runs down from the top. Modelview and projection must be read before this call, because it
// replaces them with the flat view.
void push_window_projection(double left, double right, double bottom, double top) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(left, right, bottom, top, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// Undoes push_window_projection, one for one, and leaves the modelview matrix current as that
// function does.
void pop_window_projection() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Draws the text at a window point when the point's depth lies in [0, 1].
void draw_marker_text(const std::string& text, const vector3& p, const double modelview[16],
                      const double projection[16], const int viewport[4], double dx, double dy, bool offset_viewport) {
  // Depth starts at -1, outside the accepted range, so the text is skipped if the projection
  // writes no result.
  double wx = 0.0, wy = 0.0, wz = -1.0;
  gl::project_point(p.x(), p.y(), p.z(), modelview, projection, viewport, &wx, &wy, &wz);
  if (wz < 0.0 || wz > 1.0) return;
  // Front and back modes are read as a pair and put back separately, as they may differ. Glyphs
  // need filled polygons even while the scene is drawn as wireframe.
  GLint polygon_mode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Window coordinates count from the window's corner. With the offset on, a viewport starting at
  // x 200 turns a window x of 250 into 50.
  const double x = offset_viewport ? wx - viewport[0] : wx;
  const double y = offset_viewport ? wy - viewport[1] : wy;
  // Projected y runs up while the text view runs down, hence the flip. In a viewport 600 high, a
  // window y of 100 with dy 20 puts the text at 520.
  singleton<font_manager>::get_instance()->create_text(text, static_cast<float>(x + dx),
                                                       static_cast<float>(viewport[3] - y + dy),
                                                       gl::font_style("tahoma", 12), 6);
  glPolygonMode(GL_FRONT, static_cast<GLenum>(polygon_mode[0]));
  glPolygonMode(GL_BACK, static_cast<GLenum>(polygon_mode[1]));
}

}  // namespace

// ---- Null primitive ----

void null_primitive::render(const render_options& /*options*/) {
  // The saved groups cover the depth test, blending, point size and colour changed below, so the
  // single pop at the end restores them.
  glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glPointSize(4.0f);
  glEnable(GL_BLEND);
  double modelview[16];
  double projection[16];
  int viewport[4];
  // Taken before the flat text view is pushed; the label is projected with the same matrices the
  // point is drawn with.
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const vector3 t = get_translation();
  glColor4d(0.0, 1.0, 0.0, 1.0);
  glBegin(GL_POINTS);
  glVertex3d(t.x(), t.y(), t.z());
  glEnd();
  // Only positive ids get a label; the point itself is drawn in either case.
  if (null_id > 0) {
    glColor4d(0.4, 0.4, 1.0, 1.0);
    push_window_projection(0, viewport[2], viewport[3], 0);
    draw_marker_text(std::to_string(null_id), t, modelview, projection, viewport, 5.0, 20.0, false);
    pop_window_projection();
  }
  glPopAttrib();
}

// ---- Volumetric models and particle systems ----

namespace {

// Draws the texture over the whole viewport under a unit orthographic view.
void draw_over_viewport(gl::texture_rectangle& texture) { texture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false); }

void draw_black_over_viewport() {
  glColor4d(0.0, 0.0, 0.0, 1.0);
  gl::draw_quad(0.0f, 0.0f, 1.0f, 1.0f, GL_QUADS, true, false);
}

}  // namespace

// Runs the effects one after another on the current viewport. Each round copies the picture,
// blacks it out, lets the effect process, draws the copy back and blends the effect's output over
// it. A later effect therefore sees the result of the earlier ones. With no hook or no effects, no
// OpenGL state is touched.
void volumetric_model::render(const render_options& /*options*/) {
  const volumetric_effects_hook& hook = get_volumetric_effects_hook();
  if (!hook) return;
  const std::vector<volumetric_effect> effects = hook();
  if (effects.empty()) return;
  glPushAttrib(GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  glDisable(GL_VERTEX_PROGRAM_ARB);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The effects copy what they draw from the view's corner, not the window's.
  fx_capture_origin = {viewport[0], viewport[1]};
  for (const volumetric_effect& effect : effects) {
    glColor4d(1.0, 1.0, 1.0, 1.0);
    // The copy has to come before the black quad, which overwrites the very pixels it saves.
    view_copy.copy_from_framebuffer(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGB, GL_RGB,
                                    GL_UNSIGNED_BYTE);
    draw_black_over_viewport();
    glColor4d(1.0, 1.0, 1.0, 1.0);
    if (effect.process) effect.process(viewport[2], viewport[3]);
    if (!view_copy.is_valid()) continue;
    // The states are set again because the effect's process callback has run since and may have
    // changed them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4d(1.0, 1.0, 1.0, 1.0);
    draw_over_viewport(view_copy);
    glEnable(GL_BLEND);
    gl::set_blend_mode(effect.blend_mode, effect.alpha);
    if (effect.output) {
      gl::texture_rectangle output = effect.output();
      if (output.is_valid()) draw_over_viewport(output);
    }
    // Blending is set back after each effect, so its mode and alpha do not carry over into the
    // next round.
    gl::set_blend_mode(1, 1.0f);
  }
  // The origin is shared beyond this method and only describes this viewport, so it is cleared
  // once the effects are done.
  fx_capture_origin = {};
  glColor4d(1.0, 1.0, 1.0, 1.0);
  glPopAttrib();
  glDepthMask(GL_TRUE);
}

// Draws through a hook: the graph with this primitive's id supplies the renderer modules, and each
// one is drawn under the same pose. Nothing is drawn while the graph is missing or not yet
// updated.
void particle_system_primitive::render(const render_options& options) {
  const particle_render_hook& hook = get_particle_render_hook();
  // The manager is tested with exists() before get_instance() is called, so rendering does not
  // depend on the graph side being set up.
  if (!hook || !singleton<graph::graph_manager>::exists()) return;
  graph::graph* source = singleton<graph::graph_manager>::get_instance()->find_graph_by_id(get_ps_id());
  if (source == nullptr || !source->is_updated()) return;
  glPushAttrib(GL_POLYGON_BIT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  apply_pose(*this, options.world_transform);
  for (graph::graph_module* renderer : source->get_modules_of_type(particle_renderer_module_type))
    hook(*renderer, get_opacity(), options.brightness_factor, options.alpha_factor);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

// ---- Mesh models ----

std::vector<gl::vertex_t2f_n3f_v3f> mesh_model::make_facet_vertices(const std::vector<point>* replacement) const {
  // Flat triangle list, three entries per triangle and no shared vertices, because normals and
  // texture coordinates belong to half-edges and may differ between facets that meet at a vertex.
  std::vector<gl::vertex_t2f_n3f_v3f> out;
  for (std::int32_t f = 0; f < get_facet_count(); ++f) {
    std::vector<std::int32_t> corners;
    for (element_circulator h(*this, get_mapped_index(f)); !h.done(); h.next()) corners.push_back(*h);
    if (corners.size() < 3) continue;
    // Normals and texture coordinates are all or nothing per facet: one corner without a valid
    // index turns them off for the whole facet, so a triangle never mixes corners with and without
    // them.
    bool normals = !normals_.empty();
    bool uvs = !texcoords_.empty();
    for (const std::int32_t h : corners) {
      const std::int32_t n = get_normal_index(h);
      if (n < 0 || n >= static_cast<std::int32_t>(normals_.size())) normals = false;
      if (!has_texcoord(h)) uvs = false;
    }
    const auto vertex = [&](std::int32_t h) {
      gl::vertex_t2f_n3f_v3f v;
      if (uvs) {
        const point& t = get_halfedge_texcoord(h);
        v.s = static_cast<float>(t.x());
        v.t = static_cast<float>(t.y());
      }
      if (normals) {
        const point& n = normals_[static_cast<std::size_t>(get_normal_index(h))];
        v.nx = static_cast<float>(n.x());
        v.ny = static_cast<float>(n.y());
        v.nz = static_cast<float>(n.z());
      }
      // Positions come from the replacement when it covers the index, otherwise from the mesh. A
      // replacement shorter than the mesh thus moves only the vertices it has.
      const std::int32_t index = get_halfedge_vertex(h);
      const point& p = replacement != nullptr && index >= 0 && index < static_cast<std::int32_t>(replacement->size())
                           ? (*replacement)[static_cast<std::size_t>(index)]
                           : get_vertex_position(index);
      v.x = static_cast<float>(p.x());
      v.y = static_cast<float>(p.y());
      v.z = static_cast<float>(p.z());
      return v;
    };
    // Fan around the first corner: a quad gives (0, 1, 2) and (0, 2, 3), six vertices. A facet of
    // n corners gives n - 2 triangles, which is why fewer than three corners are skipped above.
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
      out.push_back(vertex(corners[0]));
      out.push_back(vertex(corners[i]));
      out.push_back(vertex(corners[i + 1]));
    }
  }
  return out;
}

void mesh_model::draw_facets(const std::vector<point>* replacement) const {
  singleton<gl::engine>::get_instance()->draw_textured_vertices(make_facet_vertices(replacement), GL_TRIANGLES);
}

// Points are the fallback for a mesh that has elements but no facets; a mesh with neither draws
// nothing.
void mesh_model::draw(const std::vector<point>* replacement) const {
  if (get_facet_count() > 0) draw_facets(replacement);
  else if (get_element_count() > 0) draw_points(replacement);
}

// Compiles the list on first use or when marked dirty, then replays it. The recorded geometry is
// the mesh's own, so a change to the mesh shows only once display_list_dirty_ is set. Needs a
// current OpenGL context.
void mesh_model::draw_display_list() {
  if (display_list_dirty_ || display_list_ <= 0) {
    if (display_list_ <= 0) display_list_ = static_cast<std::int32_t>(glGenLists(1));
    // glGenLists returns 0 on failure. The mesh is then drawn directly, and the next call tries
    // again.
    if (display_list_ <= 0) {
      draw(nullptr);
      return;
    }
    // GL_COMPILE records without drawing, so the call after this block is what puts the mesh on
    // screen, in the first frame too.
    glNewList(static_cast<GLuint>(display_list_), GL_COMPILE);
    draw(nullptr);
    glEndList();
    display_list_dirty_ = false;
  }
  glCallList(static_cast<GLuint>(display_list_));
}

// ---- Primitives ----

std::string primitive::marker_label(int index, std::int32_t tracker_id) {
  // Ids below 1 mean no tracker: index 3 gives "R3" without one and "C3/ID7" with tracker 7.
  if (tracker_id < 1) return "R" + std::to_string(index);
  return "C" + std::to_string(index) + "/ID" + std::to_string(tracker_id);
}

// The same split at id 1 as in marker_label, written with colons: "R:3" or "C:3/ID:7".
std::string primitive::overlay_label(int index, std::int32_t tracker_id) {
  if (tracker_id > 0) return "C:" + std::to_string(index) + "/ID:" + std::to_string(tracker_id);
  return "R:" + std::to_string(index);
}

void primitive::draw_model() {
  if (mesh_model* model = get_model()) model->draw_points(nullptr);
}

void primitive::draw_vertices_plain() {
  std::vector<gl::vertex_3f> points;
  for (const vector3& p : get_model_vertices())
    points.push_back({static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())});
  if (points.empty()) return;
  // Declared before the enable so that it saves the caller's state, and after the empty check,
  // where nothing has changed yet.
  const kept_enable smooth(GL_POINT_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  singleton<gl::engine>::get_instance()->draw_vertices_3d(points, GL_POINTS);
}

// Valid weights mean the mesh is warped. Warped positions are passed directly and never go through
// the display list, which holds the unwarped mesh. The menu state hides warped meshes only.
void primitive::draw_mesh(bool use_display_list) {
  mesh_model* model = get_model();
  if (model == nullptr) return;
  if (weights_valid_ && config_singleton::get_static_menu_state(menu_hide_warped_mesh)) return;
  if (weights_valid_) {
    model->draw(&get_warped_positions());
    return;
  }
  if (use_display_list) model->draw_display_list();
  else model->draw(nullptr);
}

// Draws the markers as points under the caller's matrices, the selected one yellow and the others
// green, then their labels in a flat view. The matrices passed in must be the ones in force, or
// labels and points drift apart.
void primitive::draw_label(const double modelview[16], const double projection[16], const int viewport[4]) {
  std::vector<gl::vertex_c4f_v3f> points;
  for (std::size_t i = 0; i < ps_items_.size(); ++i) {
    const bool selected = static_cast<std::int32_t>(i) == selected_ps_item_;
    points.push_back(coloured(selected ? std::array<float, 4>{1, 1, 0, 1} : std::array<float, 4>{0, 1, 0, 1},
                              ps_items_[i].position));
  }
  singleton<gl::engine>::get_instance()->draw_colored_vertices(points, GL_POINTS);
  glColor4d(1.0, 1.0, 1.0, 1.0);
  push_window_projection(viewport[0], viewport[2], viewport[3], viewport[1]);
  for (std::size_t i = 0; i < ps_items_.size(); ++i)
    draw_marker_text(marker_label(static_cast<int>(i), ps_items_[i].tracker_id), ps_items_[i].position, modelview,
                     projection, viewport, 5.0, 5.0, false);
  pop_window_projection();
}

// Draws the combined world points and, in own-only mode, also the primitive's own points as a
// separate magenta set. Points are drawn first under the scene's matrices, labels afterwards in
// the flat view.
void primitive::draw_info_overlay(const double modelview[16], const double projection[16], const int viewport[4]) {
  const bool own_only = config_singleton::get_static_menu_state(menu_own_markers_only);
  const std::vector<ps_item> combined = get_world_rigid_points(true, own_only);
  std::vector<ps_item> own;
  // Count of leading combined entries coloured as own markers: with 4 items and 6 combined points,
  // 0 to 3 are green and 4 and 5 blue. Own-only mode sets it to 0, since the own markers are then
  // a list of their own.
  int own_count = static_cast<int>(ps_items_.size());
  if (own_only) {
    own = get_world_rigid_points(false, false);
    own_count = 0;
  }
  std::vector<gl::vertex_c4f_v3f> points;
  for (std::size_t i = 0; i < own.size(); ++i) {
    const bool selected = static_cast<std::int32_t>(i) == selected_ps_item_;
    points.push_back(
        coloured(selected ? std::array<float, 4>{1, 1, 0, 1} : std::array<float, 4>{1, 0, 1, 1}, own[i].position));
  }
  for (std::size_t i = 0; i < combined.size(); ++i) {
    const int index = static_cast<int>(i);
    // Selection wins over the other colours, so a selected own marker is yellow, not green.
    std::array<float, 4> c{0, 0, 1, 1};
    if (index == selected_ps_item_) c = {1, 1, 0, 1};
    else if (index < own_count) c = {0, 1, 0, 1};
    points.push_back(coloured(c, combined[i].position));
  }
  singleton<gl::engine>::get_instance()->draw_colored_vertices(points, GL_POINTS);
  glColor4d(0.4, 0.4, 1.0, 1.0);
  push_window_projection(0.0, viewport[2], viewport[3], 0.0);
  for (std::size_t i = 0; i < own.size(); ++i)
    draw_marker_text(overlay_label(static_cast<int>(i), own[i].tracker_id), own[i].position, modelview, projection,
                     viewport, 5.0, 20.0, false);
  for (std::size_t i = 0; i < combined.size(); ++i) {
    // Own-only mode labels the unidentified entries only where the own
    // markers would stand.
    if (own_only && combined[i].tracker_id <= 0 && i >= own.size()) continue;
    draw_marker_text(overlay_label(static_cast<int>(i), combined[i].tracker_id), combined[i].position, modelview,
                     projection, viewport, 5.0, 20.0, true);
  }
  pop_window_projection();
}

// Draws the body in a fixed order: colour and smoothing, culling, pose, blending, texture scaling,
// axis swap, mesh, then the optional ghost without offsets. The texture matrix is changed in place
// and undone by hand; the modelview matrix is pushed and popped.
void object::render(const render_options& options) {
  const monitoring::profiler_scope section("object::render");
  const kept_enable blend(GL_BLEND);
  const kept_enable line_smooth(GL_LINE_SMOOTH);
  const kept_enable multisample(GL_MULTISAMPLE);
  mesh_model* model = get_model();
  if (model == nullptr) return;
  // The opacity scales the colour's alpha, for example 0.8 with opacity 0.5 gives 0.4. It shows
  // only where blending is on.
  const double alpha = options.color[3] * get_opacity();
  glColor4d(options.color[0], options.color[1], options.color[2], alpha);
  // Silhouette smoothing uses smoothed lines, which need blending, when the caller asks for them,
  // and multisampling otherwise.
  if (get_silh_aa()) {
    if (options.line_smoothing) {
      glEnable(GL_BLEND);
      glEnable(GL_LINE_SMOOTH);
    } else {
      glEnable(GL_MULTISAMPLE);
    }
  }
  glCullFace(get_front_face_culling() ? GL_FRONT : GL_BACK);
  if (get_model_culling()) glEnable(GL_CULL_FACE);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  apply_pose(*this, options.world_transform);
  bool blending = false;
  if (options.transparency && get_opacity() < 1.0) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    blending = true;
  }
  bool texture_scaled = false;
  const math::quad bounds = model->get_texcoord_bounds();
  const vector2 size = bounds.get_size();
  const vector2 origin = bounds.get_origin();
  // Maps the mesh's texture bounds onto 0 to 1. The translation is multiplied last and so acts
  // first: with origin 2 and size 4, coordinate 6 becomes (6 - 2) / 4 = 1. Empty bounds are left
  // alone, as they would divide by zero.
  if (get_normalize_tex() && size.x() > 0.0 && size.y() > 0.0) {
    glMatrixMode(GL_TEXTURE);
    glScaled(1.0 / size.x(), 1.0 / size.y(), 1.0);
    glTranslated(-origin.x(), -origin.y(), 0.0);
    glMatrixMode(GL_MODELVIEW);
    texture_scaled = true;
  }
  if (swap_zy) {
    // Exchanges y and z, so (1, 2, 3) is drawn at (1, 3, 2). The matrix is symmetric and reads the
    // same by rows or columns.
    const double swap[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    glMultMatrixd(swap);
  }
  draw_mesh(options.use_display_list);
  const vector3 t_offset = get_translation_offset();
  const vector3 r_offset = get_rotation_offset();
  if (options.draw_offset_ghost && (math::length(t_offset) > 0.0 || math::length(r_offset) > 0.0)) {
    const double angle_offset = get_rotation_angle_offset();
    // Drops the pose used for the mesh and saves the caller's matrix again, so the ghost's pose
    // does not pile up on the first one.
    glPopMatrix();
    glPushMatrix();
    // The offsets are cleared on the object itself while the ghost is drawn and put back below. Do
    // not return in between, or the object loses them.
    set_translation_offset({0.0, 0.0, 0.0});
    set_rotation_offset({0.0, 0.0, 0.0});
    set_rotation_angle_offset(0.0);
    apply_pose(*this, options.world_transform);
    glColor4d(0.4, 0.4, 0.4, options.color[3] * 0.5);
    if (options.use_display_list) model->draw_display_list();
    else model->draw(nullptr);
    set_translation_offset(t_offset);
    set_rotation_offset(r_offset);
    set_rotation_angle_offset(angle_offset);
  }
  // The inverse steps in reverse order cancel the scaling, so the texture matrix the caller had
  // set is in force again.
  if (texture_scaled) {
    glMatrixMode(GL_TEXTURE);
    glTranslated(origin.x(), origin.y(), 0.0);
    glScaled(size.x(), size.y(), 1.0);
    glMatrixMode(GL_MODELVIEW);
  }
  if (blending) {
    glColor4d(1.0, 1.0, 1.0, options.color[3]);
    glDisable(GL_BLEND);
  }
  if (get_model_culling()) glDisable(GL_CULL_FACE);
  glPopMatrix();
}

// ---- The scene ----

void scene_graph::render_primitive(std::int32_t id, bool draw_vertices, bool wireframe, int /*unused*/,
                                   bool use_display_list, bool world_transform, bool texture_transfer,
                                   bool transparency, const std::array<double, 4>& color, double line_width) {
  const std::vector<primitive*>& list = root_primitive_.get_flattened();
  glColor4d(1.0, 1.0, 1.0, 1.0);
  // Saves enables, line width, polygon mode, culling face and lighting, which the wireframe branch
  // and the loop change. The texture matrix is not an attribute and is reset inside the loop.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  if (wireframe) {
    glLineWidth(static_cast<GLfloat>(line_width));
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
  }
  for (primitive* p : list) {
    if (p->get_id() != id) continue;
    // In the transparent pass a primitive with opacity 0 is skipped altogether, its vertices
    // included.
    if (transparency && !(p->get_opacity() > 0.0)) continue;
    glCullFace(p->get_front_face_culling() ? GL_FRONT : GL_BACK);
    if (p->get_model_culling()) glEnable(GL_CULL_FACE);
    // Moves texture coordinates 0 to 1 into the range from start to end: with 0.25 and 0.75,
    // coordinate 1 becomes 1 * 0.5 + 0.25 = 0.75. object::render multiplies its own scaling onto
    // this matrix, so coordinates are normalised first and moved second.
    if (texture_transfer) {
      const vector2 start = p->get_tex_transfer_start();
      const vector2 end = p->get_tex_transfer_end();
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
      glTranslated(start.x(), start.y(), 0.0);
      glScaled(end.x() - start.x(), end.y() - start.y(), 1.0);
    }
    // The transfer block leaves the texture matrix current, so the mode is switched back before
    // the primitive draws.
    glMatrixMode(GL_MODELVIEW);
    glColor4d(color[0], color[1], color[2], 1.0);
    render_options options;
    options.use_display_list = use_display_list;
    options.world_transform = world_transform;
    options.transparency = transparency;
    // Makes object::render choose smoothed lines for wireframe and multisampling for filled
    // meshes, where silhouette smoothing is on.
    options.line_smoothing = wireframe;
    options.draw_offset_ghost = false;
    options.color = color;
    options.brightness_factor = 0.0;
    options.alpha_factor = 1.0;
    p->render(options);
    if (draw_vertices) {
      // Without the clear, the mesh just drawn would hide points lying on or behind its surface.
      // The depth of everything drawn earlier goes with it.
      glClear(GL_DEPTH_BUFFER_BIT);
      glColor4d(0.0, 1.0, 0.0, 1.0);
      glPointSize(5.0f);
      glPushMatrix();
      if (world_transform) {
        p->gl_apply_transform(true);
      } else {
        p->gl_apply_freeze();
        p->gl_apply_scale_freeze();
      }
      p->draw_model();
      glPopMatrix();
      glColor4d(1.0, 1.0, 1.0, 1.0);
    }
    // Back to identity, so the transfer range of this primitive does not reach whatever is drawn
    // next.
    if (texture_transfer) {
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
    }
  }
  glMatrixMode(GL_MODELVIEW);
  if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPopAttrib();
}

}  // namespace oxel::sg
