/*
 * Reads XSI text files into a mesh_model and writes a model's vertices out as such a file.
 * read_xsi checks the header line, cuts the file into SI_Model blocks by counting braces and
 * chooses by content: meshes with lists go to xsi_mesh_reader, bare transforms to
 * read_xsi_transform. The mesh reader takes a block from one stream, so each step has to consume
 * exactly the lines of its part before the next begins. Indices in the file are local to a mesh
 * and are shifted by bases taken when that mesh starts.
 */
#include <algorithm>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>

#include "oxel/log_stream.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/sg/model_serializers_internal.h"
#include "oxel/string_utils.h"

namespace oxel::sg::model_serializers {

namespace {

constexpr const char* xsi_channel = "XSI Loader";

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A count line ("12,"); a negative or unreadable count is 0.
int xsi_count(const std::string& line) {
  // The limit keeps the cast to int in range: 1073741823 passes, 1073741824 gives 0 and so an
  // empty list.
  const long long n = string_utils::from_string<long long>(line);
  return n > 0 && n < (1LL << 30) ? static_cast<int>(n) : 0;
}

// Up to `count` numbers, each followed by one separator character.
std::vector<double> xsi_numbers(const std::string& line, int count) {
  std::vector<double> values;
  std::istringstream in(line);
  for (int i = 0; i < count; ++i) {
    double v = 0.0;
    if (!(in >> v)) break;
    values.push_back(v);
    // Takes the comma after the number; otherwise the next >> would fail on it and "1,2,3," would
    // give only 1.
    in.get();
  }
  return values;
}

// Indices beyond this cannot be a list's (and added to a list's start they
// stay within the int range).
constexpr double max_xsi_index = (1 << 30) - 1;

// The line's indices; none, with a warning, when one is not a number from
// 0 to max_xsi_index.
std::optional<std::vector<std::int32_t>> xsi_indices(const std::string& line, int count) {
  std::vector<std::int32_t> indices;
  for (const double v : xsi_numbers(line, count)) {
    // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
    if (!(v >= 0.0 && v <= max_xsi_index)) {
      log_warning.begin_message(xsi_channel) << "XSI index " << v << " outside 0.." << max_xsi_index
                                             << " refused: its line is dropped" << log_end;
      return std::nullopt;
    }
    indices.push_back(static_cast<std::int32_t>(v));
  }
  return indices;
}

// The indices of one list read so far, and where this mesh's lists start.
struct xsi_mesh_reader {
  // The first four members are filled by position in read_xsi_mesh_reported, so their order
  // counts.
  std::istringstream& in;
  mesh_model& model;
  // Where the block's lines are reported, and the file's line of its first one.
  detail::skipped_lines* problems = nullptr;
  long long first_line = 1;
  long long lines_read = 0;
  // Added to the mesh's vertex indices: after a first mesh of 8 vertices, index 0 of the second
  // means vertex 8.
  std::int32_t vertex_base = 0;
  std::int32_t normal_base = 0;
  std::int32_t texcoord_base = 0;

  bool line(std::string& text) {
    if (!detail::get_text_line(in, text)) return false;
    ++lines_read;
    return true;
  }
  long long line_number() const { return first_line + lines_read - 1; }
  void skip(int lines) {
    std::string ignored;
    for (int i = 0; i < lines && line(ignored); ++i) {}
  }

  // Has to run before the mesh's points are added, since the sizes at this moment are where its
  // own points will begin.
  void start_mesh() {
    vertex_base = model.get_element_count();
    normal_base = static_cast<std::int32_t>(model.get_normals().size());
    texcoord_base = static_cast<std::int32_t>(model.get_texcoords().size());
  }

  void read_points(int n, int components, std::vector<mesh_model::point>* into) {
    std::string text;
    int read = 0;
    for (; read < n && line(text); ++read) {
      std::vector<double> v = xsi_numbers(text, components);
      // The point keeps its place: the lists' indices count it.
      if (static_cast<int>(v.size()) < components && problems != nullptr)
        problems->skip(line_number(), "fewer numbers than a point has", "its missing numbers are 0");
      // Makes v[0] to v[2] readable even for an empty line: "0.5," read with two components
      // becomes (0.5, 0, 0).
      v.resize(3, 0.0);
      const mesh_model::point p{v[0], v[1], components > 2 ? v[2] : 0.0};
      if (into == nullptr) model.add_vertex(p);
      else into->push_back(p);
    }
    if (read < n && problems != nullptr)
      problems->note("a list announces " + std::to_string(n) + " points and the block ends after " +
                     std::to_string(read));
  }

