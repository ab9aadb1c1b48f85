// The time-code panel's events: adding, removing, selecting and renaming
// inputs, and the settings of one input.
#include <cmath>
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/timing/time.h"

namespace oxel::show {

namespace {

// Applies the time-code panel's events to the show's inputs. Events of the panel itself (add,
// change view, list) are dealt with first and need no input named; the rest are settings, whose
// string id must hold the id of an existing input. Each handled event ends in update_oglui, so the
// controls follow the changed data, and returns true. False leaves the event to others.
constexpr int panel_not_built = -999999999;

// The input whose id the text holds as a whole integer, or null.
time_code_parameters* input_of(const show_data& data, const std::string& text) {
  if (text.empty()) return nullptr;
  std::size_t used = 0;
  int id = 0;
  try {
    // stoi throws on text without a number and on one too large for an int; both count as no
    // input. It also stops quietly at the first character that is not a digit, so "12a" yields 12
    // with used = 2, and the length comparison below rejects it.
    id = std::stoi(text, &used);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (used != text.size()) return nullptr;
  return data.time_codes.find_time_code(id);
}

}  // namespace

bool time_code_interface::oglui_callback(oglui::event& e) {
  // Until the panel is built, item_id is no real base and the offsets computed from it would mean
  // nothing.
  if (item_id == panel_not_built || data_ == nullptr) return false;
  const int offset = e.id - item_id;
  if (offset == add_offset) {
    add_time_code_parameters();
    update_oglui();
    // Name editing opens only where the user pressed the button; an add that arrives over the
    // network must not start an edit here. The list is refreshed before this, so that the edit can
    // act on the new row.
    if (!e.network_event) {
      ++rename_starts;
      oglui::oglui_interface* ui =
          singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
      if (auto* list = ui != nullptr ? dynamic_cast<oglui::list*>(ui->get_item(item_id + list_offset, oglui::type_any))
                                     : nullptr)
        list->edit_selected_item();
    }
    return true;
  }
  if (offset == toggle_view_offset) {
    compact_view = !compact_view;
    if (auto* top = dynamic_cast<oglui::container*>(window)) top->toggle_toggled_items();
    update_oglui();
    return true;
  }
  if (offset == list_offset) {
    if (e.event_type == oglui::event_type::button_pressed) {
      // For list events the input's id comes in caller_id, not in string_id. The follow-up call
      // comes after the removal because that may have taken the last input.
      remove_time_code_parameters(e.caller_id);
      keep_a_time_code_input();
    } else if (e.event_type == oglui::event_type::selection_changed) {
      selected_id = e.caller_id;
    } else if (e.event_type == oglui::event_type::rename) {
      if (time_code_parameters* input = data_->time_codes.find_time_code(e.caller_id)) input->name = e.s_value;
    }
    update_oglui();
    return true;
  }
  time_code_parameters* input = input_of(*data_, e.string_id);
  if (input == nullptr) return false;
  switch (offset) {
    case linear_offset:
      input->mode = 0;
      break;
    case midi_offset:
      input->mode = 1;
      break;
    case os_clock_offset:
      input->mode = 2;
      break;
    case device_offset:
      input->device = e.i_value;
      break;
    case midi_device_offset:
      input->midi = e.i_value;
      break;
    case channel_offset:
      input->channel = e.i_value;
      break;
    case samples_offset:
      // Converting a double outside the int range is undefined behaviour, so NaN, infinities and
      // values of magnitude 2147483647 or more are ignored and the old count stays. Accepted
      // values lose their fraction: 480.7 becomes 480.
      if (std::isfinite(e.d_value) && std::fabs(e.d_value) < 2147483647.0) input->samples = static_cast<int>(e.d_value);
      break;
    case enable_offset:
      input->enable = e.b_value;
      break;
    case fps_offset:
      input->fps = e.i_value;
      break;
    case offset_add_offset:
      input->offset_op = 0;
      break;
    case offset_subtract_offset:
      input->offset_op = 1;
      break;
    case offset_text_offset: {
      // Only a plain code: a leading sign would read as a shift of the field.
      timing::time parsed;
      // Text that fails to parse keeps the old offset, but the event is still handled, and the
      // refresh below runs as for a valid entry. The offset is stored in milliseconds.
      if (!e.s_value.empty() && e.s_value[0] != '+' && e.s_value[0] != '-' && timing::time::parse(e.s_value, parsed))
        input->offset = parsed.get_milliseconds();
      break;
    }
    default:
      return false;
  }
  update_oglui();
  return true;
}

}  // namespace oxel::show
