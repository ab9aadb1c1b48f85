// How the timeline's rows, clip blocks, region blocks and row play heads look.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "oxel/gl/engine.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"

namespace oxel::oglui {
namespace {

// An empty or negative size draws nothing and leaves the shader state and colour untouched, so
// callers can pass computed widths and heights unchecked.
void fill(const color4& c, float alpha, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  singleton<oglui_interface>::get_instance()->set_shader_state(4, alpha, 1.0f, false);
  glColor4f(static_cast<float>(c.x()), static_cast<float>(c.y()), static_cast<float>(c.z()),
            static_cast<float>(c.w()) * alpha);
  singleton<gl::engine>::get_instance()->draw_rectangle(static_cast<float>(x), static_cast<float>(y),
                                                        static_cast<float>(w), static_cast<float>(h));
}

}  // namespace

// Paints back to front: frame, body, fade ramps, keyframe marks, pointer highlight, cut marker,
// label. Each layer covers part of the one before, so the order matters. A block of the master
// style takes a shorter path: frame, skin picture and label.
void layer_clip_item::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* gfx = singleton<gl::engine>::get_instance();
  const int x = origin.x();
  const int y = origin.y();
  const int w = get_width();
  const int h = get_height();
  if (w <= 0 || h <= 0) return;
  const float o = alpha;
  const std::int64_t end = end_frame();
  // The next clip starts before this block's end. With an end of 300, a next in frame of 250 gives
  // a cut, while 300 does not, as the two then just touch.
  const bool cut = next_in_time < end;
  const auto flat = [&](const color4& c, int mode, float a, float intensity) {
    ui->set_shader_state_color(c, mode, a, intensity, false);
  };
  const color4 white(1.0, 1.0, 1.0, 1.0);
  const color4 black(0.0, 0.0, 0.0, 1.0);
  const container* row = get_parent();
  // Label, kept inside the visible part of the block.
  const auto draw_label = [&] {
    // The rename editor lies over the block, so the label stays hidden while it is open.
    if (editing_ || label_.empty()) return;
    int sx = get_position().x();
    if (row != nullptr) sx += row->get_position().x();
    int offset = sx < 0 ? 2 - sx : 2;
    const int text_width = measure_text(label_);
    // The right-hand limit comes first and the minimum of 2 last, so the minimum wins. In a block
    // 60 wide a text of 100 gives 60 - 100 - 4 = -44, raised to 2: a text that is too long keeps
    // its beginning in view.
    if (offset + text_width > w - 4) offset = w - text_width - 4;
    offset = std::max(offset, 2);
    ui->draw_text(label_cache_, x + offset, y + (h + static_cast<int>(font_.size)) / 2, label_, o, font_);
  };
  const bool focus_glow = pressed_ && focused_;
  if (style_ == master_style) {
    // Frame, then the skin's picture in the clip's colour, then the label.
    if (drop_highlight_)
      flat(ui->get_default_item_color(), 3, o, 1.0f);
    else if (selected)
      flat(ui->get_secondary_color(), 4, o, 0.6f);
    else
      flat(black, 4, o, 1.0f);
    gfx->draw_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    // Without a skin picture for this state the block still shows its frame and label.
    if (gl::texture_rectangle* picture =
            detail::find_skin_texture(ui->get_skin(), master_style, selected ? skin_state_selected : skin_state_free)) {
      const float intensity = (drop_highlight_ ? 1.2f : 1.0f) + (focus_glow ? 0.2f : 0.0f);
      if (auto_colors_)
        ui->set_shader_state(selected ? 1 : 0, o, intensity, false);
      else
        flat(selected ? secondary_colors_ : foreground_colors_, 1, o, intensity);
      // Leaving out the top and bottom pixel rows keeps the frame visible there as two lines; at
      // the sides the picture reaches the block's edges.
      detail::draw_texture(*picture, static_cast<float>(x), static_cast<float>(y + 1), static_cast<float>(w),
                           static_cast<float>(h - 2), false, false);
    }
    draw_label();
    // A master block leaves here, so fades, keyframe marks, the pointer highlight and the cut
    // marker do not appear on it.
    return;
  }
  // Frame.
  if (drop_highlight_)
    flat(ui->get_default_item_color(), 3, o, 1.0f);
  else if (selected)
    flat(white, 4, o, 0.6f);
  else
    flat(black, 4, o, 1.0f);
  // Filled over the whole block; the body drawn next is inset by a pixel, and what remains
  // uncovered is the border.
  gfx->draw_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
  // Body, one pixel wider on the right when the next clip cuts this one.
  if (!auto_colors_)
    flat(selected ? secondary_colors_ : foreground_colors_, 4, o, 1.0f);
  else if (selected)
    flat(ui->get_default_item_color(), 3, o, 1.0f);
  else
    flat(white, 4, o, 0.2f);
  // For x 10 and w 100 the body runs from 11 to 109, or to 110 when cut, which then covers the
  // right border as well.
  gfx->draw_rectangle_corners(static_cast<float>(x + 1), static_cast<float>(y + 1),
                              static_cast<float>(x + w - 1 + (cut ? 1 : 0)), static_cast<float>(y + h - 1));
  // Fade ramps.
  const double row_width = row != nullptr ? row->get_width() : 0.0;
  const double duration = static_cast<double>(show_duration);
  // Guards the divisions below. A block without a row, or with a show duration of zero, gets
  // neither fades nor keyframe marks.
  if (row_width > 0.0 && duration > 0.0) {
    const double c = h - 2;
    // Converts a fade from frames to pixels at the row's scale: 50 frames of a 1000-frame show on
    // a row 800 wide give 40 pixels. A fade of zero draws nothing.
    const auto ramp = [&](std::int64_t fade, bool at_start) {
      double f = static_cast<double>(fade) / duration * row_width;
      if (f <= 0.0) return;
      double top = y + 1;
      // A fade longer than the block is cut at the block's far edge and its top lowered, so the
      // triangle stays inside the body. With c 18, f 200 and w 100 the top ends up about 9 pixels
      // above the base.
      if (f > w) {
        top = y + 1 + c - std::sin(std::atan(c / f)) * w;
        f = w;
      }
      const double base = y + 1 + c;
      // The triangle's point sits on the block's outer edge and its upright side f pixels inward,
      // so the fade-out is the mirror image of the fade-in.
      const double outer = at_start ? x : x + w;
      const double inner = at_start ? x + f : x + w - f;
      flat(white, 4, 1.0f, 1.0f);
      glBegin(GL_TRIANGLES);
      // OpenGL gives each vertex the colour current when it is issued, so the order of these calls
      // makes the gradient: clear at the outer point, 0.4 of the block's opacity along the inner
      // side.
      glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
      glVertex2d(outer, base);
      glColor4f(1.0f, 1.0f, 1.0f, 0.4f * o);
      glVertex2d(inner, top);
      glVertex2d(inner, base);
      glEnd();
    };
    ramp(fade_in, true);
    ramp(fade_out, false);
    // Keyframe marks.
    if (!keyframe_marks.empty()) {
      const float zoom = ui->get_zoom(true);
      gfx->enable_point_smooth(true);
      gfx->set_point_size(4.0f * zoom);
      flat(black, 4, o, 1.0f);
      for (const std::int64_t mark : keyframe_marks) {
        const double mx = static_cast<double>(mark) / duration * row_width;
        // Skips marks closer than 4 pixels to either end, and with them those beyond the block. At
        // 0.8 pixels per frame, frame 4 (3.2) is dropped and frame 5 (4.0) is drawn.
        if (mx < 4.0 || mx > w - 4.0) continue;
        // Centred on the block's bottom edge, not inside the body.
        gfx->draw_point(static_cast<float>(x + mx), static_cast<float>(y + h));
      }
      // Point smoothing and size belong to the shared engine, so they are put back for whatever
      // draws points next.
      gfx->enable_point_smooth(false);
      gfx->set_point_size(1.0f);
    }
  }
  // Highlight under the pointer.
  const bool ctrl = system::get_modifier_keys().control;
  // Hover and focus glow add up to at most 0.5. Holding Ctrl removes the hover part but not the
  // glow.
  const float highlight = ((hovered_ && !ctrl) ? 0.25f : 0.0f) + (focus_glow ? 0.25f : 0.0f);
  if (highlight > 0.0f) {
    flat(white, 4, highlight * o, 1.0f);
    gfx->draw_rectangle_corners(static_cast<float>(x + 1), static_cast<float>(y + 1), static_cast<float>(x + w - 1),
                                static_cast<float>(y + h - 1));
  }
  // Cut marker.
  if (cut) {
    // Painted after the highlight so that the white does not wash it out, and at full opacity even
    // when the block itself is faded.
    flat(color4(1.0, 0.0, 0.0, 1.0), 4, 1.0f, 1.0f);
    gfx->draw_rectangle(static_cast<float>(x + w - 2), static_cast<float>(y + 2), 1.0f, static_cast<float>(h - 4));
  }
  draw_label();
}

