// Mappings made from an item's contextual menu: the menu's mapping entries
// and the pairing of the item with a source's default event.
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"

namespace oxel::mapping {

void mapping_manager::build_mapping_menu(oglui::contextual_menu* menu, int clear_id, int create_id) const {
  if (menu == nullptr) return;
  menu->add_button(oglui::menu_button("Clear Mappings", clear_id));
  menu->add_separator();
  auto* create = new oglui::contextual_menu(std::string("Create in ") + global_preset_name, oglui::invalid_id);
  for (const mappable_object* object : objects_) {
    oglui::menu_button entry(object->get_name(), create_id);
    entry.set_string_id("0\n" + object->get_name());
    create->add_button(entry);
  }
  menu->insert_item(create);
}

bool mapping_manager::create_mapping(const oglui::event& e) {
  // The entry's string id: the preset id, then the source's name on the rest of the line.
  std::istringstream in(e.string_id);
  int preset = -1;
  if (!(in >> preset)) preset = -1;
  std::string device;
  std::getline(in >> std::ws, device);
  if (preset != 0) {
    log_warning.begin_message("mapping")
        << "mapping_manager::create_mapping() : failed to create mapping : invalid preset" << log_end;
    return false;
  }
  const mappable_object* source = find_mappable_object(device);
  oglui::item* target = nullptr;
  if (singleton<oglui::oglui_interface>::exists())
    target = singleton<oglui::oglui_interface>::get_instance()->get_item_by_string_id(e.caller_id,
                                                                                        e.caller_string_id, 0);
  if (source == nullptr || target == nullptr) {
    log_warning.begin_message("mapping")
        << "mapping_manager::create_mapping() : failed to create mapping : invalid event" << log_end;
    return false;
  }
  mapping_data mapping;
  mapping.external_device_type = device;
  mapping.local_event.name = target->get_label();
  mapping.local_event.id = target->get_id();
  mapping.local_event.string_id = target->get_string_id();
  mapping.local_event.item_type = target->get_type();
  mapping.local_event.event_type = e.event_type;
  // A source that follows clips makes mappings of clip items that follow their clip.
  mapping.dynamic = source->is_dynamic() && target->get_string_id().find("</cid>") != std::string::npos;
  oglui::event probe;
  probe.type = target->get_type();
  probe.id = target->get_id();
  probe.string_id = target->get_string_id();
  set_local_event_range(mapping.local_event, probe);
  mapping.external_event = source->get_default_external_event();
  if (has_equal_mapping(mapping)) return false;
  add_mapping(std::move(mapping));
  return true;
}

void mapping_manager::set_local_event_range(local_event_data& local, const oglui::event& e) const {
  if (e.type == oglui::type_toggle) {
    local.min_value = local.rescale_min = 0.0;
    local.max_value = local.rescale_max = 1.0;
    return;
  }
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::item* it = singleton<oglui::oglui_interface>::get_instance()->get_item_by_string_id(e.id, e.string_id, e.type);
  if (it == nullptr) return;
  switch (e.type) {
    case oglui::type_slider: {
      const auto* s = static_cast<const oglui::slider*>(it);
      local.min_value = local.rescale_min = s->get_min_value();
      local.max_value = local.rescale_max = s->get_max_value();
      break;
    }
    case oglui::type_slider_ltc: {
      const auto* s = static_cast<const oglui::slider_ltc*>(it);
      local.min_value = local.rescale_min = s->get_min_value();
      local.max_value = local.rescale_max = s->get_max_value();
      break;
    }
    case oglui::type_combo: {
      const auto* c = static_cast<const oglui::combo*>(it);
      const int n = c->get_item_count();
      local.min_value = local.rescale_min = 0.0;
      local.max_value = local.rescale_max = n;
      local.l_values.clear();
      for (int i = 0; i < n; ++i)
        if (const oglui::combo_item* entry = c->get_item(i)) local.l_values.push_back(entry->id);
      break;
    }
    case oglui::type_list:
      local.value = e.i_value;
      local.list_caller_id = e.caller_id;
      break;
    default:
      break;
  }
}

}  // namespace oxel::mapping
