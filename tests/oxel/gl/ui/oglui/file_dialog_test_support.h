#pragma once

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "menu_test_support.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "tests/support/temp_folder.h"

namespace oxel::oglui::test {

inline constexpr int target_id = 77;

// The dialog with its protected state in reach of the tests.
class open_file_dialog : public file_dialog {
 public:
  using file_dialog::file_dialog;
  using file_dialog::last_check_time_;
  using file_dialog::on_tree_event;
  using message_box::choose;
};

// A temporary folder, a recording interface and the dialog opened on the folder.
class file_dialog_fixture : public menu_fixture {
 protected:
  void SetUp() override {
    menu_fixture::SetUp();
    file_dialog::view_settings = file_dialog_view_settings();
    file_dialog::sort_mode = 0;
    file_dialog::bookmarks.clear();
    file_dialog::last_folders.clear();
  }
  void TearDown() override {
    file_dialog::bookmarks.clear();
    menu_fixture::TearDown();
  }

  open_file_dialog* open(int mode, const std::vector<file_filter>& types = {}, const std::string& start = "") {
    event chosen;
    chosen.id = target_id;
    chosen.event_type = 0;
    chosen.b_value = true;
    event cancelled = chosen;
    cancelled.b_value = false;
    const message_box_button confirm("Open", 1, chosen, 13);
    const message_box_button cancel("Cancel", 0, cancelled, 27);
    const message_box_button third("Import folders", 1, chosen, -1);
    dialog = new open_file_dialog("Open", invalid_id, true, confirm, cancel, third, types, mode,
                                  start.empty() ? temp.path() : start);
    ui().push_modal_container(dialog, true);
    ui().deliver_events();
    return dialog;
  }

  void make_file(const std::string& name, std::size_t bytes = 0) {
    std::ofstream(temp.file(name), std::ios::binary) << std::string(bytes, 'x');
  }
  void make_folder(const std::string& name) { ::mkdir(temp.file(name).c_str(), 0777); }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The texts of one column of the file list, in row order.
  std::vector<std::string> column(int index) const {
    std::vector<std::string> texts;
    for (const list_item* row : dialog->get_column_list(index)->get_list_items())
      texts.push_back(row->get_label());
    return texts;
  }
  std::vector<std::string> names() const { return column(0); }

  // Types into the focused field as the keyboard does: key down, character, key up.
  void type(const std::string& text) {
    for (const char c : text) {
      const unsigned char u = static_cast<unsigned char>(c);
      const int code = std::isalnum(u) ? std::toupper(u) : c == ' ' ? 32 : 0xBA;
      ui().on_key(code, 1);
      ui().on_char(u);
      ui().on_key(code, 3);
    }
  }
  // Types into the file name field and commits with Enter, as the user does.
  void type_file_name(const std::string& text) {
    dialog->focus_file_name();
    type(text);
    ui().on_key(13, 1);
    ui().on_key(13, 3);
  }
  void press(int key) {
    ui().on_key(key, 1);
    ui().on_key(key, 3);
  }

  // The events sent for the caller: b_value and s_value of each.
  std::vector<event> answers() const {
    std::vector<event> found;
    for (const event& e : events)
      if (e.id == target_id && e.type == 0) found.push_back(e);
    return found;
  }
  // The open message boxes of the modal stack above the dialog, as their messages.
  std::vector<std::string> notices() const {
    std::vector<std::string> found;
    for (container* c : ui().get_modal_containers())
      if (c != dialog && c->get_type() == type_message_box && c->is_visible())
        found.push_back(static_cast<message_box*>(c)->get_message());
    return found;
  }

  oxel::test::temp_folder temp;
  open_file_dialog* dialog = nullptr;
};

}  // namespace oxel::oglui::test
