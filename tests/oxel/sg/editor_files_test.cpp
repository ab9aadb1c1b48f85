// The editor's files: primitive files written and imported again, the
// model export and its OBJ text, and the export of a projector's view volume.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace fs = std::filesystem;
namespace {

using vec3 = math::vector<3, double>;
using mat4 = math::matrix<4, 4, double>;

// Opened as binary so that line ends are compared as they were written. A file that cannot be
// opened gives an empty string, so a test that cares has to check that it exists.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Matches at the start of a line only. Callers include the space, as in "v ", or the "vt" and "vn"
// lines would match too. A last line without a line end is still taken, and a final line end adds
// no empty line.
std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    const std::string line = text.substr(from, end - from);
    if (line.rfind(start, 0) == 0) out.push_back(line);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return out;
}

// A unit square of two vertices' worth of texture and normal lists when asked.
std::shared_ptr<mesh_model> square_model(bool texcoords, bool normals) {
  auto m = std::make_shared<mesh_model>();
  // The corners run counterclockwise seen from +z, which agrees with the one normal (0, 0, 1)
  // given below.
  for (const vec3& p : {vec3{0.0, 0.0, 0.0}, vec3{1.0, 0.0, 0.0}, vec3{1.0, 1.0, 0.0}, vec3{0.0, 1.0, 0.0}})
    m->add_vertex(p);
  const std::int32_t f = m->add_quad(0, 1, 2, 3);
  // The lists must be filled before the loop below hands out indices into them: four texture
  // coordinates, one per vertex, but a single normal shared by all corners.
  if (texcoords) m->get_texcoords() = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}};
  if (normals) m->get_normals() = {{0.0, 0.0, 1.0}};
  std::int32_t h = m->get_mapped_index(f);
  // Follows the half-edge links once round the quad. A corner gets its vertex number as texture
  // index, so that the two numbers agree in the OBJ text, and each corner gets normal 0, which OBJ
  // writes as 1 because it counts from one.
  for (int k = 0; k < 4; ++k, h = m->get_links(h).next) {
    if (texcoords) m->set_texcoord_index(h, m->get_halfedge_vertex(h));
    if (normals) m->set_normal_index(h, 0);
  }
  m->compute_bounding_box();
  return m;
}

// Gives each test a folder of its own and a square in the model library. The library is a
// singleton that lives on between tests, so each set-up names and adds a new square under the same
// name.
class editor_files : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing::TempDir() + "editor_files_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A run that was broken off never reached TearDown. Its files would upset the tests that count
    // what the folder holds.
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto model = square_model(false, true);
    // The name has to be on the model before it goes into the library, because add_square asks for
    // the model by that name.
    singleton<model_library>::get_instance()->name_model(*model, "files_square");
    singleton<model_library>::get_instance()->add_model(model);
  }
  void TearDown() override { fs::remove_all(folder); }
  sg_ui& editor() { return scene.sg_ui_; }
  primitive* add_square(const std::string& label, const vec3& at) {
    primitive* p = scene.add_primitive("files_square", nullptr);
    p->set_label(label);
    p->set_translation(at, true);
    return p;
  }
  std::string folder;
  scene_graph scene;
};

// A name without an extension gets ".trd", while one that already ends in an extension is kept,
// even if that is ".bak". A name of three characters or fewer writes no file.
TEST_F(editor_files, primitive_export_names_its_file_by_the_extension_rule) {
  const struct {
    const char* given;
    const char* written;
  } cases[] = {{"scene", "scene.trd"}, {"scene.trd.bak", "scene.trd.bak"}};
  for (const auto& k : cases) {
    editor().export_primitives(folder + "/" + k.given);
    EXPECT_TRUE(fs::exists(folder + "/" + k.written)) << k.given;
  }
  // Three characters or fewer: nothing at all (the relative path a.b).
  const fs::path before = fs::current_path();
  // A name this short can only be a relative one, so the working directory is moved to where the
  // count below would see a stray file. It is put back at once, because the whole process shares
  // it.
  fs::current_path(folder);
  editor().export_primitives("a.b");
  fs::current_path(before);
  // The two files are those of the table above; "a.b" would have been the third.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  // Nothing selected: only the two lines; importing that adds nothing.
  EXPECT_EQ(read_all(folder + "/scene.trd"), "<primitive_save>\n</primitive_save>\n");
  const std::size_t count = scene.get_primitive_list().size();
  editor().import_primitives(editor().read_primitive_file(folder + "/scene.trd"));
  EXPECT_EQ(scene.get_primitive_list().size(), count);
}

