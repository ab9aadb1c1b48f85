/*
 * Runs the Cg entry points of the scene shading source on small targets and compares their pixels
 * with the same formulas written in C++. Fragment cases draw one shared wall quad, whose
 * interpolated varyings also feed the C++ side, so both compute from the same texture coordinates,
 * normals and positions. The projection study packs its projectors into two lookup textures, binds
 * them with the remaining uniforms, and recomputes each pixel from the unpacked values; the
 * textures have to be built before binding. Further tests draw single pixels or points with
 * hand-picked numbers to pin down falloff, fades, shadow ramps and vertex placement.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "oxel/sg/scene_shading_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::scene_shading_shader_checks {
namespace {

namespace et = media::fx::effect_test;
using et::constant;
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
constexpr uniform_type s3 = uniform_type::sampler_3d;
constexpr uniform_type f1 = uniform_type::float1;
constexpr uniform_type f2 = uniform_type::float2;
constexpr uniform_type f3 = uniform_type::float3;
constexpr uniform_type f4 = uniform_type::float4;
constexpr uniform_type m4 = uniform_type::float4x4;
constexpr uniform_type array = uniform_type::array;

// The text as the renderer compiles it: with the projector count in place.
const std::string& shading_text() {
  // Substitution runs before every use, so no test depends on another having prepared the text.
  // The reference returned is to the shared source string, which is why callers may keep its
  // address.
  sg::substitute_projector_count();
  return sg::scene_shading_shader_source;
}

class scene_shading_shaders_test : public et::effect_shader_test {};

TEST_F(scene_shading_shaders_test, entries_list_their_uniforms_in_order) {
  const std::string* t = &shading_text();
  const auto vertex = platform::cg::profile::vertex;
  // The position of a uniform in its row is the index that the other tests pass to the
  // set_parameter calls, so reordering a shader's uniforms breaks those calls as well as this
  // table.
  const std::vector<et::contract_row> rows = {
      {t, "tex_coord_fp", {}},
      {t, "depth_gl_vp", {{"mvp", m4}, {"object", m4}, {"params", f3}}, vertex},
      {t, "depth_gl_fp", {{"mvp", m4}, {"params", f4}}},
      {t, "shading_gl_vp", {{"mvp", m4}, {"object", m4}}, vertex},
      {t, "shadow_gl_vp", {{"mvp", m4}, {"object", m4}, {"params", f4}}, vertex},
      {t,
       "shading_gl_fp",
       {{"camera_center", f3},
        {"ambient_color", f3},
        {"diffuse_color", f3},
        {"specular_color", f4},
        {"light_pos", array},
        {"light_color", array},
        {"light_params", f4},
        {"object_params", f4}}},
      {t, "led_gl_fp", {{"video_tex", rect}, {"video_tex_params", f3}, {"processor_param", f4}, {"cam_center", f3}}},
      {t,
       "light_beam_fp",
       {{"eye_center", f3},
        {"PJ_center", f4},
        {"light_params", f4},
        {"pj0_mvp", m4},
        {"pj0_depth_map", s3},
        {"shadow_params", f4},
        {"anim_params", f4}}},
      {t,
       "single_pass_fp",
       {{"cam_center", f3},
        {"pj_depth_map_3d", s3},
        {"pj_pov_tex", rect},
        {"pj_params_tex", rect},
        {"video_tex", rect},
        {"video_tex_params", f3},
        {"global_params", f4},
        {"study_params", f4},
        {"ambient_color", f3},
        {"diffuse_color", f3},
        {"specular_color", f4},
        {"blend_params", f4},
        {"uv_resize_params", f4}}},
      {t, "texture_rendering_vp", {{"projection", m4}, {"modelview", m4}}, vertex},
      {t, "color_invert_fp", {{"alpha", f1}, {"texture_size", f2}, {"texture", rect}}},
  };
  for (const et::contract_row& row : rows) et::expect_contract(row);
  // A leftover placeholder would mean the substitution missed an occurrence.
  EXPECT_EQ(sg::scene_shading_shader_source.find("MAX_NUM_PJ"), std::string::npos);
}

// The fragments' varyings: texture coordinates, normal (TEXCOORD3) and
// world position (TEXCOORD4), each affine over the target.
struct surface {
  quad_varyings q;
  struct point {
    std::array<float, 2> t;
    vec3 normal, position;
    rgba_f colour;
  };
  // Evaluates the quad's corner values at one pixel, giving the reference formulas the inputs the
  // fragment program receives there. The normal comes back as interpolated, not normalised;
  // callers do that themselves.
  point at(int x, int y) const {
    const vec4 t = quad_varyings::at(q.tex[0], x, y);
    std::array<vec4, 4> c;
    for (std::size_t i = 0; i < 4; ++i) c[i] = q.colour[i];
    return {{t[0], t[1]}, et::xyz(quad_varyings::at(q.tex[3], x, y)), et::xyz(quad_varyings::at(q.tex[4], x, y)),
            quad_varyings::at(c, x, y)};
  }
};
// A wall facing +z (slightly tilted) from -1 to 1, texture coordinates 0 to 1.
const surface wall{{{{{0.9f, 0.8f, 0.7f, 0.6f}, {0.9f, 0.8f, 0.7f, 0.6f}, {0.9f, 0.8f, 0.7f, 0.6f}, {0.9f, 0.8f, 0.7f, 0.6f}}},
                    {corners({0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}), constant({0, 0, 0, 0}),
                     constant({0, 0, 0, 0}), constant({0.1f, 0.05f, 1, 0}),
                     corners({-1, -1, 0, 1}, {1, -1, 0.2f, 1}, {1, 1, 0.4f, 1}, {-1, 1, 0.2f, 1})}}};

vec3 normalized(const vec3& v) { return et::normalize(v); }
float length(const vec3& v) { return std::sqrt(et::dot(v, v)); }
float saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Takes the hue in degrees. Saturation below 0.001 gives plain grey, and a hue that rounds to 360
// or more wraps to 0: 359.6 becomes red at 0 rather than falling outside the last sector.
std::array<float, 3> hsv_2_rgb(float h, float s, float v) {
  if (s < 0.001f) return {v, v, v};
  if (std::floor(h + 0.5f) >= 360) h = 0;
  return et::hsv_2_rgb_fraction(h, s, v);
}

// Value noise: each corner of the unit cell around p gets a pseudo-random value from its integer
// coordinates, and the eight values are blended along x, then y, then z. The last line maps the
// result from -1..1 to 0..1.
float noise2(vec3 p) {
  const vec3 i{std::floor(p[0]), std::floor(p[1]), std::floor(p[2])};
  const float base = i[0] + 57 * i[1] + 21 * i[2];
  // Corner numbers step by 1 in x, 57 in y and 21 in z, so 78 is the corner one step along both y
  // and z. The x neighbours are added when hashing.
  std::array<float, 4> a{base, base + 57, base + 21, base + 78};
  vec3 f;
  // Cosine easing in place of the raw fraction: 0 stays 0, 0.5 stays 0.5, 1 stays 1, and the slope
  // is zero at both ends, so neighbouring cells join smoothly.
  for (std::size_t k = 0; k < 3; ++k) f[k] = 0.5f - 0.5f * std::cos((p[k] - i[k]) * 3.14159265f);
  for (float& v : a) v = et::lerpf(std::sin(std::cos(v) * v), std::sin(std::cos(1 + v) * (1 + v)), f[0]);
  const float x = et::lerpf(a[0], a[1], f[1]), y = et::lerpf(a[2], a[3], f[1]);
  return et::lerpf(x, y, f[2]) / 2 + 0.5f;
}

// One projector of the study and its rows of the two tables.
struct study_projector {
  // Row-major, and applied to column vectors. It has to agree with position: the pose decides
  // where a point lands in the image, while position gives the light direction and distance.
  row_matrix pose;
  vec3 position;
  bool depth_valid = false;
  // The channel is truncated to an index when blend weights are summed, so 0.5 means channel 0 and
  // 1.5 channel 1. The layer is a whole slice number of the depth volume.
  float channel = 0.5f, layer = 0;
  float fov = 40, aspect = 1.5f, power = 2000, intensity = 1;
  float colourise = 0, video_mix = 0, depth_offset = 0.05f;
  // Grid cells across and down, line sharpness, and strength; a strength of 0 turns the grid off.
  std::array<float, 4> portal{0, 0, 0, 0};
  rgba_f colour{1, 1, 1, 0};  // w: moving light
};

// A pose looking down -z from (0, 0, r): clip x, y = s x / (r - z), z held at `depth`.
row_matrix pose_from(float s, float cx, float cy, float r, float depth) {
  // The last row makes w = r - z, so a point at z = 0 seen from r = 2 has w = 2. With s = 0.5 and
  // no offset, x = 1 lands at clip x 0.5 / 2 = 0.25.
  return {s, 0, 0, -s * cx, 0, s, 0, -s * cy, 0, 0, 0, depth, 0, 0, -1, r};
}

// Scene settings shared by all projectors, together with both sides of the comparison: set() feeds
// the shader and at() computes what it should return.
struct study {
  std::vector<study_projector> projectors;
  const picture* video = nullptr;
  const et::volume* depth = nullptr;
  vec3 eye{0.3f, -0.2f, 6};
  // Projector count; chart mode (above 0.5 draws the heat chart, above 1.5 also scales illuminance
  // by the cosine of incidence); shadows on; blending allowed.
  vec4 global{0, 0, 0, 0};
  // The illuminance below which the chart darkens, then the illuminance that counts as full
  // brightness. The second is a divisor and must not be 0.
  vec4 study_params{100, 800, 0, 0};
  vec3 ambient{0.2f, 0.2f, 0.2f}, diffuse{0.9f, 0.8f, 1};
  vec4 specular{0.3f, 0.2f, 0.1f, 4};
  // Blending on; share of the strongest weight subtracted from every weight; weight by incidence
  // angle; gain on the normalised weight.
  vec4 blend{0, 0, 0, 1};
  // Scale in x and y, then shift in x and y. If either scale is 0 the picture is used at its
  // natural size.
  vec4 uv_resize{0, 0, 0, 0};
  // Null until make_tables() runs, and set() dereferences both. Copying a study afterwards shares
  // the textures, so a changed copy needs its own make_tables() call.
  std::shared_ptr<picture> poses, params;

  // Also sets the projector count of global_params.
  void make_tables() {
    const int n = static_cast<int>(projectors.size());
    global[0] = static_cast<float>(n);
    std::vector<rgba_f> pose_texels, param_texels;
    for (const study_projector& p : projectors) {
      // One table row per projector and one texel per matrix row, so the pose table is four texels
      // wide.
      for (int r = 0; r < 4; ++r)
        pose_texels.push_back({static_cast<float>(p.pose[static_cast<std::size_t>(r * 4)]),
                               static_cast<float>(p.pose[static_cast<std::size_t>(r * 4 + 1)]),
                               static_cast<float>(p.pose[static_cast<std::size_t>(r * 4 + 2)]),
                               static_cast<float>(p.pose[static_cast<std::size_t>(r * 4 + 3)])});
      // Six texels per projector, in the order the shader reads them. A new field has to go into a
      // free slot or widen the row in both resize and picture below.
      param_texels.push_back({p.position[0], p.position[1], p.position[2], p.depth_valid ? 1.0f : 0.0f});
      param_texels.push_back({p.channel, 0, 0, p.layer});
      param_texels.push_back({p.fov, p.aspect, p.power, p.intensity});
      param_texels.push_back({0, p.colourise, p.video_mix, p.depth_offset});
      param_texels.push_back({p.portal[0], p.portal[1], p.portal[2], p.portal[3]});
      param_texels.push_back(p.colour);
    }
    // With no projectors the tables still get one row of zero texels, as a texture cannot usefully
    // have zero height.
    const int rows = std::max(n, 1);
    pose_texels.resize(static_cast<std::size_t>(4 * rows));
    param_texels.resize(static_cast<std::size_t>(6 * rows));
    poses = std::make_shared<picture>(4, rows, pose_texels);
    params = std::make_shared<picture>(6, rows, param_texels);
  }
  void set(program& p) const {
    p.set_parameter_3f(0, eye[0], eye[1], eye[2]);
    // Without a volume the sampler stays unbound. The reference reads depth only when shadows are
    // on and the projector is marked valid, so a study that sets both must supply one.
    if (depth) p.set_texture_parameter(1, depth->name());
    p.set_texture_parameter(2, poses->name());
    p.set_texture_parameter(3, params->name());
    if (video) {
      p.set_texture_parameter(4, video->name());
      p.set_parameter_3f(5, static_cast<float>(video->width()), static_cast<float>(video->height()), 1);
    } else {
      // A zero size with a zero third component stands for no picture; the reference then keeps
      // the video colour black.
      p.set_parameter_3f(5, 0, 0, 0);
    }
    p.set_parameter_4f(6, global[0], global[1], global[2], global[3]);
    p.set_parameter_4f(7, study_params[0], study_params[1], study_params[2], study_params[3]);
    p.set_parameter_3f(8, ambient[0], ambient[1], ambient[2]);
    p.set_parameter_3f(9, diffuse[0], diffuse[1], diffuse[2]);
    p.set_parameter_4f(10, specular[0], specular[1], specular[2], specular[3]);
    p.set_parameter_4f(11, blend[0], blend[1], blend[2], blend[3]);
    p.set_parameter_4f(12, uv_resize[0], uv_resize[1], uv_resize[2], uv_resize[3]);
  }

  // Computes one pixel in stages: fetch the video colour, weigh the projectors if blending, add up
  // each projector's light, then optionally replace the sum by the heat chart.
  rgba_f at(const surface::point& f) const {
    const vec3 x = f.position;
    const vec3 n = normalized(f.normal);
    const int count = static_cast<int>(projectors.size());
    // Wraps coordinates to one tile, so 1.25 reads the same place as 0.25.
    std::array<float, 2> t{et::cg_fmod(f.t[0], 1), et::cg_fmod(f.t[1], 1)};
    vec3 v{0, 0, 0};
    if (video) {
      const float w = static_cast<float>(video->width()), h = static_cast<float>(video->height());
      std::array<float, 2> c{t[0] * w, t[1] * h};
      // Scales about the picture's centre and then shifts. With scale 0.5, shift 0.1 and width 16,
      // t = 0.5 reads column 6.4, while t = 0 gives -9.6, outside the picture.
      if (uv_resize[0] != 0 && uv_resize[1] != 0)
        c = {((t[0] - 0.5f) / uv_resize[0] + 0.5f - uv_resize[2]) * w,
             ((t[1] - 0.5f) / uv_resize[1] + 0.5f - uv_resize[3]) * h};
      // Outside the picture v stays black instead of repeating the edge texels.
      if (c[0] >= 0 && c[1] >= 0 && c[0] < w && c[1] < h) v = et::xyz(video->at(c[0], c[1]));
    }
    vec3 out{0, 0, 0};
    float total = 0;
    const vec3 eye_dir = normalized(et::sub(eye, x));
    // Blending needs both the study's own switch and the global one.
    const bool blending = blend[0] * global[3] > 0.5f;
    std::vector<float> b(static_cast<std::size_t>(count), 0.0f);
    // One sum per channel; a truncated channel number must stay below 16.
    std::array<float, 16> sums{};
    if (blending) {
      float largest = 0;
      for (int i = 0; i < count; ++i) {
        const study_projector& p = projectors[static_cast<std::size_t>(i)];
        vec4 q = et::multiply(p.pose, {x[0], x[1], x[2], 1});
        // Here z is divided by w as well, for the volume test below. The shading loop divides only
        // x and y and keeps z undivided for the depth comparison.
        for (std::size_t k = 0; k < 3; ++k) q[k] /= q[3];
        float& bi = b[static_cast<std::size_t>(i)];
        if (q[2] > 0 && q[2] < 1 && q[0] > -1 && q[0] < 1 && q[1] > -1 && q[1] < 1) {
          // The weight is the distance to the nearest image edge: 1 in the centre, 0 on the
          // border. A point at (0.8, 0.3) gets min(0.2, 0.7) = 0.2.
          bi = std::min(1 - std::abs(q[0]), 1 - std::abs(q[1]));
          if (blend[2] > 0.5f) bi *= et::dot(n, normalized(et::sub(p.position, x)));
        }
        largest = std::max(largest, bi);
      }
      // A second pass, because the subtraction needs the largest weight over all projectors. With
      // weights 0.8 and 0.2 and a share of 0.3, 0.24 is taken off: 0.56 remains of the first and
      // nothing of the second.
      for (int i = 0; i < count; ++i) {
        const study_projector& p = projectors[static_cast<std::size_t>(i)];
        float& bi = b[static_cast<std::size_t>(i)];
        bi = saturate(bi - largest * blend[1]) * p.intensity;
        sums[static_cast<std::size_t>(p.channel)] += bi;
      }
    }
    for (int a = 0; a < count; ++a) {
      const study_projector& p = projectors[static_cast<std::size_t>(a)];
      // A projector without weight is skipped before shading. This also keeps the later division
      // by the channel sum away from an empty channel.
      if (blending && b[static_cast<std::size_t>(a)] <= 0) continue;
      vec4 q = et::multiply(p.pose, {x[0], x[1], x[2], 1});
      q[0] /= q[3];
      q[1] /= q[3];
      // Without blending only x and y are tested here; points with z at or below 0 are rejected
      // further down.
      if (!blending && !(q[0] > -1 && q[0] < 1 && q[1] > -1 && q[1] < 1)) continue;
      float attenuation = 1;
      if (p.colour[3] > 0.5f) {
        // A round spot inside the square image. The squared radius is compared, so the fade begins
        // at a radius of about 0.84, not 0.7.
        const float r2 = q[0] * q[0] + q[1] * q[1];
        if (r2 > 1) attenuation = 0;
        else if (r2 > 0.7f) attenuation = (1 - r2) / (1 - 0.7f);
      }
      q[0] = q[0] * 0.5f + 0.5f;
      q[1] = q[1] * 0.5f + 0.5f;
      float lit = 1;
      if (global[2] > 0.5f && p.depth_valid) {
        // Division by 100 puts z on the scale that depth_gl_fp writes. The offset o is both the
        // bias and the width of the ramp, so it must not be 0.
        const float z = q[2] / 100, o = p.depth_offset;
        lit = 0;
        // Averages nine taps one texel apart on a 512-wide map, which softens shadow edges in
        // steps of a ninth.
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            // The half added to the layer hits the middle of the slice: layer 1 of 2 reads at
            // 0.75, clear of the neighbouring slice.
            const float d = depth->at(q[0] + static_cast<float>(i) / 512, q[1] + static_cast<float>(j) / 512,
                                      (p.layer + 0.5f) / static_cast<float>(count))[0];
            lit += 1 - saturate((z - (d + o)) / o);
          }
        lit /= 9;
      }
      // Rejects points behind the projector or in full shadow, before they can add to the colour
      // or to the illuminance total.
      if (!(q[2] > 0 && lit > 0)) continue;
      const vec3 l = normalized(et::sub(p.position, x));
      const float d = et::dot(n, l);
      vec3 colour;
      // Mixes the projector's flat colour with the video, which may itself be tinted. With video
      // 0.5, colour 0.4, tint 0.5 and mix 0.6, the tinted video is 0.35 and the result 0.37.
      for (std::size_t k = 0; k < 3; ++k)
        colour[k] = et::lerpf(p.colour[k], et::lerpf(v[k], v[k] * p.colour[k], p.colourise), p.video_mix);
      const float power = p.power * p.intensity;
      // With practically no power the colour is left unscaled and nothing is added to the total,
      // so the heat chart sees no light from this projector.
      if (power > 0.001f) {
        const float r = length(et::sub(p.position, x));
        // h is the height of the image at distance r, and h times aspect its width, so lux is the
        // power spread over the image area. At r = 2 and 40 degrees h is about 1.456; power 5000
        // at aspect 1.5 gives about 1573.
        const float h = 2 * r * std::tan(p.fov * 3.1416f / 180 / 2);
        float lux = power / (h * p.aspect * h);
        if (global[1] > 1.5f) lux *= d;
        // Dividing by the channel sum shares the light among overlapping projectors of one
        // channel; other channels do not affect it.
        if (blending)
          lux *= saturate(blend[3] * b[static_cast<std::size_t>(a)] / sums[static_cast<std::size_t>(p.channel)]);
        for (float& c : colour) c *= saturate(lux / study_params[1]);
        // The total takes the unclamped illuminance, so the chart can add up projectors that each
        // already saturate the colour.
        total += lux * lit;
      }
      // Clamps each projector separately; the sum over projectors may still exceed 1. Intensity
      // counts here and in the power, so below the clamp 0.7 scales the light by 0.49.
      for (float& c : colour) c = saturate(c * p.intensity * lit);
      if (p.portal[3] > 0) {
        const float r_p = length(et::sub(p.position, x)), r_c = length(et::sub(eye, x));
        // Compares cell size with viewing distance so that the grid fades as the eye moves away.
        // With 3 cells, the projector 4 away and the eye 2 away, the ratio is 0.01 / (4 / 3) =
        // 0.0075, almost full strength.
        std::array<float, 2> fr{(r_c / 200) / (r_p / p.portal[0]), (r_c / 200) / (r_p / p.portal[1])};
        // The first entry now holds the larger ratio, and it alone drives the fade below.
        fr[0] = std::max(fr[0], fr[1]);
        if (fr[0] < 1 && fr[1] < 1) {
          // Each cosine runs one period per cell and peaks at the cell borders, where e falls to 0
          // and draws a dark line. A higher exponent narrows the lines.
          const float gx = std::cos(q[0] * p.portal[0] * 3.1416f * 2) / 2 + 0.5f;
          const float gy = std::cos(q[1] * p.portal[1] * 3.1416f * 2) / 2 + 0.5f;
          const float e = 1 - std::pow(std::max(gx, gy), p.portal[2] * 10);
          for (float& c : colour) c *= et::lerpf(1, e, p.portal[3] * (1 - fr[0]));
        }
      }
      // The absolute values light a surface from either side, whichever way its normal points.
      const float nl = saturate(std::abs(d)), ne = std::pow(saturate(std::abs(et::dot(n, eye_dir))), specular[3]);
      // The spot fade scales only the colour added here, not the illuminance total or the clamped
      // value before it.
      for (std::size_t k = 0; k < 3; ++k) out[k] += colour[k] * (nl * diffuse[k] + ne * specular[k]) * attenuation;
    }
    // The chart discards the shaded colour and shows the total alone.
    if (global[1] > 0.5f) {
      const float level = std::min(total / study_params[1], 1.0f);
      // Hue runs from 240 degrees (blue) at no light down to 0 (red) at the maximum; half the
      // maximum gives 120, green.
      const auto rgb = hsv_2_rgb(et::lerpf(2.0f / 3, 0, level) * 360, 1, 1);
      out = {rgb[0], rgb[1], rgb[2]};
      // Below the minimum the chart colour darkens in proportion. A minimum of 0 never enters this
      // branch, so nothing divides by it.
      if (total < study_params[0])
        for (float& c : out) c *= total / study_params[0];
    }
    return {out[0], out[1], out[2], f.colour[3]};
  }
};

// Pairs a shader entry with its C++ counterpart on the shared wall. A null set is for entries
// without uniforms.
reference_case wall_case(std::string what, const char* entry, std::function<void(program&)> set,
                         std::function<rgba_f(const surface::point&)> at, float tolerance = 2e-4f) {
  reference_case c{std::move(what), &shading_text(), entry, std::move(set),
                   [at](int x, int y) { return at(wall.at(x, y)); }};
  c.draw = [](int w, int h) { wall.q.draw(w, h); };
  c.tolerance = tolerance;
  return c;
}

TEST_F(scene_shading_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("scene shading shaders");
  const picture video(16, 12, et::level_texels(random, 16 * 12));
  const picture led_video(64, 48, et::level_texels(random, 64 * 48));
  std::vector<rgba_f> layers(static_cast<std::size_t>(512 * 512 * 2));
  // The first slice holds 0.003 and the second 0.006, so picking the wrong layer reads a different
  // depth.
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i] = {i < layers.size() / 2 ? 0.003f : 0.006f, 0, 0, 1};
  const et::volume depth(512, 512, 2, layers);
  std::vector<reference_case> cases;

  cases.push_back(wall_case("texture coordinates as colour", "tex_coord_fp", nullptr,
                            [](const surface::point& f) { return rgba_f{f.t[0], f.t[1], 1, 1}; }));
  const row_matrix depth_mvp = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0.1, 0.2, 2, 30, 0, 0, -1, 4};
  cases.push_back(wall_case("depth in red and green, object number in blue", "depth_gl_fp",
                            [&](program& p) {
                              p.set_matrix_parameter(0, depth_mvp.data());
                              p.set_parameter_4f(1, 3, 0, 0, 0);
                            },
                            [&](const surface::point& f) {
                              // Depth is the undivided clip z over 100. At the corner (1, 1, 0.4),
                              // z is 0.1 + 0.2 + 0.8 + 30 = 31.1, which gives 0.311.
                              const vec4 q = et::multiply(depth_mvp, {f.position[0], f.position[1], f.position[2], 1});
                              return rgba_f{q[2] / 100, q[2] / 100, 3, 1};
                            }));

  struct light {
    vec4 position;
    vec3 colour;
  };
  const std::vector<light> lights = {{{0.5f, 0.5f, 2, 0.02f}, {1, 0.9f, 0.8f}},
                                     {{-1, 0.2f, 1.5f, 0.01f}, {0.3f, 0.5f, 1}},
                                     {{0, -2, 3, 0.05f}, {1, 1, 1}}};
  for (float inverted : {0.0f, 1.0f}) {
    cases.push_back(wall_case(
        inverted > 0 ? "point lights, normals inverted" : "point lights", "shading_gl_fp",
        [&, inverted](program& p) {
          p.set_parameter_3f(0, 0.3f, -0.2f, 6);
          p.set_parameter_3f(1, 0.1f, 0.15f, 0.2f);
          p.set_parameter_3f(2, 0.8f, 0.7f, 0.6f);
          p.set_parameter_4f(3, 0.5f, 0.4f, 0.3f, 8);
          std::vector<float> positions, colours;
          for (const light& l : lights) {
            positions.insert(positions.end(), l.position.begin(), l.position.end());
            colours.insert(colours.end(), l.colour.begin(), l.colour.end());
          }
          p.set_parameter_array_4f(4, 0, 3, positions.data());
          p.set_parameter_array_3f(5, 0, 3, colours.data());
          // Only the first two lights count.
          p.set_parameter_4f(6, 1, 1, 1, 2);
          p.set_parameter_4f(7, inverted, 0, 0, 0);
        },
        [&, inverted](const surface::point& f) {
          vec3 n = normalized(f.normal);
          if (inverted > 0.5f) n = {-n[0], -n[1], -n[2]};
          vec3 c{0.1f, 0.15f, 0.2f};
          // The eye and the colours repeat the uniform values set above; change both places
          // together.
          const vec3 e = normalized(et::sub({0.3f, -0.2f, 6}, f.position));
          for (std::size_t i = 0; i < 2; ++i) {
            vec3 l = et::sub(et::xyz(lights[i].position), f.position);
            const float d = length(l);
            l = {l[0] / d, l[1] / d, l[2] / d};
            // The fourth position component is the light's strength, falling with the square of
            // distance: 0.02 at distance 2 gives 100 * 0.02 / 4 = 0.5.
            const float power = 100 * lights[i].position[3] / (d * d);
            // The half vector is a plain average and is not normalised again, so it is shorter
            // than 1 when light and eye directions differ, which lowers the highlight.
            const vec3 h{(l[0] + e[0]) * 0.5f, (l[1] + e[1]) * 0.5f, (l[2] + e[2]) * 0.5f};
            const float diffuse = saturate(et::dot(n, l)), spec = std::pow(saturate(et::dot(n, h)), 8.0f);
            const vec3 dc{0.8f, 0.7f, 0.6f}, sc{0.5f, 0.4f, 0.3f};
            for (std::size_t k = 0; k < 3; ++k)
              c[k] += lights[i].colour[k] * (diffuse * dc[k] + spec * sc[k]) * power;
          }
          return rgba_f{c[0], c[1], c[2], f.colour[3]};
        },
        1e-3f));
  }

  // LED pixels: a 6 x 4 processor over the 64 x 48 picture; the eye at 1 and
  // at 30 pitches (pitch 0.01): the LED pattern mixed with the video.
  for (float eye_distance : {0.01f, 0.3f, 1.5f}) {
    const vec3 eye{0, 0, eye_distance};
    cases.push_back(wall_case(
        "LED surface seen from " + std::to_string(eye_distance), "led_gl_fp",
        [&, eye](program& p) {
          p.set_texture_parameter(0, led_video.name());
          p.set_parameter_3f(1, 64, 48, 1);
          p.set_parameter_4f(2, 6, 4, 0.01f, 0);
          p.set_parameter_3f(3, eye[0], eye[1], eye[2]);
        },
        [&, eye](const surface::point& f) {
          const float sx = 1.0f / 6, sy = 1.0f / 4;
          // Centre of the LED cell containing the point, so every fragment of one LED takes the
          // same video colour.
          const float cx = std::floor(f.t[0] / sx) * sx + sx / 2, cy = std::floor(f.t[1] / sy) * sy + sy / 2;
          // The sample lies one whole cell past the centre. For t.x = 0.4 the centre is 0.4167 and
          // the column 0.5833 * 64 = 37.3; the last cell reads beyond column 64 and depends on
          // edge handling.
          const rgba_f v = led_video.at((cx + sx) * 64, (cy + sy) * 48);
          const float mx = et::cg_fmod(f.t[0], sx) / sx - 0.5f, my = et::cg_fmod(f.t[1], sy) / sy - 0.5f;
          rgba_f led;
          // Round falloff from the cell centre. In the corners, 0.707 away, 0.8 still leaves about
          // 0.09, so the factor stays positive.
          for (std::size_t k = 0; k < 4; ++k) led[k] = v[k] * (0.8f - std::hypot(mx, my));
          const float x = mx + 0.5f;
          // Red peaks a quarter of the way across the cell, green in the middle and blue at three
          // quarters. Alpha gets only the round falloff.
          led[0] *= std::pow(1 - std::abs(x - 0.25f), 2.0f) * 0.8f * 10;
          led[1] *= std::pow(1 - std::abs(x - 0.5f), 2.0f) * 0.75f * 10;
          led[2] *= std::pow(1 - std::abs(x - 0.75f), 2.0f) * 0.9f * 10;
          // The blend reaches plain video at 200 pitches, here 200 * 0.01 = 2 units from the eye.
          const float k = saturate(length(et::sub(eye, f.position)) / (200 * 0.01f));
          rgba_f out;
          for (std::size_t i = 0; i < 4; ++i) out[i] = et::lerpf(led[i], v[i], k);
          return out;
        },
        1e-3f));
  }

  // Beams: a projector at (0, 0, 3), its depth map occluding the left half.
  const row_matrix beam_pose = pose_from(1, 0, 0, 3, 30);
  std::vector<rgba_f> occluders(static_cast<std::size_t>(512 * 512));
  // Beam points compare 30 / 100 - 0.05 = 0.25 with these values, so 0.001 hides the left half and
  // 0.5 leaves the right half visible.
  for (std::size_t i = 0; i < occluders.size(); ++i) occluders[i] = {i % 512 < 256 ? 0.001f : 0.5f, 0, 0, 1};
  const et::volume beam_depth(512, 512, 1, occluders);
  for (float shadows : {0.0f, 1.0f}) {
    cases.push_back(wall_case(
        shadows > 0 ? "beam haze behind an occluder" : "beam haze", "light_beam_fp",
        [&, shadows](program& p) {
          p.set_parameter_3f(0, 0.3f, -0.2f, 6);
          p.set_parameter_4f(1, 0, 0, 3, 2.5f);
          p.set_parameter_4f(2, 200000, 0.6f, 1.5f, 0.8f);
          p.set_matrix_parameter(3, beam_pose.data());
          p.set_texture_parameter(4, beam_depth.name());
          // A first component of 0 switches the depth test off. The third is the depth offset and
          // the last the slice coordinate, the middle of a single-slice volume.
          p.set_parameter_4f(5, shadows * 512, 512, 0.05f, 0.5f);
          p.set_parameter_4f(6, 1.7f, 0, 0, 0);
        },
        [&, shadows](const surface::point& f) {
          const vec4 q = et::multiply(beam_pose, {f.position[0], f.position[1], f.position[2], 1});
          if (shadows > 0) {
            const float d = beam_depth.at(q[0] / q[3] * 0.5f + 0.5f, q[1] / q[3] * 0.5f + 0.5f, 0.5f)[0];
            // A stored depth of 0 counts as nothing in the way. A hidden fragment returns zero in
            // all four channels, not merely zero alpha.
            if (d > 0 && d <= q[2] / 100 - 0.05f) return rgba_f{0, 0, 0, 0};
          }
          const float v = et::dot(normalized(f.normal), normalized(et::sub({0.3f, -0.2f, 6}, f.position)));
          const float r = length(et::sub(f.position, {0, 0, 3}));
          // The beam's opening angle is in radians, 0.6 in full, unlike the study's degrees.
          const float h = 2 * r * std::tan(0.3f);
          const float lux = 200000 / (1.5f * h * h);
          // Haze rises from 0 at 1000 lux to 1 at 10000 before the view term. Three units away lux
          // is about 38700, a factor near 4.2, so the clamp acts once the view term passes about
          // 0.24. Noise multiplies after the clamp.
          const float scattering = saturate((lux - 1000) / 9000 * (0.1f + std::pow(std::abs(v), 1.5f))) *
                                   noise2({f.position[0] * 2.5f, f.position[1] * 2.5f - 1.7f, f.position[2] * 2.5f});
          return rgba_f{f.colour[0], f.colour[1], f.colour[2], scattering * 0.8f};
        },
        2e-3f));
    cases.back().empty = false;
  }

  // The projection study.
  std::vector<study> studies;
  study two;
  // The centre and distance given to pose_from repeat the position beside them; the two must be
  // changed together.
  two.projectors = {{pose_from(1.2f, -0.3f, 0.1f, 3, 40), {-0.3f, 0.1f, 3}},
                    {pose_from(0.9f, 0.4f, -0.2f, 4, 60), {0.4f, -0.2f, 4}}};
  two.projectors[1].colour = {0.4f, 0.7f, 1, 0};
  two.projectors[1].video_mix = 0.6f;
  two.projectors[1].colourise = 0.5f;
  two.projectors[1].intensity = 0.7f;
  two.video = &video;
  studies.push_back(two);
  study blended = two;
  blended.projectors.push_back({pose_from(1.1f, 0.1f, 0.3f, 3.5f, 50), {0.1f, 0.3f, 3.5f}});
  blended.projectors[2].channel = 1.5f;
  blended.global = {3, 2, 0, 1};
  blended.blend = {1, 0.3f, 1, 1.2f};
  studies.push_back(blended);
  study shaded = two;
  shaded.projectors[0].depth_valid = true;
  shaded.projectors[1].depth_valid = true;
  shaded.projectors[1].layer = 1;
  shaded.projectors[0].pose = pose_from(1.2f, -0.3f, 0.1f, 3, 0.35f);
  shaded.projectors[1].pose = pose_from(0.9f, 0.4f, -0.2f, 4, 0.62f);
  shaded.depth = &depth;
  shaded.global = {2, 0, 1, 0};
  studies.push_back(shaded);
  study spot = two;
  spot.projectors[0].colour = {1, 0.8f, 0.6f, 1};
  spot.projectors[1].portal = {3, 2, 0.4f, 0.8f};
  spot.eye = {0, 0, 0.5f};
  spot.uv_resize = {0.5f, 0.6f, 0.1f, 0.2f};
  studies.push_back(spot);
  study chart = two;
  chart.global = {2, 1, 0, 0};
  chart.study_params = {300, 900, 0, 0};
  studies.push_back(chart);
  // Runs once all copies and edits are finished, because tables built earlier would hold stale
  // values.
  for (study& s : studies) s.make_tables();
  int index = 0;
  // The lambdas hold references into studies, so the vector must not grow after this loop starts.
  for (const study& s : studies)
    cases.push_back(wall_case("projection study " + std::to_string(index++), "single_pass_fp",
                              [&s](program& p) { s.set(p); }, [&s](const surface::point& f) { return s.at(f); },
                              1e-3f));

  const picture content(20, 10, et::level_texels(random, 200));
  cases.push_back(wall_case("mesh lines in the inverted content colour", "color_invert_fp",
                            [&](program& p) {
                              p.set_parameter_1f(0, 0.4f);
                              p.set_parameter_2f(1, 20, 10);
                              p.set_texture_parameter(2, content.name());
                            },
                            [&](const surface::point& f) {
                              const rgba_f t = content.at(f.t[0] * 20, f.t[1] * 10);
                              return rgba_f{1 - t[0], 1 - t[1], 1 - t[2], 0.4f};
                            }));

  // Runs last but inside this scope: the cases refer to the local pictures, volumes and studies,
  // which must still be alive.
  for (const reference_case& c : cases) et::expect_reference(c);
}

// One fragment of single_pass_fp at a point with the given varyings.
rgba_f study_pixel(const study& s, const vec3& position, const vec3& normal) {
  program p;
  p.load(shading_text(), "single_pass_fp");
  EXPECT_TRUE(p.is_loaded());
  gl::test::shader_target target(1, 1, true);
  p.bind();
  s.set(p);
  glColor4f(1, 1, 1, 1);
  glMultiTexCoord4f(GL_TEXTURE0, 0.5f, 0.5f, 0, 1);
  glMultiTexCoord4f(GL_TEXTURE3, normal[0], normal[1], normal[2], 0);
  glMultiTexCoord4f(GL_TEXTURE4, position[0], position[1], position[2], 1);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
  p.unbind();
  return target.read()[0];
}

TEST_F(scene_shading_shaders_test, the_study_follows_the_illuminance_fade_chart_and_shadow_rules) {
  // One projector facing the point at distance r: lux = power / (aspect x
  // (2 r tan(fov / 2))^2); at 2r a quarter. Diffuse 1, no specular, so the
  // red channel is lux / Lmax.
  const auto lux_at = [](float r) {
    study s;
    s.projectors = {{pose_from(0.5f, 0, 0, r, 0.5f), {0, 0, r}}};
    s.projectors[0].power = 5000;
    s.study_params = {0, 100000, 0, 0};
    s.diffuse = {1, 1, 1};
    s.specular = {0, 0, 0, 1};
    s.make_tables();
    return study_pixel(s, {0, 0, 0}, {0, 0, 1})[0] * 100000;
  };
  const float h = 2 * 2 * std::tan(40 * 3.1416f / 360);
  EXPECT_NEAR(lux_at(2), 5000 / (1.5f * h * h), 0.05f);
  EXPECT_NEAR(lux_at(4) * 4, lux_at(2), 0.05f);

  // A moving light fades linearly in q = x^2 + y^2 from 0.7 to 1.
  const auto spot_at = [](float q, bool moving) {
    study s;
    // With w fixed at 1, clip x equals world x, so a point at sqrt(q) has a squared image radius
    // of exactly q.
    s.projectors = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 1}, {0, 0, 3}}};
    s.projectors[0].colour = {1, 1, 1, moving ? 1.0f : 0.0f};
    // At these points illuminance is roughly 250 to 265 lux, so a maximum of 10 saturates the
    // colour and only the spot fade can change it.
    s.study_params = {0, 10, 0, 0};
    s.make_tables();
    return study_pixel(s, {std::sqrt(q), 0, 0}, {0, 0, 1})[0];
  };
  EXPECT_NEAR(spot_at(0.5f, true), spot_at(0.5f, false), 1e-5f);
  // (1 - 0.85) / 0.3 is 0.5, and (1 - 0.94) / 0.3 in the next check is 0.2.
  EXPECT_NEAR(spot_at(0.85f, true), 0.5f * spot_at(0.85f, false), 1e-4f);
  EXPECT_NEAR(spot_at(0.94f, true), 0.2f * spot_at(0.94f, false), 1e-4f);
  EXPECT_GT(spot_at(0.94f, false), 0.0f);

  // The heat chart: blue without light, red at the maximum, darker below the
  // minimum.
  const auto chart = [](float power, float minimum) {
    study s;
    s.projectors = {{pose_from(0.5f, 0, 0, 2, 0.5f), {0, 0, 2}}};
    s.projectors[0].power = power;
    s.global = {1, 1, 0, 0};
    const float hh = 2 * 2 * std::tan(40 * 3.1416f / 360);
    // The maximum equals the illuminance of power 5000 at this distance, so that power lands
    // exactly on the red end.
    s.study_params = {minimum, 5000 / (1.5f * hh * hh), 0, 0};
    s.make_tables();
    return study_pixel(s, {0, 0, 0}, {0, 0, 1});
  };
  // The dim case sets the minimum to twice the actual illuminance, which halves the red.
  const rgba_f none = chart(0, 0), full = chart(5000, 0), dim = chart(5000, 2 * 5000 / (1.5f * h * h));
  EXPECT_NEAR(none[0], 0, 1e-5f);
  EXPECT_NEAR(none[2], 1, 1e-5f);
  EXPECT_NEAR(full[0], 1, 1e-3f);
  EXPECT_NEAR(full[2], 0, 1e-3f);
  EXPECT_NEAR(dim[0], 0.5f, 1e-3f);

  // The shadow test against a stored depth D = 0.3 with offset o = 0.05:
  // lit in front of D + o, dark beyond D + 2o, a linear ramp between.
  std::vector<rgba_f> layer(static_cast<std::size_t>(512 * 512), {0.3f, 0, 0, 1});
  const et::volume depth(512, 512, 1, layer);
  const auto shadowed = [&](float z) {
    study s;
    // Multiplying by 100 cancels the shader's division, so z compares directly with the stored
    // 0.3.
    s.projectors = {{pose_from(0.5f, 0, 0, 2, z * 100), {0, 0, 2}}};
    s.projectors[0].depth_valid = true;
    s.depth = &depth;
    s.global = {1, 0, 1, 0};
    s.make_tables();
    return study_pixel(s, {0, 0, 0}, {0, 0, 1})[0];
  };
  const float lit = shadowed(0.34f);
  EXPECT_GT(lit, 0.0f);
  EXPECT_NEAR(shadowed(0.2f), lit, 1e-5f);
  // (0.375 - 0.35) / 0.05 = 0.5, the middle of the ramp; 0.42 in the next check lies past its end
  // at 0.40.
  EXPECT_NEAR(shadowed(0.375f), 0.5f * lit, 1e-3f);
  EXPECT_NEAR(shadowed(0.42f), 0.0f, 1e-6f);
}

TEST_F(scene_shading_shaders_test, leds_turn_to_video_far_away_and_beams_hide_behind_occluders) {
  std::mt19937 random = gl::test::seeded_generator("scene shading far");
  const picture video(64, 48, et::level_texels(random, 64 * 48));
  // From 200 pitches on, the LED surface shows the plain video.
  reference_case far{"LED surface 200 pitches away", &shading_text(), "led_gl_fp",
                     [&](program& p) {
                       p.set_texture_parameter(0, video.name());
                       p.set_parameter_3f(1, 64, 48, 1);
                       p.set_parameter_4f(2, 6, 4, 0.01f, 0);
                       // The wall comes forward to z = 0.4 at most, so every point is at least 2.1
                       // from the eye, beyond the 2 units where the LED pattern ends.
                       p.set_parameter_3f(3, 0, 0, 2.5f);
                     },
                     [&](int x, int y) {
                       const surface::point f = wall.at(x, y);
                       const float sx = 1.0f / 6, sy = 1.0f / 4;
                       return video.at((std::floor(f.t[0] / sx) * sx + sx / 2 + sx) * 64,
                                       (std::floor(f.t[1] / sy) * sy + sy / 2 + sy) * 48);
                     }};
  far.draw = [](int w, int h) { wall.q.draw(w, h); };
  et::expect_reference(far);

  // A beam fragment behind the stored depth is dropped; without a depth
  // texture (shadow_params.x = 0) it is kept.
  std::vector<rgba_f> layer(static_cast<std::size_t>(512 * 512), {0.2f, 0, 0, 1});
  const et::volume occluder(512, 512, 1, layer);
  const row_matrix pose = pose_from(1, 0, 0, 3, 30);
  for (float enabled : {1.0f, 0.0f}) {
    program p;
    p.load(shading_text(), "light_beam_fp");
    ASSERT_TRUE(p.is_loaded());
    gl::test::shader_target target(1, 1, true);
    p.bind();
    p.set_parameter_3f(0, 0, 0, 6);
    p.set_parameter_4f(1, 0, 0, 3, 1);
    p.set_parameter_4f(2, 1e6f, 0.6f, 1.5f, 1);
    p.set_matrix_parameter(3, pose.data());
    p.set_texture_parameter(4, occluder.name());
    // With the test on, 30 / 100 - 0.01 = 0.29 lies behind the stored 0.2, so the fragment is
    // hidden.
    p.set_parameter_4f(5, enabled * 512, 512, 0.01f, 0.5f);
    p.set_parameter_4f(6, 0, 0, 0, 0);
    glColor4f(0.5f, 0.6f, 0.7f, 1);
    glMultiTexCoord4f(GL_TEXTURE3, 0, 0, 1, 0);
    glMultiTexCoord4f(GL_TEXTURE4, 0.1f, 0.1f, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    p.unbind();
    const rgba_f pixel = target.read()[0];
    if (enabled > 0) {
      EXPECT_EQ(pixel, (rgba_f{0, 0, 0, 0}));
    } else {
      // The kept fragment carries the vertex colour through unchanged; its haze goes into alpha,
      // which is not compared here.
      EXPECT_NEAR(pixel[0], 0.5f, 1e-6f);
      EXPECT_NEAR(pixel[2], 0.7f, 1e-6f);
    }
  }
}

TEST_F(scene_shading_shaders_test, vertex_entries_place_points_and_pass_world_positions) {
  const row_matrix mvp = {0.5, 0, 0, 0.1, 0, 0.5, 0, -0.2, 0, 0, 0.5, 0, 0, 0, 0, 1};
  const row_matrix object = {2, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1};
  // The position's w is 2 on purpose of the check: the expected values below use 1, so an entry
  // that took w from the attribute would fail.
  const et::vertex_attributes a{{0.4f, 0.6f, 0.3f, 2}, {0, 3, 4}, {0.25f, 0.75f}, {0.2f, 0.4f, 0.6f, 1}};
  const vec4 clip = et::multiply(mvp, {0.4f, 0.6f, 0.3f, 1});
  // Index into a 32 x 32 target. Clip (0.3, 0.1) gives column 20 and row 17, so 17 * 32 + 20 =
  // 564.
  const int expected = static_cast<int>((clip[1] + 1) * 16) * 32 + static_cast<int>((clip[0] + 1) * 16);
  const vec4 world = et::multiply(object, {0.4f, 0.6f, 0.3f, 1});
  for (const char* entry : {"depth_gl_vp", "shading_gl_vp", "shadow_gl_vp"}) {
    for (float inverted : {0.0f, 1.0f}) {
      const auto set = [&](gl::cg::vertex_program& p) {
        p.set_matrix_parameter(0, mvp.data());
        p.set_matrix_parameter(1, object.data());
        if (std::string(entry) == "shadow_gl_vp") p.set_parameter_4f(2, inverted, 0, 0, 0);
      };
      const std::vector<rgba_f> positions = et::draw_point(shading_text(), entry, set, a, "capture_tex_4");
      ASSERT_EQ(et::written_pixel(positions), expected) << entry;
      for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(positions[static_cast<std::size_t>(expected)][k], world[k], 1e-5f) << entry;
      // The depth entry is checked for position only; the normals matter for the two shading
      // entries.
      if (std::string(entry) == "depth_gl_vp") continue;
      const std::vector<rgba_f> normals = et::draw_point(shading_text(), entry, set, a, "capture_tex_3");
      // (0, 0.6, 0.8) through the object's scaling stays (0, 0.6, 0.8).
      const float sign = std::string(entry) == "shadow_gl_vp" && inverted > 0 ? -1.0f : 1.0f;
      // The input normal (0, 3, 4) has length 5, so this also shows that the entry normalises it.
      // Only the shadow entry flips the sign, when its first parameter is 1.
      EXPECT_NEAR(normals[static_cast<std::size_t>(expected)][1], sign * 0.6f, 1e-5f) << entry;
      EXPECT_NEAR(normals[static_cast<std::size_t>(expected)][2], sign * 0.8f, 1e-5f) << entry;
    }
  }
  // The mesh in texture space: (u, v, -0.5) through modelview and projection.
  const row_matrix modelview = {2, 0, 0, -1, 0, 2, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1};
  const row_matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const auto set = [&](gl::cg::vertex_program& p) {
    p.set_matrix_parameter(0, identity.data());
    p.set_matrix_parameter(1, modelview.data());
  };
  const std::vector<rgba_f> laid_out = et::draw_point(shading_text(), "texture_rendering_vp", set, a, "capture_tex_0");
  // u 0.25 -> x -0.5 -> pixel 8; v 0.75 -> y 0.5 -> pixel 24.
  EXPECT_EQ(et::written_pixel(laid_out), 24 * 32 + 8);
}

TEST_F(scene_shading_shaders_test, the_renderer_loads_its_shader_set_and_the_depth_programs) {
  sg::scene_shader_set set;
  EXPECT_EQ(set.loaded_count(), 0);
  // Loads twice on purpose: the first call may replace the placeholder in the shared text, and the
  // second must still compile what is left.
  EXPECT_TRUE(set.load());
  EXPECT_EQ(set.loaded_count(), 12);
  EXPECT_EQ(sg::scene_shading_shader_source.find("MAX_NUM_PJ"), std::string::npos);
  EXPECT_TRUE(set.load()) << "the text keeps compiling once the count is in place";
  sg::depth_programs depth;
  EXPECT_TRUE(depth.load());
}

}  // namespace
}  // namespace oxel::scene_shading_shader_checks
