// Copying and moving entries: paste of the dialog's clipboard and drops on folders.
#include <filesystem>

#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/keyboard.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_operations.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

using entry_ptr = std::shared_ptr<file_browser_entry>;
namespace fs = std::filesystem;

namespace vk = platform::window::vk;

// A box whose buttons run the callbacks of the answers, after it closed.
class answer_box : public message_box {
 public:
  // The base class is built before answers_, so the buttons read their labels and keys before the
  // vector is moved away.
  answer_box(const std::string& message, std::vector<detail::answer> answers)
      : message_box(detail::notice_title, message, invalid_id, vector2i(0, 0), true,
                    button_of(answers, 0), button_of(answers, 1), button_of(answers, 2), button_of(answers, 3)),
        answers_(std::move(answers)) {}
  void on_button_1(const event& e) override { answer(0, e); }
  void on_button_2(const event& e) override { answer(1, e); }
  void on_button_3(const event& e) override { answer(2, e); }
  void on_button_4(const event& e) override { answer(3, e); }
  // The answers' keys run the answers too, not only close the box.
  bool on_key(int key, int key_phase) override {
    // Only the first press counts, so a key held down does not answer repeatedly. Other keys go on
    // to message_box.
    if (key_phase == key_phases::first_press)
      for (std::size_t i = 0; i < answers_.size() && i < 4; ++i)
        if (answers_[i].key != -1 && answers_[i].key == key) {
          answer(i, event());
          return true;
        }
    return message_box::on_key(key, key_phase);
  }

 private:
  static message_box_button button_of(const std::vector<detail::answer>& answers, std::size_t i) {
    // The box takes four buttons; places without an answer get an empty one.
    if (i >= answers.size()) return message_box_button();
    return message_box_button(answers[i].label, static_cast<int>(i), event(), answers[i].key);
  }
  // Common path of buttons and keys. A box that is no longer open ignores further answers, so an
  // action runs at most once.
  void answer(std::size_t i, const event& e) {
    if (!is_open()) return;
    // Copied before the base handler closes the box, so that running it does not depend on the
    // box's members. It runs last because it may open the next box, as a resumed paste does.
    const std::function<void()> action = i < answers_.size() ? answers_[i].action : nullptr;
    switch (i) {
      case 0: message_box::on_button_1(e); break;
      case 1: message_box::on_button_2(e); break;
      case 2: message_box::on_button_3(e); break;
      default: message_box::on_button_4(e); break;
    }
    if (action) action();
  }

  std::vector<detail::answer> answers_;
};

// symlink_status does not follow links, so a link whose target is missing still counts as taking
// the name. Errors go into the code instead of being thrown.
bool exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// The name of a copy made in its own folder: "name - Copy.ext"; a folder keeps its whole name.
std::string copy_name(const std::string& name, bool folder_entry) {
  // A folder has no extension to split off: "v1.2" becomes "v1.2 - Copy", not "v1 - Copy.2".
  const std::string ext = folder_entry ? std::string() : string_utils::get_extension(name);
  return name.substr(0, name.size() - ext.size()) + " - Copy" + ext;
}

// "name (1).ext", "name (2).ext" ... until free.
std::string numbered_name(const std::string& folder, const std::string& name, bool folder_entry) {
  // Returns a full path, unlike copy_name. For a folder "parts" in "/d" it tries "/d/parts (1)",
  // then "/d/parts (2)", and stops at the first free one.
  const std::string ext = folder_entry ? std::string() : string_utils::get_extension(name);
  const std::string base = name.substr(0, name.size() - ext.size());
  std::string candidate;
  int n = 1;
  do candidate = folder + "/" + base + " (" + std::to_string(n++) + ")" + ext;
  while (exists(candidate));
  return candidate;
}

// For a target whose name is free; an occupied one goes through replace().
bool transfer(const file_browser_entry& entry, const std::string& target, bool move) {
  const std::string source = entry.get_path();
  if (move) return win32::move_file(source, target);
  return entry.is_folder ? win32::copy_directory(source, target) : win32::copy_file(source, target);
}

// Copies (or moves) the source over the target: files are replaced, folders merged.
bool replace(const file_browser_entry& entry, const std::string& target, bool move) {
  const std::string source = entry.get_path();
  std::error_code error;
  // Merging overwrites files of the same name and leaves those found only in the target.
  if (entry.is_folder) {
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  } else {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  }
  // The source is removed only after the whole copy succeeded, so a failed move leaves it in
  // place. A source that cannot be removed also counts as a failure, though the copy exists by
  // then.
  if (error) return false;
  if (move) fs::remove_all(source, error);
  return !error;
}

}  // namespace

// Gives nothing back: the choice arrives only through the actions, so whatever depends on it has
// to be started from them.
void detail::ask(const std::string& message, std::vector<answer> answers) {
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  auto* box = new answer_box(message, std::move(answers));
  box->set_position(ui.get_screen_width() / 2 - box->get_width() / 2,
                    ui.get_screen_height() / 2 - box->get_height() / 2);
  ui.push_modal_container(box, false);
}

// Pastes the dialog's clipboard from index first on; cut_ decides between moving and copying.
void file_dialog::paste(const std::string& destination, int first) {
  paste_entries(clipboard, cut_, destination, first);
}

