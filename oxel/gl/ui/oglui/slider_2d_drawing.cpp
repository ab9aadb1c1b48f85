// How a two-dimensional slider draws its field, cross-hair and texts.
#include <GL/glew.h>

#include <cmath>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Six strip quads of four vertices: the frame at 0, the inner field at 4, then the cross-hair's
// upper, lower, left and right arms at 8, 12, 16 and 20. draw uses the same offsets.
constexpr std::uint32_t vertex_count = 24;
// Half the gap of the cross-hair around the value.
constexpr float gap = 4.0f;

double fraction(double value, double low, double high) { return (value - low) / (high - low); }

}  // namespace

void slider_2d::render(const vector2i& origin, float alpha) {
  // The vertices hold absolute positions, so a moved slider needs new ones; build_geometry reads
  // draw_origin_.
  if (draw_origin_ != origin) geometry_dirty_ = true;
  draw_origin_ = origin;
  item::render(origin, alpha);
}

void slider_2d::init_geometry() { vertices_.allocate(vertex_count, GL_STREAM_DRAW); }

void slider_2d::build_geometry() {
  gl::vertex_2f* v = vertices_.map_buffer();
  if (v == nullptr) return;
  const auto x = static_cast<float>(draw_origin_.x());
  const auto y = static_cast<float>(draw_origin_.y());
  const auto w = static_cast<float>(size_.x());
  const auto h = static_cast<float>(size_.y());
  gl::put_strip_quad(v, x, y, x + w, y + h);
  gl::put_strip_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1);
  double fx = fraction(value_.x(), min_value_.x(), max_value_.x());
  // Screen y grows downwards, so the fraction is turned over to put the largest y at the top.
  double fy = 1.0 - fraction(value_.y(), min_value_.y(), max_value_.y());
  if (x_inverted_) fx = 1.0 - fx;
  if (y_inverted_) fy = 1.0 - fy;
  // The 3 is two border pixels plus the line's own width. With w = 120 and fx = 1 the line starts
  // at x + 118 and ends at x + 119, the field's inner edge.
  handle_x_ = x + 1 + (w - 3) * static_cast<float>(fx);
  handle_y_ = y + 1 + (h - 3) * static_cast<float>(fy);
  gl::put_strip_quad(v + 8, handle_x_, y + 1, handle_x_ + 1, handle_y_ - gap);
  gl::put_strip_quad(v + 12, handle_x_, handle_y_ + gap, handle_x_ + 1, y + h - 1);
  gl::put_strip_quad(v + 16, x + 1, handle_y_, handle_x_ - gap, handle_y_ + 1);
  gl::put_strip_quad(v + 20, handle_x_ + gap, handle_y_, x + w - 1, handle_y_ + 1);
  vertices_.unmap_buffer();
}

void slider_2d::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const auto x = static_cast<float>(origin.x());
  const auto y = static_cast<float>(origin.y());
  const int w = size_.x();
  const int h = size_.y();
  ui->set_shader_state(4, alpha, 1.0f, false);
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  // From 0.2 at rest to 0.4 when both hovered and pressed.
  const float c = (hovered_ ? 0.3f : 0.2f) + (pressed_ ? 0.1f : 0.0f);
  ui->set_shader_state(4, alpha, c, false);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  vertices_.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
  const float faint = alpha * 0.4f;
  ui->set_shader_state(4, faint, 0.6f, false);
  glColor4f(1.0f, 1.0f, 1.0f, faint);
  // A segment with no room left is not drawn.
  if (y + 1 <= handle_y_ - gap) vertices_.draw_arrays(GL_TRIANGLE_STRIP, 8, 4);
  if (handle_y_ + gap <= y + h - 1) vertices_.draw_arrays(GL_TRIANGLE_STRIP, 12, 4);
  if (x + 1 <= handle_x_ - gap) vertices_.draw_arrays(GL_TRIANGLE_STRIP, 16, 4);
  if (handle_x_ + gap <= x + w - 1) vertices_.draw_arrays(GL_TRIANGLE_STRIP, 20, 4);
  if (!show_value_) return;
  const int d = line_height();
  // Half the height left over by the text block, where a label adds its line and 6 pixels. With h
  // = 40 and d = 14, a labelled slider has k = 3 and puts its lines at y + 17 and y + 37; without
  // a label k = 13 and the value goes to y + 27.
  const int k = static_cast<int>(std::ceil((h - d - (label_text_.empty() ? 0 : d + 6)) / 2.0));
  const int centre = origin.x() + w / 2;
  ui->draw_text(label_cache_, centre - measure_text(label_text_) / 2, origin.y() + h - k - d - 6,
                label_text_, alpha, font_);
  ui->draw_text(value_cache_, centre - measure_text(value_text_) / 2, origin.y() + h - k, value_text_,
                alpha, font_);
}

}  // namespace oxel::oglui
