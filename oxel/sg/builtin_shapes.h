#pragma once

#include <vector>

namespace oxel::sg {

// The four tables of a built-in shape: positions (x, y, z per vertex),
// normals (x, y, z per entry), texture coordinates (u, v per entry) and
// triangles (three vertex indices, three normal indices, three
// texture-coordinate indices, corner by corner). Triangles wind
// counter-clockwise seen from the side their normals point to.
struct shape_tables {
  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> texcoords;
  std::vector<int> triangles;
};

// Shape ids with tables: 0 closed cube of one quad per face (8 corners), 5 dome about +Z,
// 9 geodesic dome about +Y, 10 latitude-longitude dome about +Y, 23 cone,
// 24 closed cube of 8 x 8 quads per face, 25 cylinder, 26 disc, 27 square, 28 pyramid, 29 sphere.
// Any other id answers four empty tables. Built once, on first use.
const shape_tables& get_shape_tables(int shape_id);

// The library's built-in models in registration order.
struct builtin_model {
  const char* name;
  int shape_id;
};
const std::vector<builtin_model>& get_builtin_models();

// The radius of the dome disc texture mapping at the rim for the two domes
// about +Y, and its fall-off g(angle from the apex in degrees, 0 to 90).
double dome_disc_falloff(double degrees_from_apex);

}  // namespace oxel::sg
