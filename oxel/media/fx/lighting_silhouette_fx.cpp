/*
 * Picks the cameras that see the current object best from the current view and paints their
 * pictures onto its texture. A camera's place in the list ties everything together: it selects the
 * grid cell in the input, the score and the clip matrix passed to the fragment program. The mesh
 * is drawn into a target owned by the effect, resolved, and the result is then drawn over whatever
 * target is bound. Matrices are obtained by pushing them onto the GL stacks and reading them back,
 * so even the scoring needs a current GL context.
 */
#include "oxel/media/fx/lighting_silhouette_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/lighting_multicam_fx.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/object.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// Each id is the sample count itself, so the combo's value goes straight to usable_samples without
// a lookup.
constexpr std::array<std::pair<const char*, int>, 5> quality_levels{
    {{"Low - no AA", 0}, {"Ok - AA 2x", 2}, {"Good - AA 4x", 4}, {"High - AA 8x", 8}, {"Ultra - AA 16x", 16}}};

bool has_scene() { return detail::factory_scene() != nullptr; }

// Uniform positions of the silhouette entries (declaration order).
enum silhouette_vertex_uniform { sv_modelviewproj, sv_modelview_it };
enum silhouette_fragment_uniform {
  sf_texture,
  sf_tex_ratio,
  sf_modelviewproj,
  sf_modelview,
  sf_params,
  sf_cam_tex_coords,
  sf_cam_mvp,
  sf_obj_trans,
  sf_cam_res
};
using view_matrix = math::matrix<4, 4, double>;

// GL returns matrices column by column; the transpose makes m(r, c) mean row r, column c, which
// the products and the depth offset in world_to_clip rely on.
view_matrix read_view_gl_matrix(GLenum name) {
  view_matrix m;
  glGetDoublev(name, m.data());
  return m.transpose();
}

// World to the view's clip space under its parent matrix, with depth mapped
// to 0..1, as the program tests it.
view_matrix world_to_clip(sg::view_control& view, const view_matrix& parent) {
  // This leaves one matrix pushed on each of the two stacks. Both must be read before the pops
  // below, and a return in between would leave the stacks unbalanced.
  view.push_gl_matrices(parent, view.view_aspect_ratio, view_matrix::identity());
  const view_matrix projection = read_view_gl_matrix(GL_PROJECTION_MATRIX);
  const view_matrix modelview = read_view_gl_matrix(GL_MODELVIEW_MATRIX);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // Clip z becomes 0.5 z + 0.5 w, so after the divide -1 turns into 0 and 1 stays 1. The x and y
  // used for scoring are untouched.
  view_matrix depth_to_unit = view_matrix::identity();
  depth_to_unit(2, 2) = 0.5;
  depth_to_unit(2, 3) = 0.5;
  return depth_to_unit * projection * modelview;
}

}  // namespace

