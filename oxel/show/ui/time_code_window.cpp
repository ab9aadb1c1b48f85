// The "Time Code" window: the input list, the selected input's settings and
// the display of its code.
#include <algorithm>
#include <string>
#include <vector>

#include "oxel/audio/audio_device_manager.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/io/midi_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/timing/time.h"

namespace oxel::show {

namespace {

// Offsets from the window's id base. They share one number space with the offsets named elsewhere,
// such as add_offset and list_offset, so a new value must differ from all of them.
constexpr int preview_offset = 71;
constexpr int linear_box_offset = 74;
constexpr int midi_box_offset = 79;
constexpr int frequency_offset = 78;
constexpr int parameters_offset = 85;

// The value is the rate times 1000 and serves as the combo entry's id. It has to equal what an
// input stores in its fps, or the entry cannot be selected: 29.97 is 29970.
struct fps_entry {
  const char* text;
  int value;
};
constexpr fps_entry fps_entries[] = {{"23.976", 23976}, {"24", 24000}, {"25", 25000}, {"29.97", 29970},
                                     {"30", 30000},     {"50", 50000}, {"59.94", 59940}, {"60", 60000}};

// Asks exists() first, so callers get null to test when there is no toolkit.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// A box used for grouping only; its zero margin keeps nested boxes from adding to the window's
// margin of 8.
oglui::widget* inner(const std::string& name, int id = oglui::invalid_id) {
  auto* box = new oglui::widget(name, id, true, false, true);
  box->set_margin(0);
  return box;
}

// Hands back the same pointer with its own type, so an item can be made, sized and added in one
// expression, or kept for further calls as the FPS combo is.
template <typename T>
T* sized(T* it, int width) {
  it->set_size(width, it->get_height());
  return it;
}

// The code text of an offset in milliseconds, frames at the global rate.
std::string offset_text(std::int64_t offset_ms) {
  timing::time t;
  t.from_milliseconds(static_cast<double>(offset_ms));
  return t.to_string();
}

}  // namespace

void time_code_interface::build_oglui(int id_base) {
  // Both ids are stored before the toolkit test, so they are set even when no window can be built.
  // update_oglui finds items by item_id, which must stay the base the items were built with.
  ui_id_base = id_base;
  item_id = id_base;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  // The previous window goes first, as the new one uses the same ids and takes over the window
  // pointer.
  remove_window();
  auto* built = new oglui::widget("Time Code", id_base + window_offset, false, true, false);
  built->set_bar_height(18);
  built->set_margin(8);
  built->set_spacing(2);
  built->set_scroll_bar_size(18);
  built->set_min_size(350, 64);
  auto* preview = new oglui::widget_gl("Preview", id_base + preview_offset, true, false, true);
  preview->set_size(display_width, display_height);
  built->add_item(preview);

  oglui::widget* row = inner("row");
  row->set_layout_mode(1);
  oglui::widget* column = inner("column");
  // 160 wide, as tall as its button and list.
  column->set_min_size(160, 0);
  auto* add = new oglui::button("Add Time Code Parameters", id_base + add_offset);
  add->set_style(60);
  column->add_item(add);
  auto* inputs = new oglui::list("Time Code Parameters", id_base + list_offset, true, false, true);
  inputs->set_size(124, 230);
  inputs->set_editable(true);
  column->add_item(inputs);
  row->add_item(column);

  auto* parameters = new oglui::widget("Parameters", id_base + parameters_offset, true, true, true);
  // The values given to the items from here on are only starting values; update_oglui replaces
  // them with those of the selected input.
  parameters->add_item(sized(new oglui::toggle("Enable", id_base + enable_offset, true), 160));
  auto* fps = sized(new oglui::combo("FPS", id_base + fps_offset), 80);
  for (const fps_entry& e : fps_entries) fps->add_item(oglui::combo_item(e.text, e.value));
  fps->set_selected_by_id(29970);
  parameters->add_item(fps);
  // Plus and minus are two toggles for one choice, the input's offset_op: 0 is plus, 1 is minus.
  // Plus starts on, so minus starts off.
  auto* plus = new oglui::toggle("", id_base + offset_add_offset, true);
  plus->set_size(16, 16);
  plus->set_style(60);
  parameters->add_item(plus);
  auto* minus = new oglui::toggle("", id_base + offset_subtract_offset, false);
  minus->set_size(16, 16);
  minus->set_style(102);
  parameters->add_item(minus);
  auto* offset = sized(new oglui::label("00:00:00:00", id_base + offset_text_offset), 80);
  offset->set_editable(true);
  offset->set_text_mode(5);
  offset->set_style(15);
  parameters->add_item(offset);
  // Also one choice shown as separate toggles: Linear, Midi and OS Clock stand for the input's
  // modes 0, 1 and 2. Linear is the one that starts on.
  const struct {
    int offset;
    const char* label;
    const char* tooltip;
  } modes[] = {{linear_offset, "Linear", "Decode time code coming from an analog audio source"},
               {midi_offset, "Midi", "Obtain time code from a capable MIDI device"},
               {os_clock_offset, "OS Clock", "Derive time code from the system clock"}};
  for (const auto& m : modes) {
    // 53 wide, or as wide as its name where the face draws it wider.
    auto* t = new oglui::toggle(m.label, id_base + m.offset, m.offset == linear_offset);
    sized(t, std::max(53, t->get_width()));
    t->set_tooltip(m.tooltip);
    parameters->add_item(t);
  }
  // Holds the settings of both device modes side by side; visibility decides which is seen. OS
  // Clock has no box, so mode 2 hides both.
  oglui::widget* boxes = inner("boxes");
  oglui::widget* linear = inner("Linear Time Code Params", id_base + linear_box_offset);
  linear->add_item(new oglui::label("Audio Device :", oglui::invalid_id));
  linear->add_item(sized(new oglui::combo("Audio Devices", id_base + device_offset), 160));
  linear->add_item(new oglui::label("Audio Channel :", oglui::invalid_id));
  linear->add_item(sized(new oglui::combo("Channels", id_base + channel_offset), 160));
  linear->add_item(sized(new oglui::slider("Samples", id_base + samples_offset, 4096.0, 32.0, 48000.0), 160));
  linear->add_item(new oglui::label("Frequency (average) :", oglui::invalid_id));
  linear->add_item(sized(new oglui::label("0", id_base + frequency_offset), 160));
  boxes->add_item(linear);
  oglui::widget* midi = inner("Midi Time Code Params", id_base + midi_box_offset);
  midi->add_item(new oglui::label("Midi Device :", oglui::invalid_id));
  midi->add_item(sized(new oglui::combo("Midi Devices", id_base + midi_device_offset), 160));
  // Matches the Linear toggle that starts on.
  midi->set_visible(false);
  boxes->add_item(midi);
  parameters->add_item(boxes);
  row->add_item(parameters);
  built->add_item(row);
  built->set_toggled_items(true, {row});

  ui->add_container(built);
  window = built;
  const bit_field<std::uint32_t> mask(2u);
  // Two key codes, 187 and 107, name the same target, the id of the add button, so either key asks
  // for a new input.
  ui->add_key_shortcut(id_base + window_offset, oglui::key_shortcut("Create a New Time Code", "Time Code", 187, true,
                                                                   false, false, id_base + add_offset, mask, false));
  ui->add_key_shortcut(id_base + window_offset, oglui::key_shortcut("Create a New Time Code", "Time Code", 107, true,
                                                                   false, false, id_base + add_offset, mask, false));
  ui->add_key_shortcut(id_base + window_offset, oglui::key_shortcut("Toggle View", "Time Code", 86, false, false,
                                                                   false, id_base + toggle_view_offset, mask, false));
}

// Looks for the window by pointer among the toolkit's top containers, so one that the toolkit no
// longer lists is not removed a second time.
void time_code_interface::remove_window() {
  if (window == nullptr) return;
  if (oglui::oglui_interface* ui = toolkit()) {
    for (oglui::container* top : ui->get_top_containers())
      if (top == window) {
        ui->remove_container(top, true);
        // Leaves the loop at once, since the removal changes the containers being walked.
        break;
      }
  }
  // Cleared even without a toolkit, so that update_oglui stops early instead of using an old
  // pointer.
  window = nullptr;
}

// Copies the show's data into the widgets: first the selected input's settings, then the input
// list, then the ids. The inputs themselves are not changed here, but selected_id may be.
void time_code_interface::update_oglui() {
  // Counts calls, including those that return below because the window is missing or hidden.
  ++panel_refreshes;
  auto* top = dynamic_cast<oglui::container*>(window);
  if (top == nullptr || data_ == nullptr || !top->is_visible()) return;
  // Each result is tested or cast before use, so an item that is not in the window is skipped.
  const auto find = [&](int offset) { return top->find_item(item_id + offset, oglui::type_any); };
  const auto set_toggle = [&](int offset, bool on) {
    if (auto* t = dynamic_cast<oglui::toggle*>(find(offset))) t->set_value(on);
  };
  // Null when selected_id names no input; then only the panel's title is reset and the other
  // settings keep what they showed.
  time_code_parameters* input = data_->time_codes.find_time_code(selected_id);
  oglui::item* parameters = find(parameters_offset);
  if (input != nullptr) {
    set_toggle(enable_offset, input->enable);
    if (auto* fps = dynamic_cast<oglui::combo*>(find(fps_offset))) fps->set_selected_by_id(input->fps);
    set_toggle(offset_add_offset, input->offset_op == 0);
    set_toggle(offset_subtract_offset, input->offset_op == 1);
    if (oglui::item* offset = find(offset_text_offset)) offset->set_label(offset_text(input->offset));
    set_toggle(linear_offset, input->mode == 0);
    set_toggle(midi_offset, input->mode == 1);
    set_toggle(os_clock_offset, input->mode == 2);
    if (oglui::item* linear = find(linear_box_offset)) linear->set_visible(input->mode == 0);
    if (oglui::item* midi = find(midi_box_offset)) midi->set_visible(input->mode == 1);
    // Devices are listed only for the mode that shows them, and afresh at each refresh, so the
    // combos follow the devices present.
    if (input->mode == 0) {
      audio::audio_device_manager* audio = singleton<audio::audio_device_manager>::exists()
                                               ? singleton<audio::audio_device_manager>::get_instance()
                                               : nullptr;
      const std::vector<audio::audio_device_manager::device_description> devices =
          audio != nullptr ? audio->get_devices() : std::vector<audio::audio_device_manager::device_description>{};
      if (auto* list = dynamic_cast<oglui::combo*>(find(device_offset))) {
        list->clear();
        for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
          const io::io_device_info& info = devices[static_cast<std::size_t>(i)].info;
          // Numbers shown start at 1 while entry ids start at 0, as input->device does: the first
          // device, model "Card" with id "Line", reads "1- Card - Line" and has id 0.
          std::string text = std::to_string(i + 1) + "- " + info.model_name;
          if (!info.id.empty() && info.id != "Master Volume") text += " - " + info.id;
          list->add_item(oglui::combo_item(text, i));
        }
        list->set_selected_by_id(input->device);
      }
      if (auto* channels = dynamic_cast<oglui::combo*>(find(channel_offset))) {
        channels->clear();
        // A negative device means none is chosen, which leaves the channel combo empty. With 2
        // channels the entries are "Channel 1" with id 0 and "Channel 2" with id 1.
        const int count = audio != nullptr && input->device >= 0 ? audio->get_channel_count(input->device) : 0;
        for (int n = 0; n < count; ++n) channels->add_item(oglui::combo_item("Channel " + std::to_string(n + 1), n));
        channels->set_selected_by_id(input->channel);
      }
      if (auto* samples = dynamic_cast<oglui::slider*>(find(samples_offset)))
        samples->set_value(static_cast<double>(input->samples), false);
    }
    if (input->mode == 1) {
      if (auto* list = dynamic_cast<oglui::combo*>(find(midi_device_offset))) {
        list->clear();
        const std::vector<io::io_device*> devices = singleton<io::midi_interface>::get_instance()->get_input_devices();
        // A null device is left out but still uses up its number, so ids remain places in the
        // device list. If the second of three is null, the entries are "1- " with id 0 and "3- "
        // with id 2.
        for (int i = 0; i < static_cast<int>(devices.size()); ++i)
          if (const io::io_device* device = devices[static_cast<std::size_t>(i)])
            list->add_item(oglui::combo_item(std::to_string(i + 1) + "- " + device->get_model_name(), i));
        list->set_selected_by_id(input->midi);
      }
    }
    if (parameters != nullptr) parameters->set_label(input->name);
  } else if (parameters != nullptr) {
    parameters->set_label("Parameters");
  }

