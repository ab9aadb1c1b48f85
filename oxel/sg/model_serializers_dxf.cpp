#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/sg/model_serializers_internal.h"

namespace oxel::sg::model_serializers {

namespace {

// The lines of a DXF file with their numbers: (group code, value) pairs.
class dxf_lines {
 public:
  explicit dxf_lines(std::istream& in) : in_(in) {}
  bool next(std::string& line) {
    if (!detail::get_text_line(in_, line)) return false;
    ++number_;
    return true;
  }
  // Reads a group code line: a number, blanks around it allowed (files of
  // current programs right-align their codes). False at the end of the file;
  // `code` is -1 when the line is not a code.
  bool next_code(int& code) {
    std::string line;
    if (!next(line)) return false;
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    const std::string digits = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    code = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 7
               ? std::atoi(digits.c_str())
               : -1;
    return true;
  }
  int number() const { return number_; }

 private:
  std::istream& in_;
  int number_ = 0;
};

// Reads a coordinate value; false when it is not a number.
bool read_coordinate(dxf_lines& lines, double& value) {
  std::string line;
  if (!lines.next(line)) return false;
  std::istringstream text(line);
  return static_cast<bool>(text >> value) && (text >> std::ws).eof();
}

void warn(const std::string& path, int line, const char* what) {
  log_warning.begin_message("sg.models") << "DXF file " << path << ": line " << line << " " << what
                                         << "; the entity is skipped" << log_end;
}

// What an entity ends with: the code 0 line of the next one, the end of the
// file or a line that cannot be read.
enum class entity_end { next_entity, end_of_file, unreadable };

// Skips the value lines of an entity that could not be read, up to the code
// 0 line of the next one.
entity_end skip_entity(dxf_lines& lines) {
  int code = 0;
  std::string value;
  while (lines.next_code(code)) {
    if (code == 0) return entity_end::next_entity;
    if (!lines.next(value)) break;
  }
  return entity_end::end_of_file;
}

// A 3DFACE after its entity line: (group code, value) pairs up to the next
// code 0. Codes 10 to 13, 20 to 23 and 30 to 33 are the four corners' x, y
// and z; any other code (handle, layer, subclass, colour, edge flags) is
// passed over, before the corners as well as between them. A face needs
// three corners; a repeated fourth is a vertex of its own.
entity_end read_dxf_face(dxf_lines& lines, const std::string& path, const math::matrix<4, 4, double>& to_y_up,
                         mesh_model& model, int& faces) {
  std::array<mesh_model::point, 4> corners{};
  std::array<bool, 4> given{};
  int code = 0;
  std::string value;
  entity_end end = entity_end::end_of_file;
  while (lines.next_code(code)) {
    if (code == 0) {
      end = entity_end::next_entity;
      break;
    }
    if (code < 0) {
      warn(path, lines.number(), "is not a group code");
      skip_entity(lines);
      return entity_end::unreadable;
    }
    const int axis = code / 10 - 1;
    const int corner = code % 10;
    if (code >= 10 && code <= 33 && corner <= 3) {
      double coordinate = 0.0;
      if (!read_coordinate(lines, coordinate)) {
        warn(path, lines.number(), "is not a coordinate");
        return skip_entity(lines) == entity_end::next_entity ? entity_end::unreadable : entity_end::end_of_file;
      }
      corners[static_cast<std::size_t>(corner)][axis] = coordinate;
      given[static_cast<std::size_t>(corner)] = true;
    } else if (!lines.next(value)) {
      break;
    }
  }
  if (!(given[0] && given[1] && given[2])) {
    warn(path, lines.number(), "ends a 3DFACE with fewer than three corners");
    return end;
  }
  std::vector<std::int32_t> indices;
  for (std::size_t k = 0; k < corners.size(); ++k)
    if (given[k]) indices.push_back(model.add_vertex(to_y_up.transform_point(corners[k])));
  model.add_polygon(indices);
  ++faces;
  return end;
}

// A POINT after its "AcDbPoint" line: codes 10, 20 and 30 each followed by
// a coordinate.
void read_dxf_point(dxf_lines& lines, const std::string& path, const math::matrix<4, 4, double>& to_y_up,
                    mesh_model& model, int& points) {
  mesh_model::point p{0.0, 0.0, 0.0};
  for (int axis = 0; axis < 3; ++axis) {
    int code = 0;
    if (!lines.next_code(code)) return;
    if (code != 10 * (axis + 1)) {
      warn(path, lines.number(), "is not the coordinate code a POINT needs");
      return;
    }
    if (!read_coordinate(lines, p[axis])) {
      warn(path, lines.number(), "is not a coordinate");
      return;
    }
  }
  model.add_vertex(to_y_up.transform_point(p));
  ++points;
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
  dxf_lines lines(file);
  int points = 0;
  int faces = 0;
  std::string line;
  while (lines.next(line)) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::string word = first == std::string::npos ? std::string() : line.substr(first);
    if (word.find("AcDbPoint") != std::string::npos) {
      read_dxf_point(lines, path, to_y_up, model, points);
    } else if (word == "3DFACE") {
      // The face reader stops on the code 0 line of the next entity, whose
      // name is the next line this loop reads.
      read_dxf_face(lines, path, to_y_up, model, faces);
    }
  }
  if (points == 0 && faces == 0) {
    log_error.begin_message("sg.models") << "DXF file " << path << " holds no point or 3DFACE that can be read; not loaded"
                                         << log_end;
    return false;
  }
  return true;
}

namespace {

// The three coordinates after "116,": numbers separated by commas (blanks
// around them allowed), the last ended by ';', ',' or the line's end. False
// when one is missing or is not a number.
bool read_iges_point(const char* cursor, double (&xyz)[3]) {
  for (int axis = 0; axis < 3; ++axis) {
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    char* end = nullptr;
    xyz[axis] = std::strtod(cursor, &end);
    if (end == cursor || !std::isfinite(xyz[axis])) return false;
    cursor = end;
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    const bool last = axis == 2;
    if (*cursor == ',') {
      ++cursor;
    } else if (!(last && (*cursor == ';' || *cursor == '\0'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool read_iges_points(const std::string& path, mesh_model& model) {
  std::ifstream file(path);
  if (!file) {
    detail::print_missing_file(path);
    return false;
  }
  detail::skipped_lines skipped("IGES", path);
  std::string line;
  long long number = 0;
  for (int skip = 0; skip < 3 && detail::get_text_line(file, line); ++skip) ++number;
  std::cout << "Loading file : " << path << std::endl;
  std::uint64_t point_lines = 0;
  bool any_point = false;
  while (detail::get_text_line(file, line)) {
    ++number;
    const std::size_t at = line.find("116,");
    if (line.size() < 4 || at == std::string::npos) continue;
    double xyz[3] = {0.0, 0.0, 0.0};
    if (!read_iges_point(line.c_str() + at + 4, xyz)) {
      skipped.skip(number, "a point entity without three numbers");
      continue;
    }
    any_point = true;
    // The origin stands for "no point" in the files these come from.
    if (xyz[0] != 0.0 || xyz[1] != 0.0 || xyz[2] != 0.0) model.add_vertex({xyz[0], xyz[2], -xyz[1]});
    if (++point_lines % 1000 == 0) std::cout << "." << std::flush;
  }
  if (!any_point) return skipped.nothing_usable("point entity");
  return true;
}

}  // namespace oxel::sg::model_serializers
