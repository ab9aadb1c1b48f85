// Drawing of the graph canvas: links below boxes, then boxes, the pending box
// and the link or rubber band being dragged, all scaled around the widget centre.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/gl/ui/oglui/tree_graph_internal.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"

namespace oxel::oglui {
namespace {

// Has to equal the title font in tree_graph_box.cpp, because update_size measures the title with
// that one to make the box wide enough.
const font_settings& title_font() {
  static const font_settings font{"default_font", 11, color4(1.0, 1.0, 1.0, 1.0)};
  return font;
}

void set_grey(double grey, float alpha) {
  const auto g = static_cast<float>(grey);
  glColor4f(g, g, g, alpha);
}

void set_color(const color4& c, float alpha) {
  glColor4f(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), alpha);
}

}  // namespace

color4 tree_graph::type_color(const std::string& type_name) const {
  const auto found = type_colors_.find(type_name);
  // Types without a registered colour are drawn in grey.
  return found == type_colors_.end() ? color4(0.6, 0.6, 0.6, 1.0) : found->second;
}

void tree_graph::draw_link_curve(const vector2i& from, const vector2i& to, const color4& color, float width) {
  std::vector<gl::vertex_2f> strip;
  for (const auto& [x, y] : detail::sample_link_curve(from, to))
    strip.push_back({static_cast<float>(x), static_cast<float>(y)});
  // Links whose ends coincide give one sample, and a line strip needs two vertices to be valid.
  if (strip.size() == 1) strip.push_back(strip.front());
  glColor4f(static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2]),
            static_cast<float>(color[3]));
  glLineWidth(std::max(width, 1.0f));
  singleton<gl::engine>::get_instance()->draw_float_vertices(strip, GL_LINE_STRIP);
  glLineWidth(1.0f);
}

void tree_graph::draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const int w = get_width(), h = get_height();
  const auto z = static_cast<float>(zoom_);

  ui->set_shader_state(3, alpha, 1.0f, false);
  glColor4f(0.0f, 0.0f, 0.0f, alpha * ui->get_widget_opacity());
  // The background is filled before the matrix is changed, so it covers the widget exactly at any
  // zoom.
  detail::draw_rectangle(static_cast<float>(origin.x()), static_cast<float>(origin.y()),
                         static_cast<float>(w), static_cast<float>(h));

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Together with the scale this maps p to c + (p - c) / z, keeping the widget centre c in place.
  // With c = 400 and z = 2, the point 500 lands at 200 + 250 = 450. It is the reverse of
  // zoom_point.
  glTranslatef((origin.x() + w / 2.0f) * (1.0f - 1.0f / z), (origin.y() + h / 2.0f) * (1.0f - 1.0f / z), 0.0f);
  glScalef(1.0f / z, 1.0f / z, 1.0f);
  // Adding this to a canvas point gives its place on screen before the zoom is applied.
  const vector2i canvas_origin = origin - view_offset_;
  const auto on_screen = [&](const vector2i& p) { return p + canvas_origin; };
  // Only what meets the visible part of the canvas is drawn.
  const double left = view_offset_.x() + w / 2 * (1.0 - zoom_), right = view_offset_.x() + w / 2 * (1.0 + zoom_);
  const double top = view_offset_.y() + h / 2 * (1.0 - zoom_), bottom = view_offset_.y() + h / 2 * (1.0 + zoom_);
  const auto meets_view = [&](double x0, double y0, double x1, double y1) {
    return x1 >= left && x0 <= right && y1 >= top && y0 <= bottom;
  };
  drawn_boxes_ = 0;

  for (const tree_graph_link& link : links_) {
    if (!link.valid_) continue;
    const vector2i from = link_start(link), to = link_end(link);
    // The curve stays within the box of its end and control points.
    const double reach_x = std::abs(to.x() - from.x()) / 4.0;
    if (!meets_view(std::min(from.x(), to.x()) - reach_x, std::min(from.y(), to.y()),
                    std::max(from.x(), to.x()) + reach_x, std::max(from.y(), to.y())))
      continue;
    const tree_graph_box* source = find_box(link.source_box_id_);
    const tree_graph_slot* slot =
        source ? const_cast<tree_graph_box*>(source)->find_slot(link.source_slot_id_) : nullptr;
    color4 color = type_color(slot ? slot->type_name_ : std::string());
    color[3] = alpha;
    // Line widths are not affected by the matrix, so plain links are thinned by hand. At zoom 4
    // this gives 0.5, which draw_link_curve raises to 1; splice candidates and selected links keep
    // 2 to stand out.
    float width = 2.0f / z;
    if (link.splice_candidate_) {
      for (int i = 0; i < 3; ++i) color[i] += 0.2;
      width = 2.0f;
    } else if (link.selected_) {
      color = color4(alpha, alpha, alpha, alpha);
      width = 2.0f;
    }
    draw_link_curve(on_screen(from), on_screen(to), color, width);
  }

  for (tree_graph_box& box : boxes_) {
    // The connected_ flags are rebuilt from the valid links at every drawing, before the
    // visibility test, so boxes out of view are kept up to date as well.
    box.clear_connected();
    for (const tree_graph_link& link : links_) {
      if (!link.valid_) continue;
      // find_slot looks through both sides of the box, so the kind is checked too: a link's source
      // counts only on an output and its target only on an input.
      if (link.source_box_id_ == box.id_)
        if (tree_graph_slot* s = box.find_slot(link.source_slot_id_); s && s->kind_ == 1) s->connected_ = true;
      if (link.target_box_id_ == box.id_)
        if (tree_graph_slot* s = box.find_slot(link.target_slot_id_); s && s->kind_ == 0) s->connected_ = true;
    }
    const vector2i far = box.position_ + box.size_;
    if (!meets_view(box.position_.x(), box.position_.y(), far.x(), far.y())) continue;
    draw_box(box, canvas_origin, alpha);
    ++drawn_boxes_;
  }
  // The pending box is drawn above the others, without the visibility test, and is not counted in
  // drawn_boxes_.
  if (pending_box_.visible_) draw_box(pending_box_, canvas_origin, alpha);

  if (link_drag_active_) {
    draw_link_curve(on_screen(link_start_), on_screen(link_end_), color4(0.4, 0.4, 0.4, 1.0), 2.0f);
  } else if (band_armed_ && band_moved_) {
    draw_band(canvas_origin, alpha);
  }
  // glPopMatrix works on the stack of the current mode, so the mode is set again first. The pop
  // has to come before the container draws its child items, or they would be scaled with the
  // canvas.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  container::draw_items(origin, alpha, clip);
}

