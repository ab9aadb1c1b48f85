#pragma once
// The program's displayed windows as it writes them for the tests
// (VARELO_TEST_ITEM_TREE, header/item_tree_seam.h): every displayed item
// with its rectangle on the screen and its parent.

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_text.h"

namespace oxel::test {

struct rectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  int centre_x() const { return x + width / 2; }
  int centre_y() const { return y + height / 2; }
  bool holds(const rectangle& r) const { return r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom(); }
};

struct shown_item {
  int depth = 0;
  int id = 0;
  int type = 0;
  rectangle area;
  rectangle client;
  bool scrolls = false;
  int placement = 1;  // 0 own position, 1 the parent's layout, 2 to 10 pinned
  int cut_text = 0;   // pixels of the text left out
  std::string label;
  std::string value;  // the time code a time-code slider shows; empty for other items
  int parent = -1;  // index in the tree, -1 for a window
};

class item_tree {
 public:
  item_tree() = default;
  explicit item_tree(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::vector<int> path;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      shown_item it;
      int scrolls = 0;
      if (!(fields >> it.depth >> it.id >> it.type >> it.area.x >> it.area.y >> it.area.width >> it.area.height >>
            it.client.x >> it.client.y >> it.client.width >> it.client.height >> scrolls >> it.placement >>
            it.cut_text))
        continue;
      it.scrolls = scrolls != 0;
      std::getline(fields, it.label);
      if (!it.label.empty() && it.label.front() == ' ') it.label.erase(0, 1);
      // A tab, never in a label (written "\t"), comes before the item's value.
      if (const std::size_t tab = it.label.find('\t'); tab != std::string::npos) {
        it.value = it.label.substr(tab + 1);
        it.label.erase(tab);
      }
      path.resize(static_cast<std::size_t>(it.depth));
      it.parent = path.empty() ? -1 : path.back();
      path.push_back(static_cast<int>(items_.size()));
      items_.push_back(it);
    }
  }
  static item_tree read(const std::string& path) { return item_tree(oxel::test::read_file(path)); }

  const std::vector<shown_item>& items() const { return items_; }
  // The windows, boxes and pop-ups: the items at the top of the tree.
  int top_level_count() const {
    int n = 0;
    for (const shown_item& it : items_) n += it.depth == 0 ? 1 : 0;
    return n;
  }
  bool empty() const { return items_.empty(); }
  // The first item of the id (and label, when given), in the subtree of
  // `under` (an index) when given; null when none.
  const shown_item* find(int id, const std::string& label = {}, int under = -1) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].id == id && (label.empty() || items_[i].label == label) && (under < 0 || inside(static_cast<int>(i), under)))
        return &items_[i];
    return nullptr;
  }
  const shown_item* find_label(const std::string& label, int under = -1) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].label == label && (under < 0 || inside(static_cast<int>(i), under))) return &items_[i];
    return nullptr;
  }
  int index_of(const shown_item* it) const { return it == nullptr ? -1 : static_cast<int>(it - items_.data()); }
  const shown_item* parent_of(const shown_item& it) const {
    return it.parent < 0 ? nullptr : &items_[static_cast<std::size_t>(it.parent)];
  }
  // Whether item `index` lies in the subtree of item `root` (itself included).
  bool inside(int index, int root) const {
    for (int i = index; i >= 0; i = items_[static_cast<std::size_t>(i)].parent)
      if (i == root) return true;
    return false;
  }

 private:
  std::vector<shown_item> items_;
};

// "label (id) x,y wxh" of an item, with the rectangle given.
inline std::string describe_item(const shown_item& it, const rectangle& r) {
  return "\"" + it.label + "\" (" + std::to_string(it.id) + ") " + std::to_string(r.x) + "," + std::to_string(r.y) +
         " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// The items of the subtree of item `root` that do not lie inside their
// parent's client area, each as "label (id) x,y wxh outside parent (id)
// x,y wxh". The rows of a list are let be: the list scrolls them; so are
// the children of any container whose scroll bar is in use when
// `scrolled_parents_hold` is set.
inline std::vector<std::string> items_outside_their_parents(const item_tree& tree, int root,
                                                            bool scrolled_parents_hold = false) {
  constexpr int list_type = 13;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    if (it.parent < 0 || !tree.inside(static_cast<int>(i), root) || static_cast<int>(i) == root) continue;
    const shown_item& parent = tree.items()[static_cast<std::size_t>(it.parent)];
    if (parent.type == list_type || (scrolled_parents_hold && parent.scrolls)) continue;
    if (!parent.client.holds(it.area))
      out.push_back(describe_item(it, it.area) + " outside " + describe_item(parent, parent.client));
  }
  return out;
}

// The pairs of siblings in the subtree of item `root` that cover each other,
// each as "label (id) x,y wxh over label (id) x,y wxh". What floats over a
// drawing surface (a GL view, a graph view, a custom drawing, a minimap) is
// let be, and so are a graph view's boxes, which the user places.
inline std::vector<std::string> overlapping_siblings(const item_tree& tree, int root) {
  constexpr int gl_view_type = 17, graph_view_type = 32, custom_type = 42, minimap_type = 43, box_type = 1000;
  constexpr int plain_type = 0, widget_type = 9, table_type = 41;
  const std::vector<shown_item>& items = tree.items();
  const auto has_children = [&](std::size_t i) { return i + 1 < items.size() && items[i + 1].parent == static_cast<int>(i); };
  // Besides the drawing surfaces: an empty box without a title draws
  // nothing, and a table lays its header over its column handles itself.
  const auto is_let_be = [&](std::size_t i) {
    const shown_item& it = items[i];
    const bool empty_box = (it.type == plain_type || it.type == widget_type) && it.client.y == it.area.y &&
                           !has_children(i);
    return it.type == gl_view_type || it.type == graph_view_type || it.type == custom_type ||
           it.type == minimap_type || it.type == box_type || empty_box ||
           (it.parent >= 0 && items[static_cast<std::size_t>(it.parent)].type == table_type);
  };
  const auto meet = [](const rectangle& a, const rectangle& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
  };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const shown_item& a = items[i];
    if (a.parent < 0 || is_let_be(i) || a.area.width <= 0 || a.area.height <= 0 ||
        !tree.inside(static_cast<int>(i), root) || static_cast<int>(i) == root)
      continue;
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      const shown_item& b = items[j];
      if (b.parent != a.parent || is_let_be(j) || !meet(a.area, b.area)) continue;
      out.push_back(describe_item(a, a.area) + " over " + describe_item(b, b.area));
    }
  }
  return out;
}

// The window at `root` and the containers right inside it that scroll, each
// as "label (id) x,y wxh scrolls": a window opened or sized shows its body
// whole.
inline std::vector<std::string> scrolling_window_bodies(const item_tree& tree, int root) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    if (it.scrolls && (static_cast<int>(i) == root || it.parent == root))
      out.push_back(describe_item(it, it.area) + " scrolls");
  }
  return out;
}

// The items of the subtree of item `root` whose text is cut, each as
// "label (id) x,y wxh cuts N px".
inline std::vector<std::string> items_with_cut_text(const item_tree& tree, int root) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    if (it.cut_text > 0 && tree.inside(static_cast<int>(i), root))
      out.push_back(describe_item(it, it.area) + " cuts " + std::to_string(it.cut_text) + " px of its text");
  }
  return out;
}

}  // namespace oxel::test
