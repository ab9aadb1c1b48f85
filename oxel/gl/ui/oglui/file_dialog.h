#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/system/file_browser_entry.h"

namespace oxel::oglui {

class button;
class combo;
class label;
class line;
class list;
class list_item;
class widget;

// A named folder of the file dialog's Bookmarks panel.
struct bookmark_item {
  bookmark_item(std::string name_, std::string path_)
      : name(std::move(name_)), path(std::move(path_)) {}

  std::string name;
  std::string path;
};

// One file type of the dialog's "File type" combo, such as "Curve files (*.crv)" with "*.crv".
struct file_filter {
  std::string name;
  std::vector<std::string> patterns;
};

// View settings shared by every file dialog of the process and never saved.
struct file_dialog_view_settings {
  vector2i size{720, 400};
  int left_width = 200;
  // Name, Date modified, Type, Size.
  int column_widths[4] = {150, 150, 100, 100};
  bool name_auto_fit = true;
  bool bookmarks_folded = false;
  // (-1, -1) until the first dialog was placed.
  vector2i position{-1, -1};
};

// The toolkit's own modal file chooser, a message box whose content is a small
// file explorer. The chosen path (or paths joined by "|") travels in the
// `s_value` of the chosen button's event.
// Names: edit_file_name is `focus_file_name`; select_row is `select_entry_row`,
// select_entry_by_path is `select_path`, update_path_bar is `update_toolbar`,
// update_file_name_field is `follow_selection_with_name`, refresh_folder is
// `refresh_tree_path`, sync_tree_node is `refresh_tree_node`,
// replace_tree_children is `rebuild_tree`, less_by_* are the entries'
// `is_before_by_*`. on_file_exists_choice and on_folder_exists_choice are the
// answers of the question that `paste_entries` asks; on_file_list_event,
// on_rename, on_folder_tree_event, on_bookmark_event, on_bookmarks_toggle,
// on_path_entered, on_file_type_changed, on_file_name_entered and
// on_splitter_event are the callbacks the build_* steps bind to those parts.
class file_dialog : public message_box {
 public:
  // Modes of the dialog.
  static constexpr int open_file = 0;
  static constexpr int open_files = 1;
  static constexpr int choose_folder = 2;
  static constexpr int save_file = 3;

  // `confirm` becomes button 1, `cancel` button 2 and, in mode 1 only, `third` button 3
  // ("Import folders"); an invalid `start_folder` falls back to the working directory.
  file_dialog(const std::string& title, int id, bool blocks_shortcuts,
              const message_box_button& confirm, const message_box_button& cancel,
              const message_box_button& third, const std::vector<file_filter>& file_types,
              int mode, const std::string& start_folder);
  // Remembers the dialog's position for the next one.
  ~file_dialog() override;

  // Gives the file name field the keyboard focus and starts editing it.
  void focus_file_name();

  // Polls the disk once a second, then draws as a container.
  void draw(const vector2i& origin, float alpha) override;
  bool on_key(int key, int key_phase) override;
  // A drag resizes the dialog: the new size is remembered and the view laid out again.
  bool on_mouse(mouse_state& mouse) override;
  void hide() override;
  void on_button_1(const event& e) override;
  void on_button_3(const event& e) override;

  // Opens a folder ("Computer" for an empty path); a missing one is reported and changes nothing.
  void open_folder(const std::string& path, bool record_history);
  // Fills the five lists from the current folder's children, filtered and sorted.
  void refresh_file_list();
  // Lists the current folder again when it changed on disk; walks up when it vanished.
  void refresh_current_folder(std::uint64_t now, bool force);
  // Adds the drives (mount points) that appeared and removes the vanished ones.
  void refresh_drives(std::uint64_t now);
  void go_back();
  void go_forward();
  void go_up();
  // Copies or moves the clipboard entries from `first` on into `destination`.
  void paste(const std::string& destination, int first);
  // Selects the first Name row from the selected one (the next one when cycling) starting with `prefix`.
  void select_by_prefix(const std::string& prefix, bool cycling);
  // Puts the clipboard entries into the clipboard; drives are refused.
  void copy_selection(bool cut);
  void rename_selected();
  // Opens the first selected entry when it is a folder.
  bool open_selected_folder();
  // Creates "New folder" (or a numbered one) in the current folder and starts renaming it.
  void create_new_folder();
  // Adds the current folder to the bookmarks unless one already has its path.
  void add_bookmark();
  // Lays out every part of the view from the dialog's size.
  void layout();

  // The selected files' paths (folders skipped), in selection order.
  std::vector<std::string> get_selected_file_paths() const;
  // The selected files, then every file at every level below the selected folders.
  std::vector<std::string> get_selected_files_recursive() const;