std::vector<lighting_silhouette_fx::camera_score> lighting_silhouette_fx::score_cameras(
    const std::vector<sg::virtual_camera*>& cameras, const sg::vector3& eye, const sg::vector3& centre,
    double min_camera_threshold, int most) {
  // A camera scores by how nearly it looks along the seeing direction at the
  // surface's centre, times how far inside its picture that centre falls.
  const sg::vector3 seen = math::normalized(centre - eye);
  // All cameras are scored before any is dropped, because the cut depends on the best score.
  std::vector<camera_score> scores;
  double best = 0.0;
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    sg::virtual_camera* camera = cameras[i];
    sg::view_control& view = camera->get_current_view_control();
    const view_matrix parent = camera->get_parent_world_matrix();
    // The view's position is relative to its parent, hence the transform to world space. The
    // absolute value makes a camera facing the eye from behind the object score like one on the
    // eye's side.
    double s = std::abs(math::dot(seen, math::normalized(centre - parent.transform_point(view.get_position()))));
    const view_matrix clip = world_to_clip(view, parent);
    double q[4] = {};
    for (int r = 0; r < 4; ++r)
      q[r] = clip(r, 0) * centre[0] + clip(r, 1) * centre[1] + clip(r, 2) * centre[2] + clip(r, 3);
    // A centre with w = 0 has no place in the picture; 2 lies outside the range tested next, so
    // the camera scores 0.
    const double x = q[3] != 0.0 ? q[0] / q[3] : 2.0;
    const double y = q[3] != 0.0 ? q[1] / q[3] : 2.0;
    // The negated test also catches NaN coordinates, and the finite test catches a camera sitting
    // exactly on the centre. Otherwise the nearest picture edge counts: x = 0.2 and y = -0.5 leave
    // margins of 0.8 and 0.5, so an alignment of 0.9 scores 0.45.
    if (!(std::abs(x) <= 1.0 && std::abs(y) <= 1.0) || !std::isfinite(s)) s = 0.0;
    else s *= std::min(1.0 - std::abs(x), 1.0 - std::abs(y));
    scores.push_back({static_cast<int>(i), s, 0.0});
    best = std::max(best, s);
  }
  // Equal scores keep the order of the camera list, so ties are settled the same way for the same
  // list.
  std::stable_sort(scores.begin(), scores.end(),
                   [](const camera_score& a, const camera_score& b) { return a.score > b.score; });
  // With a best score of 0.8 and a threshold of 0.5 the cut is 0.4: a score of 0.6 stays with
  // weight 0.2 and a score of 0.3 goes. A threshold of 0 cuts nothing, and cameras scoring 0 may
  // then stay with weight 0.
  const double cut = best * min_camera_threshold;
  // The program's camera arrays hold most_program_cameras entries, whatever
  // "max num cameras" allows.
  const int kept_most = std::min(most, most_program_cameras);
  std::vector<camera_score> kept;
  for (camera_score& c : scores) {
    // The list is sorted, so the first camera under the cut ends the search.
    if (c.score < cut || static_cast<int>(kept.size()) >= kept_most) break;
    c.weight = c.score - cut;
    kept.push_back(c);
  }
  return kept;
}

