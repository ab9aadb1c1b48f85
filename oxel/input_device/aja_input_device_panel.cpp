// The controls of a capture board's logical input in the Input Devices page:
// restart, the board's link class, which logical input the device takes, the
// reference, format detection and the capture options.
#include <algorithm>
#include <array>
#include <utility>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/input_device/aja_input_device.h"
#include "oxel/singleton.h"
#include "oxel/video/video_format_names.h"

namespace oxel::input_device {

namespace aja_panel {

// Offsets of the panel's widgets from the base id given to build_ui; on_ui_event subtracts the
// base again to find the widget. With a base of 1000, the input class combo is 1003 and its event
// comes back as item 3. The offsets 4 to 103 are one range for the format combo, leaving room for
// logical input indices 0 to 99, so a new control must take an offset outside it.
enum : int {
  restart_device = 1,
  detect_input_signal = 2,
  input_class = 3,
  first_input_format = 4,  // + the logical input's index
  last_input_format = 103,
  input_selection = 105,
  input_formats = 107,
  sample_interleave = 108,
  rgb_input = 109,
  deinterlace_method = 110,
  prefer_psf = 111,
  low_latency = 112,
  reference_selection = 113,
};

// The position in this array is both the combo's item id and the number stored as the method, so
// reordering the names would change what a stored number selects.
constexpr std::array<const char*, 4> deinterlace_methods = {"Deinterlacing - None", "Blending",
                                                            "Field Extension - Upper First",
                                                            "Field Extension - Lower First"};
// The reference ids of the board's inputs 1 to 8 (a further input: 3).
constexpr std::array<int, 8> input_references = {1, 2, 6, 7, 8, 9, 10, 11};
// Negative, so that on_ui_event can tell the placeholder entry from a logical input, whose index
// starts at 0.
constexpr int select_input = -1;

// Gives null while the interface singleton does not exist; callers test for that before they look
// up widgets.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

oglui::line* separator() { return new oglui::line("", oglui::invalid_id); }

oglui::toggle* toggle(const char* label, int id, bool value, const char* tooltip) {
  auto* item = new oglui::toggle(label, id, value);
  item->set_tooltip(tooltip);
  return item;
}

}  // namespace aja_panel

// Link class 2 stands for quad link throughout the panel. Both conditions must hold: a board with
// two SDI inputs is refused before its formats are looked at, and one with eight still needs a
// supported format that fits class 2.
bool aja_input_device::board_supports_quad_link() const {
  if (get_sdi_input_count() < 4) return false;
  // A board that lists a four-link format takes quad links.
  return std::any_of(supported_formats_.begin(), supported_formats_.end(),
                     [&](int id) { return format_fits_link_class(format_table_, 2, id); });
}

// Builds the panel in a given container and remembers the container's id and the base id. A null
// parent means build again in the same place: the container is then looked up by the remembered
// id, and nothing happens if it was never set or no longer resolves to a container.
void aja_input_device::build_ui(oglui::container* parent, int base_id) {
  if (!aja_hardware_valid()) return;
  std::lock_guard lock(aja_mutex_);
  if (parent != nullptr) {
    panel_container_id_ = parent->get_id();
    menu_base_id_ = base_id;
  } else {
    oglui::oglui_interface* ui = aja_panel::toolkit();
    if (ui == nullptr || panel_container_id_ == oglui::invalid_id) return;
    parent = dynamic_cast<oglui::container*>(ui->get_item(panel_container_id_, oglui::type_widget));
    if (parent == nullptr) return;
  }
  // Read after the branch above, so a rebuild with a null parent uses the base id of the earlier
  // build and ignores the argument.
  const int b = menu_base_id_;
  parent->delete_all_items(false);
  parent->add_item(new oglui::label("Device controls", oglui::invalid_id));
  parent->add_item(new oglui::button("Restart device", b + aja_panel::restart_device));
  auto* multi_format = aja_panel::toggle("MultiFormat", oglui::invalid_id, is_multi_format(),
                                         "If enabled, each device channel can handle a different video format. The "
                                         "signal clocks must be compatible (e.g. 29.97 & 59.94) ");
  // Display only: the toggle is disabled and carries the invalid id, and on_ui_event has no case
  // for it.
  multi_format->set_enabled(false);
  parent->add_item(multi_format);
  parent->add_item(aja_panel::separator());
  auto* classes = new oglui::combo("Input class", b + aja_panel::input_class);
  classes->add_item(oglui::combo_item("Single link (SMPTE 424M)", 0));
  if (board_supports_quad_link()) classes->add_item(oglui::combo_item("Quad link (4 x SMPTE 424M)", 2));
  classes->set_selected_by_id(get_link_class());
  // With two or more devices on the board the class is locked here; on_ui_event still applies its
  // own test before changing it.
  classes->set_enabled(get_board_device_count() < 2);
  parent->add_item(classes);
  // Added empty, like the reference combo below; refill_panel puts in the entries.
  parent->add_item(new oglui::combo("Input selection", b + aja_panel::input_selection));
  parent->add_item(new oglui::label("Select reference", oglui::invalid_id));
  auto* references = new oglui::combo("Reference selection", b + aja_panel::reference_selection);
  references->set_tooltip(
      "Select reference source.\n"
      "Freerun: use internal oscillator\n"
      "External (certain boards only): use a valid analog or tri-level signal\n"
      "InputN: sync will be recovered from the signal on input N");
  parent->add_item(references);
  parent->add_item(aja_panel::separator());
  parent->add_item(new oglui::label("Input settings", oglui::invalid_id));
  parent->add_item(aja_panel::toggle("Detect Input Signal", b + aja_panel::detect_input_signal, detect_input_format_,
                                     "Detect input signal format"));
  auto* tsi = aja_panel::toggle("2 Sample Interleave", b + aja_panel::sample_interleave, get_tsi_mode(),
                                "Enable 2 Sample Interleave (SMPTE 425) mode.");
  // Sample interleave can be switched for quad link alone; update_ui repeats this rule when the
  // class changes.
  tsi->set_enabled(get_link_class() == 2);
  parent->add_item(tsi);
  parent->add_item(aja_panel::toggle(
      "Low latency", b + aja_panel::low_latency, capture_method_ == 1,
      "Low latency is the prefered method. Disable if you experience unacceptable frame drops"));
  parent->add_item(aja_panel::toggle("RGB input", b + aja_panel::rgb_input, rgb_input_, "Specify input pixels are RGB"));
  parent->add_item(aja_panel::toggle("Prefer Psf formats", b + aja_panel::prefer_psf, prefer_psf_,
                                     "Use this setting when a 1080i 59.94 or 50 is really 1080Psf 29.97 or 25"));
  auto* methods = new oglui::combo("De-interlace method", b + aja_panel::deinterlace_method);
  for (std::size_t i = 0; i < aja_panel::deinterlace_methods.size(); ++i)
    methods->add_item(oglui::combo_item(aja_panel::deinterlace_methods[i], static_cast<int>(i)));
  methods->set_selected_by_id(deinterlace_method_);
  methods->set_tooltip("Select de-interlace algorithm");
  parent->add_item(methods);
  parent->add_item(new oglui::label("Input #        Format", oglui::invalid_id));
  auto* formats = new oglui::widget("Input Formats", b + aja_panel::input_formats, true, false, true);
  formats->set_layout_mode(1);
  parent->add_item(formats);
  // Has to come after all the add_item calls, because refill_panel finds the combos and the format
  // container by searching this parent for their ids.
  refill_panel(*parent);
  set_board_dirty(true);
}

// Fills the lists that depend on the board's current state, for build_ui and refresh_panel, which
// both hold aja_mutex_ when they call it. A combo that is not found is skipped; without the format
// container the function ends early.
void aja_input_device::refill_panel(oglui::container& parent) {
  const int b = menu_base_id_;
  if (auto* inputs = dynamic_cast<oglui::combo*>(parent.find_item(b + aja_panel::input_selection, oglui::type_combo))) {
    inputs->clear();
    inputs->add_item(oglui::combo_item("Select Input", aja_panel::select_input));
    // The label counts from 1 and the item id from 0: logical input 0 is shown as "Input 1".
    for (int index : get_free_logical_inputs()) inputs->add_item(oglui::combo_item("Input " + std::to_string(index + 1), index));
    // Goes back to the placeholder on each refill, so this combo works as a command; the input in
    // use is shown in the format row below.
    inputs->set_selected_index(0);
  }
  if (auto* references =
          dynamic_cast<oglui::combo*>(parent.find_item(b + aja_panel::reference_selection, oglui::type_combo))) {
    references->clear();
    references->add_item(oglui::combo_item("Freerun", 3));
    references->add_item(oglui::combo_item("Extenal", 0));
    // For example, n = 2 gives "Input3" with reference id 6.
    for (int n = 0; n < get_sdi_input_count(); ++n)
      references->add_item(oglui::combo_item(
          "Input" + std::to_string(n + 1),
          n < static_cast<int>(aja_panel::input_references.size()) ? aja_panel::input_references[static_cast<std::size_t>(n)] : 3));
    references->set_selected_by_id(get_reference_source());
  }
  auto* formats = dynamic_cast<oglui::container*>(parent.find_item(b + aja_panel::input_formats, oglui::type_widget));
  if (formats == nullptr) return;
  formats->delete_all_items(false);
  formats->add_item(new oglui::label(std::to_string(my_logical_input_index_ + 1), oglui::invalid_id));
  const std::vector<int> free = get_free_logical_inputs();
  // The index alone does not prove that the device has its input; the input must also be missing
  // from the free list. Index 1 with free inputs 0 and 2 is held, but with 0 and 1 free it shows
  // as unassigned.
  const bool held = my_logical_input_index_ >= 0 &&
                    std::find(free.begin(), free.end(), my_logical_input_index_) == free.end();
  if (!held) {
    auto* unassigned = new oglui::label("Unassigned", oglui::invalid_id);
    unassigned->set_size(120, 16);
    formats->add_item(unassigned);
    return;
  }
  // The id carries the logical input: index 2 gives offset 6, which on_ui_event accepts through
  // its range test.
  auto* choices = new oglui::combo("Input Formats", b + aja_panel::first_input_format + my_logical_input_index_);
  choices->add_item(oglui::combo_item("No signal", 0));
  const int link_class = get_link_class();
  // Two numberings meet here: names and the link class test use the supported format's own id,
  // while the item id is the kit format, which is what get_input_format is matched against below.
  for (int id : supported_formats_)
    if (format_fits_link_class(format_table_, link_class, id))
      choices->add_item(oglui::combo_item(video::get_video_format_name(id), format_table_.to_kit_format(id)));
  choices->set_selected_by_id(get_input_format());
  // While detection is on, the format cannot be chosen by hand.
  choices->set_enabled(!detect_input_format_);
  formats->add_item(choices);
}

// Brings just the class combo and the interleave toggle in line with the device, without
// rebuilding lists. A negative base id means that the panel was not built yet.
void aja_input_device::update_ui() {
  std::lock_guard lock(aja_mutex_);
  oglui::oglui_interface* ui = aja_panel::toolkit();
  if (menu_base_id_ < 0 || ui == nullptr || !aja_hardware_valid()) return;
  if (auto* classes = dynamic_cast<oglui::combo*>(ui->get_item(menu_base_id_ + aja_panel::input_class, oglui::type_combo))) {
    classes->set_selected_by_id(get_link_class());
    classes->set_enabled(get_board_device_count() < 2);
  }
  if (auto* tsi = dynamic_cast<oglui::toggle*>(ui->get_item(menu_base_id_ + aja_panel::sample_interleave, oglui::type_toggle))) {
    tsi->set_value(get_tsi_mode());
    tsi->set_enabled(get_link_class() == 2);
  }
}

// Refills the lists in the existing widgets, then syncs the rest through update_ui. That call
// locks aja_mutex_ a second time on the same thread, so the mutex must stay recursive.
void aja_input_device::refresh_panel() {
  std::lock_guard lock(aja_mutex_);
  oglui::oglui_interface* ui = aja_panel::toolkit();
  if (menu_base_id_ < 0 || ui == nullptr || panel_container_id_ == oglui::invalid_id || !aja_hardware_valid()) return;
  if (auto* parent = dynamic_cast<oglui::container*>(ui->get_item(panel_container_id_, oglui::type_widget)))
    refill_panel(*parent);
  update_ui();
}

void aja_input_device::on_ui_event(const oglui::event& e) {
  OXEL_ASSERT(aja_hardware_valid(), "aja_hardware_valid()");
  if (!aja_hardware_valid()) return;
  std::lock_guard lock(aja_mutex_);
  OXEL_ASSERT(menu_base_id_ >= 0, "menu_base_id_ >= 0");
  if (menu_base_id_ < 0) return;
  const int item = e.id - menu_base_id_;
  // Settings are changed between stop and start, so that capture does not run while a value is
  // being replaced.
  const auto store_and_restart = [&](const auto& store) {
    stop();
    store();
    start();
  };
  switch (item) {
    case aja_panel::restart_device:
      // Unlike the setting changes, a restart goes through open instead of start.
      stop();
      open();
      set_board_dirty(true);
      break;
    case aja_panel::detect_input_signal:
      // An unchanged value leaves the running capture undisturbed.
      if (e.b_value == detect_input_format_) break;
      stop();
      set_detect_input_format(e.b_value);
      set_board_dirty(true);
      start();
      break;
    // On a shared board with 8 slots, 6 free ones mean two in use and the change is dropped; with
    // 7 free it goes ahead.
    case aja_panel::input_class: {
      if (e.i_value == get_link_class()) break;
      // Shared by several devices, the board changes class only while at
      // most one of its logical inputs is in use.
      if (get_board_device_count() >= 2 &&
          static_cast<int>(get_logical_input_slots()) - static_cast<int>(get_free_logical_inputs().size()) > 1)
        break;
      stop();
      // Read before the release, so the test further down does not depend on what the release does
      // to the index.
      const int previous = my_logical_input_index_;
      // The input is given back while the old link class is still set, since the channels were
      // taken under that class.
      if (previous >= 0) release_logical_input();
      set_link_class(e.i_value);
      // The device goes on with the first logical input of the new class,
      // so that the change shows a picture at once.
      if (previous >= 0) {
        const std::vector<int> channels = take_channels(0, get_link_class());
        // If no channels could be taken, the device starts again without a logical input.
        if (!channels.empty()) assign_logical_input(channels, 0);
      }
      start();
      set_board_dirty(true);
      break;
    }
    case aja_panel::input_selection: {
      if (e.i_value < 0) break;
      stop();
      // The new channels are taken before the old input is released, so a failed take leaves the
      // present assignment as it was.
      const std::vector<int> channels = take_channels(e.i_value, get_link_class());
      if (!channels.empty()) {
        if (my_logical_input_index_ >= 0) release_logical_input();
        assign_logical_input(channels, e.i_value);
      }
      set_board_dirty(true);
      start();
      break;
    }
    case aja_panel::sample_interleave: store_and_restart([&] { set_tsi_mode(e.b_value); }); break;
    case aja_panel::rgb_input: store_and_restart([&] { set_rgb_input_mode(e.b_value); }); break;
    case aja_panel::deinterlace_method:
      // Accepts 0 to 3, the valid positions in deinterlace_methods; other values do not even
      // interrupt capture.
      if (e.i_value >= 0 && e.i_value < static_cast<int>(aja_panel::deinterlace_methods.size()))
        store_and_restart([&] { set_deinterlace_method(e.i_value); });
      break;
    case aja_panel::prefer_psf: store_and_restart([&] { set_prefer_psf(e.b_value); }); break;
    case aja_panel::low_latency: store_and_restart([&] { set_capture_method(e.b_value ? 1 : 0); }); break;
    case aja_panel::reference_selection:
      store_and_restart([&] {
        set_reference_source(e.i_value);
        // The reference is stored in the device and also written to the card directly, both before
        // capture starts again.
        card_.set_reference(e.i_value);
      });
      break;
    default:
      // Handles the format combo, whose offset varies with the logical input. Choosing the format
      // already set causes no restart.
      if (item >= aja_panel::first_input_format && item <= aja_panel::last_input_format && e.i_value != get_input_format())
        store_and_restart([&] { set_input_format(e.i_value); });
      break;
  }
}

}  // namespace oxel::input_device
