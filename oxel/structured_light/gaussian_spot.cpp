/*
 * Draws soft round spots as textured triangle fans. The profile bytes fill a one-row texture that
 * bind() prepares for the current GL context; draw() is a batch of one, and draw_many() saves the
 * texture state it changes, binds the profile, sends the triangles in batches and puts that state
 * back. The cached texture and its context are the only state kept between draws.
 */
#include "oxel/structured_light/gaussian_spot.h"

#include <algorithm>
#include <cmath>

#include "oxel/gl/engine.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/singleton.h"

namespace oxel::structured_light {

namespace {

// Spots per vertex list: bounds the list of a fine grid's reference frame.
constexpr std::size_t spots_per_batch = 4096;

}  // namespace

std::array<std::uint8_t, gaussian_spot::samples> gaussian_spot::profile() {
  std::array<std::uint8_t, samples> bytes{};
  for (int i = 0; i < samples; ++i) {
    // c runs from 0 to 2.94, so the bytes fall from 255 at the centre through 27 at sample 25 to 0
    // at the last one, and the rim shows no hard edge.
    const double c = 3.0 * i / samples;
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255.0 * std::pow(2.71, -c * c));
  }
  return bytes;
}

std::vector<std::uint8_t> gaussian_spot::profile_bytes() {
  const std::array<std::uint8_t, samples> bytes = profile();
  return {bytes.begin(), bytes.end()};
}

void gaussian_spot::bind() {
  const platform::window::context_handle current = platform::window::get_current_context();
  gl::texture_rectangle& texture = texture_.get_texture();
  // The contexts are compared first because a texture name means nothing in another context, where
  // the same number may belong to an unrelated texture. The glIsTexture test catches a name
  // deleted within the same context.
  if (context_ != current || (texture.is_valid() && glIsTexture(texture.get_id()) != GL_TRUE)) {
    texture_.abandon();
    context_ = current;
  }
  texture_.upload();
  texture.bind();
}

void gaussian_spot::draw(float x, float y, float radius, int segments) { draw_many({{x, y}}, radius, segments); }

void gaussian_spot::draw_many(const std::vector<std::array<float, 2>>& centres, float radius, int segments) {
  if (segments < 1 || centres.empty()) return;
  GLint bound = 0;
  GLint environment = GL_MODULATE;
  // Must be read before bind(), which replaces the binding that is restored at the end.
  glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
  const GLboolean enabled = glIsEnabled(GL_TEXTURE_RECTANGLE);
  bind();
  glEnable(GL_TEXTURE_RECTANGLE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // The rim, shared by every spot: angle 2 pi m / segments, m = 0 .. segments.
  std::vector<std::array<float, 2>> rim(static_cast<std::size_t>(segments) + 1);
  // The extra point at m = segments closes the circle, so triangle m can use points m and m + 1
  // without wrapping.
  for (int m = 0; m <= segments; ++m) {
    const double angle = 2.0 * 3.14159265358979323846 * m / segments;
    rim[static_cast<std::size_t>(m)] = {static_cast<float>(radius * std::cos(angle)),
                                        static_cast<float>(radius * std::sin(angle))};
  }
  // Each fan as separate triangles, so that many spots go in one list.
  constexpr float centre_s = 0.0f;
  // Rectangle textures are addressed in texels, not 0 to 1, so the rim lies at 50.
  constexpr float rim_s = static_cast<float>(samples);
  std::vector<gl::vertex_t2f_v2f> triangles;
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  // 10000 centres go out as lists of 4096, 4096 and 1808 spots.
  for (std::size_t first = 0; first < centres.size(); first += spots_per_batch) {
    triangles.clear();
    const std::size_t last = std::min(centres.size(), first + spots_per_batch);
    for (std::size_t c = first; c < last; ++c) {
      const auto [x, y] = centres[c];
      for (int m = 0; m < segments; ++m) {
        const auto& a = rim[static_cast<std::size_t>(m)];
        const auto& b = rim[static_cast<std::size_t>(m) + 1];
        triangles.push_back({centre_s, 0.5f, x, y});
        triangles.push_back({rim_s, 0.5f, x + a[0], y + a[1]});
        triangles.push_back({rim_s, 0.5f, x + b[0], y + b[1]});
      }
    }
    engine.draw_vertices(triangles, GL_TRIANGLES);
  }

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environment);
  if (enabled != GL_TRUE) glDisable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, static_cast<GLuint>(bound));
}

}  // namespace oxel::structured_light
