// Moving between folders: opening, history, Up, and following the disk.
#include <algorithm>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/folder_walk.h"

namespace oxel::oglui {
namespace {

using entry_ptr = std::shared_ptr<file_browser_entry>;

constexpr int listing_kinds = win32::walk_archive | win32::walk_folder | win32::walk_normal;

// Compares the folder's path and the paths of its children, position by position, so a changed
// order counts as a different listing.
bool same_listing(const file_browser_entry& a, const file_browser_entry& b) {
  if (a.get_path() != b.get_path() || a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    if (a.children[i]->get_path() != b.children[i]->get_path()) return false;
  return true;
}

}  // namespace

namespace detail {

// Searching backwards from position 0 can only match at the start, which makes this a prefix test.
bool is_network_path(const std::string& path) { return path.rfind("\\\\", 0) == 0; }

// False means that nothing lies above; callers then turn to Computer or Network. "/home" yields
// "/", while "/" itself is too short for the second test.
bool parent_folder(const std::string& path, std::string& parent) {
  if (string_utils::get_parent_folder(path, parent)) return true;
  // A folder right below the root: its parent is the root itself.
  if (path.size() > 1 && path[0] == '/' && path.find('/', 1) == std::string::npos) {
    parent = "/";
    return true;
  }
  return false;
}

}  // namespace detail

// Shows a folder, reading it afresh. An empty path means Computer. A path that cannot be opened
// ends in a notice before the history or the shown folder is touched.
void file_dialog::open_folder(const std::string& path_p, bool record_history) {
  std::string path = normalize_path(path_p);
  if (path.empty()) path = detail::computer_name;
  const bool is_root = path == detail::computer_name || path == detail::network_name;
  if (!is_root && !win32::is_network_computer(path) && !win32::is_directory(path)) {
    show_notice("The folder '" + path + "' does not exist or is inaccessible.");
    return;
  }
  // Going somewhere new makes the forward history meaningless. go_back and go_forward pass false
  // because they move the entries between the two histories themselves.
  if (record_history && current_folder_) {
    back_history.push_back(current_folder_);
    forward_history.clear();
  }
  auto fresh = std::make_shared<file_browser_entry>("", path, true, 0, 0, "", 0, 0);
  // Computer and Network are not folders on disk; their children come from the roots the dialog
  // already holds.
  if (is_root) {
    fresh->children = (path == detail::computer_name ? computer_root_ : network_root_)->children;
  } else if (detail::is_network_path(path)) {
    win32::list_network_shares(fresh, path);
  } else {
    win32::fill_file_tree(fresh, path, 1, listing_kinds, false, false);
  }
  // An unchanged listing keeps the old entries, so rows, selection and typed prefix survive a
  // refresh. Otherwise current_folder_ is replaced first, since refresh_file_list reads it.
  if (!current_folder_ || !same_listing(*current_folder_, *fresh)) {
    current_folder_ = fresh;
    typed_prefix_.clear();
    refresh_file_list();
    selection_.clear();
  }
  update_toolbar();
}

void file_dialog::update_toolbar() {
  if (path_field_ && current_folder_) {
    std::string text = current_folder_->get_path();
    // A bare drive such as "C:" is shown as "C:/".
    if (!text.empty() && text.back() == ':') text += "/";
    path_field_->set_label(text);
  }
  if (back_button_) back_button_->set_enabled(!back_history.empty());
  if (forward_button_) forward_button_->set_enabled(!forward_history.empty());
}

void file_dialog::go_back() {
  if (back_history.empty()) return;
  const entry_ptr target = back_history.back();
  back_history.pop_back();
  // Held here because open_folder replaces current_folder_; afterwards the folder just left is
  // selected if it is a row of the one shown.
  const entry_ptr came_from = current_folder_;
  if (current_folder_) forward_history.push_back(current_folder_);
  open_folder(target->get_path(), false);
  if (came_from) select_path(came_from->get_path());
}

// The mirror of go_back, except that it focuses the list instead of selecting a row.
void file_dialog::go_forward() {
  if (forward_history.empty()) return;
  const entry_ptr target = forward_history.back();
  forward_history.pop_back();
  if (current_folder_) back_history.push_back(current_folder_);
  open_folder(target->get_path(), false);
  if (overlay_list_) ui_focus(overlay_list_);
}

// A path without a parent leads to Network if it starts with two backslashes, else to Computer;
// these two have nothing above them. The step is recorded, so Back returns, and the folder just
// left is selected.
void file_dialog::go_up() {
  if (!current_folder_) return;
  const std::string path = current_folder_->get_path();
  std::string parent;
  if (!detail::parent_folder(path, parent))
    parent = detail::is_network_path(path) ? detail::network_name : detail::computer_name;
  if (path == detail::computer_name || path == detail::network_name) return;
  open_folder(parent, true);
  select_path(path);
}

void file_dialog::select_path(const std::string& path) {
  if (!current_folder_) return;
  for (const entry_ptr& child : current_folder_->children)
    if (child && child->get_path() == path) {
      select_entry_row(child->id);
      return;
    }
}

// Selects the row and makes selection_ hold the matching entry. An id without a row, such as that
// of a file hidden by the type filter, changes nothing.
void file_dialog::select_entry_row(int entry_id) {
  if (!overlay_list_ || !current_folder_) return;
  const int row = overlay_list_->get_index_by_custom_id(entry_id);
  if (row == -1) return;
  overlay_list_->select_item(row);
  selection_.clear();
  for (const entry_ptr& child : current_folder_->children)
    if (child && child->id == entry_id) selection_.push_back(child);
  follow_selection_with_name();
}

// Reopens the shown folder if it was written since the last check, or in any case with force.
// Computer and Network have no write time and are reopened only by force.
void file_dialog::refresh_current_folder(std::uint64_t now, bool force) {
  if (!current_folder_) return;
  std::string path = current_folder_->get_path();
  const bool ordinary = path != detail::computer_name && path != detail::network_name;
  if (!ordinary && !force) return;
  const std::uint64_t written = ordinary ? win32::get_file_write_time(path) : 0;
  if (written != 0) {
    // The differences are unsigned. With now = 1000 and a last check at 900, a write at 950 gives
    // 50 < 100 and reopens; one at 850 gives 150 and does not. A write time later than now wraps
    // to a huge number and does not count.
    if (force || (now - written > 0 && now - written < now - last_check_time_)) {
      open_folder(path, false);
    }
    return;
  }
  if (!ordinary) {
    open_folder(path, false);
    return;
  }
  // The folder is gone: the nearest ancestor that still exists is shown instead.
  std::string parent;
  // If "/a/b" is gone, showing "/a/b/c" climbs to "/a/b" and then stops at "/a". With no parent
  // left it ends at Network or Computer. A network computer that still answers stops the loop at
  // once.
  while (!win32::is_directory(path) && !win32::is_network_computer(path)) {
    if (!detail::parent_folder(path, parent)) {
      path = detail::is_network_path(path) ? detail::network_name : detail::computer_name;
      break;
    }
    path = parent;
  }
  open_folder(path, false);
}

}  // namespace oxel::oglui
