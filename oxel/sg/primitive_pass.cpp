// The renderer's frame for the wireframe and texture modes: the editor's
// everyday view and the projector outputs. Every primitive is drawn in the
// colour of its role, textured or as lines, with silhouettes, and the
// manipulators and calibration tools on top.
#include <GL/glew.h>

#include <cmath>
#include <numbers>

#include "oxel/config_singleton.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/math/rotation.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/sg_renderer_internal.h"
#include "oxel/sg/view_control.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

using pass_matrix = math::matrix<4, 4, double>;
using pass_colour = std::array<double, 4>;

// The render pass casts a selected device to virtual_camera by reference, so any type accepted
// here has to derive from it; otherwise that cast throws std::bad_cast. Null is simply not a
// device.
bool is_device(const primitive* p) {
  return p != nullptr &&
         (p->is_type_of(projector_type) || p->is_type_of(camera_type) || p->is_type_of(moving_light_type));
}

// Gives null both for a null primitive and for one outside the object family, so callers test the
// result instead of the type before they use object members.
object* as_object(primitive* p) {
  return p != nullptr && p->is_type_of(default_object_type) ? dynamic_cast<object*>(p) : nullptr;
}

// What the pass asks of a primitive's own drawing: its colour and two
// colour-correction values.
render_options pass_draw(const pass_colour& colour, bool wireframe, const std::array<double, 2>& correction) {
  render_options options;
  options.transparency = true;
  options.line_smoothing = wireframe;
  options.color = colour;
  // The textured draws pass brightness first and alpha second, for example {1.0, opacity}; the
  // line and blocker draws pass {0.0, 1.0}.
  options.brightness_factor = correction[0];
  options.alpha_factor = correction[1];
  return options;
}

void set_colour(const pass_colour& c) {
  singleton<gl::engine>::get_instance()->set_color(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                                   static_cast<float>(c[2]), static_cast<float>(c[3]));
}

// The rotation and mirror of a projector's output, and the zoom-out.
pass_matrix adjustment_matrix(const sg_render_options& options) {
  pass_matrix a = pass_matrix::identity();
  const double s = options.view_scale;
  // Only x and y shrink, so depth values are untouched: a view_scale of 0.5 gives the diagonal
  // 0.5, 0.5, 1, 1.
  if (s != 1.0) a = pass_matrix::scaling(s, s, 1.0);
  // Outside projector output the rotation and flip options have no effect, and the zoom alone is
  // returned.
  if (!options.projector_output) return a;
  pass_matrix r = pass_matrix::identity();
  // The values 1 to 3 are quarter turns, so 2 turns by pi. Any other value leaves r as the
  // identity.
  if (options.view_rotation >= 1 && options.view_rotation <= 3)
    r = math::rotation4_z(options.view_rotation * std::numbers::pi / 2.0);
  // The mirror multiplies the rotation from the left, and the zoom is multiplied in last from the
  // right. A mirror and a quarter turn do not commute, so swapping these factors would change the
  // picture for rotations 1 and 3.
  if (options.view_flip == 4) r = pass_matrix::scaling(-1.0, 1.0, 1.0) * r;
  else if (options.view_flip == 5) r = pass_matrix::scaling(1.0, -1.0, 1.0) * r;
  return r * a;
}

// The yellow frame where the edge of the zoomed-out view lies.
void draw_view_frame(const sg_render_options& options) {
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  const auto s = static_cast<float>(options.view_scale);
  engine.set_line_width(2.0f);
  engine.set_color(1.0f, 1.0f, 0.0f, static_cast<float>(options.opacity));
  engine.push_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  // Centres the unit square after scaling. With s = 0.5 the shift is 0.25, so the rectangle runs
  // from 0.25 to 0.75 on both axes. The scale is issued after the translation because OpenGL
  // applies the latest call to the vertices first.
  glTranslatef((1.0f - s) / 2.0f, (1.0f - s) / 2.0f, 0.0f);
  glScalef(s, s, s);
  // Line mode turns the filled rectangle into an outline. Fill is set again straight after, since
  // the grid and axes drawn next set no polygon mode in the pass itself.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  engine.draw_rectangle(0.0f, 0.0f, 1.0f, 1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  engine.pop_projection();
  engine.pop_modelview();
}

