#pragma once

#include <cstdint>
#include <memory>

namespace oxel::oglui {
class file_browser_entry;
}

namespace oxel::oglui::detail {

// True when the entry is a folder whose last write time differs from `now`
// and lies after `last_check` (FILETIME values, differences unsigned).
bool is_modified_since(const std::shared_ptr<file_browser_entry>& entry, std::uint64_t now,
                       std::uint64_t last_check);

}  // namespace oxel::oglui::detail

#include <functional>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui::detail {

// Texts and numbers of the file dialog's view.
inline constexpr const char* file_browser_string = "File browser";
inline constexpr const char* folder_tree_string = "Folder tree";
inline constexpr const char* computer_name = "Computer";
inline constexpr const char* network_name = "Network";
inline constexpr const char* notice_title = "File browser";
inline constexpr int min_column_width = 50;
inline constexpr int row_height = 20;
inline constexpr int style_text_field = 15;
inline constexpr int style_up = 34;
inline constexpr int style_back = 36;
inline constexpr int style_forward = 37;
inline constexpr int style_tree_row = 57;
inline constexpr int style_new_folder = 136;
inline constexpr int style_bookmark = 137;
inline constexpr int style_delete_icon = 23;

// One answer of a question the dialog asks: the button's text and what it does.
struct answer {
  std::string label;
  std::function<void()> action;
  // Windows virtual-key code that also gives this answer; -1 none.
  int key = -1;
};
// Asks a question in a modal box titled "File browser" with up to four answers.
void ask(const std::string& message, std::vector<answer> answers);

// A plain widget of the view whose scroll bars and background the dialog sets.
class view_widget : public widget {
 public:
  view_widget(const std::string& name, bool bar_visible, bool fixed)
      : widget(name, invalid_id, true, bar_visible, fixed) {}
  void set_scroll_modes(int horizontal, int vertical) {
    horizontal_scroll_mode_ = horizontal;
    vertical_scroll_mode_ = vertical;
  }
  void set_draw_background(bool on) { draw_background_ = on; }
};

// A list of the view whose scroll bars the dialog sets.
class view_list : public list {
 public:
  view_list() : list("", invalid_id, true, false, true) {}
  explicit view_list(const std::string& name) : list(name, invalid_id, true, false, true) {}
  void set_scroll_modes(int horizontal, int vertical) {
    horizontal_scroll_mode_ = horizontal;
    vertical_scroll_mode_ = vertical;
  }
  void set_auto_size_mode(bool on) { auto_size_mode_ = on; }
};

// Whether a file name passes one pattern such as "*.crv": base and extension
// are compared separately, the extension without regard to letter case.
bool matches_pattern(const std::string& file_name, const std::string& pattern);

// Sorts entries in a sort mode (0 to 7); descending modes reverse the key.
void sort_entries(std::vector<std::shared_ptr<file_browser_entry>>& entries, int sort_mode);

// The text without the blanks and tabs around it.
std::string trimmed(const std::string& text);

// Type-to-select: updates the typed prefix for a key typed `elapsed_ms` after
// the previous one; true when the key cycles through the entries with that letter.
bool next_typed_prefix(std::string& prefix, char key, std::uint64_t elapsed_ms);

// A path of a network computer or share ("\\server").
bool is_network_path(const std::string& path);
// The folder holding `path`; a folder right below "/" has "/" as its parent.
bool parent_folder(const std::string& path, std::string& parent);
// The folder tree's name of a drive: "Local Disk ( root )".
std::string drive_display_name(const std::string& root_path);

}  // namespace oxel::oglui::detail
