// What the Monitoring menu's two windows show: the profiler's table of
// measured sections in "Code Profiler", the texture manager's thumbnails in
// "Texture Explorer".
#include <algorithm>
#include <string>
#include <vector>

#include "header/menu_window_support.h"
#include "header/tool_windows.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture_view.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/monitoring/profiler_table.h"
#include "oxel/singleton.h"

namespace menu_windows {

using namespace oxel::oglui;

namespace {

label* table_label(const std::string& text, int width) {
  auto* l = new label(text, invalid_id);
  l->set_alignment(1, 0);
  l->set_size(width, oxel::monitoring::profiler_label_height);
  l->set_style(oxel::monitoring::profiler_label_style);
  return l;
}

// One line of the table: its labels left to right.
widget* table_row() {
  auto* row = new widget("", invalid_id, true, false, true);
  row->set_layout_mode(1);
  row->set_margin(0);
  row->set_spacing(0);
  return row;
}

}  // namespace

void fill_code_profiler_window(const oxel::monitoring::profiler_table& table) {
  container* window = toolkit()->get_container(code_profiler_window_id, type_widget);
  if (window == nullptr) return;
  window->delete_all_items(false);
  // The name column is as wide as its longest name needs (240 at least), so
  // that every name is read whole and the figures stay in their columns.
  int names = oxel::monitoring::profiler_name_width;
  for (const oxel::monitoring::profiler_table_row& line : table.rows)
    names = std::max(names, line.spacer_width + get_text_width(line.name, window->get_font()) + 8);
  const int wider = names - oxel::monitoring::profiler_name_width;
  widget* header = table_row();
  bool first = true;
  for (const oxel::monitoring::profiler_column& column : oxel::monitoring::get_profiler_header()) {
    header->add_item(table_label(column.title, column.width + (first ? wider : 0)));
    first = false;
  }
  window->add_item(header);
  for (const oxel::monitoring::profiler_table_row& line : table.rows) {
    widget* row = table_row();
    if (line.spacer_width > 0) row->add_item(table_label("", line.spacer_width));
    label* name = table_label(line.name, line.name_width + wider);
    name->set_tooltip(line.name);
    row->add_item(name);
    for (const oxel::monitoring::profiler_cell& cell : line.values) {
      label* value = table_label(cell.text, oxel::monitoring::profiler_value_width);
      if (cell.colour)
        value->set_text_colors(color4(cell.colour->red, cell.colour->green, cell.colour->blue, cell.colour->alpha));
      row->add_item(value);
    }
    window->add_item(row);
  }
  // No taller than the room between the bars: more lines scroll.
  window->set_max_size(window->get_max_size().x(), std::max(240, toolkit()->get_screen_size().y() - 64));
  window->set_auto_size(true);
}

void update_texture_explorer(oxel::gl::texture_view& view, std::vector<std::string>& shown) {
  container* window = toolkit()->get_container(texture_explorer_window_id, type_widget);
  if (window == nullptr) return;
  view.displayed = window->is_displayed();
  view.minimized = window->is_minimized();
  oxel::singleton<oxel::gl::tex_manager>::get_instance()->fill_texture_view(view);
  if (!view.displayed || view.minimized) {
    if (window->get_item_count() > 0) window->delete_all_items(false);
    shown.clear();
    return;
  }
  // The thumbnails are made again only when the textures listed changed.
  std::vector<std::string> captions;
  for (const oxel::gl::texture_view::entry& e : view.entries) captions.push_back(e.label);
  if (captions == shown && window->get_item_count() == 2 * static_cast<int>(captions.size())) return;
  shown = captions;
  window->delete_all_items(true);
  window->set_spacing(oxel::gl::texture_view::spacing);
  window->set_margin(oxel::gl::texture_view::margin);
  window->set_max_size(window->get_max_size().x(), oxel::gl::texture_view::max_height);
  for (const oxel::gl::texture_view::entry& e : view.entries) {
    auto* thumbnail = new icon("", invalid_id);
    thumbnail->set_texture(e.texture, false);
    thumbnail->set_size(e.icon_width, e.icon_height);
    window->add_item(thumbnail);
    auto* caption = new label(e.label, invalid_id);
    caption->set_size(oxel::gl::texture_view::label_width, oxel::gl::texture_view::label_height);
    caption->set_style(oxel::gl::texture_view::label_style);
    window->add_item(caption);
  }
}

}  // namespace menu_windows
