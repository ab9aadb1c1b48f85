// The table's records: construction, setters and getters, selection operations and its events.
#include "oxel/gl/ui/oglui/table_widget.h"

#include <algorithm>
#include <charconv>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/layout_constants.h"

namespace oxel::oglui {
namespace {

// Integers of a text separated by blanks; a piece that is no integer gives 0.
std::vector<std::int32_t> read_ids(const std::string& text) {
  // Runs of blanks produce no entries, so "12  x 7" gives 12, 0, 7. Only the start of a piece has
  // to be a number: "12ab" gives 12. A value beyond 32 bits gives 0.
  std::vector<std::int32_t> ids;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      std::int32_t value = 0;
      if (std::from_chars(text.data() + start, text.data() + end, value).ec != std::errc()) value = 0;
      ids.push_back(value);
    }
    start = end + 1;
  }
  return ids;
}

}  // namespace

// The table itself has no margins, spacing or scroll bars. The scroll modes are assigned directly
// to the fields, so update_layout follows each of them.
table_widget::table_widget(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_margin(0);
  set_spacing(0);
  set_layout_alignment(1, 0);
  horizontal_scroll_mode_ = scroll_mode::never;
  update_layout();
  vertical_scroll_mode_ = scroll_mode::never;
  update_layout();
}

int table_widget::get_type() const { return type_table_widget; }

// Only sets flags, so many setters in a row share one later rebuild. A structure change once noted
// is not withdrawn by a later call with false.
void table_widget::mark_rebuild(bool structure) {
  needs_rebuild_ = true;
  if (structure) structure_changed_ = true;
}

// The column comes first here, whereas a cell_index has the row first. The stored cells are
// checked as well as the counts, because set_row_count and set_column_count change a count before
// rebuild() runs. The pointer is good only until cells_ changes its size.
table_cell* table_widget::cell_at(int column, int row) {
  if (column < 0 || row < 0 || column >= column_count_ || row >= row_count_) return nullptr;
  if (static_cast<std::size_t>(row) >= cells_.size()) return nullptr;
  std::vector<table_cell>& cells = cells_[static_cast<std::size_t>(row)];
  if (static_cast<std::size_t>(column) >= cells.size()) return nullptr;
  return &cells[static_cast<std::size_t>(column)];
}

// Places outside the table read as one shared default cell, so callers need no null check. The
// const_cast serves only to reuse the lookup; nothing is written.
const table_cell& table_widget::get_cell(int column, int row) const {
  static const table_cell default_cell;
  table_cell* cell = const_cast<table_widget*>(this)->cell_at(column, row);
  // Both choices are existing objects, so the returned reference does not point to a temporary.
  return cell ? *cell : default_cell;
}

bool table_widget::has_cell_contextual_menu(int column, int row) const {
  return static_cast<bool>(get_cell(column, row).contextual_menu);
}

std::string table_widget::get_row_header(int row) const {
  if (row < 0 || row >= row_count_ || static_cast<std::size_t>(row) >= row_headers_.size()) return {};
  return row_headers_[static_cast<std::size_t>(row)].text;
}

std::string table_widget::get_column_header(int column) const { return get_column(column).title; }

// An invalid column gives a default column: empty title, width 120, visible. get_column_header
// relies on this for its empty text.
table_column table_widget::get_column(int column) const {
  if (column < 0 || column >= column_count_ || static_cast<std::size_t>(column) >= columns_.size()) return {};
  return columns_[static_cast<std::size_t>(column)];
}

// Only -1 stands for the default height; a stored 0 is returned as it is. A row without a header
// record also gets the default.
int table_widget::get_row_height(int row) const {
  int height = -1;
  if (row >= 0 && static_cast<std::size_t>(row) < row_headers_.size())
    height = row_headers_[static_cast<std::size_t>(row)].height;
  return height == -1 ? default_row_height_ : height;
}

// Generates the setters that write one field. An index outside the table is ignored. The cell is
// marked as changed so that the next rebuild takes it again, and the structure flag is left alone
// because the grid keeps its shape.
#define OXEL_TABLE_CELL_SETTER(name, type, field)              \
  void table_widget::name(int column, int row, type value) {  \
    table_cell* cell = cell_at(column, row);                  \
    if (!cell) return;                                        \
    cell->field = value;                                      \
    cell->changed = true;                                     \
    needs_rebuild_ = true;                                    \
  }

