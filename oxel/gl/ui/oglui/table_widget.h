#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/table_types.h"

namespace oxel::oglui {

class contextual_menu;
class widget;

// A grid of cells in rows and columns under a header row of column titles.
// The records are the truth; the header, resize handles, rows and cells are
// widgets rebuilt from them before the next draw after any change. The mode
// decides the interaction: 1 and 2 select rows with the pointer (2 also with
// the arrow keys), 5 and 6 select single cells, others only report the
// column commands and resizing.
// Names: post_row_selection_event is `post_table_event`, post_cell_selection_event
// is `post_cell_event`; set_cell_string_id is `set_cell_id_text`, set_cell_background_texture
// is `set_cell_tooltip_texture` (the cell widget's own picture, which its
// tooltip shows), set_header_hover_items is `set_header_buttons_on_hover`.
class table_widget : public container {
 public:
  table_widget(const std::string& name, int id);

  int get_type() const override;
  // Mode 2: Up and Down move the current row (with Shift extending the
  // selection), Ctrl+A selects every row.
  bool on_key(int key, int key_phase) override;
  // Rebuilds when needed and keeps the header over the scrolled body.
  void draw(const vector2i& origin, float alpha) override;
  // Sizes the body to the table, below the header.
  void update_content_size() override;

  // Recreates the header, handle, row and cell widgets from the records.
  void rebuild();

  // Row selection; each posts `selection_changed`.
  void select_single_row(int row);
  void add_row(int row);
  void remove_row(int row);
  // The rows between the current row and `row`, both included.
  void add_row_range(int row);
  void select_row_range(int row);
  // Empties the selection without an event.
  void clear_selection();
  // Selects one cell without an event.
  void select_cell(const cell_index& cell);
  // The selection becomes those cells, without an event.
  void select_cells(const std::vector<cell_index>& cells);
  const table_selection& get_selection() const { return selection_; }

  // Cells are addressed as (column, row); out of range gives the shared default cell.
  const table_cell& get_cell(int column, int row) const;
  bool has_cell_contextual_menu(int column, int row) const;
  std::string get_row_header(int row) const;
  int get_row_count() const { return row_count_; }
  int get_column_count() const { return column_count_; }
  std::string get_column_header(int column) const;
  // The column record; the default column out of range.
  table_column get_column(int column) const;
  int get_row_height(int row) const;

  // Cell setters: ignored out of range; each marks the cell changed.
  void set_cell(int column, int row, const table_cell& cell);
  void set_cell_text(int column, int row, const std::string& text);
  void set_cell_tooltip(int column, int row, const std::string& text);
  void set_cell_id_text(int column, int row, const std::string& text);
  void set_cell_texture(int column, int row, const gl::texture_rectangle& texture);
  void set_cell_tooltip_texture(int column, int row, const gl::texture_rectangle& texture);
  void set_cell_style(int column, int row, int style);
  void set_cell_icon_offset(int column, int row, int x);
  void set_cell_color(int column, int row, const color4& color);
  void set_cell_value(int column, int row, double value);
  void set_cell_contextual_menu(int column, int row, std::shared_ptr<contextual_menu> menu);
  // Puts the default cell into every cell of the row.
  void clear_row(int row);

  // The count setters rebuild at once; the others mark the table for rebuild.
  void set_row_count(int count);
  void set_column_count(int count);
  void set_header_height(int height);
  void set_default_row_height(int height);
  // -1: the default row height.
  void set_row_height(int row, int height);
  void set_row_header(int row, const std::string& text);
  void set_column_header(int column, const std::string& text);
  // Clamped to the table's column width bounds.
  void set_column_width(int column, int width);
  void set_column_visible(int column, bool visible);
  void set_column_alignment(int column, int alignment);
  void set_columns_resizable(bool resizable);
  void set_header_buttons_on_hover(bool on);
  void set_header_contextual_menu(std::shared_ptr<contextual_menu> menu);
  void set_mode(int mode);
  int get_mode() const { return mode_; }

  // The row-level event: the rows holding a selected cell, their titles and the current row's title.
  void post_table_event(int event_type);
  // The cell-level event of the cell modes: every selected cell and its ids.
  void post_cell_event(int event_type);

  bool needs_rebuild() const { return needs_rebuild_; }
  int get_header_height() const { return header_height_; }
  widget* get_header_widget() const { return header_widget_; }
  widget* get_separators_widget() const { return separators_widget_; }
  widget* get_body_widget() const { return body_widget_; }

 protected:
  // Pointer selection rules: (event type, modifier code, row selected,
  // selection empty, button) -> the selection operation.
  using rule_key = std::tuple<int, int, bool, bool, int>;
  using row_action = void (table_widget::*)(int);

  void on_column_command(int column, bool up, const event& e);
  void on_column_resize(int column, const event& e);
  void on_row_event(int row, const event& e);
  void on_cell_event(int column, int row, const event& e);
  void start_row_drag();
  // The titles of the rows holding a selected cell, ascending, joined with "|".
  std::string join_selected_row_headers() const;
  void fill_selection_rules();
  // The cell record of (column, row) for writing, or null out of range.
  table_cell* cell_at(int column, int row);
  void mark_rebuild(bool structure);
  // Rebuild steps.
  void create_parts();
  void rebuild_columns();
  void rebuild_rows();
  void refresh_cell(int row, int column, int height);

  int header_height_ = 32;
  std::shared_ptr<contextual_menu> header_contextual_menu_;
  int row_count_ = 0;
  int built_row_count_ = 0;
  int default_row_height_ = 20;
  std::vector<table_row_header> row_headers_;
  int column_count_ = 0;
  int built_column_count_ = 0;
  int default_column_width_ = 120;
  int min_column_width_ = 10;
  int max_column_width_ = 999999;
  std::vector<table_column> columns_;
  std::vector<std::vector<table_cell>> cells_;
  int mode_ = 0;
  bool columns_resizable_ = false;
  bool header_buttons_on_hover_ = false;
  table_selection selection_;
  bool press_selection_empty_ = false;
  bool press_row_selected_ = false;
  std::map<rule_key, row_action> selection_rules_;
  bool needs_rebuild_ = true;
  bool structure_changed_ = true;
  widget* header_widget_ = nullptr;
  widget* separators_widget_ = nullptr;
  widget* body_widget_ = nullptr;
};

}  // namespace oxel::oglui
