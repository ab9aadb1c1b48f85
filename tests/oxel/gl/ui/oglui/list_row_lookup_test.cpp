// The list finds the row under a point and the place of a drop by halving its
// shown rows; these tests compare every answer with the plain searches over
// every row, for each point of a table of lists and after each kind of edit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "list_test_support.h"
#include "oxel/gl/ui/oglui/layout_constants.h"

namespace oxel::oglui {
namespace {

using test::list_fixture;
using test::row_height;
using test::row_width;
using test::ui;

// A list that also answers with the plain searches.
class probe_list : public list {
 public:
  probe_list() : list("list", 7, true, false, false) {}

  // While on, the children under a point are found by asking every child.
  bool scan_only = false;

  // Takes a point of the list, as get_drop_position does, and converts it to the content height
  // that the plain search works on.
  std::pair<int, bool> drop_position_by_scan_at(const vector2i& point) {
    return drop_position_by_scan(content_y(point));
  }
  // Whether the searches by halving are in use.
  bool rows_indexed() const { return shown_rows_current() && shown_rows_stacked_; }
  // Kept apart from the rows' condition because the two can differ: for rows side by side the row
  // search is indexed and the drop search is not.
  bool drops_indexed() const { return shown_rows_current() && drop_middles_stacked_; }

 protected:
  // Being virtual, this lets the public lookups run unchanged on top of either search; the
  // container's version serves as the reference.
  item* get_child_at(const vector2i& content_point, const item_query& query) override {
    return scan_only ? container::get_child_at(content_point, query) : list::get_child_at(content_point, query);
  }
};

const std::vector<item_query>& queries() {
  static const std::vector<item_query> all = {item_query(), item_query{false, true, false},
                                              item_query{true, true, true}, item_query{false, false, true}};
  return all;
}

// Turns an item into text so that answers can be compared and printed. Items of equal type, label
// and y position give the same text.
std::string describe(const item* it) {
  if (!it) return "none";
  return std::to_string(it->get_type()) + ":" + it->get_label() + "@" + std::to_string(it->get_position().y());
}

// Every lookup at every probe point, by halving and by the plain searches;
// the points run past the list's edges and over its scroll bar.
void expect_same_answers(probe_list& l, const std::string& what) {
  SCOPED_TRACE(what);
  // The values sit around edges: -1 is left of the list, and for a list 200 wide 199 is its last
  // column and 200 the first one outside.
  const std::vector<int> xs = {-1, 0, 10, 30, 119, 120, 190, 199, 200};
  int differences = 0;
  // The limit of 5 keeps a broken search from flooding the log. It is checked once per y, so the 9
  // points of the last line can raise the count to 4 + 9 = 13.
  for (int y = -3; y <= l.get_size().y() + 3 && differences < 5; ++y)
    for (int x : xs) {
      const vector2i p(x, y);
      const auto drop = l.get_drop_position(p);
      const auto drop_scanned = l.drop_position_by_scan_at(p);
      std::vector<std::string> found;
      // The order matters: found[0] holds the answers by halving and found[1] those of the plain
      // search.
      for (bool scan : {false, true}) {
        l.scan_only = scan;
        std::string answers = std::to_string(l.get_index_at(p));
        for (const item_query& q : queries()) answers += " " + describe(l.get_item_at(p, q));
        found.push_back(answers);
      }
      // The last pass leaves the plain search on; without this reset, later lookups in the list
      // would no longer use the index.
      l.scan_only = false;
      if (drop != drop_scanned || found[0] != found[1]) {
        ++differences;
        ADD_FAILURE() << "at (" << x << ", " << y << "): drop " << drop.first << "/" << drop.second << " against "
                      << drop_scanned.first << "/" << drop_scanned.second << "; rows " << found[0] << " against "
                      << found[1];
      }
    }
}

probe_list* add_probe_list(const std::vector<int>& levels) {
  auto* l = new probe_list();
  ui().add_container(l);
  l->set_position(0, 0);
  l->set_items_size(row_width, row_height);
  for (std::size_t i = 0; i < levels.size(); ++i)
    l->insert_list_item(new list_item("r" + std::to_string(i), 100 + static_cast<int>(i)), static_cast<int>(i),
                        levels[i]);
  // Opens each row, so that those at deeper levels are shown and a case collapses just the rows it
  // names.
  for (list_item* it : l->get_list_items()) it->set_collapsed(false);
  l->update_layout();
  return l;
}

// One row of the test table: the shape of a list and the state to put it in. The methods return
// changed copies, so a case is built as a chain starting from named() and no case alters another.
struct list_case {
  std::string name;
  std::vector<int> levels;
  // Item heights by row; rows past the end keep the list's item height.
  std::vector<int> heights;
  std::vector<int> hidden;
  std::vector<int> collapsed;
  int spacing = 2;
  int height = 0;  // 0: the list takes its content's height
  double scroll = 0.0;
  bool side_by_side = false;
  // Whether the drop search can halve the rows of this list.
  bool drops_by_index = true;

