/*
 * Settings live twice, as plain members and as numbered parameters: apply_parameters() copies
 * parameters into members, store_parameters() copies them back, and drawing, saving and loading
 * work on the members. On a frame, render() looks up the camera, clears the target and calls
 * draw_model(), which builds the matrices, draws the model plainly or through a vertex and a
 * fragment program, and pops the matrix stacks again. Drags in the view leave through send_value()
 * as widget events or as parameter changes. Drawing needs a current GL context, and matrices read
 * from GL are transposed before they are multiplied here.
 */
#include "oxel/media/fx/zephrin_fx.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <array>
#include <map>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/object.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// The suffixes name both the sliders and the saved tags, so after a rename read() would no longer
// match the tags of records saved earlier.
constexpr const char* axes[3] = {"x", "y", "z"};

// The last pointer position of a drag, shared by every instance.
struct pointer_position {
  int x = 0;
  int y = 0;
};
pointer_position last_pointer;


}  // namespace

// The member initializers have run before this body starts, so sliders and combos take their
// opening values from the members. The toggles pass a literal 0 instead, which agrees with members
// that start as false; changing such an initializer needs the same change here.
zephrin_fx::zephrin_fx() : light_fx(get_display_name(), "zephrin_fx", 1) {
  using T = fx_parameter;
  const auto slider = [this](const std::string& name, int id, double value, double low, double high) {
    add_parameter(T(name, id, fx_parameter_type::slider, value, low, high, value, ""));
  };
  for (int i = 0; i < 3; ++i) slider(std::string("scale_") + axes[i], first_scale_id + i, scale[i], -2, 2);
  for (int i = 0; i < 3; ++i) slider(std::string("rotation_") + axes[i], first_rotation_id + i, rotation[i], -10, 10);
  for (int i = 0; i < 3; ++i) {
    // x and y run from -5 to 5, z from -10 to 10. z starts at 10, the upper end, because it is the
    // eye's distance in the perspective preview.
    const double range = i == 2 ? 10 : 5;
    slider(std::string("translation_") + axes[i], first_translation_id + i, translation[i], -range, range);
  }
  slider("perspective", perspective_id, perspective, 0, 100);
  add_parameter(T("Current_3D_model", current_model_id, fx_parameter_type::combo, current_model, 0, 100, current_model, ""));
  add_parameter(T("virtual_camera", virtual_camera_id, fx_parameter_type::combo, virtual_camera, 0, 100, virtual_camera, ""));
  add_parameter(T("zephrin_rendering", zephrin_rendering_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("background_as_alpha", background_alpha_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("world_transform", world_transform_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("use_shadows", use_shadows_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  slider("normal_shading", normal_shading_id, normal_shading, 0, 5);
  slider("world_scale", world_scale_id, world_scale, 0, 10);
}

// A toggle's value is a number, so it counts as on above 0.5: 0 gives false and 1 gives true
// without comparing doubles for equality. A new saved setting needs its line here and in
// store_parameters(), write() and read(), or it gets lost on one of these ways.
void zephrin_fx::apply_parameters() {
  for (int i = 0; i < 3; ++i) {
    scale[i] = get_parameter(first_scale_id + i).value;
    rotation[i] = get_parameter(first_rotation_id + i).value;
    translation[i] = get_parameter(first_translation_id + i).value;
  }
  perspective = get_parameter(perspective_id).value;
  current_model = detail::to_int(get_parameter(current_model_id).value);
  virtual_camera = detail::to_int(get_parameter(virtual_camera_id).value);
  zephrin_rendering = get_parameter(zephrin_rendering_id).value > 0.5;
  background_as_alpha = get_parameter(background_alpha_id).value > 0.5;
  world_transform = get_parameter(world_transform_id).value > 0.5;
  use_shadows = get_parameter(use_shadows_id).value > 0.5;
  normal_shading = get_parameter(normal_shading_id).value;
  world_scale = get_parameter(world_scale_id).value;
}

// The reverse of apply_parameters(). Setters such as set_current_model() change the member alone,
// so a parameter can lag behind its member until this runs.
void zephrin_fx::store_parameters() {
  for (int i = 0; i < 3; ++i) {
    set_parameter_value(first_scale_id + i, scale[i], false);
    set_parameter_value(first_rotation_id + i, rotation[i], false);
    set_parameter_value(first_translation_id + i, translation[i], false);
  }
  set_parameter_value(perspective_id, perspective, false);
  set_parameter_value(current_model_id, current_model, false);
  set_parameter_value(virtual_camera_id, virtual_camera, false);
  set_parameter_value(zephrin_rendering_id, zephrin_rendering ? 1 : 0, false);
  set_parameter_value(background_alpha_id, background_as_alpha ? 1 : 0, false);
  set_parameter_value(world_transform_id, world_transform ? 1 : 0, false);
  set_parameter_value(use_shadows_id, use_shadows ? 1 : 0, false);
  set_parameter_value(normal_shading_id, normal_shading, false);
  set_parameter_value(world_scale_id, world_scale, false);
}

void zephrin_fx::render(int width, int height) {
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  // Without an input, or with an empty target, nothing is cleared or drawn. The test also keeps a
  // zero height out of the division that follows.
  if (input == nullptr || width < 1 || height < 1) return;
  aspect = static_cast<double>(width) / height;
  const GLboolean depth_was_on = glIsEnabled(GL_DEPTH_TEST);
  glEnable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  sg::scene_graph* scene = detail::factory_scene();
  sg::primitive* p = scene != nullptr ? scene->get_primitive(virtual_camera) : nullptr;
  // The id alone does not prove that a camera was chosen: it may name another kind of primitive,
  // or none. Both cases end as null, which makes draw_model() fall back to the preview camera.
  auto* camera = p != nullptr && p->is_type_of(sg::virtual_camera_type) ? dynamic_cast<sg::virtual_camera*>(p) : nullptr;
  if (camera == nullptr && singleton<oglui::oglui_interface>::exists()) {
    // The preview in the panel's view, when the panel shows one.
    oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
    const int window = get_ui_id_base() + panel_window_offset;
    if (ui.begin_gl_widget_draw(window, get_ui_id_base() + view_id)) {
      // The preview passes false for the bake, so the panel shows the plainly textured model even
      // while zephrin_rendering is on.
      draw_model(*input, false, nullptr);
      ui.end_gl_widget_draw(window, get_ui_id_base() + view_id);
    }
  }
  // Parts that the model leaves uncovered keep this colour. Alpha 0 lets a later compositing step
  // see through them, alpha 1 makes them solid black.
  glClearColor(0, 0, 0, background_as_alpha ? 0.0f : 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw_model(*input, zephrin_rendering, camera);
  if (!depth_was_on) glDisable(GL_DEPTH_TEST);
}

namespace {

using matrix4 = math::matrix<4, 4, double>;

// GL returns a matrix column by column, while the matrix type here is filled row by row. A move by
// 5 along x arrives at index 12, which is row 3, column 0; the transpose puts it in row 0, column
// 3, where the product projection * modelview needs it.
matrix4 read_gl_matrix(GLenum name) {
  matrix4 m;
  glGetDoublev(name, m.data());
  return m.transpose();
}

// The rotation part of the view's camera-to-parent matrix, as a 4 x 4.
matrix4 view_rotation(const sg::view_control& view) {
  // The fourth column, the position, is left out, so the result turns a surface without moving it.
  const sg::view_control::matrix34 camera_to_parent = view.get_view_matrix();
  matrix4 turn = matrix4::identity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) turn(r, c) = camera_to_parent(r, c);
  return turn;
}

// Uniform positions of the zephrin entries (declaration order).
enum zephrin_vertex_uniform { zv_modelviewproj, zv_modelview_it, zv_texture_matrix, zv_tex_ratio, zv_params };
// Both fragment programs are driven through this one list. The last four entries are set only when
// the cube map program is not in use, so the first five must keep the same positions in both.
enum zephrin_fragment_uniform {
  zf_texture,
  zf_tex_ratio,
  zf_modelviewproj,
  zf_modelview,
  zf_params,
  zf_shadow_map,
  zf_shadow_params,
  zf_pixel_size,
  zf_radial_params
};

}  // namespace

int zephrin_fx::mode_value(int projection_mode) {
  // The programs number the cylinder 3 and the sphere 2.
  switch (projection_mode) {
    case 2: return 3;
    case 3: return 2;
    // Modes other than 2 and 3 pass through unchanged: 0 stays 0 and 4 stays 4.
    default: return projection_mode;
  }
}

void zephrin_fx::draw_model(const gl::texture_rectangle& input, bool bake, sg::virtual_camera* camera) {
  sg::scene_graph* scene = detail::factory_scene();
  // Leaving here comes before any matrix is pushed, so the stacks stay balanced. An id of 0 or
  // more that finds no primitive goes on with a null model: the matrices are set up and popped,
  // and nothing is drawn.
  if (scene == nullptr || current_model < 0) return;
  sg::primitive* model = scene->get_primitive(current_model);
  auto* object = dynamic_cast<sg::object*>(model);
  int projection_mode = 0;
  std::array<float, 2> pixel_size{0.0f, 0.0f};
  std::array<float, 4> radial{0.0f, 0.0f, 0.0f, 0.0f};
  bool normal_culling = false;
  bool normal_invert = false;
  if (camera != nullptr) {
    sg::view_control& view = camera->get_current_view_control();
    // The request does not promise a map for this draw. The shadow branch further down checks for
    // an entry of this camera and draws without shadows when there is none.
    if (use_shadows) scene->sg_renderer_.request_depth_map_update(camera->get_id());
    camera->push_gl_view(view.view_aspect_ratio);
    const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
    projection_mode = view.projection_mode;
    // With more than three active points but no computed calibration there is no solved lens to
    // project with, so the mode falls back to 1. Five active points without a result give mode 1
    // whatever the view asks for; three points keep the view's own mode.
    if (calibration.get_active_point_count() > 3 && !calibration.has_computed_calibration()) projection_mode = 1;
    if (calibration.has_lens_distortion()) {
      const double f = calibration.get_focal_length();
      const double* shift = calibration.get_principal_point();
      const sg::vector2 principal{shift[0], shift[1]};
      // Despite its name this pair holds the focal length, for the width and for the height: f =
      // 1.5 at an aspect ratio of 1.5 gives 1.5 and 1.0. Without lens distortion this pair and the
      // radial values stay zero.
      pixel_size = {static_cast<float>(f), static_cast<float>(f / view.view_aspect_ratio)};
      radial = {static_cast<float>(principal[0]), static_cast<float>(principal[1]),
                static_cast<float>(calibration.get_distortion_k1()), static_cast<float>(calibration.get_distortion_k2())};
    }
    if (projection_mode >= 2) {
      // Camera-space positions for the programs' own mappings.
      glMatrixMode(GL_PROJECTION);
      // With an identity projection, projection * modelview equals the modelview matrix alone, so
      // the program receives coordinates without a perspective applied.
      glLoadIdentity();
      glMatrixMode(GL_MODELVIEW);
      glLoadTransposeMatrixd(camera->get_inverse_world_matrix(true).data());
    } else {
      const sg::vector3 offset = camera->get_translation_offset();
      glTranslated(-offset[0], -offset[1], -offset[2]);
    }
    if (world_transform && model != nullptr) {
      // GL multiplies new matrices on the right, so the last one given acts on the vertices first.
      // A lighting surface is therefore turned by the view's rotation, then placed by its world
      // matrix, and then seen by the camera. Swapping the two calls would swing the surface around
      // the world origin.
      glMultTransposeMatrixd(model->get_world_matrix(true).data());
      if (object != nullptr && object->get_display_mode() == sg::display_lighting_surface)
        glMultTransposeMatrixd(view_rotation(view).data());
      // Back-face handling is taken over for modes 0 and 1 with world_transform on; otherwise both
      // flags stay false and the programs get 0 for them.
      if (object != nullptr && projection_mode <= 1) {
        normal_culling = object->get_normal_culling();
        normal_invert = object->get_normal_invert();
      }
    }
  } else {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // An angle of 0 selects a parallel view of the box from -1 to 1. translation[2] then has no
    // effect, because it is used solely as the eye's distance in gluLookAt().
    if (perspective != 0.0) gluPerspective(perspective, 1.0, 0.001, 500.0);
    else glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (perspective > 0.0) gluLookAt(0, 0, translation[2], 0, 0, 0, 0, 1, 0);
    glTranslated(translation[0], translation[1], 0);
    if (world_transform && model != nullptr) {
      // world_scale stretches the model's position, not its size: a model at x = 2 with a
      // world_scale of 3 is drawn at x = 6.
      const sg::vector3 t = model->get_translation();
      glTranslated(world_scale * t[0], world_scale * t[1], world_scale * t[2]);
    }
    // Rotations are counted in full turns, so 0.25 gives 90 degrees. The vertices meet these calls
    // in reverse order: scaled first, then turned about z, y and x, and moved last, which keeps
    // the turns centred on the model.
    glRotated(rotation[0] * 360.0, 1, 0, 0);
    glRotated(rotation[1] * 360.0, 0, 1, 0);
    glRotated(rotation[2] * 360.0, 0, 0, 1);
    glScaled(scale[0], scale[1], scale[2]);
    if (world_transform && model != nullptr) {
      const sg::vector3 s = model->get_scale();
      glScaled(s[0], s[1], s[2]);
    }
  }
  // The first pair expects colour already multiplied by alpha: 0.5 at alpha 0.5 over 0.4 gives 0.5
  // + 0.4 * 0.5 = 0.7. The second pair replaces what is there, giving 0.5.
  glBlendFunc(GL_ONE, background_as_alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, input.get_id());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // Rectangle textures are addressed in texels, not from 0 to 1. For an input 1920 wide this scale
  // turns a coordinate of 0.5 into 960.
  glScaled(input.get_width(), input.get_height(), 1);
  glMatrixMode(GL_MODELVIEW);
  const auto w = static_cast<float>(input.get_width());
  const auto h = static_cast<float>(input.get_height());
  if (!bake) {
    // A second view goes on top of the first, now with the input's own aspect ratio. It has its
    // own pop right after the draw, so the pop at the end of the method still matches the first
    // push.
    if (camera != nullptr) camera->push_gl_view(w / h);
    if (model != nullptr)
      scene->render_primitive(current_model, false, false, 0, false, false, false, false, {1.0, 1.0, 1.0, 1.0}, 1.0);
    if (camera != nullptr) camera->pop_gl_view();
  } else if (object != nullptr && object->type() == sg::default_object_type) {
    load_effect_programs(get_display_name());
    const bool cube = projection_mode == 4 || projection_mode == 5;
    gl::cg::vertex_program* vp = effect_vertex_program(get_display_name(), "swap_tex_pos_vp");
    gl::cg::fragment_program* fp = effect_fragment_program(get_display_name(), cube ? "cubemap_fp" : "zephrin_fp");
    // Both programs must be there, since the vertex program's output feeds the fragment program.
    // If one failed to load, the bake is skipped but the cleanup below still runs.
    if (vp != nullptr && fp != nullptr && vp->is_loaded() && fp->is_loaded()) {
      const auto mode = static_cast<float>(mode_value(projection_mode));
      vp->bind();
      fp->bind();
      fp->set_texture_parameter(zf_texture, input.get_id());
      fp->set_parameter_2f(zf_tex_ratio, w, h);
      vp->set_parameter_2f(zv_tex_ratio, w, h);
      vp->set_parameter_3f(zv_params, mode, 0.0f, normal_invert ? 1.0f : 0.0f);
      fp->set_parameter_4f(zf_params, mode, 0.0f, normal_culling ? 1.0f : 0.0f, static_cast<float>(normal_shading));
      if (!cube) {
        fp->set_parameter_2f(zf_pixel_size, pixel_size[0], pixel_size[1]);
        fp->set_parameter_4f(zf_radial_params, radial[0], radial[1], radial[2], radial[3]);
        // Shadows in the perspective mode only; every other draw clears them,
        // so that one camera's depth map never shadows another's bake.
        const sg::sg_renderer& renderer = scene->sg_renderer_;
        const std::map<int, sg::depth_map_entry>& entries = renderer.get_depth_maps();
        // A null camera yields end(), so the check for a found entry below also guarantees that
        // the camera may be dereferenced for its z offset.
        const auto entry = camera != nullptr ? entries.find(camera->get_id()) : entries.end();
        const gl::texture_3d& maps = renderer.get_depth_renderer().get_depth_tex();
        if (projection_mode == 0 && use_shadows && entry != entries.end() && maps.is_valid() &&
            maps.get_depth() > 0) {
          fp->set_texture_parameter(zf_shadow_map, maps.get_id());
          // The third value is the layer's centre as a fraction of the depth: layer 2 of 8 gives
          // 2.5 / 8 = 0.3125. Without the added half the lookup would fall on the border between
          // two layers and could blend them.
          fp->set_parameter_4f(zf_shadow_params, static_cast<float>(maps.get_width()),
                               static_cast<float>(maps.get_height()),
                               (static_cast<float>(entry->second.layer) + 0.5f) / static_cast<float>(maps.get_depth()),
                               static_cast<float>(camera->shadow_map_z_offset));
        } else {
          fp->set_parameter_4f(zf_shadow_params, 0.0f, 0.0f, 0.0f, 0.0f);
        }
      }
      // The GL state of one mesh: its matrices and its texture transfer.
      const auto draw_object = [&](sg::object& o) {
        // The mesh's texture transform has to be in place before GL_TEXTURE_MATRIX is read below,
        // or the program would get the previous mesh's matrix.
        o.apply_texture_matrix(w, h);
        const matrix4 modelview = read_gl_matrix(GL_MODELVIEW_MATRIX);
        const matrix4 projection = read_gl_matrix(GL_PROJECTION_MATRIX);
        const matrix4 modelviewproj = projection * modelview;
        // Normals need the inverse transpose to stay perpendicular under uneven scaling. If x is
        // stretched by 2, a normal's x part shrinks to one half. The modelview matrix must be
        // invertible, so a scale of 0 on an axis has no usable result.
        const matrix4 modelview_it = modelview.inverse().transpose();
        vp->set_matrix_parameter(zv_modelviewproj, modelviewproj.data());
        vp->set_matrix_parameter(zv_modelview_it, modelview_it.data());
        vp->set_matrix_parameter(zv_texture_matrix, read_gl_matrix(GL_TEXTURE_MATRIX).data());
        fp->set_matrix_parameter(zf_modelviewproj, modelviewproj.data());
        fp->set_matrix_parameter(zf_modelview, modelview.data());
        o.draw_mesh(false);
      };
      draw_object(*object);
      // In hierarchy mode 1 the objects below are baked too. Each one's local transform is applied
      // on top of the model's matrix between a push and a pop, so siblings do not inherit from one
      // another.
      if (object->get_hierarchy_mode() == 1) {
        std::vector<sg::primitive*> below;
        object->flatten(below);
        for (sg::primitive* d : below) {
          auto* child = dynamic_cast<sg::object*>(d);
          if (child == nullptr || child->type() != sg::default_object_type) continue;
          glPushMatrix();
          child->gl_apply_local_transform();
          draw_object(*child);
          glPopMatrix();
        }
      }
      fp->unbind();
      vp->unbind();
    }
  }
  // Later drawing would otherwise inherit the texel scale set for this input.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glDisable(GL_TEXTURE_RECTANGLE);
  // The pops mirror the branch taken at the start: the camera undoes its own view, the preview
  // undoes its two pushes. Both stacks are popped, and the modelview stack is selected again at
  // the end.
  if (camera != nullptr) {
    camera->pop_gl_view();
  } else {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
}

// A panel item's id is the effect's base plus the parameter id, so the event carries the sum,
// while the direct path takes the bare parameter id.
void zephrin_fx::send_value(int id, double value) {
  if (singleton<oglui::oglui_interface>::exists() && get_ui_id_base() >= 0) {
    singleton<oglui::oglui_interface>::get_instance()->dispatch_event(
        oglui::event(oglui::type_slider, get_ui_id_base() + id, value));
  } else {
    set_parameter_value(id, value, true);
  }
}

bool zephrin_fx::on_view_mouse_event(const oglui::mouse_event& e) {
  if (e.item_id != get_ui_id_base() + view_id) return false;
  // State 0 marks the starting point and state 3 a move with a button held. Other states are
  // accepted but change nothing, since the event still belongs to this view.
  if (e.state == 0) last_pointer = {e.x, e.y};
  if (e.state != 3) return true;
  // The move is measured as a share of the view, which makes a drag independent of the view's
  // size. 50 pixels in a view 200 wide give 0.25, which as a rotation is a quarter turn. An empty
  // view gives 0 instead of a division by zero.
  const double dx = e.width > 0 ? static_cast<double>(e.x - last_pointer.x) / e.width : 0.0;
  const double dy = e.height > 0 ? static_cast<double>(e.y - last_pointer.y) / e.height : 0.0;
  switch (e.button) {
    case 0:
      send_value(first_rotation_id, rotation[0] + dy);
      send_value(first_rotation_id + 1, rotation[1] + dx);
      break;
    case 1:
      send_value(first_translation_id + 2, translation[2] + dy);
      break;
    case 2:
      send_value(first_translation_id, translation[0] + dx);
      // Pointer y grows downwards while the preview's y grows upwards, so the sign is turned.
      send_value(first_translation_id + 1, translation[1] - dy);
      break;
    default:
      break;
  }
  // Moving the reference point along makes each event add its own step. Without this, every move
  // would add the whole distance since the press again.
  last_pointer = {e.x, e.y};
  return true;
}

void zephrin_fx::build_panel(oglui::container& panel, bool single_column) {
  std::unique_ptr<oglui::widget> window =
      detail::begin_scene_panel(*this, panel, single_column, panel_window_offset);
  if (sg::scene_graph* scene = detail::factory_scene()) {
    const auto fill = [&](int id, const std::vector<std::string>& labels, const std::vector<int>& ids, int selected) {
      auto* list = dynamic_cast<oglui::combo*>(window->find_item(get_ui_id_base() + id, oglui::type_combo));
      if (list == nullptr) return;
      // The item count is the sole sign of a change, so a renamed primitive keeps its old label
      // until the count differs. The selection below is set in either case.
      if (list->get_item_count() != static_cast<int>(labels.size())) {
        list->clear();
        for (std::size_t i = 0; i < labels.size() && i < ids.size(); ++i)
          list->add_item(oglui::combo_item(labels[i], ids[i]));
      }
      list->set_selected_by_id(selected);
    };
    fill(current_model_id, scene->get_geometry_primitive_labels(), scene->get_geometry_primitive_ids(), current_model);
    fill(virtual_camera_id, scene->get_virtual_camera_labels(), scene->get_virtual_camera_ids(), virtual_camera);
  }
  // release() gives up the unique_ptr's hold, so the window is not destroyed on return and the
  // panel can keep it.
  panel.add_item(window.release());
}

void zephrin_fx::refresh_parameter_choices() {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  const auto fill = [this](int id, const std::vector<std::string>& labels, const std::vector<int>& ids) {
    for (fx_parameter& p : *get_parameters()) {
      // A list with a matching count is left alone, so repeated calls do not pile up duplicates.
      if (p.id != id || p.combo_items.size() == labels.size()) continue;
      p.combo_items.clear();
      for (std::size_t i = 0; i < labels.size() && i < ids.size(); ++i) p.add_item(labels[i], ids[i]);
    }
  };
  fill(current_model_id, scene->get_geometry_primitive_labels(), scene->get_geometry_primitive_ids());
  fill(virtual_camera_id, scene->get_virtual_camera_labels(), scene->get_virtual_camera_ids());
}

// Some tags differ from the member names: current_camera holds virtual_camera and alpha holds
// background_as_alpha. They must match the table in read(), or a saved value would not find its
// member again.
void zephrin_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  // The first pair spells out its type because the list's element type is deduced from it; the
  // braces after it could not supply one.
  for (const auto& [tag, values] :
       {std::pair<const char*, const double*>{"scale_", scale}, {"rotation_", rotation}, {"translation_", translation}})
    for (int i = 0; i < 3; ++i)
      out << "<" << tag << axes[i] << "> " << fx_utils::savable(values[i]) << " </" << tag << axes[i] << "> ";
  out << "<perspective> " << fx_utils::savable(perspective) << " </perspective> ";
  out << "<current_model> " << current_model << " </current_model> ";
  out << "<current_camera> " << virtual_camera << " </current_camera> ";
  out << "<zephrin_rendering> " << (zephrin_rendering ? 1 : 0) << " </zephrin_rendering> ";
  out << "<alpha> " << (background_as_alpha ? 1 : 0) << " </alpha> ";
  out << "<world_transform> " << (world_transform ? 1 : 0) << " </world_transform> ";
  out << "<shadows> " << (use_shadows ? 1 : 0) << " </shadows> ";
  out << "<world_scale> " << fx_utils::savable(world_scale) << " </world_scale> ";
  out << "<normal_shading> " << fx_utils::savable(normal_shading) << " </normal_shading> ";
  detail::write_record_close(out, get_class_name());
}

void zephrin_fx::read(std::istream& in) {
  // These helpers return readers that refer to the members themselves, so a reader may run after
  // the helper has returned but not after the effect is gone.
  const auto number = [](double& member) { return [&member](std::istream& s) { s >> member; }; };
  const auto integer = [](std::int32_t& member) { return [&member](std::istream& s) { s >> member; }; };
  const auto flag = [](bool& member) {
    return [&member](std::istream& s) {
      int v = 0;
      // Any number but 0 reads as true. When no number can be read, the member keeps its value.
      if (s >> v) member = v != 0;
    };
  };
  std::vector<detail::record_field> fields = {
      {"perspective", number(perspective)},
      {"current_model", integer(current_model)},
      {"current_camera", integer(virtual_camera)},
      {"zephrin_rendering", flag(zephrin_rendering)},
      {"alpha", flag(background_as_alpha)},
      {"world_transform", flag(world_transform)},
      {"shadows", flag(use_shadows)},
      {"use_shadows", flag(use_shadows)},  // blocks written before the tag was "shadows"
      {"normal_shading", number(normal_shading)},
      {"world_scale", number(world_scale)},
  };
  for (int i = 0; i < 3; ++i) {
    fields.push_back({std::string("scale_") + axes[i], number(scale[i])});
    fields.push_back({std::string("rotation_") + axes[i], number(rotation[i])});
    fields.push_back({std::string("translation_") + axes[i], number(translation[i])});
  }
  // Parameters are updated only after read_record() reports success; on failure they keep their
  // former values.
  if (!detail::read_record(in, get_class_name(), fields)) return;
  store_parameters();
}

}  // namespace oxel::media::fx
