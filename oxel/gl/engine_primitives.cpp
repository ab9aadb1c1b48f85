/*
 * Builds simple shapes as vertex lists and hands them to the engine's list drawing, flat ones
 * through draw_float_vertices and solid ones through draw_vertices_3d. Nothing is cached: each
 * call computes its vertices again. Colour, line width and the other GL state are left as the
 * caller set them. Curved shapes repeat their first angle at the end to close the seam.
 */
#include <cmath>
#include <numbers>

#include "oxel/gl/engine.h"

namespace oxel::gl {
namespace {

constexpr double two_pi = 2 * std::numbers::pi;

// The strip order of each face of a box whose corners 0-3 and 4-7 go round
// two opposite faces.
constexpr int box_faces[6][4] = {{0, 3, 1, 2}, {5, 1, 6, 2}, {4, 5, 7, 6},
                                 {0, 3, 4, 7}, {0, 4, 1, 5}, {3, 7, 2, 6}};

}  // namespace

void engine::draw_point(float x, float y) { draw_float_vertices({{x, y}}, GL_POINTS); }

void engine::draw_line(float x1, float y1, float x2, float y2) {
  draw_float_vertices({{x1, y1}, {x2, y2}}, GL_LINES);
}

void engine::draw_triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  draw_float_vertices({{x1, y1}, {x2, y2}, {x3, y3}}, GL_TRIANGLES);
}

void engine::draw_rectangle(float x, float y, float w, float h) {
  // A strip makes triangles from vertices 0-1-2 and 1-2-3, so the corners zigzag instead of going
  // round. For x 10, y 20, w 30, h 40 they are (10,20), (10,60), (40,20), (40,60).
  draw_float_vertices({{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}}, GL_TRIANGLE_STRIP);
}

void engine::draw_rectangle_corners(float x1, float y1, float x2, float y2) {
  draw_float_vertices({{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}}, GL_TRIANGLE_STRIP);
}

void engine::draw_rectangle_outline(float x, float y, float w, float h) {
  // A line loop joins neighbours and then the last to the first, so here the corners go round; the
  // strip order would draw the diagonals.
  draw_float_vertices({{x, y + h}, {x, y}, {x + w, y}, {x + w, y + h}}, GL_LINE_LOOP);
}

void engine::draw_disc(float radius, int segments, float centre_x, float centre_y) {
  if (segments < 1) return;
  std::vector<vertex_2f> rim;
  rim.reserve(static_cast<std::size_t>(segments) + 1);
  // The fan's hub is the first rim point, not the centre, which works because the shape is convex.
  // Four segments give angles of 0, 90, 180, 270 and 360 degrees, hence the extra point.
  for (int i = 0; i <= segments; ++i) {
    const double a = two_pi * i / segments;
    rim.push_back({static_cast<float>(centre_x + radius * std::cos(a)),
                   static_cast<float>(centre_y + radius * std::sin(a))});
  }
  draw_float_vertices(rim, GL_TRIANGLE_FAN);
}

void engine::draw_box(const std::array<vector3d, 8>& corners) {
  // Each face is its own draw call, so no triangles link one face to the next. Face {0, 3, 1, 2}
  // becomes triangles 0-3-1 and 3-1-2, which share the diagonal from 3 to 1.
  for (const auto& face : box_faces) {
    std::vector<vertex_3f> strip;
    for (int corner : face) {
      const vector3d& p = corners[corner];
      strip.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]),
                       static_cast<float>(p[2])});
    }
    draw_vertices_3d(strip, GL_TRIANGLE_STRIP);
  }
}

void engine::draw_cube(float edge, const vector3f& centre) {
  const double h = edge / 2.0;
  const double cx = centre[0], cy = centre[1], cz = centre[2];
  // Corners 0-3 go round the face at the lower z and 4-7 repeat them at the higher z, the order
  // draw_box requires. Edge 2 around the origin gives coordinates of -1 and 1.
  draw_box({vector3d{cx - h, cy - h, cz - h}, vector3d{cx + h, cy - h, cz - h},
            vector3d{cx + h, cy + h, cz - h}, vector3d{cx - h, cy + h, cz - h},
            vector3d{cx - h, cy - h, cz + h}, vector3d{cx + h, cy - h, cz + h},
            vector3d{cx + h, cy + h, cz + h}, vector3d{cx - h, cy + h, cz + h}});
}

void engine::draw_cylinder(float radius, float height, int segments) {
  if (segments < 1) return;
  std::vector<vertex_3f> tube;
  tube.reserve(2 * (static_cast<std::size_t>(segments) + 1));
  const float half = height / 2;
  // Each step adds a top and a bottom point, and the strip joins neighbouring pairs into a quad.
  // Eight segments give 9 pairs, 18 vertices, the last pair closing the tube.
  for (int i = 0; i <= segments; ++i) {
    const float a = static_cast<float>(two_pi) * static_cast<float>(i) / static_cast<float>(segments);
    const float x = radius * std::cos(a), z = radius * std::sin(a);
    tube.push_back({x, half, z});
    tube.push_back({x, -half, z});
  }
  draw_vertices_3d(tube, GL_TRIANGLE_STRIP);
}

void engine::draw_sphere(float radius, int slices, int stacks) {
  if (slices < 1 || stacks < 1) return;
  const double pi = std::numbers::pi;
  // Stacks run from the bottom pole at -90 degrees to the top at 90; two stacks cover -90 to 0 and
  // 0 to 90. One stack's upper angle is computed exactly like the next one's lower angle, so their
  // edges meet without a crack.
  for (int k = 0; k < stacks; ++k) {
    const double phi0 = pi * k / stacks - pi / 2;
    const double phi1 = pi * (k + 1) / stacks - pi / 2;
    std::vector<vertex_3f> strip;
    strip.reserve(2 * (static_cast<std::size_t>(slices) + 1));
    for (int i = 0; i <= slices; ++i) {
      const double theta = two_pi * i / slices;
      // The lower point comes before the upper one, giving the strip its zigzag. At a pole
      // cos(phi) is almost 0, so that row shrinks to a point and the quads there become triangles.
      for (const double phi : {phi0, phi1}) {
        strip.push_back({static_cast<float>(radius * std::cos(theta) * std::cos(phi)),
                         static_cast<float>(radius * std::sin(phi)),
                         static_cast<float>(radius * std::sin(theta) * std::cos(phi))});
      }
    }
    draw_vertices_3d(strip, GL_TRIANGLE_STRIP);
  }
}

}  // namespace oxel::gl
