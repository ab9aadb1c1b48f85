/*
 * Draws the input as dots in up to three passes over the current target: a horizontal and a
 * vertical blur, each copied into blur_texture, then a screen program that turns the result into
 * dots. Values reach the drawing through plain members, so apply_parameters has to run after a
 * parameter changes and store_parameters after a member does. The grey pattern is made on the CPU,
 * kept in noise_picture and uploaded to noise_texture; render decides when a refresh is due and
 * build_pattern whether it takes any work.
 */
#include "oxel/media/fx/halftoning_fx.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

// A graph exposes these as 400 plus the id, so edge_distance is module parameter 403; a changed
// number redirects the links and keyframes that use it.
constexpr int ht_edge_distance_id = 3;
constexpr int ht_edge_power_id = 4;
constexpr int ht_pattern_id = 5;
constexpr int ht_noise_threshold_id = 6;
constexpr int ht_noise_scale_id = 8;
constexpr int ht_noise_frequency_id = 9;
constexpr int ht_noise_offset_id = 10;
constexpr int ht_regular_screen = 4;

gl::cg::fragment_program* halftoning_program(const char* entry) {
  gl::cg::fragment_program* p = effect_fragment_program(halftoning_fx::get_display_name(), entry);
  return p != nullptr && p->is_loaded() ? p : nullptr;
}

// One side of the pattern: the output's side times the scale, at least one
// texel (a scale of 0 would leave the screens an empty texture) and at most
// the largest texture.
int pattern_side(int side, double scale) {
  const double v = std::trunc(static_cast<double>(side) * scale);
  // Written as a negated comparison so that a NaN scale also ends at 1 instead of reaching the
  // integer cast. With a side of 1920, a scale of 0.25 gives 480 and one of 0.0001 gives 0, raised
  // to 1.
  if (!(v >= 1.0)) return 1;
  return static_cast<int>(std::min(v, static_cast<double>(filter::max_texture_size(16384))));
}

std::uint8_t grey_level(int pattern, int x, int y, double s) {
  switch (pattern) {
    case 0:
      // Keeps the low byte of the product. As 255 is -1 modulo 256, a draw of 1 gives 255 and a
      // draw of 2 gives 510, whose low byte is 254.
      return static_cast<std::uint8_t>(static_cast<std::int64_t>(std::rand() * 255.0) & 0xff);
    case 1:
      // The product lies in -1 to 1; adding 1 and scaling by 127.5 brings it to 0 to 255, so it
      // fits the byte. Texel (0, 0) gives 127.
      return static_cast<std::uint8_t>(std::trunc((std::sin(x * s) * std::cos(y * s) + 1.0) * 127.5));
    case 2:
      return static_cast<std::uint8_t>(std::trunc(std::sin(x * s) * 0.5 * 255.0 + 127.5));
    case 3:
      return (x % 2) == (y % 2) ? 255 : 0;
    default:
      return 0;
  }
}

}  // namespace

// The defaults repeat the member initialisers in the header; keep the two alike, or a new effect
// draws with other values than its parameters hold until they are applied.
halftoning_fx::halftoning_fx()
    : light_fx(get_display_name(), "halftoning_fx", 1), last_noise_time(timing::get_system_time_ms_64()) {
  add_parameter(
      fx_parameter("edge_distance", ht_edge_distance_id, fx_parameter_type::slider, 0.3f, 0.0, 3.0, 0.3f, ""));
  add_parameter(fx_parameter("edge_power", ht_edge_power_id, fx_parameter_type::slider, 1.0, 0.0, 10.0, 1.0, ""));
  add_parameter(
      fx_parameter("noise_threshold", ht_noise_threshold_id, fx_parameter_type::slider, 0.18f, 0.0, 1.0, 0.18f, ""));
  add_parameter(fx_parameter("noise_scale", ht_noise_scale_id, fx_parameter_type::slider, 1.0, 0.0, 0.99, 1.0, ""));
  add_parameter(
      fx_parameter("noise_frequency", ht_noise_frequency_id, fx_parameter_type::slider, 1.0, 0.0, 1.0, 1.0, ""));
  fx_parameter& screen =
      add_parameter(fx_parameter("pattern", ht_pattern_id, fx_parameter_type::combo, 4.0, 0.0, 4.0, 4.0, ""));
  for (const auto& [name, id] : {std::pair<const char*, int>{"Regular Halftone", 4},
                                 {"Noise Pattern", 0},
                                 {"Sinus Pattern", 1},
                                 {"Vertical Pattern", 2},
                                 {"Noise 2 Pattern", 3}})
    screen.add_item(name, id);
  add_parameter(fx_parameter("noise_offset", ht_noise_offset_id, fx_parameter_type::toggle, 1.0, 0.0, 1.0, 1.0, ""));
}

