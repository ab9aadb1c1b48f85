// The editor's preview: which module it shows, the slot data pages (numbers,
// textures over a checkerboard, blobs, times, texts), the curves editor of a
// curve generator, and the value texts they use.
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "oxel/gl/render_target.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph_curve_holder.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/ui/graph_interface.h"
#include "oxel/string_utils.h"

namespace oxel::graph {

std::string float_to_fixed_string(float value, int decimals) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(decimals) << value;
  return out.str();
}

std::string vector_to_string(std::span<const float> components) {
  std::ostringstream out;
  bool first = true;
  for (const float c : components) {
    if (!first) out << ' ';
    first = false;
    const bool usable = !std::isnan(c) && std::fabs(c) <= std::numeric_limits<float>::max();
    out << (usable ? c : 0.0f);
  }
  return out.str();
}

namespace {

constexpr int unnamed_item = oglui::invalid_id;
constexpr int row_height = 20;
constexpr int table_min_width = 220;

// The module last shown in a curves editor, shared by every editor.
int& curve_module_shown() {
  static int id = -1;
  return id;
}

// The picture a slot without a texture shows.
const gl::texture_rectangle& empty_texture() {
  static const gl::texture_rectangle none;
  return none;
}

oglui::widget* table_row(int width, bool shaded) {
  auto* row = new oglui::widget("", unnamed_item, true, false, true);
  row->set_layout_mode(1);
  row->set_margin(0);
  row->set_spacing(0);
  row->set_size(width, row_height);
  if (shaded) {
    const oglui::color4 grey(0.4, 0.4, 0.4, 1.0);
    row->set_force_draw_background(true);
    row->set_colors(grey, grey);
  }
  return row;
}

void add_cell(oglui::widget* row, const std::string& text, int width) {
  auto* cell = new oglui::label(text, unnamed_item);
  cell->set_editable(false);
  cell->set_size(width, row_height);
  row->add_item(cell);
}

// The child of that id and type in the container, made by `make` (after
// emptying the container) when missing.
template <typename T, typename Make>
T* find_or_make(oglui::container* holder, int id, int type, Make make) {
  if (auto* found = dynamic_cast<T*>(holder->find_item(id, type))) return found;
  holder->delete_all_items(false);
  T* made = make();
  holder->add_item(made);
  return made;
}

oglui::widget* plain_table(oglui::container* page, int id) {
  return find_or_make<oglui::widget>(page, id, oglui::type_widget,
                                     [id] { return new oglui::widget("", id, true, false, true); });
}

}  // namespace

graph_module* graph_interface::get_previewed_module() {
  const graph* g = get_current_graph();
  if (g == nullptr) return nullptr;
  if (graph_module* m = g->find_module_by_id(preview_locked ? locked_module_id : previewed_module_id)) return m;
  previewed_module_id = -1;
  const std::vector<graph_module*> selected = g->get_selected_modules();
  return selected.size() == 1 ? selected.front() : nullptr;
}

void graph_interface::update_preview() {
  const graph* g = get_current_graph();
  auto* choice = dynamic_cast<oglui::combo*>(find_item(preview_module_offset, oglui::type_combo));
  if (choice != nullptr && g != nullptr) {
    choice->clear();
    for (const graph_module* m : g->get_modules()) choice->add_item(oglui::combo_item(m->get_module_name(), m->get_module_id()));
    const std::vector<graph_module*> selected = g->get_selected_modules();
    if (preview_follows_selection && !preview_locked && !selected.empty())
      previewed_module_id = selected.front()->get_module_id();
    choice->set_selected_by_id(preview_locked ? locked_module_id : previewed_module_id);
  }
  auto* area = oglui::as_container(find_item(preview_area_offset, oglui::type_widget));
  if (area == nullptr || !area->is_displayed()) return;
  const oglui::item* mode = find_item(preview_mode_offset, oglui::type_combo);
  if (mode != nullptr && choice != nullptr)
    area->set_min_size(mode->get_width() + choice->get_width() + 5, 160);
  if (preview_mode != last_preview_mode) {
    last_preview_mode = preview_mode;
    area->delete_all_items(false);
  }
  const int w = area->get_width();
  const int h = area->get_height();
  switch (preview_mode) {
    case 0:
    case 1: show_slot_data(area, w, h); break;
    case 2: show_3d_preview(area, w, h); break;
    case 3: show_curve_editor(area, w, h); break;
    default: break;
  }
}

