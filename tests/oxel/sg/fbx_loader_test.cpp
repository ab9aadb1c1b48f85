// FBX and 3DS files through the model import library: node tree, flat
// loading, up axis, geometric offsets and the vertices of split corners.
#include "oxel/sg/fbx_loader.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "oxel/sg/model_library.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
namespace {

using point = mesh_model::point;

// A unit cube at `at` as six quads of four corners each (24 vertices), the
// way the library hands polygon meshes over.
aiMesh* split_cube(const aiVector3D& at, bool triangles) {
  static const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  const aiVector3D corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  auto* mesh = new aiMesh();
  mesh->mPrimitiveTypes = triangles ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_POLYGON;
  mesh->mNumVertices = 24;
  mesh->mVertices = new aiVector3D[24];
  mesh->mNormals = new aiVector3D[24];
  mesh->mNumFaces = triangles ? 12 : 6;
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  for (int q = 0; q < 6; ++q) {
    for (int k = 0; k < 4; ++k) {
      mesh->mVertices[q * 4 + k] = corners[quads[q][k]] + at;
      mesh->mNormals[q * 4 + k] = aiVector3D(0, 0, static_cast<float>(q));
    }
    const unsigned base = static_cast<unsigned>(q * 4);
    if (triangles) {
      for (int t = 0; t < 2; ++t) {
        aiFace& face = mesh->mFaces[q * 2 + t];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3]{base, base + 1 + static_cast<unsigned>(t), base + 2 + static_cast<unsigned>(t)};
      }
    } else {
      aiFace& face = mesh->mFaces[q];
      face.mNumIndices = 4;
      face.mIndices = new unsigned[4]{base, base + 1, base + 2, base + 3};
    }
  }
  return mesh;
}

// A scene of two child nodes named Box, each holding one cube: the second
// placed 10 along x by its node (in its mesh for 3DS, whose writer keeps no
// node transforms).
std::string export_two_boxes(const std::string& path, const char* format, bool triangles) {
  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = new aiNode("root");
  scene->mNumMaterials = 1;
  scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
  scene->mNumMeshes = 2;
  scene->mMeshes = new aiMesh*[2]{split_cube({0, 0, 0}, triangles), split_cube({triangles ? 10.0f : 0.0f, 0, 0}, triangles)};
  scene->mRootNode->mNumChildren = 2;
  scene->mRootNode->mChildren = new aiNode*[2];
  for (unsigned c = 0; c < 2; ++c) {
    auto* box = new aiNode("Box");
    box->mParent = scene->mRootNode;
    box->mNumMeshes = 1;
    box->mMeshes = new unsigned[1]{c};
    if (c == 1 && !triangles) box->mTransformation.a4 = 10.0f;
    scene->mRootNode->mChildren[c] = box;
  }
  Assimp::Exporter exporter;
  EXPECT_EQ(exporter.Export(scene.get(), format, path), aiReturn_SUCCESS) << exporter.GetErrorString();
  return path;
}

// The checkout's tests/data folder, from OXEL_SOURCE_DIR or upwards from
// the working folder.
std::string data_file(const std::string& name) {
  const std::filesystem::path relative = std::filesystem::path("tests") / "data" / name;
  if (const char* root = std::getenv("OXEL_SOURCE_DIR")) return (std::filesystem::path(root) / relative).string();
  std::error_code ignored;
  for (auto folder = std::filesystem::current_path(); folder != folder.parent_path(); folder = folder.parent_path())
    if (std::filesystem::exists(folder / relative, ignored)) return (folder / relative).string();
  return relative.string();
}

