// The handlers of the file dialog's lists and fields.
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/program_folders.h"

namespace oxel::oglui {
namespace {

using entry_ptr = std::shared_ptr<file_browser_entry>;

}  // namespace

// Strips spaces and tabs at both ends and keeps those inside. For "  a b " first is 2 and last is
// 4, so 3 characters remain; blank text gives an empty string.
std::string detail::trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Rows and events carry entry ids, and this turns them back into entries. Only direct children of
// the current folder are searched, so callers must expect null for an id from another folder.
entry_ptr file_dialog::find_listed(int entry_id) const {
  if (!current_folder_) return nullptr;
  for (const entry_ptr& child : current_folder_->children)
    if (child && child->id == entry_id) return child;
  return nullptr;
}

void file_dialog::follow_selection_with_name() {
  if (!file_name_field_) return;
  std::vector<std::string> names;
  for (const entry_ptr& entry : selection_) {
    // Folders count only when a folder is being chosen, files only in the other modes.
    const bool wanted = mode == choose_folder ? entry->is_folder : !entry->is_folder;
    if (wanted) names.push_back(entry->name);
  }
  // Here the field mirrors the selection exactly and is emptied with it. In the other modes it
  // changes only for a single fitting entry, so clicking a folder while saving keeps the name
  // already typed.
  if (mode == open_files) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " | ") + name;
    file_name_field_->set_label(text);
  } else if (names.size() == 1 && selection_.size() == 1) {
    file_name_field_->set_label(names[0]);
  }
}

// Keeps selection_ in step with the list, which is what on_confirm and the commands read.
void file_dialog::on_file_list_event(const event& e) {
  if (!overlay_list_) return;
  switch (e.event_type) {
    case event_type::mouse_double_click: {
      const entry_ptr entry = find_listed(e.caller_id);
      if (!entry) return;
      // A double click enters a folder in every mode, even when choosing one; on a file it acts
      // like the confirm button.
      if (entry->is_folder) {
        open_folder(entry->get_path(), true);
        ui_focus(overlay_list_);
      } else {
        on_confirm();
      }
      return;
    }
    case event_type::selection_changed:
      // The selection is rebuilt from the event's ids in their order, and ids no longer listed are
      // dropped.
      selection_.clear();
      for (const int id : e.l_value_ids)
        if (const entry_ptr entry = find_listed(id)) selection_.push_back(entry);
      follow_selection_with_name();
      return;
    case event_type::drop: {
      // A drop on a folder's row goes into that folder, elsewhere into the current one.
      const list_item* row = overlay_list_->get_list_item(static_cast<int>(e.c_data));
      // A drop on a file's row or on no row at all leaves no target folder and goes to the current
      // folder.
      const entry_ptr target = row ? find_listed(row->get_custom_id()) : nullptr;
      if (target && target->is_folder)
        on_entries_dropped(e, target->get_path());
      else if (current_folder_)
        on_entries_dropped(e, current_folder_->get_path());
      return;
    }
    default:
      return;
  }
}

// Selects the rows named in the field, the counterpart of follow_selection_with_name. Text that
// did not change is ignored.
void file_dialog::on_file_name_event(const event& e) {
  if (!overlay_list_ || !column_lists_[0] || e.s_value == e.s_data) return;
  list* names = column_lists_[0];
  const std::string typed = detail::trimmed(e.s_value);
  if (mode == open_files) {
    std::vector<std::string> parts;
    std::string part;
    // The extra "|" closes the last name, so no separate step is needed after the loop: "a | b" is
    // read as "a | b|" and gives "a" and "b".
    for (const char c : typed + "|") {
      if (c != '|') {
        part += c;
        continue;
      }
      parts.push_back(detail::trimmed(part));
      part.clear();
    }
    std::vector<int> indices;
    selection_.clear();
    // Walking the rows rather than the names puts the selection in list order. The break below
    // adds a row once even if its name was typed twice, and names without a row are dropped.
    for (int row = 0; row < names->get_row_count(); ++row) {
      const list_item* it = names->get_list_item(row);
      if (!it) continue;
      for (const std::string& wanted : parts)
        if (detail::trimmed(it->get_label()) == wanted) {
          indices.push_back(row);
          if (const entry_ptr entry = find_listed(it->get_custom_id())) selection_.push_back(entry);
          break;
        }
    }
    overlay_list_->set_selected_indices(indices, indices.empty() ? -1 : indices.front());
    return;
  }
  // A name to save under need not exist yet, so it selects nothing.
  if (mode == save_file) return;
  for (int row = 0; row < names->get_row_count(); ++row) {
    const list_item* it = names->get_list_item(row);
    if (!it || detail::trimmed(it->get_label()) != typed) continue;
    const entry_ptr entry = find_listed(it->get_custom_id());
    if (!entry) continue;
    // Opening leaves the folder whose rows this loop is walking, so the method must return right
    // after it.
    if (mode == open_file && entry->is_folder) {
      open_folder(entry->get_path(), true);
      return;
    }
    overlay_list_->select_item(row);
    // selection_ is set along with the list's own selection, because confirming reads this field.
    selection_ = {entry};
  }
}

