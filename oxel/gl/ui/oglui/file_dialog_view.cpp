// Building the file dialog's view: toolbar, left panels, file area and name row.
#include <algorithm>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"

namespace oxel::oglui {
namespace {

using detail::view_list;
using detail::view_widget;

constexpr int selection_single = 1;
constexpr int selection_multiple = 2;

// Turning off stretching keeps the button at the given size when the row is laid out.
button* toolbar_button(const std::string& name, int style, int width, int height) {
  auto* b = new button(name, invalid_id);
  b->set_style(style);
  b->stretchable_flag() = false;
  b->set_size(width, height);
  return b;
}

view_widget* row_widget(const std::string& name) {
  auto* w = new view_widget(name, false, true);
  w->set_layout_mode(layout_mode::row);
  return w;
}

// An editable one-line text field of the view.
label* text_field(const std::string& text) {
  auto* field = new label(text, invalid_id);
  field->set_style(detail::style_text_field);
  field->set_editable(true);
  field->set_alignment(1, 0);
  return field;
}

label* static_text(const std::string& text) {
  auto* l = new label(text, invalid_id);
  l->set_alignment(1, 0);
  l->set_min_size(65, 16);
  return l;
}

}  // namespace

// computer_root_, the file types and `mode` must be set before this call: the builders read them
// once, and build_panels uses computer_root_ without a null test.
void file_dialog::build_view(widget* content) {
  if (!content) return;
  set_min_size(400, 300);
  set_size(view_settings.size.x(), view_settings.size.y());
  margin_ = 7;
  resizable_ = true;
  vertical_scroll_mode_ = scroll_mode::never;
  build_toolbar(content);
  build_panels(content);
  build_name_row(content);
}

// The callbacks capture `this`, so the dialog has to outlive its widgets. Buttons whose state
// changes later are kept in members; the others stay local and belong to the bar.
void file_dialog::build_toolbar(widget* content) {
  if (!content) return;
  view_widget* bar = row_widget("");
  back_button_ = toolbar_button("Back", detail::style_back, 20, 16);
  // Back and forward start disabled, as a new dialog has no history to move through.
  back_button_->set_enabled(false);
  item::set_event_callback(back_button_, [this](const event&) { go_back(); });
  forward_button_ = toolbar_button("Forward", detail::style_forward, 20, 16);
  forward_button_->set_enabled(false);
  item::set_event_callback(forward_button_, [this](const event&) { go_forward(); });
  button* up = toolbar_button("Up", detail::style_up, 20, 16);
  item::set_event_callback(up, [this](const event&) { go_up(); });
  button* new_folder = toolbar_button("New folder", detail::style_new_folder, 16, 16);
  item::set_event_callback(new_folder, [this](const event&) { create_new_folder(); });
  path_field_ = text_field(current_folder_ ? current_folder_->get_path() : "");
  item::set_event_callback(path_field_, [this](const event& e) { on_path_field_event(e); });
  button* mark = toolbar_button("Bookmark", detail::style_bookmark, 16, 16);
  item::set_event_callback(mark, [this](const event&) { add_bookmark(); });
  // The order in this list is the order in the bar.
  for (item* it : std::initializer_list<item*>{back_button_, forward_button_, up, new_folder, path_field_, mark})
    bar->add_item(it);
  content->add_item(bar);
}

// Builds one row of three parts: the left side with the folder tree above the bookmarks, a
// separator that can be dragged, and the file area. The file area stacks the column lists, the
// label for an empty folder and the column headers, all placed absolutely.
void file_dialog::build_panels(widget* content) {
  if (!content) return;
  view_widget* panels = row_widget("");
  panels->set_auto_size(true);
  panels->set_draw_background(true);

  auto* left = new view_widget("", false, true);
  left->set_layout_alignment(1, 1);
  left->set_scroll_modes(scroll_mode::never, scroll_mode::never);
  auto* tree_panel = new view_widget("", false, true);
  tree_panel->set_min_size(100, 40);
  tree_panel->set_width(view_settings.left_width);
  tree_panel->set_layout_alignment(1, 1);
  tree_panel_ = tree_panel;
  auto* tree = new view_list(detail::computer_name);
  tree->set_layout_alignment(1, 1);
  tree->set_scroll_modes(scroll_mode::never, scroll_mode::when_needed);
  tree->set_string_id_recursive(detail::folder_tree_string, true, true);
  tree->set_drop_strings(drop_strings_accepted_);
  tree->set_accept_drops(true);
  item::set_event_callback(tree, [this](const event& e) { on_tree_event(e); });
  folder_tree_ = tree;
  // This row carries the root entry's id, by which expand_tree_node and collapse_tree_node
  // recognise it and do nothing. It therefore starts expanded; refresh_drives puts the drives
  // below it.
  auto* computer_row = new list_item(detail::computer_name, computer_root_->id);
  computer_row->set_tooltip(detail::computer_name);
  computer_row->set_style(detail::style_tree_row);
  computer_row->set_string_id(detail::folder_tree_string);
  computer_row->set_drop_strings(drop_strings_accepted_);
  computer_row->set_collapsed(false);
  computer_row->set_has_children(true);
  tree->add_item(computer_row);
  tree_panel->add_item(tree);
  left->add_item(tree_panel);
  build_bookmarks_panel(left);
  panels->add_item(left);

  left_separator_ = new line(12, view_settings.size.y(), 1.0f, true, invalid_id);
  left_separator_->set_manipulable(true);
  item::set_event_callback(left_separator_, [this](const event& e) { on_left_separator_event(e); });
  panels->add_item(left_separator_);

  auto* area = new view_widget("", false, true);
  area->set_layout_alignment(1, 1);
  item::set_event_callback(area, [](const event&) {});
  file_area_ = area;
  auto* lists = new view_widget("file_browser", false, true);
  lists->set_position_policy(position_policy::absolute);
  // 14 is the height of the header buttons from add_column_header; the header sits at 0, so the
  // two values must change together.
  lists->set_position(0, 14);
  lists->set_layout_mode(layout_mode::row);
  lists->set_layout_alignment(1, 1);
  lists->set_spacing(-2);
  lists->set_margin(0);
  lists->set_scroll_modes(scroll_mode::never, scroll_mode::never);
  list_area_ = lists;

  // One list lies over all four columns and takes selection, dragging and drops for whole rows.
  // The columns below give up pointer input in add_column, so a click in any column reaches this
  // list.
  auto* overlay = new view_list();
  overlay->set_layout_alignment(1, 1);
  overlay->set_spacing(0);
  overlay->set_margin(0);
  // The absolute position keeps the overlay out of the row layout, so it does not push the columns
  // aside.
  overlay->set_position_policy(position_policy::absolute);
  overlay->set_position(0, 0);
  overlay->set_items_draggable(true);
  // Several files can be selected only in the open_files mode; the other modes work with a single
  // one.
  overlay->set_selection_mode(mode == open_files ? selection_multiple : selection_single);
  overlay->set_string_id_recursive(detail::file_browser_string, true, true);
  overlay->set_drop_strings(drop_strings_accepted_);
  overlay->set_accept_drops(true);
  item::set_event_callback(overlay, [this](const event& e) { on_file_list_event(e); });
  overlay_list_ = overlay;
  lists->add_item(overlay);
  for (int c = 0; c < 4; ++c) {
    auto* column = new view_list();
    // Just the name column can be edited, so it alone gets a callback.
    if (c == 0) {
      column->set_editable(true);
      item::set_event_callback(column, [this](const event& e) { on_name_column_event(e); });
    }
    // The index c ties together column_lists_, column_widths, header_buttons_ and the header
    // names; reordering one means reordering all four.
    column_lists_[c] = column;
    add_column(lists, column, view_settings.column_widths[c]);
  }
  area->add_item(lists);

  // The text is chosen once, at build time: with file types set, an empty list may simply mean
  // that nothing matches the filter. The label stays hidden until it is needed.
  empty_label_ = new label(has_file_types_ ? "No items match your search."
                                           : "This folder is empty or inaccessible.",
                           invalid_id);
  empty_label_->set_alignment(0, 0);
  empty_label_->set_position_policy(position_policy::absolute);
  empty_label_->set_position(0, 16);
  empty_label_->set_visible(false);
  area->add_item(empty_label_);

  auto* header = new view_widget("file_browser_header", false, true);
  header->set_position_policy(position_policy::absolute);
  header->set_position(0, 0);
  header->set_layout_mode(layout_mode::row);
  header->set_spacing(-2);
  header->set_margin(0);
  header->set_scroll_modes(scroll_mode::never, scroll_mode::when_needed);
  header->set_layout_alignment(1, 0);
  header_row_ = header;
  static const char* const names[4] = {"Name", "Date modified", "Type", "Size"};
  for (int c = 0; c < 4; ++c) {
    // The button must exist before add_column_header, which takes it from header_buttons_.
    header_buttons_[c] = new button(names[c], invalid_id);
    add_column_header(header, c);
  }
  area->add_item(header);
  panels->add_item(area);
  content->add_item(panels);
}

// Folding the panel is remembered in view_settings, so the next dialog built from these settings
// opens with the same state.
void file_dialog::build_bookmarks_panel(widget* left) {
  auto* panel = new view_widget("Bookmarks", true, false);
  panel->set_close_button(false);
  panel->set_minimize_button(true);
  panel->set_scroll_modes(scroll_mode::never, scroll_mode::never);
  item::set_event_callback(panel, [this](const event& e) {
    if (e.event_type == event_type::minimize || e.event_type == event_type::restore) {
      view_settings.bookmarks_folded = e.event_type == event_type::minimize;
      // The space for the tree above changes with the fold, so the dialog is laid out again.
      layout();
    }
  });
  bookmarks_panel_ = panel;
  auto* marks = new view_list("Bookmarks");
  marks->set_layout_alignment(1, 1);
  // Rows are 10 narrower than the left side: a left_width of 200 gives rows of 190.
  marks->set_items_size(view_settings.left_width - 10, detail::row_height);
  marks->set_scroll_modes(scroll_mode::never, scroll_mode::never);
  marks->set_editable(true);
  item::set_event_callback(marks, [this](const event& e) { on_bookmarks_event(e); });
  bookmarks_list_ = marks;
  // Needs bookmarks_list_ set just above; with a null list the call would return without adding
  // rows.
  fill_bookmark_rows();
  panel->add_item(marks);
  left->add_item(panel);
  // Comes last, when the panel has its list and its parent.
  if (view_settings.bookmarks_folded) panel->minimize();
}

// Can be called again whenever the bookmarks change, since it clears the list first. All rows have
// the id -1, so position identifies them: row 0 is the fixed desktop entry and bookmarks[i] is at
// row i + 1.
void file_dialog::fill_bookmark_rows() {
  if (!bookmarks_list_) return;
  bookmarks_list_->clear();
  std::vector<list_item*> rows;
  auto* desktop = new list_item("Desktop", -1);
  desktop->set_tooltip("Desktop");
  desktop->set_collapsed(false);
  rows.push_back(desktop);
  for (const bookmark_item& mark : bookmarks) {
    auto* row = new list_item(mark.name, -1);
    row->set_tooltip(mark.path);
    row->set_collapsed(false);
    // Bookmark rows alone get the delete icon; the desktop row cannot be removed.
    row->set_icon(true, detail::style_delete_icon);
    rows.push_back(row);
  }
  bookmarks_list_->add_list_items(rows);
}

// Wraps a column so that it fills its wrapper without gaps, which keeps its rows level with those
// of the overlay and the other columns.
void file_dialog::add_column(widget* list_area, list* column, int width) {
  auto* wrapper = new view_widget("", false, true);
  wrapper->set_layout_alignment(1, 0);
  wrapper->set_spacing(0);
  wrapper->set_margin(0);
  // Wrapper and column both refuse the pointer; if either took it, clicks there would not reach
  // the overlay list.
  wrapper->set_pointer_target(false);
  column->set_layout_alignment(1, 1);
  column->set_spacing(0);
  column->set_margin(0);
  column->set_items_size(width, detail::row_height);
  column->set_pointer_target(false);
  wrapper->add_item(column);
  list_area->add_item(wrapper);
}

// Builds one header cell, a button to click and a separator to drag, and gives the column number
// to both callbacks.
void file_dialog::add_column_header(widget* header, int column) {
  header->set_spacing(0);
  header->set_margin(0);
  view_widget* cell = row_widget("");
  cell->set_layout_alignment(1, 0);
  cell->set_spacing(0);
  cell->set_margin(0);
  cell->set_scroll_modes(scroll_mode::never, scroll_mode::never);
  button* b = header_buttons_[column];
  b->stretchable_flag() = true;
  b->set_style(detail::style_text_field);
  b->set_min_size(detail::min_column_width, 14);
  // A column of 200 gets a button of 192; with the separator's 6 that makes 198, the step between
  // list columns of 200 set with a spacing of -2. Changing one of these numbers shifts the headers
  // against the columns.
  b->set_size(view_settings.column_widths[column] - 8, 14);
  // `column` is captured by value because the parameter is gone by the time an event arrives.
  item::set_event_callback(b, [this, column](const event&) { on_header_click(column); });
  auto* separator = new line(6, 12, 6.0f, true, invalid_id);
  separator->set_manipulable(true);
  item::set_event_callback(separator,
                           [this, column](const event& e) { on_column_separator_event(column, e); });
  cell->add_item(b);
  cell->add_item(separator);
  header->add_item(cell);
}

// The caption for the file type is created in either case but joins the width comparison only when
// there are types to choose from.
void file_dialog::build_name_row(widget* content) {
  if (!content) return;
  auto* row = new view_widget("", false, true);
  row->set_margin(0);
  view_widget* name_line = row_widget("");
  name_line->set_layout_alignment(1, 1);
  label* name_caption = static_text("File name: ");
  label* type_caption = static_text("File type: ");
  // Both captions as wide as the wider, so that the fields line up.
  caption_width_ = std::max(name_caption->get_width(), has_file_types_ ? type_caption->get_width() : 0);
  name_caption->set_size(caption_width_, name_caption->get_height());
  type_caption->set_size(caption_width_, type_caption->get_height());
  name_line->add_item(name_caption);
  file_name_field_ = text_field("");
  file_name_field_->stretchable_flag() = true;
  item::set_event_callback(file_name_field_, [this](const event& e) { on_file_name_event(e); });
  name_line->add_item(file_name_field_);
  row->add_item(name_line);
  if (has_file_types_) {
    view_widget* type_line = row_widget("");
    type_line->add_item(type_caption);
    file_type_combo_ = new combo("File type", invalid_id);
    // Each item's id is its index in file_types_, which links the selection back to the filter.
    for (std::size_t i = 0; i < file_types_.size(); ++i)
      file_type_combo_->add_item(combo_item(file_types_[i].name, static_cast<int>(i)));
    file_type_combo_->set_selected_index(0);
    file_type_combo_->set_label(file_type_combo_->get_selected_name());
    // Set after the first selection, so that choosing index 0 while building does not refresh the
    // file list.
    item::set_event_callback(file_type_combo_, [this](const event& e) {
      // Other combo events must not list the folder again.
      if (e.event_type != event_type::selection_changed) return;
      if (file_type_combo_) file_type_combo_->set_tooltip(file_type_combo_->get_selected_name());
      refresh_file_list();
    });
    type_line->add_item(file_type_combo_);
    row->add_item(type_line);
  } else {
    // No widget has taken over the caption in this branch, so it has to be deleted here.
    delete type_caption;
  }
  content->add_item(row);
}

}  // namespace oxel::oglui
