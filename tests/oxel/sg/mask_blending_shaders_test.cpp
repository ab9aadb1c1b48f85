/*
 * Draws the mask blending shader entries and compares the result with the same arithmetic written
 * in C++. The quad `surface` feeds both sides: it is drawn for the shader and evaluated at a pixel
 * by point_at for the model. coverage and object_mask each hold one set of parameters, which set()
 * hands to the program by index and at() turns into the expected colour, so the indexes must
 * follow the uniform order that the first test checks. The reference cases are collected first and
 * drawn at the end of their test, so whatever they refer to must live until then. Two further
 * tests cover the vertex entry and the class that loads the programs with their render target.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/blending/mask_blending.h"
#include "oxel/sg/mask_blending_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::mask_blending_shader_checks {
namespace {

namespace et = media::fx::effect_test;
using et::constant;
using et::contract_row;
using et::corners;
using et::matrix4;
using et::picture;
using et::quad_varyings;
using et::reference_case;
using et::rgba_f;
using et::uniform_type;
using et::vec3;
using et::vec4;
using program = gl::cg::fragment_program;

constexpr uniform_type rect = uniform_type::sampler_rect;
constexpr uniform_type f2 = uniform_type::float2;
constexpr uniform_type f3 = uniform_type::float3;
constexpr uniform_type f4 = uniform_type::float4;
constexpr uniform_type m3 = uniform_type::float3x3;
constexpr uniform_type m4 = uniform_type::float4x4;
constexpr uniform_type array = uniform_type::array;
// A reference, so &source in the tables below is the address of the shader's own string and not of
// a copy.
const std::string& source = sg::mask_blending_shader_source;

class mask_blending_shaders_test : public et::effect_shader_test {};

// The place of a uniform in its list is the index that the set() functions pass: mvp is the eighth
// of mask_projection_fp and so has index 7. Reordering the shader's parameters breaks those calls
// as well as this test.
TEST_F(mask_blending_shaders_test, entries_list_their_uniforms_in_order) {
  const std::vector<contract_row> rows = {
      {&source,
       "mask_projection_gl_vp",
       {{"camera_center", f3}, {"camera_direction", f3}, {"params", f2}, {"pov_mvp", m4}, {"coverage_mvp", m4}},
       platform::cg::profile::vertex},
      {&source, "mask_depth_fp", {{"params", f3}, {"camera_pos", f3}}},
      {&source, "mask_finalize_fp", {{"texture", rect}, {"texture_size", f2}, {"params", f3}}},
      {&source,
       "mask_projection_fp",
       {{"homography_inverse", m3},
        {"params", f4},
        {"tex_min", f2},
        {"tex_max", f2},
        {"homography_pov", m3},
        {"edge_texture", rect},
        {"edge_texture_size", f2},
        {"mvp", m4},
        {"cov_center", f4}}},
      {&source,
       "mask_33_fp",
       {{"params", f4},
        {"params_2", f4},
        {"params_3", f4},
        {"object_transform", m4},
        {"cov_center", array},
        {"povs", array}}},
      {&source, "mask_blur_fp", {{"texture", rect}, {"texture_size", f2}, {"params", f4}}},
      {&source, "mask_reduction_fp", {{"texture", rect}, {"texture_size", f2}, {"params", f4}}},
  };
  for (const contract_row& row : rows) et::expect_contract(row);
}

// A w of 1 transforms a point; a w of 0 drops the translation, as a normal needs.
vec4 transform(const matrix4& m, const vec3& p, float w) { return et::multiply(m, {p[0], p[1], p[2], w}); }
vec3 normalized(const vec4& v) { return et::normalize(et::xyz(v)); }
// The distance to the nearest of the four border lines, without a sign: in a window from -1 to 1
// both (0.5, 0) and (1.5, 0) give 0.5. Telling inside from outside is left to strictly_inside,
// which counts the border itself as outside.
float window_distance(float x, float y, float low_x, float low_y, float high_x, float high_y) {
  return std::min(std::min(std::abs(x - high_x), std::abs(x - low_x)),
                  std::min(std::abs(y - high_y), std::abs(y - low_y)));
}
bool strictly_inside(float x, float y, float low_x, float low_y, float high_x, float high_y) {
  return x > low_x && x < high_x && y > low_y && y < high_y;
}

// A surface of the scene as the fragments see it: the coverage projector's
// clip position (TEXCOORD1), the normal (TEXCOORD3) and the object position
// (TEXCOORD4), each affine over the target.
const quad_varyings surface{
    {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
    {constant({0, 0, 0, 1}),
     corners({-1.5f, -1.3f, -0.3f, 1}, {1.4f, -1.3f, 0.5f, 1.2f}, {1.4f, 1.2f, 1.2f, 1.2f}, {-1.5f, 1.2f, 0.4f, 1}),
     constant({0, 0, 0, 0}), constant({0.2f, -0.1f, 1, 0}),
     corners({-1, -1, 0.2f, 1}, {1, -1, 0.4f, 1}, {1, 1, 0.6f, 1}, {-1, 1, 0.4f, 1})}};

struct surface_point {
  vec4 projected;
  vec3 normal;
  vec3 position;
};
// Evaluates the varyings that surface.draw hands to the shader. The projected position stays
// undivided, so each user has to divide by its w.
surface_point point_at(int x, int y) {
  return {quad_varyings::at(surface.tex[1], x, y), et::xyz(quad_varyings::at(surface.tex[3], x, y)),
          et::xyz(quad_varyings::at(surface.tex[4], x, y))};
}

// Projection matrices (row-major) with a positive w over the surface.
matrix4 projector(float sx, float sy, float ox, float oy, float depth_scale, float depth_offset) {
  // The last row makes w = 0.3 z + 1, so the surface's z from 0.2 to 0.6 gives a w from 1.06 to
  // 1.18.
  return {sx, 0, 0, ox, 0, sy, 0, oy, 0, 0, depth_scale, depth_offset, 0, 0, 0.3, 1};
}

// One parameter set of mask_projection_fp. params holds the mode, the weight written to red, the
// factor on the edge distance and, for mode 3, the smallest cosine accepted. The modes are told
// apart at 1.5 and 2.5, so the float needs no exact comparison. edges is not owned: the picture
// must outlive the case.
struct coverage {
  vec4 params;
  std::array<float, 4> window{-1, -1, 1, 1};  // tex_min, tex_max
  matrix4 mvp;
  vec4 cov_center;
  const picture* edges = nullptr;
  // The two homographies, at indexes 0 and 4, are not set, and at() does not use them. Without
  // edge points the texture size goes out as 0 by 0 and no texture is set.
  void set(program& p) const {
    p.set_parameter_4f(1, params[0], params[1], params[2], params[3]);
    p.set_parameter_2f(2, window[0], window[1]);
    p.set_parameter_2f(3, window[2], window[3]);
    p.set_parameter_2f(6, edges ? static_cast<float>(edges->width()) : 0.0f, edges ? 1.0f : 0.0f);
    if (edges) p.set_texture_parameter(5, edges->name());
    p.set_matrix_parameter(7, mvp.data());
    p.set_parameter_4f(8, cov_center[0], cov_center[1], cov_center[2], cov_center[3]);
  }
  // Divides by w and then by depth, so that points are compared on the plane at depth 1. The depth
  // must not be 0 here: with the projector of the edge point case it runs from about 0.66 to 0.93
  // over the surface.
  std::array<float, 2> edge_plane(const vec3& v) const {
    vec4 q = transform(mvp, v, 1);
    for (std::size_t k = 0; k < 3; ++k) q[k] /= q[3];
    return {q[0] / q[2], q[1] / q[2]};
  }
  // Tests the modes from the highest down, since mode 3 also lies above 1.5. A fragment without
  // coverage is black with alpha 1, and its green of 0 is what finalising later recognises.
  rgba_f at(const surface_point& s) const {
    const float low_x = window[0], low_y = window[1], high_x = window[2], high_y = window[3];
    if (params[0] > 2.5f) {
      const vec4 position = transform(mvp, s.position, 1);
      const vec3 n = normalized(transform(mvp, s.normal, 0));
      // The cosine of the angle between the normal and the direction to the projector: 1 when
      // facing it, negative from behind.
      const float d = et::dot(n, et::normalize(et::sub(et::xyz(cov_center), et::xyz(position))));
      if (d < params[3]) return {0, 0, 0, 1};
      const float angle = std::max(d - params[3], 0.0f);
      // Red over green is params[2] again once finalised. With params[2] = 2, a threshold of 0.2
      // and a cosine of 0.7, the angle term is 0.5 and the colour (1, 0.5, 1, 1).
      return {params[2] * angle, angle, 1, 1};
    }
    vec4 p = s.projected;
    for (float& v : p) v /= s.projected[3];
    if (params[0] > 1.5f) {
      float e = 10000.0f;
      if (edges) {
        const auto q = edge_plane(s.position);
        for (int i = 0; i < edges->width(); ++i) {
          // Half a texel is added to hit texel centres; the picture is one texel high, so y stays
          // at 0.5. Both points go through edge_plane, as distances are only comparable there.
          const auto r = edge_plane(et::xyz(edges->at(static_cast<float>(i) + 0.5f, 0.5f)));
          e = std::min(e, std::hypot(q[0] - r[0], q[1] - r[1]));
        }
      } else {
        // Halved, so the centre of a window from -1 to 1 has the distance 0.5 and not 1.
        e = 0.5f * window_distance(p[0], p[1], low_x, low_y, high_x, high_y);
      }
      // The window's upper y is the depth limit too: with 1, the depth must lie strictly between 0
      // and 1.
      if (strictly_inside(p[0], p[1], low_x, low_y, high_x, high_y) && p[2] > 0 && p[2] < high_y)
        return {params[1], params[2] * e, e, 1};
      return {0, 0, 0, 1};
    }
    const float e = window_distance(p[0], p[1], low_x, low_y, high_x, high_y);
    // Mode 0 asks for a depth above 0 only when cov_center.w is at least 0.5. The surface's
    // projected depth starts at -0.3 in one corner, so pixels near it tell the first two cases
    // apart.
    if (strictly_inside(p[0], p[1], low_x, low_y, high_x, high_y) && p[2] < high_y &&
        (cov_center[3] < 0.5f || p[2] > 0))
      return {params[1], params[2] * e, params[1] * e, 1};
    return {0, 0, 0, 1};
  }
};

// The per-object mask of mask_33_fp over n projectors.
struct object_mask {
  // params holds the projector count, the divisor of a shared weight, the switch to angle
  // weighting and the smallest cosine. params_2 holds the switches for culling, inverted normals
  // and the depth check, then the width of the blending zone. params_3[0] is the index of the
  // local projector, whose share is computed.
  vec4 params, params_2, params_3;
  matrix4 object_transform;
  // Both lists are indexed by projector and need at least as many entries as the count in
  // params[0]. They may be longer: one case below counts three projectors but passes four.
  std::vector<vec3> centres;
  std::vector<matrix4> povs;
  void set(program& p) const {
    p.set_parameter_4f(0, params[0], params[1], params[2], params[3]);
    p.set_parameter_4f(1, params_2[0], params_2[1], params_2[2], params_2[3]);
    p.set_parameter_4f(2, params_3[0], params_3[1], params_3[2], params_3[3]);
    p.set_matrix_parameter(3, object_transform.data());
    std::vector<float> c;
    for (const vec3& v : centres) c.insert(c.end(), v.begin(), v.end());
    p.set_parameter_array_3f(4, 0, static_cast<int>(centres.size()), c.data());
    std::vector<double> m;
    for (const matrix4& v : povs) m.insert(m.end(), v.begin(), v.end());
    p.set_matrix_parameter_array(5, 0, static_cast<int>(povs.size()), m.data());
  }
  rgba_f at(const surface_point& s) const {
    const vec4 position = transform(object_transform, s.position, 1);
    vec3 n = normalized(transform(object_transform, s.normal, 0));
    if (params_2[1] > 0.5f) n = {-n[0], -n[1], -n[2]};
    // Adding 0.5 before floor rounds to the nearest integer, so a count that arrives as 2.9999 is
    // still 3.
    const int local = static_cast<int>(std::floor(params_3[0] + 0.5f));
    const int count = static_cast<int>(std::floor(params[0] + 0.5f));
    const auto facing = [&](int i) {
      return et::dot(n, et::normalize(et::sub(centres[static_cast<std::size_t>(i)], et::xyz(position))));
    };
    float sum = 0, local_value = 0;
    if (params[2] > 0.5f) {
      for (int i = 0; i < count; ++i) {
        const float d = facing(i);
        // Each projector weighs by how far its cosine exceeds the threshold. With cosines of 0.9
        // and 0.5 and a threshold of 0.1 the weights are 0.8 and 0.4, so the first gets a share of
        // about 0.67.
        if (d > params[3]) {
          sum += d - params[3];
          if (i == local) local_value = d - params[3];
        }
      }
      const float v = local_value > 0 && sum > 0 ? local_value / sum : 0.0f;
      return {v, v, v, 1};
    }
    const auto project = [&](int i) {
      vec4 p = et::multiply(povs[static_cast<std::size_t>(i)], position);
      // The loop reaches w last, so x, y and z are divided by the original value. A w of 0 leaves
      // the point undivided instead of producing infinities.
      for (float& v : p) v /= p[3] == 0 ? 1 : p[3];
      return p;
    };
    const float zone = params_2[3];
    // The largest edge distance among the projectors that are not culled. It stays 0 when the zone
    // is at most 0.0001, so the shrinking step further down is then skipped.
    float largest = 0;
    if (zone > 0.0001f)
      for (int i = 0; i < count; ++i) {
        const vec4 p = project(i);
        const float e = window_distance(p[0], p[1], -0.99f, -0.99f, 0.99f, 0.99f);
        if (params_2[0] > 0.5f && facing(i) < params[3]) continue;
        largest = std::max(largest, e);
      }
    for (int i = 0; i < count; ++i) {
      const vec4 p = project(i);
      float dx = std::min(std::abs(p[0] - 0.99f), std::abs(p[0] + 0.99f));
      float dy = std::min(std::abs(p[1] - 0.99f), std::abs(p[1] + 0.99f));
      // Shortens the distances by the excess of the largest one over the zone. With a zone of 0.2
      // and a largest distance of 0.7, a distance of 0.6 becomes 0.1 and one of 0.3 stops at
      // 0.0001. That floor keeps the sum positive wherever a projector covers the point.
      if (largest > zone) {
        dx = std::max(dx - (largest - zone), 0.0001f);
        dy = std::max(dy - (largest - zone), 0.0001f);
      }
      if (params_2[0] > 0.5f && facing(i) < params[3]) continue;
      if ((params_2[2] < 0.5f || (p[2] > 0 && p[2] < 1)) && strictly_inside(p[0], p[1], -0.99f, -0.99f, 0.99f, 0.99f)) {
        sum += std::min(dx, dy);
        if (i == local) local_value = std::min(dx, dy);
      }
    }
    float share = 0;
    // Applies while another projector also contributes: distances of 0.3 (local) and 0.1 with a
    // params[1] of 1.3 give 0.3 / (0.4 x 1.3), about 0.58. When the local projector is alone, sum
    // equals its value exactly and the share is 1, without the divisor.
    if (sum > 0 && sum > local_value) share = std::max(local_value / (sum * params[1]), 0.0f);
    else if (sum > 0) share = 1;
    return {share, local_value, share, 1};
  }
};

// The Gaussian window of the smoothing passes: offsets -r to r - 1.
template <typename Sample>
float window_sum(int r, Sample sample, float& weights) {
  // Adds up 2r x 2r samples, 4 for radius 1 and 16 for radius 2, and returns the sum undivided.
  // The caller divides by weights, which is reset here and so needs no starting value.
  float sum = 0;
  weights = 0;
  for (int j = -r; j < r; ++j)
    for (int i = -r; i < r; ++i) {
      const float fi = static_cast<float>(i) / static_cast<float>(r), fj = static_cast<float>(j) / static_cast<float>(r);
      // The factor 2.5 cancels in that division. The base 2.71 does not, so putting the exact e in
      // its place would shift the expected values a little.
      const float w = 2.5f * std::pow(2.71f, -(fi * fi + fj * fj) / 2.0f);
      sum += w * sample(i, j);
      weights += w;
    }
  return sum;
}

TEST_F(mask_blending_shaders_test, entries_match_their_reference) {
  // Both random inputs come from this one generator in turn, so an extra draw before the second
  // changes its texels.
  std::mt19937 random = gl::test::seeded_generator("mask blending shaders");
  constexpr int size = 32;

  // Finalising: random weights over edge distances, a band of texels
  // without coverage (green 0) and the texel (1, 2, x).
  std::vector<rgba_f> sums = et::random_texels(random, size * size, 0.0f, 2.0f);
  for (int x = 0; x < size; ++x) sums[static_cast<std::size_t>(5 * size + x)][1] = 0;
  sums[7 * size + 9] = {1, 2, 0.3f, 1};
  const picture finalize_input(size, size, sums);

  std::vector<rgba_f> mask = et::random_texels(random, size * size);
  for (rgba_f& t : mask)
    if (t[1] < 0.5f) t[0] = 0;  // half of the mask unlit, for the erosion
  const picture mask_input(size, size, mask);
  const picture edges(5, 1, {{-0.5f, -0.4f, 0.3f, 1}, {0.6f, -0.7f, 0.4f, 1}, {0.2f, 0.8f, 0.5f, 1},
                              {-0.9f, 0.1f, 0.2f, 1}, {0.0f, 0.0f, 0.6f, 1}});

  // The cases capture the pictures above by reference and run only in the loop at the end of the
  // test, so the pictures have to stay locals of the whole test.
  std::vector<reference_case> cases;
  // Turns a model over surface points into one over pixels and makes the case draw the surface
  // instead of its default. `at` is captured by value, because the case outlives this call.
  const auto surface_case = [&](std::string what, const char* entry, std::function<void(program&)> set,
                                std::function<rgba_f(const surface_point&)> at) {
    reference_case c{std::move(what), &source, entry, std::move(set),
                     [at](int x, int y) { return at(point_at(x, y)); }};
    c.draw = [](int w, int h) { surface.draw(w, h); };
    c.tolerance = 2e-4f;
    return c;
  };

  cases.push_back(surface_case(
      "depth is the distance to the projector", "mask_depth_fp", [](program& p) { p.set_parameter_3f(1, 0.3f, -0.2f, 2.5f); },
      [](const surface_point& s) {
        const float d = std::sqrt(et::dot(et::sub(s.position, {0.3f, -0.2f, 2.5f}), et::sub(s.position, {0.3f, -0.2f, 2.5f})));
        return rgba_f{d, d, d, d};
      }));

  // Where green is 0 the expected result is 0 and not a division by zero; row 5 of the input
  // provides such texels.
  cases.push_back(et::texel_case(
      "finalising divides weight by edge distance", &source, "mask_finalize_fp",
      [&](program& p) { p.set_texture_parameter(0, finalize_input.name()); },
      [&](float x, float y) {
        const rgba_f t = finalize_input.at(x, y);
        const float v = t[1] > 0 ? t[0] / t[1] : 0.0f;
        return rgba_f{v, v, v, 1};
      }));
  // Here the expected 0.5 is a plain number and not computed from the input, so an error shared by
  // shader and model would show. The blue of 0.7 must have no influence.
  const picture one_over_two(size, size, et::flat_texels(size * size, {1, 2, 0.7f, 1}));
  cases.push_back(reference_case{"a texel (1, 2, x) finalises to 0.5", &source, "mask_finalize_fp",
                                 [&](program& p) { p.set_texture_parameter(0, one_over_two.name()); },
                                 [](int, int) { return rgba_f{0.5f, 0.5f, 0.5f, 1}; }});

  const matrix4 tilt = {0.9, 0.1, 0, 0.05, -0.1, 0.8, 0.2, 0, 0, 0.1, 1, 0, 0, 0, 0, 1};
  // The rows fill params, window, mvp, cov_center and edges in member order: three sets in mode 0,
  // two in mode 2, of which one uses edge points, and two in mode 3.
  for (const coverage& c :
       {coverage{{0, 0.5f, 1, 0}, {-1, -1, 1, 1}, tilt, {0, 0, 3, 1}},
        coverage{{0, 0.8f, 0, 0}, {-1, -1, 1, 1}, tilt, {0, 0, 3, 0}},
        coverage{{0, 2.0f, 1, 0}, {-0.5f, -0.7f, 0.8f, 0.6f}, tilt, {0, 0, 3, 1}},
        coverage{{2, 0.7f, 1, 0}, {-1, -1, 1, 1}, tilt, {0, 0, 3, 1}},
        coverage{{2, 0.7f, 1, 0}, {-1, -1, 1, 1}, projector(0.8f, 0.9f, 0.1f, 0, 1, 0.5f), {0, 0, 3, 1}, &edges},
        coverage{{3, 0, 2, 0.2f}, {-1, -1, 1, 1}, tilt, {0.5f, 1, 2, 1}},
        coverage{{3, 0, 0.5f, 0.95f}, {-1, -1, 1, 1}, tilt, {-2, 0, 0.5f, 1}}}) {
    // The set is captured by value, as the list behind c is gone once this loop ends and the case
    // runs later.
    cases.push_back(surface_case("coverage in mode " + std::to_string(static_cast<int>(c.params[0])) +
                                     (c.edges ? " from edge points" : ""),
                                 "mask_projection_fp", [c](program& p) { c.set(p); },
                                 [c](const surface_point& s) { return c.at(s); }));
  }
  // Mode 0 rejects what lies at or beyond tex_max.y in depth: the far corner
  // of the surface (depth up to 1) is black.
  const coverage near_window{{0, 1, 1, 0}, {-1, -1, 1, 0.5f}, tilt, {0, 0, 3, 0}};
  cases.push_back(surface_case("mode 0 keeps depth below tex_max.y", "mask_projection_fp",
                               [near_window](program& p) { near_window.set(p); },
                               [near_window](const surface_point& s) {
                                 vec4 p = s.projected;
                                 for (float& v : p) v /= s.projected[3];
                                 if (p[2] >= 0.5f) return rgba_f{0, 0, 0, 1};
                                 return near_window.at(s);
                               }));

  // Per-object masks: three projectors in front of the surface and one
  // behind it.
  const matrix4 object = {1.1, 0, 0, 0.05, 0, 0.9, 0, -0.05, 0, 0, 1, 0.1, 0, 0, 0, 1};
  const std::vector<matrix4> povs = {projector(0.7f, 0.8f, -0.3f, 0.1f, 1.2f, 0.2f),
                                     projector(0.9f, 0.6f, 0.4f, -0.2f, 0.8f, 0.1f),
                                     projector(0.5f, 0.5f, 0.1f, 0.3f, 1.0f, -0.3f),
                                     projector(0.4f, 0.4f, 0, 0, 1, 0.2f)};
  const std::vector<vec3> centres = {{-1, 0.5f, 3}, {1, -0.5f, 2.5f}, {0, 0, 4}, {0.2f, 0.1f, -3}};
  // `expect` receives the model's colour and may replace parts of it. This lets a case fix the
  // share as a plain number while green still comes from the model.
  const auto mask_case = [&](std::string what, object_mask m, std::function<rgba_f(const object_mask&, rgba_f)> expect) {
    return surface_case(std::move(what), "mask_33_fp", [m](program& p) { m.set(p); },
                        [m, expect](const surface_point& s) { return expect(m, m.at(s)); });
  };
  const auto as_computed = [](const object_mask&, rgba_f r) { return r; };
  cases.push_back(mask_case("angle weighting over four projectors", {{4, 1, 1, 0.1f}, {0, 0, 0, 0}, {1, 0, 0, 0}, object, centres, povs},
                            as_computed));
  // The local projector is index 3, the one at z = -3. Its cosine is negative all over the
  // surface, so the expected share is 0 although the other three have weights.
  cases.push_back(mask_case("angle weighting, local projector behind", {{4, 1, 1, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}, object, centres, povs},
                            as_computed));
  cases.push_back(mask_case("distance weighting with a blending zone",
                            {{4, 1.3f, 0, 0}, {1, 0, 1, 0.2f}, {0, 0, 0, 0}, object, centres, povs}, as_computed));
  // With culling off, neither the normal nor params[3] enters the model's distance weights, so
  // inverting the normals and a threshold of -0.5 must leave the result unchanged.
  cases.push_back(mask_case("distance weighting, normals inverted, no depth check",
                            {{4, 0.7f, 0, -0.5f}, {0, 1, 0, 0.05f}, {2, 0, 0, 0}, object, centres, povs}, as_computed));
  // A zone of 0 leaves `largest` at 0, and 0 > 0 is false, so the full distances are weighed.
  cases.push_back(mask_case("distance weighting with zone 0: edges never shrink",
                            {{3, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, object, centres, povs}, as_computed));
  // One projector that sees every point: share 1 everywhere.
  const std::vector<matrix4> wide = {projector(0.3f, 0.3f, 0, 0, 0.5f, 0.2f), projector(0.3f, 0.3f, 0, 0, 0.5f, 0.2f)};
  // The scale of 0.3 keeps the projected x within about 0.32 and the depth between about 0.32 and
  // 0.45, so no point fails the window or depth check. Green is the local distance and varies, so
  // it is taken from the model.
  cases.push_back(mask_case("a single projector takes the whole share",
                            {{1, 1, 0, 0}, {1, 0, 1, 0.3f}, {0, 0, 0, 0}, object, {{0, 0, 3}}, wide},
                            [](const object_mask&, rgba_f r) { return rgba_f{1, r[1], 1, 1}; }));
  // With culling, a second projector that sees the surface only from behind
  // drops out of sum and local value alike.
  cases.push_back(mask_case("a projector from behind drops out with culling",
                            {{2, 1, 0, 0}, {1, 0, 1, 0.3f}, {0, 0, 0, 0}, object, {{0, 0, 3}, {0, 0, -3}}, wide},
                            [](const object_mask&, rgba_f r) { return rgba_f{1, r[1], 1, 1}; }));
  // An x offset of 5 puts every projected x beyond 3, outside the window. The sum stays 0, and the
  // share must come out as 0 without a division.
  reference_case nobody = mask_case("no projector sees the point",
                                    {{1, 1, 0, 0}, {0, 0, 1, 0.3f}, {0, 0, 0, 0}, object, {{0, 0, 3}},
                                     {projector(0.3f, 0.3f, 5, 0, 0.5f, 0.2f)}},
                                    [](const object_mask&, rgba_f) { return rgba_f{0, 0, 0, 1}; });
  cases.push_back(nobody);

  // r is captured by value in both lambdas because they run after this loop has ended.
  for (int r : {1, 2, 3}) {
    cases.push_back(et::texel_case(
        "blur of radius " + std::to_string(r), &source, "mask_blur_fp",
        [&, r](program& p) {
          p.set_texture_parameter(0, mask_input.name());
          p.set_parameter_4f(2, static_cast<float>(r), 1, 0, 0);
        },
        [&, r](float x, float y) {
          float weights = 0;
          const float sum = window_sum(r, [&](int i, int j) { return mask_input.at(x + static_cast<float>(i), y + static_cast<float>(j))[0]; }, weights);
          return rgba_f{sum / weights, sum / weights, sum / weights, 1};
        }));
  }
  // Radius 1 reads the 2 x 2 block from (-1, -1): one lit texel lights the
  // pixels on its right and above.
  std::vector<rgba_f> dot_texels = et::flat_texels(size * size, {0, 0, 0, 1});
  dot_texels[10 * size + 10] = {1, 0, 0, 1};
  const picture lit_dot(size, size, dot_texels);
  reference_case block{"radius 1 samples the block from (-1, -1)", &source, "mask_blur_fp",
                       [&](program& p) {
                         p.set_texture_parameter(0, lit_dot.name());
                         p.set_parameter_4f(2, 1, 1, 0, 0);
                       },
                       [](int x, int y) {
                         // Offsets -1 and 0 only, with their Gaussian weights.
                         const auto weight = [](int i, int j) {
                           return 2.5f * std::pow(2.71f, -static_cast<float>(i * i + j * j) / 2.0f);
                         };
                         // Without the common factor the weights are 1, twice 0.607 and 0.369, in
                         // all about 2.584. So pixel (10, 10) gets 0.387, (11, 10) and (10, 11)
                         // get 0.235 each and (11, 11) gets 0.143, which add up to 1.
                         const float total = weight(0, 0) + 2 * weight(-1, 0) + weight(-1, -1);
                         const float v =
                             (x == 10 || x == 11) && (y == 10 || y == 11) ? weight(10 - x, 10 - y) / total : 0.0f;
                         return rgba_f{v, v, v, 1};
                       }};
  cases.push_back(block);

  for (float exponent : {0.0f, 1.0f, 2.5f}) {
    cases.push_back(et::texel_case(
        "erosion with exponent " + std::to_string(exponent), &source, "mask_reduction_fp",
        [&, exponent](program& p) {
          p.set_texture_parameter(0, mask_input.name());
          p.set_parameter_4f(2, 2, exponent, 0, 0);
        },
        [&, exponent](float x, float y) {
          float weights = 0;
          // Counts a sample as lit above 0.01, so sum over weights is the lit share of the window
          // and not its brightness.
          const float lit = window_sum(2, [&](int i, int j) { return mask_input.at(x + static_cast<float>(i), y + static_cast<float>(j))[0] > 0.01f ? 1.0f : 0.0f; }, weights);
          const float b = std::clamp(lit / weights, 0.0f, 1.0f);
          // With half of the weight lit, exponent 1 turns a centre of 0.8 into 0.4. The test for b
          // > 0 matters at exponent 0, where pow(0, 0) is 1 and would keep the centre of an unlit
          // window.
          const float v = b > 0 ? mask_input.at(x, y)[0] * std::pow(b, exponent) : 0.0f;
          // Exponent 0 keeps the centre wherever a sample of the window is lit.
          if (exponent == 0.0f && b > 0) { EXPECT_EQ(v, mask_input.at(x, y)[0]); }
          return rgba_f{std::clamp(v, 0.0f, 1.0f), v, v, 1};
        }));
  }

  for (const reference_case& c : cases) et::expect_reference(c);
}

// Draws a single point and reads the vertex outputs back through capture programs, one output per
// draw.
TEST_F(mask_blending_shaders_test, the_vertex_entry_places_the_object_in_both_views) {
  const matrix4 pov = {0.5, 0, 0, 0.1, 0, 0.5, 0, -0.2, 0, 0, 0.5, 0, 0, 0, 0, 1};
  const matrix4 cover = {0.8, 0.1, 0, 0.3, 0, 0.7, 0.2, 0, 0, 0, 1, 0.5, 0, 0, 0.3, 1};
  const vec3 camera = {1, 2, 5};
  const auto set = [&](gl::cg::vertex_program& p) {
    p.set_parameter_3f(0, camera[0], camera[1], camera[2]);
    p.set_parameter_3f(1, 0, 0, -1);
    p.set_parameter_2f(2, 0, 0);
    p.set_matrix_parameter(3, pov.data());
    p.set_matrix_parameter(4, cover.data());
  };
  // The input w is replaced by 1.
  const et::vertex_attributes a{{0.4f, 0.6f, 0.3f, 2.0f}, {0, 3, 4}, {0.25f, 0.75f}, {0.2f, 0.4f, 0.6f, 1}};
  // Uses w = 1 although the attribute carries 2. The clip position is (0.3, 0.1), which lands on
  // pixel (20, 17) of the 32 x 32 target; an input w of 2 would land on another pixel.
  const vec4 clip = et::multiply(pov, {0.4f, 0.6f, 0.3f, 1});
  const int px = static_cast<int>((clip[0] / clip[3] + 1) * 16), py = static_cast<int>((clip[1] / clip[3] + 1) * 16);
  // Each capture also has to light exactly the expected pixel, so the clip position is checked
  // along with every output.
  const auto pixel = [&](const char* capture) {
    const std::vector<rgba_f> got = et::draw_point(source, "mask_projection_gl_vp", set, a, capture);
    EXPECT_EQ(et::written_pixel(got), py * 32 + px) << capture;
    return got[static_cast<std::size_t>(py * 32 + px)];
  };
  const auto expect_near = [](const rgba_f& got, const vec4& want, const char* what) {
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << what << " " << k;
  };
  // The coverage position is expected undivided, with a w of 1.09; the division belongs to the
  // fragment entries.
  expect_near(pixel("capture_tex_1"), et::multiply(cover, {0.4f, 0.6f, 0.3f, 1}), "coverage position");
  const vec3 v = et::normalize(et::sub({0.4f, 0.6f, 0.3f}, camera));
  expect_near(pixel("capture_tex_2"), {v[0], v[1], v[2], 0}, "camera vector");
  // The normal (0, 3, 4) has length 5 and comes out as (0, 0.6, 0.8): normalised, but put through
  // neither matrix.
  expect_near(pixel("capture_tex_3"), {0, 0.6f, 0.8f, 0}, "normal");
  expect_near(pixel("capture_tex_4"), {0.4f, 0.6f, 0.3f, 1}, "object position");
}

TEST_F(mask_blending_shaders_test, the_mask_blending_loads_its_seven_programs_with_its_target) {
  blending::mask_blending blending;
  EXPECT_FALSE(blending.programs_valid());
  // The size is set first because load_programs gives the target the size held at that moment.
  blending.set_mask_size(64, 48);
  EXPECT_TRUE(blending.load_programs());
  EXPECT_EQ(blending.mask_texture().get_width(), 64);
  EXPECT_EQ(blending.mask_texture().get_height(), 48);
  blending.mask_framebuffer().bind();
  EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  blending.mask_framebuffer().unbind();
  // A second call with a new size keeps the programs and resizes the target.
  blending.set_mask_size(32, 32);
  EXPECT_TRUE(blending.load_programs());
  EXPECT_EQ(blending.mask_texture().get_width(), 32);
}

}  // namespace
}  // namespace oxel::mask_blending_shader_checks
