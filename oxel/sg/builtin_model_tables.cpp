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
  static const shape_tables none;
  return has_builtin_model(number) ? box : none;
}

}  // namespace oxel::sg
