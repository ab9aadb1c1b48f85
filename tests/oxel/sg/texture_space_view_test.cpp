// An object drawn flattened into its texture space: where its lines fall,
// the inverted texture they carry, the depth clear that keeps earlier
// drawing from hiding them, and the vertex points with their selection.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "oxel/sg/model_library.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;

constexpr int side = 64;

// A unit plane (texture coordinates 0..1 over a 10 x 10 grid) seen in an
// orthographic view of -0.5..1.5, so that its texture space covers the
// pixels 16..48 on both axes.
class texture_space_view : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(side, side);
    singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
    plane = scene.add_primitive("Plane", nullptr);
    ASSERT_NE(plane, nullptr);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, 1.5, -0.5, 1.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    clear();
  }
  // The box of the pixels that pass the test: x0, y0, x1, y1 (-1s when none).
  std::array<int, 4> box_of(const std::vector<rgba>& pixels, bool (*test)(const rgba&)) const {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        if (!test(at(pixels, x, y))) continue;
        if (box[0] < 0) box = {x, y, x, y};
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
      }
    return box;
  }
  // The pixel where a point of the plane's own coordinates lands.
  static std::array<int, 2> pixel_of(const vector3& p) {
    return {static_cast<int>((p.x() + 0.5) / 2.0 * side), static_cast<int>((p.y() + 0.5) / 2.0 * side)};
  }
  int index_of(const vector3& wanted) const {
    const std::vector<vector3> vertices = plane->get_model_vertices();
    for (std::size_t i = 0; i < vertices.size(); ++i)
      if (math::length(vertices[i] - wanted) < 1e-9) return static_cast<int>(i);
    return -1;
  }

  scene_graph scene;
  primitive* plane = nullptr;
};

TEST_F(texture_space_view, the_lines_lie_at_the_texture_coordinates_in_white) {
  // Moved and turned in the scene, the plane still lies at its texture
  // coordinates.
  plane->set_translation({3.0, -2.0, 1.0}, false);
  plane->set_rotation({30.0, 0.0, 45.0}, false);
  scene.sg_renderer_.render_texture_space(plane, 1.0, false, nullptr);
  const std::vector<rgba> pixels = read_all();
  const std::array<int, 4> box = box_of(pixels, is_white);
  EXPECT_NEAR(box[0], 16, 1);
  EXPECT_NEAR(box[1], 16, 1);
  EXPECT_NEAR(box[2], 48, 1);
  EXPECT_NEAR(box[3], 48, 1);
  // The grid line v = 0.5 crosses the whole square; between two grid lines
  // and off the diagonals a pixel stays dark.
  int lit = 0;
  for (int x = 17; x < 48; ++x) lit += is_white(at(pixels, x, 31)) || is_white(at(pixels, x, 32)) ? 1 : 0;
  EXPECT_GE(lit, 30);
  EXPECT_FALSE(is_lit(at(pixels, 18, 20)));
  // Null draws nothing.
  clear();
  scene.sg_renderer_.render_texture_space(nullptr, 1.0, true, nullptr);
  EXPECT_EQ(count(read_all(), is_lit), 0);
}

