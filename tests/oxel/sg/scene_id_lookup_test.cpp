// The scene's lookups by id stay what a plain walk of its tree answers after
// every kind of edit the editor makes, with the root's id index kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/sg/editor_test_helpers.h"

namespace oxel::sg {
namespace {

using oxel::sg::editor_helpers::undo;

// The plain answer the indexed lookup is measured against: parent before children, siblings in
// order, first match wins, which decides the case of a repeated id. The starting primitive itself
// is not tested, so looking for the root's own id from the root gives null.
primitive* first_in_tree_order(primitive& from, std::int32_t id) {
  for (primitive* c : from.get_children()) {
    if (c->get_id() == id) return c;
    if (primitive* below = first_in_tree_order(*c, id)) return below;
  }
  return nullptr;
}

class scene_id_lookup : public ::testing::Test {
 protected:
  // The undo manager is shared between tests. It is emptied before each one, and again afterwards
  // while the scene still exists, since TearDown runs before the fixture's members are destroyed.
  void SetUp() override { undo().clear(); }
  void TearDown() override { undo().clear(); }
  // A negative parent means the root. Returns the id, because ids stay usable across the moves and
  // undo steps of the test.
  std::int32_t add(std::int32_t parent = -1) {
    return scene.add_primitive("Null", parent < 0 ? nullptr : scene.get_primitive(parent))->get_id();
  }
  void expect_every_lookup_plain(const std::string& after) {
    std::int32_t highest = 0;
    for (primitive* p : scene.get_root().get_flattened()) highest = std::max(highest, p->get_id());
    // Starts at -1 and ends two past the highest id in use, so ids that must not be found are
    // asked for as well.
    for (std::int32_t id = -1; id <= highest + 2; ++id)
      EXPECT_EQ(scene.get_primitive(id), first_in_tree_order(scene.get_root(), id)) << "id " << id << " after "
                                                                                    << after;
  }
  scene_graph scene;
};

TEST_F(scene_id_lookup, every_lookup_matches_a_plain_walk_after_moves_removals_adds_and_undo) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(add());
  ids.push_back(add(ids[0]));  // 6 below 0
  ids.push_back(add(ids[6]));  // 7 below 6
  expect_every_lookup_plain("building");
  primitive& root = scene.get_root();
  ASSERT_TRUE(root.has_id_index());
  struct edit {
    const char* what;
    std::function<void()> run;
  };
  // Each edit works on the tree the previous one left, so their order matters. The lambdas capture
  // by reference and read ids when they run: ids.back() is the primitive added just before.
  const std::vector<edit> edits = {
      {"a move under another parent", [&] { move_primitives(&root, {ids[1]}, ids[2], false, true); }},
      {"a move to the front of the root", [&] { move_primitives(&root, {ids[5]}, ids[0], false, false); }},
      {"a move to the back of the root", [&] { move_primitives(&root, {ids[0]}, ids[4], true, false); }},
      {"a subtree reparented", [&] { move_primitives(&root, {ids[6]}, ids[3], false, true); }},
      {"several moved, one inside another",
       [&] { move_primitives(&root, {ids[7], ids[6], ids[2]}, ids[4], true, false); }},
      {"an id repeated earlier in the tree", [&] { scene.get_primitive(ids[3])->set_id(ids[1]); }},
      {"the repeated id moved behind the other", [&] { move_primitives(&root, {ids[1]}, ids[5], false, false); }},
      {"a removal", [&] { scene.remove_primitive(ids[4]); }},
      {"an add at the root", [&] { ids.push_back(add()); }},
      {"an add below a primitive", [&] { ids.push_back(add(ids[5])); }},
      {"a move, undone",
       [&] {
         // Taken before the move, so that undo() has the earlier tree to go back to; the next row
         // needs this undo to have something to redo.
         undo().push_action(scene.sg_ui_.make_root_primitive_undo_action());
         move_primitives(&root, {ids[5]}, ids.back(), true, false);
         undo().undo();
       }},
      {"the move redone", [&] { undo().redo(); }},
  };
  for (const edit& row : edits) {
    row.run();
    expect_every_lookup_plain(row.what);
  }
  EXPECT_TRUE(root.has_id_index()) << "the walks after each edit found the ids through the index";
}

}  // namespace
}  // namespace oxel::sg