// noise_picture survives here with its size. Forgetting the last pattern is what makes the next
// build_pattern upload again; otherwise a sine grid of unchanged size would count as up to date
// with no texture behind it.
void halftoning_fx::free_gl() {
  noise_texture.reset();
  blur_texture.reset();
  last_pattern = -1;
}

void halftoning_fx::apply_parameters() {
  edge_distance = get_parameter_value(ht_edge_distance_id);
  edge_power = get_parameter_value(ht_edge_power_id);
  noise_threshold = get_parameter_value(ht_noise_threshold_id);
  noise_scale = get_parameter_value(ht_noise_scale_id);
  noise_frequency = get_parameter_value(ht_noise_frequency_id);
  pattern = detail::to_int(get_parameter_value(ht_pattern_id));
  noise_offset = get_parameter_value(ht_noise_offset_id) > 0.5;
}

void halftoning_fx::store_parameters() {
  set_parameter_value(ht_edge_distance_id, edge_distance, false);
  set_parameter_value(ht_edge_power_id, edge_power, false);
  set_parameter_value(ht_noise_threshold_id, noise_threshold, false);
  set_parameter_value(ht_noise_scale_id, noise_scale, false);
  set_parameter_value(ht_noise_frequency_id, noise_frequency, false);
  set_parameter_value(ht_pattern_id, pattern, false);
  set_parameter_value(ht_noise_offset_id, noise_offset ? 1.0 : 0.0, false);
}

void halftoning_fx::build_pattern(int nw, int nh) {
  nw = std::max(nw, 1);
  nh = std::max(nh, 1);
  const bool same_size = !noise_picture.empty() && noise_picture.width() == nw && noise_picture.height() == nh;
  // Random noise is exempt from the shortcut because it has to be re-rolled at each refresh; the
  // other patterns are kept while the pattern number and the size stay the same.
  if (pattern == last_pattern && pattern != 0 && same_size) return;
  last_pattern = pattern;
  if (pattern == ht_regular_screen) return;
  if (!same_size) {
    std::srand(static_cast<unsigned>(timing::get_system_time_ms_64()));
    noise_picture = picture<3>(nw, nh, std::vector<std::uint8_t>(static_cast<std::size_t>(nw) * nh * 3));
  }
  std::uint8_t* texels = noise_picture.data();
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
      const std::uint8_t g = grey_level(pattern, x, y, noise_scale);
      std::uint8_t* t = texels + (static_cast<std::size_t>(y) * nw + x) * 3;
      t[0] = t[1] = t[2] = g;
    }
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Rows are packed without padding. A width of 5 takes 15 bytes, and under the usual alignment of
  // 4 GL would step 16 and shear the picture; the caller's alignment is put back after the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  noise_texture.create(nw, nh, texels, GL_BGR, GL_RGB, GL_UNSIGNED_BYTE, false);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  ++pattern_builds_;
}