TEST_F(texture_space_view, the_lines_carry_the_inverted_texture_at_the_opacity) {
  std::vector<std::uint8_t> texels(4 * 4 * 4, 255);
  for (std::size_t i = 0; i < texels.size(); i += 4) {
    texels[i] = 200;
    texels[i + 1] = 50;
    texels[i + 2] = 100;
  }
  gl::texture_rectangle picture;
  picture.create(4, 4, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  const std::array<int, 3> inverted{55, 205, 155};
  const auto is_inverted = [&inverted](const rgba& p) {
    return near_level(p[0], inverted[0], 3) && near_level(p[1], inverted[1], 3) && near_level(p[2], inverted[2], 3);
  };
  scene.sg_renderer_.render_texture_space(plane, 1.0, false, &picture);
  std::vector<rgba> pixels = read_all();
  const int lines = count(pixels, is_lit);
  EXPECT_GT(lines, 300);
  EXPECT_EQ(count(pixels, is_inverted), lines) << "every line pixel has the inverted colour";

  // Half opaque over grey: a line lies halfway between the grey and the
  // inverted colour (where two triangles share an edge it is laid twice).
  clear(0.5f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  scene.sg_renderer_.render_texture_space(plane, 0.5, false, &picture);
  glDisable(GL_BLEND);
  pixels = read_all();
  const auto is_halfway = [&inverted](const rgba& p) {
    return near_level(p[0], (inverted[0] + 128) / 2, 3) && near_level(p[1], (inverted[1] + 128) / 2, 3) &&
           near_level(p[2], (inverted[2] + 128) / 2, 3);
  };
  EXPECT_GT(count(pixels, is_halfway), 50);
  const auto is_toward_inverted = [](const rgba& p) { return p[0] < 125 && p[1] > 131 && p[2] > 131; };
  const auto is_grey = [](const rgba& p) { return near_level(p[0], 128, 2) && near_level(p[1], 128, 2); };
  EXPECT_EQ(count(pixels, is_toward_inverted) + count(pixels, is_grey), side * side);
}

TEST_F(texture_space_view, what_was_drawn_before_never_hides_the_lines) {
  scene.sg_renderer_.render_texture_space(plane, 1.0, false, nullptr);
  const int alone = count(read_all(), is_white);
  // A quad nearer than anything the layout draws, its depth written.
  clear();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glColor4d(1.0, 0.0, 0.0, 1.0);
  glBegin(GL_QUADS);
  glVertex3d(-0.5, -0.5, 0.99);
  glVertex3d(1.5, -0.5, 0.99);
  glVertex3d(1.5, 1.5, 0.99);
  glVertex3d(-0.5, 1.5, 0.99);
  glEnd();
  scene.sg_renderer_.render_texture_space(plane, 1.0, false, nullptr);
  glDisable(GL_DEPTH_TEST);
  const std::vector<rgba> pixels = read_all();
  EXPECT_GT(alone, 300);
  EXPECT_EQ(count(pixels, is_white), alone);
  EXPECT_GT(count(pixels, is_red), 0) << "off the lines the quad stays";
}

TEST_F(texture_space_view, vertex_points_are_blue_and_the_selected_ones_yellow) {
  const int centre = index_of({0.0, 0.0, 0.0});
  const int corner = index_of({0.5, 0.5, 0.0});
  ASSERT_GE(centre, 0);
  ASSERT_GE(corner, 0);
  const std::array<int, 2> at_centre = pixel_of({0.0, 0.0, 0.0});
  const std::array<int, 2> at_corner = pixel_of({0.5, 0.5, 0.0});
  struct row {
    std::vector<std::int32_t> selected;
    bool centre_yellow;
    bool corner_yellow;
  };
  const row rows[] = {{{}, false, false}, {{corner}, false, true}, {{centre, corner}, true, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.selected.size());
    plane->select_points(r.selected, false);
    clear();
    scene.sg_renderer_.render_texture_space(plane, 1.0, true, nullptr);
    const std::vector<rgba> pixels = read_all();
    EXPECT_EQ(is_yellow(at(pixels, at_centre[0], at_centre[1])), r.centre_yellow);
    EXPECT_EQ(is_blue(at(pixels, at_centre[0], at_centre[1])), !r.centre_yellow);
    EXPECT_EQ(is_yellow(at(pixels, at_corner[0], at_corner[1])), r.corner_yellow);
    EXPECT_EQ(is_blue(at(pixels, at_corner[0], at_corner[1])), !r.corner_yellow);
    if (r.selected.empty()) { EXPECT_EQ(count(pixels, is_yellow), 0) << "no selection, no yellow point"; }
  }
  // Points off: only the white lines.
  clear();
  scene.sg_renderer_.render_texture_space(plane, 1.0, false, nullptr);
  EXPECT_EQ(count(read_all(), is_blue), 0);
}

}  // namespace
}  // namespace oxel::sg
