// The model file readers: OBJ, DXF, IGES, dotXSI and the point formats.
#include "oxel/sg/model_serializers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "tests/support/cout_capture.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
namespace {

using point = mesh_model::point;

// Binary mode keeps the line ends exactly as the test wrote them, as several texts mix \r\n and \n
// on purpose. The stream closes within the statement, so the file is complete when the path is
// returned.
std::string write(const test::temp_folder& folder, const std::string& name, const std::string& text) {
  const std::string path = folder.file(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The tolerance applies to each axis by itself, not to the distance between the points, and the
// failing axis is named in the message.
void expect_near(const point& actual, const point& expected, double tolerance, const std::string& what = "") {
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(actual[axis], expected[axis], tolerance) << what << " axis " << axis;
}

// Per corner of the facet, from its first halfedge: (normal, texcoord) indices.
std::vector<std::pair<int, int>> corner_indices(const mesh_model& model, std::int32_t facet) {
  std::vector<std::pair<int, int>> out;
  for (mesh_model::element_circulator c(model, model.get_mapped_index(facet)); !c.done(); c.next())
    out.emplace_back(model.get_normal_index(*c), model.get_texcoord_index(*c));
  return out;
}

// OBJ counts vertices from 1 and the model from 0, so the corner written as 7 in a face is vertex
// 6 in the checks.
constexpr const char* cube_positions =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n";

TEST(obj_reader, corners_take_their_normal_and_texture_indices) {
  test::temp_folder folder;
  std::string text = cube_positions;
  // The word behind the two numbers must be ignored, not taken for a third coordinate or an error.
  for (int i = 0; i < 9; ++i) text += "vt 0." + std::to_string(i) + " 0.5 extra\n";
  for (int i = 0; i < 9; ++i) text += "vn 0 0 " + std::to_string(i) + "\n";
  // A corner is written vertex/texture/normal, each counted from 1: 1/2/3 becomes vertex 0,
  // texture coordinate 1 and normal 2. The pairs below name the normal first, so it reads {2, 1};
  // 1//3 leaves the texture out and gives {2, -1}.
  text += "g group\nusemtl m\n# comment\nf 1/2/3 4/5/6 7/8/9\nf 1//3 2//3 4//3\n";
  mesh_model model;
  ASSERT_TRUE(model_serializers::read_obj(write(folder, "a.obj", text), model));
  EXPECT_EQ(model.get_element_count(), 8);
  EXPECT_EQ(model.get_texcoords().size(), 9u);
  EXPECT_EQ(model.get_texcoords()[1], (point{0.1, 0.5, 0.0}));
  EXPECT_EQ(model.get_normals().size(), 9u);
  ASSERT_EQ(model.get_facet_count(), 2);
  EXPECT_EQ(model.get_facet_vertices(0), (std::vector<std::int32_t>{0, 3, 6}));
  EXPECT_EQ(corner_indices(model, 0), (std::vector<std::pair<int, int>>{{2, 1}, {5, 4}, {8, 7}}));
  EXPECT_EQ(corner_indices(model, 1), (std::vector<std::pair<int, int>>{{2, -1}, {2, -1}, {2, -1}}));
}

TEST(obj_reader, a_comment_after_a_face_ends_the_face_only) {
  test::temp_folder folder;
  // Three line ends in one text: a comment before \n, a \r\n, and the end of the file.
  const std::string text = std::string(cube_positions) + "f 1 2 3 # first\nf 5 6 7\r\nf 1 3 4";
  mesh_model model;
  ASSERT_TRUE(model_serializers::read_obj(write(folder, "c.obj", text), model));
  ASSERT_EQ(model.get_facet_count(), 3) << "reading goes on after the comment, and the last line needs no line end";
  EXPECT_EQ(model.get_facet_vertices(1), (std::vector<std::int32_t>{4, 5, 6}));
  EXPECT_EQ(model.get_facet_vertices(2), (std::vector<std::int32_t>{0, 2, 3}));
}

TEST(obj_reader, an_index_out_of_range_loads_nothing_and_warns_once) {
  test::temp_folder folder;
  const struct {
    const char* name;
    const char* faces;
  } cases[] = {{"nine.obj", "f 1 2 9\n"}, {"negative.obj", "f -1 -2 -3\n"}, {"texture.obj", "f 1/1 2/1 3/1\n"}};
  for (const auto& c : cases) {
    const std::string path = write(folder, c.name, std::string(cube_positions) + c.faces);
    test::log_capture log;
    mesh_model model;
    EXPECT_FALSE(model_serializers::read_obj(path, model)) << c.name;
    // The eight positions were valid, yet with the only face lost none of them reaches the
    // caller's model.
    EXPECT_EQ(model.get_element_count(), 0) << c.name;
    // The two counts together say that there is exactly one warning and that it is the one naming
    // the file.
    EXPECT_EQ(log.count(WARNING), 1) << c.name;
    EXPECT_EQ(log.count(WARNING, path), 1) << c.name;
  }
  mesh_model model;
  EXPECT_FALSE(model_serializers::read_obj(folder.file("missing.obj"), model));
}

TEST(dxf_reader, points_and_faces_turn_from_z_up_to_y_up) {
  test::temp_folder folder;
  // DXF is a sequence of line pairs, a code and then its value. Codes 10, 20 and 30 hold x, y and
  // z of the first corner, 11, 21 and 31 those of the second, and so on up to 13.
  const std::string text =
      "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOINT\r\n100\r\nAcDbPoint\r\n 10\r\n1\r\n 20\r\n2\r\n 30\r\n3\r\n"
      "0\r\n3DFACE\r\n8\r\nlayer\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n1\r\n21\r\n0\r\n31\r\n0\r\n"
      "12\r\n1\r\n22\r\n1\r\n32\r\n0\r\n13\r\n1\r\n23\r\n1\r\n33\r\n0\r\n0\r\nEOF\r\n";
  mesh_model model;
  ASSERT_TRUE(model_serializers::read_dxf(write(folder, "a.dxf", text), model));
  ASSERT_EQ(model.get_element_count(), 5) << "the point and four corners of the face";
  // The turn is (x, y, z) to (x, z, -y), so the point (1, 2, 3) becomes (1, 3, -2).
  expect_near(model.get_vertex_position(0), {1.0, 3.0, -2.0}, 1e-12);
  ASSERT_EQ(model.get_facet_count(), 1);
  // The fourth corner equals the third, but the reader neither drops nor merges it: vertices 3 and
  // 4 lie at the same place.
  EXPECT_EQ(model.get_facet_vertices(0).size(), 4u) << "a repeated last corner is a vertex of its own";
  expect_near(model.get_vertex_position(3), {1.0, 0.0, -1.0}, 1e-12);
  expect_near(model.get_vertex_position(4), {1.0, 0.0, -1.0}, 1e-12);
  {
    // The message for a missing file goes to standard output, so the capture has to exist before
    // the call.
    test::cout_capture out;
    EXPECT_FALSE(model_serializers::read_dxf(folder.file("missing.dxf"), model));
    EXPECT_EQ(out.text(), "error: \nunable to find file : " + folder.file("missing.dxf") + "\n");
  }
}

// A face as current CAD programs write it: codes right-aligned with leading
// blanks, a handle, an owner, subclass markers and a layer before the
// corners, and edge flags after them.
TEST(dxf_reader, faces_with_padded_codes_and_other_codes_before_the_corners_are_read) {
  test::temp_folder folder;
  // The first face has four corners, the last one repeated, and codes such as 5, 330, 62 and 70
  // around them that carry no corner. The second has no codes 13, 23 and 33 and must become a
  // triangle.
  const std::string text =
      "  0\nSECTION\n  2\nENTITIES\n  0\n3DFACE\n  5\n2F\n330\n1F\n100\nAcDbEntity\n  8\nwalls\n 62\n     1\n"
      "100\nAcDbFace\n 10\n0.0\n 20\n0.0\n 30\n2.0\n 11\n4.0\n 21\n0.0\n 31\n2.0\n 12\n4.0\n 22\n3.0\n 32\n2.0\n"
      " 13\n4.0\n 23\n3.0\n 33\n2.0\n 70\n     0\n  0\n3DFACE\n  8\n0\n 10\n1\n 20\n1\n 30\n1\n 11\n2\n 21\n1\n 31\n1\n"
      " 12\n2\n 22\n2\n 32\n1\n  0\nENDSEC\n  0\nEOF\n";
  mesh_model model;
  test::log_capture log;
  ASSERT_TRUE(model_serializers::read_dxf(write(folder, "cad.dxf", text), model));
  EXPECT_EQ(log.count(WARNING), 0);
  ASSERT_EQ(model.get_facet_count(), 2);
  EXPECT_EQ(model.get_facet_vertices(0).size(), 4u);
  EXPECT_EQ(model.get_facet_vertices(1).size(), 3u) << "a face of three corners";
  // The second corner (4, 0, 2) turns to (4, 2, -0) and the third, (4, 3, 2), to (4, 2, -3).
  expect_near(model.get_vertex_position(1), {4.0, 2.0, -0.0}, 1e-12);
  expect_near(model.get_vertex_position(2), {4.0, 2.0, -3.0}, 1e-12);
}

// The same broken inputs for each model reader: a value that is not a number,
// a line cut short, an index or a corner missing, and a file with nothing
// that can be read. A broken line or entity is skipped with one WARNING
// naming the file and its line; the rest is read; a file with nothing left
// to show is a failed load with one ERROR and an untouched model.
struct broken_model_case {
  const char* name;
  std::string text;
  int faces;            // -1: the load fails (the vertices, for the point readers)
  int warned_line;      // the line the one WARNING names; 0: none
  std::string note{};   // the text of the one WARNING on the file as a whole, when no line is named
};

// Selects which count of the loaded model a case's `faces` is compared with; the point readers
// make no faces.
enum class counted { faces, vertices };

// Writes each text to a file, reads it with the given reader and compares the result and the log
// with the row. The reader is a plain function pointer, so one table check serves all formats.
void check_broken_cases(const char* extension, const std::vector<broken_model_case>& cases,
                        bool (*read)(const std::string&, mesh_model&), counted what = counted::faces) {
  test::temp_folder folder;
  for (const broken_model_case& c : cases) {
    SCOPED_TRACE(std::string(extension) + ": " + c.name);
    // Each case writes over the same file; opening it empties it, so nothing of the case before is
    // left.
    const std::string path = write(folder, std::string("broken") + extension, c.text);
    // A new capture and a new model for each case, so the counts belong to this one read.
    test::log_capture log;
    mesh_model model;
    const bool loaded = read(path, model);
    if (c.faces < 0) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(model.get_element_count(), 0) << "a failed load leaves the model untouched";
      // A failed load may also have a warning, for a broken line that came before; the warnings
      // are therefore checked for both outcomes further down.
      EXPECT_EQ(log.count(ERROR, path), 1);
    } else {
      EXPECT_TRUE(loaded);
      EXPECT_EQ(what == counted::faces ? model.get_facet_count() : model.get_element_count(), c.faces);
      EXPECT_EQ(log.count(ERROR), 0);
    }
    // A warning on the whole file has no line number, so its text is compared instead of a line.
    if (!c.note.empty()) {
      EXPECT_EQ(log.count(WARNING), 1);
      EXPECT_EQ(log.count(WARNING, path + ": " + c.note), 1);
    } else if (c.warned_line == 0) {
      EXPECT_EQ(log.count(WARNING), 0);
    } else {
      // The total is checked besides the matching text, so a second warning about anything else
      // fails the case.
      EXPECT_EQ(log.count(WARNING), 1);
      EXPECT_EQ(log.count(WARNING, path + ": line " + std::to_string(c.warned_line) + " "), 1);
    }
  }
}

TEST(obj_reader, broken_lines_are_skipped_with_their_line_and_an_empty_result_fails) {
  const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  check_broken_cases(
      ".obj",
      {
          {"a word for a number on a v line", "v 0 0 0\nv 1 zero 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n", 2, 2},
          {"a v line cut short", square + "v 2 2\nf 1 2 3\n", 1, 5},
          {"a word in a face", square + "f 1 2 three\nf 1 2 3\n", 1, 5},
          {"a face of two corners", square + "f 1 2\nf 2 3 4\n", 1, 5},
          {"a texture index 0 is not given, not an error", square + "vt 0 0\nf 1/0 2/1 3/0\n", 1, 0},
          {"an index out of range", square + "f 1 2 3\nf 1 2 9\n", 1, 6},
          {"a normal line with a word", square + "vn 0 x 1\nf 1 2 3\n", 1, 5},
          {"only vertices: a point cloud", square, 0, 0},
          {"a word in a point cloud", "v 0 0 0\nv 1 x 0\nv 1 1 0\n", 0, 2},
          {"only a broken vertex", "v a b c\n", -1, 1},
          {"nothing but words", "hello\nworld\n", -1, 0},
          {"an empty file", "", -1, 0},
          {"its only face broken", square + "f 1 / 2\n", -1, 5},
      },
      &model_serializers::read_obj);
}

TEST(dxf_reader, broken_entities_are_skipped_with_their_line_and_an_empty_result_fails) {
  // A whole triangle of ten pairs, 20 lines, placed before or after the broken entity to show that
  // reading goes on.
  const std::string face = "0\n3DFACE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n";
  check_broken_cases(
      ".dxf",
      {
          {"a word for a coordinate", "0\n3DFACE\n10\n0\n20\nzero\n30\n0\n" + face + "0\nEOF\n", 1, 6},
          {"a code that is not a number", "0\n3DFACE\n10\n0\nx20\n0\n" + face + "0\nEOF\n", 1, 5},
          {"a face of two corners", "0\n3DFACE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n" + face + "0\nEOF\n", 1, 15},
          {"a point with a word", "0\nPOINT\n100\nAcDbPoint\n10\n1\n20\ny\n30\n3\n" + face + "0\nEOF\n", 1, 8},
          {"a face cut by the end of the file", face + "0\n3DFACE\n10\n1\n20\n1\n30\n1\n11\n2\n21\n2", 1, 32},
          {"only broken faces", "0\n3DFACE\n10\n0\n20\nzero\n0\nEOF\n", -1, 6},
          {"no entity", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", -1, 0},
          {"an empty file", "", -1, 0},
      },
      &model_serializers::read_dxf);
}

TEST(iges_reader, broken_point_entities_are_skipped_with_their_line_and_a_file_without_points_fails) {
  const std::string head = "start\nglobal\ndirectory\n";
  // The reader reports each file it loads on standard output; the capture lasts for the whole test
  // and keeps that out of its output.
  test::cout_capture quiet;
  // An origin entry is read without a warning and gives no vertex, so its file loads with 0
  // vertices. A file whose entities are all of another kind fails instead.
  check_broken_cases(
      ".igs",
      {
          {"a word for a coordinate", head + "116,1,x,3;\n116,1,2,3;\n", 1, 4},
          {"a point cut short", head + "116,1,2\n116,4,5,6;\n", 1, 4},
          {"a point entity without numbers", head + "116,\n116,4,5,6;\n", 1, 4},
          {"a number beyond the doubles", head + "116,1e999,2,3;\n116,4,5,6;\n", 1, 4},
          {"a separator missing", head + "116,1 2,3;\n116,4,5,6;\n", 1, 4},
          {"only the origin, which stands for no point", head + "116,0,0,0;\n", 0, 0},
          {"no point entity", head + "124,1,2,3;\n", -1, 0},
          {"cut before the entities", "start\nglobal\n", -1, 0},
          {"an empty file", "", -1, 0},
      },
      &model_serializers::read_iges_points, counted::vertices);
}

TEST(iges_reader, point_entities_become_vertices_without_the_origin) {
  test::temp_folder folder;
  // Covers what may surround an entity: text after the semicolon, leading blanks, a number such as
  // 5e1, an entity other than 116, and a 116 without numbers.
  const std::string text =
      "start\nglobal\ndirectory\n116,1.5,2.5,3.5;        1P      1\n116,0.0,0.0,0.0;  2P 2\n"
      "124,1,2,3;\n  116,-4,5e1,6;\n116,\n";
  mesh_model model;
  test::cout_capture out;
  ASSERT_TRUE(model_serializers::read_iges_points(write(folder, "a.igs", text), model));
  ASSERT_EQ(model.get_element_count(), 2) << "the origin and the other entity are skipped; a cut line adds nothing";
  // The axes turn as (x, y, z) to (x, z, -y): (1.5, 2.5, 3.5) becomes (1.5, 3.5, -2.5), and the
  // 5e1 of the other entity ends up as z -50.
  EXPECT_EQ(model.get_vertex_position(0), (point{1.5, 3.5, -2.5}));
  EXPECT_EQ(model.get_vertex_position(1), (point{-4.0, 6.0, -50.0}));
  EXPECT_NE(out.text().find("Loading file : " + folder.file("a.igs")), std::string::npos);
}

TEST(xsi_files, written_points_read_back_as_points) {
  test::temp_folder folder;
  mesh_model points;
  points.add_vertex({1.0, 2.0, 3.0});
  points.add_vertex({-0.12344, 5.5, 0.0});
  points.add_vertex({100.25, -7.0, 1e-5});
  // Given without an extension here and with one in the next call, to see that .xsi is added only
  // where it is missing.
  model_serializers::write_xsi_points(folder.file("scan"), points);
  model_serializers::write_xsi_points(folder.file("kept.xsi"), points);
  EXPECT_TRUE(std::ifstream(folder.file("scan.xsi")).good()) << "a path without extension gets .xsi";
  EXPECT_FALSE(std::ifstream(folder.file("kept.xsi.xsi")).good());
  std::ifstream written(folder.file("scan.xsi"));
  std::string first, second, third;
  std::getline(written, first);
  // The second line is read only to reach the third, where the first point's model block begins.
  std::getline(written, second);
  std::getline(written, third);
  EXPECT_EQ(first, "xsi 0360txt 0032");
  EXPECT_EQ(third, "SI_Model MDL-station_0 {");
  mesh_model back;
  ASSERT_TRUE(model_serializers::read_xsi(folder.file("scan.xsi"), back));
  ASSERT_EQ(back.get_element_count(), 3);
  EXPECT_EQ(back.get_facet_count(), 0);
  // Only closeness is asked for, because the numbers pass through text: the 1e-5 may come back as
  // 0 and still pass.
  for (std::int32_t v = 0; v < 3; ++v) expect_near(back.get_vertex_position(v), points.get_vertex_position(v), 1e-4);
}

// A mesh block: a square as a triangle list, and a second mesh in the same
// file whose indices count from its own lists.
std::string xsi_square(const std::string& name, double z) {
  // std::to_string writes six decimals, 0.000000 for height 0; the test for broken meshes searches
  // for exactly that form.
  const std::string zs = std::to_string(z);
  return "SI_Model MDL-" + name + " {\n  SI_Transform SRT-" + name +
         " {\n 1,\n 1,\n 1,\n 0,\n 0,\n 0,\n 9,\n 9,\n 9,\n }\n  SI_Mesh MSH-" + name + " {\n   SI_Shape SHP-" + name +
         " {\n    2,\n    \"ORDERED\",\n    4,\n    \"POSITION\",\n    0," + "0," + zs + ",\n    1,0," + zs +
         ",\n    1,1," + zs + ",\n    0,1," + zs +
         ",\n    1,\n    \"NORMAL\",\n    0,0,1,\n    4,\n    \"TEX_COORD_UV0\",\n    \"proj\",\n    0,0,\n    1,0,\n"
         "    1,1,\n    0,1,\n   }\n   SI_TriangleList {\n    2,\n    \"NORMAL|TEX_COORD_UV\",\n    \"mat\",\n\n"
         "    0,1,2,\n    0,2,3,\n\n    0,0,0,\n    0,0,0,\n\n    0,1,2,\n    0,2,3,\n   }\n  }\n}\n";
}

TEST(xsi_files, meshes_read_with_indices_of_their_own_lists) {
  test::temp_folder folder;
  const std::string path =
      write(folder, "two.rng", "xsi 0360txt 0032\n\n" + xsi_square("a", 0.0) + xsi_square("b", 2.0));
  mesh_model model;
  ASSERT_TRUE(model_serializers::read_xsi(path, model));
  ASSERT_EQ(model.get_element_count(), 8) << "the transforms of the mesh models are not read as points";
  // The second square starts at vertex 4 and keeps its own height 2, without the 9 of its
  // transform.
  EXPECT_EQ(model.get_vertex_position(4), (point{0.0, 0.0, 2.0})) << "no transform applied to a mesh";
  ASSERT_EQ(model.get_facet_count(), 4);
  EXPECT_EQ(model.get_facet_vertices(2), (std::vector<std::int32_t>{4, 5, 6})) << "the second mesh's own vertices";
  // Facet 3 is the second square's second triangle, with texture indices 0, 2, 3. The first
  // square's one normal and four texture coordinates come before, so they become normal 1 and
  // texture coordinates 4, 6, 7.
  EXPECT_EQ(corner_indices(model, 3), (std::vector<std::pair<int, int>>{{1, 4}, {1, 6}, {1, 7}}));
  EXPECT_EQ(corner_indices(model, 1), (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {0, 3}}));
}

TEST(xsi_files, polygon_lists_and_strips_become_faces) {
  test::temp_folder folder;
  const std::string shape =
      "  SI_Mesh MSH-s {\n   SI_Shape SHP-s {\n    1,\n    \"ORDERED\",\n    5,\n    \"POSITION\",\n"
      "    0,0,0,\n    1,0,0,\n    0,1,0,\n    1,1,0,\n    0,2,0,\n   }\n";
  // One polygon with its corner count of 4 in front; the order 0, 1, 3, 2 goes around the square,
  // as vertex 3 is the corner opposite vertex 0.
  const std::string polygons = "   SI_PolygonList {\n    1,\n    \"NORMAL\",\n    \"mat\",\n\n    4,\n\n"
                               "    0,1,3,2,\n\n    0,0,0,0,\n   }\n";
  // The strip's numbers are split over two lines, so it must be read by its count of 5 and not
  // line by line.
  const std::string strips = "   SI_TriStripList {\n    1,\n    \"\",\n    \"mat\",\n    SI_TriStrip {\n     5,\n"
                             "     0,1,2,\n     3,4,\n    }\n   }\n";
  mesh_model quad;
  ASSERT_TRUE(model_serializers::read_xsi(
      write(folder, "p.xsi", "xsi 0360txt 0032\n\nSI_Model MDL-s {\n" + shape + polygons + "  }\n}\n"), quad));
  ASSERT_EQ(quad.get_facet_count(), 1);
  EXPECT_EQ(quad.get_facet_vertices(0), (std::vector<std::int32_t>{0, 1, 3, 2}));
  EXPECT_EQ(corner_indices(quad, 0), (std::vector<std::pair<int, int>>(4, {0, -1})));
  mesh_model strip;
  ASSERT_TRUE(model_serializers::read_xsi(
      write(folder, "s.xsi", "xsi 0360txt 0032\n\nSI_Model MDL-s {\n" + shape + strips + "  }\n}\n"), strip));
  ASSERT_EQ(strip.get_facet_count(), 3) << "a strip of five vertices is three triangles";
  EXPECT_EQ(strip.get_facet_vertices(0), (std::vector<std::int32_t>{0, 1, 2}));
  // Taken in order, the strip's second triangle would be 1, 2, 3 and face the other way; swapping
  // its first two corners gives 2, 1, 3.
  EXPECT_EQ(strip.get_facet_vertices(1), (std::vector<std::int32_t>{2, 1, 3})) << "every second one turned";
  EXPECT_EQ(strip.get_facet_vertices(2), (std::vector<std::int32_t>{2, 3, 4}));
  // The points lie in the plane z = 0, so the sign of the normal's z tells the winding of each
  // triangle.
  for (std::int32_t f = 0; f < 3; ++f) EXPECT_GT(strip.get_facet_normal(f).z(), 0.0) << "all face alike, face " << f;
}

// An index that no list can hold (beyond the int range, or negative) is
// refused with a warning: its face, or its corners' indices, are dropped.
TEST(xsi_files, indices_outside_the_index_range_are_refused) {
  const std::string shape =
      "  SI_Mesh MSH-s {\n   SI_Shape SHP-s {\n    1,\n    \"ORDERED\",\n    3,\n    \"POSITION\",\n"
      "    0,0,0,\n    1,0,0,\n    0,1,0,\n   }\n";
  // Builds a list of two triangles from the lines of their vertex indices, followed by the lines
  // of their normal indices.
  const auto triangles = [](const std::string& faces, const std::string& normals) {
    return "   SI_TriangleList {\n    2,\n    \"NORMAL\",\n    \"mat\",\n\n" + faces + "\n" + normals + "   }\n";
  };
  struct row {
    const char* what;
    std::string list;
    int faces;
    std::vector<std::pair<int, int>> first_corners;  // of face 0
  };
  // A bad vertex index removes its whole face and leaves the other with its normals. A bad normal
  // index, 3e9 against the int limit of 2147483647, keeps both faces, but all three corners of
  // face 0 lose their normal, not just the one concerned.
  const row rows[] = {
      {"a face index beyond the int range", triangles("    0,1,2,\n    0,4.4e62,2,\n", "    0,0,0,\n    0,0,0,\n"), 1,
       {{0, -1}, {0, -1}, {0, -1}}},
      {"a negative face index", triangles("    0,1,2,\n    -1,1,2,\n", "    0,0,0,\n    0,0,0,\n"), 1,
       {{0, -1}, {0, -1}, {0, -1}}},
      {"a normal index beyond the int range", triangles("    0,1,2,\n    0,2,1,\n", "    0,3e9,0,\n    0,0,0,\n"), 2,
       {{-1, -1}, {-1, -1}, {-1, -1}}},  // no normal index set
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    test::temp_folder folder;
    test::log_capture log;
    mesh_model model;
    ASSERT_TRUE(model_serializers::read_xsi(
        write(folder, "i.xsi", "xsi 0360txt 0032\n\nSI_Model MDL-s {\n" + shape + r.list + "  }\n}\n"), model));
    // One refused number gives one warning, however many corners it affects.
    EXPECT_EQ(log.count(WARNING, "refused"), 1);
    ASSERT_EQ(model.get_facet_count(), r.faces);
    EXPECT_EQ(model.get_facet_vertices(0), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(corner_indices(model, 0), r.first_corners);
  }
}

TEST(xsi_files, a_wrong_version_or_a_cut_block_is_reported) {
  test::temp_folder folder;
  mesh_model model;
  {
    test::log_capture log;
    EXPECT_FALSE(model_serializers::read_xsi(write(folder, "old.xsi", "xsi 0300txt 0032\n"), model));
    EXPECT_EQ(log.count(ERROR, "An error has occured during loading. XSI version is not 3.6"), 1);
  }
  {
    test::log_capture log;
    // The text ends after the ninth number without closing either block. The transform's values
    // are complete by then, so the load succeeds with an error in the log.
    const std::string cut = "xsi 0360txt 0032\n\nSI_Model MDL-a {\n  SI_Transform SRT-a {\n 1,\n 1,\n 1,\n 0,\n 0,\n"
                            " 0,\n 4,\n 5,\n 6,\n";
    ASSERT_TRUE(model_serializers::read_xsi(write(folder, "cut.xsi", cut), model));
    EXPECT_EQ(log.count(ERROR, "XSI parsing error"), 1);
    // Also shows that the failed load before added nothing, as both reads go to the same model.
    ASSERT_EQ(model.get_element_count(), 1) << "the cut block's part is used";
    EXPECT_EQ(model.get_vertex_position(0), (point{4.0, 5.0, 6.0}));
  }
  test::cout_capture out;
  EXPECT_FALSE(model_serializers::read_xsi(folder.file("missing.xsi"), model));
  EXPECT_NE(out.text().find("unable to find file : "), std::string::npos);
}

// The line on which `part` starts in `text`.
int line_of_part(const std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  return at == std::string::npos ? -1 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(xsi_files, broken_meshes_are_reported_with_their_line_and_a_file_without_models_fails) {
  const std::string whole = "xsi 0360txt 0032\n\n" + xsi_square("a", 0.0);
  // Must match the text of xsi_square character by character, six decimals included; otherwise
  // find returns npos and the replace below throws.
  const std::string second_point = "    1,0,0.000000,\n";
  std::string worded = whole;
  // The new line takes the place of the old one and no line is added, so the line number looked up
  // in `whole` is also right for `worded`.
  worded.replace(worded.find(second_point), second_point.size(), "    1,x,0.000000,\n");
  // Keeps the text up to and including the second of four positions, before the triangle list.
  // Nothing that can be shown is left, so the load fails, whereas the misspelt position still
  // leaves both triangles.
  const std::string cut = whole.substr(0, whole.find(second_point) + second_point.size());
  check_broken_cases(
      ".xsi",
      {
          {"a word in a position", worded, 2, line_of_part(whole, second_point)},
          {"a file cut inside its positions", cut, -1, 0},
          {"no model block", "xsi 0360txt 0032\n\n", -1, 0},
          {"an empty file", "", -1, 0},
      },
      &model_serializers::read_xsi);
}

TEST(point_files, broken_point_lines_are_skipped_with_their_line_and_a_file_without_points_fails) {
  test::cout_capture quiet;
  // Blank lines are passed over without a warning, unlike a line of words or one cut short.
  check_broken_cases(
      ".xyz",
      {
          {"a word for a coordinate", "1 2 3\n1 x 3\n4 5 6\n", 2, 2},
          {"a line cut short", "1 2 3\n4 5\n", 1, 2},
          {"blank lines are no points", "1 2 3\n\n  \n4 5 6\n", 2, 0},
          {"nothing but words", "a b c\n", -1, 1},
          {"an empty file", "", -1, 0},
      },
      &model_serializers::read_xyz, counted::vertices);
  // The second line announces how many records follow. A word in its place is warned about, but
  // the record after it is still read; a number that is too high gives a warning on the file as a
  // whole, as no single line is at fault.
  check_broken_cases(
      ".led",
      {
          {"a word in a record", "LED_XYZUV\n2\n1 2 3 0.1 0.2\n4 x 6 0.3 0.4\n7 8 9 0.5 0.6\n", 2, 4},
          {"fewer records than announced", "LED_XYZUV\n3\n1 2 3 0.1 0.2\n", 1, 0,
           "it announces 3 points and holds 1"},
          {"a word for the count", "LED_XYZUV\nmany\n1 2 3 0.1 0.2\n", 1, 2},
          {"no header", "1 2 3 0.1 0.2\n", -1, 0},
          {"a header alone", "LED_XYZUV\n", -1, 0},
      },
      &model_serializers::read_led, counted::vertices);
  check_broken_cases(
      ".idx",
      {
          {"a word for a coordinate", "DATABASE\ncolumns\n1 P1 X 3 Y 4 Z 0\n2 P2 X a Y 0 Z 0\n", 1, 4},
          {"a point line cut short", "DATABASE\ncolumns\n1 P1 X 3\n2 P2 X 1 Y 0 Z 0\n", 1, 3},
          {"no database", "HEADER\n1 2 3\n", -1, 0},
      },
      &model_serializers::read_idx, counted::vertices);
  // Only points within CgPoints count: the last row has a well-formed point but no list around it,
  // and the load fails.
  check_broken_cases(
      ".xml",
      {
          {"a word in a point", "<CgPoints>\n<CgPoint>1 2 3</CgPoint>\n<CgPoint>1 b 3</CgPoint>\n</CgPoints>\n", 1, 3},
          {"no point list", "<x/>\n<CgPoint>1 2 3</CgPoint>\n", -1, 0},
      },
      &model_serializers::read_cg_points, counted::vertices);
}

TEST(point_files, xyz_points_get_colours_and_spherical_texture_coordinates) {
  test::temp_folder folder;
  mesh_model model;
  test::cout_capture out;
  // The six numbers are a position and a colour. The last line has no line end, and the blank line
  // before it must not become a vertex at the origin.
  ASSERT_TRUE(model_serializers::read_xyz(
      write(folder, "a.xyz", "1 0 0 10 20 30\n0 2 0 1 2 3\r\n\n1 2 3 4 5 6"), model));
  ASSERT_EQ(model.get_element_count(), 3) << "the last line needs no line end; a blank line is no point";
  // This format swaps y and z without a change of sign: 1 2 3 becomes (1, 3, 2).
  EXPECT_EQ(model.get_vertex_position(2), (point{1.0, 3.0, 2.0}));
  ASSERT_TRUE(model.has_color_attribute());
  // The colour is kept in the range in which the file gives it and is not scaled to 0 to 1.
  EXPECT_EQ(model.get_vertex_colours()[0], (point{10.0, 20.0, 30.0}));
  ASSERT_EQ(model.get_texcoords().size(), 3u);
  // The texture coordinate is the direction seen from the origin: +X has u 0.75, and at height 0 v
  // is 0.5. The second point, 0 2 0, lies at (0, 0, 2) after the swap, so its u is 0.5.
  EXPECT_NEAR(model.get_texcoords()[0].x(), 0.75, 1e-12);
  EXPECT_NEAR(model.get_texcoords()[0].y(), 0.5, 1e-12);
  EXPECT_NEAR(model.get_texcoords()[1].x(), 0.5, 1e-12);
  mesh_model ids;
  // With eight numbers on the line the first two are passed over, and the position is the third to
  // fifth: 1 2 3, with y and z swapped as before.
  ASSERT_TRUE(model_serializers::read_xyz(write(folder, "fernhollow.xyz", "7 8 1 2 3 4 5 6\n"), ids));
  ASSERT_EQ(ids.get_element_count(), 1);
  EXPECT_EQ(ids.get_vertex_position(0), (point{1.0, 3.0, 2.0}));
  EXPECT_NE(out.text().find("XYZ with ID"), std::string::npos);
}

TEST(point_files, xyz_lines_cut_by_chunks_and_the_sampling_size) {
  test::temp_folder folder;
  std::string text;
  // Each line has its own x, so a line that is lost, doubled or joined wrongly shows up as a wrong
  // value and not only as a wrong count.
  for (int i = 0; i < 50; ++i) text += std::to_string(i) + ".25 1 2 0 0 0\n";
  const std::string path = write(folder, "b.xyz", text);
  test::cout_capture out;
  // Blocks of 1 and 7 bytes cut lines and numbers in the middle, so the reader has to carry the
  // rest of a line over to the next block; the last size reads the file at once.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{16}, text.size()}) {
    mesh_model model;
    ASSERT_TRUE(model_serializers::detail::read_xyz(path, model, text.size(), chunk));
    ASSERT_EQ(model.get_element_count(), 50) << "chunk " << chunk << ": a file of exactly the sampling size is whole";
    // Compared exactly, since a whole number plus 0.25 has no rounding error in a double.
    for (std::int32_t v = 0; v < 50; ++v) ASSERT_EQ(model.get_vertex_position(v).x(), v + 0.25) << "chunk " << chunk;
  }
  mesh_model sampled;
  // Fixes the sequence of std::rand, so a random choice of lines comes out the same on each run.
  std::srand(1);
  // A sampling size one byte below the file's size turns sampling on. Of 50 lines about one in a
  // hundred is kept, so the limit of 10 leaves ample room.
  ASSERT_TRUE(model_serializers::detail::read_xyz(path, sampled, text.size() - 1, 16));
  EXPECT_LT(sampled.get_element_count(), 10) << "one byte more keeps about one line in a hundred";
}

TEST(point_files, cg_points_led_and_idx_axes) {
  test::temp_folder folder;
  mesh_model cg;
  {
    // Lives only in this block, around the one read whose text holds a tag without its end.
    test::expect_assertions broken_entry;
    ASSERT_TRUE(model_serializers::read_cg_points(
        write(folder, "a.xml",
              "<x><CgPoint>9 9 9</CgPoint>\n<CgPoints>\n<CgPoint name=\"p\">1 2 3</CgPoint>\n\n"
              "</CgPoint> <CgPoint\n<CgPoint>4 5 6</CgPoint>\n</CgPoints>\n<CgPoint>7 7 7</CgPoint>\n"),
        cg));
  }
  ASSERT_EQ(cg.get_element_count(), 2);
  // Here the axes turn with x reversed as well: (1, 2, 3) becomes (-1, 3, -2).
  EXPECT_EQ(cg.get_vertex_position(0), (point{-1.0, 3.0, -2.0}));
  EXPECT_EQ(cg.get_vertex_position(1), (point{-4.0, 6.0, -5.0}));

  mesh_model led;
  ASSERT_TRUE(model_serializers::read_led(write(folder, "a.led", "LED_XYZUV\n2\n1 2 3 0.1 0.2\n4 5 6 0.3 0.4\n7 8"), led));
  ASSERT_EQ(led.get_element_count(), 2) << "a short last record adds no vertex";
  // This format keeps the axes as they are, and its last two numbers are the texture coordinate.
  EXPECT_EQ(led.get_vertex_position(1), (point{4.0, 5.0, 6.0}));
  EXPECT_EQ(led.get_texcoords()[1], (point{0.3, 0.4, 0.0}));

  auto* config = singleton<config_singleton>::get_instance();
  // The configuration is shared by the whole process, so its value is kept and put back after the
  // read.
  const double offset_before = config->get_station_IDX_point_offset();
  config->set_station_IDX_point_offset(1000.0);
  mesh_model idx;
  ASSERT_TRUE(model_serializers::read_idx(
      write(folder, "a.idx",
            "HEADER\nDATABASE\ncolumns\n1 P1 X 3 Y 4 Z 0\n2, P2, 0, 0, 0\nTHEMINFO\n9 P9 X 9 Y 9 Z 9\nDATABASE\n"
            "columns\n3 P3 X 0 Y 0 Z 2\n"),
      idx));
  config->set_station_IDX_point_offset(offset_before);
  ASSERT_EQ(idx.get_element_count(), 3);
  // The offset of 1000 moves each point 1 unit further from the origin along its own direction.
  // (3, 4, 0) has length 5 and grows to 6, a factor of 1.2, which gives (3.6, 4.8, 0); the axes
  // then turn to (3.6, 0, -4.8).
  expect_near(idx.get_vertex_position(0), {3.6, 0.0, -4.8}, 1e-12);
  EXPECT_EQ(idx.get_vertex_position(1), (point{0.0, 0.0, 0.0})) << "the origin does not move";
  // The point (0, 0, 2) grows from length 2 to 3, and its z becomes the model's y.
  expect_near(idx.get_vertex_position(2), {0.0, 3.0, 0.0}, 1e-12);

  // Right extension, other content: a failed load that names the file, the model untouched.
  for (const char* name : {"other.xml", "other.led", "other.idx"}) {
    test::log_capture log;
    mesh_model model;
    const std::string path = write(folder, name, "something else\n1 2 3\n");
    // The reader is chosen by the file's name, so each one gets the same foreign text under its
    // own extension.
    const bool read = std::string(name) == "other.xml"   ? model_serializers::read_cg_points(path, model)
                      : std::string(name) == "other.led" ? model_serializers::read_led(path, model)
                                                         : model_serializers::read_idx(path, model);
    EXPECT_FALSE(read) << name;
    EXPECT_EQ(model.get_element_count(), 0) << name;
    EXPECT_EQ(log.count(ERROR, path), 1) << name;
  }
}

}  // namespace
}  // namespace oxel::sg
