// How a label draws: its background, its lines of text, and the field it becomes while edited.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "oxel/gl/scissor_state.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/oglui_scissor_internal.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// These three styles share a background of edge and fill and differ in the edge colour; the second
// and third also show a picture at the right.
constexpr int frame_style = 15;
constexpr int error_style = 16;
constexpr int warning_style = 18;
// Two strips of four: the first is the edge or the white editing field, the second the inner fill
// or the caret and selection bar.
constexpr int vertex_count = 8;
// The caret shows for the first half of each period of frames.
constexpr int blink_period = 60;
// Radians per drawn frame, so one full pulse takes about 94 frames.
constexpr float pulse_speed = 0.06666667f;

// The GL colour as given, with the program's colorize mode and intensity.
void set_flat(oglui_interface& ui, const color4& color, int mode, float intensity) {
  ui.set_shader_state(mode, 1.0f, intensity, false);
  glColor4f(static_cast<float>(color.x()), static_cast<float>(color.y()), static_cast<float>(color.z()),
            static_cast<float>(color.w()));
}

bool has_frame_background(int style) {
  return style == frame_style || style == error_style || style == warning_style;
}

// Keeps the scissor box and switch as they were when made, and puts them back.
class scissor_keeper {
 public:
  scissor_keeper() : scissor_(singleton<gl::scissor_state>::get_instance()) { scissor_->get(box_, on_); }
  ~scissor_keeper() {
    // The box is put back before the switch, so clipping never resumes with the box set in
    // between.
    scissor_->set(box_[0], box_[1], box_[2], box_[3]);
    scissor_->enable(on_);
  }
  // A copy would put the same state back a second time, at a later moment.
  scissor_keeper(const scissor_keeper&) = delete;
  scissor_keeper& operator=(const scissor_keeper&) = delete;
  gl::scissor_state& state() { return *scissor_; }

 private:
  gl::scissor_state* scissor_;
  std::array<int, 4> box_{};
  bool on_ = false;
};

}  // namespace

void label::init_geometry() { vertices_.allocate(vertex_count, GL_STREAM_DRAW); }

// The vertices hold absolute positions taken from geometry_origin_. draw calls this only when the
// origin has moved, so a new size, style or editing state at the same place needs its own call.
void label::build_geometry() {
  gl::vertex_2f* v = vertices_.map_buffer();
  if (!v) return;
  const float x = static_cast<float>(geometry_origin_.x());
  const float y = static_cast<float>(geometry_origin_.y());
  if (editable_ && editing_) {
    // The editing field uses the grown size from get_size, whereas the frame below uses the plain
    // size_.
    const vector2i size = get_size();
    gl::put_strip_quad(v, x, y, x + static_cast<float>(size.x()), y + static_cast<float>(size.y()));
  } else if (has_frame_background(style_)) {
    const float w = static_cast<float>(size_.x());
    const float h = static_cast<float>(size_.y());
    gl::put_strip_quad(v, x, y, x + w, y + h);
    // One pixel inside the edge on all sides: a label of 100 by 20 at (10, 10) has its edge strip
    // from 10 to 110 across and its fill from 11 to 109.
    gl::put_strip_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1);
  }
  vertices_.unmap_buffer();
}

void label::draw(const vector2i& origin, float alpha) {
  if (origin != geometry_origin_) {
    geometry_origin_ = origin;
    build_geometry();
  }
  if (editable_ && editing_)
    draw_editing(origin, alpha);
  else
    draw_plain(origin, alpha);
}