void time_region_item::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* gfx = singleton<gl::engine>::get_instance();
  if (get_width() <= 0 || get_height() <= 0) return;
  const float left = static_cast<float>(origin.x());
  const float top = static_cast<float>(origin.y());
  const float right = left + static_cast<float>(get_width());
  const float bottom = top + static_cast<float>(get_height());
  // Brighter under the pointer, and more while pressed in the focused block.
  const float k = (hovered_ ? 0.1f : 0.0f) + (pressed_ && focused_ ? 0.1f : 0.0f);
  // The block's colour at an opacity and, for the toolkit's unselected
  // white, an intensity of its own.
  const auto tint = [&](float a, float white_intensity, float default_intensity, float own_intensity) {
    // Sets the shader colour for the shapes that follow. Each of the three colour sources has its
    // own intensity argument, and the caller's opacity applies to them all.
    if (!auto_colors_)
      ui->set_shader_state_color(selected ? secondary_colors_ : foreground_colors_, 3, a, own_intensity, false);
    else if (selected)
      ui->set_shader_state_color(ui->get_default_item_color(), 3, a, default_intensity, false);
    else
      ui->set_shader_state_color(color4(1.0, 1.0, 1.0, 1.0), 4, a, white_intensity, false);
  };
  // Body: the colour faint below the head, so the clips under it show.
  tint(0.2f * alpha, 0.4f, 0.6f, 1.0f);
  // Starts at 18, exactly where the head stops, so the two do not overlap.
  gfx->draw_rectangle_corners(left, top + 18.0f, right, bottom);
  // Head, then a line at each end over the whole height (the right one
  // just past the block).
  tint(alpha, 0.4f + k, 1.0f + k, 1.0f + k);
  gfx->draw_rectangle_corners(left, top + 2.0f, right, top + 18.0f);
  gfx->draw_rectangle_corners(left, top, left + 1.0f, bottom);
  // Lying one pixel outside the block, this line falls on the same column as the left line of a
  // region that begins where this one ends.
  gfx->draw_rectangle_corners(right, top, right + 1.0f, bottom);
  // Label: the fitted text, or all of it under the pointer, centred.
  const std::string& text = hovered_ ? label_ : displayed_label_;
  if (text.empty()) return;
  const int text_width = measure_text(text);
  // A text wider than the region hangs over both sides equally: width 40 and text 100 start it 30
  // pixels left of the block. Vertically, 10 is the middle of the head, which spans 2 to 18.
  ui->draw_text(label_cache_, origin.x() + get_width() / 2 - text_width / 2,
                origin.y() + static_cast<int>(font_.size) / 2 + 10, text, alpha, font_);
}

