/*
 * Checks the fluid shader entries and the objects that own their compiled programs. One test
 * compares each listed entry's uniforms with a table. The next draws entries over random pictures
 * into a float target and compares each pixel with a C++ formula of the same pass, all through one
 * helper that builds and tears down its own context. The last two follow lifetimes: which passes a
 * solver compiles, releases and destroys, and in what order, and what the holder of solver and
 * context frees on a rebuild, on request or on its own destruction. Coordinates in the references
 * are texel units with centres at .5.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "oxel/media/fx/fluid_shaders.h"
#include "oxel/media/fx/gpgpu_fluid_passes.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::contract_row;
using effect_test::picture;
using effect_test::reference_case;
using effect_test::rgba_f;
using effect_test::uniform_type;
using program = gl::cg::fragment_program;

using effect_test::rect;
using effect_test::f1;
using effect_test::f2;
using effect_test::f3;
using effect_test::f4;
using effect_test::s2;

class fluid_shaders_test : public effect_test::effect_shader_test {};

TEST_F(fluid_shaders_test, entries_list_their_uniforms_in_order) {
  // Every row except the splat takes its entry from this one source; the splat has a source string
  // of its own.
  const std::string* f = &fluid_shader_source;
  const auto vertex = platform::cg::profile::vertex;
  // The six plain display entries share this list, so a uniform added to one of them needs a row
  // of its own.
  const std::vector<effect_test::uniform> display = {{"scale", f4}, {"bias", f4}, {"texture", rect}};
  // The order inside each list is part of the check. The four vertex entries name their profile;
  // the other rows leave it to the row's default.
  const std::vector<contract_row> rows = {
      {&splat_shader_source, "splat", {{"color", f3}, {"position", f2}, {"radius", f1}, {"windowDims", f2}, {"base", rect}}},
      {f, "advect", {{"timestep", f1}, {"dissipation", f1}, {"rdx", f1}, {"u", rect}, {"x", rect}}},
      {f, "divergence", {{"halfrdx", f1}, {"w", rect}}},
      {f, "jacobi", {{"alpha", f1}, {"rBeta", f1}, {"x", rect}, {"b", rect}}},
      {f, "jacobiVec2", {{"alpha", f1}, {"rBeta", f1}, {"x", rect}, {"b", rect}}},
      {f, "gradient", {{"halfrdx", f1}, {"p", rect}, {"w", rect}}},
      {f, "boundary", {{"scale", f1}, {"x", rect}}},
      {f, "updateOffsets", {{"b", rect}, {"offsetTable", rect}}},
      {f, "zCullSetupBoundaries", {{"b", rect}}},
      {f, "zCullSetupPressure", {{"p", rect}, {"alpha", f1}, {"beta", f1}}},
      {f, "arbitraryVelocityBoundary", {{"u", rect}, {"offsets", rect}}},
      {f, "arbitraryPressureBoundary", {{"p", rect}, {"offsets", rect}}},
      {f, "vorticity", {{"halfrdx", f1}, {"u", rect}}},
      {f, "vortForce", {{"halfrdx", f1}, {"dxscale", f2}, {"timestep", f1}, {"vort", rect}, {"u", rect}}},
      {f, "displayScalar", display},
      {f, "displayVector", display},
      {f, "displayWhiteVector", display},
      {f, "displayScalarBilerp", display},
      {f, "displayVectorBilerp", display},
      {f, "displayWhiteVectorBilerp", display},
      {f, "displayNormalMap", {{"texture", s2}}},
      {f, "genNormalMap", {{"ink", rect}}},
      {f,
       "displayMilkAndMetal",
       {{"scale", f4}, {"bias", f4}, {"texture", rect}, {"normalMap", s2}, {"envMap", uniform_type::sampler_cube}}},
      {f, "vectorFieldVP", {{"texture", s2}, {"vectorScale", f1}, {"colorScale", f1}, {"colorBias", f1}}, vertex},
      {f, "scalarFieldVP", {{"texture", s2}, {"vectorScale", f1}, {"colorScale", f1}, {"colorBias", f1}}, vertex},
      {f,
       "vectorFieldPointSizeVP",
       {{"texture", s2}, {"vectorScale", f1}, {"colorScale", f1}, {"colorBias", f1}, {"pointScale", f1}},
       vertex},
      {f,
       "scalarFieldPointSizeVP",
       {{"texture", s2}, {"vectorScale", f1}, {"colorScale", f1}, {"colorBias", f1}, {"pointScale", f1}},
       vertex},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

// Sets uniforms by name, as the solver does.
struct named {
  // The length of the vector picks the setter: one to four floats are handed on as that many
  // components, and any other length sets nothing.
  std::vector<std::pair<std::string, std::vector<float>>> values;
  // Plain GL texture names; nothing here frees them, so the pictures they come from must still
  // exist when the pass draws.
  std::vector<std::pair<std::string, GLuint>> textures;
};

// Draws the entry over a 32 x 32 float target through a fluid pass (uniforms
// by name) and compares with the reference at each pixel centre.
void expect_fluid_reference(const std::string& what, const std::string& source, const char* entry, const named& n,
                            const std::function<rgba_f(float x, float y)>& at, bool discards = false) {
  SCOPED_TRACE(what);
  // Each call has a context of its own, so no program or parameter value carries over from one
  // entry to the next.
  platform::cg::context_handle context = platform::cg::create_context();
  fluid::fluid_quad_pass pass(entry);
  // A failed load leaves only this helper, with the trace naming the entry; the calling test goes
  // on to its next entry.
  ASSERT_TRUE(pass.load(context, source, platform::cg::profile::fragment));
  // A float target, because references go below 0 and above 1: velocities reach from -2 to 2, and
  // a depth-cull cell holds 4.
  gl::test::shader_target target(32, 32, true);
  platform::cg::bind_program(pass.program);
  for (const auto& [name, v] : n.values) {
    if (v.size() == 1) pass.set(name, v[0]);
    if (v.size() == 2) pass.set(name, v[0], v[1]);
    // Three components go past the pass and straight to the parameter found by name. Only the
    // splat's color comes this way; a name that matches no parameter sets nothing.
    if (v.size() == 3) {
      for (platform::cg::parameter_handle p : platform::cg::get_parameters(pass.program))
        if (platform::cg::get_parameter_name(p) == name) platform::cg::set_parameter_3f(p, v[0], v[1], v[2]);
    }
    if (v.size() == 4) pass.set(name, v[0], v[1], v[2], v[3]);
  }
  for (const auto& [name, t] : n.textures) pass.set_texture(name, t);
  platform::cg::bind_program(pass.program);
  effect_test::draw_quad(32, 32, 32, 32, {1, 1, 1, 1});
  platform::cg::unbind_profile(platform::cg::profile::fragment);
  const std::vector<rgba_f> got = target.read();
  int failures = 0, drawn = 0;
  // Both loops stop once four pixels have failed, so a broken entry does not flood the log with
  // 1024 reports. The break further in leaves the channel loop, so a pixel is reported once, for
  // its first bad channel.
  for (int y = 0; y < 32 && failures < 4; ++y)
    for (int x = 0; x < 32 && failures < 4; ++x) {
      const rgba_f want = at(effect_test::centre(x), effect_test::centre(y));
      const rgba_f& p = got[static_cast<std::size_t>(y * 32 + x)];
      // A pixel counts as drawn when at least one channel is not exactly zero. This catches a pass
      // that draws nothing.
      drawn += p != rgba_f{0, 0, 0, 0} ? 1 : 0;
      // The tolerance is 2e-4 up to a magnitude of 1 and relative above it: a wanted 4 allows
      // 8e-4. The comparison is written as a negated <= so that a NaN fails; a plain > would let
      // it through.
      for (std::size_t k = 0; k < 4; ++k)
        if (!(std::abs(p[k] - want[k]) <= 2e-4f * std::max(1.0f, std::abs(want[k])))) {
          ADD_FAILURE() << what << " pixel " << x << "," << y << " channel " << k << ": " << p[k] << " against "
                        << want[k];
          ++failures;
          break;
        }
    }
  // Of the 1024 pixels more than 1000 must be non-zero. An entry that discards leaves most of them
  // at zero, so there a single drawn pixel is enough.
  EXPECT_GT(drawn, discards ? 0 : 1000) << what;
  // The program was loaded into this context, so it is released while the context still exists.
  pass.release_program();
  platform::cg::destroy_context(context);
}

// Returns a + k * b over all four channels; a is a copy, so the caller's texel stays as it was.
rgba_f add(rgba_f a, const rgba_f& b, float k = 1) {
  for (std::size_t i = 0; i < 4; ++i) a[i] += k * b[i];
  return a;
}
rgba_f scaled(rgba_f a, float k) {
  for (float& v : a) v *= k;
  return a;
}
rgba_f splat4(float v) { return {v, v, v, v}; }
// Blends the four texels around (sx, sy). Centres lie at .5, hence the shift: sx = 10.7 gives ix =
// 10 and fx = 0.2, so the columns at 10.5 and 11.5 weigh 0.8 and 0.2. Exactly on a centre both
// fractions are 0 and the result is that texel.
rgba_f bilerp(const picture& t, float sx, float sy) {
  const float ix = std::floor(sx - 0.5f), iy = std::floor(sy - 0.5f);
  const float fx = sx - 0.5f - ix, fy = sy - 0.5f - iy;
  const rgba_f a = t.at(ix + 0.5f, iy + 0.5f), b = t.at(ix + 1.5f, iy + 0.5f), c = t.at(ix + 0.5f, iy + 1.5f),
               d = t.at(ix + 1.5f, iy + 1.5f);
  rgba_f out;
  for (std::size_t k = 0; k < 4; ++k)
    out[k] = effect_test::lerpf(effect_test::lerpf(a[k], b[k], fx), effect_test::lerpf(c[k], d[k], fx), fy);
  return out;
}

TEST_F(fluid_shaders_test, entries_match_their_reference) {
  // All the pictures draw from this one generator in turn, so adding or moving a random picture
  // changes the texels of those after it.
  std::mt19937 random = gl::test::seeded_generator("fluid shaders");
  const picture velocity(32, 32, effect_test::random_texels(random, 32 * 32, -2.0f, 2.0f));
  const picture quantity(32, 32, effect_test::random_texels(random, 32 * 32));
  const picture pressure(32, 32, effect_test::random_texels(random, 32 * 32, -1.0f, 1.0f));
  std::vector<rgba_f> obstacle_texels(32 * 32);
  // With 70% solid cells, about a quarter have four solid neighbours (0.7 to the fourth is 0.24).
  // The depth-cull check therefore meets both drawn and discarded pixels.
  std::bernoulli_distribution solid(0.7);
  for (rgba_f& t : obstacle_texels) t = splat4(solid(random) ? 1.0f : 0.0f);
  const picture obstacles(32, 32, obstacle_texels);
  // Vorticity with flat patches, where the force has no direction.
  std::vector<rgba_f> vort_texels = effect_test::random_texels(random, 32 * 32, -1.0f, 1.0f);
  // Inside the 8 x 8 patch, the inner 6 x 6 pixels have four equal neighbours, so the confinement
  // gradient there is exactly zero.
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) vort_texels[static_cast<std::size_t>(y * 32 + x)] = splat4(0.25f);
  const picture vort(32, 32, vort_texels);
  std::vector<rgba_f> offset_texels = effect_test::random_texels(random, 32 * 32);
  // The first two channels become -1, 0 or 1: a draw of 0.2 gives round(-0.6) = -1, and 0.5 gives
  // 0. The third is -1 or 1 because it serves twice, as the velocity entry's factor and as the x
  // of the pressure entry's second offset, whose y is the 0.
  for (rgba_f& o : offset_texels) o = {std::round(o[0] * 2 - 1), std::round(o[1] * 2 - 1), o[2] < 0.5f ? -1.0f : 1.0f, 0};
  const picture offsets(32, 32, offset_texels);
  // Seventeen entries, because the configuration index runs from 0 to 3 + 1 + 5 + 7 = 16.
  const picture table(17, 1, effect_test::random_texels(random, 17));

  // The references index this result by position: n[1] - n[0] is the horizontal difference and
  // n[3] - n[2] the vertical one. Changing the order would break them all.
  const auto neighbours = [](const picture& t, float x, float y) {
    return std::array<rgba_f, 4>{t.at(x - 1, y), t.at(x + 1, y), t.at(x, y - 1), t.at(x, y + 1)};  // l r b t
  };

  expect_fluid_reference("advect", fluid_shader_source, "advect",
                         {{{"timestep", {0.7f}}, {"dissipation", {0.98f}}, {"rdx", {1.3f}}},
                          {{"u", velocity.name()}, {"x", quantity.name()}}},
                         [&](float x, float y) {
                           // Follows the velocity backwards from the pixel: a component of 2 reads
                           // 0.7 * 1.3 * 2 = 1.82 texels upstream. That point rarely falls on a
                           // centre, hence the bilinear read. The dissipation scales all four
                           // channels.
                           const rgba_f v = velocity.at(x, y);
                           return scaled(bilerp(quantity, x - 0.7f * 1.3f * v[0], y - 0.7f * 1.3f * v[1]), 0.98f);
                         });
  expect_fluid_reference("divergence", fluid_shader_source, "divergence",
                         {{{"halfrdx", {0.5f}}}, {{"w", velocity.name()}}}, [&](float x, float y) {
                           const auto n = neighbours(velocity, x, y);
                           // Only the x component counts between left and right, and only y
                           // between bottom and top. The scalar result is expected in all four
                           // channels.
                           return splat4(0.5f * (n[1][0] - n[0][0] + n[3][1] - n[2][1]));
                         });
  expect_fluid_reference("jacobi", fluid_shader_source, "jacobi",
                         {{{"alpha", {-1}}, {"rBeta", {0.25f}}}, {{"x", pressure.name()}, {"b", quantity.name()}}},
                         [&](float x, float y) {
                           const auto n = neighbours(pressure, x, y);
                           // One relaxation step with alpha = -1: neighbours adding up to 2 and a
                           // right-hand side of 0.4 give (2 - 0.4) * 0.25 = 0.4.
                           return splat4((n[0][0] + n[1][0] + n[2][0] + n[3][0] - quantity.at(x, y)[0]) * 0.25f);
                         });
  expect_fluid_reference("jacobi on two components", fluid_shader_source, "jacobiVec2",
                         {{{"alpha", {0.3f}}, {"rBeta", {0.2f}}}, {{"x", velocity.name()}, {"b", quantity.name()}}},
                         [&](float x, float y) {
                           const auto n = neighbours(velocity, x, y);
                           const rgba_f b = quantity.at(x, y);
                           // Each component relaxes on its own, and the last two channels must
                           // come out as 0 even though the input texels hold random values there.
                           return rgba_f{(n[0][0] + n[1][0] + n[2][0] + n[3][0] + 0.3f * b[0]) * 0.2f,
                                         (n[0][1] + n[1][1] + n[2][1] + n[3][1] + 0.3f * b[1]) * 0.2f, 0, 0};
                         });
  expect_fluid_reference("gradient subtraction", fluid_shader_source, "gradient",
                         {{{"halfrdx", {0.5f}}}, {{"p", pressure.name()}, {"w", velocity.name()}}},
                         [&](float x, float y) {
                           const auto n = neighbours(pressure, x, y);
                           // Starts from the whole velocity texel, so the third and fourth
                           // channels must pass through unchanged; only x and y lose the pressure
                           // gradient.
                           rgba_f w = velocity.at(x, y);
                           w[0] -= 0.5f * (n[1][0] - n[0][0]);
                           w[1] -= 0.5f * (n[3][0] - n[2][0]);
                           return w;
                         });
  expect_fluid_reference("vorticity", fluid_shader_source, "vorticity",
                         {{{"halfrdx", {0.5f}}}, {{"u", velocity.name()}}}, [&](float x, float y) {
                           const auto n = neighbours(velocity, x, y);
                           return splat4(0.5f * ((n[1][1] - n[0][1]) - (n[3][0] - n[2][0])));
                         });
  expect_fluid_reference("vorticity confinement", fluid_shader_source, "vortForce",
                         {{{"halfrdx", {0.5f}}, {"dxscale", {1.5f, 0.8f}}, {"timestep", {0.3f}}},
                          {{"vort", vort.name()}, {"u", velocity.name()}}},
                         [&](float x, float y) {
                           const auto n = neighbours(vort, x, y);
                           // The gradient of the vorticity's magnitude with its axes swapped: fx
                           // comes from the vertical difference and fy from the horizontal one.
                           // Together with the -1 on the y force below, this turns the force at
                           // right angles to the gradient.
                           float fx = 0.5f * (std::abs(n[3][0]) - std::abs(n[2][0]));
                           float fy = 0.5f * (std::abs(n[1][0]) - std::abs(n[0][0]));
                           // The floor keeps the division finite where the gradient is zero; the
                           // force is then 0. Its root is about 1/64, so shorter gradients give a
                           // weaker push than a full unit direction.
                           const float length = std::sqrt(std::max(2.4414e-4f, fx * fx + fy * fy));
                           fx /= length;
                           fy /= length;
                           const float c = vort.at(x, y)[0];
                           rgba_f u = velocity.at(x, y);
                           u[0] += 0.3f * fx * 1.5f * c;
                           u[1] += 0.3f * fy * 0.8f * c * -1;
                           return u;
                         });
  expect_fluid_reference("depth-cull cells inside obstacles", fluid_shader_source, "zCullSetupBoundaries",
                         {{}, {{"b", obstacles.name()}}},
                         [&](float x, float y) {
                           const auto n = neighbours(obstacles, x, y);
                           const float sum = n[0][0] + n[1][0] + n[2][0] + n[3][0];
                           // Cells are 0 or 1, so the sum reaches 4 only when all four neighbours
                           // are solid, and the pixel then holds 4 in each channel. The others are
                           // discarded and expected as the target's zeros.
                           return sum >= 4 ? splat4(sum) : splat4(0);
                         },
                         true);
  expect_fluid_reference("pressure beside obstacles", fluid_shader_source, "arbitraryPressureBoundary",
                         {{}, {{"p", pressure.name()}, {"offsets", offsets.name()}}}, [&](float x, float y) {
                           const rgba_f o = offsets.at(x, y);
                           // The mean of the pressures at two offsets packed into one texel, the
                           // first in channels 0 and 1, the second in 2 and 3.
                           return splat4(0.5f * (pressure.at(x + o[0], y + o[1])[0] + pressure.at(x + o[2], y + o[3])[0]));
                         });
  expect_fluid_reference("velocity beside obstacles", fluid_shader_source, "arbitraryVelocityBoundary",
                         {{}, {{"u", velocity.name()}, {"offsets", offsets.name()}}}, [&](float x, float y) {
                           const rgba_f o = offsets.at(x, y);
                           // Zero for a diagonal offset, otherwise 1. With (1, 1) the two reads
                           // fall on the right and the upper neighbour and are averaged; with (1,
                           // 0) both fall on the right one, so the mean is simply its velocity.
                           const float a = 1 - std::abs(o[0] * o[1]);
                           const rgba_f u1 = velocity.at(x + o[0], y + a * o[1]), u2 = velocity.at(x + a * o[0], y + o[1]);
                           return rgba_f{o[2] * 0.5f * (u1[0] + u2[0]), o[2] * 0.5f * (u1[1] + u2[1]), 0, 0};
                         });
  expect_fluid_reference("offsets from the obstacle configuration", fluid_shader_source, "updateOffsets",
                         {{}, {{"b", obstacles.name()}, {"offsetTable", table.name()}}}, [&](float x, float y) {
                           const auto n = neighbours(obstacles, x, y);
                           const float c = obstacles.at(x, y)[0];
                           // The weights turn the solid neighbours into a table column: left and
                           // bottom solid give 7 + 5 = 12, read at 12.5. A cell that is not solid
                           // has c = 0 and reads column 0, as does a solid cell with no solid
                           // neighbour. Opposite pairs share a column: top and bottom give 8, and
                           // so do left and right.
                           return table.at(0.5f + c * (3 * n[3][0] + n[1][0] + 5 * n[2][0] + 7 * n[0][0]), 0.5f);
                         });
  expect_fluid_reference("normals of the dye", fluid_shader_source, "genNormalMap", {{}, {{"ink", quantity.name()}}},
                         [&](float x, float y) {
                           const auto n = neighbours(quantity, x, y);
                           // The slope comes from the fourth channel of the dye, with a fixed z of
                           // 1. Where the dye is flat the normal is (0, 0, 1), stored as (0.5,
                           // 0.5, 1) once mapped from -1..1 to 0..1.
                           const effect_test::vec3 v =
                               effect_test::normalize({n[1][3] - n[0][3], n[3][3] - n[2][3], 1});
                           return rgba_f{0.5f * v[0] + 0.5f, 0.5f * v[1] + 0.5f, 0.5f * v[2] + 0.5f, 1};
                         });
  // Different values per channel, one of them negative, so that swapped channels or a clamp in the
  // shader would show.
  const std::vector<float> scale{1.5f, 0.5f, -0.5f, 0.8f}, bias{0.1f, 0.2f, 0.6f, 0.3f};
  for (const char* entry : {"displayScalar", "displayVector", "displayWhiteVector", "displayScalarBilerp",
                            "displayVectorBilerp", "displayWhiteVectorBilerp"}) {
    // The entry's name selects the formula below: "Scalar" spreads channel 0 over all four, and
    // "White" adds the blend over white. Renaming an entry can therefore change what it is
    // compared with.
    const std::string e = entry;
    expect_fluid_reference(e, fluid_shader_source, entry,
                           {{{"scale", scale}, {"bias", bias}}, {{"texture", quantity.name()}}},
                           [&, e](float x, float y) {
                             // The display quads use texture coordinate 0 half a texel off the centre.
                             const bool bilinear = e.find("Bilerp") != std::string::npos;
                             const rgba_f t = bilinear ? bilerp(quantity, x, y) : quantity.at(x, y);
                             rgba_f c;
                             for (std::size_t k = 0; k < 4; ++k)
                               c[k] = bias[k] + scale[k] * (e.find("Scalar") != std::string::npos ? t[0] : t[k]);
                             // Blends over white by the entry's own alpha: a colour of 0.2 at
                             // alpha 0.5 becomes 0.5 + 0.5 * 0.2 = 0.6. Alpha goes through the
                             // same formula and must come last, since the colour channels need its
                             // value from before the blend.
                             if (e.find("White") != std::string::npos)
                               for (std::size_t k = 0; k < 4; ++k) c[k] = (1 - c[3]) + c[3] * c[k];
                             return c;
                           });
  }
  // Splats: a Gaussian spot; far from a tiny one the exponential underflows
  // and the field is left as it was.
  for (float radius : {0.02f, 1e-6f}) {
    expect_fluid_reference("splat of radius " + std::to_string(radius), splat_shader_source, "splat",
                           {{{"color", {0.3f, 0.5f, 0.4f}}, {"position", {0.4f, 0.6f}}, {"radius", {radius}},
                             {"windowDims", {32, 32}}},
                            {{"base", quantity.name()}}},
                           [&, radius](float x, float y) {
                             // The position is a fraction of the window, so the centre lies at
                             // (12.8, 19.2), on no pixel centre. The nearest pixel, (12.5, 19.5),
                             // is 0.18 away squared: radius 0.02 gives exp(-0.18 / 0.64), about
                             // 0.75, while 1e-6 gives an exponent near -5600.
                             const float dx = 32 * 0.4f - x, dy = 32 * 0.6f - y;
                             const float g = std::exp(-(dx * dx + dy * dy) / (32 * radius));
                             rgba_f out = add(quantity.at(x, y), {0.3f, 0.5f, 0.4f, 1.0f}, g);
                             // Guards the test's own premise: were a pixel centre close enough to
                             // the spot, the tiny radius would no longer cover the underflow case.
                             if (radius < 1e-5f) { EXPECT_EQ(g, 0.0f); }
                             return out;
                           });
  }
}

TEST_F(fluid_shaders_test, passes_are_built_compiled_and_destroyed_in_their_order) {
  std::vector<std::string> log;
  // The log is a local of this test, so the pointer is reset below before the vector goes out of
  // scope.
  fluid::set_destruction_log(&log);
  platform::cg::context_handle context = platform::cg::create_context();
  {
    fluid::fluid_solver solver(16, 8);
    EXPECT_EQ(solver.buffer.size(), 16u * 8u * 4u);
    EXPECT_GT(solver.display_milk_and_metal.texture_unit_count, 0);
    // One s_max entry per texture unit, already sized by construction, before a program is
    // compiled.
    EXPECT_EQ(solver.simulation().splat.s_max.size(),
              static_cast<std::size_t>(solver.simulation().splat.texture_unit_count));
    EXPECT_EQ(solver.display_scalar.profile, fluid::fluid_program::no_profile);
    // Without the vector-field drawing the 22 fragment entries compile and the
    // four vertex parts stay empty.
    EXPECT_EQ(solver.initialize(context, false), 22);
    EXPECT_EQ(solver.vector_field_vp.program, nullptr);
    EXPECT_NE(solver.simulation().splat.program, nullptr);
    EXPECT_TRUE(solver.simulation().vort_force.copy_enabled);
    // Leaves a recorded binding behind, so that the release has something to clear. Texture name 0
    // is recorded like any other.
    solver.simulation().advect.set_texture("u", 0);
    EXPECT_EQ(solver.simulation().advect.texture_bindings.size(), 1u);
    // The release destroys only the programs that exist: the empty vertex
    // parts make no program call.
    EXPECT_EQ(solver.release_programs(), 22);
    EXPECT_TRUE(solver.simulation().advect.texture_bindings.empty());
    // A second release finds no programs and reports 0, so releasing twice is allowed.
    EXPECT_EQ(solver.release_programs(), 0);
    // Empties the log so that it holds only what the solver's destruction writes at the end of
    // this block.
    log.clear();
  }
  fluid::set_destruction_log(nullptr);
  // All 26 passes appear, although their programs are already released and the four vertex parts
  // never compiled. The simulation passes go first, then the vertex parts, then the display
  // passes. C++ destroys members in reverse order of declaration, so reordering pass members
  // changes this list.
  const std::vector<std::string> order = {
      "boundary", "zCullSetupPressure", "zCullSetupBoundaries", "arbitraryPressureBoundary",
      "arbitraryVelocityBoundary", "updateOffsets", "vortForce", "vorticity", "gradient", "jacobiVec2", "jacobi",
      "divergence", "advect", "splat", "scalarFieldPointSizeVP", "vectorFieldPointSizeVP", "scalarFieldVP",
      "vectorFieldVP", "displayMilkAndMetal", "genNormalMap", "displayWhiteVectorBilerp", "displayVectorBilerp",
      "displayScalarBilerp", "displayWhiteVector", "displayVector", "displayScalar"};
  EXPECT_EQ(log, order);
  platform::cg::destroy_context(context);
}

TEST_F(fluid_shaders_test, the_effect_objects_rebuild_for_a_new_grid_and_free_everything) {
  fluid::fluid_gl_objects objects;
  // An empty holder asks for a rebuild at this size; once built, it asks again only when the grid
  // differs, as 32 x 32 does below.
  EXPECT_TRUE(objects.needs_rebuild(64, 32));
  objects.free_gl_objects();  // nothing held: nothing done
  objects.rebuild(64, 32);
  ASSERT_NE(objects.solver(), nullptr);
  EXPECT_TRUE(platform::cg::is_context(objects.context()));
  EXPECT_FALSE(objects.needs_rebuild(64, 32));
  EXPECT_TRUE(objects.needs_rebuild(32, 32));
  // Copied before the next rebuild, which replaces the solver it is read from. The handle can then
  // show that the old program is really gone.
  const platform::cg::program_handle splat = objects.solver()->simulation().splat.program;
  EXPECT_TRUE(platform::cg::is_program(splat));
  objects.rebuild(32, 32);
  EXPECT_FALSE(platform::cg::is_program(splat));
  EXPECT_EQ(objects.solver()->width(), 32);
  objects.free_gl_objects();
  EXPECT_EQ(objects.solver(), nullptr);
  EXPECT_EQ(objects.context(), nullptr);
  // Destroying the holder with a solver still held releases neither its
  // programs nor its context (their owners release GL objects first).
  auto held = std::make_unique<fluid::fluid_gl_objects>();
  held->rebuild(8, 8);
  // Both handles are taken while the holder exists, since nothing leads to them after the reset.
  const platform::cg::context_handle context = held->context();
  const platform::cg::program_handle advect = held->solver()->simulation().advect.program;
  held.reset();
  EXPECT_TRUE(platform::cg::is_context(context));
  EXPECT_TRUE(platform::cg::is_program(advect));
  // The context outlived its holder, so the test has to destroy it itself.
  platform::cg::destroy_context(context);
}

}  // namespace
}  // namespace oxel::media::fx
