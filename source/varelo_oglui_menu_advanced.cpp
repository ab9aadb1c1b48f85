// The "Advanced Options" window: the global configuration's settings and
// numbered options, built from the configuration's panel model.
#include <algorithm>
#include <vector>

#include "header/varelo_oglui_menu.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"

namespace {

oxel::oglui::oglui_interface* toolkit() { return oxel::singleton<oxel::oglui::oglui_interface>::get_instance(); }

// The window's id is an offset from base_id, so the same base must be used to create and to find
// it. Gives null while the window is not registered.
oxel::oglui::container* advanced_window(int base_id) {
  for (oxel::oglui::container* c : toolkit()->get_top_containers())
    if (c->get_id() == base_id + oxel::config_singleton::oglui_widget) return c;
  return nullptr;
}

}  // namespace

void varelo_oglui_menu::create_advanced_options_window(int base_id) {
  oxel::config_singleton* config = oxel::singleton<oxel::config_singleton>::get_instance();
  // Runs before the check for an existing window, so a repeated call still rebuilds the panel
  // model but leaves the window alone. The items read below come from this model.
  config->build_oglui(base_id);
  if (advanced_window(base_id) != nullptr) return;
  auto* window = new oxel::oglui::widget(oxel::config_singleton::oglui_title,
                                         base_id + oxel::config_singleton::oglui_widget, false, true, false);
  window->set_layout_mode(0);
  // One width for the column: the items' own width, wider where an
  // option's name needs more (each toggle is as wide as its name when made).
  std::vector<oxel::oglui::item*> column;
  // Two passes are needed because the final width is known only when all toggles exist. If the
  // item width were 200 and the widest toggle 260, the second pass would give toggles and sliders
  // alike 260. Heights stay as they were.
  int width = oxel::config_singleton::oglui_item_width;
  for (const oxel::config_panel_item& entry : config->oglui_items()) {
    if (entry.kind == oxel::config_panel_item::toggle) {
      auto* option = new oxel::oglui::toggle(entry.label, entry.id, entry.value != 0.0);
      width = std::max(width, option->get_width());
      column.push_back(option);
    } else {
      column.push_back(new oxel::oglui::slider(entry.label, entry.id, entry.value, entry.minimum, entry.maximum));
    }
  }
  for (oxel::oglui::item* it : column) {
    it->set_size(width, it->get_height());
    window->add_item(it);
  }
  toolkit()->add_container(window);
}

void varelo_oglui_menu::update_advanced_options_window() {
  oxel::config_singleton* config = oxel::singleton<oxel::config_singleton>::get_instance();
  oxel::oglui::container* window = advanced_window(config->get_oglui_base_id());
  if (window == nullptr) return;
  for (const oxel::config_panel_item& entry : config->oglui_items()) {
    // Items are matched by id, not position. If none is found, both casts give null and the entry
    // is skipped.
    oxel::oglui::item* it = window->find_item(entry.id, 0);
    if (auto* option = dynamic_cast<oxel::oglui::toggle*>(it))
      option->set_value(entry.value != 0.0);
    else if (auto* value = dynamic_cast<oxel::oglui::slider*>(it))
      value->set_value(entry.value, true);
  }
}

// The configuration handles the event first. Only show_panel touches the window here, hiding it if
// it is shown and in front and raising it otherwise. False means that the id was not one of the
// configuration's; show_panel counts as handled even when there is no window.
bool varelo_oglui_menu::on_advanced_options_event(int item_id, bool bool_value, double double_value) {
  oxel::config_singleton* config = oxel::singleton<oxel::config_singleton>::get_instance();
  const oxel::config_panel_result result = config->oglui_callback(item_id, bool_value, double_value);
  if (result == oxel::config_panel_result::show_panel) {
    oxel::oglui::container* window = advanced_window(config->get_oglui_base_id());
    if (window != nullptr && window->is_visible() && toolkit()->get_top_container() == window)
      window->hide();
    else if (window != nullptr)
      window->show();
  }
  return result != oxel::config_panel_result::not_handled;
}
