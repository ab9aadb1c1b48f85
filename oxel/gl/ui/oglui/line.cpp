#include "oxel/gl/ui/oglui/line.h"

#include <GL/glew.h>

#include "oxel/gl/engine_types.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/ui/oglui/button_drawing_internal.h"
#include "oxel/gl/ui/oglui/button_pointer_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

constexpr int default_line_width = 120;
constexpr int default_line_height = 8;

}  // namespace

line::line(const std::string& name, int id) : item(name, id) {
  set_size(default_line_width, default_line_height);
}

line::line(int width, int height, float line_width, bool vertical, int id)
    : item("", id), vertical_(vertical), line_width_(line_width) {
  set_size(width, height);
}

int line::get_type() const { return type_line; }

void line::set_vertical(bool vertical) {
  vertical_ = vertical;
  update_cursor();
}

void line::set_manipulable(bool manipulable) {
  manipulable_ = manipulable;
  update_cursor();
}

void line::update_cursor() {
  if (!manipulable_)
    cursor_ = cursor_arrow;
  else
    cursor_ = vertical_ ? cursor_size_we : cursor_size_ns;
}

void line::init_geometry() { vertices_.allocate(7, GL_DYNAMIC_DRAW); }

void line::build_geometry() {
  gl::vertex_2f* v = vertices_.map_buffer();
  if (!v) return;
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  const float t = line_width_;
  if (vertical_) {
    const float x0 = (w - t) * 0.5f;
    v[0] = {x0, 0.0f};
    v[1] = {x0, h};
    v[2] = {x0 + t, 0.0f};
    v[3] = {x0 + t, h};
  } else {
    const float y0 = (h - t) * 0.5f;
    v[0] = {0.0f, y0};
    v[1] = {0.0f, y0 + t};
    v[2] = {w, y0};
    v[3] = {w, y0 + t};
    const float middle = static_cast<float>(get_width() / 2);
    v[4] = {middle - 4.0f, y0 + t + 2.0f};
    v[5] = {middle, y0 + t + 2.0f};
    v[6] = {middle + 4.0f, y0 + t + 2.0f};
  }
  vertices_.unmap_buffer();
}

void line::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  if (auto_colors_)
    ui->set_shader_state(3, alpha, 0.65f, false);
  else
    ui->set_shader_state_color(foreground_colors_, 3, alpha, 1.0f, false);
  detail::origin_translation at_origin(origin);
  gl::value_keeper width_keeper(GL_LINE_WIDTH);
  glLineWidth(line_width_);
  vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  if (manipulable_ && !vertical_) {
    gl::enable_state_keeper smoothing(GL_POINT_SMOOTH);
    gl::value_keeper size_keeper(GL_POINT_SIZE);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(2.0f);
    vertices_.draw_arrays(GL_POINTS, 4, 3);
  }
}

bool line::on_mouse(mouse_state& mouse) {
  using namespace detail;
  if (mouse.button != pointer_left_button) return false;
  switch (mouse.state) {
    case pointer_press:
      if (manipulable_) {
        dragging_ = true;
        press_position_ = mouse.pointer;
      }
      return true;
    case pointer_drag:
      if (dragging_) drag_step(mouse.pointer);
      return true;
    case pointer_release:
      if (dragging_) drag_step(mouse.pointer);
      dragging_ = false;
      return true;
    case pointer_double_click:
      if (manipulable_) {
        event e;
        e.type = type_line;
        e.id = id_;
        e.string_id = str_id_;
        e.event_type = event_type::mouse_double_click;
        post_event(std::move(e));
      }
      return true;
    default:
      return false;
  }
}

void line::drag_step(const vector2i& pointer) {
  const vector2i d = pointer - press_position_;
  press_position_ = pointer;
  event e;
  e.type = type_line;
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::move;
  e.a_data = vertical_ ? d.x() : 0;
  e.b_data = vertical_ ? 0 : d.y();
  post_event(std::move(e));
}

}  // namespace oxel::oglui