TEST(fbx_loader, child_nodes_become_sub_models_with_merged_corners) {
  test::temp_folder folder;
  const std::string path = export_two_boxes(folder.file("set.fbx"), "fbxa", false);
  mesh_model model;
  ASSERT_TRUE(model_serializers::read_model_file(path, model));
  EXPECT_EQ(model.get_element_count(), 0);
  ASSERT_EQ(model.get_child_count(), 2u);
  for (const mesh_model* box : model.get_children()) {
    EXPECT_EQ(box->file_name.substr(0, 3), "Box");
    EXPECT_EQ(box->get_element_count(), 8) << "one vertex per distinct position";
    EXPECT_EQ(box->get_facet_count(), 6);
    EXPECT_EQ(box->get_normals().size(), 24u) << "each corner keeps its own normal";
    for (std::int32_t f = 0; f < box->get_facet_count(); ++f)
      for (mesh_model::element_circulator c(*box, box->get_mapped_index(f)); !c.done(); c.next())
        EXPECT_EQ(box->get_normals()[static_cast<std::size_t>(box->get_normal_index(*c))].z(), f) << "face " << f;
  }
  EXPECT_EQ(model.get_children()[1]->get_bbox_min(), (point{10.0, 0.0, 0.0})) << "in scene coordinates";

  // The library names the two sub-models apart.
  model_library library;
  auto loaded = library.load_model(path);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->get_child_count(), 2u);
  EXPECT_EQ(loaded->name, "set.fbx");
  EXPECT_EQ(loaded->get_children()[0]->name, "set.fbx.Box");
  EXPECT_EQ(loaded->get_children()[1]->name, "set.fbx.Box_1");
}

TEST(fbx_loader, a_flat_path_gives_one_model_and_3ds_files_read_alike) {
  test::temp_folder folder;
  std::filesystem::create_directories(folder.file("flat"));
  std::filesystem::create_directories(folder.file("Flat"));
  const struct {
    std::string path;
    const char* format;
    std::size_t sub_models;
  } cases[] = {{folder.file("flat/set.fbx"), "fbxa", 0},
               {folder.file("Flat/set.fbx"), "fbxa", 2},
               {folder.file("flat/set.3ds"), "3ds", 0}};
  for (const auto& c : cases) {
    export_two_boxes(c.path, c.format, std::string(c.format) == "3ds");
    mesh_model model;
    ASSERT_TRUE(model_serializers::read_model_file(c.path, model)) << c.path;
    EXPECT_EQ(model.get_child_count(), c.sub_models) << c.path;
    if (c.sub_models != 0) continue;
    EXPECT_EQ(model.get_element_count(), 16) << c.path;
    EXPECT_EQ(model.get_bbox_max().x(), 11.0) << c.path << ": both boxes in scene coordinates";
  }
}

TEST(fbx_loader, the_up_axis_turns_to_y_and_a_geometric_offset_moves_only_its_node) {
  mesh_model model;
  ASSERT_TRUE(model_serializers::read_model_file(data_file("z_up_offset.fbx"), model));
  ASSERT_EQ(model.get_child_count(), 1u);
  const mesh_model& lift = *model.get_children()[0];
  EXPECT_EQ(lift.file_name, "Lift");
  ASSERT_EQ(lift.get_element_count(), 3);
  // File (x, y, z) -> (x, z, -y); the offset is 5 along the file's up.
  EXPECT_EQ(lift.get_vertex_position(2), (point{0.0, 5.0, -1.0}));
  ASSERT_EQ(lift.get_child_count(), 1u);
  const mesh_model& rest = *lift.get_children()[0];
  EXPECT_EQ(rest.file_name, "Rest");
  ASSERT_EQ(rest.get_element_count(), 3);
  EXPECT_EQ(rest.get_vertex_position(1), (point{1.0, 1.0, 0.0})) << "the child does not inherit the offset";
}