void graph_interface::show_slot_data(oglui::container* area, int width, int height) {
  if (area == nullptr) return;
  const int base = get_oglui_base_id();
  auto* tabs = find_or_make<oglui::tab_widget>(area, base + slot_tabs_offset, oglui::type_tab_widget, [base] {
    auto* made = new oglui::tab_widget("", base + slot_tabs_offset, true, false, true);
    made->set_minimize_button(false);
    return made;
  });
  tabs->set_size(width, height);
  graph_module* m = get_previewed_module();
  if (m == nullptr) {
    tabs->remove_all_tabs();
    return;
  }
  if (m->get_module_id() != data_view_module_id) {
    data_view_module_id = m->get_module_id();
    tabs->remove_all_tabs();
  }
  const std::vector<graph_slot>& slots = preview_mode == 0 ? m->input_slots : m->output_slots;
  const oglui::widget* bar = tabs->get_tab_bar();
  const int page_height = height - (bar != nullptr ? bar->get_height() : 0) - 20;
  int i = 0;
  for (const graph_slot& s : slots) {
    if (!s.visibility) continue;
    const std::string title = s.name + " " + s.label;
    if (tabs->get_tab(i) == nullptr) tabs->add_new_tab(title);
    oglui::container* page = tabs->get_tab(i);
    if (page->get_label() != title) {
      page->set_label(title);
      tabs->update_tab_bar();
    }
    if (page == tabs->get_current_tab()) {
      switch (s.data_type) {
        case graph_data_type::numeric: show_numeric_data(s, page, width, page_height); break;
        case graph_data_type::texture: show_texture_data(s, page, width, page_height); break;
        case graph_data_type::blobs: show_blobs_data(s, page, width, page_height); break;
        case graph_data_type::time: show_time_data(s, page, width, page_height); break;
        case graph_data_type::string: show_string_data(s, page, width, page_height); break;
        default: break;
      }
    }
    ++i;
  }
  while (tabs->get_tab_count() > i) tabs->remove_tab(tabs->get_tab_count() - 1);
}

void graph_interface::show_numeric_data(const graph_slot& slot, oglui::container* page, int width, int height) {
  if (page == nullptr) return;
  oglui::widget* table = plain_table(page, get_oglui_base_id() + numeric_table_offset);
  table->delete_all_items(false);
  table->set_min_size(table_min_width, table->get_min_size().y());
  table->set_size(width, height);
  if (!slot.value) return;
  oglui::widget* header = table_row(width, true);
  add_cell(header, "[Idx]", 40);
  add_cell(header, "Value", 180);
  table->add_item(header);
  const std::vector<float> numbers = get_slot_numbers(&slot);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    oglui::widget* row = table_row(width, k % 2 == 1);
    add_cell(row, "[ " + std::to_string(k) + " ]", 40);
    add_cell(row, float_to_fixed_string(numbers[k], 6), 180);
    table->add_item(row);
  }
}

void graph_interface::show_blobs_data(const graph_slot& slot, oglui::container* page, int width, int height) {
  if (page == nullptr) return;
  oglui::widget* table = plain_table(page, get_oglui_base_id() + blob_table_offset);
  table->delete_all_items(false);
  table->set_min_size(table_min_width, table->get_min_size().y());
  table->set_size(width, height);
  if (!slot.value) return;
  oglui::widget* header = table_row(width - 20, true);
  for (const char* text : {"[Id]", "Pos X", "Pos Y", "Pos Z"}) add_cell(header, text, 40);
  table->add_item(header);
  const std::vector<vision::light_tracker> blobs = graph_module::get_slot_blobs(&slot);
  for (std::size_t k = 0; k < blobs.size(); ++k) {
    oglui::widget* row = table_row(width - 20, k % 2 == 1);
    add_cell(row, "[ " + std::to_string(blobs[k].id) + " ]", 40);
    for (int c = 0; c < 3; ++c) add_cell(row, string_utils::to_fixed_string(blobs[k].pos[c], 2), 40);
    table->add_item(row);
  }
}

namespace {

constexpr int caption_width = 60;

// One grey row in the page's view: the caption, then a label with the
// value's text. The row is made once and its label rewritten after; without
// a value the view is left empty.
void show_text_value(oglui::container* page, int id, const char* caption, const std::string* value, int width,
                     int height) {
  if (page == nullptr) return;
  oglui::widget* view = plain_table(page, id);
  view->set_size(width, height);
  if (value == nullptr) {
    view->delete_all_items(false);
    return;
  }
  const int row_width = width - 20;
  auto* row = view->get_item_count() == 1 ? oglui::as_container(view->get_item_at_index(0)) : nullptr;
  if (row == nullptr || row->get_item_count() != 2 || row->get_item_at_index(0)->get_label() != caption) {
    view->delete_all_items(false);
    oglui::widget* made = table_row(row_width, true);
    add_cell(made, caption, caption_width);
    add_cell(made, *value, row_width - caption_width);
    view->add_item(made);
    return;
  }
  row->set_size(row_width, row_height);
  oglui::item* text = row->get_item_at_index(1);
  text->set_size(row_width - caption_width, row_height);
  if (text->get_label() != *value) text->set_label(*value);
}

}  // namespace