  int get_mode() const { return mode; }
  const std::shared_ptr<file_browser_entry>& get_current_folder() const { return current_folder_; }
  const std::vector<std::shared_ptr<file_browser_entry>>& get_selection() const {
    return selection_;
  }
  const std::vector<std::shared_ptr<file_browser_entry>>& get_clipboard() const {
    return clipboard;
  }
  label* get_path_field() const { return path_field_; }
  label* get_file_name_field() const { return file_name_field_; }
  combo* get_file_type_combo() const { return file_type_combo_; }
  list* get_folder_tree() const { return folder_tree_; }
  list* get_bookmarks_list() const { return bookmarks_list_; }
  list* get_overlay_list() const { return overlay_list_; }
  // Name, Date modified, Type, Size.
  list* get_column_list(int column) const { return column_lists_[column]; }
  button* get_header_button(int column) const { return header_buttons_[column]; }
  label* get_empty_label() const { return empty_label_; }
  // The scrolled area holding the header and the five lists.
  widget* get_file_area() const { return file_area_; }
  const std::shared_ptr<file_browser_entry>& get_computer_root() const { return computer_root_; }

  // Collapses doubled "/", puts a "/" after a ":" that lacks one and drops one
  // trailing "/"; the first two characters ("//" of a server, "C:") stay.
  static std::string normalize_path(const std::string& path);
  // Whether the folder entry was written after the dialog last compared it with the disk.
  bool is_modified_since_check(const std::shared_ptr<file_browser_entry>& entry,
                               std::uint64_t now) const;
  // Creates the folder, or "name (1)", "name (2)" ... when taken; returns the
  // last name tried (the created one, or the one that failed otherwise).
  static std::string create_unique_folder(const std::string& name);
  // Compares a folder's sub-folder entries with a fresh listing: what to
  // insert and what to remove; the folder itself is left unchanged.
  static void diff_sub_folders(const std::shared_ptr<file_browser_entry>& folder,
                               std::vector<folder_insertion>& insertions,
                               std::vector<std::shared_ptr<file_browser_entry>>& removed);

  // The user's bookmarks in the user's order, kept with the toolkit settings.
  static std::vector<bookmark_item> bookmarks;
  // The file list's order: 0/1 name, 2/3 date, 4/5 type, 6/7 size, ascending then descending.
  static int sort_mode;
  static file_dialog_view_settings view_settings;
  // The folder each kind of dialog (its title and mode) was last confirmed in,
  // for the rest of the session: the next dialog of that kind opens there.
  static std::map<std::string, std::string> last_folders;
  // Where those folders are kept between sessions (the program gives its
  // user settings): `load` answers a kind's folder, empty when none is kept;
  // `save` keeps one. Without them the folders last for the session.
  struct folder_store {
    std::function<std::string(const std::string& kind)> load;
    std::function<void(const std::string& kind, const std::string& folder)> save;
  };
  static folder_store kept_folders;

  // Shows the dialog's own one-button message "File browser".
  static void show_notice(const std::string& message);

  // Folder tree operations.
  void insert_drive_row(const std::string& root_path, int row, int child_index);
  void insert_tree_row(const std::shared_ptr<file_browser_entry>& entry,
                       const std::shared_ptr<file_browser_entry>& parent, int row, int level,
                       int child_index, list* tree);
  list_item* make_tree_row(const std::shared_ptr<file_browser_entry>& folder) const;
  void expand_tree_node(int entry_id, list* tree, const std::shared_ptr<file_browser_entry>& root);
  void collapse_tree_node(int entry_id, list* tree, const std::shared_ptr<file_browser_entry>& root);
  // Rebuilds the tree's rows with `rows` one level below the row `node_row`.
  void rebuild_tree(list* tree, int node_row, const std::vector<list_item*>& rows);
  // Brings the tree node of the folder at `path` (and its changed expanded folders) up to date.
  void refresh_tree_path(const std::string& path);

