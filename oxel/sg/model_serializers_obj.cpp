#include <fstream>
#include <limits>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/math/vector_io.h"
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

namespace oxel::sg {

void write_obj_file(const std::string& path, const mesh_model& model, const math::matrix<4, 4, double>& m,
                    const std::vector<mesh_model::point>* positions) {
  std::string name = path;
  if (name.size() < 4 || name.find(".obj") == std::string::npos) name += ".obj";
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) return;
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

}  // namespace oxel::sg
