/*
 * Draws the input through a keying program into a cleared target, then reworks that result with up
 * to three edge passes. Render looks parameter values up by id as it draws, so no members mirror
 * them. Each edge pass copies the target into edge_texture and draws the copy back, which makes
 * the order of the passes part of the result. Key detection goes the other way: it reads the input
 * picture back to memory, derives a colour or hue from it and writes that into the key parameters.
 */
#include "oxel/media/fx/chroma_keying_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/filter_passes.h"

namespace oxel::media::fx {

namespace {

// The ids 1, 7 and 12 missing here belong to the section labels, which the constructor adds with
// literal numbers.
constexpr int mode_id = 2;
constexpr int key_r_id = 3;
constexpr int key_g_id = 4;
constexpr int key_b_id = 5;
constexpr int auto_detect_id = 6;
constexpr int tolerance_id = 8;
constexpr int feather_id = 9;
constexpr int intensity_id = 10;
constexpr int invert_id = 11;
constexpr int edge_soft_id = 13;
constexpr int edge_thin_id = 14;

gl::cg::fragment_program* keying_program(const char* entry) {
  return effect_fragment_program(chroma_keying_fx::get_display_name(), entry);
}

}  // namespace

chroma_keying_fx::chroma_keying_fx() : light_fx(get_display_name(), "chroma_keying_fx", 1) {
  add_parameter(fx_parameter("Key Color", 1, fx_parameter_type::label, 0.0, 0.0, 1.0, 0.0, ""));
  fx_parameter& mode = add_parameter(fx_parameter("Color Mode", mode_id, fx_parameter_type::combo, 0.0, 0.0, 1.0, 0.0, ""));
  mode.add_item("RGB", 0);
  mode.add_item("Hue", 1);
  add_parameter(fx_parameter("R / Hue", key_r_id, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("G", key_g_id, fx_parameter_type::slider, 1.0, 0.0, 1.0, 1.0, ""));
  add_parameter(fx_parameter("B", key_b_id, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Auto Detect", auto_detect_id, fx_parameter_type::button, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Keying Parameters", 7, fx_parameter_type::label, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Tolerance", tolerance_id, fx_parameter_type::slider, 0.15, 0.0, 1.0, 0.15, ""));
  add_parameter(fx_parameter("Feather", feather_id, fx_parameter_type::slider, 0.08, 0.0, 1.0, 0.08, ""));
  add_parameter(fx_parameter("Intensity Threshold", intensity_id, fx_parameter_type::slider, 0.2, 0.0, 1.0, 0.2, ""));
  add_parameter(fx_parameter("Invert", invert_id, fx_parameter_type::toggle, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Edge Parameters", 12, fx_parameter_type::label, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Edge Soft", edge_soft_id, fx_parameter_type::slider, 0.0, 0.0, 5.0, 0.0, ""));
  add_parameter(fx_parameter("Edge Thin", edge_thin_id, fx_parameter_type::slider, 0.0, 0.0, 4.0, 0.0, ""));
}

void chroma_keying_fx::render(int width, int height) {
  const gl::texture_rectangle* found = filter::usable_input(get_inputs(), 0);
  if (found == nullptr || width <= 0 || height <= 0) return;
  load_shaders();
  gl::texture_rectangle input = *found;
  const auto value = [this](int id) { return static_cast<float>(get_parameter(id).value); };
  gl::cg::fragment_program* key = keying_program("chroma_keying_fp");
  if (key != nullptr && key->is_loaded()) {
    key->set_texture_parameter(0, input.get_id());
    key->set_parameter_2f(1, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
    key->set_parameter_1f(2, value(mode_id));
    key->set_parameter_3f(3, value(key_r_id), value(key_g_id), value(key_b_id));
    key->set_parameter_1f(4, value(tolerance_id));
    key->set_parameter_1f(5, value(feather_id));
    key->set_parameter_1f(6, value(invert_id));
    key->set_parameter_1f(7, value(intensity_id));
  }
  // Cleared to zero alpha, so whatever the keying pass leaves untouched is transparent. Without a
  // usable input render has already returned, and the target keeps its old contents.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  filter::texture_pass(key, input);
  // The edge passes have to replace pixels. With blending on, a pixel whose alpha was just lowered
  // would be mixed with its old value and the old edge would show through.
  glDisable(GL_BLEND);
  const auto edge_pass = [&](const char* entry, float first, float second) {
    // The pass reads the picture it is about to overwrite, and sampling a texture while drawing
    // into it is undefined in GL, so it works from a copy.
    filter::copy_target(edge_texture, width, height, GL_RGBA, GL_RGBA);
    gl::cg::fragment_program* p = keying_program(entry);
    if (p != nullptr && p->is_loaded()) {
      p->set_texture_parameter(0, edge_texture.get_id());
      p->set_parameter_2f(1, first, second);
    }
    filter::texture_pass(p, edge_texture);
  };
  // Thinning comes first so that the blur softens the edge already eroded. A slider at 0 skips its
  // passes together with their copies.
  if (const float n = value(edge_thin_id); n > 0.0f) edge_pass("edge_thin_fp", n, 0.0f);
  if (const float r = value(edge_soft_id); r > 0.0f) {
    // The second pass copies the target again, so it blurs the output of the first; the two
    // together make a blur in both directions.
    edge_pass("gauss_x_fp", r, 1.0f);
    edge_pass("gauss_y_fp", r, 1.0f);
  }
}

bool chroma_keying_fx::detect_key(const std::vector<std::uint8_t>& rgb, bool hue_mode, std::array<double, 3>& key) {
  // Counts whole pixels: 7 bytes give 2 pixels and the seventh is ignored. With none, key stays as
  // the caller had it.
  const std::size_t count = rgb.size() / 3;
  if (count == 0) return false;
  if (!hue_mode) {
    std::array<double, 3> sum{};
    // The remainder picks the channel of the interleaved bytes. Pixels (255, 0, 0) and (0, 0, 0)
    // sum to 1.0 in red and give the key (0.5, 0, 0).
    for (std::size_t i = 0; i < count * 3; ++i) sum[i % 3] += rgb[i] / 255.0;
    for (std::size_t c = 0; c < 3; ++c) key[c] = sum[c] / static_cast<double>(count);
    return true;
  }
  std::array<int, 360> bins{};
  int best = 0;
  int best_count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::array<double, 3> hsv = filter::hsv_of(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    // A hue of 1.0 would land in bin 360, past the array, so it is held to 359. A hue of 0.5
    // counts in bin 180 and comes back as 180 / 360.
    const int bin = std::clamp(static_cast<int>(hsv[0] * 360.0), 0, 359);
    // The strict comparison settles ties: for bins 10, 20, 20, 10 in that order, 20 wins, because
    // 10 only equals its count later.
    if (++bins[static_cast<std::size_t>(bin)] > best_count) {
      best_count = bins[static_cast<std::size_t>(bin)];
      best = bin;
    }
  }
  key = {best / 360.0, 0.0, 0.0};
  return true;
}

void chroma_keying_fx::on_button(int parameter_id) {
  if (parameter_id != auto_detect_id) return;
  const gl::texture_rectangle* input = filter::usable_input(get_inputs(), 0);
  if (input == nullptr) return;
  const std::vector<std::uint8_t> rgb =
      filter::read_picture_rgb(reader_, *input, 0, 0, input->get_width(), input->get_height());
  std::array<double, 3> key{};
  // The combo's choice is held as a double, 0 or 1, hence the threshold. In hue mode the G and B
  // parameters are set to 0 along with the new hue.
  if (!detect_key(rgb, get_parameter(mode_id).value >= 0.5, key)) return;
  set_parameter_value(key_r_id, key[0], true);
  set_parameter_value(key_g_id, key[1], true);
  set_parameter_value(key_b_id, key[2], true);
}

bool chroma_keying_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool handled = light_fx::on_panel_event(e, changed);
  if (e.id - get_ui_id_base() == auto_detect_id) {
    std::vector<fx_parameter>& list = *get_parameters();
    // The pointers refer to elements of the effect's own list, so adding parameters before the
    // caller has used them could leave them dangling.
    for (fx_parameter& p : list)
      if (p.id == key_r_id || p.id == key_g_id || p.id == key_b_id) changed.push_back(&p);
  }
  return handled;
}

}  // namespace oxel::media::fx
