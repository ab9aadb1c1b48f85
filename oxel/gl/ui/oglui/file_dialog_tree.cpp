// The folder tree: drive rows, expanding and collapsing nodes, following the disk.
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/folder_walk.h"

namespace oxel::oglui {
namespace {

using entry_ptr = std::shared_ptr<file_browser_entry>;

// Returns a bare new pointer: the caller has to put the row into a tree or delete it.
list_item* tree_row(const std::string& text, int custom_id, const std::string& tooltip,
                    const std::vector<std::string>& drops) {
  auto* row = new list_item(text, custom_id);
  row->set_tooltip(tooltip);
  row->set_style(detail::style_tree_row);
  row->set_string_id(detail::folder_tree_string);
  row->set_drop_strings(drops);
  row->set_accept_drops(true);
  return row;
}

// Lists a folder's sub-folders into its entry again, sorted by name.
std::vector<entry_ptr> relist_sub_folders(const entry_ptr& node) {
  // Without this the listing would be added to the entries from the last one. The children keep
  // the order of the walk; just the returned copy is sorted.
  node->children.clear();
  win32::fill_file_tree(node, node->folder, 1, win32::walk_folder, false, false);
  std::vector<entry_ptr> subs = node->get_sub_folders();
  std::sort(subs.begin(), subs.end(), is_before_by_name);
  return subs;
}

}  // namespace

std::string detail::drive_display_name(const std::string& root_path) {
  // This system has no volume labels the dialog could read.
  return std::string("Local Disk") + " ( " + root_path + " )";
}

// `row` counts lines of the tree list and `child_index` counts drives under the root. The two
// drift apart as soon as an expanded drive shows folders below it.
void file_dialog::insert_drive_row(const std::string& root_path, int row, int child_index) {
  auto drive = std::make_shared<file_browser_entry>(detail::drive_display_name(root_path), root_path,
                                                    true, 0, 0, "", 0, 0);
  insert_tree_row(drive, computer_root_, row, 1, child_index, folder_tree_);
}

// Keeps the entry tree and the visible list in step. A child_index equal to the number of children
// appends; a negative or larger one adds the row without touching the parent's children.
void file_dialog::insert_tree_row(const entry_ptr& entry, const entry_ptr& parent, int row, int level,
                                  int child_index, list* tree) {
  if (!entry || !parent || !tree) return;
  if (child_index >= 0 && static_cast<std::size_t>(child_index) <= parent->children.size())
    parent->children.insert(parent->children.begin() + child_index, entry);
  tree->insert_list_item(make_tree_row(entry), row, level);
}

// The row claims to have children before its folder has been listed, so that it can be expanded at
// all; expand_tree_node clears the flag if the listing turns out empty.
list_item* file_dialog::make_tree_row(const entry_ptr& folder) const {
  list_item* row = tree_row(folder->name, folder->id, folder->get_path(), drop_strings_accepted_);
  row->set_has_children(true);
  row->set_collapsed(true);
  return row;
}

// Lists the folder anew from disk, then has rebuild_tree put the rows below the node. The root is
// left out, since its children are drives, which refresh_drives looks after.
void file_dialog::expand_tree_node(int entry_id, list* tree, const entry_ptr& root) {
  if (!tree || !root || entry_id == root->id) return;
  const entry_ptr node = root->find_by_id(entry_id);
  if (!node) return;
  std::vector<list_item*> rows;
  for (const entry_ptr& sub : relist_sub_folders(node)) rows.push_back(make_tree_row(sub));
  list_item* node_row = tree->find_item_by_custom_id(entry_id);
  // Both flags must be set before rebuild_tree, which replaces the rows by copies that carry these
  // flags over.
  if (node_row) node_row->set_collapsed(false);
  if (rows.empty() && node_row) node_row->set_has_children(false);
  int row = -1;
  int level = -1;
  // With no row for the node the index stays -1, and rebuild_tree deletes the new rows instead of
  // inserting them.
  if (!node_row || !tree->find_item_position(node_row, row, level)) row = -1;
  rebuild_tree(tree, row, rows);
}

// Rebuilding with no new rows drops everything shown below the node. The entries under it stay in
// memory; the next expansion replaces them.
void file_dialog::collapse_tree_node(int entry_id, list* tree, const entry_ptr& root) {
  if (!tree || !root || entry_id == root->id) return;
  if (list_item* node_row = tree->find_item_by_custom_id(entry_id)) node_row->set_collapsed(true);
  rebuild_tree(tree, tree->get_index_by_custom_id(entry_id), {});
}

// Copies the rows from `first` up to but not including `end`, since the originals go when the tree
// is cleared. What is not copied here or set by tree_row is lost at each rebuild, so a new row
// property has to be added in one of the two. Skipped null rows add no level either, which keeps
// `rows` and `levels` paired.
void file_dialog::copy_tree_rows(list* tree, int first, int end, std::vector<list_item*>& rows,
                                 std::vector<int>& levels) const {
  for (int i = first; i < end; ++i) {
    const list_item* old = tree->get_list_item(i);
    if (!old) continue;
    list_item* row =
        tree_row(old->get_label(), old->get_custom_id(), old->get_tooltip(), drop_strings_accepted_);
    row->set_collapsed(old->is_collapsed());
    row->set_has_children(old->has_children_flag());
    rows.push_back(row);
    levels.push_back(old->get_level());
  }
}

// Replaces the whole subtree below a node and takes over `new_rows`. With levels 0 1 2 2 1,
// node_row 1 and one new row, rows 0 and 1 are copied, the new row gets level 2, and copying
// resumes at row 4, giving 0 1 2 1.
void file_dialog::rebuild_tree(list* tree, int node_row, const std::vector<list_item*>& new_rows) {
  if (!tree) return;
  const list_item* node = tree->get_list_item(node_row);
  if (!node) {
    // Rows that have no place are not leaked.
    for (list_item* row : new_rows) delete row;
    return;
  }
  const int level = node->get_level();
  const int count = tree->get_row_count();
  std::vector<list_item*> rows;
  std::vector<int> levels;
  copy_tree_rows(tree, 0, node_row + 1, rows, levels);
  for (list_item* row : new_rows) {
    rows.push_back(row);
    levels.push_back(level + 1);
  }
  // Skips the node's old descendants: the first row at the node's own level or above it ends the
  // subtree.
  int next = node_row + 1;
  while (next < count && tree->get_list_item(next)->get_level() >= level + 1) ++next;
  copy_tree_rows(tree, next, count, rows, levels);
  tree->suspend_updates();
  // From here on, list_item pointers taken earlier no longer stand for rows of the tree; callers
  // look rows up again by custom id.
  tree->clear();
  for (std::size_t i = 0; i < rows.size(); ++i)
    tree->insert_list_item(rows[i], static_cast<int>(i), levels[i]);
  tree->resume_updates(true);
}

// Adds new drives first and then drops those that are gone, matching them by root path.
void file_dialog::refresh_drives(std::uint64_t now) {
  (void)now;
  if (!folder_tree_ || !computer_root_) return;
  const std::vector<std::string> drives = win32::get_logical_drives();
  auto has_drive = [this](const std::string& root) {
    for (const entry_ptr& child : computer_root_->children)
      if (child->folder == root) return true;
    return false;
  };
  for (std::size_t j = 0; j < drives.size(); ++j) {
    if (has_drive(drives[j])) continue;
    // The end of the list is the place for a drive that no known drive follows. Otherwise the new
    // row goes before the next known one: with C and E shown and C, D, E present, D takes E's row.
    int row = folder_tree_->get_row_count();
    for (std::size_t k = j + 1; k < drives.size(); ++k) {
      const auto found = std::find_if(computer_root_->children.begin(), computer_root_->children.end(),
                                      [&](const entry_ptr& c) { return c->folder == drives[k]; });
      if (found == computer_root_->children.end()) continue;
      row = folder_tree_->get_index_by_custom_id((*found)->id);
      // -2 marks a known drive without a row; the new drive is then skipped in this pass.
      if (!OXEL_ASSERT(row != -1, "folder_tree_item_list_index != -1")) row = -2;
      break;
    }
    if (row == -2) continue;
    // The bound matters when an earlier drive was skipped and the root has fewer than j children.
    const int child_index = static_cast<int>(std::min(j, computer_root_->children.size()));
    insert_drive_row(drives[j], row, child_index);
  }
  auto& children = computer_root_->children;
  for (auto it = children.begin(); it != children.end();) {
    if (std::find(drives.begin(), drives.end(), (*it)->folder) != drives.end()) {
      ++it;
      continue;
    }
    // Collapsing first removes the folder rows below the drive, so that they are not left under
    // another one. The entry is erased last because its id is needed to find the row.
    collapse_tree_node((*it)->id, folder_tree_, computer_root_);
    folder_tree_->remove_item_at(folder_tree_->get_index_by_custom_id((*it)->id));
    it = children.erase(it);
  }
}

// Searches just the folders that have a row. Passing last_check_time_ as `now` makes the modified
// test false for the sub-folders, so only the matching node is compared with the disk.
void file_dialog::refresh_tree_path(const std::string& path) {
  if (!folder_tree_ || !computer_root_) return;
  const std::string wanted = normalize_path(path);
  for (list_item* row : folder_tree_->get_list_items()) {
    const entry_ptr node = computer_root_->find_by_id(row->get_custom_id());
    if (node && normalize_path(node->get_path()) == wanted) {
      refresh_tree_node(node, last_check_time_, true);
      // The refresh may have changed the list being walked, so the loop must not go on.
      return;
    }
  }
}

// Applies the differences to rows and entries together and leaves other expanded branches as they
// are, unlike expand_tree_node, which lists the whole node again.
void file_dialog::refresh_tree_node(const entry_ptr& node, std::uint64_t now, bool force) {
  if (!node || !folder_tree_) return;
  list_item* node_row = folder_tree_->find_item_by_custom_id(node->id);
  // Only expanded nodes hold rows below them.
  if (!node_row || node_row->is_collapsed()) return;
  if (force || is_modified_since_check(node, now)) {
    std::vector<folder_insertion> insertions;
    std::vector<entry_ptr> removed;
    diff_sub_folders(node, insertions, removed);
    // Insertions first: their `next` sibling may be one of the removed entries.
    for (const folder_insertion& add : insertions) {
      int row = -1;
      int level = -1;
      node_row = folder_tree_->find_item_by_custom_id(node->id);
      if (!node_row || !folder_tree_->find_item_position(node_row, row, level)) break;
      int at = -1;
      int child_index = static_cast<int>(node->children.size());
      if (add.next) {
        at = folder_tree_->get_index_by_custom_id(add.next->id);
        const auto pos = std::find(node->children.begin(), node->children.end(), add.next);
        // If the sibling is not among the children, `pos` is the end and the entry is appended.
        child_index = static_cast<int>(pos - node->children.begin());
      }
      if (at < 0) {
        // After the node's last row at any deeper level.
        at = row + 1;
        while (at < folder_tree_->get_row_count() && folder_tree_->get_list_item(at)->get_level() > level) ++at;
      }
      insert_tree_row(add.entry, node, at, level + 1, child_index, folder_tree_);
    }
    for (const entry_ptr& gone : removed) {
      // The rows below go first, then the folder's own row, then its entry, whose id the two
      // lookups need.
      collapse_tree_node(gone->id, folder_tree_, computer_root_);
      folder_tree_->remove_item_at(folder_tree_->get_index_by_custom_id(gone->id));
      node->remove_child(gone);
    }
    node_row = folder_tree_->find_item_by_custom_id(node->id);
    // The flag follows the new state, so a folder that lost its last sub-folder no longer offers
    // to expand.
    if (node_row) node_row->set_has_children(!node->get_sub_folders().empty());
  }
  // Runs for an unchanged node too: a folder's write time says nothing about changes deeper down.
  for (const entry_ptr& sub : node->get_sub_folders()) refresh_tree_node(sub, now, false);
}

}  // namespace oxel::oglui