void tree_graph::draw_band(const vector2i& canvas_origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* engine = singleton<gl::engine>::get_instance();
  ui->set_shader_state(3, alpha / 2.0f, 1.0f, false);
  const system::modifier_keys keys = system::get_modifier_keys();
  const float band_alpha = 0.6f * alpha * ui->get_widget_opacity();
  // The keys are read at each drawing, so the band turns red as soon as Ctrl and Shift are both
  // held, even in the middle of a drag.
  if (keys.control && keys.shift)
    glColor4f(0.8f, 0.0f, 0.0f, band_alpha);
  else
    glColor4f(0.6f, 0.6f, 0.6f, band_alpha);
  engine->enable_line_smooth(true);
  const vector2i a = band_start_ + canvas_origin;
  const vector2i b = band_end_ + canvas_origin;
  engine->draw_rectangle_corners(static_cast<float>(a.x()), static_cast<float>(a.y()),
                                 static_cast<float>(b.x()), static_cast<float>(b.y()));
  engine->enable_line_smooth(false);
}

void tree_graph::draw_box(tree_graph_box& box, const vector2i& canvas_origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* engine = singleton<gl::engine>::get_instance();
  // A box that is not visible is still drawn, at a quarter of the opacity.
  const float a = box.visible_ ? alpha : alpha * 0.25f;
  const auto x = static_cast<float>(canvas_origin.x() + box.position_.x());
  const auto y = static_cast<float>(canvas_origin.y() + box.position_.y());
  const auto w = static_cast<float>(box.size_.x());
  const auto h = static_cast<float>(box.size_.y());

  ui->set_shader_state(3, a, 1.0f, false);
  // This rectangle shows as a 2 pixel border once the body is drawn over it, so the order of the
  // fills matters. Selection wins over highlighting.
  set_grey(box.selected_ ? 1.0 : box.highlighted_ ? 0.5 : 0.2, a);
  detail::draw_rectangle(x, y, w, h);
  const double d = box.highlighted_ ? 1.2 : 1.0;
  set_grey(0.3 * d, a);
  detail::draw_rectangle(x + 2, y + 2, w - 4, h - 4);
  set_grey(0.2 * d, a);
  detail::draw_rectangle(x + 2, y + 2, w - 4, 6);
  // For a height of 28 the two slot strips cover y + 2 to y + 8 and y + 20 to y + 26.
  detail::draw_rectangle(x + 2, y + h - 8, w - 4, 6);

  engine->enable_point_smooth(true);
  // Point sizes ignore the matrix as well, so the zooms are multiplied in here. With interface
  // zoom 1, system zoom 2 and canvas zoom 4, a slot of 10 is drawn at 5.
  const float scale = ui->get_zoom() * ui->get_system_zoom() / static_cast<float>(zoom_);
  const auto draw_slots = [&](const std::vector<tree_graph_slot>& slots, float slot_y) {
    int k = 0;
    for (const tree_graph_slot& slot : slots) {
      if (!slot.visible_) continue;
      // The 7 and 20 must stay equal to slot_inset and slot_step in tree_graph_box.cpp, or slots
      // would be drawn away from where they are hit and where links end.
      const float slot_x = x + 7.0f + 20.0f * static_cast<float>(k++);
      set_color(type_color(slot.type_name_), a);
      engine->set_point_size((slot.highlighted_ ? 12.0f : 10.0f) * scale);
      engine->draw_point(slot_x, slot_y);
      // A smaller dark point on top turns the slot into a ring, the sign that it takes several
      // links.
      if (slot.multiple_links_) {
        set_grey(0.05, a);
        engine->set_point_size((slot.highlighted_ ? 9.0f : 7.0f) * scale);
        engine->draw_point(slot_x, slot_y);
      }
    }
  };
  // The rows lie at 2 and 26 in a box 28 high, within a pixel of the hit centres 2.8 and 25.2.
  draw_slots(box.inputs_, y + 2);
  draw_slots(box.outputs_, y + h - 2);
  engine->set_point_size(1.0f);

  ui->draw_text(box.title_cache_, static_cast<int>(x) + 4,
                static_cast<int>(y) + 14 + get_line_height(title_font()) / 2, box.title_, a, title_font());

  if (box.error_) {
    // The title was drawn in between, so the shader state for plain shapes is set again before the
    // red cross.
    ui->set_shader_state(3, a, 1.0f, false);
    glColor4f(1.0f, 0.0f, 0.0f, 0.8f * a);
    engine->draw_line(x + 2, y + 6, x + w - 2, y + h - 6);
    engine->draw_line(x + 2, y + h - 6, x + w - 2, y + 6);
  }
  engine->enable_point_smooth(false);
}

}  // namespace oxel::oglui
