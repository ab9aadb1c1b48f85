#pragma once

#include <GL/glew.h>

namespace oxel::gl {

// A unit view (0 to 1 on both axes) pushed on both matrix stacks for the
// object's life, when `on`; the model-view matrix is current afterwards.
class unit_view {
 public:
  explicit unit_view(bool on = true);
  ~unit_view();
  unit_view(const unit_view&) = delete;
  unit_view& operator=(const unit_view&) = delete;

 private:
  bool on_;
};

// Identity matrices pushed on both matrix stacks for the object's life, so
// that vertices are given in clip space (-1 to 1 on both axes); the
// model-view matrix is current afterwards.
class identity_view {
 public:
  identity_view();
  ~identity_view();
  identity_view(const identity_view&) = delete;
  identity_view& operator=(const identity_view&) = delete;
};

// Sets the blend equation and factors of a layer blend mode (1 normal,
// 2 add, 3 reverse subtract, 4 subtract, 5 max, 6 min, 7 premultiplied,
// 8 multiply, 9 screen, 10 to 12 as 1) and the matching current colour for
// `alpha`; other modes only set the colour. (1, 1) restores the default.
void set_blend_mode(int mode, float alpha);

// A filled circle in immediate mode; with unit_ortho drawn in a unit square
// view (0..1 on both axes) pushed around it. Fewer than one segment draws nothing.
void draw_circle(float centre_x, float centre_y, float radius, int segments, bool unit_ortho);
// A line from a shared client array of four floats.
void draw_line_2d(float x1, float y1, float x2, float y2);

// One quad (x, y), (x+w, y), (x+w, y+h), (x, y+h) with unit texture
// coordinates for whatever texture is bound; `flipped` uses (1, 1), (1, 0),
// (0, 0), (0, 1). With push_unit_ortho it is drawn in a unit square view.
void draw_quad(float x, float y, float w, float h, GLenum mode, bool push_unit_ortho,
               bool flipped);
// The unit square (0, 0) to (1, 1) with texture coordinates in texels, for a
// rectangle texture of `texture_width` x `texture_height` bound beforehand.
void draw_unit_quad_in_texels(float texture_width, float texture_height);

// Video memory in kilobytes as the driver reports it; 0 when it does not.
double get_available_video_memory();
double get_total_video_memory();

}  // namespace oxel::gl
