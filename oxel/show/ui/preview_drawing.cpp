// The preview canvas: the picture fitted into the view, the checkerboard and
// UV overlays, the frame, and for the single selected clip its motion path
// (keyframe windows, ease handles, points), the move trail, the outline of
// the drag and the transform gizmo.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "oxel/gl/engine.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"

namespace oxel::show {

// One vertex array per drawing step, refilled every frame, and the clip and
// sub-sequence the motion path was built for (one cache for all windows).
struct preview_window_manager::canvas_drawing {
  gl::gl_vertex_array<gl::vertex_2f> background;
  gl::gl_vertex_array<gl::vertex_2f> frame;
  gl::gl_vertex_array<gl::vertex_2f> path_line;
  gl::gl_vertex_array<gl::vertex_2f> windows;
  gl::gl_vertex_array<gl::vertex_2f> ease_lines;
  gl::gl_vertex_array<gl::color_vertex_2f> path_points;
  gl::gl_vertex_array<gl::vertex_2f> trail_point;
  gl::gl_vertex_array<gl::vertex_2f> trail_line;
  gl::gl_vertex_array<gl::vertex_2f> outline;
  gl::gl_vertex_array<gl::vertex_2f> gizmo_outline;
  gl::gl_vertex_array<gl::color_vertex_2f> gizmo_handles;
  gl::gl_vertex_array<gl::color_vertex_2f> gizmo_centre;
  // Weak, so that the cache does not keep a deleted clip alive.
  std::weak_ptr<layer_container> path_clip;
  const layer_container* path_clip_address = nullptr;
  // -1 stands for a clip that lies in no sub-sequence.
  int path_sub_sequence_id = -1;
};

namespace {

using canvas_xy = std::array<double, 2>;

// Fills the array with the vertices (resized when the count changes) and draws them.
template <typename T>
void stream_draw(gl::gl_vertex_array<T>& array, const std::vector<T>& vertices, GLenum mode) {
  // With no vertices the array keeps its old contents and nothing is drawn, so callers may pass an
  // empty list.
  if (vertices.empty()) return;
  const auto count = static_cast<std::uint32_t>(vertices.size());
  if (array.get_size() != count) array.allocate(count, GL_STREAM_DRAW);
  if (T* out = array.map_buffer()) {
    std::memcpy(static_cast<void*>(out), vertices.data(), sizeof(T) * vertices.size());
    array.unmap_buffer();
  }
  array.draw_arrays(mode, 0, count);
}

gl::vertex_2f vertex(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

gl::color_vertex_2f colored(const std::array<float, 4>& c, double x, double y) {
  return {c[0], c[1], c[2], c[3], static_cast<float>(x), static_cast<float>(y)};
}

// The outline of the rectangle from `low` to `high` as four lines.
std::vector<gl::vertex_2f> outline_of(const canvas_xy& low, const canvas_xy& high) {
  // Each corner appears twice, as the end of one line and the start of the next, which is what
  // GL_LINES needs.
  return {vertex(low[0], low[1]),   vertex(low[0], high[1]),  vertex(low[0], high[1]),  vertex(high[0], high[1]),
          vertex(high[0], high[1]), vertex(high[0], low[1]), vertex(high[0], low[1]), vertex(low[0], low[1])};
}

gl::engine& graphics() { return *singleton<gl::engine>::get_instance(); }

// Ids 0 to 3 are the parameters the path cache watches; 0 and 1 are the x and y that
// build_motion_path samples. An id without a state entry still has its keyframes checked.
// draw_canvas resets the flags when it rebuilds, so one edit does not cause a rebuild on every
// frame.
bool keyframes_changed(layer_container& clip) {
  for (std::int64_t id = 0; id <= 3; ++id) {
    if (const parameter_entry* entry = clip.find_parameter_state(id); entry != nullptr && entry->changed) return true;
    for (const container_keyframe* k : clip.get_keyframes(id))
      if (k->changed) return true;
  }
  return false;
}

// The path keyframes still are records of the clip.
bool path_is_current(const std::vector<container_keyframe*>& path, layer_container& clip) {
  // Keyframes are compared by address and k is never dereferenced, because a record removed from
  // the clip may no longer exist. An empty path counts as current, and a keyframe of the clip that
  // the path lacks is not reported here.
  std::vector<container_keyframe*> owned = clip.get_keyframes(0);
  const std::vector<container_keyframe*> ys = clip.get_keyframes(1);
  owned.insert(owned.end(), ys.begin(), ys.end());
  for (const container_keyframe* k : path)
    if (std::find(owned.begin(), owned.end(), k) == owned.end()) return false;
  return true;
}

// Handle ids of the gizmo in drawing order, with their positions from the corner c and size s.
struct gizmo_handle {
  int id;
  // Fractions of the size, 0 at the low corner and 1 at the high one. With c = (0.3, 0.4) and s =
  // (0.4, 0.2), handle 8 lands on (0.5, 0.6).
  double fx;
  double fy;
};
constexpr gizmo_handle gizmo_handles_order[] = {{2, 0, 0},   {5, 0, 0.5}, {1, 0, 1},   {8, 0.5, 1},
                                                {4, 1, 1},   {7, 1, 0.5}, {3, 1, 0},   {6, 0.5, 0}};

// The eight window handles of a path point, in drawing order, with their groups.
struct window_handle {
  int group;
  // Fractions of the window measured from its middle, hence -0.5 to 0.5. For a point at (0.5, 0.5)
  // with a 0.2 by 0.1 window, group 31000 is drawn at (0.4, 0.55).
  double fx;
  double fy;
};
constexpr window_handle window_handles_order[] = {{31000, -0.5, 0.5}, {101000, 0, 0.5},   {61000, 0.5, 0.5},
                                                  {91000, 0.5, 0},    {51000, 0.5, -0.5}, {81000, 0, -0.5},
                                                  {41000, -0.5, -0.5}, {71000, -0.5, 0}};

constexpr std::array<float, 4> orange{1.0f, 0.7f, 0.0f, 1.0f};

}  // namespace

// Samples x and y between each pair of neighbouring keyframes. Fewer than two keyframes leave the
// path empty. The points are stored without the clip's offset, which draw_motion_path_layers adds;
// adding it here too would shift the line twice.
void preview_window_manager::build_motion_path(layer_container& clip) {
  motion_path.clear();
  for (std::size_t k = 0; k + 1 < canvas_keyframes.size(); ++k) {
    const timing::time from = canvas_keyframes[k]->time;
    const timing::time to = canvas_keyframes[k + 1]->time;
    // A thirtieth of the segment, possibly a fraction of a frame. A 45-frame segment has a step of
    // 1.5, so j = 0, 1, 2 give frames 0, 1, 3 and j = 30 gives 45; a 15-frame segment samples
    // frames 0 to 14 twice each.
    const double step = static_cast<double>((to - from).to_frames()) * 0.03333333333333333;
    for (int j = 0; j <= 30; ++j) {
      timing::time offset;
      offset.from_frames(static_cast<std::int64_t>(j * step));
      // Keyframe times count from the clip's start, so the start is added before sampling.
      const timing::time at = clip.start + from + offset;
      double x = 0.0;
      double y = 0.0;
      // Both values are needed: a sample where either lookup fails is dropped, and the line then
      // runs straight between its neighbours.
      if (clip.get_keyframed_value(at, 0, x) && clip.get_keyframed_value(at, 1, y)) motion_path.push_back({x, y});
    }
  }
}

// Draws one window back to front: background, checkerboard, picture, mesh overlay, frame, then the
// path and gizmo of the selected clip. Without a selected clip, or with tool 0, it stops at the
// frame.
void preview_window_manager::draw_canvas(gl::texture* texture, double width, double height, int index) {
  preview_window* win = get_window(index);
  // Leaves before any matrix is pushed; from push_ortho on, control has to reach the two pops at
  // the end.
  if (win == nullptr) return;
  if (!drawing) drawing = std::make_shared<canvas_drawing>();
  canvas_drawing& d = *drawing;
  gl::engine& g = graphics();
  static const gl::texture_rectangle no_picture;
  const gl::texture& picture = texture != nullptr ? static_cast<const gl::texture&>(*texture) : no_picture;
  const int mode = win->preview_mode;
  const show_data* data = get_show_data();

  g.set_color(1, 1, 1, 1);
  g.push_ortho(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
  apply_view_transform(picture, width, height, false, false, index);

  // The unit square is the whole canvas. In mode 0 the picture may cover only part of it: with
  // corners (0, 0.125) and (1, 0.875) it is drawn 1 by 0.75, and the black background shows as
  // bands below and above.
  canvas_xy low{0.0, 0.0};
  canvas_xy high{1.0, 1.0};
  if (mode == 0) {
    if (data != nullptr) {
      const auto a = data->canvas_quad.get_vertex(0);
      const auto b = data->canvas_quad.get_vertex(2);
      low = {a[0], a[1]};
      high = {b[0], b[1]};
    }
    g.set_color(0, 0, 0, 1);
    stream_draw(d.background, {vertex(0, 0), vertex(0, 1), vertex(1, 0), vertex(1, 1)}, GL_TRIANGLE_STRIP);
    g.set_color(1, 1, 1, 1);
  }
  // Drawn before the picture, so that it shows through transparent parts. Its size is in pixels:
  // zoom 2, fit 0.5 and a width of 800 give 800.
  if (win->checkerboard)
    target.draw_checkerboard(static_cast<int>(win->zoom * win->fit_x * width),
                             static_cast<int>(win->zoom * win->fit_y * height), false, 1.0);
  if (texture != nullptr && texture->is_valid()) {
    gl::state_keeper blend(gl::graphic_state::blend);
    g.enable_blend(true);
    texture->draw(static_cast<float>(low[0]), static_cast<float>(low[1]), static_cast<float>(high[0] - low[0]),
                  static_cast<float>(high[1] - low[1]), false, false, false);
  }
  const sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  if (mode == 0 && win->uv_preview && current != nullptr && data->sequence_iface.scene_graph != nullptr) {
    // The screen's mesh laid out in its texture space, over the picture.
    sg::scene_graph& scene = *data->sequence_iface.scene_graph;
    if (sg::primitive* screen = scene.get_primitive(current->current_screen_id)) {
      gl::state_keeper blend(gl::graphic_state::blend);
      g.enable_blend(true);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      scene.sg_renderer_.render_texture_space(screen, win->uv_blend, false, nullptr);
      g.set_color(1, 1, 1, 1);
    }
  }
  stream_draw(d.frame, outline_of({0, 0}, {1, 1}), GL_LINES);

  clip_transform geometry;
  const int tool = win->canvas_manipulation_tool;
  const std::shared_ptr<layer_container> selected =
      current != nullptr ? current->get_single_selected_container() : nullptr;
  // The clip is tested before get_current_clip_transform fills geometry, and nothing below may
  // read geometry if that call failed. Mode 1 enters this block only for the effect overlay at its
  // end; the path and the gizmo belong to mode 0.
  if ((mode == 0 || mode == 1) && (tool == 1 || tool == 3) && selected && get_current_clip_transform(geometry)) {
    const canvas_xy offset{geometry.center[0], geometry.center[1]};
    const canvas_xy position{geometry.position[0], geometry.position[1]};
    const canvas_xy size{geometry.size[0], geometry.size[1]};
    if (mode == 0) {
      // The motion path.
      sub_sequence* part = current->find_sub_sequence_of_container(selected->id);
      const int part_id = part != nullptr ? part->id : -1;
      {
        g.enable_blend(true);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // With the path hidden nothing is rebuilt and the changed flags stay set, so a keyframe
        // edit made meanwhile is picked up when the path is shown again.
        if (win->path_opacity != 0.0) {
          g.set_color(1, 1, 1, static_cast<float>(win->path_opacity));
          // Any one of these makes the cache stale: changed keyframes, another clip, another
          // sub-sequence, or a cached keyframe the clip no longer has. lock() gives null for a
          // deleted clip, so a new clip at the same address is still told apart.
          if (keyframes_changed(*selected) || d.path_clip.lock() != selected || d.path_clip_address != selected.get() ||
              d.path_sub_sequence_id != part_id || !path_is_current(canvas_keyframes, *selected)) {
            // The flags belong to the clip and the cache is shared, so the first window drawn
            // rebuilds and the others reuse the result. build_motion_path reads canvas_keyframes,
            // so it has to run last.
            for (std::int64_t id = 0; id <= 3; ++id) selected->set_keyframes_changed(id, false);
            build_canvas_items(selected.get(), selected->get_keyframes(0), selected->get_keyframes(1), offset);
            build_motion_path(*selected);
          }
          draw_motion_path_layers(offset, index);
          d.path_clip = selected;
          d.path_clip_address = selected.get();
        }
        g.enable_blend(false);
        d.path_sub_sequence_id = part_id;
      }
      // The trail of a move.
      glClear(GL_DEPTH_BUFFER_BIT);
      if (win->active_handle_id == 9) {
        g.set_color(0.5f, 0.3f, 0.0f, 1.0f);
        g.set_point_size(10);
        const canvas_xy from{win->pivot_x + offset[0], win->pivot_y + offset[1]};
        stream_draw(d.trail_point, {vertex(from[0], from[1])}, GL_POINTS);
        stream_draw(d.trail_line, {vertex(from[0], from[1]), vertex(position[0] + offset[0], position[1] + offset[1])},
                    GL_LINES);
      }
      // The clip as it was at the previous step of a drag, in its frame then.
      g.push_modelview(true);
      apply_view_transform(picture, width, height, true, true, index);
      glClear(GL_DEPTH_BUFFER_BIT);
      g.set_line_width(1);
      if (win->active_handle_id >= 1 && win->active_handle_id <= 9) {
        g.set_color(0.5f, 0.3f, 0.0f, 1.0f);
        const canvas_xy c{win->pivot_x - win->drag_size[0] / 2, win->pivot_y - win->drag_size[1] / 2};
        stream_draw(d.outline, outline_of(c, {c[0] + win->drag_size[0], c[1] + win->drag_size[1]}), GL_LINES);
      }
      g.pop_modelview();
      // The gizmo, in the clip's frame.
      g.push_modelview(true);
      apply_view_transform(picture, width, height, true, false, index);
      glClear(GL_DEPTH_BUFFER_BIT);
      // Always true for tool 3, so the FX tool shows a red outline without handles; for tool 1 it
      // depends on animation and playback.
      const bool locked = is_transform_locked(index);
      const canvas_xy c{position[0] - size[0] / 2, position[1] - size[1] / 2};
      if (locked)
        g.set_color(1, 0, 0, 1);
      else
        g.set_color(1.0f, 0.7f, 0.0f, 1.0f);
      g.set_line_width(1);
      stream_draw(d.gizmo_outline, outline_of(c, {c[0] + size[0], c[1] + size[1]}), GL_LINES);
      if (!locked) {
        g.set_point_size(7);
        std::vector<gl::color_vertex_2f> handles;
        for (const gizmo_handle& h : gizmo_handles_order)
          handles.push_back(colored(h.id == win->active_handle_id ? std::array<float, 4>{1, 1, 1, 1} : orange,
                                    c[0] + size[0] * h.fx, c[1] + size[1] * h.fy));
        stream_draw(d.gizmo_handles, handles, GL_POINTS);
      }
      g.set_point_size(10);
      // The active state is tested first, so a grabbed centre is white even while the transform is
      // locked.
      const std::array<float, 4> centre_colour = win->active_handle_id == 9 ? std::array<float, 4>{1, 1, 1, 1}
                                                 : locked                   ? std::array<float, 4>{1, 0, 0, 1}
                                                                            : orange;
      stream_draw(d.gizmo_centre, {colored(centre_colour, position[0] + offset[0], position[1] + offset[1])},
                  GL_POINTS);
      g.pop_modelview();
    }
    if (tool == 3 && selected->state.mm == clip_kind_fx_stack && selected->state.fxs) {
      // The effect draws its own overlay over the clip's rectangle.
      g.push_modelview(true);
      apply_view_transform(picture, width, height, mode == 0, false, index);
      if (mode == 0) {
        // The transforms reach a vertex in reverse order: the overlay's unit square is centred,
        // scaled, then moved onto the clip. With position 0.5 and size 0.4, 0 maps to 0.3 and 1 to
        // 0.7. In mode 1 the square stays that of the view.
        glTranslated(position[0], position[1], 0.0);
        glScaled(size[0], size[1], 1.0);
        glTranslated(-0.5, -0.5, 0.0);
      }
      selected->state.fxs->draw_overlay(static_cast<int>(width), static_cast<int>(height));
      g.pop_modelview();
    }
  }
  g.pop_projection();
  g.pop_modelview();
}

// Draws from the cached lists and expects draw_canvas to have set the projection, the view
// transform, blending and the colour, which the path line uses as it is. The points come last,
// after the lines they sit on.
void preview_window_manager::draw_motion_path_layers(const std::array<double, 2>& offset, int index) {
  const preview_window* win = get_window(index);
  if (win == nullptr || !drawing) return;
  canvas_drawing& d = *drawing;
  gl::engine& g = graphics();
  // The path opacity scales each layer's own alpha: at 0.8 the windows get 0.6 and their handles
  // 0.72.
  const float a = static_cast<float>(win->path_opacity);
  glClear(GL_DEPTH_BUFFER_BIT);
  // The path line.
  {
    gl::state_keeper smooth(gl::graphic_state::line_smooth);
    g.set_line_width(2);
    g.enable_line_smooth(true);
    std::vector<gl::vertex_2f> line;
    // Only the line needs the offset here; build_canvas_items was already given it, so the items
    // below are drawn at their stored positions.
    for (const canvas_xy& p : motion_path) line.push_back(vertex(p[0] + offset[0], p[1] + offset[1]));
    stream_draw(d.path_line, line, GL_LINE_STRIP);
  }
  // The keyframe windows of the selected points.
  if (win->show_item_boxes) {
    gl::state_keeper stipple(gl::graphic_state::line_stipple);
    std::uint16_t previous = 0;
    g.get_line_stipple_pattern(previous);
    g.set_line_width(1);
    g.set_line_stipple(1, 0x00FF);
    g.enable_line_stipple(true);
    g.set_color(0.3f, 0.3f, 0.3f, a * 0.75f);
    for (const canvas_item& p : canvas_items) {
      if (!p.selected) continue;
      const double hw = p.width / 2;
      const double hh = p.height / 2;
      const double x = p.position[0];
      const double y = p.position[1];
      // The first corner is repeated to close the strip. Each window is drawn by itself, since a
      // single strip would link them with stray lines.
      stream_draw(d.windows,
                  {vertex(x - hw, y + hh), vertex(x + hw, y + hh), vertex(x + hw, y - hh), vertex(x - hw, y - hh),
                   vertex(x - hw, y + hh)},
                  GL_LINE_STRIP);
    }
    g.set_line_stipple(1, previous);
  }
  // The ease lines of the selected eased points.
  if (win->show_item_points) {
    gl::state_keeper smooth(gl::graphic_state::line_smooth);
    g.set_line_width(1);
    g.enable_line_smooth(true);
    g.set_color(1.0f, 0.7f, 0.0f, a);
    std::vector<gl::vertex_2f> lines;
    for (std::size_t i = 0; i < canvas_items.size(); ++i) {
      const canvas_item& p = canvas_items[i];
      if (!p.selected || p.has_extra_points == 0 || p.interpolation_type == 0) continue;
      // The first point has no incoming segment and the last no outgoing one. With three selected
      // eased points the ends get one line each and the middle one two; a lone point gets none.
      if (i > 0) {
        lines.push_back(vertex(p.position[0], p.position[1]));
        lines.push_back(vertex(p.second_point[0], p.second_point[1]));
      }
      if (i + 1 < canvas_items.size()) {
        lines.push_back(vertex(p.position[0], p.position[1]));
        lines.push_back(vertex(p.third_point[0], p.third_point[1]));
      }
    }
    stream_draw(d.ease_lines, lines, GL_LINES);
  }
  // The points, their window handles and their ease handles.
  g.set_point_size(7);
  // All markers share one array and one draw call. A selected eased point in the middle of the
  // path adds up to eleven vertices: eight window handles, the point itself and two ease handles.
  std::vector<gl::color_vertex_2f> points;
  const int active_group = get_handle_group(index);
  const int active_item = get_handle_item_index(index);
  for (std::size_t i = 0; i < canvas_items.size(); ++i) {
    const canvas_item& p = canvas_items[i];
    const int n = static_cast<int>(i);
    if (p.selected && win->show_item_boxes) {
      for (const window_handle& h : window_handles_order) {
        // The group alone would light the same handle on every selected point, so the item index
        // has to match too.
        const float grey = h.group == active_group && n == active_item ? 0.7f : 0.3f;
        points.push_back(colored({grey, grey, grey, a * 0.9f}, p.position[0] + p.width * h.fx,
                                 p.position[1] + p.height * h.fy));
      }
    }
    points.push_back(colored(p.selected ? std::array<float, 4>{1, 0, 0, a} : std::array<float, 4>{0.1f, 0.2f, 0.8f, a},
                             p.position[0], p.position[1]));
    // The same conditions as for the ease lines, so that each ease handle sits on the end of a
    // line.
    if (p.selected && p.has_extra_points != 0 && win->show_item_points && p.interpolation_type != 0) {
      if (i > 0) points.push_back(colored({1.0f, 0.7f, 0.0f, a}, p.second_point[0], p.second_point[1]));
      if (i + 1 < canvas_items.size())
        points.push_back(colored({1.0f, 0.7f, 0.0f, a}, p.third_point[0], p.third_point[1]));
    }
  }
  stream_draw(d.path_points, points, GL_POINTS);
}

}  // namespace oxel::show