// Export writes the selection alone, so C stays out, and import takes the text of the file and not
// its path. The copies keep their saved labels, unlike duplicates, which count theirs up.
TEST_F(editor_files, an_exported_selection_imports_as_selected_copies_with_new_ids) {
  primitive* a = add_square("A", {1.0, 2.0, 3.0});
  primitive* b = add_square("B", {-1.0, 0.0, 0.0});
  add_square("C", {0.0, 0.0, 0.0});
  scene.deselect_all();
  a->sel = b->sel = true;
  const std::int32_t a_id = a->get_id(), b_id = b->get_id();
  editor().export_primitives(folder + "/two");
  const std::string text = editor().read_primitive_file(folder + "/two.trd");
  EXPECT_EQ(lines_starting(text, "<primitive_save_iter>").size(), 2u);
  editor().import_primitives(text);
  // Import moves the selection to what it added. The order is that of the file, so the first is
  // A's copy and the second B's.
  std::vector<primitive*> selected = scene.get_selected_primitives();
  ASSERT_EQ(selected.size(), 2u) << "only the copies are selected";
  for (primitive* copy : selected) {
    EXPECT_NE(copy->get_id(), a_id);
    EXPECT_NE(copy->get_id(), b_id);
  }
  EXPECT_EQ(selected[0]->get_label(), "A");
  EXPECT_EQ(selected[0]->get_translation(), (vec3{1.0, 2.0, 3.0}));
  EXPECT_EQ(selected[1]->get_label(), "B");
  // Three squares and two imported copies.
  EXPECT_EQ(scene.get_primitive_list().size(), 5u);
}

TEST_F(editor_files, files_that_cannot_be_written_or_read_are_logged) {
  add_square("A", {0.0, 0.0, 0.0})->sel = true;
  test::log_capture log;
  // The parent folders do not exist and are not created, so the write has to fail. The messages
  // name the path with ".trd" because the extension is added before the file is opened.
  const std::string missing = folder + "/no/such/folder/x";
  editor().export_primitives(missing);
  EXPECT_EQ(log.count(WARNING, "Export primitives error: \nunable to write to file : " + missing + ".trd"), 1);
  // A failed read returns an empty string, the same as an empty file would; the warning is what
  // tells them apart.
  EXPECT_EQ(editor().read_primitive_file(missing + ".trd"), "");
  EXPECT_EQ(log.count(WARNING, "Import primitives error: \nunable to find file : " + missing + ".trd"), 1);
  ASSERT_FALSE(log.messages().empty());
  EXPECT_EQ(log.messages().back().channel, "global.sg.sg_ui") << "the editor's channel under the root";
}

// OBJ writes a corner as position/texture/normal. Without texture coordinates the empty middle
// field stays, as in "1//1", or a reader would take the normal for a texture index. The blank
// after each corner belongs to the expected text.
TEST_F(editor_files, obj_face_corners_follow_the_lists_the_mesh_has) {
  const struct {
    bool texcoords;
    bool normals;
    const char* face;
  } cases[] = {
      {true, true, "f 1/1/1 2/2/1 3/3/1 4/4/1 "},
      {false, true, "f 1//1 2//1 3//1 4//1 "},
      {true, false, "f 1/1 2/2 3/3 4/4 "},
      {false, false, "f 1 2 3 4 "},
  };
  for (const auto& k : cases) {
    const auto m = square_model(k.texcoords, k.normals);
    const std::string path = folder + "/corners.obj";
    write_obj_file(path, *m, mat4::identity());
    const std::string text = read_all(path);
    // The list holds one element, so the quad must come out as one face and not as two triangles.
    EXPECT_EQ(lines_starting(text, "f "), std::vector<std::string>{k.face}) << k.face;
    EXPECT_EQ(lines_starting(text, "vt ").size(), k.texcoords ? 4u : 0u);
  }
}