void row_position_item::draw(const vector2i& origin, float alpha) {
  // Scaling by the width less one keeps the line within the row: on a width of 101, value 0.5
  // gives column 50 and value 1 the last column, 100. Values outside 0..1 stop at the ends.
  const int x = origin.x() + static_cast<int>(std::clamp(value, 0.0, 1.0) * std::max(get_width() - 1, 0));
  fill(color4(1.0, 0.6, 0.0, 1.0), alpha, x, origin.y(), 1, get_height());
}

void layer_widget::draw(const vector2i& origin, float alpha) {
  if (!is_displayed()) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* gfx = singleton<gl::engine>::get_instance();
  const float a = std::min(alpha, get_fade_alpha());
  const int x = origin.x();
  const int y = origin.y();
  const int w = get_width();
  const int h = get_height();
  if (drop_highlight_) {
    ui->set_shader_state_color(ui->get_default_item_color(), 3, a, 1.0f, false);
  } else {
    const double grey = is_enabled() ? 0.8 : 0.1;
    ui->set_shader_state_color(color4(grey, grey, grey, 1.0), 4, ui->get_widget_opacity() * a, 1.0f, false);
  }
  ui->draw_flat([&] {
    gfx->draw_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
  });
  // The two edge lines ignore the row's fade and, being drawn before the blocks, can be covered by
  // them.
  fill(color4(0.0, 0.0, 0.0, 1.0), 1.0f, x, y, w, 1);
  fill(color4(1.0, 1.0, 1.0, 1.0), 1.0f, x, y + h - 1, w, 1);
  // The blocks, clipped to the row.
  container::draw(origin, alpha);
  // Drawn after the blocks so that the play head stays on top of them. Its position is already in
  // pixels and needs no scaling by the duration.
  if (own_clock) {
    const float px = static_cast<float>(x + own_play_head);
    const float fh = static_cast<float>(h);
    ui->set_shader_state_color(color4(1.0, 0.0, 1.0, 1.0), 4, 1.0f, 1.0f, false);
    if (label_shown) {
      // The base lies at half height and the tip on the bottom edge: a row 20 high gives a
      // triangle 13.2 wide and 10 high.
      gfx->draw_triangle(px - 0.33f * fh, y + fh / 2, px + 0.33f * fh, y + fh / 2, px, y + fh);
    } else {
      // The line width persists in the engine, hence the return to 1 after the line.
      gfx->set_line_width(2.0f);
      gfx->draw_line(px, static_cast<float>(y), px, static_cast<float>(y) + fh);
      gfx->set_line_width(1.0f);
    }
  }
  if (label_shown && !row_label.empty()) {
    // Centred in the part of the row that shows.
    int left = 0;
    int right = w;
    if (const container* timeline = get_parent()) {
      if (const container* view = timeline->get_parent()) {
        // A scrolled timeline has a negative position. At -300 in a view 800 wide, a row of 2000
        // shows from 300 to 1100, which centres the caption at 700. Without a parent view the
        // whole row counts.
        left = std::max(0, -timeline->get_position().x());
        right = std::min(w, view->get_width() - timeline->get_position().x());
      }
    }
    const int centre = (left + right) / 2;
    ui->draw_text(label_cache_, x + centre - row_label_width / 2, y + (static_cast<int>(font_.size) + h) / 2,
                  row_label, a, font_);
  }
}

