// The FX Graph window's "Nodes" panel: the module catalogue as lists, a
// search field that narrows them, and a double click that adds a module.
#include "oxel/show/ui/fx_graph_add_node_panel.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::show::add_node_panel {

namespace {

constexpr int anonymous = oglui::invalid_id;
constexpr int panel_width = 200;
constexpr int row_height = 16;
constexpr int effect_module_type = 86;
constexpr int plugin_module_type = 1119;
// Where added modules appear in the editor's view, each a step below the last.
constexpr int first_module_x = 40;
constexpr int module_step = 30;
// The lists scroll beyond this height.
constexpr int max_list_height = 320;

oglui::oglui_interface* toolkit_or_null() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

oglui::widget* find_widget(int id) {
  oglui::oglui_interface* ui = toolkit_or_null();
  return ui != nullptr ? dynamic_cast<oglui::widget*>(ui->get_item(id, oglui::type_widget)) : nullptr;
}

// The module of the entry, in the graph the window shows; its name is the
// type's display name, numbered by the graph, or the effect's or plug-in's
// name for the types made from one.
bool add_module(int type_id, const std::string& text) {
  graph::graph_manager& manager = *singleton<graph::graph_manager>::get_instance();
  graph::graph* shown = manager.get_selected_graph();
  if (shown == nullptr) return false;
  const bool named = type_id == effect_module_type || type_id == plugin_module_type;
  const auto count = static_cast<int>(shown->get_modules().size());
  graph::graph_module* added = graph::graph_manager::create_graph_module(*shown, type_id, named ? text : "");
  if (added == nullptr) return false;
  added->set_position(first_module_x, first_module_x + module_step * count);
  return true;
}

// The panel's events: a search narrows the lists, a double click adds.
struct node_events {
  fx_graph_interface* panel;
  bool operator()(oglui::event& e) const {
    const int base = panel->get_editor_id_base();
    if (e.id == base + search_offset) {
      if (!e.network_event) update(*panel, e.s_value);
      return true;
    }
    if (e.id != base + list_offset) return false;
    if (e.event_type == oglui::event_type::mouse_double_click && !e.network_event && add_module(e.caller_id, e.s_value))
      ++panel->panel_refreshes;
    return true;
  }
};

}  // namespace

std::vector<std::pair<std::string, std::vector<graph::module_catalogue_entry>>> filter_catalogue(
    const graph::module_catalogue& catalogue, const std::string& filter) {
  const std::string wanted = string_utils::to_lower(filter);
  std::vector<std::pair<std::string, std::vector<graph::module_catalogue_entry>>> shown;
  for (const auto& [category, entries] : catalogue) {
    std::vector<graph::module_catalogue_entry> kept;
    for (const graph::module_catalogue_entry& e : entries)
      if (string_utils::to_lower(e.text).find(wanted) != std::string::npos) kept.push_back(e);
    if (!kept.empty()) shown.emplace_back(category, std::move(kept));
  }
  // The particle modules come after every graph module category.
  std::stable_partition(shown.begin(), shown.end(), [](const auto& c) { return c.first != "Particle"; });
  return shown;
}

namespace {

void fill(oglui::widget* area, int base, const std::string& filter) {
  area->remove_items(area->get_items(), true);
  for (const auto& [category, entries] : filter_catalogue(graph::get_module_catalogue(), filter)) {
    auto* caption = new oglui::label(category, anonymous);
    area->add_item(caption);
    auto* rows = new oglui::list("", base + list_offset, true, false, true);
    rows->set_items_size(panel_width, row_height);
    rows->set_min_size(8 + panel_width, row_height);
    rows->set_selection_mode(1);
    for (const graph::module_catalogue_entry& e : entries) rows->add_item(new oglui::list_item(e.text, e.type_id));
    area->add_item(rows);
  }
}

}  // namespace

void update(const fx_graph_interface& panel, const std::string& filter) {
  const int base = panel.get_editor_id_base();
  if (oglui::widget* area = find_widget(base + list_area_offset)) fill(area, base, filter);
}

void install(fx_graph_interface& panel, oglui::container* window) {
  if (window == nullptr) return;
  const int base = panel.get_editor_id_base();
  auto* nodes = new oglui::widget("Nodes", base + panel_offset, true, true, true);
  nodes->set_margin(8);
  nodes->set_spacing(2);
  nodes->set_min_size(8 + panel_width, nodes->get_min_size().y());
  auto* search = new oglui::label("", base + search_offset);
  search->set_text_mode(1);
  search->set_editable(true);
  search->set_style(15);
  search->set_text_colors(oglui::color4(0.0, 0.0, 0.0, 1.0));
  search->set_size(panel_width, row_height);
  nodes->add_item(search);
  nodes->add_item(new oglui::line(panel_width, 8, 1.0f, false, anonymous));
  auto* area = new oglui::widget("Nodes", base + list_area_offset, true, false, true);
  area->set_margin(0);
  area->set_spacing(2);
  area->set_scroll_bars(false, true);
  area->set_max_size(24 + panel_width, max_list_height);
  nodes->add_item(area);
  window->add_item(nodes);
  fill(area, base, "");

  // One handler per window, kept when the window is built again.
  for (const auto& handler : panel.graph_event_handlers)
    if (handler.target<node_events>() != nullptr) return;
  for (auto& handler : panel.graph_event_handlers)
    if (!handler) {
      handler = node_events{&panel};
      return;
    }
}

}  // namespace oxel::show::add_node_panel