// Carries a finished edit of a Name row over to the disk, then lists the folder again so that the
// entry appears under its new name.
void file_dialog::on_name_column_event(const event& e) {
  if (e.event_type != event_type::rename || !current_folder_) return;
  const entry_ptr entry = find_listed(e.caller_id);
  if (!entry || e.s_value == entry->name) return;
  // The path is copied, as it is still needed after the folder has been opened again below.
  const std::string folder = current_folder_->get_path();
  const std::string target = folder + "/" + e.s_value;
  // The rename on disk is tried last, so an empty name or one with a "/" never reaches it. Any
  // refusal puts the old name back into the row.
  if (e.s_value.empty() || e.s_value.find('/') != std::string::npos ||
      !win32::rename_file(entry->get_path(), target)) {
    if (list_item* row = column_lists_[0]->get_list_item(e.i_value)) row->set_label(entry->name);
    show_notice("Cannot rename '" + entry->name + "' to '" + e.s_value + "'.");
    return;
  }
  refresh_tree_path(folder);
  // The same folder is listed again, so no history step is recorded. Selecting has to wait for
  // this, since it searches the children just listed.
  open_folder(folder, false);
  select_path(normalize_path(target));
}

void file_dialog::on_path_field_event(const event& e) {
  if (e.event_type != event_type::rename || e.s_value == e.s_data) return;
  open_folder(e.s_value, true);
  // A refused path leaves the field showing the folder that is still open.
  update_toolbar();
}

void file_dialog::on_tree_event(const event& e) {
  if (!folder_tree_ || !computer_root_) return;
  switch (e.event_type) {
    case event_type::selection_changed: {
      // The root row stands for the list of drives and is opened by its fixed name rather than by
      // a path.
      if (e.caller_id == computer_root_->id) {
        open_folder(detail::computer_name, true);
        return;
      }
      if (const entry_ptr entry = computer_root_->find_by_id(e.caller_id))
        open_folder(entry->get_path(), true);
      return;
    }
    case event_type::restore:
      expand_tree_node(e.caller_id, folder_tree_, computer_root_);
      return;
    case event_type::minimize:
      collapse_tree_node(e.caller_id, folder_tree_, computer_root_);
      return;
    case event_type::mouse_double_click: {
      list_item* row = folder_tree_->find_item_by_custom_id(e.caller_id);
      if (!row || e.caller_id == computer_root_->id) return;
      // A double click must flip the row's collapsed state itself before the children follow: a
      // collapsed row gives expand = true and is set to not collapsed. The root row is left out
      // above.
      const bool expand = row->is_collapsed();
      row->set_collapsed(!expand);
      if (expand)
        expand_tree_node(e.caller_id, folder_tree_, computer_root_);
      else
        collapse_tree_node(e.caller_id, folder_tree_, computer_root_);
      return;
    }
    case event_type::drop: {
      const list_item* target = folder_tree_->get_list_item(static_cast<int>(e.c_data));
      const entry_ptr folder = target ? computer_root_->find_by_id(target->get_custom_id()) : nullptr;
      // Unlike in the file list, a drop that hits no folder row does nothing.
      if (folder) on_entries_dropped(e, folder->get_path());
      return;
    }
    default:
      return;
  }
}

void file_dialog::on_bookmarks_event(const event& e) {
  if (!bookmarks_list_) return;
  switch (e.event_type) {
    case event_type::selection_changed: {
      // Row 0 is the fixed Desktop row, which has no entry in `bookmarks`; for the same reason it
      // cannot be removed below.
      if (e.i_value == 0) {
        open_folder(win32::get_desktop_directory(), true);
        return;
      }
      for (const bookmark_item& mark : bookmarks)
        if (mark.name == e.s_value) {
          open_folder(mark.path, true);
          return;
        }
      return;
    }
    case event_type::rename:
      for (bookmark_item& mark : bookmarks)
        if (mark.name == e.s_data) mark.name = e.s_value;
      return;
    case event_type::button_pressed: {
      const list_item* row = bookmarks_list_->get_list_item(e.i_value);
      if (!row || e.i_value == 0) return;
      // The row's tooltip holds the bookmark's path, which identifies it when removing. It is
      // copied because the row itself is removed afterwards.
      const std::string path = row->get_tooltip();
      for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it)
        if (it->path == path) {
          // Erasing invalidates the iterator, so the loop has to stop here.
          bookmarks.erase(it);
          break;
        }
      bookmarks_list_->remove_item_at(e.i_value);
      return;
    }
    default:
      return;
  }
}

// The path decides whether a bookmark is already there, so two folders with the same name can both
// be added. The rows are refilled from `bookmarks` before the view is laid out.
void file_dialog::add_bookmark() {
  if (!current_folder_) return;
  const std::string path = current_folder_->get_path();
  for (const bookmark_item& mark : bookmarks)
    if (mark.path == path) return;
  bookmarks.emplace_back(string_utils::get_file_name(path, false), path);
  fill_bookmark_rows();
  layout();
}

void file_dialog::create_new_folder() {
  if (!current_folder_) return;
  const std::string folder = current_folder_->get_path();
  // These two are collections without a folder on disk, so nothing can be created in them.
  if (folder == detail::computer_name || folder == detail::network_name) return;
  const std::string created = create_unique_folder(folder + "/" + "New folder");
  // The tree and the file list are both brought up to date first, because the new folder can be
  // selected only once it is listed.
  refresh_tree_path(folder);
  refresh_current_folder(win32::get_file_time_now(), true);
  select_path(normalize_path(created));
  // Renaming starts only if the new folder really is the single selected entry. If it was not
  // created or not listed, this check keeps the edit from starting on another entry.
  if (selection_.size() == 1 && selection_[0]->get_path() == normalize_path(created)) rename_selected();
}

}  // namespace oxel::oglui
