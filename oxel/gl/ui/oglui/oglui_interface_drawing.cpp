// The drawing state every item draws through: projection, program parameters, brightness and text.
#include <GL/glew.h>

#include <algorithm>
#include <memory>

#include "oxel/font/font_manager.h"
#include "oxel/font/font_text.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/font/font_style.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

// Sets up the matrices, program parameters, brightness and text that items draw with. The
// projection pushes both the projection and the modelview matrix, so each call needs a matching
// pop of both. The colour setters give the main and the flat program the same parameters and
// remember the colorize mode, by which draw_flat picks the program. Text sets its own mode and
// keeps its laid-out lines in a cache owned by the caller, aged by the frame number.
void oglui_interface::set_projection(int width, int height, bool zoomed) {
  const float cx = static_cast<float>(width) / 2.0f;
  const float cy = static_cast<float>(height) / 2.0f;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  // Zooms scale about the surface's centre.
  glTranslatef(cx, cy, 0);
  // A point p lands at centre + zoom * system zoom * (p + system offset + pan - centre), so pan is
  // in unzoomed units. With width 800, zoom 2, system zoom 1, pan 10 and no offset, x = 390 stays
  // at 400 and x = 440 lands at 500.
  if (zoomed) glScalef(zoom_, zoom_, 1);
  glScalef(system_zoom_, system_zoom_, 1);
  glTranslatef(-cx, -cy, 0);
  glTranslatef(static_cast<float>(system_offset_.x()), static_cast<float>(system_offset_.y()), 0);
  if (zoomed) glTranslatef(static_cast<float>(pan_.x()), static_cast<float>(pan_.y()), 0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void oglui_interface::set_shader_state(int colorize, float alpha, float intensity,
                                       bool ignore_global_brightness) {
  set_shader_state_color(container_color_, colorize, alpha, intensity, ignore_global_brightness);
}

// Intensity scales red, green and blue, while alpha scales only the fourth component. Programs
// that are not loaded are skipped, but the mode is still remembered.
void oglui_interface::set_shader_state_color(const color4& color, int colorize, float alpha,
                                             float intensity, bool ignore_global_brightness) {
  glColor4f(static_cast<float>(color.x()) * intensity, static_cast<float>(color.y()) * intensity,
            static_cast<float>(color.z()) * intensity, static_cast<float>(color.w()) * alpha);
  shader_colorize_ = colorize;
  for (gl::cg::fragment_program* program : {program_.get(), flat_program_.get()}) {
    if (!program->is_loaded()) continue;
    program->set_parameter_1f(detail::program_colorize, static_cast<float>(colorize));
    program->set_parameter_1f(detail::program_intensity, intensity);
    program->set_parameter_1f(detail::program_ignore_global_brightness, ignore_global_brightness ? 1.0f : 0.0f);
  }
}

// Swaps in the flat program for modes 3 and 4 only, and binds the main one again afterwards,
// because the drawing that follows expects it. In other modes, or if either program is not loaded,
// the callback runs with the current binding.
void oglui_interface::draw_flat(const std::function<void()>& draw) {
  const bool flat = shader_colorize_ == 3 || shader_colorize_ == 4;
  if (!flat || !flat_program_->is_loaded() || !program_->is_loaded()) {
    draw();
    return;
  }
  flat_program_->bind();
  draw();
  program_->bind();
}

void oglui_interface::set_program_parameter(int parameter_id, float value) {
  for (gl::cg::fragment_program* program : {program_.get(), flat_program_.get()})
    if (program->is_loaded()) program->set_parameter_1f(parameter_id, value);
}

// The raw value is kept, but the program never gets less than 1 from here. At 0.6 the program gets
// 1.0, and render_frame darkens the finished picture with a black rectangle of alpha 0.4.
void oglui_interface::set_global_brightness(float brightness) {
  global_brightness_ = brightness;
  if (program_->is_loaded()) set_program_parameter(detail::program_global_brightness, std::max(brightness, 1.0f));
}

float oglui_interface::get_global_brightness() const { return std::max(global_brightness_, 1.0f); }

void oglui_interface::draw_text(item_texture& cache, int x, int y, const std::string& text,
                                float alpha, const font_settings& font) {
  // The glyph texture gives the shape, the colour gives red, green and blue.
  glColor4f(static_cast<float>(default_item_color_.x()), static_cast<float>(default_item_color_.y()),
            static_cast<float>(default_item_color_.z()),
            static_cast<float>(default_item_color_.w()) * alpha);
  program_->set_parameter_1f(detail::program_colorize, 5.0f);
  program_->set_parameter_1f(detail::program_intensity, 1.0f);
  program_->set_parameter_1f(detail::program_ignore_global_brightness, 0.0f);
  shader_colorize_ = 5;
  // An empty text still leaves the text colour and mode 5 set, so the state after the call does
  // not depend on the text.
  if (text.empty()) return;
  font_manager* fonts = singleton<font_manager>::get_instance();
  const gl::font_style style = style_of(font);
  if (fonts->get_face(style) == nullptr) return;
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // Runs at the cache's first non-empty text in a frame. In frame 10 a line last drawn in frame 9
  // stays and one from frame 8 goes.
  if (cache.frame != frame_number_) {
    // A new frame: what the last frame did not draw is dropped.
    std::erase_if(cache.lines, [this](const item_texture::line& l) { return l.frame + 1 < frame_number_; });
    cache.frame = frame_number_;
    cache.next = 0;
  }
  const auto same = [&](const item_texture::line& l) {
    return l.text == text && l.font_size == font.size && l.font_name == font.name && l.record && l.record->vertices;
  };
  std::size_t found = cache.lines.size();
  // Tries the line after the last one drawn first, since an item that repeats its texts in the
  // same order finds each without a search. With A, B, C cached, drawing A sets next to 1 and B
  // matches at once; a changed order falls back to the search.
  if (cache.next < cache.lines.size() && same(cache.lines[cache.next]))
    found = cache.next;
  else
    found = static_cast<std::size_t>(std::find_if(cache.lines.begin(), cache.lines.end(), same) - cache.lines.begin());
  if (found < cache.lines.size()) {
    item_texture::line& l = cache.lines[found];
    l.frame = frame_number_;
    cache.next = found + 1;
    fonts->draw_cached_text(*l.record, fx, fy);
    return;
  }
  // Alignment 6 leaves (x, y) as the bottom-left corner of the line; the
  // record's quads are relative to it, so the cache can draw it anywhere.
  auto record = std::make_shared<font_text>(fonts->create_text(text, fx, fy, style, 6));
  // Without a context or glyphs nothing was drawn: the next frame tries again.
  if (!record->vertices) return;
  cache.lines.push_back({text, font.name, font.size, std::move(record), frame_number_});
  cache.next = cache.lines.size();
}

}  // namespace oxel::oglui