OXEL_TABLE_CELL_SETTER(set_cell_text, const std::string&, text)
OXEL_TABLE_CELL_SETTER(set_cell_tooltip, const std::string&, tooltip)
OXEL_TABLE_CELL_SETTER(set_cell_id_text, const std::string&, id_text)
OXEL_TABLE_CELL_SETTER(set_cell_tooltip_texture, const gl::texture_rectangle&, tooltip_texture)
OXEL_TABLE_CELL_SETTER(set_cell_style, int, style)
OXEL_TABLE_CELL_SETTER(set_cell_icon_offset, int, icon_offset)
OXEL_TABLE_CELL_SETTER(set_cell_color, const color4&, color)
OXEL_TABLE_CELL_SETTER(set_cell_value, double, value)
OXEL_TABLE_CELL_SETTER(set_cell_contextual_menu, std::shared_ptr<contextual_menu>, contextual_menu)

#undef OXEL_TABLE_CELL_SETTER

void table_widget::set_cell(int column, int row, const table_cell& value) {
  table_cell* cell = cell_at(column, row);
  if (!cell) return;
  *cell = value;
  // Set after the copy, which would otherwise bring along the flag of the given record, possibly
  // false.
  cell->changed = true;
  needs_rebuild_ = true;
}

void table_widget::set_cell_texture(int column, int row, const gl::texture_rectangle& texture) {
  table_cell* cell = cell_at(column, row);
  if (!cell) return;
  cell->icon = texture;
  // The cell's own icon colour is switched off together with the new picture, which is why this
  // setter is not one of the generated ones.
  cell->use_icon_color = false;
  cell->changed = true;
  needs_rebuild_ = true;
}

// A fresh table_cell already has its changed flag on, so only the table needs marking. A row
// outside the table finds no cells and marks nothing.
void table_widget::clear_row(int row) {
  for (int column = 0; column < column_count_; ++column)
    if (table_cell* cell = cell_at(column, row)) {
      *cell = table_cell();
      needs_rebuild_ = true;
    }
}

// Unlike the setters that only mark the table, this one rebuilds at once. The new count has to be
// stored first, since rebuild() takes no arguments. A negative or unchanged count does nothing.
void table_widget::set_row_count(int count) {
  if (!OXEL_ASSERT(count >= 0, "table_widget::set_row_count : negative count") || count == row_count_) return;
  row_count_ = count;
  structure_changed_ = true;
  rebuild();
}

void table_widget::set_column_count(int count) {
  if (!OXEL_ASSERT(count >= 0, "table_widget::set_column_count : negative count") || count == column_count_)
    return;
  column_count_ = count;
  structure_changed_ = true;
  rebuild();
}

void table_widget::set_header_height(int height) {
  header_height_ = height;
  needs_rebuild_ = true;
}

void table_widget::set_default_row_height(int height) {
  default_row_height_ = height;
  mark_rebuild(true);
}

// A height of -1 puts the row back on the default height. It counts as a structure change, as the
// default height itself does.
void table_widget::set_row_height(int row, int height) {
  if (row < 0 || row >= row_count_ || static_cast<std::size_t>(row) >= row_headers_.size()) return;
  row_headers_[static_cast<std::size_t>(row)].height = height;
  mark_rebuild(true);
}

void table_widget::set_row_header(int row, const std::string& text) {
  if (row < 0 || row >= row_count_ || static_cast<std::size_t>(row) >= row_headers_.size()) return;
  row_headers_[static_cast<std::size_t>(row)].text = text;
  needs_rebuild_ = true;
}

void table_widget::set_column_header(int column, const std::string& text) {
  if (column < 0 || column >= column_count_ || static_cast<std::size_t>(column) >= columns_.size()) return;
  columns_[static_cast<std::size_t>(column)].title = text;
  needs_rebuild_ = true;
}

void table_widget::set_column_width(int column, int width) {
  if (column < 0 || column >= column_count_ || static_cast<std::size_t>(column) >= columns_.size()) return;
  // The width is forced into the table's limits, so the stored value can differ from the argument.
  // std::clamp requires the minimum not to exceed the maximum.
  columns_[static_cast<std::size_t>(column)].width = std::clamp(width, min_column_width_, max_column_width_);
  mark_rebuild(true);
}

void table_widget::set_column_visible(int column, bool visible) {
  if (column < 0 || column >= column_count_ || static_cast<std::size_t>(column) >= columns_.size()) return;
  table_column& c = columns_[static_cast<std::size_t>(column)];
  // An unchanged visibility avoids a needless structural rebuild.
  if (c.visible == visible) return;
  c.visible = visible;
  mark_rebuild(true);
}

void table_widget::set_column_alignment(int column, int alignment) {
  if (column < 0 || column >= column_count_ || static_cast<std::size_t>(column) >= columns_.size()) return;
  columns_[static_cast<std::size_t>(column)].alignment = alignment;
  mark_rebuild(true);
}

void table_widget::set_columns_resizable(bool resizable) {
  columns_resizable_ = resizable;
  needs_rebuild_ = true;
}

void table_widget::set_header_buttons_on_hover(bool on) {
  header_buttons_on_hover_ = on;
  needs_rebuild_ = true;
}

