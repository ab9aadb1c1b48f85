// What the file dialog's buttons and keys do: confirming, importing, type-to-select.
#include <algorithm>

#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/keyboard.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/folder_walk.h"
#include "oxel/timing/clock.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

using entry_ptr = std::shared_ptr<file_browser_entry>;

namespace vk = platform::window::vk;

// The longest gap in milliseconds between two keys that still counts as one typed prefix; a gap of
// exactly 500 still extends it.
constexpr std::uint64_t prefix_pause_ms = 500;
// The entry kinds get_selected_files_recursive asks its walk for; folders come back too and are
// skipped when the result is read.
constexpr int recursive_kinds = win32::walk_archive | win32::walk_folder | win32::walk_normal;

}  // namespace

// Updates the prefix in place and returns whether the search should cycle to the next match. With
// "A" held, B within the pause gives "AB" and false, while a second A keeps "A" and gives true.
// After a pause, "AB" followed by A shrinks to "A" and cycles, whereas "AB" followed by C starts
// over as "C" without cycling.
bool detail::next_typed_prefix(std::string& prefix, char key, std::uint64_t elapsed_ms) {
  if (elapsed_ms > prefix_pause_ms) {
    if (!prefix.empty() && prefix[0] == key)
      prefix = std::string(1, key);
    else
      prefix.clear();
  }
  // This test comes before the append, so repeating a single letter steps through its matches
  // instead of searching for "AA".
  if (prefix == std::string(1, key)) return true;
  prefix += key;
  return false;
}

void file_dialog::ui_focus(item* it) { singleton<oglui_interface>::get_instance()->set_focus_item(it); }

void file_dialog::on_button_1(const event& e) {
  (void)e;
  on_confirm();
}

void file_dialog::on_button_3(const event& e) {
  (void)e;
  on_import_folders();
}

// Every result leaves through here, so the folder is remembered for the next dialog of this kind
// whichever button was chosen. The index counts from 0, so button 3 is index 2.
void file_dialog::press_button(int index, const std::string& result) {
  // Only a folder that exists on disk is remembered; otherwise the previously kept one stays.
  if (current_folder_ && win32::is_directory(current_folder_->get_path())) {
    const std::string& folder = current_folder_->get_path();
    // The store is written only when the folder differs from the remembered one, so this
    // comparison must precede the assignment below.
    if (last_folders[kind_] != folder && kept_folders.save) kept_folders.save(kind_, folder);
    last_folders[kind_] = folder;
  }
  // The result has to be in the event before choose runs, since the event is what carries it out
  // of the dialog.
  buttons_[static_cast<std::size_t>(index)].event.s_value = result;
  choose(index);
}

// The name must not be empty, because its first character is read unchecked; confirm_typed_paths
// drops blank names beforehand. In "D:/work", "sub/a.crv" becomes "D:/work/sub/a.crv", while
// "C:/a.crv" counts as full because of the colon in second place.
std::string file_dialog::typed_path(const std::string& name) const {
  const bool full = name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':');
  if (full || !current_folder_) return normalize_path(name);
  return normalize_path(current_folder_->get_path() + "/" + name);
}

// True means the text was dealt with, be it by a result, by entering a folder or by asking about a
// replacement. False sends on_confirm on to its handling by mode.
bool file_dialog::confirm_typed_paths(const std::string& typed) {
  std::vector<std::string> names;
  // Only the mode that opens several files splits at "|"; in the others the whole text is one
  // name.
  const std::vector<std::string> parts =
      mode == open_files ? string_utils::split(typed, '|', false) : std::vector<std::string>{typed};
  for (const std::string& part : parts) {
    const std::string name = detail::trimmed(part);
    if (!name.empty()) names.push_back(name);
  }
  if (names.empty()) return false;
  // The field shows the selection: the selection answers, in the list's order.
  std::vector<std::string> selected;
  for (const entry_ptr& entry : selection_) selected.push_back(entry->name);
  std::vector<std::string> sorted_names = names;
  // Both sides are sorted so that only the names count: "b.crv | a.crv" equals a selection of
  // a.crv and b.crv. The typed order in `names` is kept for the result.
  std::sort(sorted_names.begin(), sorted_names.end());
  std::sort(selected.begin(), selected.end());
  if (selected == sorted_names) return false;
  if (names.size() == 1) {
    const std::string path = typed_path(names[0]);
    // A typed folder is the answer only when choosing folders. In the other modes it is entered,
    // and the name field is cleared so the next confirmation does not read the folder's name
    // again.
    if (win32::is_directory(path)) {
      if (mode == choose_folder) {
        press_button(0, path);
      } else {
        open_folder(path, true);
        if (file_name_field_) file_name_field_->set_label("");
        ui_focus(overlay_list_);
      }
      return true;
    }
    if (mode == save_file) {
      // A full or relative path names the file to save; a bare name is the
      // path field's folder's, as before.
      if (names[0].find_first_of("/\\") == std::string::npos) return false;
      // The file itself may be new, but the folder it goes into must exist.
      if (!win32::is_directory(path.substr(0, path.find_last_of('/')))) return false;
      if (!win32::is_file(path)) {
        press_button(0, path);
        return true;
      }
      // The path is captured by value, so the answer does not depend on this call's locals.
      // Returning true at once keeps on_confirm from handling the same text a second time.
      detail::ask("The file '" + path + "' already exists.\nDo you want to replace it?",
                  {{"Yes", [this, path] { press_button(0, path); }, vk::enter}, {"No", nullptr, vk::escape}});
      return true;
    }
  }
  // Choosing a folder ends here when the text is no existing folder, as a file can never be its
  // result.
  if (mode != open_file && mode != open_files) return false;
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    const std::string path = typed_path(name);
    // All names must be existing files, or none is used: one missing name, or a folder among
    // several names, rejects the whole text.
    if (!win32::is_file(path)) return false;
    paths.push_back(path);
  }
  press_button(0, string_utils::join(paths, '|'));
  return true;
}