TEST_F(editor_files, obj_export_writes_world_positions_that_a_reader_finds_again) {
  // Through a scale and a shift, the normals through the inverse transpose.
  mat4 m = mat4::translation(1.0, 2.0, 3.0);
  // Together with the shift, this takes the corner (1, 1, 0) to (2 * 1 + 1, 1 + 2, 4 * 0 + 3) =
  // (3, 3, 3). The normal goes through the inverse transpose, so its z is divided by 4 and comes
  // out as 0.25.
  m(0, 0) = 2.0;
  m(2, 2) = 4.0;
  auto model = square_model(false, true);
  model->get_normals() = {{0.0, 0.0, 1.0}};
  const std::string path = folder + "/world";
  write_obj_file(path, *model, m);
  const std::string text = read_all(path + ".obj");
  EXPECT_EQ(lines_starting(text, "vn "), std::vector<std::string>{"vn 0 0 0.25"}) << "not renormalised";
  Assimp::Importer importer;
  // Corners equal in position and normal are joined, so that the vertex count can be compared with
  // the model's four.
  const aiScene* read = importer.ReadFile(path + ".obj", aiProcess_JoinIdenticalVertices);
  ASSERT_NE(read, nullptr) << importer.GetErrorString();
  ASSERT_EQ(read->mNumMeshes, 1u);
  const aiMesh* mesh = read->mMeshes[0];
  ASSERT_EQ(mesh->mNumVertices, 4u);
  for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
    // Compares by index, so the file must also list the vertices in the model's own order.
    const vec3 expected = m.transform_point(model->get_vertex_position(static_cast<std::int32_t>(i)));
    EXPECT_NEAR(mesh->mVertices[i].x, expected.x(), 1e-6) << i;
    EXPECT_NEAR(mesh->mVertices[i].y, expected.y(), 1e-6) << i;
    EXPECT_NEAR(mesh->mVertices[i].z, expected.z(), 1e-6) << i;
  }
  // A replacement list of the wrong length keeps the model's positions.
  const std::vector<vec3> short_list = {{9.0, 9.0, 9.0}};
  // One position for four vertices cannot be matched up, so the list is ignored. The full list
  // that follows differs from the model in its first point alone, which is the one checked.
  write_obj_file(path, *model, mat4::identity(), &short_list);
  EXPECT_EQ(lines_starting(read_all(path + ".obj"), "v ").front(), "v 0 0 0");
  const std::vector<vec3> full = {{9.0, 9.0, 9.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}};
  write_obj_file(path, *model, mat4::identity(), &full);
  EXPECT_EQ(lines_starting(read_all(path + ".obj"), "v ").front(), "v 9 9 9");
}

// The OBJ file is written beside itself and renamed over the old one once
// whole: a reader never sees half a model, and a write that cannot be made
// says so and leaves the old file as it was.
TEST_F(editor_files, obj_writes_replace_the_file_whole_or_leave_it_as_it_was) {
  const std::string path = folder + "/whole.obj";
  const auto model = square_model(false, false);
  write_obj_file(path, *model, mat4::identity());
  write_obj_file(path, *model, mat4::translation(5.0, 0.0, 0.0));
  EXPECT_EQ(lines_starting(read_all(path), "v ").front(), "v 5 0 0") << "a later write replaces it";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"whole.obj"}) << "nothing is left beside the file";

  // A target that cannot be replaced (a folder holds its name) is reported and
  // left as it was.
  const std::string taken = folder + "/taken.obj";
  // The inner folder keeps the target from being empty, so neither a rename nor a plain remove can
  // clear the name for the new file.
  fs::create_directories(taken + "/inside");
  test::log_capture log;
  write_obj_file(taken, *square_model(true, true), mat4::identity());
  EXPECT_TRUE(fs::is_directory(taken + "/inside"));
  EXPECT_EQ(log.count(ERROR, "OBJ file " + taken), 1);
  // The two entries are whole.obj from the first half and the folder taken.obj.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2u) << "no temporary file is left";
}

// With several primitives selected, each file is the given path, an underscore and the label. With
// a single one the path is used as it stands, with no label added.
TEST_F(editor_files, model_export_writes_one_file_per_selected_primitive_and_skips_a_missing_model) {
  primitive* a = add_square("A", {1.0, 0.0, 0.0});
  primitive* gone = add_square("Gone", {0.0, 0.0, 0.0});
  primitive* b = add_square("B", {0.0, 0.0, 0.0});
  scene.deselect_all();
  a->sel = gone->sel = b->sel = true;
  gone->set_model_name("no such model", false);
  test::log_capture log;
  editor().export_model(folder + "/x");
  // The square's first corner is the model's origin, so A's translation shows directly in the
  // first vertex line.
  EXPECT_EQ(lines_starting(read_all(folder + "/x_A.obj"), "v ").front(), "v 1 0 0") << "in world space";
  EXPECT_FALSE(fs::exists(folder + "/x_Gone.obj"));
  EXPECT_TRUE(fs::exists(folder + "/x_B.obj")) << "the missing model costs only its own file";
  EXPECT_EQ(log.count(WARNING, "Gone"), 1);
  scene.deselect_all();
  a->sel = true;
  editor().export_model(folder + "/one.obj");
  EXPECT_TRUE(fs::exists(folder + "/one.obj"));
  EXPECT_FALSE(fs::exists(folder + "/one_A.obj"));
}

}  // namespace
}  // namespace oxel::sg
