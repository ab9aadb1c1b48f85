#include <fstream>
#include <limits>

#include "oxel/log_stream.h"
#include "oxel/sg/model_serializers.h"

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

void obj_data::skip_line(std::istream& in) {
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

void obj_data::read_texcoord(std::istream& in) {
  std::array<double, 2> t{};
  in >> t[0] >> t[1];
  texcoords.push_back(t);
  skip_line(in);
}

void obj_data::read_normal(std::istream& in) {
  double x = 0.0, y = 0.0, z = 0.0;
  in >> x >> y >> z;
  normals.push_back({x, y, z});
}

void obj_data::read_face(std::istream& in) {
  obj_face face;
  const auto skip_blanks = [&in] {
    while (in.good() && (in.peek() == ' ' || in.peek() == '\t' || in.peek() == '\r')) in.get();
  };
  skip_blanks();
  while (in.good() && in.peek() != '\n') {
    // A comment ends the face; the next line is read as usual.
    if (in.peek() == '#') {
      skip_line(in);
      break;
    }
    std::uint64_t index = 0;
    if (!(in >> index)) break;
    keep_obj_index(face.positions, index);
    if (in.peek() == '/') {
      in.get();
      if (in.peek() != '/') {
        std::uint64_t t = 0;
        if (in >> t) keep_obj_index(face.texcoords, t);
      }
      if (in.good() && in.peek() == '/') {
        in.get();
        std::uint64_t n = 0;
        if (in >> n) keep_obj_index(face.normals, n);
      }
    }
    skip_blanks();
  }
  faces.push_back(std::move(face));
}

bool obj_data::parse(std::istream& in) {
  std::string token;
  while (in.good() && (in >> token)) {
    if (token == "v") {
      double x = 0.0, y = 0.0, z = 0.0;
      in >> x >> y >> z;
      positions.push_back({x, y, z});
    } else if (token == "vt") {
      read_texcoord(in);
    } else if (token == "vn") {
      read_normal(in);
    } else if (token == "f") {
      read_face(in);
    } else {
      skip_line(in);
    }
  }
  return is_valid();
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
  if (!data.parse(file)) {
    log_warning.begin_message("sg.models") << "OBJ file " << path << " has a face index out of range; not loaded"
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