  if (auto* list = dynamic_cast<oglui::list*>(find(list_offset))) {
    const auto& inputs = data_->time_codes.time_codes;
    // With an equal count the rows are reused. Both label and id are written again, so a rename,
    // or one input replaced by another, still shows correctly.
    if (list->get_row_count() == static_cast<int>(inputs.size())) {
      int i = 0;
      for (const auto& [id, entry] : inputs) {
        // The index advances even when a row is missing, which keeps rows and inputs in step.
        if (oglui::list_item* row = list->get_list_item(i++)) {
          row->set_label(entry != nullptr ? entry->name : "");
          row->set_custom_id(id);
        }
      }
    } else {
      list->clear();
      for (const auto& [id, entry] : inputs) list->add_item(new oglui::list_item(entry != nullptr ? entry->name : "", id));
    }
    // Selected by id rather than by row, because rows shift when an input is added or removed.
    list->select_item_by_custom_id(selected_id);
    // When the selected input is gone, the first row takes over and its id is read back into
    // selected_id. An empty list leaves selected_id as it was.
    if (list->get_selected_index() < 0 && list->get_row_count() > 0) list->select_item(0);
    if (oglui::list_item* row = list->get_selected_list_item()) selected_id = row->get_custom_id();
  }
  // Comes last because selected_id may have just changed; the window's items then carry the id of
  // the input that is selected now.
  top->set_string_id_recursive(std::to_string(selected_id), true, true);
}

}  // namespace oxel::show
