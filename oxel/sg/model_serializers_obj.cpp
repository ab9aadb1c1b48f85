#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/math/vector_io.h"
#include "oxel/sg/model_serializers.h"
#include "platform/os/atomic_file.h"

namespace oxel::sg::model_serializers {

namespace {

// Indices stored per corner; 0 means "not given" and is left out.
void keep_obj_index(std::vector<std::uint64_t>& list, std::uint64_t index) {
  if (index != 0) list.push_back(index);
}

bool obj_indices_fit(const std::vector<std::uint64_t>& indices, std::size_t size) {
  for (const std::uint64_t i : indices)
    if (i < 1 || i > size) return false;
  return true;
}

}  // namespace

namespace {

// Reads one face corner "p", "p/t", "p//n" or "p/t/n"; false when a number
// cannot be read.
bool read_corner(const std::string& word, obj_face& face) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t slash = word.find('/'); slash != std::string::npos; slash = word.find('/', at)) {
    parts.push_back(word.substr(at, slash - at));
    at = slash + 1;
  }
  parts.push_back(word.substr(at));
  if (parts.size() > 3) return false;
  std::uint64_t values[3] = {0, 0, 0};
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // Only the texture index may be left out, between two slashes ("p//n").
    if (parts[k].empty()) {
      if (k != 1 || parts.size() != 3) return false;
      continue;
    }
    if (parts[k].find_first_not_of("0123456789") != std::string::npos) return false;
    // 0 is "not given" (the writer puts it for a corner without a texture
    // index) and is not stored.
    std::istringstream number(parts[k]);
    if (!(number >> values[k])) return false;
  }
  keep_obj_index(face.positions, values[0]);
  keep_obj_index(face.texcoords, values[1]);
  keep_obj_index(face.normals, values[2]);
  return true;
}

// Reads `count` numbers; the rest of the line may hold more (an OBJ "v" line
// may carry a weight or a colour).
template <std::size_t count>
bool read_numbers(std::istringstream& in, std::array<double, count>& numbers) {
  for (double& n : numbers)
    if (!(in >> n)) return false;
  return true;
}

}  // namespace

bool obj_data::read_line(const std::string& line, int number) {
  // A comment ends the line.
  std::istringstream in(line.substr(0, line.find('#')));
  std::string token;
  if (!(in >> token)) return true;
  if (token == "v" || token == "vn") {
    std::array<double, 3> xyz{};
    if (!read_numbers(in, xyz)) return false;
    (token == "v" ? positions : normals).push_back({xyz[0], xyz[1], xyz[2]});
  } else if (token == "vt") {
    std::array<double, 1> u{};
    if (!read_numbers(in, u)) return false;
    double v = 0.0;
    if (!(in >> v)) {
      if (!in.eof()) return false;
      v = 0.0;
    }
    texcoords.push_back({u[0], v});
  } else if (token == "f") {
    ++face_lines;
    obj_face face;
    face.line = number;
    std::string word;
    while (in >> word)
      if (!read_corner(word, face)) return false;
    if (face.positions.size() < 3) return false;
    faces.push_back(std::move(face));
  }
  return true;
}

bool obj_data::parse(std::istream& in) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!read_line(line, number)) bad_lines.push_back(number);
  }
  // Faces may only name what the file holds.
  std::vector<obj_face> kept;
  for (obj_face& face : faces) {
    if (obj_indices_fit(face.positions, positions.size()) && obj_indices_fit(face.texcoords, texcoords.size()) &&
        obj_indices_fit(face.normals, normals.size()))
      kept.push_back(std::move(face));
    else
      bad_lines.push_back(face.line);
  }
  faces = std::move(kept);
  std::sort(bad_lines.begin(), bad_lines.end());
  return bad_lines.empty();
}

bool obj_data::is_valid() const {
  for (const obj_face& face : faces)
    if (!obj_indices_fit(face.positions, positions.size()) || !obj_indices_fit(face.texcoords, texcoords.size()) ||
        !obj_indices_fit(face.normals, normals.size()))
      return false;
  return true;
}

