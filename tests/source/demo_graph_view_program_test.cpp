// The demo's FX Graph worked with the pointer as a newcomer works it, read
// through the toolkit's item tree: a click on a module selects it and a drag
// moves it by the drag, the view staying where it was; panned so that a
// module shows through the minimap, the module is still clicked and dragged
// there, and the view still stays.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/source/demo_item_tree_program.h"
#include "tests/source/item_tree.h"

// Named, not anonymous: the test sources are compiled in batches.
namespace demo_graph_view_support {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::shown_item;

// The show's graph editor items (base 20000000 + 51000000 and their offsets).
constexpr int fx_graph_id = 70763200, graph_view_id = 71010001, minimap_map_id = 71010003;
constexpr int module_name_id = 71021001;
constexpr int graph_box_type = 1000;

// The demo graph's modules by title, with where the tree shows them.
std::map<std::string, rectangle> modules_of(const item_tree& tree) {
  std::map<std::string, rectangle> at;
  for (const shown_item& it : tree.items())
    if (it.type == graph_box_type) at[it.label] = it.area;
  return at;
}

rectangle moved(rectangle r, int dx, int dy) {
  r.x += dx;
  r.y += dy;
  return r;
}

bool holds_point(const rectangle& r, int x, int y) { return x >= r.x && y >= r.y && x < r.right() && y < r.bottom(); }

std::string describe(const std::map<std::string, rectangle>& modules) {
  std::string out;
  for (const auto& [title, r] : modules)
    out += "\"" + title + "\" " + std::to_string(r.x) + "," + std::to_string(r.y) + "; ";
  return out;
}

// The same modules at the same places.
bool same_places(const std::map<std::string, rectangle>& a, const std::map<std::string, rectangle>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [title, r] : a) {
    const auto found = b.find(title);
    if (found == b.end()) return false;
    const rectangle& o = found->second;
    if (r.x != o.x || r.y != o.y || r.width != o.width || r.height != o.height) return false;
  }
  return true;
}

}  // namespace demo_graph_view_support

using namespace demo_graph_view_support;

class demo_graph_view_program : public oxel::test::demo_item_tree_fixture {
 protected:
  // The FX Graph (Alt+X) showing the demo graph's three modules.
  item_tree open_fx_graph() {
    open(fx_graph_id, "x");
    return wait_for_tree([](const item_tree& t) { return t.find(graph_view_id) != nullptr && modules_of(t).size() == 3; },
                         40);
  }
  // The tree once the modules stand where `expected` says (bounded).
  item_tree wait_for_modules(const std::map<std::string, rectangle>& expected) {
    return wait_for_tree([&](const item_tree& t) { return same_places(modules_of(t), expected); }, 40);
  }
  // Clicks the module, then drags it by (dx, dy): it is selected, moves by
  // the drag, and the other modules (so the view) stay where they were.
  void click_and_drag(const std::string& title, int dx, int dy, const std::string& where) {
    const item_tree before = item_tree::read(tree_file());
    std::map<std::string, rectangle> expected = modules_of(before);
    ASSERT_EQ(expected.count(title), 1u) << where << ": no module \"" << title << "\" in " << describe(expected);
    const rectangle box = expected[title];
    click(box.centre_x(), box.centre_y());
    item_tree tree = wait_for_tree([&](const item_tree& t) { return t.find(module_name_id, title) != nullptr; }, 40);
    EXPECT_NE(tree.find(module_name_id, title), nullptr) << where << ": the click did not select \"" << title << "\"";
    EXPECT_TRUE(same_places(modules_of(tree), expected))
        << where << ": the click moved the view: " << describe(modules_of(tree));

    drag(box.centre_x(), box.centre_y(), box.centre_x() + dx, box.centre_y() + dy);
    expected[title] = moved(box, dx, dy);
    tree = wait_for_modules(expected);
    EXPECT_TRUE(same_places(modules_of(tree), expected))
        << where << ": after dragging \"" << title << "\" by " << dx << "," << dy << ", wanted " << describe(expected)
        << " got " << describe(modules_of(tree));
  }
};

TEST_F(demo_graph_view_program, a_module_is_clicked_and_dragged_where_it_shows_and_the_view_stays_put) {
  start_on_demo();
  if (HasFatalFailure()) return;
  item_tree tree = open_fx_graph();
  ASSERT_EQ(modules_of(tree).size(), 3u) << "Alt+X showed no demo graph";
  ASSERT_EQ(tree.find(minimap_map_id), nullptr) << "the demo graph fits its view: no minimap yet";

  click_and_drag("Sin~", 40, 24, "in the open view");
  if (HasFatalFailure()) return;

  // Panned with the right button, the lowest module leaves the view: the
  // minimap comes up in the view's lower right corner, over the middle one.
  std::map<std::string, rectangle> expected = modules_of(item_tree::read(tree_file()));
  const rectangle view = tree.find(graph_view_id)->area;
  drag(view.x + 40, view.y + 40, view.x + 110, view.y + 100, right_button);
  for (auto& [title, r] : expected) r = moved(r, 70, 60);
  tree = wait_for_tree(
      [&](const item_tree& t) { return same_places(modules_of(t), expected) && t.find(minimap_map_id) != nullptr; },
      40);
  ASSERT_TRUE(same_places(modules_of(tree), expected)) << "the pan: " << describe(modules_of(tree));
  const shown_item* map = tree.find(minimap_map_id);
  ASSERT_NE(map, nullptr) << "no minimap over the panned view";
  const rectangle under = expected["solid color"];
  ASSERT_TRUE(holds_point(map->area, under.centre_x(), under.centre_y()))
      << "\"solid color\" " << under.x << "," << under.y << " does not show through the minimap " << map->area.x
      << "," << map->area.y << " " << map->area.width << "x" << map->area.height;

  click_and_drag("solid color", -60, -40, "through the minimap");
  finish();
}
