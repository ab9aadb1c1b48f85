/*
 * Keys a picture in one draw pass and up to three edge passes, and lets a mouse drag choose the
 * key. on_mouse_event tracks the drag, sample_rectangle reads the picture under it into samples,
 * and key_box reduces those to a centre and widths; the six values then go out to the key
 * parameters, which render reads when it next draws. The drag's two corners are shared with
 * render, which outlines them while selecting is set.
 */
#include "oxel/media/fx/keyer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int key_first_id = 2;  // 2, 3, 4: the centre; 5, 6, 7: the widths
constexpr int edge_soft_id = 11;
constexpr int edge_thin_id = 12;
constexpr int hsv_id = 14;
constexpr int red_debug_id = 15;
constexpr int invert_id = 16;

// Where the last press of a pick happened, in view pixels; one for the
// process, so a pick starts and ends in the same keyer.
int press_x = 0;
int press_y = 0;

// The result can be null or not loaded, so callers test both before they set uniforms.
gl::cg::fragment_program* keyer_program(const char* entry) {
  return effect_fragment_program(keyer_fx::get_display_name(), entry);
}

}  // namespace

keyer_fx::keyer_fx() : light_fx(get_display_name(), "keyer_fx", 1) {
  add_parameter(fx_parameter("Red/Hue", 2, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Green/Saturation", 3, fx_parameter_type::slider, 1.0, 0.0, 1.0, 1.0, ""));
  add_parameter(fx_parameter("Blue/Value", 4, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Red/Hue_width", 5, fx_parameter_type::slider, 0.1, 0.0, 1.0, 0.1, ""));
  add_parameter(fx_parameter("Green/Sat_width", 6, fx_parameter_type::slider, 0.1, 0.0, 1.0, 0.1, ""));
  add_parameter(fx_parameter("Blue/Val_width", 7, fx_parameter_type::slider, 0.1, 0.0, 1.0, 0.1, ""));
  add_parameter(fx_parameter("Edge_soft", edge_soft_id, fx_parameter_type::slider, 0.0, 0.0, 5.0, 0.0, ""));
  add_parameter(fx_parameter("Edge_thin", edge_thin_id, fx_parameter_type::slider, 0.0, 0.0, 4.0, 0.0, ""));
  add_parameter(fx_parameter("HSV_mode", hsv_id, fx_parameter_type::toggle, 1.0, 0.0, 1.0, 1.0, ""));
  add_parameter(fx_parameter("Toggle_red_debug", red_debug_id, fx_parameter_type::toggle, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Invert_key", invert_id, fx_parameter_type::toggle, 0.0, 0.0, 1.0, 0.0, ""));
}

void keyer_fx::render(int width, int height) {
  const gl::texture_rectangle* found = filter::usable_input(get_inputs(), 0);
  if (found == nullptr) return;
  load_shaders();
  gl::texture_rectangle input = *found;
  const auto value = [this](int id) { return static_cast<float>(get_parameter(id).value); };
  gl::cg::fragment_program* key = keyer_program("keyer_fp");
  if (key != nullptr && key->is_loaded()) {
    key->set_texture_parameter(0, input.get_id());
    key->set_parameter_2f(1, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
    key->set_parameter_3f(2, value(2), value(3), value(4));
    key->set_parameter_3f(3, value(5), value(6), value(7));
    key->set_parameter_3f(4, 0.0f, 0.0f, 0.0f);
    key->set_parameter_3f(5, value(hsv_id), value(red_debug_id), value(invert_id));
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  filter::texture_pass(key, input);
  // The edge passes replace the target, alpha included; blending would mix the new alpha with the
  // picture it stands in for.
  glDisable(GL_BLEND);
  // Each edge pass works on what has been drawn so far: the target is copied to work_texture
  // first, since it should not be sampled while it is drawn to.
  const auto edge_pass = [&](const char* entry, float first, float second) {
    filter::copy_target(work_texture, width, height, GL_RGBA, GL_RGBA);
    gl::cg::fragment_program* p = keyer_program(entry);
    if (p != nullptr && p->is_loaded()) {
      p->set_texture_parameter(0, work_texture.get_id());
      p->set_parameter_2f(1, first, second);
    }
    filter::texture_pass(p, work_texture);
  };
  // Thinning comes before softening, so the blur works on the eroded edge. The Gaussian is split
  // in two, and the vertical pass picks up the horizontal one's result through the copy.
  if (const float n = value(edge_thin_id); n > 0.0f) edge_pass("edge_thin_fp", n, 0.0f);
  if (const float r = value(edge_soft_id); r > 0.0f) {
    edge_pass("gauss_x_fp", r, 1.0f);
    edge_pass("gauss_y_fp", r, 1.0f);
  }
  glEnable(GL_BLEND);
  if (selecting) {
    gl::engine& engine = *singleton<gl::engine>::get_instance();
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    // Start and end are fractions of the view, which this 0 to 1 projection matches. A drag from
    // 0.5 to 0.2 gives a width of -0.3, so the outline follows the pointer in either direction.
    engine.push_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    engine.draw_rectangle_outline(static_cast<float>(selection_start[0]), static_cast<float>(selection_start[1]),
                                  static_cast<float>(selection_end[0] - selection_start[0]),
                                  static_cast<float>(selection_end[1] - selection_start[1]));
    engine.pop_modelview();
    engine.pop_projection();
  }
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

bool keyer_fx::on_mouse_event(const oglui::mouse_event& e) {
  if (!e.output_view || !e.ctrl_down) return false;
  if (e.button != 0) return true;
  // A view without size divides by 1 rather than 0; otherwise a press at 320 in a view 1280 wide
  // becomes 0.25.
  const double w = e.width > 0 ? e.width : 1;
  const double h = e.height > 0 ? e.height : 1;
  const triple at{e.x / w, e.y / h, 0.0};
  switch (e.state) {
    case 0:
      press_x = e.x;
      press_y = e.y;
      selecting = true;
      selection_start = at;
      selection_end = at;
      break;
    case 3:
      std::cout << "Keyer Mouse Motion " << e.x << " " << e.y << "\n";
      selection_end = at;
      break;
    case 1:
      std::cout << "Keyer Mouse Up " << e.x << " " << e.y << "\n";
      selecting = false;
      // Shift counts at the release, not at the press. The old samples go even if the new
      // rectangle is then rejected, for example after a click without movement, whose width is 0.
      if (!e.shift_down) samples.clear();
      // The lower corner and absolute sizes make the drag's direction irrelevant: a press at (300,
      // 200) and a release at (100, 260) give x 100, y 200, width 200 and height 60.
      sample_rectangle(std::min(press_x, e.x), std::min(press_y, e.y), std::abs(press_x - e.x),
                       std::abs(press_y - e.y), e.width, e.height);
      break;
    default:
      break;
  }
  return true;
}

void keyer_fx::key_box(const std::vector<triple>& list, triple& centre, triple& spread) {
  centre = {};
  spread = {};
  if (list.empty()) return;
  // A running mean: equal samples give that sample exactly, so a uniform
  // patch has widths of exactly 0 (a sum divided by the count does not).
  double count = 0.0;
  for (const triple& s : list) {
    count += 1.0;
    for (std::size_t c = 0; c < 3; ++c) centre[c] += (s[c] - centre[c]) / count;
  }
  // A second loop, because distances need the finished mean. Samples of 0.2, 0.4 and 0.9 have the
  // mean 0.5 and the spread 0.4, so the box from 0.1 to 0.9 takes in all three.
  for (const triple& s : list)
    for (std::size_t c = 0; c < 3; ++c) spread[c] = std::max(spread[c], std::abs(s[c] - centre[c]));
}

void keyer_fx::sample_rectangle(int x, int y, int width, int height, int view_width, int view_height) {
  if (x <= 0 || y <= 0 || width <= 0 || height <= 0 || width >= view_width || height >= view_height) return;
  const gl::texture_rectangle* input = filter::usable_input(get_inputs(), 0);
  if (input == nullptr) return;
  // The view's pixels over the picture's: the same rectangle of the picture
  // whatever size the view has.
  const double sx = static_cast<double>(input->get_width()) / view_width;
  const double sy = static_cast<double>(input->get_height()) / view_height;
  // Cut down to whole texels: in a 640-wide view of a 1920-wide picture the factor is 3, so x 100
  // and width 50 become texels 300 to 450.
  const int left = static_cast<int>(x * sx);
  const int bottom = static_cast<int>(y * sy);
  // At least one texel is read even if the view is finer than the picture. With a factor of 0.25,
  // x 10 and width 1 start and end at 2, and the end is raised to 3.
  const int right = std::max(left + 1, static_cast<int>((x + width) * sx));
  const int top = std::max(bottom + 1, static_cast<int>((y + height) * sy));
  const std::vector<std::uint8_t> rgb =
      filter::read_picture_rgb(pick_framebuffer, *input, left, bottom, right - left, top - bottom);
  // The box has to be in the colour space the key program is told to use, hence the same HSV_mode
  // value here; in RGB a byte of 51 becomes 0.2.
  const bool hsv = get_parameter(hsv_id).value > 0.5;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (hsv) samples.push_back(filter::hsv_of(rgb[i], rgb[i + 1], rgb[i + 2]));
    else samples.push_back({rgb[i] / 255.0, rgb[i + 1] / 255.0, rgb[i + 2] / 255.0});
  }
  triple centre{};
  triple spread{};
  key_box(samples, centre, spread);
  std::cout << "Key Color : " << fx_utils::savable(centre[0]) << " " << fx_utils::savable(centre[1]) << " "
            << fx_utils::savable(centre[2]) << "\n";
  std::cout << "Key Width : " << fx_utils::savable(spread[0]) << " " << fx_utils::savable(spread[1]) << " "
            << fx_utils::savable(spread[2]) << "\n";
  // The order must match ids 2 to 7, as the loop addresses them by position: with a panel base of
  // 1000, i = 4 goes to 1006, the saturation width.
  const std::array<double, 6> values{centre[0], centre[1], centre[2], spread[0], spread[1], spread[2]};
  for (int i = 0; i < 6; ++i) {
    const double v = values[static_cast<std::size_t>(i)];
    // The sliders take the values through the ordinary panel path, as if the
    // operator had moved them, once the effect's panel has its ids. Without a
    // toolkit or before its panel has them (a negative base), no handler
    // owns the events: the values are set directly, for the effect's owner
    // to read back.
    if (singleton<oglui::oglui_interface>::exists() && get_ui_id_base() >= 0) {
      singleton<oglui::oglui_interface>::get_instance()->dispatch_event(
          oglui::event(oglui::type_slider, get_ui_id_base() + key_first_id + i, v));
    } else {
      set_parameter_value(key_first_id + i, v, true);
    }
  }
}

}  // namespace oxel::media::fx