  // The corner count of face f: three in a triangle list (no sizes given).
  static int face_size(const std::vector<int>& sizes, std::size_t f) { return sizes.empty() ? 3 : sizes[f]; }

  // Per-corner indices of the faces in list order, into the corners of the
  // faces that were added (-1: the face was rejected; its line is dropped).
  void read_corner_indices(const std::vector<std::int32_t>& facets, const std::vector<int>& sizes, bool normals) {
    std::string text;
    for (std::size_t f = 0; f < facets.size() && line(text); ++f) {
      // The loop condition has already taken this face's line, so skipping here keeps lines and
      // faces in step.
      if (facets[f] < 0) continue;
      const std::optional<std::vector<std::int32_t>> indices = xsi_indices(text, face_size(sizes, f));
      if (!indices) continue;
      mesh_model::element_circulator corner(model, model.get_mapped_index(facets[f]));
      // Ends at the shorter of the two: surplus indices are dropped, and corners without one are
      // left as they are.
      for (std::size_t k = 0; k < indices->size() && !corner.done(); ++k, corner.next()) {
        if (normals) model.set_normal_index(*corner, normal_base + (*indices)[k]);
        else model.set_texcoord_index(*corner, texcoord_base + (*indices)[k]);
      }
    }
  }

  std::int32_t add_face(const std::vector<std::int32_t>& local) {
    std::vector<std::int32_t> corners;
    corners.reserve(local.size());
    for (const std::int32_t v : local) corners.push_back(vertex_base + v);
    return model.add_polygon(corners);
  }

  // The element list line says which index blocks follow the vertex one.
  void read_face_list(int count, const std::vector<int>& sizes, const std::string& elements) {
    std::vector<std::int32_t> facets;
    std::string text;
    for (int f = 0; f < count && line(text); ++f) {
      const std::optional<std::vector<std::int32_t>> corners =
          xsi_indices(text, face_size(sizes, static_cast<std::size_t>(f)));
      // A dropped line still gets an entry, so that facets[f] stays the face of line f in the
      // index blocks below.
      facets.push_back(corners ? add_face(*corners) : -1);
    }
    // The normal block is read before the texture one, whatever order the element line names them
    // in.
    if (has(elements, "NORMAL")) {
      skip(1);
      read_corner_indices(facets, sizes, true);
    }
    if (has(elements, "TEX_COORD")) {
      skip(1);
      read_corner_indices(facets, sizes, false);
    }
  }

  // A list starts with its count line and its element line; the face lists
  // then carry two more lines before their indices.
  bool read_list_header(int& count, std::string& elements, int skipped) {
    std::string text;
    if (!line(text)) return false;
    count = xsi_count(text);
    line(elements);
    skip(skipped);
    return true;
  }

  void read_triangle_list() {
    int count = 0;
    std::string elements;
    if (read_list_header(count, elements, 2)) read_face_list(count, {}, elements);
  }

  void read_polygon_list() {
    int count = 0;
    std::string elements;
    if (!read_list_header(count, elements, 2)) return;
    std::string text;
    std::vector<int> sizes;
    for (int f = 0; f < count && line(text); ++f) sizes.push_back(std::min(xsi_count(text), 1 << 16));
    if (sizes.empty()) return;
    skip(1);
    // Passes the number of sizes read, not count, so that sizes[f] stays in range when the block
    // ended early.
    read_face_list(static_cast<int>(sizes.size()), sizes, elements);
  }

  // Indices written as numbers each followed by one separator, across lines.
  std::vector<std::int32_t> strip_indices(int count) {
    std::vector<std::int32_t> indices;
    for (int i = 0; i < count; ++i) {
      long long v = 0;
      if (!(in >> v)) {
        // Left in its failed state, the stream would refuse all later reads of the block; cleared,
        // line() can still find the strip's closing brace.
        in.clear();
        break;
      }
      // Takes the comma; a line end behind it is skipped as white space by the next >>, so "0,1,"
      // on one line and "2," on the next give 0 1 2.
      in.get();
      if (v < 0 || v > static_cast<long long>(max_xsi_index)) {
        log_warning.begin_message(xsi_channel) << "XSI index " << v << " outside 0.." << max_xsi_index
                                               << " refused: the strip ends before it" << log_end;
        break;
      }
      indices.push_back(static_cast<std::int32_t>(v));
    }
    return indices;
  }