// Binds the rectangle texture and maps the object's UV quad onto it.
void bind_with_uv_quad(const gl::texture_rectangle& texture, const primitive& p) {
  // Leaves the target enabled and the texture matrix changed, so a draw that uses this must be
  // followed by unbind_uv_quad, or the next primitive inherits the mapping.
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
  p.apply_texture_matrix(texture.get_width(), texture.get_height());
}

void unbind_uv_quad() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // The matrix mode goes back to modelview so that later matrix calls do not land on the texture
  // stack.
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_TEXTURE_RECTANGLE);
}

// What the pass keeps for its caller, besides the frame's common states.
class primitive_pass_states {
 private:
  // Members are built from top to bottom and destroyed in reverse, so frame_ is taken first and
  // released last, around all the single keepers.
  detail::frame_states frame_;
  gl::state_keeper depth_test_{gl::graphic_state::depth_test};
  gl::state_keeper texture_2d_{gl::graphic_state::texture_2d};
  gl::state_keeper texture_rectangle_{gl::graphic_state::texture_rectangle};
  gl::state_keeper polygon_mode_{gl::graphic_state::polygon_mode};
  gl::state_keeper polygon_offset_line_{gl::graphic_state::polygon_offset_line};
  // The loop keeps the blend switch per primitive but not the blend function it sets, so source
  // and destination factors are held here for the whole pass.
  gl::state_keeper blend_src_{gl::graphic_state::blend_src};
  gl::state_keeper blend_dst_{gl::graphic_state::blend_dst};
};

}  // namespace

// Walks the upper triangle alone, so each pair is swapped once, such as m[1] with m[4]. Running c
// over the full row would swap each pair twice and give the input back.
void sg_renderer::transpose_in_place(double m[16]) {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(m[r * 4 + c], m[c * 4 + r]);
}

// Draws the direct children of o and does not descend further. They take the colour handed in by
// the caller, not one worked out from their own role, and children that are not objects are passed
// over.
void sg_renderer::render_children(object* o, const std::array<double, 4>& colour, bool mesh_only, bool wireframe,
                                  bool use_blend, projector* projector_p) {
  if (o == nullptr) return;
  for (primitive* child : o->get_children()) {
    object* c = as_object(child);
    // Written as a negated comparison so that a NaN opacity is skipped along with zero and
    // negative ones.
    if (c == nullptr || !(c->get_opacity() > 0.0)) continue;
    // A null projector_p turns the visibility test off, which is how both calls in the render pass
    // use it.
    if (projector_p != nullptr && !projector::is_primitive_visible(*projector_p, c, false)) continue;
    set_shader_object_parameters(c, use_blend, pass_matrix::identity());
    // The textured caller comes here with the projector programs still bound, so the bare mesh is
    // drawn through them. The other caller has the child render itself with the parent's colour.
    if (mesh_only) c->draw_mesh(true);
    else c->render(pass_draw(colour, wireframe, {0.0, 1.0}));
  }
}

