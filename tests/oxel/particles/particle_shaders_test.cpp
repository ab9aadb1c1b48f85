/*
 * Checks the three particle fragment programs in two ways: their entry points and uniforms against
 * a written list, and their drawn pixels against the same formulas computed on the CPU. The second
 * test first collects reference cases, each with a program text, a function that sets its
 * uniforms, one that draws and one that gives the expected colour at a pixel, and runs them
 * together at the end. The GLEW header stays first, since it stops the build if gl.h was included
 * before it.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "oxel/particles/particle_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::particle_shader_checks {
namespace {

namespace et = media::fx::effect_test;
using et::picture;
using et::reference_case;
using et::rgba_f;
using et::uniform_type;
using program = gl::cg::fragment_program;

constexpr uniform_type f1 = uniform_type::float1;
constexpr uniform_type f2 = uniform_type::float2;
constexpr uniform_type rect = uniform_type::sampler_rect;

// Built on first use: the texts they join are another library's globals.
const std::string& intensity_text() {
  static const std::string t = particles::particle_program_text(particles::intensity_shader_source);
  return t;
}
const std::string& smooth_text() {
  static const std::string t = particles::particle_program_text(particles::smooth_shader_source);
  return t;
}
const std::string& sprite_text() {
  static const std::string t = particles::particle_program_text(particles::particle_sprite_shader_source);
  return t;
}

class particle_shaders_test : public et::effect_shader_test {};

// The order listed here is what the numeric indices in the next test rely on: smoothness shifts
// the correction uniforms of smooth_fp up by one, and the sprite's textures take 2 to 9. A uniform
// moved in a program has to move in both places.
TEST_F(particle_shaders_test, entries_list_their_uniforms_in_order) {
  et::expect_contract({&intensity_text(), "intensity_fp", {{"bc", f2}, {"alpha", f1}, {"brightness", f1}}});
  et::expect_contract(
      {&smooth_text(), "smooth_fp", {{"smoothness", f1}, {"bc", f2}, {"alpha", f1}, {"brightness", f1}}});
  et::expect_contract({&sprite_text(),
                       "particle_sprite_renderer_fp",
                       {{"bc", f2},
                        {"alpha", f1},
                        {"texture0", rect},
                        {"texture1", rect},
                        {"texture2", rect},
                        {"texture3", rect},
                        {"texture4", rect},
                        {"texture5", rect},
                        {"texture6", rect},
                        {"texture7", rect}}});
}

struct correction {
  float offset, gain, alpha, brightness;
};
// Colour is held to 1 after gain and offset but before brightness: 0.8 with gain 1.5 and offset
// 0.2 gives 1.4, held to 1, then 0.8 at brightness 0.8. Alpha takes neither gain nor brightness.
// Brightness is its own argument because the sprite program has no such uniform and passes 1.
rgba_f corrected(const rgba_f& c, const correction& k, float brightness) {
  rgba_f out;
  for (std::size_t i = 0; i < 3; ++i) out[i] = std::min(c[i] * k.gain + k.offset, 1.0f) * brightness;
  out[3] = c[3] * k.alpha;
  return out;
}

// A quad over a one-pixel target with one texture coordinate.
void draw_at(float u, float v, const rgba_f& colour) {
  // Colour and texture coordinate are set once before the vertices, so they are the same at all
  // four corners and nothing varies across the pixel.
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  glTexCoord2f(u, v);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
}

TEST_F(particle_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("particle shaders");
  const et::quad_varyings colours{{{{0.9f, 0.2f, 0.3f, 0.5f}, {0.1f, 0.7f, 0.3f, 0.4f}, {0.0f, 0.8f, 0.5f, 0.8f},
                                    {0.8f, 0.3f, 0.5f, 0.9f}}},
                                  {et::corners({0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}),
                                   et::constant({0, 0, 0, 0}), et::constant({0, 0, 0, 0}),
                                   et::constant({0, 0, 0, 0}), et::constant({0, 0, 0, 0})}};
  // This lambda and the draw functions below refer to the local colours, so the cases have to run
  // before this test returns.
  const auto colour_at = [&colours](int x, int y) {
    std::array<et::vec4, 4> c;
    for (std::size_t i = 0; i < 4; ++i) c[i] = colours.colour[i];
    return et::quad_varyings::at(c, x, y);
  };
  std::vector<reference_case> cases;

  for (const correction& k : {correction{0, 1, 1, 1}, correction{0.2f, 1.5f, 0.6f, 0.8f}}) {
    // The correction is captured by value: the loop's list is gone by the time the cases run.
    reference_case c{"trail colour, offset " + std::to_string(k.offset), &intensity_text(), "intensity_fp",
                     [k](program& p) {
                       p.set_parameter_2f(0, k.offset, k.gain);
                       p.set_parameter_1f(1, k.alpha);
                       p.set_parameter_1f(2, k.brightness);
                     },
                     [=](int x, int y) { return corrected(colour_at(x, y), k, k.brightness); }};
    c.draw = [&colours](int w, int h) { colours.draw(w, h); };
    cases.push_back(c);
  }

  // Smoothness 0 and below turn the fall-off off and leave the colour whole; 1 and 2.5 take the
  // power branch.
  for (float smoothness : {0.0f, 1.0f, 2.5f, -1.0f}) {
    const correction k{0.1f, 1.3f, 0.7f, 1.4f};
    reference_case c{"point fall-off " + std::to_string(smoothness), &smooth_text(), "smooth_fp",
                     [k, smoothness](program& p) {
                       p.set_parameter_1f(0, smoothness);
                       p.set_parameter_2f(1, k.offset, k.gain);
                       p.set_parameter_1f(2, k.alpha);
                       p.set_parameter_1f(3, k.brightness);
                     },
                     [=](int x, int y) {
                       const float u = et::unit(x, 32), v = et::unit(y, 32);
                       float a = 1;
                       if (smoothness > 0)
                         a = std::pow(std::max(1 - 2 * std::hypot(u - 0.5f, v - 0.5f), 0.0f), smoothness);
                       rgba_f col = colour_at(x, y);
                       // The fall-off scales all four components before the correction, so the
                       // offset survives it: where it reaches 0, colour is still 0.1 x 1.4 = 0.14
                       // while alpha is 0.
                       for (float& f : col) f *= a;
                       return corrected(col, k, k.brightness);
                     }};
    c.draw = [&colours](int w, int h) { colours.draw(w, h); };
    cases.push_back(c);
  }
  // Smoothness 1: 1 at the centre, 0.5 a quarter width out, 0 on the
  // inscribed circle and beyond it (the corners).
  for (const auto& [u, v, attenuation] : std::vector<std::array<float, 3>>{
           {0.5f, 0.5f, 1}, {0.75f, 0.5f, 0.5f}, {0.5f, 0.25f, 0.5f}, {1, 0.5f, 0}, {0.02f, 0.98f, 0}}) {
    reference_case c{"smoothness 1 at (" + std::to_string(u) + ", " + std::to_string(v) + ")", &smooth_text(),
                     "smooth_fp",
                     [](program& p) {
                       p.set_parameter_1f(0, 1);
                       p.set_parameter_2f(1, 0, 1);
                       p.set_parameter_1f(2, 1);
                       p.set_parameter_1f(3, 1);
                     },
                     [a = attenuation](int, int) { return rgba_f{0.6f * a, 0.8f * a, 1.0f * a, 1.0f * a}; }};
    c.width = c.height = 1;
    // Init-captures copy the values because a C++17 lambda cannot capture a structured binding by
    // name.
    c.draw = [u = u, v = v](int, int) { draw_at(u, v, {0.6f, 0.8f, 1, 1}); };
    // With offset 0, an attenuation of 0 leaves all four components at 0, so the case is marked as
    // expecting an empty picture.
    c.empty = attenuation == 0;
    cases.push_back(c);
  }

  std::vector<std::unique_ptr<picture>> slots;
  for (int i = 0; i < 8; ++i) slots.push_back(std::make_unique<picture>(4, 4, et::level_texels(random, 16)));
  // The third texture coordinate picks the slot as ceil(s - 0.5), so a half goes to the lower one:
  // 0.5 reads slot 0, 0.51 slot 1, 2.5 slot 2 and 3.7 slot 4. Above 7.5 no texture is read and
  // white stands in, leaving the vertex colour.
  for (float s : {0.0f, 0.5f, 0.51f, 2.5f, 3.7f, 7.5f, 7.6f, 8.0f}) {
    const correction k{0.05f, 1.2f, 0.8f, 1};
    reference_case c{"sprite with s = " + std::to_string(s), &sprite_text(), "particle_sprite_renderer_fp",
                     [&slots, k](program& p) {
                       p.set_parameter_2f(0, k.offset, k.gain);
                       p.set_parameter_1f(1, k.alpha);
                       for (int i = 0; i < 8; ++i) p.set_texture_parameter(2 + i, slots[static_cast<std::size_t>(i)]->name());
                     },
                     [&slots, s, k, colour_at](int x, int y) {
                       rgba_f t{1, 1, 1, 1};
                       const int slot = static_cast<int>(std::ceil(s - 0.5f));
                       if (s <= 7.5f)
                         t = slots[static_cast<std::size_t>(std::max(slot, 0))]->at(4 * et::unit(x, 32), 4 * et::unit(y, 32));
                       const rgba_f col = colour_at(x, y);
                       for (std::size_t i = 0; i < 4; ++i) t[i] *= col[i];
                       return corrected(t, k, 1);
                     }};
    et::quad_varyings sprite = colours;
    // Rectangle samplers take coordinates in texels, hence 0 to 4 across the 4 by 4 pictures. The
    // value s is equal at all corners, so the whole quad reads one slot.
    sprite.tex[0] = et::corners({0, 0, s, 1}, {4, 0, s, 1}, {4, 4, s, 1}, {0, 4, s, 1});
    // The sprite is copied into the lambda since it ends with this pass of the loop.
    c.draw = [sprite](int w, int h) { sprite.draw(w, h); };
    cases.push_back(c);
  }

  for (const reference_case& c : cases) et::expect_reference(c);
}

}  // namespace
}  // namespace oxel::particle_shader_checks
