/*
 * Draws the input scaled down into the origin corner of the target, then reads that corner back
 * from the GL into a queue of pictures. The queue is first brought to the wanted length, then used
 * as a ring: the front picture is taken out, overwritten and put back at the end. The readback
 * takes whatever the target holds, so it has to follow the draw.
 */
#include "oxel/media/fx/picture_buffer_fx.h"

#include <GL/glew.h>

#include <algorithm>

#include "oxel/gl/texture_readback.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int picture_width_id = 3;
constexpr int picture_height_id = 4;
constexpr int buffer_size_id = 5;

}  // namespace

picture_buffer_fx::picture_buffer_fx() : light_fx(get_display_name(), "picture_buffer_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("picture_width", picture_width_id, fx_parameter_type::slider, 40, 20, 500, 40, ""));
  add_parameter(T("picture_height", picture_height_id, fx_parameter_type::slider, 40, 20, 500, 40, ""));
  // max_pictures_ already has its in-class value when this body runs, so the upper bound is 500 -
  // 1 = 499.
  add_parameter(T("buffer_size", buffer_size_id, fx_parameter_type::slider, 1, 1, max_pictures_ - 1, 1, ""));
}

void picture_buffer_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle input = *input_ptr;
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 0);
  // The sizes come from a show or a mapping too: kept to their declared ranges
  // and to the target.
  const int w = std::min(width, static_cast<int>(detail::bounded(get_parameter(picture_width_id),
                                                                 get_parameter(picture_width_id).value)));
  const int h = std::min(height, static_cast<int>(detail::bounded(get_parameter(picture_height_id),
                                                                  get_parameter(picture_height_id).value)));
  const auto n = static_cast<std::size_t>(
      detail::bounded(get_parameter(buffer_size_id), get_parameter(buffer_size_id).value));
  // The size is passed as a fraction of the target: a 40 pixel picture on an 800 pixel target
  // gives 0.05. On a 30 pixel target w is cut to 30 and the fraction is 1.
  input.draw(0.0f, 0.0f, static_cast<float>(w) / static_cast<float>(width),
             static_cast<float>(h) / static_cast<float>(height), true, false, false);
  while (pictures_.size() < n) pictures_.emplace_back();
  while (pictures_.size() > n) pictures_.pop_front();
  // front() on an empty deque is undefined, so a length of 0 has to leave here.
  if (pictures_.empty()) return;
  // Moving the picture out and back in recycles its object instead of making a new one per frame.
  // With a length of 1 the same picture is rewritten on each render.
  oxel::picture<3> oldest = std::move(pictures_.front());
  pictures_.pop_front();
  gl::read_pixels_to_picture(0, 0, w, h, oldest, GL_BGR);
  pictures_.push_back(std::move(oldest));
}

}  // namespace oxel::media::fx
