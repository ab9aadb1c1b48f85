// What the items of the fixture manager's panel do. The node hands the
// events over under its fixture lock.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"

namespace oxel::io::dmx {

namespace {

// The leading decimal number of a string id ("7" and "7 2 -1" both give 7);
// none for an empty or non-numeric text.
std::optional<std::int32_t> leading_number(const std::string& text) {
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

bool artnet_fixture_manager::on_oglui_event(const oglui::event& e) {
  if (!OXEL_ASSERT(oglui_base_id_ != oglui::invalid_id)) return false;
  const int offset = e.id - oglui_base_id_;
  if (offset >= first_fixture_control && offset <= last_fixture_control) {
    route_fixture_event(e);
    return true;
  }
  // "Edit Fixtures..." and the "Custom Fixtures" window.
  if (offset >= edit_fixtures_button && offset <= last_editor_item) {
    on_template_editor_event(e);
    return true;
  }
  switch (offset) {
    case add_fixture_button: {
      oglui::container* panel = find_panel();
      auto* types = oglui::find_typed_item<oglui::combo>(panel, oglui_base_id_ + fixture_type_combo, oglui::type_combo);
      // Without a chosen entry the combo's id would read as the Blizzard's code.
      if (types == nullptr || types->get_selected_index() < 0) return false;
      create_fixture_by_code(types->get_selected_id(), "", true);
      return true;
    }
    case save_mode_combo: save_mode = e.i_value; return true;
    case add_preset_button:
      add_preset();
      if (!e.network_event)
        if (auto* rows = oglui::find_typed_item<oglui::list>(find_panel(), oglui_base_id_ + presets_list,
                                                              oglui::type_list))
          rows->edit_selected_item();
      return true;
    case save_preset_button: save_current_preset(); return true;
    case delete_preset_item: delete_current_preset(); return true;
    case presets_list:
      switch (e.event_type) {
        case oglui::event_type::selection_changed: select_preset(e.i_value); return true;
        case oglui::event_type::rename:
          select_preset(e.i_value);
          if (fixture_preset* chosen = get_current_preset()) chosen->name = e.s_value;
          return true;
        case oglui::event_type::button_pressed: delete_preset(e.i_value); return true;
        default: return false;
      }
    case recall_preset_item:
      if (const std::optional<std::int32_t> index = leading_number(e.string_id)) {
        select_preset(*index);
        return true;
      }
      return false;
    case fixture_window: {
      const std::optional<std::int32_t> fixture_id = leading_number(e.string_id);
      if (!fixture_id) return false;
      if (e.event_type == oglui::event_type::rename) {
        rename_fixture(*fixture_id, e.s_value);
        return true;
      }
      if (e.event_type == oglui::event_type::close) {
        remove_fixture(*fixture_id);
        return true;
      }
      return false;
    }
    default: return false;
  }
}

void artnet_fixture_manager::route_fixture_event(const oglui::event& e) {
  const std::optional<std::int32_t> fixture_id = leading_number(e.string_id);
  if (!fixture_id) return;
  artnet_fixture* live = find_fixture(*fixture_id);
  if (live == nullptr) return;
  // Every fixture window has the same id: the fixtures' shared panel base.
  const int window_id = oglui_base_id_ + fixture_window;
  artnet_fixture::oglui_base_id_ = window_id;
  live->on_oglui_event(e);
  // Auto-save applies the same event to the preset copies instead of
  // copying the whole list.
  if (save_mode == 1) {
    if (fixture_preset* current = get_current_preset())
      if (artnet_fixture* copy = current->find_fixture(*fixture_id)) {
        artnet_fixture::oglui_base_id_ = window_id;
        copy->on_oglui_event(e);
      }
  } else if (save_mode == 2) {
    for (fixture_preset& preset : presets)
      if (artnet_fixture* copy = preset.find_fixture(*fixture_id)) {
        artnet_fixture::oglui_base_id_ = window_id;
        copy->on_oglui_event(e);
      }
  }
}

}  // namespace oxel::io::dmx
