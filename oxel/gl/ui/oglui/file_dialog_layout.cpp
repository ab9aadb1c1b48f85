// Sizing the file dialog's parts from its size, and the column and panel separators.
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"

namespace oxel::oglui {
namespace {

// Smallest tree panel width that the left separator may set: 101 is accepted, 100 is refused.
constexpr int min_left_width = 101;
constexpr int min_file_area_width = 201;

}  // namespace

// Derives every size from the dialog's current width and height, so it can run again after any
// change. With h = 600, file types and a bookmarks panel 100 high, the content is 546 high, the
// tree panel 364, and the separator and the file area both 468.
void file_dialog::layout() {
  if (!content_) return;
  const int w = get_width();
  const int h = get_height();
  content_->set_size(w - 20, h - 54);
  const int content_height = h - 54;
  // Height given up by the parts above when the dialog has file types.
  const int a = has_file_types_ ? 18 : 0;
  const int marks_height = bookmarks_panel_ ? bookmarks_panel_->get_height() : 0;
  if (tree_panel_)
    tree_panel_->set_size(tree_panel_->get_width(), content_height - marks_height - a - 64);
  if (left_separator_) left_separator_->set_size(12, content_height - a - 60);
  // Must follow the sizing of the tree panel, whose height and width it reads.
  layout_file_area();
  if (path_field_) path_field_->set_size(w - 138, 16);
  // The fields take the row's width beside their caption (65 wide in the
  // original face, 30 more for the margins).
  if (file_name_field_) file_name_field_->set_size(w - 30 - caption_width_, 16);
  if (file_type_combo_) file_type_combo_->set_size(w - 30 - caption_width_, 16);
  fit_overlay_width();
  // With auto fit on and rows present, the name column takes whatever the file area has left over.
  // Area 700 and columns adding up to 500 give extra = 200, so a name header of 194 becomes 394. A
  // negative extra shrinks the column in the same way.
  if (view_settings.name_auto_fit && file_area_ && column_lists_[0] &&
      column_lists_[0]->get_row_count() > 0 && header_buttons_[0]) {
    int columns = 0;
    for (list* column : column_lists_)
      if (column) columns += column->get_width();
    const int extra = file_area_->get_width() - columns;
    button* name = header_buttons_[0];
    if (name->get_width() + extra > detail::min_column_width) {
      name->set_size(name->get_width() + extra, name->get_height());
      const vector2i rows = column_lists_[0]->get_items_size();
      column_lists_[0]->set_items_size(rows.x() + extra, rows.y());
    }
  }
  update_layout();
}

// Takes its height from the tree panel plus the bookmarks, so the tree panel has to be sized
// first.
void file_dialog::layout_file_area() {
  if (!file_area_ || !tree_panel_) return;
  const int marks_height = bookmarks_panel_ ? bookmarks_panel_->get_height() : 0;
  file_area_->set_size(get_width() - tree_panel_->get_width() - 50,
                       tree_panel_->get_height() + marks_height + 4);
}

// The overlay row spans all four columns: 24 makes up for each header being 6 narrower than its
// list, as refit_column sets it. Headers of 194, 114, 94 and 74 give 500.
void file_dialog::fit_overlay_width() {
  if (!overlay_list_) return;
  int width = 24;
  for (int c = 0; c < 4; ++c) {
    if (!column_lists_[c] || !header_buttons_[c]) return;
    width += header_buttons_[c]->get_width();
  }
  if (overlay_list_->get_items_size() != vector2i(width, detail::row_height))
    overlay_list_->set_items_size(width, detail::row_height);
}

// Fits a column to its contents. The list must be a view_list, since the cast is unchecked.
void file_dialog::refit_column(int column) {
  auto* l = static_cast<detail::view_list*>(column_lists_[column]);
  button* header = header_buttons_[column];
  if (!l || !header) return;
  // Auto size is on for a single layout pass, just to measure the rows; afterwards the width is
  // set by hand again.
  l->set_auto_size_mode(true);
  l->update_layout();
  l->set_auto_size_mode(false);
  vector2i size = l->get_items_size();
  if (size.x() < detail::min_column_width) size = vector2i(detail::min_column_width, detail::row_height);
  l->set_items_size(size.x(), size.y());
  view_settings.column_widths[column] = l->get_width();
  header->set_size(l->get_width() - 6, header->get_height());
  // Switched off before layout(), which would otherwise stretch the name column again.
  view_settings.name_auto_fit = false;
  layout();
}

void file_dialog::resize_column(int column, int movement) {
  button* header = header_buttons_[column];
  list* l = column_lists_[column];
  if (!header || !l) return;
  view_settings.column_widths[column] = header->get_width();
  // Header and rows change by the same amount, so they stay aligned. The test is strict: a header
  // of 60 moved by -10 stays as it is, moved by -9 it becomes 51.
  if (header->get_width() + movement > detail::min_column_width) {
    header->set_size(header->get_width() + movement, header->get_height());
    const vector2i rows = l->get_items_size();
    l->set_items_size(rows.x() + movement, rows.y());
  }
  view_settings.name_auto_fit = false;
  fit_overlay_width();
}

void file_dialog::on_column_separator_event(int column, const event& e) {
  if (e.event_type == event_type::move)
    resize_column(column, static_cast<int>(e.a_data));
  else if (e.event_type == event_type::mouse_double_click)
    refit_column(column);
}

void file_dialog::on_left_separator_event(const event& e) {
  if (e.event_type != event_type::move || !tree_panel_ || !file_area_) return;
  const int movement = static_cast<int>(e.a_data);
  const int width = tree_panel_->get_width() + movement;
  // A drag past either limit is ignored as a whole, not clamped. With a tree of 250 and a file
  // area of 700, a movement of 499 passes (201 left) and 500 does not.
  if (width < min_left_width || file_area_->get_width() - movement < min_file_area_width) return;
  view_settings.left_width = width;
  tree_panel_->set_width(width);
  if (bookmarks_list_) bookmarks_list_->set_items_size(width - 10, detail::row_height);
  layout_file_area();
  layout();
}

// Each column owns two modes, even for ascending and odd for descending. Clicking column 1 gives
// 2, then 3, then 2 again; coming from another column starts at ascending.
void file_dialog::on_header_click(int column) {
  const int ascending = 2 * column;
  sort_mode = sort_mode == ascending ? ascending + 1 : ascending;
  refresh_file_list();
}

}  // namespace oxel::oglui
