/*
 * Measures the brightness of a reduced copy of the input on the CPU, then draws the full input
 * through a shader that uses the result. Histogram mode builds its mapping afresh from each frame.
 * Stretch mode instead carries two levels from frame to frame, so its result depends on earlier
 * frames; those levels are not saved with the parameters. When the needed program is not loaded,
 * the input is drawn unchanged.
 */
#include "oxel/media/fx/equalize_fx.h"

#include <GL/glew.h>

#include <algorithm>

#include "oxel/media/fx/analysis_readback.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int histogram_id = 3;
constexpr int draw_histograms_id = 4;
constexpr int strength_id = 5;

// A byte's worth of an integer part, as the 8-bit members keep it.
int byte_of(double value) { return static_cast<int>(static_cast<std::uint8_t>(static_cast<int>(value))); }

// Clears colour and depth first, so it replaces whatever the target held. The strips are drawn
// without it, as it would erase the picture beneath them.
void draw_whole(gl::texture& texture) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  texture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
}

}  // namespace

equalize_fx::equalize_fx() : light_fx(get_display_name(), "equalize_fx", 1) {
  add_parameter(fx_parameter("histogram", histogram_id, fx_parameter_type::toggle, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(
      fx_parameter("draw_histograms", draw_histograms_id, fx_parameter_type::toggle, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("equalize", strength_id, fx_parameter_type::slider, 1.0, 0.0, 1.0, 1.0, ""));
}

// Only this instance's textures go. The programs are shared with other instances and are released
// by unload_effect_programs.
void equalize_fx::free_gl() {
  lut_texture.reset();
  histogram_texture.reset();
}

void equalize_fx::apply_parameters() {
  histogram = get_parameter_value(histogram_id) > 0.5;
  draw_histograms = get_parameter_value(draw_histograms_id) > 0.5;
  strength = static_cast<float>(get_parameter_value(strength_id));
}

void equalize_fx::store_parameters() {
  set_parameter_value(histogram_id, histogram ? 1.0 : 0.0, false);
  set_parameter_value(draw_histograms_id, draw_histograms ? 1.0 : 0.0, false);
  set_parameter_value(strength_id, strength, false);
}

// A 1920 x 1080 input gives 480 x 270, and 100 x 50 gives 24 x 12. With a width that is a multiple
// of 4, RGB rows are a multiple of 4 bytes long and need no padding under OpenGL's default pack
// alignment, so pixel i starts at byte 3 * i.
std::array<int, 2> equalize_fx::analysis_size(int input_width, int input_height) {
  return {std::max(0, input_width / 4 / 4 * 4), std::max(0, input_height / 4)};
}

void equalize_fx::render(int width, int height) {
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const gl::texture_rectangle* first = filter::usable_input(get_inputs(), 0);
  if (first == nullptr || width < 1 || height < 1) return;
  load_shaders();
  // usable_input hands out a pointer to const, while drawing takes a non-const texture.
  gl::texture_rectangle input = *first;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const auto [aw, ah] = analysis_size(input.get_width(), input.get_height());
  // Too small to measure: nothing to count or divide by.
  if (aw < 1 || ah < 1) {
    draw_whole(input);
    return;
  }
  picture<3> reduced;
  analysis::draw_and_read(input, aw, ah, width, height, reduced, GL_RGB);
  const std::uint8_t* pixels = reduced.data();
  const std::size_t count = static_cast<std::size_t>(aw) * static_cast<std::size_t>(ah);
  if (histogram) {
    lut.fill(0);
    bins.fill(0.0f);
    std::array<std::uint8_t, 256> display{};
    for (std::size_t i = 0; i < count; ++i)
      bins[analysis::intensity(pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2])] += 1.0f;
    // At least one pixel was counted, so the largest bin is 1 or more and the division below is
    // defined. The display copy has to be made before the bins are turned into a running sum.
    const float largest = *std::max_element(bins.begin(), bins.end());
    for (std::size_t i = 0; i < 256; ++i)
      display[i] = static_cast<std::uint8_t>(static_cast<int>(bins[i] * 255.0f * (1.0f / largest)));
    // Each bin becomes the number of pixels at or below its intensity. With four pixels of
    // intensity 10, 10, 20 and 200, the sums there are 2, 3 and 4, and the mapping becomes 127,
    // 191 and 255 after truncation.
    for (std::size_t i = 1; i < 256; ++i) bins[i] += bins[i - 1];
    const float per_pixel = 1.0f / static_cast<float>(count);
    for (std::size_t i = 0; i < 256; ++i)
      lut[i] = static_cast<std::uint8_t>(static_cast<int>(bins[i] * 255.0f * per_pixel));
    lut_texture.create(256, 1, lut.data(), GL_RED, GL_RED, GL_UNSIGNED_BYTE, false);
    gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "equalize_histogram_fp");
    if (program != nullptr && program->is_loaded()) {
      program->set_texture_parameter(0, input.get_id());
      program->set_texture_parameter(1, lut_texture.get_id());
      program->set_parameter_2f(2, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
      program->set_parameter_1f(3, 256.0f);
      program->bind();
      draw_whole(input);
      program->unbind();
    } else {
      draw_whole(input);
    }
    if (draw_histograms) {
      // Only depth is cleared: the picture stays, and its depth values cannot hide the strips.
      glClear(GL_DEPTH_BUFFER_BIT);
      lut_texture.draw(0.0f, 0.0f, 1.0f, 0.1f, true, false, false);
      histogram_texture.create(256, 1, display.data(), GL_RED, GL_RED, GL_UNSIGNED_BYTE, false);
      histogram_texture.draw(0.0f, 0.9f, 1.0f, 0.1f, true, false, false);
    }
    return;
  }
  // Starting from the opposite ends makes the first pixel set both values.
  int smallest = 255;
  int largest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int v = analysis::intensity(pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]);
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
  }
  // Each frame moves a level a fifth of the way to the new measurement, which damps flicker. With
  // level_max at 255 and a brightest intensity of 100, it becomes 224 and then 199, the fraction
  // being dropped each time. Histogram mode returns earlier and leaves both levels as they were.
  level_min = byte_of(level_min * 0.8 + smallest * 0.2);
  level_max = byte_of(largest * 0.2 + level_max * 0.8);
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "equalize_fp");
  // Levels that do not span a range would divide by zero: the input as it is.
  if (level_min >= level_max || program == nullptr || !program->is_loaded()) {
    draw_whole(input);
    return;
  }
  program->set_texture_parameter(0, input.get_id());
  program->set_parameter_2f(1, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
  // The levels are kept as 0-255 integers and passed to the shader as 0-1.
  program->set_parameter_3f(2, static_cast<float>(level_min) / 255.0f, static_cast<float>(level_max) / 255.0f,
                            strength);
  program->bind();
  draw_whole(input);
  program->unbind();
}

void equalize_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<histogram> " << (histogram ? 1 : 0) << " </histogram> "
      << "<draw_histograms> " << (draw_histograms ? 1 : 0) << " </draw_histograms> "
      << "<equalize> " << fx_utils::savable(strength) << " </equalize> ";
  detail::write_record_close(out, get_class_name());
}

void equalize_fx::read(std::istream& in) {
  // The returned reader keeps a reference to the member, which is valid because the field list is
  // used only within this call. Any non-zero number reads as true.
  const auto flag = [](bool& member) {
    return [&member](std::istream& s) {
      int v = 0;
      s >> v;
      member = v != 0;
    };
  };
  if (!detail::record_starts(in, get_class_name())) return;
  const std::vector<detail::record_field> fields{
      {"histogram", flag(histogram)},
      {"draw_histograms", flag(draw_histograms)},
      {"equalize", [this](std::istream& s) { s >> strength; }},
  };
  // The fields were read into the members, so the parameters are brought into line with them;
  // otherwise a later apply_parameters would put the old values back.
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