void table_widget::set_header_contextual_menu(std::shared_ptr<contextual_menu> menu) {
  header_contextual_menu_ = std::move(menu);
  needs_rebuild_ = true;
}

void table_widget::set_mode(int mode) {
  // A new mode binds and colours every cell again, not only the changed ones.
  if (mode != mode_) structure_changed_ = true;
  // Stored after the comparison above, which needs the old mode. The same mode set again still
  // asks for a rebuild, but not for a structural one.
  mode_ = mode;
  needs_rebuild_ = true;
}

// Row operations stand for a row by its cell in column 0. The event is posted after the change, so
// it carries the new selection.
void table_widget::select_single_row(int row) {
  selection_.select_cell(cell_index(row, 0));
  needs_rebuild_ = true;
  post_table_event(event_type::selection_changed);
}

void table_widget::add_row(int row) {
  selection_.add_cell(row, 0);
  needs_rebuild_ = true;
  post_table_event(event_type::selection_changed);
}

// Takes out only the cell in column 0, so a row with other selected cells still counts as
// selected.
void table_widget::remove_row(int row) {
  selection_.remove_cell(cell_index(row, 0));
  needs_rebuild_ = true;
  post_table_event(event_type::selection_changed);
}

namespace {

// Both ends are included and may come in either order: 5 and 3 give rows 3, 4, 5.
std::vector<cell_index> row_range(int from, int to) {
  std::vector<cell_index> cells;
  for (int i = std::min(from, to); i <= std::max(from, to); ++i) cells.emplace_back(i, 0);
  return cells;
}

}  // namespace

// The range runs from the current cell's row, and add_cells leaves the current cell where it is,
// so the next range starts from the same row.
void table_widget::add_row_range(int row) {
  selection_.add_cells(row_range(selection_.get_current_cell().first, row));
  needs_rebuild_ = true;
  post_table_event(event_type::selection_changed);
}

// Replaces the selection but keeps its fixed end: with row 2 current, a range to 5 selects 2 to 5,
// and a following one to 3 selects 2 and 3.
void table_widget::select_row_range(int row) {
  selection_.select_cells(row_range(selection_.get_current_cell().first, row));
  needs_rebuild_ = true;
  post_table_event(event_type::selection_changed);
}

// Posts no event, and neither do select_cell and select_cells; only the row operations report
// selection_changed themselves.
void table_widget::clear_selection() {
  selection_.clear();
  needs_rebuild_ = true;
}

void table_widget::select_cell(const cell_index& cell) {
  selection_.select_cell(cell);
  needs_rebuild_ = true;
}

// Leaves the current cell unchanged, while select_cell moves it.
void table_widget::select_cells(const std::vector<cell_index>& cells) {
  selection_.select_cells(cells);
  needs_rebuild_ = true;
}

// The pieces follow the ascending order of the selected rows. A row without a title still takes
// its place: titles "A" and an empty one give "A|".
std::string table_widget::join_selected_row_headers() const {
  std::string joined;
  const std::vector<int> rows = selection_.get_selected_rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) joined.push_back('|');
    joined += get_row_header(rows[i]);
  }
  return joined;
}

// l_value and s_data list the same rows in the same order, while s_value is the title of the
// current row. With rows 1 and 3 selected and 3 current, l_value is 1, 3 and s_value is the title
// of row 3. After remove_row the current row may be one that is not selected.
void table_widget::post_table_event(int type) {
  event e;
  e.type = type_table_widget;
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = type;
  for (int row : selection_.get_selected_rows()) e.l_value.push_back(row);
  e.s_data = join_selected_row_headers();
  e.s_value = get_row_header(selection_.get_current_cell().first);
  post_event(std::move(e));
}

// Describes every selected cell in one event. For a table "t" with only cell (1, 2) selected and
// its id text "7 9", l_value is 1, 2, l_value_ids is 7, 9 and string_id is "t 7 9".
void table_widget::post_cell_event(int type) {
  event e;
  e.type = type_table_widget;
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = type;
  for (const cell_index& cell : selection_.get_selected_cells()) {
    // Two entries per cell, row then column, so a reader takes l_value in pairs.
    e.l_value.push_back(cell.first);
    e.l_value.push_back(cell.second);
    // The arguments are swapped because get_cell takes the column first.
    const std::string& id_text = get_cell(cell.second, cell.first).id_text;
    // A cell adds as many ids as its text holds, possibly none, so l_value_ids does not run in
    // step with the pairs in l_value.
    for (std::int32_t id : read_ids(id_text)) e.l_value_ids.push_back(id);
    e.string_id += " " + id_text;
  }
  e.s_value = get_row_header(selection_.get_current_cell().first);
  post_event(std::move(e));
}

}  // namespace oxel::oglui