// Works through the entries from first on. At a name that is taken it asks and returns, and the
// answer calls it again with the next index. Failures gather in paste_failures_ until finish_paste
// reports them. A destination that is not a folder does nothing.
void file_dialog::paste_entries(const std::vector<entry_ptr>& entries, bool move,
                                const std::string& destination_p, int first) {
  const std::string destination = normalize_path(destination_p);
  if (!win32::is_directory(destination)) return;
  for (int i = std::max(first, 0); i < static_cast<int>(entries.size()); ++i) {
    const file_browser_entry& entry = *entries[static_cast<std::size_t>(i)];
    const std::string source = normalize_path(entry.get_path());
    // The added slash keeps siblings apart: copying "/a/b" into "/a/b/c" is refused, into "/a/bc"
    // it is not. The refusal ends the whole paste; entries handled before it stay where they were
    // put.
    if (entry.is_folder && (destination == source || destination.rfind(source + "/", 0) == 0)) {
      show_notice("Cannot copy a folder inside itself");
      finish_paste(destination, move, entries == clipboard);
      return;
    }
    std::string parent;
    const bool same_folder =
        detail::parent_folder(source, parent) && normalize_path(parent) == destination;
    // Moving into its own folder changes nothing; copying there makes "name - Copy".
    if (same_folder && move) continue;
    // Copying "/d/parts" into "/d" aims at "parts - Copy". If that exists too, the question below
    // comes up, and "copy" then gives "parts - Copy (1)".
    const std::string target_name = same_folder ? copy_name(entry.name, entry.is_folder) : entry.name;
    const std::string target = destination + "/" + target_name;
    if (exists(target)) {
      // Notes where the paste is waiting; the answer resets both fields.
      pending_paste_index_ = i;
      pending_paste_destination_ = destination;
      const bool from_clipboard = entries == clipboard;
      // Captures entries by value, because paste_entries returns before the answer comes and the
      // vector may be a caller's local, as with a drop.
      auto resume = [this, entries, move, destination, target_name, i, from_clipboard](int choice) {
        const file_browser_entry& e = *entries[static_cast<std::size_t>(i)];
        pending_paste_index_ = -1;
        pending_paste_destination_.clear();
        // Cancel ends the paste but undoes nothing: entries already transferred stay, and the
        // clipboard is kept. The views are still refreshed.
        if (choice == -1) {
          finish_paste(destination, false, false);
          return;
        }
        const std::string to = destination + "/" + target_name;
        // Choice 1 writes beside the existing entry under a free numbered name; choice 0 replaces
        // or merges.
        const bool ok = choice == 1 ? transfer(e, numbered_name(destination, target_name, e.is_folder), move)
                                    : replace(e, to, move);
        // A failure is only noted, and the remaining entries are still tried.
        if (!ok) paste_failures_.push_back(e.name);
        // Continues behind the answered entry, so none is handled twice; a later conflict asks its
        // own question.
        paste_entries(from_clipboard ? clipboard : entries, move, destination, i + 1);
      };
      const std::string question =
          entry.is_folder ? "The folder '" + entry.name + "' already exists.\n\n" +
                                "Would you like to merge and replace all identical files with the new "
                                "folder's files \nor\n copy to another folder?"
                          : "The file '" + entry.name + "' already exists.\n\n" +
                                "Would you like to replace it or copy it to another file?";
      detail::ask(question, {{entry.is_folder ? "merge and replace" : "replace", [resume] { resume(0); }},
                             {"copy", [resume] { resume(1); }},
                             {"cancel", [resume] { resume(-1); }, vk::escape}});
      // finish_paste is left out here, so the failure notice and the refresh wait until the last
      // answer.
      return;
    }
    if (!transfer(entry, target, move)) paste_failures_.push_back(entry.name);
  }
  finish_paste(destination, move, entries == clipboard);
}

// Every started paste ends here, whether it is done, refused or cancelled.
void file_dialog::finish_paste(const std::string& destination, bool moved, bool from_clipboard) {
  // Cut entries have left their old places, so they can be pasted once; copied ones stay for
  // another paste.
  if (moved && from_clipboard) clipboard.clear();
  if (!paste_failures_.empty()) {
    // One notice for the whole paste, however many entries failed.
    show_notice("Could not copy or move: " + string_utils::join(paste_failures_, ','));
    paste_failures_.clear();
  }
  // Brings both views up to date. The list is refreshed by force, without relying on the folder's
  // write time.
  refresh_tree_path(destination);
  if (current_folder_) refresh_current_folder(win32::get_file_time_now(), true);
}

// Checks all entries before moving the first one: a single entry without a parent folder rejects
// the whole drop.
void file_dialog::drop_entries(const std::vector<entry_ptr>& entries, const std::string& destination) {
  for (const entry_ptr& entry : entries) {
    std::string parent;
    if (!string_utils::get_parent_folder(entry->get_path(), parent)) {
      show_notice("Cannot drag drives or network computers");
      return;
    }
  }
  // A drop moves; with Ctrl held it copies.
  paste_entries(entries, !system::get_modifier_keys().control, destination, 0);
}

// Turns the dropped row ids back into entries, looking first in the shown folder and then in the
// Computer tree. Ids found in neither are skipped, and nothing happens if no entry or no
// destination remains.
void file_dialog::on_entries_dropped(const event& e, const std::string& destination) {
  std::vector<entry_ptr> dropped;
  for (const int id : e.l_value_ids) {
    entry_ptr entry;
    if (current_folder_)
      for (const entry_ptr& child : current_folder_->children)
        if (child && child->id == id) entry = child;
    if (!entry && computer_root_) entry = computer_root_->find_by_id(id);
    if (entry) dropped.push_back(entry);
  }
  if (!dropped.empty() && !destination.empty()) drop_entries(dropped, destination);
}

}  // namespace oxel::oglui