void timeline_widget::draw(const vector2i& origin, float alpha) {
  container::draw(origin, alpha);
  if (!is_displayed()) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const int rows = static_cast<int>(get_rows().size());
  const double duration = static_cast<double>(show_duration);
  // Both row indices are checked against the present rows before they are used to index the list,
  // and a duration of zero would make the division below meaningless.
  if ((moving || trimming) && snap.snapped && snap.row_index >= 0 && snap.row_index < rows &&
      snap.target_row_index >= 0 && snap.target_row_index < rows && duration > 0.0) {
    // Frame 250 of 1000 on a timeline 800 wide puts the guide 200 pixels from its left edge.
    const int gx = origin.x() + static_cast<int>(static_cast<double>(snap.time) / duration * get_width());
    for (const int index : {snap.row_index, snap.target_row_index}) {
      // `get_rows` returns a copy of the list; the row pointer taken from it stays usable after
      // that copy is gone.
      const layer_widget* row = get_rows()[static_cast<std::size_t>(index)];
      // The guide begins 32 pixels above its row, so it reaches over what lies directly above.
      const int top = origin.y() + row->get_position().y() - 32;
      const int bottom = origin.y() + row->get_position().y() + row->get_height();
      fill(color4(1.0, 1.0, 1.0, 1.0), 0.8f * alpha, gx, top, 1, bottom - top);
    }
  }
  // An armed move or trim takes precedence, and the band stays hidden during it.
  if (rubber_band && !pending_drag && !resize_pending) {
    // The pointer may have moved in any direction from the press, so the smaller coordinate is the
    // corner and the absolute difference the size: pressed at 300 and now at 120 gives left 120,
    // width 180.
    const int left = std::min(press_position.x(), current_position.x());
    const int top = std::min(press_position.y(), current_position.y());
    const int w = std::abs(press_position.x() - current_position.x());
    const int h = std::abs(press_position.y() - current_position.y());
    ui->set_shader_state_color(ui->get_default_item_color(), 3, 0.5f * alpha, 0.4f, false);
    singleton<gl::engine>::get_instance()->draw_rectangle(static_cast<float>(origin.x() + left),
                                                          static_cast<float>(origin.y() + top),
                                                          static_cast<float>(w), static_cast<float>(h));
  }
}

}  // namespace oxel::oglui
