#include "oxel/sg/builtin_model_tables.h"

#include <array>

namespace oxel::sg {

namespace {

// One face: its origin corner, two edge vectors and the outward normal; the
// corners run counter-clockwise seen from outside.
struct box_face {
  std::array<float, 3> origin, first, second, normal;
};

shape_tables make_unit_box() {
  constexpr std::array<box_face, 6> faces{{
      {{-0.5f, -0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},     // front (+z)
      {{0.5f, -0.5f, -0.5f}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // back (-z)
      {{0.5f, -0.5f, 0.5f}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},     // right (+x)
      {{-0.5f, -0.5f, -0.5f}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},   // left (-x)
      {{-0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},     // top (+y)
      {{-0.5f, -0.5f, -0.5f}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // bottom (-y)
  }};
  shape_tables t;
  t.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const box_face& face = faces[f];
    const int first_vertex = static_cast<int>(t.positions.size() / 3);
    for (const auto& [a, b] : {std::array<float, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
      for (int k = 0; k < 3; ++k) {
        const auto i = static_cast<std::size_t>(k);
        t.positions.push_back(face.origin[i] + a * face.first[i] + b * face.second[i]);
      }
    t.normals.insert(t.normals.end(), face.normal.begin(), face.normal.end());
    const int n = static_cast<int>(f);
    // Three position, three normal and three texture-coordinate indices.
    for (const std::array<int, 3>& corners : {std::array<int, 3>{0, 1, 2}, {0, 2, 3}}) {
      for (int c : corners) t.triangles.push_back(first_vertex + c);
      for (int c = 0; c < 3; ++c) t.triangles.push_back(n);
      for (int c : corners) t.triangles.push_back(c);
    }
  }
  return t;
}

// A flat grid in the plane z = 0 facing +z, from -half to half on x and y,
// of columns x rows cells, each cut into two triangles; the texture spans
// the whole grid.
shape_tables make_grid(float half_x, float half_y, int columns, int rows) {
  shape_tables t;
  t.normals = {0, 0, 1};
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(columns);
      const float v = static_cast<float>(j) / static_cast<float>(rows);
      t.positions.insert(t.positions.end(), {-half_x + 2.0f * half_x * u, -half_y + 2.0f * half_y * v, 0.0f});
      t.texcoords.insert(t.texcoords.end(), {u, v});
    }
  const auto at = [columns](int i, int j) { return j * (columns + 1) + i; };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i)
      for (const std::array<int, 3>& c : {std::array<int, 3>{at(i, j), at(i + 1, j), at(i + 1, j + 1)},
                                          std::array<int, 3>{at(i, j), at(i + 1, j + 1), at(i, j + 1)}}) {
        t.triangles.insert(t.triangles.end(), c.begin(), c.end());
        t.triangles.insert(t.triangles.end(), {0, 0, 0});
        t.triangles.insert(t.triangles.end(), c.begin(), c.end());
      }
  return t;
}

}  // namespace

bool has_builtin_model(int number) {
  switch (number) {
    case 0:
    case 4:
    case 5:
    case 9:
    case 10:
    case 13: return true;
    default: return false;
  }
}

const shape_tables& get_builtin_model_tables(int number) {
  static const shape_tables box = make_unit_box();
  static const shape_tables square = make_grid(2.4f, 2.4f, 2, 2);  // 8 triangles on 9 positions
  static const shape_tables strip = make_grid(2.5f, 1.0f, 25, 10);  // 500 triangles on 286 positions
  static const shape_tables none;
  if (number == 13) return square;
  if (number == 4) return strip;
  return has_builtin_model(number) ? box : none;
}

}  // namespace oxel::sg