void graph_interface::show_time_data(const graph_slot& slot, oglui::container* page, int width, int height) {
  const auto* time = dynamic_cast<const graph_time_data*>(slot.value.get());
  const std::string text = time != nullptr ? time->time.to_string() : std::string();
  show_text_value(page, get_oglui_base_id() + time_view_offset, "Time", time != nullptr ? &text : nullptr, width,
                  height);
}

void graph_interface::show_string_data(const graph_slot& slot, oglui::container* page, int width, int height) {
  const auto* text = dynamic_cast<const graph_string_data*>(slot.value.get());
  show_text_value(page, get_oglui_base_id() + string_view_offset, "String", text != nullptr ? &text->string : nullptr,
                  width, height);
}

std::array<int, 2> fit_preview_size(int texture_width, int texture_height, int width, int height) {
  const float tw = static_cast<float>(texture_width);
  const float th = static_cast<float>(texture_height);
  int w = width;
  int h = height;
  if (texture_width >= texture_height) {
    h = static_cast<int>(th / tw * static_cast<float>(width));
    if (h > height) {
      h = height;
      w = static_cast<int>(tw / th * static_cast<float>(h));
    }
  } else {
    w = static_cast<int>(tw / th * static_cast<float>(height));
    if (w > width) {
      w = width;
      h = static_cast<int>(th / tw * static_cast<float>(w));
    }
  }
  return {w, h};
}

void graph_interface::show_texture_data(const graph_slot& slot, oglui::container* page, int width, int height) {
  if (page == nullptr) return;
  const int id = get_oglui_base_id() + texture_view_offset;
  auto* view = find_or_make<oglui::icon>(page, id, oglui::type_icon, [id, width, height] {
    auto* made = new oglui::icon("No Preview Available", id);
    made->set_size(width, height);
    return made;
  });
  view->set_size(width, height);
  const auto* picture = dynamic_cast<const graph_texture_data*>(slot.value.get());
  if (picture == nullptr) {
    view->set_texture(empty_texture(), true);
    return;
  }
  gl::texture_rectangle shown = picture->texture;
  // The texture records its internal format: the sized RGBA8 is as
  // transparent as GL_RGBA itself.
  const bool with_alpha = shown.get_format() == GL_RGBA || shown.get_format() == GL_RGBA8;
  if (with_alpha && checkerboard && shown.get_width() > 0 && shown.get_height() > 0) {
    const auto [w, h] = fit_preview_size(shown.get_width(), shown.get_height(), width, height);
    if (!checker_target) checker_target = std::make_unique<gl::render_target>();
    if (!checker_texture) checker_texture = std::make_unique<gl::texture_rectangle>();
    checker_texture->allocate(w, h, GL_RGB);
    gl::copy_texture(*checker_target, shown, *checker_texture, true);
    view->set_texture(*checker_texture, false);
  } else {
    view->set_texture(shown, false);
  }
}

void graph_interface::show_curve_editor(oglui::container* area, int width, int height) {
  if (area == nullptr) return;
  const int id = get_oglui_base_id() + curves_editor_offset;
  auto* editor = find_or_make<oglui::color_curves_editor_widget>(
      area, id, oglui::type_color_curves_editor, [id] { return new oglui::color_curves_editor_widget("Curves Editor", id); });
  editor->set_size(width, height - 30);
  const graph* g = get_current_graph();
  const std::vector<graph_module*> selected = g != nullptr ? g->get_selected_modules() : std::vector<graph_module*>{};
  graph_module* module = selected.size() == 1 && selected.front()->get_type() == curve_generator_type
                             ? selected.front()
                             : nullptr;
  auto* curve = dynamic_cast<graph_curve_holder*>(module);
  if (curve == nullptr) {
    editor->set_enabled(false);
    curve_module_shown() = -1;
    return;
  }
  editor->set_enabled(true);
  editor->set_string_id(module_string_id(*g, *module));
  if (module->get_module_id() != curve_module_shown() || curve->is_curve_changed()) {
    curve->clear_curve_changed();
    editor->set_curves(curve->get_curves());
  }
  editor->set_marker_position(curve->get_position());
  curve_module_shown() = module->get_module_id();
}

}  // namespace oxel::graph
