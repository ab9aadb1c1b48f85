/*
 * Draws the entries of the silhouette and zephrin shader sources and compares the pixels with
 * values recomputed in C++. One test pins the order of the uniforms, and the other two set
 * parameters by bare index, so their indices rest on that order. The fragment test builds
 * reference_case objects that pair a parameter setter with a per-pixel expected colour, then draws
 * them over shared quads and pictures. The vertex test draws a single point and reads one captured
 * varying at a time. The projection helpers serve both drawing tests, so a change to one of them
 * moves the expected values of both.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/projection_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::constant;
using effect_test::contract_row;
using effect_test::corners;
using effect_test::matrix4;
using effect_test::normalize;
using effect_test::picture;
using effect_test::quad_varyings;
using effect_test::reference_case;
using effect_test::rgba_f;
using effect_test::uniform_type;
using effect_test::vec3;
using effect_test::vec4;
using effect_test::vertex_attributes;
using effect_test::volume;
using effect_test::xyz;
using program = gl::cg::fragment_program;

using effect_test::rect;
using effect_test::f1;
using effect_test::f2;
using effect_test::f3;
using effect_test::f4;
using effect_test::m4;
using effect_test::array;
using effect_test::pi;
using effect_test::picture_size;

class projection_shaders_test : public effect_test::effect_shader_test {};

TEST_F(projection_shaders_test, entries_list_their_uniforms_in_order) {
  // The position of a name in its row is the index the setters below use. In zephrin_fp, for
  // example, shadow_map comes sixth and is set as parameter 5. Reordering a row therefore means
  // renumbering the matching set_ calls.
  const std::vector<contract_row> rows = {
      {&silhouette_shader_source,
       "swap_tex_pos_vp",
       {{"modelviewproj", m4}, {"modelview_it", m4}},
       platform::cg::profile::vertex},
      {&silhouette_shader_source,
       "silhouette_fp",
       {{"texture", rect},
        {"tex_ratio", f2},
        {"modelviewproj", m4},
        {"modelview", m4},
        {"params", f4},
        {"cam_tex_coords", array},
        {"cam_mvp", array},
        {"obj_trans", m4},
        {"cam_res", f2}}},
      {&zephrin_shader_source,
       "swap_tex_pos_vp",
       {{"modelviewproj", m4}, {"modelview_it", m4}, {"texture_matrix", m4}, {"tex_ratio", f2}, {"params", f3}},
       platform::cg::profile::vertex},
      {&zephrin_shader_source,
       "zephrin_fp",
       {{"texture", rect},
        {"tex_ratio", f2},
        {"modelviewproj", m4},
        {"modelview", m4},
        {"params", f4},
        {"shadow_map", uniform_type::sampler_3d},
        {"shadow_params", f4},
        {"pixel_size", f2},
        {"radial_params", f4}}},
      {&zephrin_shader_source,
       "cubemap_fp",
       {{"texture", rect}, {"tex_ratio", f2}, {"modelviewproj", m4}, {"modelview", m4}, {"params", f4}}},
      {&zephrin_shader_source,
       "volumic_fp",
       {{"texture", rect}, {"tex_ratio", f2}, {"tex_translate", f3}, {"tex_scale", f3}, {"mix_func", f1}}},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

const matrix4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Divides x, y and z by w but leaves w itself in q[3]. The shadow step relies on this, as it
// multiplies z by w again to get back the undivided depth.
vec4 project(const matrix4& m, const vec4& p) {
  vec4 q = effect_test::multiply(m, p);
  for (std::size_t k = 0; k < 3; ++k) q[k] /= q[3];
  return q;
}

// Cosine of the angle between the normal and the direction to the eye, which sits at the origin of
// eye space; a negative result means the surface faces away. The normal is used as given and is
// not passed through modelview, so it must already be in eye space. There is no division by w, so
// modelview has to be affine.
float facing(const matrix4& modelview, const vec4& position, const vec3& normal) {
  const vec4 e = effect_test::multiply(modelview, position);
  return effect_test::dot(normalize({-e[0], -e[1], -e[2]}), normalize(normal));
}

// Maps a direction to longitude and latitude, both in 0-1. (1, 0, 0) gives (0.5, 0.5), (0, 0, 1)
// gives u = 0.25 + 0.5 = 0.75, and straight up gives v = 1. The u coordinate jumps between 0 and 1
// where z changes sign at negative x.
std::array<float, 2> spherical(const vec3& q) {
  const vec3 v = normalize(q);
  return {std::atan2(v[2], v[0]) / (2 * pi) + 0.5f, std::asin(v[1]) / pi + 0.5f};
}
// The angle is the one spherical uses, but the height comes from the unnormalised q, so v leaves
// 0-1 once |y| exceeds 0.5. Taking v[1] instead would make the height depend on the distance from
// the axis.
std::array<float, 2> cylindrical(const vec3& q) {
  const vec3 v = normalize(q);
  return {std::atan2(v[2], v[0]) / (2 * pi) + 0.5f, q[1] + 0.5f};
}

// Solves r * (1 + k1 * r^2 + k2 * r^4) = r0 for r by Newton's method, with k1 in radial[2] and k2
// in radial[3], and moves the point along its ray from the centre to that radius. With k1 = 0.1,
// k2 = 0.05 and r0 = 0.5, the first step gives 0.53125 / 1.090625, about 0.487. Distances are
// measured after scaling by aspect and scaled back at the end, so both aspect values must be
// non-zero.
std::array<float, 2> radial_correction(float px, float py, std::array<float, 2> aspect, vec4 radial) {
  float ox = (px - 0.5f) * aspect[0], oy = (py - 0.5f) * aspect[1];
  const float r0 = std::hypot(ox, oy);
  // At the centre r / r0 would be zero over zero; skipping the block leaves the point where it is.
  if (r0 > 1e-8f) {
    float r = r0;
    for (int i = 0; i < 5; ++i) {
      const float r2 = r * r;
      const float den = 1 + 3 * radial[2] * r2 + 5 * radial[3] * r2 * r2;
      // den is the derivative of the polynomial. When it is close to zero the step is skipped and
      // r keeps its last value.
      if (std::abs(den) > 1e-8f) r = (r0 + 2 * radial[2] * r2 * r + 4 * radial[3] * r2 * r2 * r) / den;
    }
    ox *= r / r0;
    oy *= r / r0;
  }
  return {ox / aspect[0] + 0.5f, oy / aspect[1] + 0.5f};
}

// Uniform values for one zephrin_fp case. The defaults switch the optional stages off: a zero
// third shadow_params value means no shadow and a zero pixel_size means no lens correction. The
// last shadow_params value is a divisor, so it defaults to 1 and not to 0.
struct projection {
  vec4 params;  // mode, -, cull, fade
  matrix4 mvp, modelview;
  vec4 shadow_params{0, 0, 0, 1};
  std::array<float, 2> pixel_size{0, 0};
  vec4 radial{0, 0, 0, 0};
};

TEST_F(projection_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("projection shaders");
  const picture image(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  // Two camera tiles of 16 by 16 texels side by side; the offsets below select a tile by its
  // corner.
  const picture cameras(32, 16, effect_test::level_texels(random, 32 * 16));
  // The depths span 0 to 0.02 because the compared depth runs from about 0.0015 to 0.0105 over the
  // surface, so some pixels lie behind the stored depth and others in front of it.
  const volume shadows(8, 8, 4, effect_test::random_texels(random, 8 * 8 * 4, 0.0f, 0.02f));
  // Three tiles, each 10 texels wide and 20 high, one for each plane that volumic_fp samples.
  const picture atlas(30, 20, effect_test::level_texels(random, 30 * 20));
  const picture cubes(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));

  // A model surface: texel coordinates over the target, a tilted plane of
  // model positions, a normal towards the eye (or away on the right).
  const quad_varyings surface{{{{0.9f, 0.8f, 0.7f, 1}, {0.9f, 0.8f, 0.7f, 1}, {0.9f, 0.8f, 0.7f, 1},
                                {0.9f, 0.8f, 0.7f, 1}}},
                              {corners({0, 0, 0, 1}, {picture_size, 0, 0, 1}, {picture_size, picture_size, 0, 1}, {0, picture_size, 0, 1}),
                               corners({-0.9f, -0.8f, 0.5f, 1}, {0.9f, -0.8f, 0.2f, 1}, {0.9f, 0.8f, -0.1f, 1},
                                       {-0.9f, 0.8f, 0.2f, 1}),
                               corners({-0.3f, 0, 1, 0}, {0.3f, 0, -1, 0}, {0.3f, 0, -1, 0}, {-0.3f, 0, 1, 0}),
                               constant({0, 0, 0, 0}), constant({0, 0, 0, 0})}};
  // Here w is 0.4 * z + 1, which varies from 0.96 to 1.2 over the tilted plane, so a missing
  // divide by w would show. The corner at (0.9, 0.8, -0.1) projects to x = 1.12 / 0.96, beyond 1,
  // which brings the range check into play.
  const matrix4 perspective{1.1, 0.1, 0, 0.05, 0, 1.2, 0.1, -0.05, 0, 0, 1.5, 0.3, 0, 0, 0.4, 1};
  const matrix4 eye_view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -2, 0, 0, 0, 1};

  // Builds a zephrin_fp case. The callbacks run after this lambda has returned, so z is captured
  // by value, while the pictures and the surface are captured by reference and must outlive the
  // cases.
  auto zephrin = [&](std::string what, projection z) {
    reference_case c{std::move(what), &zephrin_shader_source, "zephrin_fp",
                     [&, z](program& p) {
                       p.set_texture_parameter(0, image.name());
                       p.set_parameter_2f(1, picture_size, picture_size);
                       p.set_matrix_parameter(2, z.mvp.data());
                       p.set_matrix_parameter(3, z.modelview.data());
                       p.set_parameter_4f(4, z.params[0], z.params[1], z.params[2], z.params[3]);
                       p.set_texture_parameter(5, shadows.name());
                       p.set_parameter_4f(6, z.shadow_params[0], z.shadow_params[1], z.shadow_params[2],
                                          z.shadow_params[3]);
                       p.set_parameter_2f(7, z.pixel_size[0], z.pixel_size[1]);
                       p.set_parameter_4f(8, z.radial[0], z.radial[1], z.radial[2], z.radial[3]);
                     },
                     [&, z](int x, int y) {
                       const vec4 tc = quad_varyings::at(surface.tex[0], x, y);
                       const vec4 position = quad_varyings::at(surface.tex[1], x, y);
                       const vec3 normal = xyz(quad_varyings::at(surface.tex[2], x, y));
                       // Distance in texels to the nearest border, limited to 0-1. A pixel centre
                       // 0.5 texels inside gives 0.5 and one 1.5 texels inside gives 1.
                       const float edge = effect_test::saturatef(
                           std::min(std::min(tc[0], tc[1]), std::min(picture_size - tc[0], picture_size - tc[1])));
                       if (edge <= 0) return rgba_f{0, 0, 0, 0};
                       rgba_f result = surface.colour[0];
                       vec4 q = project(z.mvp, position);
                       const float mode = z.params[0];
                       float qx = q[0], qy = q[1];
                       // Modes are floats compared at half steps: 0 and 1 are perspective, 2 is
                       // spherical, 3 is cylindrical, and anything above 3.5 uses the projected x
                       // and y directly as 0-1 coordinates.
                       if (mode <= 1.5f) {
                         qx = qx * 0.5f + 0.5f;
                         qy = qy * 0.5f + 0.5f;
                         // Only mode 0 rejects on depth. The range check comes before the lens
                         // correction, and the corrected coordinates are not checked again, so
                         // swapping the two steps would change which border pixels are dropped.
                         if ((mode < 0.5f && q[2] <= 0.001f) || qx < 0 || qy < 0 || qx > 1 || qy > 1)
                           return rgba_f{0, 0, 0, 0};
                         if (z.pixel_size[0] > 0) {
                           const auto corrected = radial_correction(qx, qy, z.pixel_size, z.radial);
                           qx = corrected[0];
                           qy = corrected[1];
                         }
                         if (z.shadow_params[2] > 0) {
                           // Bilinear filtering done by hand on one slice of the volume. With 8
                           // texels across, qx = 0.5 gives px = 3.5, so texels 3 and 4 are blended
                           // equally. The + 0.5f in d aims each read at a texel centre.
                           const float px = qx * z.shadow_params[0] - 0.5f, py = qy * z.shadow_params[1] - 0.5f;
                           const float ix = std::floor(px), iy = std::floor(py), fx = px - ix, fy = py - iy;
                           auto d = [&](float dx, float dy) {
                             return shadows.at((ix + dx + 0.5f) / z.shadow_params[0],
                                               (iy + dy + 0.5f) / z.shadow_params[1], z.shadow_params[2])[0];
                           };
                           const float depth =
                               effect_test::lerpf(effect_test::lerpf(d(0, 0), d(1, 0), fx),
                                                  effect_test::lerpf(d(0, 1), d(1, 1), fx), fy);
                           // Multiplying by w undoes the divide in project. A model z of 0.5 gives
                           // 1.5 * 0.5 + 0.3 = 1.05, so t is 0.0105.
                           const float t = q[2] * q[3] / 100;
                           // Darkening grows linearly with the distance behind the stored depth
                           // and scales alpha too. With t = 0.0105, a stored depth of 0 and a
                           // range of 0.05, the factor is 1 - 0.21 = 0.79.
                           for (float& ch : result) ch *= 1 - effect_test::saturatef((t - depth) / z.shadow_params[3]);
                         }
                       } else if (mode <= 2.5f) {
                         const auto s = spherical(xyz(q));
                         qx = s[0];
                         qy = s[1];
                       } else if (mode <= 3.5f) {
                         const auto s = cylindrical(xyz(q));
                         qx = s[0];
                         qy = s[1];
                       }
                       const rgba_f t = image.at(qx * picture_size, qy * picture_size);
                       for (std::size_t k = 0; k < 4; ++k) result[k] *= t[k];
                       // Fade alone also removes surfaces that face away, even with cull at 0. For
                       // the rest, only alpha fades: f = 0.6 with a fade of 0.5 scales it by 0.8.
                       if (z.params[2] > 0.5f || z.params[3] > 0) {
                         const float f = facing(z.modelview, position, normal);
                         if (f < 0) result = {0, 0, 0, 0};
                         if (z.params[3] > 0) result[3] *= effect_test::lerpf(1, f, z.params[3]);
                       }
                       for (float& ch : result) ch *= edge;
                       return result;
                     }};
    c.draw = [&surface](int w, int h) { surface.draw(w, h); };
    c.tolerance = 2e-3f;
    c.border_margin = 0.02f;
    return c;
  };

  // The silhouette: uv running a little beyond 0-1, three cameras.
  const quad_varyings silhouette_surface{
      surface.colour,
      {corners({-0.1f, -0.1f, 0, 1}, {1.1f, -0.1f, 0, 1}, {1.1f, 1.1f, 0, 1}, {-0.1f, 1.1f, 0, 1}), surface.tex[1],
       surface.tex[2], constant({0, 0, 0, 0}), constant({0, 0, 0, 0})}};
  // The first two values are the corner of the camera's tile in texels and the third is its
  // weight. The third camera shares the first tile but has its own matrix and weight. The weights
  // need not add up to 1, as the sum is divided by the total used.
  const std::vector<vec3> offsets = {{0, 0, 0.7f}, {16, 0, 0.3f}, {0, 0, 2.0f}};
  // The cameras cover different parts of the surface. The third scales x by 2.5 and adds 1, so it
  // only sees x from -0.8 to 0, and the number of contributing cameras changes from pixel to
  // pixel.
  const std::vector<matrix4> camera_mvp = {{1.2, 0, 0, 0.1, 0, 1.1, 0, 0, 0, 0, 1, 0, 0, 0, 0.2, 1},
                                           {0.8, 0.2, 0, -0.3, 0, 0.9, 0, 0.1, 0, 0, 1, 0, 0, 0, 0, 1},
                                           {2.5, 0, 0, 1.0, 0, 2.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  const matrix4 obj_trans{1, 0, 0, 0.05, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Adds 0.15 to z, which lifts the lowest corner from -0.1 to 0.05 and keeps the whole plane
  // above the 0.001 cut-off.
  const matrix4 silhouette_mvp{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.15, 0, 0, 0, 1};
  auto silhouette = [&](std::string what, vec4 params) {
    reference_case c{std::move(what), &silhouette_shader_source, "silhouette_fp",
                     [&, params](program& p) {
                       p.set_texture_parameter(0, cameras.name());
                       p.set_parameter_2f(1, 32, 16);
                       p.set_matrix_parameter(2, silhouette_mvp.data());
                       p.set_matrix_parameter(3, identity.data());
                       p.set_parameter_4f(4, params[0], params[1], params[2], params[3]);
                       // Passes the first element's address with a count of 3, so the call reads
                       // on through the vector's contiguous elements. The count has to match the
                       // sizes of offsets and camera_mvp.
                       p.set_parameter_array_3f(5, 0, 3, offsets[0].data());
                       p.set_matrix_parameter_array(6, 0, 3, camera_mvp[0].data());
                       p.set_matrix_parameter(7, obj_trans.data());
                       p.set_parameter_2f(8, 16, 16);
                     },
                     [&, params](int x, int y) {
                       const vec4 uv = quad_varyings::at(silhouette_surface.tex[0], x, y);
                       const vec4 position = quad_varyings::at(silhouette_surface.tex[1], x, y);
                       if (uv[0] < 0 || uv[1] < 0 || uv[0] > 1 || uv[1] > 1) return rgba_f{0, 0, 0, 0};
                       // This matrix serves only the depth test here; the camera lookups start
                       // from obj_trans applied to the model position.
                       if (project(silhouette_mvp, position)[2] <= 0.001f) return rgba_f{0, 0, 0, 0};
                       const vec4 p = effect_test::multiply(obj_trans, position);
                       vec3 sum{0, 0, 0};
                       float total = 0;
                       for (std::size_t i = 0; i < 3 && static_cast<float>(i) < params[0]; ++i) {
                         const vec4 c4 = effect_test::multiply(camera_mvp[i], p);
                         const float qx = c4[0] / c4[3] * 0.5f + 0.5f, qy = c4[1] / c4[3] * 0.5f + 0.5f;
                         // A camera that does not see the point adds neither colour nor weight, so
                         // the others are averaged as if it were absent.
                         if (qx < 0 || qy < 0 || qx > 1 || qy > 1) continue;
                         const rgba_f t = cameras.at(offsets[i][0] + qx * 16, offsets[i][1] + qy * 16);
                         for (std::size_t k = 0; k < 3; ++k) sum[k] += t[k] * offsets[i][2];
                         total += offsets[i][2];
                       }
                       rgba_f result = silhouette_surface.colour[0];
                       // With no contributing camera the total is 0; the zero sum is kept and the
                       // division avoided.
                       for (std::size_t k = 0; k < 3; ++k) result[k] = total > 0 ? sum[k] / total : sum[k];
                       if (params[1] > 0.5f) {
                         const float threshold = params[2], softness = params[3];
                         // Red alone picks the branch for all three channels. With threshold 0.5
                         // and softness 0.2, a red of 0.4 lies on the ramp and becomes 1 - 0.1 /
                         // 0.2 = 0.5, while 0.3 or less gives 0 and 0.5 or more gives 1.
                         if (result[0] > threshold - softness && result[0] < threshold)
                           for (std::size_t k = 0; k < 3; ++k) result[k] = 1 - (threshold - result[k]) / softness;
                         else
                           for (std::size_t k = 0; k < 3; ++k) result[k] = result[k] < threshold ? 0.0f : 1.0f;
                       }
                       // Must follow the threshold step, as alpha takes the final red value.
                       result[3] = result[0];
                       return result;
                     }};
    c.draw = [&silhouette_surface](int w, int h) { silhouette_surface.draw(w, h); };
    c.tolerance = 2e-3f;
    return c;
  };

  // Cube-map directions: a plane through every face but +z, and one in front.
  auto cubemap = [&](std::string what, std::array<vec4, 4> positions, float cull) {
    // This quad is local to the lambda, so the callbacks below hold copies of it, unlike the
    // shared surface, which they capture by reference.
    const quad_varyings directions{surface.colour, {surface.tex[0], positions, surface.tex[2], constant({0, 0, 0, 0}),
                                                    constant({0, 0, 0, 0})}};
    reference_case c{std::move(what), &zephrin_shader_source, "cubemap_fp",
                     [&, cull](program& p) {
                       p.set_texture_parameter(0, cubes.name());
                       p.set_parameter_2f(1, picture_size, picture_size);
                       p.set_matrix_parameter(2, identity.data());
                       p.set_matrix_parameter(3, eye_view.data());
                       p.set_parameter_4f(4, 4, 0, cull, 0);
                     },
                     [&, directions, cull](int x, int y) {
                       const vec4 position = quad_varyings::at(directions.tex[1], x, y);
                       const vec3 normal = xyz(quad_varyings::at(directions.tex[2], x, y));
                       // The model-view-projection matrix is the identity and w is 1, so the
                       // position is itself the direction.
                       const vec4 q = position;
                       const vec3 v = normalize(xyz(q));
                       const vec3 a{std::abs(v[0]), std::abs(v[1]), std::abs(v[2])};
                       vec3 f;
                       std::array<float, 2> origin;
                       // The comparisons are strict: y must exceed both others, and x must exceed
                       // z. A tie between |x| and |z| thus falls through to the z faces.
                       if (a[1] > a[0] && a[1] > a[2]) {
                         // f holds the two in-face coordinates followed by the signed major axis
                         // that divides them. For (0.5, -1, -0.3) the -y face gives (0.5, 0.3,
                         // -1), so the divided pair is (-0.5, -0.3).
                         f = v[1] > 0 ? vec3{-q[0], -q[2], q[1]} : vec3{q[0], -q[2], q[1]};
                         // The cells form a grid three wide and two high: -y, +y, +z in the row at
                         // 0 and +x, -z, -x in the row at 0.5.
                         origin = v[1] > 0 ? std::array<float, 2>{1.0f / 3, 0} : std::array<float, 2>{0, 0};
                       } else if (a[0] > a[2]) {
                         f = v[0] > 0 ? vec3{q[2], q[1], q[0]} : vec3{q[2], -q[1], q[0]};
                         origin = v[0] > 0 ? std::array<float, 2>{0, 0.5f} : std::array<float, 2>{2.0f / 3, 0.5f};
                       } else {
                         f = v[2] > 0 ? vec3{-q[0], q[1], q[2]} : vec3{-q[0], -q[1], q[2]};
                         origin = v[2] > 0 ? std::array<float, 2>{2.0f / 3, 0} : std::array<float, 2>{1.0f / 3, 0.5f};
                       }
                       // Moves the in-face pair from -1..1 to 0..1, then shrinks it to a cell. On
                       // the -y face, (-0.5, -0.3) becomes (0.25, 0.35) and lands at (0.083,
                       // 0.175).
                       const float cx = (f[0] / f[2] * 0.5f + 0.5f) / 3 + origin[0];
                       const float cy = (f[1] / f[2] * 0.5f + 0.5f) / 2 + origin[1];
                       rgba_f result = cubes.at(cx * picture_size, cy * picture_size);
                       if (cull > 0.5f && facing(eye_view, position, normal) < 0) result = {0, 0, 0, 0};
                       return result;
                     }};
    c.draw = [directions](int w, int h) { directions.draw(w, h); };
    c.tolerance = 2e-3f;
    c.border_margin = 0.02f;
    return c;
  };

  auto volumic = [&](float mix) {
    reference_case c{"volumic, mix " + std::to_string(mix), &zephrin_shader_source, "volumic_fp",
                     [&, mix](program& p) {
                       p.set_texture_parameter(0, atlas.name());
                       p.set_parameter_2f(1, 30, 20);
                       // Translation and scale bring the model position into 0-1, as (p +
                       // translate) * scale. An x from -0.9 to 0.9 becomes 0.05 to 0.95.
                       p.set_parameter_3f(2, 1, 0.9f, 0.6f);
                       p.set_parameter_3f(3, 0.5f, 0.55f, 0.6f);
                       p.set_parameter_1f(4, mix);
                     },
                     [&, mix](int x, int y) {
                       const vec4 position = quad_varyings::at(surface.tex[1], x, y);
                       const float px = (position[0] + 1) * 0.5f, py = (position[1] + 0.9f) * 0.55f,
                                   pz = (position[2] + 0.6f) * 0.6f;
                       // Each sample uses two of the three axes: x and y from the first tile, z
                       // and y from the second, z and x from the third. Adding 1 or 2 to pz before
                       // scaling by 10 selects the tile.
                       const rgba_f c1 = atlas.at(px * 10, py * 20), c2 = atlas.at((pz + 1) * 10, py * 20),
                                    c3 = atlas.at((pz + 2) * 10, px * 20);
                       rgba_f out{0, 0, 0, 1};
                       for (std::size_t k = 0; k < 3; ++k) {
                         // The mix value is a selector, not a blend weight: below 1 multiplies,
                         // below 2 takes the minimum, below 3 the maximum, and from 3 on adds.
                         // Alpha stays 1 and the vertex colour plays no part.
                         if (mix < 1) out[k] = c1[k] * c2[k] * c3[k];
                         else if (mix < 2) out[k] = std::min({c1[k], c2[k], c3[k]});
                         else if (mix < 3) out[k] = std::max({c1[k], c2[k], c3[k]});
                         else out[k] = c1[k] + c2[k] + c3[k];
                       }
                       return out;
                     }};
    c.draw = [&surface](int w, int h) { surface.draw(w, h); };
    return c;
  };

  // The checks after the loop pick cases[4] and cases[9] by position, so a case inserted before
  // either of them means updating those indices.
  const std::vector<reference_case> cases = {
      zephrin("perspective, lens, shadow, culling and fade",
              {{0, 0, 1, 0.5f}, perspective, eye_view, {8, 8, 0.4f, 0.05f}, {1.2f, 1}, {0, 0, 0.1f, 0.05f}}),
      zephrin("perspective mode 1 keeps points at z <= 0.001", {{1, 0, 0, 0}, perspective, eye_view}),
      zephrin("spherical", {{2, 0, 0, 0}, perspective, eye_view}),
      zephrin("cylindrical with fade", {{3, 0, 0, 0.8f}, perspective, eye_view}),
      zephrin("plain: only the outermost texel fades", {{4, 0, 0, 0}, identity, eye_view}),
      silhouette("silhouette of two cameras", {2, 0, 0.5f, 0.2f}),
      silhouette("silhouette of three cameras, thresholded", {3, 1, 0.5f, 0.2f}),
      cubemap("cube map below, beside and behind",
              corners({-1, -1, -0.3f, 1}, {1, -1, -0.3f, 1}, {1, 1, -0.3f, 1}, {-1, 1, -0.3f, 1}), 0),
      cubemap("cube map in front, culled",
              corners({-1, -0.7f, 0.5f, 1}, {1, -0.7f, 0.5f, 1}, {1, 0.7f, 0.5f, 1}, {-1, 0.7f, 0.5f, 1}), 1),
      cubemap("cube map diagonals |x| = |z| take the z faces",
              corners({0.5f, -0.2f, 0.5f, 1}, {0.5f, -0.2f, 0.5f, 1}, {-0.4f, 0.1f, -0.4f, 1}, {-0.4f, 0.1f, -0.4f, 1}),
              0),
      volumic(0.5f),
      volumic(1.5f),
      volumic(2.5f),
      volumic(3.5f),
  };
  for (const reference_case& c : cases) effect_test::expect_reference(c);

  // A diagonal direction (0.5, -0.2, 0.5) reads the +z cell at (-1, -0.4) / 2 + 0.5.
  const std::vector<rgba_f> diagonal = effect_test::draw_case(cases[9]);
  // Each corner of this case has x equal to z, so interpolation keeps the tie at every pixel,
  // including this first one.
  EXPECT_EQ(diagonal[0], cubes.at((0.0f / 3 + 2.0f / 3) * picture_size, (0.3f / 2) * picture_size));
  // The edge factor: the outermost texel at half, the next one whole.
  const std::vector<rgba_f> plain = effect_test::draw_case(cases[4]);
  // Pixels are stored row by row, so these are x = 0 and x = 1 of row 16, away from the top and
  // bottom borders.
  const rgba_f outer = plain[static_cast<std::size_t>(16 * picture_size)], inner = plain[static_cast<std::size_t>(16 * picture_size + 1)];
  const vec4 q = quad_varyings::at(surface.tex[1], 0, 16);
  const rgba_f t0 = image.at(q[0] * picture_size, q[1] * picture_size);
  // 0.9 is the red of the surface colour and 0.5 the edge factor half a texel in.
  EXPECT_NEAR(outer[0], t0[0] * 0.9f * 0.5f, 1e-3f);
  const vec4 q1 = quad_varyings::at(surface.tex[1], 1, 16);
  EXPECT_NEAR(inner[0], image.at(q1[0] * picture_size, q1[1] * picture_size)[0] * 0.9f, 1e-3f);
}

// The vertex entries: each vertex at its texture coordinate, the projection
// as the texture coordinate.
TEST_F(projection_shaders_test, vertex_entries_place_points_and_pass_varyings) {
  using effect_test::draw_point;
  // The texture coordinate is the centre of pixel (10, 21), which is where draw_point's output is
  // read back through at_uv.
  const vertex_attributes a{{0.3f, -0.2f, 0.4f, 1}, {0, 0, 1}, {10.5f / picture_size, 21.5f / picture_size}, {0.3f, 0.6f, 0.9f, 1}};
  const int at_uv = 21 * picture_size + 10;
  const matrix4 mvp{1.1, 0, 0, 0.05, 0, 1.2, 0, -0.1, 0, 0, 0.5, 0.2, 0, 0, 0.3, 1};
  // Rotates x and y and leaves z alone, so the normal (0, 0, 1) is expected back unchanged.
  const matrix4 it{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // w is 0.3 * 0.4 + 1 = 1.12, so x is 0.38 / 1.12, about 0.339, and the expected u is about 0.67.
  const vec4 q = project(mvp, a.position);
  auto near = [](const rgba_f& got, const rgba_f& want, const std::string& what, float tolerance = 1e-4f) {
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " channel " << k;
  };
  auto pixel = [](const std::vector<rgba_f>& pixels, int i) { return pixels[static_cast<std::size_t>(i)]; };

  // Each call draws the point again with another capture entry, which makes one varying readable
  // as a colour.
  const auto silhouette = [&](const char* capture) {
    return draw_point(silhouette_shader_source, "swap_tex_pos_vp",
                      [&](gl::cg::vertex_program& p) {
                        p.set_matrix_parameter(0, mvp.data());
                        p.set_matrix_parameter(1, it.data());
                      },
                      a, capture);
  };
  near(pixel(silhouette("capture_tex_0"), at_uv), {q[0] * 0.5f + 0.5f, q[1] * 0.5f + 0.5f, 0, 1}, "silhouette uv");
  near(pixel(silhouette("capture_tex_1"), at_uv), a.position, "silhouette position");
  near(pixel(silhouette("capture_tex_2"), at_uv), {0, 0, 1, 0}, "silhouette normal");
  near(pixel(silhouette("capture_color"), at_uv), a.colour, "silhouette colour");

  // Modes: perspective, spherical, cylindrical, cube map; texture_matrix
  // scales uv into texels, so the point lands at uv.
  const matrix4 texture_matrix{64, 0, 0, 0, 0, 64, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (float mode : {0.0f, 2.0f, 3.0f, 4.0f}) {
    const auto zephrin = [&](const char* capture, float flip) {
      return draw_point(zephrin_shader_source, "swap_tex_pos_vp",
                        [&](gl::cg::vertex_program& p) {
                          p.set_matrix_parameter(0, mvp.data());
                          p.set_matrix_parameter(1, it.data());
                          p.set_matrix_parameter(2, texture_matrix.data());
                          p.set_parameter_2f(3, 64, 64);
                          p.set_parameter_3f(4, mode, 0, flip);
                        },
                        a, capture);
    };
    std::array<float, 2> uv{q[0] * 0.5f + 0.5f, q[1] * 0.5f + 0.5f};
    if (mode == 2) uv = spherical(xyz(q));
    if (mode == 3) uv = cylindrical(xyz(q));
    // In cube-map mode the expected coordinate is the centre, whatever the position projects to.
    if (mode == 4) uv = {0.5f, 0.5f};
    const std::string what = "mode " + std::to_string(mode);
    // The coordinates are scaled by the tex_ratio of 64, so float error grows with them and the
    // tolerance is wider than the default.
    near(pixel(zephrin("capture_tex_0", 0), at_uv), {uv[0] * 64, uv[1] * 64, 0, 1}, what + " projection", 5e-3f);
    near(pixel(zephrin("capture_tex_2", 0), at_uv), {0, 0, 1, 0}, what + " normal");
    // A flip of 1 in the third params value negates the normal; the draw above with flip 0 is the
    // counterpart.
    near(pixel(zephrin("capture_tex_2", 1), at_uv), {0, 0, -1, 0}, what + " flipped normal");
  }
}

}  // namespace
}  // namespace oxel::media::fx