// Chooses between nothing, an edge with a fill, and a skin texture drawn at the label's size. The
// edge and fill come from the vertices build_geometry wrote, so those must match the current
// origin and style.
void label::draw_background(const vector2i& origin, float alpha) {
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  const int x = origin.x();
  const int y = origin.y();
  const int w = size_.x();
  const int h = size_.y();
  if (style_ == no_texture_style) return;
  if (has_frame_background(style_)) {
    const color4 edge = style_ == frame_style   ? color4(0.0, 0.0, 0.0, alpha)
                        : style_ == error_style ? color4(0.9, 0.0, 0.0, alpha)
                                                : color4(0.89, 0.65, 0.0, alpha);
    set_flat(ui, edge, 4, 1.0f);
    vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    const bool search_field = text_mode_ == search;
    if (auto_colors_) {
      const color4 base = ui.get_container_color();
      // An ordinary field is darker than its container: a component of 0.8 becomes 0.8 * 0.33 =
      // 0.264. A search field keeps the container's colour.
      const double k1 = search_field ? 1.0 : 0.55 * 0.6;
      const float k2 = search_field ? 1.0f : 0.6f;
      set_flat(ui, color4(base.x() * k1, base.y() * k1, base.z() * k1, alpha), 4, k2);
    } else {
      const double k = search_field ? 1.0 : 0.6;
      const color4& f = foreground_colors_;
      set_flat(ui, color4(f.x() * k, f.y() * k, f.z() * k, alpha * f.w()), 3, static_cast<float>(k));
    }
    vertices_.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
    if (style_ == frame_style) return;
    // The status picture at the right end, as a button of that style shows it.
    const skin_texture_size picture = ui.get_skin().get_texture_size(style_);
    // Without a texture the picture is left out and the frame stands alone. In a label 100 by 20 a
    // picture of 16 by 16 lies at x 100 - 16 - 5 = 79 and y 10 - 8 = 2.
    if (gl::texture_rectangle* texture = detail::find_skin_texture(ui.get_skin(), style_, skin_state_free)) {
      ui.set_shader_state(0, alpha, 1.0f, false);
      detail::draw_texture(*texture, static_cast<float>(x + w - picture.width - 5),
                           static_cast<float>(y + h / 2 - picture.height / 2),
                           static_cast<float>(picture.width), static_cast<float>(picture.height), false,
                           false);
    }
    return;
  }
  gl::texture_rectangle* texture = detail::find_skin_texture(ui.get_skin(), style_, skin_state_free);
  if (!texture) return;
  if (auto_colors_)
    ui.set_shader_state(0, alpha, 1.0f, false);
  else
    ui.set_shader_state_color(foreground_colors_, 1, alpha, 1.0f, false);
  detail::draw_texture(*texture, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                       static_cast<float>(h), false, false);
}

void label::draw_plain(const vector2i& origin, float alpha) {
  draw_background(origin, alpha);
  // A label that is not stretchable shows its background alone, without text.
  if (!stretchable_) return;
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  const int x = origin.x();
  const int y = origin.y();
  const int w = size_.x();
  const int h = size_.y();
  // Made before the clipping below changes the scissor state, and puts that state back when the
  // method ends.
  scissor_keeper kept;
  // The right limit of w - 4 is the same room that get_cut_text_width measures against; the two
  // have to change together.
  detail::clip_to_rectangle(ui, zoomable_, origin, vector2i(x + w - 4, y + h));
  // A reference to the colour stored in the interface, not a copy: what is set here also affects
  // other items, so each path must reach the line that restores it.
  color4& item_color = detail::interface_state::default_item_color(ui);
  const color4 saved_color = item_color;
  if (!auto_text_color_) item_color = text_color_;
  const int fh = line_height();
  const int lines = static_cast<int>(label_text_lines_.size());
  // Two lines of 14 in a height of 40 start at (40 - 28) / 2 = 6. Text taller than the label
  // starts at 0, so its first line stays visible and the overflow is cut at the bottom.
  const int d = label_alignment_.y() != 0 ? 2 : std::max((h - fh * lines) / 2, 0);
  if (text_mode_ == search && label_.empty()) {
    // The placeholder is only drawn; label_ stays empty, so no reader of the text ever sees it.
    const label_info_item placeholder{"search", measure_text("search")};
    ui.draw_text(label_cache_, x + line_start_x(placeholder, w, true), y + d + fh, placeholder.label_string_,
                 alpha, font_);
  } else {
    for (int i = 0; i < lines; ++i) {
      const label_info_item& line = label_text_lines_[static_cast<std::size_t>(i)];
      // The y passed on is one line height below the line's top: with an offset of 6 and a height
      // of 14, the first line gets y + 20.
      ui.draw_text(label_cache_, x + line_start_x(line, w, true), y + d + (i + 1) * fh, line.label_string_,
                   alpha, font_);
    }
  }
  item_color = saved_color;
}

