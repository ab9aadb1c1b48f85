#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

class button;
class combo;
class contextual_menu;
class list;
class list_item;
class widget;
struct event;

// A container that shows one of its pages at a time under a tab bar. In mode
// 0 the bar is a strip of tabs that scrolls with two arrows, plus a drop-down
// of the pages; in mode 1 it is a grid of page rows whose icons detach a page
// into its own window and dock it back. Pages are widgets; a docked page is a
// child of the tab widget, a detached one a top-level container of the interface.
// Names: the tab bar's menu button is the action button (set_menu_button_visible
// is `set_action_button_visible`), set_auto_width is `set_fit_width_to_tabs`,
// set_tab_contextual_menu is `set_tab_menu`, the visible rows of the page grid
// are `set_list_width_in_rows`, set_tab_floating is `detach_tab` / `dock_tab`,
// get_current_page is `get_current_tab`, set_tab_names_editable is `set_tabs_editable`.
class tab_widget : public container {
 public:
  tab_widget(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
             const vector2i& position = vector2i(0, 0));
  // Deletes every page, the detached ones included, so that none outlives the
  // handler that would dock it back.
  ~tab_widget() override;

  int get_type() const override;
  // Saves every page in turn under prefix + "_" + label + "_" + page label.
  void save_snapshot(const std::string& path_prefix) override;
  // The container's replay of events with the tab widget's id, then page
  // selection (`selection_changed`) and page renaming (`rename`) by `i_value`.
  void apply_event(const event& e) override;
  // The <tab_widget> element: the container record holding the pages, then the current page.
  void write(std::ostream& out) const override;
  // Reads a <tab_widget> element in place of the current pages; any other
  // element is left in the stream.
  void read(std::istream& in) override;
  // Builds and refreshes the tab bar, then stacks the bar and the current page.
  void update_content_size() override;
  // Removes every page.
  void delete_all_items(bool update) override;
  // Only widgets are taken, as pages; anything else is ignored.
  void add_item(item* it) override;
  void add_items(const std::vector<item*>& items) override;

  // Hides the page's title bar, fixes it and appends it; the first page becomes current.
  void add_tab(container* page);
  // A new anonymous page named `name`, already added.
  widget* add_new_tab(const std::string& name);
  // Deletes every page: docked ones directly, detached ones through the interface.
  void remove_all_tabs();
  // Deletes the page at the index. Removing the current page leaves no current
  // page (index -1); removing another one keeps the current index as it is,
  // which then names the page that followed. Out of range: only the layout runs.
  void remove_tab(int index);
  // Shows the page at the index; an index out of range is ignored.
  void set_current_tab(int index);
  container* get_current_tab() const { return current_tab_; }
  int get_current_tab_index() const { return current_tab_id_; }
  // The page at the index; null out of range.
  container* get_tab(int index) const;
  int get_tab_count() const { return static_cast<int>(tabs_.size()); }
  const std::vector<container*>& get_tabs() const { return tabs_; }

  // Builds the tab bar on first use and refreshes its rows, its drop-down and
  // what is shown of it for the bar mode.
  void update_tab_bar();
  // Places and sizes the tab bar's parts for the tab widget's width.
  void layout_tab_bar();
  // The arrows move the strip by the scroll step, never past either end.
  void scroll_left();
  void scroll_right();
  // The drop-down's choices select pages.
  void on_combo_event(const event& e);
  // The tab rows' selection, renaming, and the detach / dock icons.
  void on_list_event(const event& e);
  // Moves a docked page into its own window; false when it is not docked here.
  bool detach_tab(int index);
  // Puts a detached page back; false when it is docked already.
  bool dock_tab(int index, int close_button_style);
  // The event callback of detached pages: closing one docks it.
  void on_page_event(const event& e);

