#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/simulation_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::contract_row;
using sim_picture = effect_test::picture;
using effect_test::reference_case;
using effect_test::rgba_f;
using effect_test::texel_case;
using effect_test::uniform_type;
using effect_test::unit_case;
using program = gl::cg::fragment_program;

using effect_test::rect;
using effect_test::f1;
using effect_test::f2;
using effect_test::f3;
using effect_test::picture_size;

class simulation_shaders_test : public effect_test::effect_shader_test {};

TEST_F(simulation_shaders_test, entries_list_their_uniforms_in_order) {
  const std::vector<effect_test::uniform> ripple = {{"texture_1", rect},    {"texture_2", rect}, {"texture_src", rect},
                                       {"texture_size", f2}, {"parameters", f3}};
  const std::vector<contract_row> rows = {
      {&liquid_shader_source, "equalize_fp", {{"texture", rect}}},
      {&liquid_shader_source,
       "liquid_fp",
       {{"texture", rect},
        {"liquid_tex", rect},
        {"noise_tex", rect},
        {"thickness1", f1},
        {"thickness2", f1},
        {"size", f1},
        {"color_threshold", f1}}},
      {&vector_flow_shader_source, "equalize_fp", {{"texture", rect}}},
      {&metaballs_shader_source,
       "render_metaballs_fp",
       {{"screen_dim", f2}, {"metaballs", uniform_type::array}, {"num_metaballs", f1}, {"power", f1}}},
      {&wave_ripple_shader_source, "wave_ripple_fp", ripple},
      {&wave_ripple_shader_source, "wave_ripple_2_fp", ripple},
      {&wave_ripple_shader_source,
       "large_ripple_fp",
       {{"simulation", rect}, {"simulation_1", rect}, {"new_flow", rect}, {"texture_size", f2}, {"parameters", f3}}},
      {&line_aa_shader_source, "line_aa_fp", {{"parameters", uniform_type::float4}, {"parameters_2", f3}}},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

std::array<float, 3> hue_2_rgb(float h) {
  return {effect_test::saturatef(std::abs(6 * h - 3) - 1), effect_test::saturatef(2 - std::abs(6 * h - 2)),
          effect_test::saturatef(2 - std::abs(6 * h - 4))};
}

rgba_f neighbours(const sim_picture& p, float x, float y, float d) {
  rgba_f sum{0, 0, 0, 0};
  for (const auto& o : {std::array<float, 2>{d, 0}, {-d, 0}, {0, d}, {0, -d}})
    for (std::size_t k = 0; k < 3; ++k) sum[k] += p.at(x + o[0], y + o[1])[k] / 2;
  return sum;
}

struct liquid {
  float thickness1, thickness2, size, threshold;
};

TEST_F(simulation_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("simulation shaders");
  const sim_picture paint(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const sim_picture state(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const sim_picture noise(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const sim_picture height(picture_size, picture_size, effect_test::random_texels(random, picture_size * picture_size, -0.5f, 0.5f));
  const sim_picture previous(picture_size, picture_size, effect_test::random_texels(random, picture_size * picture_size, -0.5f, 0.5f));
  const sim_picture source(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));

  auto stretch = [&](const std::string* text) {
    return texel_case("level stretch", text, "equalize_fp", [&](program& p) { p.set_texture_parameter(0, paint.name()); },
                      [&](float x, float y) {
                        rgba_f c = paint.at(x, y);
                        for (std::size_t k = 0; k < 3; ++k) c[k] = (c[k] - 0.40f) / (0.70f - 0.40f);
                        return c;
                      });
  };
  auto liquid_case = [&](std::string what, liquid l) {
    reference_case c = texel_case(
        std::move(what), &liquid_shader_source, "liquid_fp",
        [&, l](program& p) {
          p.set_texture_parameter(0, paint.name());
          p.set_texture_parameter(1, state.name());
          p.set_texture_parameter(2, noise.name());
          p.set_parameter_1f(3, l.thickness1);
          p.set_parameter_1f(4, l.thickness2);
          p.set_parameter_1f(5, l.size);
          p.set_parameter_1f(6, l.threshold);
        },
        [&, l](float x, float y) {
          rgba_f out;
          for (std::size_t k = 0; k < 4; ++k) out[k] = 0.001f * paint.at(x, y)[k] + state.at(x, y)[k];
          const rgba_f n = noise.at(x, y);
          const float lum = 0.3f * n[0] + 0.59f * n[1] + 0.11f * n[2];
          if (lum < l.threshold) {
            rgba_f m{0, 0, 0, 0};
            for (float j = -1; j <= 1; j += 1)
              for (float i = -1; i <= 1; i += 1)
                for (std::size_t k = 0; k < 4; ++k) m[k] += paint.at(x + i, y + j)[k] / 9;
            const float kk = (l.threshold - lum) * m[3] * l.thickness1;
            for (std::size_t k = 0; k < 4; ++k) out[k] = (1 - kk) * out[k] + kk * m[k];
          }
          rgba_f m2{0, 0, 0, 0};
          for (float j = 1; j <= l.size; j += 1)
            for (float i = -1; i <= 1; i += 1)
              for (std::size_t k = 0; k < 4; ++k) m2[k] += state.at(x + i, y + j)[k] / (l.size * 3);
          const float k2 = lum * m2[3] * l.thickness2;
          for (std::size_t k = 0; k < 4; ++k) out[k] = (1 - k2) * out[k] + k2 * m2[k];
          if (l.thickness1 < 0.0001f) out = {0, 0, 0, 0};
          return out;
        });
    c.empty = l.thickness1 < 0.0001f;
    return c;
  };
  // Two overlapping red-ish balls and a third beyond the count.
  const std::vector<std::array<float, 4>> balls = {{0.4f, 0.5f, 0.2f, 0.0f}, {0.6f, 0.5f, 0.25f, 0.1f},
                                                   {0.5f, 0.5f, 0.5f, 0.6f}};
  auto metaballs = [&](std::string what, float count, float power) {
    return texel_case(std::move(what), &metaballs_shader_source, "render_metaballs_fp",
                      [&, count, power](program& p) {
                        p.set_parameter_2f(0, picture_size, picture_size);
                        p.set_parameter_array_4f(1, 0, 3, balls[0].data());
                        p.set_parameter_1f(2, count);
                        p.set_parameter_1f(3, power);
                      },
                      [&, count, power](float x, float y) {
                        const float nx = x / picture_size, ny = y / picture_size;
                        std::array<float, 3> rgb{0, 0, 0};
                        for (std::size_t i = 0; static_cast<float>(i) < count; ++i) {
                          const auto& b = balls[i];
                          const float d = std::hypot(nx - b[0], ny - b[1]);
                          const auto h = hue_2_rgb(b[3]);
                          float f = 0;
                          if (d < b[2]) f = 1;
                          else if (d < b[2] * power) f = (1 - (d - b[2]) / (b[2] * power - b[2])) * (1 - (d - b[2]) / (b[2] * power - b[2]));
                          for (std::size_t k = 0; k < 3; ++k) rgb[k] += f * h[k];
                        }
                        return rgba_f{std::min(rgb[0], 1.0f), std::min(rgb[1], 1.0f), std::min(rgb[2], 1.0f), 1};
                      });
  };
  auto set_ripple = [&](float damping, float d) {
    return [&, damping, d](program& p) {
      p.set_texture_parameter(0, height.name());
      p.set_texture_parameter(1, previous.name());
      p.set_texture_parameter(2, source.name());
      p.set_parameter_2f(3, picture_size, picture_size);
      p.set_parameter_3f(4, damping, d, 0);
    };
  };

  const std::vector<reference_case> cases = {
      stretch(&liquid_shader_source),
      stretch(&vector_flow_shader_source),
      liquid_case("liquid step", {0.4f, 0.3f, 3, 0.5f}),
      liquid_case("liquid without thickness: transparent black", {0.00005f, 0.3f, 2, 0.5f}),
      metaballs("two metaballs, saturating where they overlap", 2, 1.8f),
      metaballs("three metaballs", 3, 1.3f),
      unit_case("wave ripple", &wave_ripple_shader_source, "wave_ripple_fp", set_ripple(0.98f, 1),
                [&](float u, float v) {
                  const float x = u * picture_size, y = v * picture_size;
                  const rgba_f n = neighbours(height, x, y, 1);
                  rgba_f out{0, 0, 0, source.at(x, y)[3]};
                  for (std::size_t k = 0; k < 3; ++k) out[k] = (n[k] - previous.at(x, y)[k]) * 0.98f;
                  return out;
                }),
      [&] {
        reference_case c = unit_case("wave ripple with a varying reach", &wave_ripple_shader_source,
                                     "wave_ripple_2_fp", set_ripple(0.9f, 1), [&](float u, float v) {
                                       const float x = u * picture_size, y = v * picture_size;
                                       const rgba_f a = neighbours(height, x, y, 2), b = neighbours(height, x, y, 1);
                                       const float w = (1 + std::sin(y / 10) * std::cos(x / 10)) / 2;
                                       rgba_f out{0, 0, 0, source.at(x, y)[3]};
                                       for (std::size_t k = 0; k < 3; ++k)
                                         out[k] = (effect_test::lerpf(a[k], b[k], w) - previous.at(x, y)[k]) * 0.9f;
                                       return out;
                                     });
        c.tolerance = 1e-3f;
        return c;
      }(),
      unit_case("large ripple", &wave_ripple_shader_source, "large_ripple_fp", set_ripple(0.81f, 3),
                [&](float u, float v) {
                  const float x = u * picture_size, y = v * picture_size;
                  float sum = 0, samples = 0;
                  for (float i = -3; i <= 3; i += 1) {
                    sum += height.at(x + i, y)[0] + height.at(x, y + i)[0];
                    samples += 2;
                  }
                  float h = (sum / (samples / 2) - previous.at(x, y)[0]) * 0.9f;
                  if (x < 10 || y < 10 || x > picture_size - 10 || y > picture_size - 10) h *= 0.8f;
                  return rgba_f{h, h, h, source.at(x, y)[3]};
                }),
      [&] {
        reference_case c = unit_case("glowing line", &line_aa_shader_source, "line_aa_fp",
                                     [](program& p) {
                                       p.set_parameter_4f(0, 1, -1, 0.1f, std::sqrt(2.0f));
                                       p.set_parameter_3f(1, 0.05f, 1.2f, 2.71f);
                                     },
                                     [](float u, float v) {
                                       const float d = std::abs(u - v + 0.1f) / std::sqrt(2.0f);
                                       const float k = d / 0.05f;
                                       const float g = 1.2f * std::pow(2.71f, -k * k / 2);
                                       return rgba_f{g * 0.5f, g * 0.8f, g, g};
                                     });
        c.colour = {0.5f, 0.8f, 1, 1};
        c.tolerance = 1e-3f;
        return c;
      }(),
  };
  for (const reference_case& c : cases) effect_test::expect_reference(c);

  // Where the two balls overlap the red channel saturates at exactly 1.
  const std::vector<rgba_f> balls_drawn = effect_test::draw_case(cases[4]);
  EXPECT_EQ(balls_drawn[static_cast<std::size_t>(16 * picture_size + 16)][0], 1.0f);
  // The damped border: pixel 9 is damped by 0.8, pixel 10 is not.
  const std::vector<rgba_f> large = effect_test::draw_case(cases[8]);
  auto undamped = [&](int x, int y) {
    const float cx = effect_test::centre(x), cy = effect_test::centre(y);
    float sum = 0;
    for (float i = -3; i <= 3; i += 1) sum += height.at(cx + i, cy)[0] + height.at(cx, cy + i)[0];
    return (sum / 7 - previous.at(cx, cy)[0]) * 0.9f;
  };
  EXPECT_NEAR(large[static_cast<std::size_t>(16 * picture_size + 9)][0], undamped(9, 16) * 0.8f, 1e-4f);
  EXPECT_NEAR(large[static_cast<std::size_t>(16 * picture_size + 10)][0], undamped(10, 16), 1e-4f);
}

}  // namespace
}  // namespace oxel::media::fx