// Paints the white field, then the caret or selection, then the text, so that the letters stay
// readable on top of both.
void label::draw_editing(const vector2i& origin, float alpha) {
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  const int x = origin.x();
  const int y = origin.y();
  const int width = get_size().x();
  scissor_keeper kept;
  // Drawn over its neighbours.
  kept.state().enable(false);
  set_flat(ui, color4(1.0, 1.0, 1.0, alpha), 4, 1.0f);
  vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);

  // Counts drawn frames, so blinking and pulsing follow the drawing rate rather than a clock.
  ++blink_counter_;
  // The text may have become shorter since the last frame; both ends are clamped before they are
  // used to find lines and cut strings.
  set_selection(selection_anchor_, caret_);
  const auto [start, end] = get_selection();
  if (start == end) {
    // Counter 75 gives 75 % 60 = 15, below 30, so the caret shows; at 100 the remainder is 40 and
    // it is drawn with alpha 0.
    const bool caret_shown = blink_counter_ % blink_period < blink_period / 2;
    ui.set_shader_state(3, caret_shown ? alpha : 0.0f, 0.5f, false);
  } else {
    // The sine moves the inner term between 0.25 and 0.75, so the intensity swings between 0.7 and
    // 0.9.
    const float pulse = 0.6f + 0.4f * (0.5f + 0.25f * std::sin(static_cast<float>(blink_counter_) * pulse_speed));
    ui.set_shader_state(3, alpha, pulse, false);
  }
  const int fh = line_height();
  const auto [first_line, first_column] = locate_index(start);
  const auto [last_line, last_column] = locate_index(end);
  for (int l = first_line; l <= last_line && l < static_cast<int>(label_text_lines_.size()); ++l) {
    const label_info_item& line = label_text_lines_[static_cast<std::size_t>(l)];
    // A selection over several lines starts at first_column on its first line, ends at last_column
    // on its last, and covers the lines between in full.
    const int from = l == first_line ? first_column : 0;
    const int to = l == last_line ? last_column : static_cast<int>(line.label_string_.size());
    const int xs = x + line_start_x(line, width, false) + measure_text(line.label_string_.substr(0, from));
    // The minimum of 1 turns an empty selection into a caret one pixel wide, and keeps an empty
    // line inside a selection visible.
    const int ws = std::max(1, measure_text(line.label_string_.substr(from, std::max(to - from, 0))));
    const float top = static_cast<float>(y + l * fh + 1);
    // The same four vertices serve each line in turn, so a line is drawn before the next
    // overwrites them. Afterwards they no longer hold the inner fill, which build_geometry has to
    // write again for plain drawing.
    if (gl::vertex_2f* v = vertices_.map_buffer()) {
      gl::put_strip_quad(v + 4, static_cast<float>(xs), top, static_cast<float>(xs + ws), top + static_cast<float>(fh + 2));
      vertices_.unmap_buffer();
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
    }
  }

  color4& item_color = detail::interface_state::default_item_color(ui);
  const color4 saved_color = item_color;
  item_color = color4(0.0, 0.0, 0.0, 1.0);
  // The colour is changed in a copy, so font_ keeps its own colour for when editing ends.
  font_settings black = font_;
  black.color = item_color;
  for (std::size_t i = 0; i < label_text_lines_.size(); ++i) {
    const label_info_item& line = label_text_lines_[i];
    // Two pixels lower than one line height, to sit within the bar: at a height of 14 the first
    // bar runs from y + 1 to y + 17 and the text gets y + 16.
    ui.draw_text(label_cache_, x + line_start_x(line, width, false), y + static_cast<int>(i + 1) * fh + 2,
                 line.label_string_, alpha, black);
  }
  item_color = saved_color;
}

}  // namespace oxel::oglui