  // A strip v0 v1 v2 v3 ... is the triangles (v0 v1 v2), (v2 v1 v3), ...:
  // every second triangle turns the other way so that all face alike.
  void read_strip(const std::string& elements) {
    std::string text;
    if (!line(text)) return;
    const int m = std::min(xsi_count(text), 1 << 24);
    // The three reads share the stream and must stay in this order: vertex indices, normals,
    // texture coordinates. A kind that the element line does not name is not read, and its list
    // stays empty.
    const std::vector<std::int32_t> strip = strip_indices(m);
    const std::vector<std::int32_t> normal = has(elements, "NORMAL") ? strip_indices(m) : std::vector<std::int32_t>();
    const std::vector<std::int32_t> texcoord =
        has(elements, "TEX_COORD") ? strip_indices(m) : std::vector<std::int32_t>();
    // Written as i + 2 < size because size() - 2 would wrap for a strip of 0 or 1 indices. Five
    // indices give three triangles.
    for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
      // Holds positions in the strip, not vertices, so that the same positions also pick the
      // normals and texture coordinates: for i = 1 it is {2, 1, 3}.
      const std::array<std::size_t, 3> at =
          i % 2 == 0 ? std::array<std::size_t, 3>{i, i + 1, i + 2} : std::array<std::size_t, 3>{i + 1, i, i + 2};
      const std::int32_t facet = add_face({strip[at[0]], strip[at[1]], strip[at[2]]});
      if (facet < 0) continue;
      mesh_model::element_circulator corner(model, model.get_mapped_index(facet));
      for (std::size_t k = 0; k < 3 && !corner.done(); ++k, corner.next()) {
        if (at[k] < normal.size()) model.set_normal_index(*corner, normal_base + normal[at[k]]);
        if (at[k] < texcoord.size()) model.set_texcoord_index(*corner, texcoord_base + texcoord[at[k]]);
      }
    }
    // Reads on through the strip's closing brace, so that the search for the next strip starts
    // behind it.
    while (line(text) && !has(text, "}")) {}
  }

  void read_strip_list() {
    int count = 0;
    std::string elements;
    if (!read_list_header(count, elements, 0)) return;
    std::string text;
    for (int s = 0; s < count; ++s) {
      bool found = false;
      // SI_TriStrip is also part of the word SI_TriStripList, hence the second test. With fewer
      // strips than announced the search runs to the block's end.
      while (line(text))
        if (has(text, "SI_TriStrip") && !has(text, "SI_TriStripList")) {
          found = true;
          break;
        }
      if (!found) return;
      read_strip(elements);
    }
  }
};

}  // namespace

// Gives the text from the opening line through the line that closes the block, each line ended by
// a newline, which read_xsi counts. Input that ends inside the block is logged as an error, but
// the part read is still returned.
std::string read_xsi_block(std::istream& in) {
  std::string line;
  if (!detail::get_text_line(in, line) || !has(line, "{")) return {};
  std::string block = line + "\n";
  int depth = 1;
  while (depth > 0 && detail::get_text_line(in, line)) {
    block += line;
    block += "\n";
    if (has(line, "{")) ++depth;
    if (has(line, "}")) --depth;
  }
  if (depth > 0) log_error.begin_message(xsi_channel) << "XSI parsing error" << log_end;
  return block;
}

// Takes the last three of the nine values that follow an SI_Transform line, one to a line: 1, 1,
// 1, 0, 0, 0, 2.5, 0, 3 gives the point (2.5, 0, 3). Values the block no longer holds stay 0.
void read_xsi_transform(const std::string& block, std::vector<mesh_model::point>& points) {
  std::istringstream in(block);
  std::string line;
  while (detail::get_text_line(in, line)) {
    if (!has(line, "SI_Transform")) continue;
    double values[9] = {};
    for (double& v : values) {
      if (!detail::get_text_line(in, line)) break;
      v = string_utils::from_string<double>(line);
    }
    points.push_back({values[6], values[7], values[8]});
  }
}