// The ids here are what render reads the values back by; 7 and 8 are used there as plain numbers,
// so both places must change together.
lighting_silhouette_fx::lighting_silhouette_fx() : light_fx(get_display_name(), "lighting_silhouette_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("Quality", quality_id, fx_parameter_type::combo, 0, 0, 16, 0, ""));
  add_parameter(T("preview_mode", preview_mode_id, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
  add_parameter(T("max num cameras", max_cameras_id, fx_parameter_type::slider, 6, 1, 100, 6, ""));
  add_parameter(T("min_camera_threshold", min_camera_threshold_id, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  add_parameter(T("enable threshold", enable_threshold_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("silhouette threshold", 7, fx_parameter_type::slider, 0.5, 0, 1, 0.5, ""));
  add_parameter(T("silhouette soft", 8, fx_parameter_type::slider, 0.1, 0, 1, 0.1, ""));
}

lighting_silhouette_fx::~lighting_silhouette_fx() { picture.reset(); }

// Dropping the framebuffer is enough for the next render to build both objects again.
void lighting_silhouette_fx::free_gl() {
  picture.reset();
  framebuffer.reset();
}

// The limit starts at 0, so if the query writes nothing the target gets no multisampling. Quality
// 16 where GL offers 8 gives 8.
int lighting_silhouette_fx::usable_samples() {
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  return std::clamp(detail::to_int(get_parameter(quality_id).value), 0, std::max(0, static_cast<int>(most)));
}

// The target is left bound on return, and render unbinds it after the resolve. A change of size or
// of sample count rebuilds both framebuffer and picture, with storage allocated before it is
// attached.
void lighting_silhouette_fx::ensure_framebuffer(int width, int height) {
  const int wanted = usable_samples();
  if (!framebuffer || framebuffer->get_samples() != wanted || picture.get_width() != width ||
      picture.get_height() != height || !picture.is_valid()) {
    framebuffer = std::make_unique<gl::framebuffer>(wanted);
    picture.allocate(width, height, GL_RGBA8);
    framebuffer->bind();
    framebuffer->attach_texture(picture, 0);
    framebuffer->unbind();
  }
  framebuffer->bind();
}

void lighting_silhouette_fx::render(int width, int height) {
  sg::scene_graph* scene = detail::factory_scene();
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (scene == nullptr || input == nullptr || width < 1 || height < 1) return;
  // The cameras in the order the grid of the input was laid out in.
  std::vector<sg::virtual_camera*> cameras;
  // The position in this list is also the cell number in the input grid, so filtering or
  // reordering it would colour the object from the wrong pictures.
  if (get_parameter(preview_mode_id).value > 0.5) {
    for (sg::primitive* p : scene->get_camera_primitives())
      if (auto* camera = dynamic_cast<sg::virtual_camera*>(p)) cameras.push_back(camera);
  } else {
    cameras = capturing_cameras(*scene);
  }
  if (cameras.empty()) return;
  const camera_grid grid = camera_grid::lay_out(static_cast<int>(cameras.size()), input->get_width(),
                                                input->get_height());
  OXEL_ASSERT(grid.columns > 0 && grid.rows > 0, "num_cam_x > 0 && num_cam_y > 0");
  if (grid.columns <= 0 || grid.rows <= 0) return;

  // The view the surface is seen from: the editor's when the show renders
  // no particular view, else that virtual camera's.
  const light_fx_factory& factory = *singleton<light_fx_factory>::get_instance();
  sg::view_control* seeing = nullptr;
  view_matrix seeing_parent = view_matrix::identity();
  if (factory.view_primitive_id == -1) {
    seeing = &scene->sg_ui_.get_active_view_control();
  } else {
    sg::primitive* p = scene->get_primitive(factory.view_primitive_id);
    auto* camera = p != nullptr && p->is_type_of(sg::virtual_camera_type) ? dynamic_cast<sg::virtual_camera*>(p)
                                                                           : nullptr;
    if (camera == nullptr) return;
    seeing = &camera->get_current_view_control();
    seeing_parent = camera->get_parent_world_matrix();
  }
  sg::primitive* surface = factory.render_primitive_id >= 0 ? scene->get_primitive(factory.render_primitive_id)
                                                            : nullptr;
  if (surface == nullptr || surface->type() != sg::default_object_type) return;

  load_effect_programs(get_display_name());
  gl::cg::vertex_program* vp = effect_vertex_program(get_display_name(), "swap_tex_pos_vp");
  gl::cg::fragment_program* fp = effect_fragment_program(get_display_name(), "silhouette_fp");
  // Last of the early returns: the state changes that need undoing all come after it.
  if (vp == nullptr || fp == nullptr || !vp->is_loaded() || !fp->is_loaded()) return;

  const int most = std::max(1, detail::to_int(get_parameter(max_cameras_id).value));
  const std::vector<camera_score> kept =
      score_cameras(cameras, seeing_parent.transform_point(seeing->get_position()), surface->get_model_center(true),
                    get_parameter(min_camera_threshold_id).value, most);
  // Three floats per kept camera: the cell's x and y origin and the weight. Entry i here and
  // matrix i in camera_clip must describe the same camera.
  std::vector<float> cells;
  std::vector<view_matrix> camera_clip;
  for (const camera_score& k : kept) {
    const std::array<int, 2> origin = grid.cell_origin(k.index);
    cells.insert(cells.end(), {static_cast<float>(origin[0]), static_cast<float>(origin[1]),
                               static_cast<float>(k.weight)});
    sg::virtual_camera* camera = cameras[static_cast<std::size_t>(k.index)];
    camera_clip.push_back(world_to_clip(camera->get_current_view_control(), camera->get_parent_world_matrix()));
  }
  view_matrix world = surface->get_world_matrix(true);
  if (auto* object = dynamic_cast<sg::object*>(surface); object != nullptr &&
                                                          object->get_display_mode() == sg::display_lighting_surface) {
    // A lighting surface turns with the view that sees it.
    const sg::view_control::matrix34 camera_to_parent = seeing->get_view_matrix();
    view_matrix turn = view_matrix::identity();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) turn(r, c) = camera_to_parent(r, c);
    // Multiplying on the right turns the model about its own origin before the world matrix places
    // it.
    world = world * turn;
  }
  const view_matrix seen = world_to_clip(*seeing, seeing_parent) * world;

  ensure_framebuffer(width, height);
  // The attributes are pushed after multisampling is switched on, so glPopAttrib brings it back as
  // on; this saved flag is what switches it off again at the end.
  const GLboolean multisample_was_on = glIsEnabled(GL_MULTISAMPLE);
  glEnable(GL_MULTISAMPLE);
  framebuffer->push_viewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_BLEND);
  // In texture space a triangle's winding follows its texture coordinates, not its facing, so
  // culling could drop visible parts.
  glDisable(GL_CULL_FACE);
  glColor4f(1, 1, 1, 1);
  vp->bind();
  fp->bind();
  vp->set_matrix_parameter(sv_modelviewproj, seen.data());
  vp->set_matrix_parameter(sv_modelview_it, seen.inverse().transpose().data());
  fp->set_texture_parameter(sf_texture, input->get_id());
  fp->set_parameter_2f(sf_tex_ratio, static_cast<float>(input->get_width()), static_cast<float>(input->get_height()));
  fp->set_matrix_parameter(sf_modelviewproj, seen.data());
  fp->set_matrix_parameter(sf_modelview, seen.data());
  const int count = static_cast<int>(kept.size());
  fp->set_parameter_4f(sf_params, static_cast<float>(count),
                       get_parameter(enable_threshold_id).value > 0.5 ? 1.0f : 0.0f,
                       static_cast<float>(get_parameter(7).value), static_cast<float>(get_parameter(8).value));
  // An empty list has no first matrix to point at; the count of 0 in sf_params covers that case.
  // The array call reads on from the first matrix, so the matrices must lie back to back as plain
  // doubles.
  if (count > 0) {
    fp->set_parameter_array_3f(sf_cam_tex_coords, 0, count, cells.data());
    fp->set_matrix_parameter_array(sf_cam_mvp, 0, count, camera_clip[0].data());
  }
  fp->set_matrix_parameter(sf_obj_trans, world.data());
  fp->set_parameter_2f(sf_cam_res, static_cast<float>(grid.cell_width), static_cast<float>(grid.cell_height));
  surface->draw_mesh(false);
  fp->unbind();
  vp->unbind();
  glPopAttrib();
  framebuffer->pop_viewport();
  // The samples have to be resolved before picture is drawn below.
  framebuffer->resolve();
  framebuffer->unbind();
  if (!multisample_was_on) glDisable(GL_MULTISAMPLE);
  glColor4f(1, 1, 1, 1);
  detail::draw_full(picture);
  glDisable(GL_TEXTURE_RECTANGLE);
}

void lighting_silhouette_fx::build_panel(oglui::container& panel, bool single_column) {
  std::unique_ptr<oglui::widget> window = detail::begin_scene_panel(*this, panel, single_column, panel_window_offset);
  if (has_scene()) {
    if (auto* quality = dynamic_cast<oglui::combo*>(window->find_item(get_ui_id_base() + quality_id, oglui::type_combo))) {
      // Filled only while empty, so a combo that already has its entries gets no duplicates.
      if (quality->get_item_count() == 0)
        for (const auto& [name, id] : quality_levels) quality->add_item(oglui::combo_item(name, id));
      quality->set_selected_by_id(samples);
    }
  }
  // The panel takes over the window here, so the unique pointer must let go of it.
  panel.add_item(window.release());
}

// The list is cleared first, so repeated calls do not pile up entries. Without a scene it stays as
// it was.
void lighting_silhouette_fx::refresh_parameter_choices() {
  if (!has_scene()) return;
  for (fx_parameter& p : *get_parameters()) {
    if (p.id != quality_id) continue;
    p.combo_items.clear();
    for (const auto& [name, id] : quality_levels) p.add_item(name, id);
  }
}

}  // namespace oxel::media::fx
