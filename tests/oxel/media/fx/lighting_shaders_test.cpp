/*
 * Checks the lighting, relighting, shadow and bump-map shaders by drawing with them and comparing
 * the pixels with the same formulas worked out in C++. The first test fixes the order of each
 * entry's uniforms, and the later tests rely on it because they set uniforms by bare index. The
 * fragment test builds reference cases, each pairing a function that sets the uniforms with one
 * that computes the expected colour from the interpolated varyings at a pixel. The vertex test
 * draws single points and captures one varying at a time as a colour. Textures come from one
 * seeded generator, so their contents depend on the order in which they are created.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/lighting_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::contract_row;
using effect_test::matrix4;
using effect_test::picture;
using effect_test::reference_case;
using effect_test::rgba_f;
using effect_test::uniform_type;
using effect_test::vertex_attributes;
using effect_test::volume;
using effect_test::quad_varyings;
using effect_test::corners;
using effect_test::constant;
using effect_test::dot;
using effect_test::normalize;
using effect_test::sub;
using effect_test::xyz;
using effect_test::cross;
using program = gl::cg::fragment_program;
using effect_test::vec3;
using effect_test::vec4;

using effect_test::rect;
using effect_test::f2;
using effect_test::f3;
using effect_test::f4;
using effect_test::m4;
using effect_test::array;
// Fourth member of the vertex rows in the contract table; fragment rows leave it out and take the
// default of contract_row.
constexpr platform::cg::profile vertex_profile = platform::cg::profile::vertex;
using effect_test::pi;
using effect_test::picture_size;

class lighting_shaders_test : public effect_test::effect_shader_test {};

// A uniform's position in its row is the index passed to the set_parameter calls further down.
// Moving tex_normals_ratio, for instance, would make index 3 of relighting_fp set another uniform,
// so a change of order here must be carried into those calls.
TEST_F(lighting_shaders_test, entries_list_their_uniforms_in_order) {
  const std::vector<contract_row> rows = {
      {&lighting_renderer_shader_source,
       "lighting_renderer_vp",
       {{"modelviewproj", m4}, {"modelview_it", m4}},
       vertex_profile},
      {&lighting_renderer_shader_source,
       "lighting_renderer_fp",
       {{"texture", rect},
        {"tex_ratio", f2},
        {"obj_trans", m4},
        {"global_params_1", f4},
        {"ml_params_1", array},
        {"ml_params_2", array},
        {"ml_mvp", array},
        {"ml_colors", array},
        {"defocus_map_3d", uniform_type::sampler_3d},
        {"defocus_params", f4}}},
      {&relighting_shader_source,
       "shadow_vp",
       {{"light_pos", f3}, {"obj_transform", m4}, {"params", f4}},
       vertex_profile},
      {&relighting_shader_source, "shadow_fp", {}},
      {&relighting_shader_source,
       "relighting_vp",
       {{"object_trans", m4}, {"object_it", m4}, {"params", f4}},
       vertex_profile},
      {&relighting_shader_source,
       "relighting_fp",
       {{"texture_diffuse", rect},
        {"tex_ratio", f2},
        {"texture_normals", rect},
        {"tex_normals_ratio", f2},
        {"shadow_map", rect},
        {"shadow_map_ratio", f2},
        {"light_pos", f3},
        {"eye_pos", f3},
        {"params", f4},
        {"params_2", f4},
        {"params_3", f4}}},
      {&bump_map_shader_source, "bump_map_vertex", {{"modelViewProj", m4}}, vertex_profile},
      {&bump_map_shader_source,
       "bump_map_fragment",
       {{"texture", rect},
        {"bump_map", rect},
        {"tex_ratio", f2},
        {"bump_ratio", f2},
        {"globalAmbient", f3},
        {"lightColor", f3},
        {"lightPosition", f3},
        {"eyePosition", f3},
        {"Ke", f3},
        {"Ka", f3},
        {"Kd", f3},
        {"Ks", f3},
        {"light_params", f2}}},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

// The moving lights: per light gobo, intensity, picture_size, frost; rotation; its
// view-projection and colour.
struct lights {
  // How many lights are evaluated. The vectors below may hold more entries than this, which is how
  // a light beyond the count is tested.
  int count;
  float columns = 2, rows = 2;
  // Chooses where the gobo image comes from: the 3-D map when true, the flat atlas when false.
  bool defocus = false;
  // Applied to the surface position before each light's own matrix in mvp.
  matrix4 obj;
  // In params_1, x is the gobo number counted from 1, y the intensity, z the beam radius and w the
  // frost. In params_2 only x is read here, as the rotation in radians.
  std::vector<vec4> params_1, params_2, colours;
  std::vector<matrix4> mvp;

  // Uploads the set in the order of the lighting_renderer_fp contract. The light vectors must be
  // non-empty and equally long, since the first element of each is addressed and the length of
  // params_1 serves for all of them.
  void set(program& p, GLuint atlas, GLuint map) const {
    p.set_texture_parameter(0, atlas);
    p.set_parameter_2f(1, 16, 16);
    p.set_matrix_parameter(2, obj.data());
    p.set_parameter_4f(3, static_cast<float>(count), 0, columns, rows);
    // The full vector length, not count, so the values of an extra light do reach the shader and
    // only count keeps it dark.
    const int n = static_cast<int>(params_1.size());
    p.set_parameter_array_4f(4, 0, n, params_1[0].data());
    p.set_parameter_array_4f(5, 0, n, params_2[0].data());
    p.set_matrix_parameter_array(6, 0, n, mvp[0].data());
    p.set_parameter_array_4f(7, 0, n, colours[0].data());
    p.set_texture_parameter(8, map);
    p.set_parameter_4f(9, defocus ? 1.0f : 0.0f, 0, 0, 0);
  }
  // Expected colour at one surface point: the sum over the lights that reach it, without clamping,
  // so channels can exceed 1. Alpha ends up as the number of lights that got past the two skips in
  // the loop.
  rgba_f at(const picture& atlas, const volume& map, const vec4& position_3d) const {
    rgba_f result{0, 0, 0, 0};
    const vec4 p = effect_test::multiply(obj, position_3d);
    for (int i = 0; i < count && i < 64; ++i) {
      const std::size_t li = static_cast<std::size_t>(i);
      vec4 c = effect_test::multiply(mvp[li], p);
      // The perspective divide. It stops before index 3 because w is the divisor for all three; it
      // matters for the light in the frosted set whose w changes with x.
      for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] /= c[3];
      if (c[2] < 0 || c[2] > 1 || std::hypot(c[0], c[1]) > 1) continue;  // the beam's unit disc
      const float gobo = params_1[li][0], beam = params_1[li][2], frost = params_1[li][3];
      // Radius at which the fade begins. A beam of 0.8 with frost 0.5 fades from 0.4 out to 0.8;
      // frost 0 makes both radii equal, so the edge is hard and the division in the fade is never
      // reached.
      const float feather = (1 - frost) * beam;
      rgba_f contribution;
      for (int k = 0; k < 4; ++k) contribution[static_cast<std::size_t>(k)] = params_1[li][1] * colours[li][static_cast<std::size_t>(k)];
      // A black light is dropped before it can add its 1 to alpha.
      if (contribution[0] + contribution[1] + contribution[2] <= 0) continue;
      const float angle = params_2[li][0];
      // Turns the gobo image about the beam's axis. Rotation keeps the length, so the disc test
      // above and the distance d below agree on how far out the point is.
      const float rx = c[0] * std::cos(angle) - c[1] * std::sin(angle), ry = c[0] * std::sin(angle) + c[1] * std::cos(angle);
      const float d = std::hypot(rx, ry);
      const float u = rx * 0.5f + 0.5f, v = ry * 0.5f + 0.5f;
      // Numbers outside 1 to columns * rows leave the beam without an image instead of reading a
      // neighbouring cell.
      if (gobo >= 1 && gobo <= columns * rows) {
        const float k = gobo - 1;
        // Cells run left to right, starting in the row with the highest v. In a 2 by 2 atlas gobo
        // 1 has k = 0 and lands in column 0, row floor(3 / 2) = 1, while gobo 3 has k = 2 and
        // lands in column 0, row floor(1 / 2) = 0.
        const float cx = effect_test::cg_fmod(k, columns), cy = std::floor((columns * rows - 1 - k) / columns);
        const float gx = (cx + u) / columns, gy = (cy + v) / rows;
        // The atlas is addressed in texels, hence the factor 16, whereas the 3-D map takes 0-1
        // coordinates with frost choosing the depth.
        const rgba_f g = defocus ? map.at(gx, gy, frost) : atlas.at(gx * 16, gy * 16);
        for (int k2 = 0; k2 < 4; ++k2) contribution[static_cast<std::size_t>(k2)] *= g[static_cast<std::size_t>(k2)];
      }
      // Beyond the beam the colour is zero; between feather and beam it falls linearly. With
      // feather 0.4 and beam 0.8, a distance of 0.6 keeps 1 - 0.2 / 0.4 = 0.5.
      if (d > beam) contribution = {0, 0, 0, 0};
      else if (d > feather)
        for (float& ch : contribution) ch *= effect_test::saturatef(1 - (d - feather) / (beam - feather));
      // Set after the gobo and the fade, so neither scales alpha. A point inside the unit disc but
      // outside the beam still counts 1.
      contribution[3] = 1;
      for (int k = 0; k < 4; ++k) result[static_cast<std::size_t>(k)] += contribution[static_cast<std::size_t>(k)];
    }
    return result;
  }
};

// A light matrix, written row by row, that scales and shifts x and y and keeps w at 1. Depth
// becomes 0.5 * depth + z: the surface at 0.3 with z = 0.5 gives 0.65, inside the accepted range
// of 0 to 1.
matrix4 ortho_light(float sx, float sy, float tx, float ty, float z) {
  return {sx, 0, 0, tx, 0, sy, 0, ty, 0, 0, 0.5, z, 0, 0, 0, 1};
}

TEST_F(lighting_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("lighting shaders");
  const picture atlas(16, 16, effect_test::level_texels(random, 16 * 16));
  const volume blurred(8, 8, 4, effect_test::random_texels(random, 8 * 8 * 4));
  const picture diffuse(16, 16, effect_test::level_texels(random, 16 * 16));
  const picture normals(16, 16, effect_test::level_texels(random, 16 * 16));
  // Values up to 0.6 are multiplied by 5 in the relighting cases, giving occluder depths up to 3.
  // The light lies roughly 1.8 to 3.1 from the plane in the shadowed cases, so both lit and shaded
  // samples can occur.
  const picture shadow_map(picture_size, picture_size, effect_test::random_texels(random, picture_size * picture_size, 0.0f, 0.6f));
  const picture bumps(16, 16, effect_test::level_texels(random, 16 * 16));

  // A plain beam, a gobo from the atlas, and a bright third light beyond the count.
  lights plain_and_gobo{2,
                        2,
                        2,
                        false,
                        {1.1, 0, 0, 0.05, 0, 0.9, 0, -0.05, 0, 0, 1, 0, 0, 0, 0, 1},
                        {{0, 0.9f, 0.8f, 0.5f}, {3, 1.2f, 1.1f, 0.2f}, {0, 5, 2, 0}},
                        {{0.3f, 0, 0, 0}, {1.0f, 0, 0, 0}, {0, 0, 0, 0}},
                        {{1, 0.5f, 0.2f, 1}, {0.3f, 0.6f, 0.9f, 1}, {1, 1, 1, 1}},
                        {ortho_light(1.2f, 1.0f, 0.2f, -0.1f, 0.5f), ortho_light(0.9f, 1.1f, -0.3f, 0.2f, 0.4f),
                         ortho_light(1, 1, 0, 0, 0.5f)}};
  // Gobos blurred by frost from the 3-D map, a black light and a perspective
  // light whose cone misses part of the surface.
  lights frosted{3,
                 2,
                 2,
                 true,
                 {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                 {{2, 1, 1.3f, 0.6f}, {1, 2, 1, 0}, {4, 0.8f, 0.9f, 0.3f}},
                 {{-0.5f, 0, 0, 0}, {0, 0, 0, 0}, {0.2f, 0, 0, 0}},
                 {{0.8f, 0.8f, 0.4f, 1}, {0, 0, 0, 1}, {0.5f, 0.2f, 0.7f, 1}},
                 {ortho_light(1, 1, 0, 0, 0.5f), ortho_light(1, 1, 0, 0, 0.5f),
                  {1.5, 0, 0.2, 0, 0, 1.5, 0.1, 0, 0, 0, 0.5, 0.5, 0, 0, 0.6, 1.0}}};
  // The second texture coordinate carries the position, from -1 to 1 at depth 0.3, and is the only
  // varying the reference reads.
  const quad_varyings surface{{{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
                              {constant({0, 0, 0, 1}),
                               corners({-1, -1, 0.3f, 1}, {1, -1, 0.3f, 1}, {1, 1, 0.3f, 1}, {-1, 1, 0.3f, 1}),
                               constant({0, 0, 1, 0}), constant({0, 0, 0, 0}), constant({0, 0, 0, 0})}};
  // The lambdas inside hold l by reference, so the lights object must outlive the returned case.
  // Pass a named object, not a temporary.
  auto light_case = [&](std::string what, const lights& l) {
    reference_case c{std::move(what), &lighting_renderer_shader_source, "lighting_renderer_fp",
                     [&](program& p) { l.set(p, atlas.name(), blurred.name()); },
                     [&](int x, int y) { return l.at(atlas, blurred, quad_varyings::at(surface.tex[1], x, y)); }};
    c.draw = [&surface](int w, int h) { surface.draw(w, h); };
    c.tolerance = 1e-3f;
    return c;
  };

  // The shadow pass keeps the points whose light direction points down.
  // (Colours change linearly: a quad is drawn as two triangles.)
  const quad_varyings shadow_points{{{{0.1f, 0.2f, 0.3f, 1}, {0.9f, 0.3f, 0.3f, 1}, {0.9f, 0.9f, 0.5f, 1},
                                      {0.1f, 0.8f, 0.5f, 1}}},
                                    {constant({0, 0, 0, 1}),
                                     corners({0, -0.5f, 0, 1}, {0, 0.5f, 0, 1}, {0, 0.5f, 0, 1}, {0, -0.5f, 0, 1}),
                                     constant({0, 0, 0, 0}), constant({0, 0, 0, 0}), constant({0, 0, 0, 0})}};
  // No uniform setter is given because shadow_fp has no uniforms. The direction's y runs from -0.5
  // on one side to 0.5 on the other, so a single draw shows both kept and dropped pixels; the
  // latter are expected to stay zero.
  reference_case shadow{"shadow pass", &relighting_shader_source, "shadow_fp", nullptr, [&](int x, int y) {
                          if (quad_varyings::at(shadow_points.tex[1], x, y)[1] > 0.01f) return rgba_f{0, 0, 0, 0};
                          // The colours of opposite corners have equal sums (red 0.1 + 0.9 = 0.9 +
                          // 0.1, green 0.2 + 0.9 = 0.3 + 0.8), so interpolation over the quad
                          // matches that over two triangles. New corner colours must keep this.
                          std::array<vec4, 4> colours;
                          for (std::size_t i = 0; i < 4; ++i) colours[i] = shadow_points.colour[i];
                          return quad_varyings::at(colours, x, y);
                        }};
  shadow.draw = [&](int w, int h) { shadow_points.draw(w, h); };
  shadow.tolerance = 2e-3f;

  // Relighting a tilted plane: uv, world position, a tangent frame.
  const vec3 n0 = normalize({0.2f, 1, 0.1f});
  // The y axis crossed with n0 is (z, 0, -x) of n0, which is non-zero because n0 is tilted. The
  // tangent must come first, as the binormal is built from it.
  const vec3 t0 = normalize(cross({0, 1, 0}, n0));
  const vec3 b0 = normalize(cross(t0, n0));
  const quad_varyings plane{{{{0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0.8f},
                              {0.2f, 0.4f, 0.6f, 0.8f}}},
                            {corners({0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}),
                             corners({-1, 0, -1, 1}, {1, 0.2f, -1, 1}, {1, 0.2f, 1, 1}, {-1, 0, 1, 1}),
                             constant({n0[0], n0[1], n0[2], 0}), constant({t0[0], t0[1], t0[2], 0}),
                             constant({b0[0], b0[1], b0[2], 0})}};
  // Inputs of one relighting case. In params: diffuse weight, specular weight, exponent and
  // normal-map mix. In params_2: shadow strength, depth scale and filter radius. In params_3:
  // attenuation factor and distance exponent. A zero in shadow_ratio turns shadows off.
  struct relight {
    vec4 params, params_2, params_3;
    vec3 light, eye;
    std::array<float, 2> shadow_ratio;
  };
  // Both lambdas copy r, so the braced temporaries in the case list can be passed here, unlike the
  // lights given to light_case.
  auto relighting = [&](std::string what, relight r) {
    reference_case c{std::move(what), &relighting_shader_source, "relighting_fp",
                     [&, r](program& p) {
                       p.set_texture_parameter(0, diffuse.name());
                       p.set_parameter_2f(1, 16, 16);
                       p.set_texture_parameter(2, normals.name());
                       p.set_parameter_2f(3, 16, 16);
                       p.set_texture_parameter(4, shadow_map.name());
                       p.set_parameter_2f(5, r.shadow_ratio[0], r.shadow_ratio[1]);
                       p.set_parameter_3f(6, r.light[0], r.light[1], r.light[2]);
                       p.set_parameter_3f(7, r.eye[0], r.eye[1], r.eye[2]);
                       p.set_parameter_4f(8, r.params[0], r.params[1], r.params[2], r.params[3]);
                       p.set_parameter_4f(9, r.params_2[0], r.params_2[1], r.params_2[2], r.params_2[3]);
                       p.set_parameter_4f(10, r.params_3[0], r.params_3[1], r.params_3[2], r.params_3[3]);
                     },
                     [&, r](int x, int y) {
                       const vec4 uv = quad_varyings::at(plane.tex[0], x, y);
                       const vec3 p = xyz(quad_varyings::at(plane.tex[1], x, y));
                       vec3 n = n0;
                       // Starts from the vertex colour only to keep its alpha of 0.8; the loop
                       // below overwrites red, green and blue.
                       rgba_f result = plane.colour[0];
                       const vec3 e = normalize(sub(r.eye, p)), l = normalize(sub(r.light, p));
                       const float dist = std::sqrt(dot(sub(p, r.light), sub(p, r.light)));
                       const rgba_f dc = diffuse.at(uv[0] * 16, uv[1] * 16);
                       const rgba_f nt = normals.at(uv[0] * 16, uv[1] * 16);
                       // Normal map texels of 0 to 1 are spread to -1 to 1, then combined with the
                       // tangent, binormal and normal in that order to reach world space.
                       const vec3 nb = {nt[0] * 2 - 1, nt[1] * 2 - 1, nt[2] * 2 - 1};
                       vec3 bumped;
                       for (std::size_t k = 0; k < 3; ++k) bumped[k] = t0[k] * nb[0] + b0[k] * nb[1] + n0[k] * nb[2];
                       bumped = normalize(bumped);
                       // The blend is not normalised again, so for a mix such as 0.6 the normal
                       // can be shorter than 1, which dims both lighting terms. A mix of 0 ignores
                       // the map entirely.
                       for (std::size_t k = 0; k < 3; ++k) n[k] = effect_test::lerpf(n[k], bumped[k], r.params[3]);
                       const float lambert = dot(n, l);
                       vec3 reflected;
                       for (std::size_t k = 0; k < 3; ++k) reflected[k] = 2 * dot(l, n) * n[k] - l[k];
                       // The cosine is clamped to 0 before the power, since a negative base with a
                       // fractional exponent yields NaN.
                       const float spec =
                           effect_test::saturatef(std::pow(std::max(dot(reflected, e), 0.0f), r.params[2]));
                       for (std::size_t k = 0; k < 3; ++k) {
                         result[k] = r.params[0] * dc[k] * effect_test::saturatef(lambert);
                         // The highlight needs a surface facing the light; otherwise the
                         // reflection could shine from behind. It is tinted by the diffuse texture
                         // too.
                         if (lambert > 0) result[k] += r.params[1] * dc[k] * spec;
                         // An exponent of 0 skips the factor and the clamp as well as the falloff.
                         // With factor 1.5 and exponent 0.5, a distance of 2.25 gives 1.5 / 1.5 =
                         // 1 and leaves the brightness unchanged.
                         if (r.params_3[1] > 0)
                           result[k] = effect_test::saturatef(result[k] * r.params_3[0] / std::pow(dist, r.params_3[1]));
                       }
                       // Both map dimensions must be positive. The case with a ratio of 0 by 32
                       // gets no shadow although its strength is 0.7.
                       if (r.params_2[0] > 0 && r.shadow_ratio[0] > 0 && r.shadow_ratio[1] > 0) {
                         const float a = std::atan2(l[0], l[2]);
                         // Flattens the direction onto a disc: straight up or down gives radius 0,
                         // the horizon gives 0.99, just short of the rim.
                         const float rr = (pi / 2 - std::asin(std::abs(l[1]))) / (pi / 2) * 0.99f;
                         float cx = (std::cos(a) * rr) * 0.5f + 0.5f, cy = (std::sin(a) * rr) * 0.5f + 0.5f;
                         // The two hemispheres share the map side by side, the lower in the left
                         // half and the upper in the right. This must match where shadow_vp places
                         // its points, as tested further down.
                         cx *= 0.5f;
                         if (l[1] >= 0) cx += 0.5f;
                         cx *= r.shadow_ratio[0];
                         cy *= r.shadow_ratio[1];
                         // Only whole steps count: a radius of 1.6 becomes 1, hence 3 by 3
                         // samples.
                         const float s = std::floor(r.params_2[2]);
                         // Strength is spread evenly over the samples. At 0.7 with nine samples
                         // each blocked one takes about 0.078, and with all nine blocked 0.3 of
                         // the light remains.
                         const float share = r.params_2[0] / ((2 * s + 1) * (2 * s + 1));
                         float lit = 1;
                         for (float j = -s; j <= s; j += 1)
                           for (float i = -s; i <= s; i += 1) {
                             const float depth = shadow_map.at(cx + i, cy + j)[0] * r.params_2[1];
                             // The 0.001 offset stops a surface from shading itself through
                             // rounding, and a depth close to zero counts as no occluder.
                             if (dist > depth + 0.001f && depth > 0.00001f) lit -= share;
                           }
                         for (std::size_t k = 0; k < 3; ++k) result[k] *= lit;
                       }
                       return result;
                     }};
    c.draw = [&plane](int w, int h) { plane.draw(w, h); };
    c.tolerance = 2e-3f;
    c.border_margin = 0.02f;
    return c;
  };

  // The bump-mapped curtain: uv and position over 0-1, normal +z.
  const quad_varyings curtain{{{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
                              {corners({0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}),
                               corners({0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}),
                               constant({0, 0, 1, 0}), constant({0, 0, 0, 0}), constant({0, 0, 0, 0})}};
  const vec3 light_colour{0.9f, 0.8f, 0.7f}, light_position{0.2f, 0.7f, 0.8f}, ke{0.05f, 0.05f, 0.1f},
      ka{0.2f, 0.3f, 0.2f}, kd{0.6f, 0.5f, 0.4f}, ks{0.4f, 0.4f, 0.5f};
  const float shininess = 12, bump_power = 0.8f;
  reference_case bump{"bump-mapped curtain", &bump_map_shader_source, "bump_map_fragment",
                      [&](program& p) {
                        p.set_texture_parameter(0, diffuse.name());
                        p.set_texture_parameter(1, bumps.name());
                        p.set_parameter_2f(2, 16, 16);
                        p.set_parameter_2f(3, 16, 16);
                        p.set_parameter_3f(4, 5, 5, 5);  // overridden by 0.7
                        p.set_parameter_3f(5, light_colour[0], light_colour[1], light_colour[2]);
                        p.set_parameter_3f(6, light_position[0], light_position[1], light_position[2]);
                        p.set_parameter_3f(7, 9, 9, 9);  // overridden by (0.5, 0.5, 1)
                        p.set_parameter_3f(8, ke[0], ke[1], ke[2]);
                        p.set_parameter_3f(9, ka[0], ka[1], ka[2]);
                        p.set_parameter_3f(10, kd[0], kd[1], kd[2]);
                        p.set_parameter_3f(11, ks[0], ks[1], ks[2]);
                        p.set_parameter_2f(12, shininess, bump_power);
                      },
                      [&](int x, int y) {
                        const vec4 uv = quad_varyings::at(curtain.tex[0], x, y);
                        const vec3 position = xyz(quad_varyings::at(curtain.tex[1], x, y));
                        const rgba_f t = diffuse.at(uv[0] * 16, uv[1] * 16);
                        rgba_f b = bumps.at(uv[0] * 16, uv[1] * 16);
                        // Only x and y are centred. The third channel is left as it is because it
                        // scales the highlight at the end instead of shaping the normal.
                        b[0] -= 0.5f;
                        b[1] -= 0.5f;
                        // With z fixed at 1, a texel of (0.75, 0.5) gives (0.25 * 0.8, 0, 1)
                        // before normalising. A larger bump_power therefore tilts the normal
                        // further.
                        const vec3 n = normalize({b[0] * bump_power, b[1] * bump_power, 1});
                        const vec3 l = normalize(sub(light_position, position));
                        const float lambert = std::max(dot(n, l), 0.0f);
                        const vec3 to_eye = normalize(sub({0.5f, 0.5f, 1}, position));
                        const vec3 h = normalize({l[0] + to_eye[0], l[1] + to_eye[1], l[2] + to_eye[2]});
                        // A surface turned away from the light gets no highlight, even where the
                        // half vector still lines up with the normal.
                        const float spec = lambert <= 0 ? 0.0f : std::pow(std::max(dot(n, h), 0.0f), shininess);
                        rgba_f out{0, 0, 0, 1};
                        // The diffuse texture tints the emissive, ambient and diffuse terms but
                        // not the highlight, which depends on the third bump channel instead.
                        for (std::size_t k = 0; k < 3; ++k)
                          out[k] = t[k] * (ke[k] + ka[k] * 0.7f + kd[k] * light_colour[k] * lambert) +
                                   ks[k] * light_colour[k] * spec * b[2];
                        return out;
                      }};
  bump.draw = [&](int w, int h) { curtain.draw(w, h); };
  bump.tolerance = 2e-3f;

  // The plain beam and gobo case must stay first, since cases[0] is drawn again below for the
  // comparison with three lights.
  const std::vector<reference_case> cases = {
      light_case("plain beam and an atlas gobo; the third light is beyond the count", plain_and_gobo),
      light_case("frosted gobos, a black light, a perspective cone", frosted),
      shadow,
      relighting("relighting with soft shadows and attenuation",
                 {{0.8f, 0.5f, 8, 0.6f}, {0.7f, 5, 1, 0}, {1.5f, 0.5f, 0, 0}, {0.3f, 2.0f, 1.0f}, {0, 0, 3}, {32, 32}}),
      relighting("relighting with a fractional filter radius: its whole part",
                 {{0.8f, 0.5f, 8, 0.6f}, {0.9f, 5, 1.6f, 0}, {1.5f, 0.5f, 0, 0}, {0.3f, 2.0f, 1.0f}, {0, 0, 3}, {32, 32}}),
      relighting("relighting without shadows (map picture_size 0)",
                 {{0.9f, 0.3f, 4, 0.0f}, {0.7f, 5, 1, 0}, {1, 0, 0, 0}, {-0.5f, 1.5f, 0.5f}, {0.5f, 1, 2}, {0, 32}}),
      bump,
  };
  for (const reference_case& c : cases) effect_test::expect_reference(c);

  // Lights beyond the count add nothing: the third light of the first set
  // would light every pixel white.
  lights counted = plain_and_gobo;
  // The third light has intensity 5, a white colour, no gobo and a hard beam radius of 2, wider
  // than the unit disc. Where it lands it adds 5 to each colour channel.
  counted.count = 3;
  const std::vector<rgba_f> two = effect_test::draw_case(cases[0]);
  reference_case three_lights = light_case("three lights", counted);
  const std::vector<rgba_f> three = effect_test::draw_case(three_lights);
  // Pixels are stored row by row, so this reads column 16 of row 16. A rise in red of more than 1
  // shows that the extra light counts once count is 3.
  EXPECT_GT(three[static_cast<std::size_t>(16 * picture_size + 16)][0], two[static_cast<std::size_t>(16 * picture_size + 16)][0] + 1);
  // A gobo index of 0 or above the atlas draws the plain beam.
  lights plain = plain_and_gobo, beyond = plain_and_gobo;
  plain.params_1[1][0] = 0;
  // The atlas has 2 * 2 = 4 cells, so 5 is the first number past its end. Both pictures take the
  // path without a gobo, which is why they are compared for exact equality.
  beyond.params_1[1][0] = 5;
  EXPECT_EQ(effect_test::draw_case(light_case("gobo 0", plain)), effect_test::draw_case(light_case("gobo 5", beyond)));
}

// Vertex entries: one point each, its place and its varyings.
TEST_F(lighting_shaders_test, vertex_entries_place_points_and_pass_varyings) {
  using effect_test::draw_point;
  // The uv points at the centre of pixel (10, 21), so the drawn point falls clearly within one
  // pixel. The normal (0, 0.6, 0.8) already has length 1 and is expected back unchanged.
  const vertex_attributes a{{0.2f, -0.4f, 0.7f, 1}, {0, 0.6f, 0.8f}, {10.5f / picture_size, 21.5f / picture_size}, {0.3f, 0.6f, 0.9f, 1}};
  const int at_uv = 21 * picture_size + 10;
  auto pixel = [](const std::vector<rgba_f>& pixels, int i) { return pixels[static_cast<std::size_t>(i)]; };
  auto near = [](const rgba_f& got, const rgba_f& want, const char* what) {
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-4f) << what << " channel " << k;
  };

  // The lighting renderer: at uv, colour (uv, 1, 1), model position, normal.
  const auto renderer = [&](const char* capture) {
    // No uniforms are set: the expected place and varyings follow from the point's attributes
    // alone. Each call draws the point anew and returns the one varying named by capture.
    return draw_point(lighting_renderer_shader_source, "lighting_renderer_vp", nullptr, a, capture);
  };
  near(pixel(renderer("capture_color"), at_uv), {a.uv[0], a.uv[1], 1, 1}, "renderer colour");
  near(pixel(renderer("capture_tex_0"), at_uv), {a.uv[0], a.uv[1], 0, 1}, "renderer uv");
  near(pixel(renderer("capture_tex_1"), at_uv), {0.2f, -0.4f, 0.7f, 1}, "renderer position");
  near(pixel(renderer("capture_tex_2"), at_uv), {0, 0.6f, 0.8f, 0}, "renderer normal");

  // Relighting: at uv, world position through object_trans, the tangent frame.
  const matrix4 object_trans{1, 0, 0, 0.5, 0, 2, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1};
  // Used as the normal matrix, so that only the flip can change the normal while object_trans
  // moves the position.
  const matrix4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (float flip : {0.0f, 1.0f}) {
    const auto relight = [&](const char* capture) {
      return draw_point(relighting_shader_source, "relighting_vp",
                        [&](gl::cg::vertex_program& p) {
                          p.set_matrix_parameter(0, object_trans.data());
                          p.set_matrix_parameter(1, identity.data());
                          p.set_parameter_4f(2, flip, 0, 0, 0);
                        },
                        a, capture);
    };
    // A flip of 1 reverses the normal before the frame is built. The tangent then goes from (1, 0,
    // 0) to (-1, 0, 0), while the binormal stays (0, -0.8, 0.6) because both of its factors change
    // sign.
    const vec3 n = flip > 0.5f ? vec3{0, -0.6f, -0.8f} : vec3{0, 0.6f, 0.8f};
    const vec3 t = normalize(cross({0, 1, 0}, n));
    const vec3 b = normalize(cross(t, n));
    near(pixel(relight("capture_color"), at_uv), a.colour, "relighting colour");
    // The attribute position moved by object_trans: 0.2 + 0.5, -0.4 * 2 and 0.7 - 1.
    near(pixel(relight("capture_tex_1"), at_uv), {0.7f, -0.8f, -0.3f, 1}, "relighting position");
    near(pixel(relight("capture_tex_2"), at_uv), {n[0], n[1], n[2], 0}, "relighting normal");
    near(pixel(relight("capture_tex_3"), at_uv), {t[0], t[1], t[2], 0}, "relighting tangent");
    near(pixel(relight("capture_tex_4"), at_uv), {b[0], b[1], b[2], 0}, "relighting binormal");
  }
  // A normal along y has no tangent with the y axis: the z axis gives it.
  {
    vertex_attributes up = a;
    // The usual cross product with the y axis would be zero here and could not be normalised. The
    // sign of the expected +x fixes the order of the replacement: y cross z gives +x, z cross y
    // would give -x.
    up.normal = {0, 1, 0};
    const std::vector<rgba_f> tangent =
        draw_point(relighting_shader_source, "relighting_vp",
                   [&](gl::cg::vertex_program& p) {
                     p.set_matrix_parameter(0, identity.data());
                     p.set_matrix_parameter(1, identity.data());
                     p.set_parameter_4f(2, 0, 0, 0, 0);
                   },
                   up, "capture_tex_3");
    near(pixel(tangent, at_uv), {1, 0, 0, 0}, "tangent of an upward normal");
  }

  // The shadow map: each hemisphere on its half, depth = distance / factor;
  // a light above the point for the upper, below it for the lower.
  for (float upper : {1.0f, 0.0f}) {
    // The point lies at y = -0.4, so 1.5 puts the light above it and -1.5 below, matching the
    // hemisphere chosen by upper.
    const vec3 light{0.1f, upper > 0.5f ? 1.5f : -1.5f, 0.3f};
    const auto shadow = [&](const char* capture) {
      return draw_point(relighting_shader_source, "shadow_vp",
                        [&](gl::cg::vertex_program& p) {
                          p.set_parameter_3f(0, light[0], light[1], light[2]);
                          p.set_matrix_parameter(1, identity.data());
                          p.set_parameter_4f(2, upper, 10, 0, 0);
                        },
                        a, capture);
    };
    vec3 l = normalize(sub(light, xyz(a.position)));
    const float angle = std::atan2(l[0], l[2]);
    // Mirrors the lower hemisphere so that asin receives a positive height and both halves use the
    // same radius formula. The direction check at the end relies on this mirrored value too.
    if (upper < 0.5f) l[1] = -l[1];
    const float r = (pi / 2 - std::asin(l[1])) / (pi / 2) * 0.99f;
    const float dist = std::sqrt(dot(sub(xyz(a.position), light), sub(xyz(a.position), light)));
    // In clip space each disc is half as wide as it is tall and is centred at x = 0.5 or -0.5.
    // That yields the right half of the map for the upper hemisphere, where the relighting lookup
    // expects it.
    const float x = std::cos(angle) * r * 0.5f + (upper > 0.5f ? 0.5f : -0.5f), y = std::sin(angle) * r;
    const std::vector<rgba_f> colour = shadow("capture_color");
    const int written = effect_test::written_pixel(colour);
    // Stops the test when nothing was drawn, because a negative index would be used to read the
    // pixels below.
    ASSERT_GE(written, 0) << "shadow point not drawn";
    EXPECT_NEAR(static_cast<float>(written % picture_size) + 0.5f, (x + 1) / 2 * picture_size, 1.0f) << upper;
    EXPECT_NEAR(static_cast<float>(written / picture_size) + 0.5f, (y + 1) / 2 * picture_size, 1.0f) << upper;
    near(pixel(colour, written), {dist / 10, dist / 10, dist / 10, 1}, "shadow depth");
    // The direction from light to point, with y mirrored for the lower half. Its y is negative in
    // both passes, so shadow_fp, which drops positive y, keeps the point.
    near(pixel(shadow("capture_tex_1"), written), {-l[0], -l[1], -l[2], 1}, "shadow direction");
  }

  // The curtain's square: its 0-1 position fills the target.
  const vertex_attributes square{{10.5f / picture_size, 21.5f / picture_size, 0, 1}, {0, 0, 1}, {0.25f, 0.75f}, {0.5f, 0.4f, 0.3f, 1}};
  const auto curtain = [&](const char* capture) {
    return draw_point(bump_map_shader_source, "bump_map_vertex", nullptr, square, capture);
  };
  // The uv differs from the position on purpose of the check: a shader that placed the point by uv
  // would miss the pixel at at_uv, and one that swapped the two varyings would fail here.
  near(pixel(curtain("capture_tex_0"), at_uv), {0.25f, 0.75f, 0, 1}, "curtain uv");
  near(pixel(curtain("capture_tex_1"), at_uv), square.position, "curtain position");
  near(pixel(curtain("capture_tex_2"), at_uv), {0, 0, 1, 0}, "curtain normal");
  near(pixel(curtain("capture_color"), at_uv), square.colour, "curtain colour");
}

}  // namespace
}  // namespace oxel::media::fx