  list_case with_heights(std::vector<int> h) const {
    return changed([&](list_case& c) { c.heights = h; });
  }
  list_case with_hidden(std::vector<int> rows) const {
    return changed([&](list_case& c) { c.hidden = rows; });
  }
  list_case with_collapsed(std::vector<int> rows) const {
    return changed([&](list_case& c) { c.collapsed = rows; });
  }
  list_case with_spacing(int s) const {
    return changed([&](list_case& c) { c.spacing = s; });
  }
  list_case scrolled(int h, double value) const {
    return changed([&](list_case& c) {
      c.height = h;
      c.scroll = value;
    });
  }
  list_case beside_each_other() const {
    return changed([](list_case& c) { c.side_by_side = true; });
  }
  // Changes the expectation alone, not the list: the case states that its drops have to be found
  // by the plain search.
  list_case drops_by_scan() const {
    return changed([](list_case& c) { c.drops_by_index = false; });
  }

 private:
  template <typename F>
  list_case changed(F change) const {
    list_case copy = *this;
    change(copy);
    return copy;
  }
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the raw bytes of the struct would appear.
void PrintTo(const list_case& c, std::ostream* out) { *out << c.name; }

list_case named(std::string name, std::vector<int> levels) {
  list_case c;
  c.name = std::move(name);
  c.levels = std::move(levels);
  return c;
}

std::vector<int> flat(int count) { return std::vector<int>(static_cast<std::size_t>(count), 0); }

// Twenty rows, up to level 3. Rows 0, 6, 11 and 14 head sub-lists at the top level; collapsing 0,
// 7 and 14, as one case does, hides rows 1 to 5, 8 to 9 and 15 to 17 and leaves ten.
const std::vector<int> tree_levels = {0, 1, 1, 2, 2, 1, 0, 1, 2, 3, 0, 0, 1, 1, 0, 1, 2, 1, 0, 0};

class list_row_lookup : public list_fixture, public ::testing::WithParamInterface<list_case> {};
using list_row_lookup_edits = list_fixture;

TEST_P(list_row_lookup, answers_as_the_plain_searches_at_every_point) {
  const list_case& c = GetParam();
  probe_list* l = add_probe_list(c.levels);
  // The changes below are gathered and laid out once on resuming, so the index is built for the
  // finished state.
  l->suspend_updates();
  l->set_spacing(c.spacing);
  if (c.side_by_side) l->set_layout_mode(layout_mode::row);
  for (std::size_t i = 0; i < c.heights.size(); ++i)
    l->get_list_item(static_cast<int>(i))->set_size(row_width, c.heights[i]);
  for (int row : c.hidden) l->get_list_item(row)->set_visible(false);
  for (int row : c.collapsed) l->get_list_item(row)->set_collapsed(true);
  l->resume_updates(true);
  if (c.height > 0) {
    l->set_max_size(200, c.height);
    l->set_size(200, c.height);
  }
  l->set_vertical_scroll(c.scroll);
  if (c.height > 0 && !c.levels.empty()) {
    // Without an active scroll bar the scroll value would have no effect, and the case would pass
    // without testing scrolling.
    ASSERT_TRUE(l->is_vertical_scroll_active());
  }

  // If the index were not in use, the list would fall back to the plain search and the comparison
  // would check that search against itself.
  EXPECT_TRUE(l->rows_indexed());
  EXPECT_EQ(l->drops_indexed(), c.drops_by_index);
  expect_same_answers(*l, c.name);
}

// The cases aim at where halving could go wrong: rows 1 or 3 pixels high, hidden rows at either
// end, gaps, and overlaps, where a spacing of -4 starts a row 4 pixels above the end of the one
// before.
INSTANTIATE_TEST_SUITE_P(
    lists, list_row_lookup,
    ::testing::Values(
        named("empty", {}), named("one_row", {0}), named("equal_rows", flat(30)),
        named("mixed_heights", flat(12)).with_heights({20, 35, 8, 1, 50, 20, 3, 27, 20, 44, 9, 20}),
        named("sub_lists", tree_levels), named("collapsed_sub_lists", tree_levels).with_collapsed({0, 7, 14}),
        named("hidden_items", tree_levels).with_hidden({2, 6, 12, 19}),
        named("last_rows_hidden", flat(8)).with_hidden({5, 6, 7}),
        named("first_row_hidden", flat(8)).with_hidden({0}),
        named("rows_touching", tree_levels).with_heights({20, 31, 7}).with_spacing(0),
        named("rows_overlapping", tree_levels).with_spacing(-4),
        named("wide_gaps", tree_levels).with_heights({20, 31, 7}).with_hidden({4}).with_spacing(9),
        named("scrolled_to_the_top", tree_levels).with_hidden({3}).scrolled(120, 0.0),
        named("scrolled_part_way", tree_levels).with_hidden({3}).scrolled(120, 0.37),
        named("scrolled_to_the_end", tree_levels).with_heights({20, 30}).with_collapsed({0}).scrolled(120, 1.0),
        named("rows_side_by_side", flat(6)).beside_each_other().drops_by_scan()),
    [](const auto& info) { return info.param.name; });

// The index follows every edit the rows meet; while a layout is suspended the
// plain searches answer, and the index is in use again after the layout.
TEST_F(list_row_lookup_edits, answers_as_the_plain_searches_after_each_edit) {
  probe_list* l = add_probe_list(tree_levels);
  l->set_selection_mode(2);
  const auto check = [&](const std::string& what) {
    // An emptied list has no rows to index, so there just the answers are compared.
    if (l->get_row_count() > 0) {
      EXPECT_TRUE(l->rows_indexed()) << what;
    }
    expect_same_answers(*l, what);
  };
  check("built");
  l->insert_list_item(new list_item("front", 1), 0, 0);
  l->insert_list_item(new list_item("middle", 2), 9, 2);
  // Index 1000 lies far past the 22 rows present by now, which tests an insertion beyond the end.
  l->insert_list_item(new list_item("end", 3), 1000, 1);
  check("inserted");
  l->add_child_item(l->get_list_item(4), new list_item("child", 4));
  check("child added");
  // Three ways of removing rows. The numbers refer to the list as the edits before have left it,
  // so changing one edit shifts the rows that the later ones meet.
  l->remove_item_at(2);
  l->remove_list_item(l->get_list_item(7));
  l->remove_rows(12, 3);
  check("removed");
  l->get_list_item(0)->set_collapsed(true);
  l->update_layout();
  check("collapsed");
  l->get_list_item(0)->set_collapsed(false);
  l->get_list_item(5)->set_visible(false);
  l->update_layout();
  check("expanded, one item hidden");
  l->get_list_item(5)->set_visible(true);
  // No layout update is requested after these calls: a new item size has to bring the index up to
  // date by itself.
  l->get_list_item(3)->set_size(row_width, 41);
  l->get_list_item(8)->set_size(row_width, 6);
  check("resized");
  l->set_selected_indices({1, 6}, 6);
  l->move_selection(10, true, false);
  check("moved below");
  // The last argument separates a drop onto row 3 from one below a row, as in the move before.
  l->move_selection(3, true, true);
  check("moved onto");
  l->set_spacing(0);
  check("no spacing");
  l->set_spacing(-3);
  check("overlapping");
  l->set_spacing(2);
  l->set_max_size(200, 150);
  l->set_size(200, 150);
  l->set_vertical_scroll(0.6);
  check("scrolled");

  l->suspend_updates();
  l->insert_list_item(new list_item("while suspended", 5), 2, 0);
  l->get_list_item(9)->set_size(row_width, 33);
  // The row inserted and the one resized are not laid out yet, so the index is out of date and
  // must not be used. The helper above would demand an index, hence the direct comparison.
  EXPECT_FALSE(l->rows_indexed());
  EXPECT_FALSE(l->drops_indexed());
  expect_same_answers(*l, "suspended");
  l->resume_updates(true);
  check("resumed");

  l->clear();
  check("cleared");
  // Filling the list again shows that nothing of the index from before the clearing is left in the
  // answers.
  l->add_list_items({new list_item("a", 6), new list_item("b", 7)});
  check("refilled");
}

}  // namespace
}  // namespace oxel::oglui