bool read_obj(const std::string& path, mesh_model& model) {
  std::ifstream file(path);
  if (!file) return false;
  obj_data data;
  data.parse(file);
  for (const int line : data.bad_lines)
    log_warning.begin_message("sg.models") << "OBJ file " << path << ": line " << line
                                           << " cannot be read (a number or an index out of range); it is skipped"
                                           << log_end;
  // Faces of which none could be read leave nothing of the mesh; vertices
  // without any face line are a point cloud.
  const bool usable = !data.faces.empty() || (data.face_lines == 0 && !data.positions.empty());
  if (!usable) {
    log_error.begin_message("sg.models") << "OBJ file " << path << " holds nothing that can be read; not loaded"
                                         << log_end;
    return false;
  }
  for (const mesh_model::point& p : data.positions) model.add_vertex(p);
  for (const mesh_model::point& n : data.normals) model.get_normals().push_back(n);
  for (const auto& t : data.texcoords) model.get_texcoords().push_back({t[0], t[1], 0.0});
  std::vector<std::int32_t> corners;
  for (const obj_face& face : data.faces) {
    corners.clear();
    for (const std::uint64_t i : face.positions) corners.push_back(static_cast<std::int32_t>(i - 1));
    const std::int32_t facet = model.add_polygon(corners);
    if (facet < 0) continue;
    mesh_model::element_circulator corner(model, model.get_mapped_index(facet));
    for (std::size_t k = 0; !corner.done(); ++k, corner.next()) {
      if (k < face.normals.size()) model.set_normal_index(*corner, static_cast<std::int32_t>(face.normals[k] - 1));
      if (k < face.texcoords.size())
        model.set_texcoord_index(*corner, static_cast<std::int32_t>(face.texcoords[k] - 1));
    }
  }
  return true;
}

}  // namespace oxel::sg::model_serializers

namespace oxel::sg {

namespace {

void write_obj_text(std::ostream& out, const mesh_model& model, const math::matrix<4, 4, double>& m,
                    const std::vector<mesh_model::point>* positions) {
  const std::int32_t vertex_count = model.get_element_count();
  const bool replaced = positions != nullptr && positions->size() == static_cast<std::size_t>(vertex_count);
  for (std::int32_t v = 0; v < vertex_count; ++v) {
    const mesh_model::point& p = replaced ? (*positions)[static_cast<std::size_t>(v)] : model.get_vertex_position(v);
    out << "v " << m.transform_point(p) << "\n";
  }
  const std::vector<mesh_model::point>& texcoords = model.get_texcoords();
  const std::vector<mesh_model::point>& normals = model.get_normals();
  for (const mesh_model::point& t : texcoords) out << "vt " << t[0] << " " << t[1] << " " << t[2] << "\n";
  // Normals go through the inverse transpose of the linear part.
  const math::matrix<4, 4, double> inverse = m.inverse();
  for (const mesh_model::point& n : normals) {
    mesh_model::point r{0.0, 0.0, 0.0};
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) r[row] += inverse(c, row) * n[c];
    out << "vn " << r << "\n";
  }
  for (std::int32_t f = 0; f < model.get_facet_count(); ++f) {
    out << "f ";
    const std::int32_t first = model.get_mapped_index(f);
    std::int32_t h = first;
    for (std::int32_t guard = 0; model.is_valid_halfedge(h) && guard <= model.get_halfedge_count(); ++guard) {
      out << model.get_halfedge_vertex(h) + 1;
      if (!texcoords.empty()) out << "/" << model.get_texcoord_index(h) + 1;
      if (!normals.empty()) out << (texcoords.empty() ? "//" : "/") << model.get_normal_index(h) + 1;
      out << " ";
      h = model.get_links(h).next;
      if (h == first) break;
    }
    out << "\n";
  }
}

}  // namespace

void write_obj_file(const std::string& path, const mesh_model& model, const math::matrix<4, 4, double>& m,
                    const std::vector<mesh_model::point>* positions) {
  std::string name = path;
  if (name.size() < 4 || name.find(".obj") == std::string::npos) name += ".obj";
  // Written beside the file and renamed over it once whole: a reader (or a
  // stop half-way) never sees a cut model, and a failed write keeps the old.
  const auto written = platform::os::write_file_atomically(name, [&](std::ostream& out) {
    write_obj_text(out, model, m, positions);
    return true;
  });
  if (!written) {
    log_error.begin_message("sg.models") << "OBJ file " << name << ": " << written.message()
                                         << "; the file is left as it was" << log_end;
  }
}

}  // namespace oxel::sg
