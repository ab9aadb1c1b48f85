#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "oxel/sg/mesh_model.h"

// The model file readers of the model library: each fills a freshly cleared
// mesh model from one file format, storing coordinates in the file's units
// with only its axis change applied. read_model_file picks the reader by the
// file's extension.
namespace oxel::sg::model_serializers {

// Clears the model and reads the file by its lower-cased extension (".obj",
// ".dxf", ".igs", ".xsi", ".rng", ".xyz", ".xml", ".led", ".idx", ".fbx",
// ".3ds"); on success splits the concave faces into triangles and computes
// the bounds. False (model untouched) for an empty path; false for any other
// extension or when the reader fails.
bool read_model_file(const std::string& path, mesh_model& model);

// ---- OBJ ----
// One "f" line: 1-based indices in corner order; an index that is 0 or not
// given is not stored, so a list can be shorter than the corner count.
struct obj_face {
  std::vector<std::uint64_t> positions;
  std::vector<std::uint64_t> texcoords;
  std::vector<std::uint64_t> normals;
  // The file's line (from 1) that held the face.
  int line = 0;
};

// An OBJ file as parsed, before anything goes into a model.
struct obj_data {
  std::vector<mesh_model::point> positions;
  std::vector<std::array<double, 2>> texcoords;
  std::vector<mesh_model::point> normals;
  std::vector<obj_face> faces;
  // The lines (from 1) that could not be read, and those of the faces
  // dropped for an index out of range.
  std::vector<int> bad_lines;
  // The "f" lines seen, read or not.
  int face_lines = 0;

  // Reads "v", "vt", "vn" and "f" lines; every other line is skipped. A line
  // whose numbers cannot be read is skipped and noted; so is, once the file
  // is read, a face with an index outside its list. True when no line was
  // skipped.
  bool parse(std::istream& in);
  bool is_valid() const;
  // Reads one line without its line end; false when it cannot be read.
  bool read_line(const std::string& line, int number);
};

// Skips the lines that cannot be read and the faces with an index out of
// range, with one WARNING naming the file and the line each. A file with
// nothing left to show (no vertex, or faces of which none could be read) is
// not loaded: false, model untouched, one ERROR naming the file; a file of
// vertices only is a point cloud. False without a message when the file
// cannot be opened.
bool read_obj(const std::string& path, mesh_model& model);

// ---- DXF and IGES ----
// POINT entities and 3DFACEs of an ASCII DXF file, turned from Z up to Y up.
// Group code lines may carry blanks around the code, and other group codes
// may come before and between a face's corners. An entity that cannot be
// read is skipped with one WARNING naming the file and the line; a file with
// no point or face left is not loaded (false, one ERROR naming the file).
bool read_dxf(const std::string& path, mesh_model& model);
// The point entities ("116,") of an IGES file as (x, z, -y); the origin is
// skipped.
bool read_iges_points(const std::string& path, mesh_model& model);

// ---- dotXSI ----
// Meshes (positions, normals, first texture set, triangle, polygon and strip
// lists) and the translations of transform-only models, read as points.
bool read_xsi(const std::string& path, mesh_model& model);
// The template block that starts on the stream's current line, lines joined
// with line feeds; empty when that line holds no "{".
std::string read_xsi_block(std::istream& in);
// Appends the translation of every SI_Transform of the block.
void read_xsi_transform(const std::string& block, std::vector<mesh_model::point>& points);
// Appends the block's vertices, normals, texture coordinates and faces; its
// indices count from the lists' sizes before the block.
void read_xsi_mesh(const std::string& block, mesh_model& model);
// Writes the model's vertices as one transform-only model each; ".xsi" is
// appended to a path that does not end with it.
void write_xsi_points(const std::string& path, const mesh_model& model);

// ---- Point, LED and survey files ----
// Points "x y z r g b" per line (two identifiers before them when the path
// names "fernhollow.xyz"), stored as (x, z, y) with their colour and a
// spherical texture coordinate.
bool read_xyz(const std::string& path, mesh_model& model);
// The <CgPoint> entries of a <CgPoints> list as (-a, c, -b).
bool read_cg_points(const std::string& path, mesh_model& model);
// "LED_XYZUV", a count n, then up to n + 1 records x y z u v.
bool read_led(const std::string& path, mesh_model& model);
// The point lines of every DATABASE section, moved away from the origin by
// the station point offset and stored as (a, c, -b).
bool read_idx(const std::string& path, mesh_model& model);

namespace detail {
// Files above this size keep one line in a hundred.
inline constexpr std::uint64_t xyz_sampling_size = 209715200;
// The XYZ reader reads its file in pieces of this size.
inline constexpr std::size_t xyz_chunk_size = 5242880;
// read_xyz with its sampling size and chunk size given.
bool read_xyz(const std::string& path, mesh_model& model, std::uint64_t sampling_size, std::size_t chunk_size);
}  // namespace detail

}  // namespace oxel::sg::model_serializers

namespace oxel::sg {

// One OBJ file of the mesh through the 4x4 matrix (positions with division
// by w, normals through the inverse transpose, not renormalised), faces with
// 1-based "v", "v/t", "v//n" or "v/t/n" corners each followed by a blank;
// `positions` replaces the vertex positions when it has one per vertex.
// ".obj" is appended to a path holding it nowhere. The text goes to
// "<file>.part" first and is renamed over the file once whole; a write that
// fails logs an error and leaves the file as it was.
void write_obj_file(const std::string& path, const mesh_model& model, const math::matrix<4, 4, double>& m,
                    const std::vector<mesh_model::point>* positions = nullptr);

}  // namespace oxel::sg
