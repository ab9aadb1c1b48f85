/*
 * Shows a grid whose cells are filled one by one with the effect's input. apply_parameters copies
 * the parameters into the public members, and render works from those members alone. Once the
 * interval has passed, render draws the input into the next cell of one board texture, and it
 * draws the whole board on each call, captured or not. The running capture count picks the cell
 * and wraps round the grid.
 */
#include "oxel/media/fx/storyboard_fx.h"

#include <GL/glew.h>

#include <vector>

#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

constexpr int board_tiling_x_id = 3;
constexpr int board_tiling_y_id = 4;
constexpr int board_frequency_id = 5;

}  // namespace

storyboard_fx::storyboard_fx() : light_fx(get_display_name(), "storyboard_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("tiling_x", board_tiling_x_id, fx_parameter_type::slider, 2, 1, 10, 2, ""));
  add_parameter(T("tiling_y", board_tiling_y_id, fx_parameter_type::slider, 2, 1, 10, 2, ""));
  add_parameter(T("frequency", board_frequency_id, fx_parameter_type::slider, 1, 0.01, 10, 1, ""));
}

// Dropping the board makes the next capture find fresh storage and clear it, and the zeroed count
// sends that capture to the top left cell. The time of the last capture is kept.
void storyboard_fx::free_gl() {
  capture_count_ = 0;
  board_.reset();
}

void storyboard_fx::apply_parameters() {
  tiling_x = detail::to_int(get_parameter(board_tiling_x_id).value);
  tiling_y = detail::to_int(get_parameter(board_tiling_y_id).value);
  frequency = static_cast<float>(get_parameter(board_frequency_id).value);
}

void storyboard_fx::store_parameters() {
  set_parameter_value(board_tiling_x_id, tiling_x, false);
  set_parameter_value(board_tiling_y_id, tiling_y, false);
  set_parameter_value(board_frequency_id, frequency, false);
}

void storyboard_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle input = *input_ptr;
  detail::depth_test_off depth;
  glColor4f(1, 1, 1, 1);
  const double now = static_cast<double>(timing::get_system_time_ms_64()) * 0.001;
  const int columns = tiling_x < 1 ? 1 : tiling_x;
  const int rows = tiling_y < 1 ? 1 : tiling_y;
  // The time is set to now rather than advanced by one interval, so a long pause yields one
  // capture, not a burst.
  if (now - last_capture_s_ > frequency) {
    last_capture_s_ = now;
    // With 3 columns and 2 rows, a count of 7 gives cell 1: row 0, column 1, replacing that cell's
    // older picture.
    const int cell = capture_count_ % (columns * rows);
    const int row = cell / columns;
    const int column = cell % columns;
    // Worked out before the allocation, after which the size would match.
    const bool fresh = !board_.is_valid() || board_.get_width() != width || board_.get_height() != height;
    board_.allocate(width, height, GL_RGBA);
    framebuffer_.bind();
    framebuffer_.attach_texture(board_, 0);
    if (fresh) {
      // New storage holds no defined texels: the cells not yet filled stay clear.
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    const int x = width * column / columns;
    // OpenGL counts y from the bottom: at height 100 with 2 rows, the top row starts at 50.
    const int y = height * (rows - row - 1) / rows;
    const int w = width / columns;
    const int h = height / rows;
    framebuffer_.push_viewport(x, y, w, h);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    // glClear ignores the viewport; the scissor box keeps it from wiping the other cells.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    detail::draw_full(input);
    framebuffer_.pop_viewport();
    framebuffer_.unbind();
    ++capture_count_;
  }
  if (board_.is_valid()) detail::draw_full(board_);
}

void storyboard_fx::read(std::istream& in) {
  const std::vector<detail::record_field> fields = {
      {"tiling_x", [this](std::istream& s) { s >> tiling_x; }},
      {"tiling_y", [this](std::istream& s) { s >> tiling_y; }},
      {"update_frequency", [this](std::istream& s) { s >> frequency; }},
      // Shows written before the interval had its own tag.
      {"frequency", [this](std::istream& s) { s >> frequency; }},
  };
  if (!detail::read_record(in, get_class_name(), fields)) return;
  // The parameters follow the members only once the record was accepted.
  store_parameters();
}

void storyboard_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<tiling_x> " << tiling_x << " </tiling_x> ";
  out << "<tiling_y> " << tiling_y << " </tiling_y> ";
  out << "<update_frequency> " << fx_utils::savable(frequency) << " </update_frequency> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx
