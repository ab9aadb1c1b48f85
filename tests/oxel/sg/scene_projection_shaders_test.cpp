/*
 * Draws with the projection shaders and compares the pixels with the same calculation done on the
 * CPU. For most cases a render holds one set of uniforms: its set() passes them to the program by
 * position and its at() works out the expected colour from the same fields at an interpolated
 * fragment of the surface. The positions come from the shader's parameter list, which the contract
 * test pins down, so that list, the contract rows and the numbers in set() have to change
 * together. The remaining tests cover the vertex entry, checked through captured outputs, and the
 * float mask program, which exists once per context share group.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/sg/projection_shaders.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::scene_projection_shader_checks {
namespace {

namespace et = media::fx::effect_test;
using et::constant;
using et::contract_row;
using et::corners;
using et::picture;
using et::quad_varyings;
using et::reference_case;
using et::rgba_f;
using et::uniform_type;
using et::vec3;
using et::vec4;
using program = gl::cg::fragment_program;
using row_matrix = et::matrix4;

constexpr uniform_type rect = uniform_type::sampler_rect;
constexpr uniform_type f2 = uniform_type::float2;
constexpr uniform_type f4 = uniform_type::float4;
constexpr uniform_type m4 = uniform_type::float4x4;
constexpr uniform_type array = uniform_type::array;
// Built on first use: the text it joins is another library's global.
const std::string& projection_source() {
  static const std::string text = sg::with_color_correction(sg::projection_shader_source);
  return text;
}

class scene_projection_shaders_test : public et::effect_shader_test {};

TEST_F(scene_projection_shaders_test, entries_list_their_uniforms_in_order) {
  // The place of a uniform in its row is the number render::set() uses for it: video_texture is 0,
  // blend_params is 9 and mvp, the last of the projector entry, is 17. Inserting a uniform shifts
  // the numbers of those behind it.
  const std::vector<contract_row> rows = {
      {&projection_source(),
       "projection_gl_vp",
       {{"projection", m4}, {"modelview", m4}, {"obj_transform", m4}},
       platform::cg::profile::vertex},
      {&projection_source(),
       "projector_render_fp",
       {{"video_texture", rect},
        {"alpha_texture", rect},
        {"video_tex_ratio", f2},
        {"alpha_tex_ratio", f2},
        {"mask_color_correction", f4},
        {"video_color_correction", f4},
        {"split_params", f4},
        {"projection_params", f4},
        {"projection_params_2", f4},
        {"blend_params", f4},
        {"blend_params_2", f4},
        {"blend_params_3", f4},
        {"object_transform", m4},
        {"pov_center", array},
        {"povs", array},
        {"bbox_shadows_params", f4},
        {"bbox_shadows", array},
        {"mvp", m4}}},
      {&sg::display_float_tex_shader_source, "display_float_tex_fp", {{"texture", rect}}},
  };
  for (const contract_row& row : rows) et::expect_contract(row);
}

float cg_fmod(float x, float y) { return et::cg_fmod(x, y); }
// The parameters are offset, gain and exponent, applied as v^p[2] * p[1] + p[0]. With {0.05, 0.9,
// 1.3}, 0 becomes 0.05 and 1 becomes 0.95. Results are capped at 1 but have no lower limit.
vec3 colour_correction(vec3 c, vec3 p) {
  for (float& v : c) v = std::min(std::pow(v, p[2]) * p[1] + p[0], 1.0f);
  return c;
}
// An S-shaped curve from two halves that meet at 0.5, with p[0] as its exponent, p[1] as a gain
// before it and p[2] as a power after it. With p[0] = 2 and the others 1, 0.25 gives 0.125 and
// 0.75 gives 0.875. The max keeps the base of the power from going negative when the gain lifts c
// above 1.
float share_correction(float a, vec3 p) {
  float c = a * p[1];
  c = c > 0.5f ? 1 - 0.5f * std::pow(std::max(2 * (1 - c), 0.0f), p[0]) : 0.5f * std::pow(2 * c, p[0]);
  return std::min(std::pow(c, p[2]), 1.0f);
}
// Divides by w in place. This works because w is the last element: the first three are divided by
// the original value before w becomes 1. The matrix must not give a w of 0 for the point.
vec4 project(const row_matrix& m, const vec4& v) {
  vec4 q = et::multiply(m, v);
  for (float& x : q) x /= q[3];
  return q;
}

// The surface the fragments see: texture coordinates from -0.25 to 1.25,
// the object position (TEXCOORD2), the normal (TEXCOORD3), vertex colours.
const quad_varyings surface{
    {{{0.9f, 0.2f, 0.3f, 0.5f}, {0.1f, 0.7f, 0.3f, 0.4f}, {0.0f, 0.8f, 0.5f, 0.8f}, {0.8f, 0.3f, 0.5f, 0.9f}}},
    {corners({-0.25f, -0.25f, 0, 1}, {1.25f, -0.25f, 0, 1}, {1.25f, 1.25f, 0, 1}, {-0.25f, 1.25f, 0, 1}),
     constant({0, 0, 0, 1}), corners({-1, -1, 0.2f, 1}, {1, -1, 0.4f, 1}, {1, 1, 0.6f, 1}, {-1, 1, 0.4f, 1}),
     constant({0.1f, -0.2f, 1, 0}), constant({0, 0, 0, 0})}};

struct fragment {
  std::array<float, 2> t;
  vec4 position;
  vec3 normal;
  rgba_f colour;
};
// Gives the interpolated values a fragment receives at a pixel, so at() sees the same inputs as
// the shader. The second texture coordinate set is not needed for the reference and is left out.
fragment fragment_at(int x, int y) {
  const vec4 t = quad_varyings::at(surface.tex[0], x, y);
  std::array<vec4, 4> colours;
  for (std::size_t i = 0; i < 4; ++i) colours[i] = surface.colour[i];
  return {{t[0], t[1]}, quad_varyings::at(surface.tex[2], x, y), et::xyz(quad_varyings::at(surface.tex[3], x, y)),
          quad_varyings::at(colours, x, y)};
}

// Every uniform of projector_render_fp and the pixel it must give.
struct render {
  // Null means no content texture, and the vertex colour is used instead. The pictures are
  // borrowed: copies of a render share them, so they must outlive every case that uses them.
  const picture* content = nullptr;
  const picture* mask = nullptr;
  // The first three values feed share_correction. A negative third value switches to mask
  // computing instead, and the fourth is the black level that the lift spreads over the
  // projectors.
  vec4 mask_cc{1, 1, 1 / 2.2f, 0};
  // Offset, gain and exponent of the colour correction, then the projector count below which the
  // black level is lifted.
  vec4 video_cc{0, 1, 1, 2};
  // The meaning depends on the mode in projection_params[3]: for a region, a scale and an offset
  // in fractions of the content; for a tile, its size and offset in texels.
  vec4 split{1, 1, 0, 0};
  // In order: blending on, opaque black, repeat the content, and the content mode (0 whole, 1
  // tile, 2 region). The flags are compared with 0.5 and 1.5, halfway between their whole values.
  vec4 projection_params{0, 0, 0, 0};
  // In order: a factor on alpha, a gain on the share, weighting by the angle of incidence, and the
  // threshold as a fraction of the largest weight.
  vec4 blend{1, 1, 0, 0};
  vec4 blend_2{0, 0, 0, 0};
  // In order: the index of the projector being drawn, whether shares are computed here instead of
  // read from the mask, the number of projectors, and whether the depth range limits what a
  // projector sees.
  vec4 blend_3{0, 0, 0, 0};
  row_matrix object{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Centres and matrices belong together by index, and both need at least as many items as
  // blend_3[2] says, since at() indexes them unchecked.
  std::vector<vec4> centres;
  std::vector<row_matrix> povs;
  // Eight corners in a row make one box, and the box count is the size divided by eight.
  std::vector<vec4> box_corners;
  row_matrix mvp{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  void set(program& p) const {
    if (content) {
      p.set_texture_parameter(0, content->name());
      p.set_parameter_2f(2, static_cast<float>(content->width()), static_cast<float>(content->height()));
    } else {
      // A content size of 0 by 0 tells the shader that there is no content; at() makes the same
      // choice from the null pointer.
      p.set_parameter_2f(2, 0, 0);
    }
    if (mask) {
      p.set_texture_parameter(1, mask->name());
      p.set_parameter_2f(3, static_cast<float>(mask->width()), static_cast<float>(mask->height()));
    }
    p.set_parameter_4f(4, mask_cc[0], mask_cc[1], mask_cc[2], mask_cc[3]);
    p.set_parameter_4f(5, video_cc[0], video_cc[1], video_cc[2], video_cc[3]);
    p.set_parameter_4f(6, split[0], split[1], split[2], split[3]);
    p.set_parameter_4f(7, projection_params[0], projection_params[1], projection_params[2], projection_params[3]);
    p.set_parameter_4f(9, blend[0], blend[1], blend[2], blend[3]);
    p.set_parameter_4f(10, blend_2[0], blend_2[1], blend_2[2], blend_2[3]);
    p.set_parameter_4f(11, blend_3[0], blend_3[1], blend_3[2], blend_3[3]);
    p.set_matrix_parameter(12, object.data());
    // The matrices are sent together with the centres, so a render that fills povs must fill
    // centres too.
    if (!centres.empty()) {
      std::vector<float> c;
      for (const vec4& v : centres) c.insert(c.end(), v.begin(), v.end());
      p.set_parameter_array_4f(13, 0, static_cast<int>(centres.size()), c.data());
      std::vector<double> m;
      for (const row_matrix& v : povs) m.insert(m.end(), v.begin(), v.end());
      p.set_matrix_parameter_array(14, 0, static_cast<int>(povs.size()), m.data());
    }
    // The count is sent even when it is 0, so no box count from an earlier draw can stay in force.
    p.set_parameter_4f(15, static_cast<float>(box_corners.size() / 8), 0, 0, 0);
    if (!box_corners.empty()) {
      std::vector<float> c;
      for (const vec4& v : box_corners) c.insert(c.end(), v.begin(), v.end());
      p.set_parameter_array_4f(16, 0, static_cast<int>(box_corners.size()), c.data());
    }
    p.set_matrix_parameter(17, mvp.data());
  }

  // Returns the factor by which the boxes reduce a projector's weight at p, a point already
  // projected by pov: 0 in the shadow, the distance to the nearest shadow edge beside it, and at
  // most 1. Each box is replaced by the bounds of its projected corners.
  float box_shadow(const vec4& p, const row_matrix& pov) const {
    float h = 1;
    for (std::size_t a = 0; a < box_corners.size() / 8; ++a) {
      vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
      for (std::size_t k = 0; k < 8; ++k) {
        const vec4 q = project(pov, box_corners[a * 8 + k]);
        for (std::size_t c = 0; c < 3; ++c) {
          low[c] = std::min(low[c], q[c]);
          high[c] = std::max(high[c], q[c]);
        }
      }
      // A point in front of the box's farthest corner, as seen by the projector, is not behind the
      // box and so gets no shadow from it.
      if (p[2] < high[2]) continue;
      if (p[0] > low[0] && p[0] < high[0] && p[1] > low[1] && p[1] < high[1]) {
        h = 0;
        // Going on to the next box is enough: the distances taken below are not negative, so the
        // minimum stays 0.
        continue;
      }
      const float dx = std::min(std::abs(p[0] - low[0]), std::abs(p[0] - high[0]));
      const float dy = std::min(std::abs(p[1] - low[1]), std::abs(p[1] - high[1]));
      // Diagonally off a corner the larger of the two axis distances counts: 0.1 across and 0.3 up
      // gives 0.3. Level with the box on one axis, the distance on the other axis counts instead.
      float d = std::max(dx, dy);
      if (p[0] >= low[0] && p[0] <= high[0]) d = dy;
      else if (p[1] >= low[1] && p[1] <= high[1]) d = dx;
      h = std::min(h, d);
    }
    return h;
  }

  // Follows the shader's order: content lookup, colour correction, blending share, lift, then
  // black outside the content. The order matters because the last step must override the lift.
  rgba_f at(const fragment& f) const {
    if (projection_params[1] > 0.5f) return {0, 0, 0, 1};
    const bool computing = mask_cc[2] < 0;
    float count = 0;
    rgba_f s{0, 0, 0, 0};
    if (content) {
      const float w = static_cast<float>(content->width()), h = static_cast<float>(content->height());
      std::array<float, 2> v{};
      const std::array<float, 2> size{w, h};
      for (std::size_t k = 0; k < 2; ++k) {
        // In region mode t = 0.5 with an offset of 0.2 gives 0.3, texel 7.2 of 24. The modulus
        // lies just above 1 so that a coordinate of exactly 1 does not wrap to 0. When repeating,
        // one whole size is added before the modulo to keep slightly negative coordinates
        // positive: t = -0.25 gives -6 + 24 = 18.
        if (projection_params[3] > 1.5f)
          v[k] = cg_fmod((f.t[k] - 0.5f) / split[k] + 0.5f - split[k + 2], 1.0001f) * size[k];
        else if (projection_params[3] > 0.5f)
          v[k] = cg_fmod(f.t[k] * split[k] - split[k + 2] + split[k], split[k]);
        else
          v[k] = projection_params[2] > 0.5f ? cg_fmod(f.t[k] * size[k] + size[k], size[k]) : f.t[k] * size[k];
      }
      // Outside the content s stays zero, alpha included, and still passes through the colour
      // correction, so its offset can make the colour brighter than black until the last step
      // blanks it.
      if (v[0] >= 0 && v[1] >= 0 && v[0] < w && v[1] < h) s = content->at(v[0], v[1]);
    }
    const vec3 c = colour_correction(content ? vec3{s[0], s[1], s[2]} : vec3{f.colour[0], f.colour[1], f.colour[2]},
                                     {video_cc[0], video_cc[1], video_cc[2]});
    rgba_f out{c[0], c[1], c[2], f.colour[3] * blend[0]};
    if (blend_2[2] > 0.5f) out[3] *= s[3];
    if (projection_params[0] > 0.5f) {
      float share = 0;
      const vec4 position = et::multiply(object, {f.position[0], f.position[1], f.position[2], 1});
      if (blend_3[1] > 0) {
        // The index arrives as a float and is rounded to the nearest whole number, so a value
        // slightly below 1 still means projector 1.
        const int local = static_cast<int>(std::floor(blend_3[0] + 0.5f));
        // A w of 0 keeps the translation of the object matrix out of the normal, while the
        // position above uses 1 to take it in.
        vec3 n = et::normalize(et::xyz(et::multiply(object, {f.normal[0], f.normal[1], f.normal[2], 0})));
        if (blend_2[1] > 0.5f) n = {-n[0], -n[1], -n[2]};
        const int count_in = static_cast<int>(blend_3[2]);
        std::vector<float> b(static_cast<std::size_t>(count_in), 0.0f);
        float largest = 0;
        for (int i = 0; i < count_in; ++i) {
          const std::size_t iu = static_cast<std::size_t>(i);
          const vec4 p = project(povs[iu], position);
          // The image bounds apply in each case, the depth range just when blend_3[3] asks for it.
          // A projector that fails the test keeps a weight of 0.
          if ((blend_3[3] < 0.5f || (p[2] > 0 && p[2] < 1)) && p[0] > -1 && p[0] < 1 && p[1] > -1 && p[1] < 1) {
            const float h = box_shadow(p, povs[iu]);
            const float d = et::dot(n, et::normalize(et::sub(et::xyz(centres[iu]), et::xyz(position))));
            // The weight falls from 1 at the image centre to 0 at the nearest edge: a point at
            // (0.2, -0.7) gets 0.3. The angle factor can make it negative on a surface facing
            // away, and such a projector is then not counted.
            b[iu] = std::min(1 - std::abs(p[0]), 1 - std::abs(p[1]));
            if (blend[2] > 0.5f) b[iu] *= d;
            b[iu] *= h;
          }
          largest = std::max(largest, b[iu]);
        }
        // The threshold scales with the strongest projector. Weights 0.8, 0.5 and 0.1 with a
        // fraction of 0.3 give 0.24, which leaves 0.56, 0.26 and 0, so the first projector's share
        // is 0.56 / 0.82, about 0.68.
        const float threshold = largest * blend[3];
        float sum = 0, local_value = 0;
        for (int i = 0; i < count_in; ++i) {
          const float bi = b[static_cast<std::size_t>(i)];
          if (bi > 0) {
            // A projector with a positive weight below the threshold adds no light but still
            // counts, and that count decides on the black-level lift.
            count += 1;
            const float net = bi > threshold ? bi - threshold : 0.0f;
            sum += net;
            if (i == local) local_value = net;
          }
        }
        // When nothing exceeds the threshold the sum is 0, and the share stays 0 instead of
        // dividing by it.
        if (sum > 0 && sum >= local_value) share = std::max(local_value / sum, 0.0f);
      } else {
        // This path needs a mask, as the pointer is used unchecked. Projected coordinates from -1
        // to 1 are mapped to 0 to the mask's size; red holds the share and green the projector
        // count.
        const vec4 q = project(mvp, position);
        const rgba_f m = mask->at((q[0] * 0.5f + 0.5f) * static_cast<float>(mask->width()),
                                  (q[1] * 0.5f + 0.5f) * static_cast<float>(mask->height()));
        share = m[0];
        count = m[1];
      }
      // Mask computing stores the raw share and the count without correction, because the
      // correction belongs to the later draw that reads them back.
      if (computing) {
        out[0] = std::clamp(share, 0.0f, 1.0f);
        out[1] = count;
      } else {
        share = share_correction(share, {mask_cc[0], mask_cc[1], mask_cc[2]}) * blend[1];
        for (std::size_t k = 0; k < 3; ++k) out[k] *= std::clamp(share, 0.0f, 1.0f);
        // The level is divided among the projectors that reach the point: 0.1 with two of them
        // raises each to 0.05. A count of 0 is left out, which also avoids a division by zero.
        if (count > 0 && count < video_cc[3])
          for (std::size_t k = 0; k < 3; ++k) out[k] = std::max(out[k], mask_cc[3] / count);
      }
    }
    // Blanks the colour outside the content after the share and the lift, and leaves alpha alone.
    // Repeated content has no outside.
    if (projection_params[2] < 0.5f && (f.t[0] < 0 || f.t[0] > 1 || f.t[1] < 0 || f.t[1] > 1))
      out[0] = out[1] = out[2] = 0;
    return out;
  }
};

// A projection matrix (row-major) with a positive w over the surface.
row_matrix projector(float sx, float sy, float ox, float oy, float depth_scale, float depth_offset) {
  // The last row makes w = 0.3 z + 1, which is between 1.06 and 1.18 for the surface's z of 0.2 to
  // 0.6. It differs from 1, so a missing perspective division would show.
  return {sx, 0, 0, ox, 0, sy, 0, oy, 0, 0, depth_scale, depth_offset, 0, 0, 0.3, 1};
}

TEST_F(scene_projection_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("scene projection shaders");
  const picture content(24, 20, et::level_texels(random, 24 * 20));
  std::vector<rgba_f> mask_texels = et::random_texels(random, 16 * 16);
  for (rgba_f& t : mask_texels) t[1] = std::floor(t[1] * 4);  // projector counts 0 to 3
  const picture mask(16, 16, mask_texels);

  // The lambdas copy the render, so changing the variable afterwards does not affect a case
  // already made. The pictures it points to are not copied and have to stay in scope until the
  // cases run at the end.
  const auto render_case = [](std::string what, render r) {
    reference_case c{std::move(what), &projection_source(), "projector_render_fp", [r](program& p) { r.set(p); },
                     [r](int x, int y) { return r.at(fragment_at(x, y)); }};
    c.draw = [](int w, int h) { surface.draw(w, h); };
    c.tolerance = 2e-4f;
    return c;
  };
  std::vector<reference_case> cases;
  const vec4 graded{0.05f, 0.9f, 1.3f, 2};

  render plain;
  plain.content = &content;
  plain.video_cc = graded;
  cases.push_back(render_case("content colour-corrected, black outside 0..1", plain));
  render repeated = plain;
  repeated.projection_params = {0, 0, 1, 0};
  cases.push_back(render_case("content repeated", repeated));
  render region = plain;
  region.split = {0.5f, 0.4f, 0.2f, 0.1f};
  region.projection_params = {0, 0, 1, 2};
  cases.push_back(render_case("a sub-rectangle of the content", region));
  render tiles = plain;
  // One tile of 12 by 10 texels starting at column 12: t = 0.25 gives 3 - 12 + 12 = 3, and the
  // modulo by 12 leaves 3.
  tiles.split = {12, 10, 12, 0};
  tiles.projection_params = {0, 0, 1, 1};
  cases.push_back(render_case("one tile of the content", tiles));
  render no_content;
  no_content.video_cc = graded;
  no_content.blend = {0.7f, 1, 0, 0};
  cases.push_back(render_case("the vertex colour without content", no_content));
  render with_alpha = plain;
  with_alpha.blend_2 = {0, 0, 1, 0};
  with_alpha.blend = {0.8f, 1, 0, 0};
  cases.push_back(render_case("the content's alpha", with_alpha));

  render black = plain;
  black.projection_params = {1, 1, 1, 0};
  black.mask = &mask;
  // The expected pixel is written out here instead of coming from at(), so this case does not rest
  // on the reference's own black branch. Built without render_case, it has to set its draw
  // function itself.
  cases.push_back(reference_case{"blend mode 3 draws opaque black", &projection_source(), "projector_render_fp",
                                 [black](program& p) { black.set(p); }, [](int, int) { return rgba_f{0, 0, 0, 1}; }});
  cases.back().draw = [](int w, int h) { surface.draw(w, h); };

  render masked = plain;
  masked.projection_params = {1, 0, 1, 0};
  masked.mask = &mask;
  masked.mask_cc = {1.6f, 1.1f, 1 / 2.2f, 0.1f};
  // A limit of 3 with a level of 0.1 lifts points with one projector to 0.1 and with two to 0.05;
  // counts of 0 and 3 from the mask stay as they are.
  masked.video_cc = {0.05f, 0.9f, 1.3f, 3};
  masked.blend = {1, 0.9f, 0, 0};
  masked.mvp = projector(0.7f, 0.8f, 0.1f, 0, 1, 0);
  cases.push_back(render_case("the share from the blend mask with the black-level lift", masked));
  render computing = masked;
  // The negative third value alone turns the masked draw into mask computing; the rest is
  // inherited from the case before.
  computing.mask_cc = {1, 1, -1, 0};
  cases.push_back(render_case("mask computing writes share and count", computing));

  render computed = plain;
  computed.projection_params = {1, 0, 1, 0};
  computed.blend = {1, 1.2f, 1, 0.3f};
  // Draws projector 1 of three, with shares computed and the depth range in force.
  computed.blend_3 = {1, 1, 3, 1};
  computed.centres = {{-1, 0.5f, 3, 1}, {1, -0.5f, 2.5f, 1}, {0, 0, 4, 1}};
  computed.povs = {projector(0.7f, 0.8f, -0.3f, 0.1f, 1.2f, 0.2f), projector(0.9f, 0.6f, 0.4f, -0.2f, 0.8f, 0.1f),
                   projector(0.5f, 0.5f, 0.1f, 0.3f, 1.0f, -0.3f)};
  computed.object = {1.1, 0, 0, 0.05, 0, 0.9, 0, -0.05, 0, 0, 1, 0.1, 0, 0, 0, 1};
  cases.push_back(render_case("shares computed over three projectors", computed));
  render shadowed = computed;
  shadowed.blend_2 = {0, 1, 0, 0};
  shadowed.blend = {1, 1, 0, 0.1f};
  for (const vec3& c : {vec3{-0.3f, -0.2f, 1.5f}, vec3{0.4f, 0.3f, 1.8f}})
    for (int k = 0; k < 8; ++k)
      shadowed.box_corners.push_back({c[0] + ((k & 1) ? 0.25f : -0.25f), c[1] + ((k & 2) ? 0.2f : -0.2f),
                                      c[2] + ((k & 4) ? 0.1f : -0.1f), 1});
  cases.push_back(render_case("computed shares with box shadows, normals inverted", shadowed));

  // One projector that sees every point: its share is 1 below a threshold of
  // 1 and 0 from 1 on (black, no projector count lift without a black level).
  render single = plain;
  single.projection_params = {1, 0, 1, 0};
  // With one projector the threshold cancels out: a weight b leaves 0.4 b, and 0.4 b / 0.4 b is 1.
  // The matrix scales by 0.3, which keeps the whole surface well within the image.
  single.blend = {1, 1, 0, 0.6f};
  single.blend_3 = {0, 1, 1, 0};
  single.centres = {{0, 0, 3, 1}};
  single.povs = {projector(0.3f, 0.3f, 0, 0, 0.5f, 0.2f)};
  cases.push_back(reference_case{"a single projector that sees the point has share 1", &projection_source(),
                                 "projector_render_fp", [single](program& p) { single.set(p); },
                                 [single](int x, int y) {
                                   render alone = single;
                                   // A share of 1 leaves the colour unchanged, so the expected
                                   // picture is the same render with blending switched off.
                                   alone.projection_params = {0, 0, 1, 0};
                                   return alone.at(fragment_at(x, y));
                                 }});
  cases.back().draw = [](int w, int h) { surface.draw(w, h); };
  render threshold_one = single;
  // The threshold now equals the only weight. Nothing is left above it, the sum is 0 and the
  // colour turns black, while alpha is kept.
  threshold_one.blend = {1, 1, 0, 1};
  cases.push_back(reference_case{"a threshold of 1 leaves share 0", &projection_source(), "projector_render_fp",
                                 [threshold_one](program& p) { threshold_one.set(p); },
                                 [threshold_one](int x, int y) {
                                   return rgba_f{0, 0, 0, fragment_at(x, y).colour[3]};
                                 }});
  cases.back().draw = [](int w, int h) { surface.draw(w, h); };

  // The black-level lift with G = 2: one projector (left half of the mask)
  // lifts to L, two projectors (right half) do not.
  std::vector<rgba_f> counts(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) counts[static_cast<std::size_t>(y * 16 + x)] = {0, x < 8 ? 1.0f : 2.0f, 0, 1};
  const picture count_mask(16, 16, counts);
  render lift = plain;
  lift.projection_params = {1, 0, 1, 0};
  // The mask's share is 0 throughout, so any brightness in the picture comes from the lift. With
  // identity matrices an object x below 0 falls in mask columns 0 to 7, where the count is 1.
  lift.mask = &count_mask;
  lift.mask_cc = {1, 1, 1, 0.3f};
  lift.video_cc = {0, 1, 1, 2};
  reference_case lifted{"the black level lifts points seen by fewer than G projectors", &projection_source(),
                        "projector_render_fp", [lift](program& p) { lift.set(p); },
                        [lift](int x, int y) {
                          const fragment f = fragment_at(x, y);
                          const float v = f.position[0] < 0 ? 0.3f : 0.0f;
                          return rgba_f{v, v, v, f.colour[3]};
                        }};
  lifted.draw = [](int w, int h) { surface.draw(w, h); };
  // The mask's column boundary may fall on a pixel: either side is right.
  lifted.alternative = [](int x, int y) {
    const fragment f = fragment_at(x, y);
    // Within 0.1 of the boundary the other side's value is accepted as well: at x = -0.05 that is
    // 0 beside the expected 0.3. Elsewhere -1 stands for no alternative, as no drawn colour
    // reaches it.
    const float v = std::abs(f.position[0]) < 0.1f ? 0.3f - (f.position[0] < 0 ? 0.3f : 0.0f) : -1;
    return rgba_f{v, v, v, f.colour[3]};
  };
  cases.push_back(lifted);

  std::vector<rgba_f> greys = et::random_texels(random, 32 * 32, 0.0f, 3.0f);
  const picture float_mask(32, 32, greys);
  cases.push_back(et::texel_case(
      "a float mask shown as grey", &sg::display_float_tex_shader_source, "display_float_tex_fp",
      [&](program& p) { p.set_texture_parameter(0, float_mask.name()); },
      [&](float x, float y) {
        // Red alone decides the grey; the random values in the mask's other channels must have no
        // effect, and alpha comes out as 1.
        const float r = float_mask.at(x, y)[0];
        return rgba_f{r, r, r, 1};
      }));

  for (const reference_case& c : cases) et::expect_reference(c);
}

TEST_F(scene_projection_shaders_test, the_vertex_entry_projects_the_object_and_keeps_its_position) {
  const row_matrix projection = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1};
  const row_matrix modelview = {1, 0, 0, 0.2, 0, 1, 0, -0.1, 0, 0, 1, 0, 0, 0, 0, 1};
  const row_matrix object = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0.1, 0, 0, 0, 1};
  const auto set = [&](gl::cg::vertex_program& p) {
    p.set_matrix_parameter(0, projection.data());
    p.set_matrix_parameter(1, modelview.data());
    p.set_matrix_parameter(2, object.data());
  };
  // The position's w of 3 must be replaced by 1, as the captured object position shows. The normal
  // has length 5, so it must come out normalised as (0.6, 0, 0.8).
  const et::vertex_attributes a{{0.4f, 0.3f, 0.2f, 3.0f}, {3, 0, 4}, {0.25f, 0.75f}, {0.2f, 0.4f, 0.6f, 0.5f}};
  const vec4 clip = et::multiply(projection, et::multiply(modelview, et::multiply(object, {0.4f, 0.3f, 0.2f, 1})));
  // Works out which pixel of the 32 by 32 target the point lands on: a clip x of 0.3 gives 1.3 *
  // 16 = 20.8, column 20.
  const int px = static_cast<int>((clip[0] / clip[3] + 1) * 16), py = static_cast<int>((clip[1] / clip[3] + 1) * 16);
  const auto pixel = [&](const char* capture) {
    // Each output is captured in a draw of its own. The check on the written pixel comes with
    // every one, so the projected position is tested alongside the captured value.
    const std::vector<rgba_f> got = et::draw_point(projection_source(), "projection_gl_vp", set, a, capture);
    EXPECT_EQ(et::written_pixel(got), py * 32 + px) << capture;
    return got[static_cast<std::size_t>(py * 32 + px)];
  };
  const auto expect_near = [](const rgba_f& got, const vec4& want, const char* what) {
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << what << " " << k;
  };
  expect_near(pixel("capture_tex_0"), {0.25f, 0.75f, 0, 1}, "texture coordinate");
  expect_near(pixel("capture_tex_2"), {0.4f, 0.3f, 0.2f, 1}, "object position");
  expect_near(pixel("capture_tex_3"), {0.6f, 0, 0.8f, 0}, "normal");
  expect_near(pixel("capture_color"), a.colour, "colour");
}

TEST_F(scene_projection_shaders_test, the_float_mask_program_loads_once) {
  gl::cg::fragment_program& first = sg::display_float_tex_program();
  EXPECT_TRUE(first.is_loaded());
  EXPECT_EQ(&sg::display_float_tex_program(), &first);
}

// Program objects belong to their context's share group: a later context of
// its own (a later window, say) gets a program of its own, which draws there.
TEST_F(scene_projection_shaders_test, a_context_of_another_share_group_gets_a_float_mask_program_of_its_own) {
  gl::cg::fragment_program& first = sg::display_float_tex_program();
  ASSERT_TRUE(first.is_loaded());
  // The window is held until the end of the test because the program, target and texture below
  // need its context. They are declared after it and so are destroyed before it.
  const auto other = gl::test::make_current_window(80, 0);
  gl::cg::fragment_program& second = sg::display_float_tex_program();
  EXPECT_NE(&second, &first);
  EXPECT_TRUE(second.is_loaded());
  EXPECT_EQ(&sg::display_float_tex_program(), &second) << "once per group";

  // A quarter-grey mask through the program fills the target with that grey.
  gl::test::offscreen_target target(4, 4);
  ASSERT_TRUE(target.complete());
  gl::texture_rectangle mask;
  const std::vector<float> quarter(4 * 4, 0.25f);
  mask.create(4, 4, quarter.data(), GL_RED, GL_R32F, GL_FLOAT, false);
  second.bind();
  second.set_texture_parameter(0, mask.get_id());
  mask.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  second.unbind();
  const gl::test::rgba grey = gl::test::read_pixel(1, 2);
  // 0.25 of 255 is 63.75, so about 64. Equal green and blue show that the program did the drawing,
  // since a texture with a red channel alone would otherwise be sampled with 0 in both.
  EXPECT_NEAR(grey[0], 64, 2);
  EXPECT_NEAR(grey[1], 64, 2);
  EXPECT_NEAR(grey[2], 64, 2);
}

}  // namespace
}  // namespace oxel::scene_projection_shader_checks