// Tries the typed text first, then the selection or the current folder as the mode demands. A mode
// that finds no result breaks out of the switch to the notice at the end, which needs a typed name
// to report.
void file_dialog::on_confirm() {
  if (!overlay_list_) return;
  const std::string typed = file_name_field_ ? file_name_field_->get_label() : std::string();
  // What the user typed wins over a selection the field no longer shows:
  // the field's own edit event may not have reached the list yet.
  if (!typed.empty() && confirm_typed_paths(typed)) return;
  switch (mode) {
    case open_file:
      if (selection_.size() == 1 && !selection_[0]->is_folder) {
        press_button(0, selection_[0]->get_path());
        return;
      }
      break;
    case open_files:
      if (!selection_.empty()) {
        // A single selected folder is entered instead of confirmed. With several entries selected,
        // the files are the result and the folders among them are left out.
        if (selection_.size() == 1 && selection_[0]->is_folder) {
          open_folder(selection_[0]->get_path(), true);
          ui_focus(overlay_list_);
          return;
        }
        press_button(0, string_utils::join(get_selected_file_paths(), '|'));
        return;
      }
      break;
    case choose_folder: {
      std::string result;
      // One selected entry decides alone: a folder is the result, a file gives none. With nothing
      // or several entries selected, the current folder is taken.
      if (selection_.size() == 1) {
        if (selection_[0]->is_folder) result = selection_[0]->get_path();
      } else if (current_folder_ && current_folder_->is_folder) {
        result = current_folder_->get_path();
      }
      if (!result.empty()) {
        press_button(0, result);
        return;
      }
      break;
    }
    case save_file:
      if (!typed.empty()) {
        const std::string target = (path_field_ ? path_field_->get_label() : std::string()) + "/" + typed;
        if (!win32::is_file(target)) {
          press_button(0, target);
          return;
        }
        // Saving must not replace a file the user did not mean to lose.
        detail::ask("The file '" + target + "' already exists.\nDo you want to replace it?",
                    {{"Yes", [this, target] { press_button(0, target); }, vk::enter}, {"No", nullptr, vk::escape}});
        return;
      }
      break;
    default:
      break;
  }
  // With an empty field there is no name to report, so the dialog just stays open.
  if (typed.empty()) return;
  show_notice(std::string("The ") + (mode == choose_folder ? "folder '" : "file '") + typed +
              "' does not exist.");
}

void file_dialog::on_import_folders() {
  if (!overlay_list_ || mode != open_files) return;
  const std::vector<std::string> paths = get_selected_files_recursive();
  if (paths.empty()) {
    show_notice("The file or folder '" + (file_name_field_ ? file_name_field_->get_label() : "") +
                "' does not exist.");
    return;
  }
  press_button(2, string_utils::join(paths, '|'));
}

std::vector<std::string> file_dialog::get_selected_file_paths() const {
  std::vector<std::string> paths;
  for (const entry_ptr& entry : selection_)
    if (!entry->is_folder) paths.push_back(entry->get_path());
  return paths;
}

