// The folder tree: drive rows, expanding, collapsing and following the disk.
#include <gtest/gtest.h>

#include <cstdio>

#include "file_dialog_test_support.h"
#include "oxel/system/win32/file_operations.h"

namespace oxel::oglui {
namespace {

using test::ui;
using strings = std::vector<std::string>;

class folder_tree : public test::file_dialog_fixture {
 protected:
  // A tree row for the temporary folder below the drives, as if expanded to it.
  void add_temp_node() {
    // The tree belongs to the dialog, so the dialog has to be open before the row can be added.
    open(file_dialog::open_file);
    tree = dialog->get_folder_tree();
    node = std::make_shared<file_browser_entry>("temp", temp.path(), true, 0, 0, "File folder", 0, 0);
    // The row goes after all existing rows, at level 1 like the drives, and its entry goes after
    // the drives among the root's children.
    dialog->insert_tree_row(node, dialog->get_computer_root(), tree->get_row_count(), 1,
                            static_cast<int>(dialog->get_computer_root()->children.size()), tree);
  }
  // Every row as its indentation level and label; the machine's drives only with `drives`.
  strings rows(bool drives = false) const {
    strings found;
    for (const list_item* row : tree->get_list_items()) {
      const std::string text = std::to_string(row->get_level()) + " " + row->get_label();
      // The number of drives differs between machines, so their rows are dropped by prefix to keep
      // the expected lists the same everywhere.
      if (drives || text.rfind("1 Local Disk", 0) != 0) found.push_back(text);
    }
    return found;
  }
  list_item* row_of(const std::string& label) const {
    for (list_item* row : tree->get_list_items())
      if (row->get_label() == label) return row;
    return nullptr;
  }
  void expand(const std::string& label) {
    // A row's custom id is the id of its entry, which is how the dialog finds the node. The
    // labelled row has to exist, as the pointer is used directly.
    dialog->expand_tree_node(row_of(label)->get_custom_id(), tree, dialog->get_computer_root());
  }

  list* tree = nullptr;
  std::shared_ptr<file_browser_entry> node;
};

TEST_F(folder_tree, starts_with_computer_and_the_drives) {
  open(file_dialog::open_file);
  tree = dialog->get_folder_tree();
  // The extra row is "Computer" itself, at level 0 above the drives.
  ASSERT_EQ(rows(true).size(), 1 + win32::get_logical_drives().size());
  EXPECT_EQ(rows(true)[0], "0 Computer");
  EXPECT_EQ(rows(true)[1], "1 Local Disk ( / )");
  EXPECT_EQ(tree->get_list_item(1)->get_tooltip(), "/");
  EXPECT_TRUE(tree->get_list_item(1)->has_children_flag());
}

TEST_F(folder_tree, expanding_lists_sub_folders_sorted_and_collapsing_removes_every_level) {
  for (const char* name : {"beta", "Alpha", "gamma", "beta/inner"}) make_folder(name);
  // The tree shows folders only, so this file must appear in none of the lists below.
  make_file("not_a_folder.txt");
  add_temp_node();
  expand("temp");
  // This works only after "temp" is expanded, because the row for beta does not exist before.
  expand("beta");
  EXPECT_EQ(rows(), (strings{"0 Computer", "1 temp", "2 Alpha", "2 beta", "3 inner",
                             "2 gamma"}));
  // Collapsing takes away the whole subtree: "inner" at level 3 goes together with the rows at
  // level 2.
  dialog->collapse_tree_node(node->id, tree, dialog->get_computer_root());
  EXPECT_EQ(rows(), (strings{"0 Computer", "1 temp"}));
  // Made while the node is collapsed, so it can appear only if expanding reads the disk again.
  // beta returns collapsed, without "inner".
  make_folder("delta");
  expand("temp");
  EXPECT_EQ(rows(), (strings{"0 Computer", "1 temp", "2 Alpha", "2 beta", "2 delta",
                             "2 gamma"}))
      << "a second expansion lists the disk again";
}

TEST_F(folder_tree, a_folder_without_sub_folders_loses_its_button) {
  make_folder("leaf");
  add_temp_node();
  expand("temp");
  expand("leaf");
  // Expanding finds no sub-folders in leaf, so the flag for the button is cleared, while its
  // parent keeps its own.
  EXPECT_FALSE(row_of("leaf")->has_children_flag());
  EXPECT_TRUE(row_of("temp")->has_children_flag());
}

TEST_F(folder_tree, the_computer_row_neither_expands_nor_collapses) {
  add_temp_node();
  const strings before = rows();
  dialog->collapse_tree_node(dialog->get_computer_root()->id, tree, dialog->get_computer_root());
  dialog->expand_tree_node(dialog->get_computer_root()->id, tree, dialog->get_computer_root());
  EXPECT_EQ(rows(), before);
}

TEST_F(folder_tree, a_refresh_inserts_new_folders_in_order_and_drops_vanished_ones) {
  for (const char* name : {"b", "d"}) make_folder(name);
  add_temp_node();
  expand("temp");
  make_folder("c");
  make_folder("e");
  // With c and e new and b renamed to a, one refresh has to insert before d, append at the end and
  // remove a row. The result must match a fresh, sorted listing.
  ASSERT_EQ(std::rename(temp.file("b").c_str(), temp.file("a").c_str()), 0);
  dialog->refresh_tree_path(temp.path());
  EXPECT_EQ(rows(), (strings{"0 Computer", "1 temp", "2 a", "2 c", "2 d", "2 e"}));
}

TEST_F(folder_tree, choosing_a_row_opens_its_folder) {
  make_folder("sub");
  add_temp_node();
  expand("temp");
  event chosen;
  chosen.event_type = event_type::selection_changed;
  // The handler is called directly with the event a click in the tree would send; the caller id
  // tells it which row was chosen.
  chosen.caller_id = row_of("sub")->get_custom_id();
  dialog->on_tree_event(chosen);
  EXPECT_EQ(dialog->get_current_folder()->get_path(), temp.file("sub"));
}

}  // namespace
}  // namespace oxel::oglui