  // 0 strip with arrows and drop-down, 1 page grid with dock icons.
  void set_tab_bar_mode(int mode);
  int get_tab_bar_mode() const { return tab_bar_mode_; }
  void set_list_width_in_rows(int rows);
  int get_list_width_in_rows() const { return list_width_in_rows_; }
  void set_scroll_step(int step);
  int get_scroll_step() const { return scroll_step_; }
  int get_scroll_offset() const { return scroll_offset_; }
  void set_action_button_visible(bool on);
  void set_combo_visible(bool on);
  void set_fit_width_to_tabs(bool on);
  void set_tabs_editable(bool on);
  void set_pages_follow_tabs(bool on);
  void set_tab_menu(std::shared_ptr<contextual_menu> menu);
  // The skin style of the tab row of the page index; nothing without such a row.
  void set_tab_style(int index, int style);
  // A picture at the left of the tab of the page index, kept while the tab
  // rows are made again; `clear_tab_icon` takes it away. Nothing out of range.
  void set_tab_icon(int index, const gl::texture_rectangle& texture);
  void clear_tab_icon(int index);
  // A text shown for the page of the index (as its tab row's tooltip, over
  // the page's own); "" for none. Nothing out of range.
  void set_page_description(int index, const std::string& text);
  std::string get_page_description(int index) const;
  bool has_tab_icon(int index) const { return tab_icons_.count(index) != 0; }
  // Enables or disables the tab list's row at the index; nothing out of range or without a bar.
  void set_tab_enabled(int index, bool enabled);
  // Opens the name editor of the selected tab row (when the tabs are editable).
  void edit_current_tab_name();
  // Kept for the bar's menu button, also when the bar is built later.
  void set_menu_button_enabled(bool enabled);
  bool is_menu_button_enabled() const { return action_button_enabled_; }
  // The page grid (bar mode 1) sized for `visible_rows` rows, then layout.
  void set_vertical_tabs(int visible_rows);

  widget* get_tab_bar() const { return tab_bar_; }
  button* get_scroll_left_button() const { return scroll_left_button_; }
  button* get_scroll_right_button() const { return scroll_right_button_; }
  button* get_action_button() const { return action_button_; }
  widget* get_tab_clip() const { return tab_clip_; }
  list* get_tab_list() const { return tab_list_; }
  // The tab list's row item of the page index; null when there is none.
  list_item* get_tab_row(int index) const;
  combo* get_tab_combo() const { return tab_combo_; }

 protected:
  // The page index an event names in `caller_id` (rows) or `i_value`; -1 when invalid.
  int valid_index(int index) const;
  // Whether the page is a child of this tab widget.
  bool is_docked(const container* page) const;
  // The width of one row of the tab strip.
  int strip_row_width() const;
  // Builds the tab bar and its parts.
  void build_tab_bar();
  // Brings the tab rows and the drop-down in line with the enabled pages.
  void refresh_rows();
  void refresh_combo();
  // Sets the height to `height` within the limits (pages that follow their tabs).
  void fit_height(int height);
  // The tab row's tooltip: the page's description, else the page's tooltip.
  std::string row_tooltip(int index) const;
  // Re-posts a tab row's event as the tab widget's own, naming the page.
  void repost(const event& e, int page_index);

  int current_tab_id_ = -1;
  // The tab pictures by page index.
  std::map<int, gl::texture_rectangle> tab_icons_;
  std::map<int, std::string> page_descriptions_;
  container* current_tab_ = nullptr;
  std::vector<container*> tabs_;
  widget* tab_bar_ = nullptr;
  button* scroll_left_button_ = nullptr;
  button* scroll_right_button_ = nullptr;
  button* action_button_ = nullptr;
  widget* tab_clip_ = nullptr;
  list* tab_list_ = nullptr;
  combo* tab_combo_ = nullptr;
  int tab_bar_mode_ = 0;
  int list_width_in_rows_ = -1;
  int scroll_step_ = default_item_width;
  bool action_button_visible_ = false;
  bool action_button_enabled_ = true;
  bool combo_visible_ = true;
  int scroll_offset_ = 0;
  bool fit_width_to_tabs_ = true;
  bool tabs_editable_ = false;
  bool pages_follow_tabs_ = false;
  std::shared_ptr<contextual_menu> tab_menu_;
  // What the tab rows were last built from: the mode and each enabled page's
  // index, label and tooltip; the rows are rebuilt when it changes.
  std::string rows_signature_;
};

}  // namespace oxel::oglui