// Works out the roles first, then pushes the view matrices, draws the primitives in list order,
// and finishes with the calibration tools and the selection outline. Later steps rely on GL state
// left by earlier ones, so the order matters.
void sg_renderer::render_primitive_pass(const std::vector<primitive*>& primitives, object_manipulator& manipulator,
                                        object_manipulator& point_manipulator, primitive* selected,
                                        primitive* calibration_display, const pass_matrix& model_matrix,
                                        view_control& view, const sg_render_options& options,
                                        const gl::texture_rectangle* mask_texture,
                                        const blending::blend_settings* blend_settings,
                                        const blending::blending_cache* blending_cache,
                                        const blending::blending_cache_info* blending_cache_info) {
  // Declared before the first GL change, so it is destroyed after the other locals and covers the
  // whole pass.
  const primitive_pass_states kept;
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  engine.set_point_size(5.0f);
  if (options.draw_background) detail::draw_background(options);

  // Roles: the calibration display and the selected primitive, with the
  // reference primitive of a selected device's view.
  const int calibration_id = calibration_display != nullptr ? calibration_display->get_id() : -1;
  const bool calibration_device = is_device(calibration_display);
  // Stays null for a device that is not a projector, which switches the calibration colours off
  // further down.
  auto* calibration_projector = calibration_device ? dynamic_cast<projector*>(calibration_display) : nullptr;
  int reference_id = -1;
  bool outline_selected = false;
  if (selected != nullptr && !is_device(selected)) {
    outline_selected = true;
  } else if (selected != nullptr) {
    // The id named by the device's view control counts only if a primitive in the list carries it;
    // otherwise reference_id stays -1. A selected device is outlined only when a listed primitive
    // has the calibration id, while any other selection is outlined regardless.
    const int wanted = dynamic_cast<virtual_camera&>(*selected).get_current_view_control().get_prim_ref_id();
    for (const primitive* p : primitives) {
      if (p != nullptr && p->get_id() == wanted) reference_id = wanted;
      if (p != nullptr && p->get_id() == calibration_id) outline_selected = true;
    }
  }

  if (options.projector_output) {
    // These inputs hold for the whole frame and are set once here; the per-object parameters
    // follow inside the loop.
    set_shader_shadow_boxes(primitives);
    set_shader_output_parameters(mask_texture, blend_settings, options.opacity, calibration_display);
  }
  // The same matrix goes into the GL matrices and, later, into the shader reference parameters, so
  // both agree on zoom, rotation and mirror.
  const pass_matrix adjust = adjustment_matrix(options);
  view.push_gl_matrices(model_matrix, options.aspect_ratio, adjust);
  if (options.view_scale != 1.0) draw_view_frame(options);
  if (options.show_grid) draw_grid(options.opacity);
  if (options.show_axis) draw_world_axes(options.opacity);

  const bool textured_mode = options.rendering_mode == sg_render_options::texture;
  if (textured_mode) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  engine.set_line_width(2.0f);
  // Turned on after the frame, grid and axes, for the primitives. The point lists suspend it for a
  // moment, and the selection outline turns it off again.
  glEnable(GL_DEPTH_TEST);
  std::array<double, 2> correction{1.0, options.opacity};
  if (calibration_display != nullptr && calibration_display->type() == projector_type) {
    const auto& device = static_cast<const projector&>(*calibration_display);
    // For a projector the brightness is its own, and its contrast scales the frame opacity:
    // opacity 0.5 with contrast 0.8 gives an alpha factor of 0.4.
    correction = {device.brightness, options.opacity * device.contrast};
  }
  const bool calibration_colours = calibration_projector != nullptr && options.task_mode == sg_render_options::calibration;
  const bool calibration_grid = options.task_mode == sg_render_options::calibration && grid_texture.is_valid();

  {
    const monitoring::profiler_scope section("rendering");
    for (primitive* p : primitives) {
      // From here on p has an opacity above zero; NaN fails the comparison and is skipped too.
      if (p == nullptr || !(p->get_opacity() > 0.0)) continue;
      object* o = as_object(p);
      const bool decorative = o != nullptr && o->get_display_mode() == display_decorative;
      pass_colour colour = options.default_color;
      if (calibration_colours) {
        const bool referenced = calibration_projector->is_view_reference(p);
        const bool visible = projector::is_primitive_visible(*calibration_projector, p, true);
        // A primitive that is neither referenced by the projector's view nor visible to it keeps
        // the default colour.
        if (referenced && visible) colour = options.selected_color;
        else if (referenced) colour = options.reference_color;
        else if (visible) colour = options.visible_color;
      } else {
        if (decorative) colour = {p->ambiant_c.x(), p->ambiant_c.y(), p->ambiant_c.z(), options.default_color[3]};
        // Highlight wins over selection, and both replace the decorative colour. The calibration
        // display has to be selected to be highlighted, while the reference primitive is
        // highlighted either way.
        if ((p->sel && p->get_id() == calibration_id) || p->get_id() == reference_id) colour = options.highlight_color;
        else if (p->sel) colour = options.selected_color;
      }
      engine.set_line_width(p->sel ? 2.0f : 1.0f);
      const bool blocker =
          o != nullptr && (o->blend_mode == blending_blocker || o->blend_mode == blending_shadow_blocker);
      // Runs after the role colours and overwrites their red, green and blue, so a blocker shows
      // red in the wireframe view outside calibration and black elsewhere.
      if (blocker) {
        const bool red = options.rendering_mode == sg_render_options::wireframe &&
                         options.task_mode != sg_render_options::calibration;
        colour[0] = red ? 1.0 : 0.0;
        colour[1] = 0.0;
        colour[2] = 0.0;
      }

      if (textured_mode && !blocker) {
        // Lives for one primitive, so blending enabled for a translucent one does not carry over
        // to the next.
        const gl::state_keeper blend(gl::graphic_state::blend);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (p->type() == particle_system_type) {
          // Particles draw with their renderers' own programs (the stage
          // programs would replace them), at full brightness: a device's
          // brightness is an offset its output program adds, not a factor.
          p->render(pass_draw({1.0, 1.0, 1.0, options.opacity}, false, {1.0, options.opacity}));
        } else if (options.projector_output) {
          shaders_.projector_render_fp.bind();
          shaders_.projection_gl_vp.bind();
          const pass_colour white{1.0, 1.0, 1.0, options.opacity};
          set_colour(white);
          if (o != nullptr) {
            const gl::texture_rectangle* texture = nullptr;
            if (!o->is_type_of(particle_system_type)) {
              const primitive::content_map& by_output = o->get_content_map();
              const auto own = by_output.find(calibration_id);
              // The calibration grid comes first, then the content stored for this output, then
              // the object's own texture. With a display of id 7, an entry under key 7 replaces
              // get_texture().
              if (calibration_grid && !options.silent_calibration) texture = &grid_texture;
              else if (own != by_output.end()) texture = &own->second;
              else texture = &o->get_texture();
            }
            view.capture_gl_matrices(model_matrix);
            set_shader_reference_parameters(o, view,
                                            options.blending_enabled && mask_texture != nullptr &&
                                                mask_texture->is_valid(),
                                            adjust, texture, blending_cache, blending_cache_info, calibration_display);
          }
          p->render(pass_draw(white, false, correction));
          if (o != nullptr && o->get_hierarchy_mode() == 1)
            render_children(o, white, true, false, blending_cache_info != nullptr && blending_cache_info->blending,
                            nullptr);
          shaders_.projector_render_fp.unbind();
          shaders_.projection_gl_vp.unbind();
        } else {
          colour[3] = options.opacity;
          const gl::texture_rectangle* texture = nullptr;
          if (calibration_grid) texture = &grid_texture;
          else if (!decorative && p->get_texture().is_valid()) texture = &p->get_texture();
          if (texture != nullptr) bind_with_uv_quad(*texture, *p);
          // The primitive's own opacity decides: 0.4 blends, while 1.0 blends only when use_alpha
          // is set. The frame opacity plays no part in this test.
          if (o != nullptr && ((p->get_opacity() > 0.0 && p->get_opacity() < 1.0) || o->use_alpha)) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          }
          if (o != nullptr && o->get_display_mode() == display_lighting_surface) {
            // A lighting surface stays in front of the camera.
            double follow[16];
            const pass_matrix m =
                o->get_world_matrix(true) * pass_matrix::from_3x4(view.get_view_matrix(), {0.0, 0.0, 0.0, 1.0});
            std::copy(m.data(), m.data() + 16, follow);
            // glMultMatrixd reads its array by columns, so the rows are turned into columns in a
            // copy; m itself is const.
            transpose_in_place(follow);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glMultMatrixd(follow);
            render_options draw = pass_draw(colour, false, correction);
            // The matrix just loaded already contains the world matrix, so letting render apply it
            // again would transform the surface twice.
            draw.world_transform = false;
            p->render(draw);
            glPopMatrix();
          } else {
            p->render(pass_draw(colour, false, correction));
          }
          if (texture != nullptr) unbind_uv_quad();
        }
        const bool highlighted = p->get_id() == calibration_id || p->get_id() == reference_id;
        if (!options.projector_output && p->get_silhouette_pj_size() > 0.0 &&
            (highlighted || p->get_silhouette_opacity() > 0.0)) {
          // A highlighted primitive gets a full-strength outline even if its silhouette opacity is
          // zero, but it still needs a silhouette width above zero.
          const pass_colour outline{options.selected_color[0], options.selected_color[1], options.selected_color[2],
                                    highlighted ? 1.0 : p->get_silhouette_opacity()};
          engine.set_line_width(static_cast<float>(p->get_silhouette_pj_size()));
          glEnable(GL_POLYGON_OFFSET_LINE);
          // A positive offset pushes the lines back in depth, so the filled surface drawn just
          // before hides the inner edges and the lines remain where they stick out past its
          // border.
          glPolygonOffset(5.0f, 4.0f);
          glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
          p->render(pass_draw(outline, true, correction));
          glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
          glPolygonOffset(0.0f, 0.0f);
          glDisable(GL_POLYGON_OFFSET_LINE);
          engine.set_line_width(1.0f);
        }
      } else {
        colour[3] = options.opacity;
        // Anything that is not a blocker is drawn as lines here. A blocker is filled in a
        // projector output even when the rendering mode is zero.
        const bool filled = blocker && (options.projector_output || options.rendering_mode != 0);
        const bool wireframe = !filled;
        glPolygonMode(GL_FRONT_AND_BACK, filled ? GL_FILL : GL_LINE);
        p->render(pass_draw(colour, wireframe, {0.0, 1.0}));
        if (options.projector_output && o != nullptr && o->get_hierarchy_mode() == 1)
          render_children(o, colour, false, wireframe,
                          blending_cache_info != nullptr && blending_cache_info->blending, nullptr);
        if (p->sel && options.task_mode == sg_render_options::calibration &&
            options.manipulator_mode == object_manipulator::point_mode) {
          const gl::state_keeper depth(gl::graphic_state::depth_test);
          const gl::state_keeper point_size(gl::graphic_state::point_size);
          // With depth testing off, the points show through the surface they lie on. The two
          // keepers above put the test and the point size back at the end of the block.
          glDisable(GL_DEPTH_TEST);
          engine.set_point_size(static_cast<float>(options.point_size_3d));
          glMatrixMode(GL_MODELVIEW);
          glPushMatrix();
          p->gl_apply_transform(true);
          p->draw_point_list();
          glPopMatrix();
        }
      }
    }
  }

  if (calibration_display != nullptr) {
    if (options.calibration_mode && options.manipulator_mode != object_manipulator::point_mode) {
      const gl::state_keeper point_size(gl::graphic_state::point_size);
      engine.set_point_size(static_cast<float>(options.point_size_3d));
      point_manipulator.draw_3d_calibration_points(calibration_display);
    }
    const auto* device = dynamic_cast<const projector*>(calibration_display);
    // Silent calibration hides the tools unless the display is a projector marked
    // selected_for_calibration; a display of another kind has no such exception.
    if (options.show_calibration_tools &&
        (!options.silent_calibration || (device != nullptr && device->selected_for_calibration)))
      point_manipulator.draw_2d_calibration_tools(calibration_display, true, options.display_lines,
                                                  options.display_cross, options.point_size_2d, options.line_width,
                                                  options.view_scale, options.view_flip, options.view_rotation,
                                                  options.tool_color, options.tool_highlight_color, options.opacity);
  }

  glDisable(GL_TEXTURE_2D);
  if (selected != nullptr && outline_selected) {
    // The outline and the manipulator are drawn without depth testing, so nearer primitives cannot
    // cover them. In texture mode the outline step is skipped.
    glDisable(GL_DEPTH_TEST);
    if (!textured_mode) {
      const pass_colour outline{options.selected_color[0], options.selected_color[1], options.selected_color[2],
                                options.opacity};
      engine.set_line_width(2.0f);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      selected->render(pass_draw(outline, true, {0.0, 1.0}));
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    if (options.show_manipulator)
      manipulator.draw(selected, options.manipulator_mode, options.transformation_reference, options.task_mode);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_DEPTH_TEST);
  // Undoes the push made through view near the start. No path in between returns early, and a new
  // one would have to pop as well.
  detail::pop_gl_matrices();
}

}  // namespace oxel::sg