// Selected files come first, followed by the files found below each selected folder in selection
// order.
std::vector<std::string> file_dialog::get_selected_files_recursive() const {
  std::vector<std::string> paths = get_selected_file_paths();
  for (const entry_ptr& entry : selection_) {
    if (!entry->is_folder) continue;
    // The walk fills a temporary root, so the children of the entries on display stay untouched.
    // Only the root's direct children are read below, which relies on the walk putting files from
    // deeper levels there as well.
    auto scratch = std::make_shared<file_browser_entry>("", entry->get_path(), true, 0, 0, "", 0, 0);
    win32::fill_file_tree(scratch, entry->get_path(), -1, recursive_kinds, true, false);
    for (const entry_ptr& child : scratch->children)
      if (!child->is_folder) paths.push_back(child->get_path());
  }
  return paths;
}

// Only the first selected entry is looked at. The return value lets the Enter key confirm when
// there was no folder to open.
bool file_dialog::open_selected_folder() {
  if (selection_.empty() || !selection_[0]->is_folder) return false;
  open_folder(selection_[0]->get_path(), true);
  if (overlay_list_) ui_focus(overlay_list_);
  return true;
}

// Starts editing the row in the Name column only; the file on disk is renamed by
// on_name_column_event once the edit is finished.
void file_dialog::rename_selected() {
  if (selection_.size() != 1 || !column_lists_[0]) return;
  column_lists_[0]->select_item_by_custom_id(selection_[0]->id);
  column_lists_[0]->edit_selected_item();
}

// All entries are checked before anything is stored, so one refused entry leaves the previous
// clipboard and its cut flag as they were. Cutting only sets the flag here; no file is touched
// until the paste.
void file_dialog::copy_selection(bool cut) {
  for (const entry_ptr& entry : selection_) {
    std::string parent;
    if (!string_utils::get_parent_folder(entry->get_path(), parent)) {
      show_notice("Cannot copy drives or network computers");
      return;
    }
  }
  clipboard = selection_;
  cut_ = cut;
}

void file_dialog::select_by_prefix(const std::string& prefix, bool cycling) {
  list* names = column_lists_[0];
  if (!names || !overlay_list_) return;
  const int count = names->get_row_count();
  if (count == 0) return;
  const int selected = overlay_list_->get_selected_index();
  // Cycling starts one row below the selection, while a growing prefix starts on it, so a row that
  // still matches stays selected. With 5 rows and row 4 selected, cycling starts at 5, which the
  // modulo below wraps to row 0.
  const int start = selected < 0 ? 0 : cycling ? selected + 1 : selected;
  const std::string wanted = string_utils::to_lower(prefix);
  for (int step = 0; step < count; ++step) {
    const list_item* row = names->get_list_item((start + step) % count);
    // Finding the prefix at position 0 is a starts-with test; both sides are lowered because typed
    // letters arrive as capital key codes.
    if (!row || string_utils::to_lower(row->get_label()).rfind(wanted, 0) != 0) continue;
    select_entry_row(row->get_custom_id());
    return;
  }
}

// Only the first press of a key is handled here; other phases go to the message box. Control with
// C, X or V is tested before type-to-select, since those letters also fall into its key range.
bool file_dialog::on_key(int key, int key_phase) {
  if (key_phase != key_phases::first_press) return message_box::on_key(key, key_phase);
  switch (key) {
    case vk::backspace: go_back(); return true;
    case vk::enter:
      // Enter on a selected folder opens it even when the dialog chooses folders; button 1 is what
      // confirms it there.
      if (!open_selected_folder()) on_confirm();
      return true;
    case vk::left: go_up(); return true;
    case vk::right: open_selected_folder(); return true;
    case vk::f2: rename_selected(); return message_box::on_key(key, key_phase);
    default: break;
  }
  if (system::get_modifier_keys().control) {
    if (key == 'C' || key == 'X') {
      copy_selection(key == 'X');
      return message_box::on_key(key, key_phase);
    }
    if (key == 'V') {
      if (current_folder_) paste(current_folder_->get_path(), 0);
      return message_box::on_key(key, key_phase);
    }
  }
  // Letters and digits search the list only while neither text field is being edited.
  if (file_name_field_ && !file_name_field_->is_editing() && path_field_ && !path_field_->is_editing() &&
      key >= '0' && key <= 'Z') {
    const std::uint64_t now = timing::get_system_time_ms();
    // The gap must be measured before last_key_time_ is overwritten. That field starts at 0, so
    // the first key sees a huge gap and begins a new prefix.
    const bool cycling = detail::next_typed_prefix(typed_prefix_, static_cast<char>(key), now - last_key_time_);
    last_key_time_ = now;
    select_by_prefix(typed_prefix_, cycling);
    return true;
  }
  return message_box::on_key(key, key_phase);
}

}  // namespace oxel::oglui