namespace {

// read_xsi_mesh, its lines that cannot be read reported as lines of the
// file from `first_line` on.
void read_xsi_mesh_reported(const std::string& block, mesh_model& model, detail::skipped_lines* problems,
                            long long first_line) {
  std::istringstream in(block);
  xsi_mesh_reader reader{in, model, problems, first_line};
  // Needed even before the first SI_Mesh line, as the model may already hold vertices.
  reader.start_mesh();
  std::string previous;
  std::string line;
  while (reader.line(line)) {
    if (has(line, "SI_Mesh")) {
      // A further mesh of the block counts its indices from its own lists.
      reader.start_mesh();
    } else if (has(line, "\"POSITION\"")) {
      // The count stands on the line before the keyword, which is why previous is kept.
      reader.read_points(xsi_count(previous), 3, nullptr);
    } else if (has(line, "\"NORMAL\"")) {
      reader.read_points(xsi_count(previous), 3, &model.get_normals());
    } else if (has(line, "\"TEX_COORD_UV0\"")) {
      const int n = xsi_count(previous);
      reader.skip(1);
      reader.read_points(n, 2, &model.get_texcoords());
    } else if (has(line, "SI_TriangleList")) {
      reader.read_triangle_list();
    } else if (has(line, "SI_PolygonList")) {
      reader.read_polygon_list();
    } else if (has(line, "SI_TriStripList")) {
      reader.read_strip_list();
    }
    previous = line;
  }
}

}  // namespace

// Without a skipped_lines, short or missing points go unreported; refused indices are still
// logged.
void read_xsi_mesh(const std::string& block, mesh_model& model) { read_xsi_mesh_reported(block, model, nullptr, 1); }

bool read_xsi(const std::string& path, mesh_model& model) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    detail::print_missing_file(path);
    return false;
  }
  std::string line;
  detail::get_text_line(file, line);
  if (!has(line, "xsi 0360txt 0032")) {
    log_error.begin_message(xsi_channel) << "An error has occured during loading. XSI version is not 3.6 (" << path
                                         << ")" << log_end;
    return false;
  }
  detail::skipped_lines problems("XSI", path);
  const std::int32_t vertices_before = model.get_element_count();
  std::vector<mesh_model::point> points;
  long long number = 1;
  while (true) {
    // Remembered so that the SI_Model line can be read a second time: read_xsi_block needs to see
    // its opening brace.
    const std::streampos at = file.tellg();
    if (!detail::get_text_line(file, line)) break;
    ++number;
    if (!has(line, "SI_Model")) continue;
    file.seekg(at);
    const std::string block = read_xsi_block(file);
    // A mesh is read only with at least one kind of list, and a transform only from a block with
    // neither mesh nor lists, so the transform of a mesh block is not applied.
    const bool mesh = has(block, "SI_Mesh");
    const bool lists = has(block, "SI_TriangleList") || has(block, "SI_PolygonList") || has(block, "SI_TriStripList");
    if (mesh && lists) read_xsi_mesh_reported(block, model, &problems, number);
    else if (!mesh && !lists && has(block, "SI_Transform")) read_xsi_transform(block, points);
    // The block's lines after its first one.
    number += static_cast<long long>(std::count(block.begin(), block.end(), '\n')) - 1;
    if (!file) file.clear(std::ios::eofbit);
  }
  for (const mesh_model::point& p : points) model.add_vertex(p);
  // Compared with the count at the start, so that vertices the model already had do not pass for a
  // result.
  if (model.get_element_count() == vertices_before) return problems.nothing_usable("mesh or transform");
  return true;
}

// Writes one SI_Model for each vertex and no faces; read_xsi turns them back into points in the
// same order, rounded to four decimals.
void write_xsi_points(const std::string& path, const mesh_model& model) {
  std::string target = path;
  if (target.rfind(".xsi", target.size() >= 4 ? target.size() - 4 : 0) == std::string::npos) target += ".xsi";
  std::ofstream file(target, std::ios::trunc);
  if (!file) {
    detail::print_missing_file(target);
    return;
  }
  file << "xsi 0360txt 0032\n\n" << std::fixed << std::setprecision(4);
  for (std::int32_t i = 0; i < model.get_element_count(); ++i) {
    const mesh_model::point& p = model.get_vertex_position(i);
    file << "SI_Model MDL-station_" << i << " {\n"
         << "    SI_Transform SRT-station_" << i << " {\n";
    // These six values put the coordinates at places 6 to 8, where read_xsi_transform takes them
    // from.
    for (int k = 0; k < 3; ++k) file << "       1.000000,\n";
    for (int k = 0; k < 3; ++k) file << "       0.000000,\n";
    for (int k = 0; k < 3; ++k) file << "       " << p[k] << ",\n";
    file << "    }\n}\n\n";
  }
}

}  // namespace oxel::sg::model_serializers