 protected:
  // The message box's button row below the view, placed bottom right.
  void build_content_buttons();
  void build_view(widget* content);
  void build_toolbar(widget* content);
  void build_panels(widget* content);
  void build_name_row(widget* content);
  void build_bookmarks_panel(widget* left);
  // The "Desktop" row, then one row per bookmark.
  void fill_bookmark_rows();
  void add_column(widget* list_area, list* column, int width);
  void add_column_header(widget* header, int column);
  void fill_file_rows(const std::vector<std::shared_ptr<file_browser_entry>>& files);
  void fill_folder_rows(const std::vector<std::shared_ptr<file_browser_entry>>& folders);
  // One row per entry at the end of each of the five lists.
  void append_rows(const std::vector<std::shared_ptr<file_browser_entry>>& entries);
  // The overlay list, then the four column lists.
  void for_each_file_list(const std::function<void(list&)>& action);
  void layout_file_area();
  void fit_overlay_width();
  void refit_column(int column);
  void resize_column(int column, int movement);
  void update_toolbar();
  void on_confirm();
  // Confirms the paths typed into the file name field (names in the current
  // folder, relative or full paths; several joined by "|" when the mode opens
  // several): a folder is entered, existing files are the result. False when
  // the text names nothing that exists, so the caller may fall back.
  bool confirm_typed_paths(const std::string& typed);
  // A typed name as a path: full paths as they are, others below the current folder.
  std::string typed_path(const std::string& name) const;
  // Chooses button `index` (0 to 3) with the result in its event's `s_value`.
  void press_button(int index, const std::string& result);
  void ui_focus(item* it);
  // Selects the current folder's child with that path, when listed.
  void select_path(const std::string& path);
  // The file name field shows the selected names as the mode wants them.
  void follow_selection_with_name();
  void on_import_folders();
  bool matches_file_types(const file_browser_entry& entry) const;
  void select_entry_row(int entry_id);
  void refresh_tree_node(const std::shared_ptr<file_browser_entry>& node, std::uint64_t now,
                         bool force);
  void copy_tree_rows(list* tree, int first, int end, std::vector<list_item*>& rows,
                      std::vector<int>& levels) const;
  void paste_entries(const std::vector<std::shared_ptr<file_browser_entry>>& entries, bool move,
                     const std::string& destination, int first);
  // Empties the clipboard after a move, reports failures once, shows the result.
  void finish_paste(const std::string& destination, bool moved, bool from_clipboard);
  // The entries of a drop event (by id), dropped into the destination folder.
  void on_entries_dropped(const event& e, const std::string& destination);
  // The current folder's child with the id; empty when not listed.
  std::shared_ptr<file_browser_entry> find_listed(int entry_id) const;
  void drop_entries(const std::vector<std::shared_ptr<file_browser_entry>>& entries,
                    const std::string& destination);

  // Handlers bound to the view's widgets.
  void on_file_list_event(const event& e);
  void on_file_name_event(const event& e);
  void on_name_column_event(const event& e);
  void on_path_field_event(const event& e);
  void on_tree_event(const event& e);
  void on_bookmarks_event(const event& e);
  void on_header_click(int column);
  void on_left_separator_event(const event& e);
  void on_column_separator_event(int column, const event& e);

  button* back_button_ = nullptr;
  button* forward_button_ = nullptr;
  label* path_field_ = nullptr;
  widget* tree_panel_ = nullptr;
  list* folder_tree_ = nullptr;
  list* network_tree_ = nullptr;
  list* bookmarks_list_ = nullptr;
  widget* bookmarks_panel_ = nullptr;
  line* left_separator_ = nullptr;
  widget* header_row_ = nullptr;
  widget* file_area_ = nullptr;
  widget* list_area_ = nullptr;
  label* empty_label_ = nullptr;
  button* header_buttons_[4] = {nullptr, nullptr, nullptr, nullptr};
  list* column_lists_[4] = {nullptr, nullptr, nullptr, nullptr};
  list* overlay_list_ = nullptr;
  label* file_name_field_ = nullptr;
  combo* file_type_combo_ = nullptr;
  // The width of the "File name: " and "File type: " captions (the wider
  // text's, 65 at least), which the fields beside them leave free.
  int caption_width_ = 65;
  bool has_file_types_ = false;
  // FILETIME of the last comparison of the shown folders with the disk.
  std::uint64_t last_check_time_ = 0;
  std::uint64_t last_poll_time_ = 0;
  int mode = 0;
  std::uint64_t last_key_time_ = 0;
  std::string typed_prefix_;
  std::vector<std::shared_ptr<file_browser_entry>> clipboard;
  bool cut_ = false;
  int pending_paste_index_ = -1;
  std::string pending_paste_destination_;
  std::vector<file_filter> file_types_;
  // Names that failed in the paste under way.
  std::vector<std::string> paste_failures_;
  std::vector<std::string> drop_strings_accepted_;
  std::vector<std::shared_ptr<file_browser_entry>> selection_;
  std::vector<std::shared_ptr<file_browser_entry>> back_history;
  std::vector<std::shared_ptr<file_browser_entry>> forward_history;
  std::shared_ptr<file_browser_entry> computer_root_;
  std::shared_ptr<file_browser_entry> network_root_;
  std::shared_ptr<file_browser_entry> current_folder_;
  // This dialog's key in last_folders.
  std::string kind_;
};

}  // namespace oxel::oglui
