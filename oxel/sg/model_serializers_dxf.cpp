#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>

#include "oxel/assert.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/sg/model_serializers_internal.h"
#include "oxel/string_utils.h"

namespace oxel::sg::model_serializers {

namespace {

bool is_group_code(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A 3DFACE after its entity line: (group code, value) line pairs until a
// code outside 10..83 ends it. A code line that is not a plain number
// abandons the face; so does the end of the file.
void read_dxf_face(std::istream& in, const math::matrix<4, 4, double>& to_y_up, mesh_model& model) {
  std::string line;
  for (int skip = 0; skip < 2; ++skip)
    if (!detail::get_text_line(in, line)) return;
  std::vector<std::int32_t> corners;
  mesh_model::point corner{0.0, 0.0, 0.0};
  while (true) {
    const std::streampos code_start = in.tellg();
    if (!detail::get_text_line(in, line)) return;
    if (!OXEL_ASSERT(is_group_code(line), "::oxel::string_utils::is_num( token )")) return;
    const int code = std::atoi(line.c_str());
    if (code < 10 || code > 83) {
      model.add_polygon(corners);
      // The code line belongs to the next entity: the main loop reads it.
      in.clear();
      in.seekg(code_start);
      return;
    }
    if (!detail::get_text_line(in, line)) return;
    const double value = string_utils::from_string<double>(line);
    if (code <= 19) {
      corner[0] = value;
    } else if (code <= 29) {
      corner[1] = value;
    } else if (code <= 39) {
      corner[2] = value;
      corners.push_back(model.add_vertex(to_y_up.transform_point(corner)));
    } else {
      OXEL_ASSERT(0);
    }
  }
}

// A POINT after its "AcDbPoint" line: codes 10, 20 and 30 each followed by
// a coordinate.
void read_dxf_point(std::istream& in, const math::matrix<4, 4, double>& to_y_up, mesh_model& model) {
  static const char* const codes[3] = {"10", "20", "30"};
  static const char* const checks[3] = {"token.find( \"10\" ) != ::std::string::npos",
                                        "token.find( \"20\" ) != ::std::string::npos",
                                        "token.find( \"30\" ) != ::std::string::npos"};
  mesh_model::point p{0.0, 0.0, 0.0};
  std::string line;
  for (int axis = 0; axis < 3; ++axis) {
    if (!detail::get_text_line(in, line)) return;
    if (!OXEL_ASSERT(line.find(codes[axis]) != std::string::npos, checks[axis])) return;
    if (!detail::get_text_line(in, line)) return;
    p[axis] = string_utils::from_string<double>(line);
  }
  model.add_vertex(to_y_up.transform_point(p));
}

}  // namespace

bool read_dxf(const std::string& path, mesh_model& model) {
  std::ifstream file(path);
  if (!file) {
    detail::print_missing_file(path);
    return false;
  }
  // Drawings are Z up; the scene is Y up.
  const math::matrix<4, 4, double> to_y_up = math::rotation4_x(-std::numbers::pi / 2.0);
  std::string line;
  while (detail::get_text_line(file, line)) {
    if (line.find("AcDbPoint") != std::string::npos) read_dxf_point(file, to_y_up, model);
    else if (line.find("3DFACE") != std::string::npos) read_dxf_face(file, to_y_up, model);
  }
  return true;
}

bool read_iges_points(const std::string& path, mesh_model& model) {
  std::ifstream file(path);
  if (!file) {
    detail::print_missing_file(path);
    return false;
  }
  std::string line;
  for (int skip = 0; skip < 3; ++skip) detail::get_text_line(file, line);
  std::cout << "Loading file : " << path << std::endl;
  std::uint64_t point_lines = 0;
  while (detail::get_text_line(file, line)) {
    const std::size_t at = line.find("116,");
    if (line.size() < 4 || at == std::string::npos) continue;
    // Each number starts one separator after the previous one ends; a line
    // that stops early leaves the missing coordinates 0.
    double xyz[3] = {0.0, 0.0, 0.0};
    const char* cursor = line.c_str() + at + 4;
    for (int axis = 0; axis < 3 && *cursor != '\0'; ++axis) {
      char* end = nullptr;
      xyz[axis] = std::strtod(cursor, &end);
      cursor = *end == '\0' ? end : end + 1;
    }
    if (xyz[0] != 0.0 || xyz[1] != 0.0 || xyz[2] != 0.0) model.add_vertex({xyz[0], xyz[2], -xyz[1]});
    if (++point_lines % 1000 == 0) std::cout << "." << std::flush;
  }
  return true;
}

}  // namespace oxel::sg::model_serializers
