/*
 * Draws a scaled-down picture of a graph's canvas and turns clicks on it into moves of the graph's
 * view. It keeps no copy of the graph's state: drawing and mouse handling both ask the graph anew
 * for its canvas size, view offset and boxes. Both directions use the same ratio of map size to
 * canvas size, so a change to one must be matched in the other. Hit testing comes before both and
 * leaves the pointer to the graph wherever its content shows through the map.
 */
#include "oxel/gl/ui/oglui/minimap_widget.h"

#include <GL/glew.h>

#include <algorithm>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

minimap_widget::minimap_widget(const std::string& name, int id, tree_graph* graph)
    : container(name, id, true, false, false, vector2i(0, 0)), graph_(graph) {}

int minimap_widget::get_type() const { return type_minimap; }

void minimap_widget::set_size(int width, int height) { item::set_size(width, height); }

void minimap_widget::set_size_pair(const vector2i& size) { set_size(size.x(), size.y()); }

bool minimap_widget::on_mouse(mouse_state& mouse) {
  // Accepts a press, a drag and a double click, so the view follows a held pointer. The button is
  // not looked at, so each of them moves the view.
  if (mouse.state != 0 && mouse.state != 3 && mouse.state != 4) return false;
  // The size is a divisor below, so an empty map must leave here.
  if (!graph_ || get_width() <= 0 || get_height() <= 0) return false;
  const vector2i canvas = graph_->get_canvas_size();
  const vector2i shown = graph_->get_size();
  const vector2i local = mouse.pointer_local;
  // The clicked point comes to the middle of the graph.
  vector2i offset(
      std::max(0, static_cast<int>(static_cast<double>(local.x()) / get_width() * canvas.x() - shown.x() / 2.0)),
      std::max(0, static_cast<int>(static_cast<double>(local.y()) / get_height() * canvas.y() - shown.y() / 2.0)));
  // Stops the view at the canvas's far edge. On a map 200 wide, with a canvas of 1000 and a graph
  // showing 400, a click at 100 gives 500 - 200 = 300, which stands; a click at 190 gives 950 -
  // 200 = 750 and is pulled back to 600.
  if (canvas.x() < offset.x() + shown.x()) offset.x() = canvas.x() - shown.x();
  if (canvas.y() < offset.y() + shown.y()) offset.y() = canvas.y() - shown.y();
  graph_->set_view_offset(offset);
  event e;
  e.id = id_;
  e.event_type = event_type::value_changed;
  post_event(std::move(e));
  // Stays true until the owner clears it with set_view_changed; nothing in this class resets it.
  view_changed_ = true;
  return true;
}

bool minimap_widget::hit_test(const vector2i& point) {
  return item::hit_test(point) && !lets_pointer_through(point);
}

bool minimap_widget::lets_pointer_through(const vector2i& point) {
  // A click aimed at a module seen through the map is the module's: the map
  // would take the view to the canvas point it stands for there, as a rule
  // far from the graph.
  if (graph_ == nullptr || !graph_->is_displayed()) return false;
  // Converts the point from the map's coordinates to the graph's by way of absolute ones. With the
  // map at (500, 300) and the graph at (100, 50), the point (10, 20) becomes (410, 270).
  return graph_->shows_content_at(get_absolute_position() + point - graph_->get_absolute_position());
}

void minimap_widget::draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* engine = singleton<gl::engine>::get_instance();
  const auto x = static_cast<float>(origin.x());
  const auto y = static_cast<float>(origin.y());
  const double w = get_width(), h = get_height();
  ui->set_shader_state(3, alpha, 1.0f, false);
  glColor4f(0.2f, 0.2f, 0.2f, 0.5f * alpha);
  engine->draw_rectangle(x, y, static_cast<float>(w), static_cast<float>(h));

  if (graph_) {
    const vector2i canvas = graph_->get_canvas_size();
    // Held as doubles so that the divisions below keep their fractions; in integers a box position
    // over the canvas size would mostly come out as 0.
    const double cw = canvas.x(), ch = canvas.y();
    const std::vector<tree_graph_box> boxes = graph_->get_boxes();
    for (const tree_graph_box& box : boxes) {
      const int rx = static_cast<int>(box.position_.x() / cw * w);
      const int ry = static_cast<int>(box.position_.y() / ch * h);
      const int rw = static_cast<int>(box.size_.x() / cw * w);
      const int rh = static_cast<int>(box.size_.y() / ch * h);
      if (box.selected_)
        glColor4f(0.8f, 0.0f, 0.0f, alpha);
      else
        glColor4f(0.8f, 0.8f, 0.8f, alpha);
      engine->draw_rectangle(x + rx + 1, y + ry - 1, static_cast<float>(rw + 1), static_cast<float>(rh + 1));
    }
    // The graph shows an area zoom times its size around its centre.
    const double z = graph_->get_zoom();
    const vector2i s = graph_->get_size();
    const vector2i o = graph_->get_view_offset();
    // At zoom 2, a graph 400 wide with offset 300 shows 800 canvas units starting at 300 + 200 *
    // (1 - 2) = 100. The centre stays at 500, as it is at zoom 1.
    const double view_x = o.x() + s.x() / 2.0 * (1.0 - z);
    const double view_y = o.y() + s.y() / 2.0 * (1.0 - z);
    // The start is kept at least 1 inside the map, and the size is then cut to what is left, so
    // the width must be worked out after vx and the height after vy.
    const double vx = std::max(view_x / cw * w, 1.0);
    const double vy = std::max(view_y / ch * h, 1.0);
    const double vw = std::min(s.x() * z / cw * w, w - vx);
    const double vh = std::min(s.y() * z / ch * h, h - vy);
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f * alpha);
    engine->draw_rectangle(x + static_cast<float>(vx) + 1, y + static_cast<float>(vy) - 1, static_cast<float>(vw),
                           static_cast<float>(vh));
  }
  glLineWidth(1.0f);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  engine->draw_rectangle_outline(x + 1, y + 1, static_cast<float>(w - 2), static_cast<float>(h - 2));
  // Children are drawn last, so they lie on top of the map.
  container::draw_items(origin, alpha, clip);
}

}  // namespace oxel::oglui