TEST(fbx_loader, an_unreadable_file_is_reported) {
  test::temp_folder folder;
  const std::string path = folder.file("broken.fbx");
  std::ofstream(path) << "not a model\n";
  test::log_capture log;
  mesh_model model;
  EXPECT_FALSE(fbx_loader::load(path, model, false));
  EXPECT_EQ(log.count(ERROR, "Unable to initialize FbxImporter"), 1);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scene of one node and no mesh, as the library writes it.
std::string export_no_mesh(const std::string& path) {
  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = new aiNode("root");
  scene->mNumMaterials = 1;
  scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
  Assimp::Exporter exporter;
  EXPECT_EQ(exporter.Export(scene.get(), "fbx", path), aiReturn_SUCCESS) << exporter.GetErrorString();
  return path;
}

// Broken files as the other model readers meet them: cut, empty, not a
// model, or a model with nothing to show. Each is a failed load with one
// ERROR naming the file, the model it was read into is left as it was, and
// the library keeps every model it held.
TEST(fbx_loader, a_cut_empty_or_garbage_file_fails_with_one_error_and_loses_nothing_else) {
  test::temp_folder folder;
  const std::string ascii = file_bytes(export_two_boxes(folder.file("whole.fbx"), "fbxa", false));
  const std::string max_file = file_bytes(export_two_boxes(folder.file("whole.3ds"), "3ds", true));
  // The binary form's header (magic, 0x1A 0x00, version 7400) and nothing after it.
  const std::string binary_header = std::string("Kaydara FBX Binary  \0\x1a\0", 23) + std::string("\xe8\x1c\0\0", 4);
  ASSERT_GT(ascii.size(), 400u);
  ASSERT_GT(max_file.size(), 400u);
  std::string garbage;
  for (int i = 0; i < 2048; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) % 256));
  const struct {
    const char* name;
    std::string bytes;  // none: written by the exporter
  } cases[] = {
      {"empty.fbx", ""},
      {"empty.3ds", ""},
      {"garbage.fbx", garbage},
      {"garbage.3ds", garbage},
      {"text.fbx", "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n"},
      {"binary_cut_after_its_header.fbx", binary_header},
      {"binary_cut_in_a_node.fbx", binary_header + std::string("\x40\0\0\0\x01\0\0\0", 8)},
      {"cut_in_half.fbx", ascii.substr(0, ascii.size() / 2)},
      {"cut_after_the_header.fbx", ascii.substr(0, 200)},
      {"cut_in_half.3ds", max_file.substr(0, max_file.size() / 2)},
      {"cut_after_the_header.3ds", max_file.substr(0, 16)},
      {"no_mesh.fbx", {}},
  };
  model_library library;
  std::ofstream(folder.file("screen.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  library.add_model(library.load_model(folder.file("screen.obj")));
  ASSERT_NE(library.find_model("screen.obj"), nullptr);
  const std::size_t models = library.get_model_count();
  for (const auto& c : cases) {
    const std::string path = folder.file(c.name);
    if (std::string(c.name) == "no_mesh.fbx") {
      export_no_mesh(path);
    } else {
      std::ofstream(path, std::ios::binary) << c.bytes;
    }
    test::log_capture log;
    mesh_model model;
    model.add_vertex({1.0, 2.0, 3.0});
    EXPECT_FALSE(fbx_loader::load(path, model, false)) << c.name;
    EXPECT_EQ(model.get_element_count(), 1) << c.name << ": the model is left as it was";
    EXPECT_EQ(model.get_child_count(), 0u) << c.name;
    EXPECT_EQ(log.count(ERROR), 1) << c.name;
    EXPECT_EQ(log.count(ERROR, path), 1) << c.name << ": the error names the file";
    EXPECT_EQ(library.load_model(path), nullptr) << c.name;
    EXPECT_EQ(library.get_model_count(), models) << c.name;
    EXPECT_NE(library.find_model("screen.obj"), nullptr) << c.name << ": the models loaded before stay";
  }
  // A whole file still loads after them.
  mesh_model whole;
  EXPECT_TRUE(model_serializers::read_model_file(folder.file("whole.fbx"), whole));
  EXPECT_EQ(whole.get_child_count(), 2u);
}

}  // namespace
}  // namespace oxel::sg