void halftoning_fx::render(int width, int height) {
  const gl::texture_rectangle* usable = filter::usable_input(get_inputs(), 0);
  if (usable == nullptr) return;
  load_shaders();
  gl::texture_rectangle input = *usable;
  const int nw = pattern_side(width, noise_scale);
  const int nh = pattern_side(height, noise_scale);
  const std::int64_t now = timing::get_system_time_ms_64();
  // A missing texture, at the start or after free_gl, is built without waiting for the interval.
  // While just the regular screen has been used it stays missing, so this branch runs every frame
  // and build_pattern returns early.
  if (!noise_texture.is_valid()) {
    build_pattern(nw, nh);
    last_noise_time = now;
  } else if (noise_frequency > 0.0 &&
             static_cast<double>(now - last_noise_time) > (1.0 - noise_frequency) * 1000.0) {
    // The wait is 1000 ms times one minus the frequency: 0.75 refreshes after more than 250 ms, 1
    // as soon as the clock has moved on, and 0 keeps the texture as it is.
    build_pattern(nw, nh);
    last_noise_time = now;
  }
  const detail::depth_test_off depth;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  gl::texture_rectangle* image = &input;
  if (edge_distance > 0.0) {
    // Draws one blur direction over the target and copies the outcome into blur_texture. The
    // vertical pass can read and then overwrite that same texture because the copy happens after
    // the draw.
    const auto blur_pass = [&](const char* entry, gl::texture_rectangle& source) {
      gl::cg::fragment_program* p = halftoning_program(entry);
      if (p != nullptr) {
        p->set_texture_parameter(0, source.get_id());
        p->set_parameter_1f(1, static_cast<float>(edge_distance));
      }
      filter::texture_pass(p, source);
      filter::copy_target(blur_texture, width, height, GL_RGBA, GL_RGBA);
    };
    blur_pass("blur_x_fp", input);
    blur_pass("blur_y_fp", blur_texture);
    image = &blur_texture;
  }
  const float image_w = static_cast<float>(image->get_width());
  const float image_h = static_cast<float>(image->get_height());
  gl::cg::fragment_program* screen = nullptr;
  if (pattern == ht_regular_screen) {
    screen = halftoning_program("halftoning_2_fp");
    if (screen != nullptr) {
      screen->set_texture_parameter(0, image->get_id());
      screen->set_parameter_3f(1, image_w, image_h, 0.0f);
      screen->set_parameter_2f(2, static_cast<float>(noise_threshold), static_cast<float>(noise_scale));
    }
  } else {
    const bool has_pattern = noise_texture.is_valid() && noise_texture.get_width() > 0 &&
                             noise_texture.get_height() > 0;
    const int texels = has_pattern ? noise_texture.get_width() * noise_texture.get_height() : 0;
    // A random texel index: a 480 x 270 pattern has 129600 texels and gives 0 to 129599. The test
    // on texels comes first because a remainder by 0 is undefined.
    const int offset = noise_offset && texels > 0 ? std::rand() % texels : 0;
    screen = halftoning_program("halftoning_fp");
    if (screen != nullptr) {
      screen->set_texture_parameter(0, image->get_id());
      if (has_pattern) screen->set_texture_parameter(1, noise_texture.get_id());
      screen->set_parameter_3f(2, image_w, image_h, 0.0f);
      screen->set_parameter_3f(3, has_pattern ? static_cast<float>(noise_texture.get_width()) : 0.0f,
                               has_pattern ? static_cast<float>(noise_texture.get_height()) : 0.0f, 0.0f);
      screen->set_parameter_4f(4, static_cast<float>(noise_threshold), static_cast<float>(edge_distance),
                               static_cast<float>(edge_power), static_cast<float>(offset));
    }
  }
  glClear(GL_DEPTH_BUFFER_BIT);
  if (screen != nullptr) screen->bind();
  gl::draw_quad(0.0f, 0.0f, 1.0f, 1.0f, GL_QUADS, true, false);
  if (screen != nullptr) screen->unbind();
}

// The tags differ from the parameter names, sobel_distance for edge_distance for one, and read
// looks for these same tags; renaming one on a single side would lose its value in saved records.
void halftoning_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<sobel_distance> " << fx_utils::savable(edge_distance) << " </sobel_distance> "
      << "<sobel_power> " << fx_utils::savable(edge_power) << " </sobel_power> "
      << "<noise_threshold> " << fx_utils::savable(noise_threshold) << " </noise_threshold> "
      << "<noise_scale> " << fx_utils::savable(noise_scale) << " </noise_scale> "
      << "<noise_update_frequency> " << fx_utils::savable(noise_frequency) << " </noise_update_frequency> "
      << "<pattern> " << pattern << " </pattern> "
      << "<noise_of> " << (noise_offset ? 1 : 0) << " </noise_of> ";
  detail::write_record_close(out, get_class_name());
}

void halftoning_fx::read(std::istream& in) {
  if (!detail::record_starts(in, get_class_name())) return;
  const std::vector<detail::record_field> fields{
      {"sobel_distance", [this](std::istream& s) { s >> edge_distance; }},
      {"sobel_power", [this](std::istream& s) { s >> edge_power; }},
      {"noise_threshold", [this](std::istream& s) { s >> noise_threshold; }},
      {"noise_scale", [this](std::istream& s) { s >> noise_scale; }},
      {"noise_update_frequency", [this](std::istream& s) { s >> noise_frequency; }},
      {"pattern", [this](std::istream& s) { s >> pattern; }},
      {"noise_of",
       [this](std::istream& s) {
         int v = 0;
         s >> v;
         noise_offset = v != 0;
       }},
  };
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
