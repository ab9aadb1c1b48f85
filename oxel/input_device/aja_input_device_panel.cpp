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
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/input_device/aja_input_device.h"
#include "oxel/singleton.h"
#include "oxel/video/video_format_names.h"

namespace oxel::input_device {

namespace aja_panel {

enum : int {
  restart_device = 1,
  multi_format = 2,
  input_class = 3,
  input_selection = 4,
  reference_selection = 5,
  detect_input_signal = 6,
  sample_interleave = 7,
  low_latency = 8,
  rgb_input = 9,
  prefer_psf = 10,
  deinterlace_method = 11,
  input_formats = 12,
};

constexpr std::array<const char*, 4> deinterlace_methods = {"Deinterlacing - None", "Blending",
                                                            "Field Extension - Upper First",
                                                            "Field Extension - Lower First"};
// "Input" N (1 to 8) as the board numbers its reference inputs.
constexpr std::array<int, 8> input_references = {1, 2, 6, 7, 8, 9, 10, 11};
constexpr int unassigned = -1;

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace aja_panel


void aja_input_device::build_ui(oglui::container* parent, int base_id) {
  if (parent == nullptr) return;
  std::lock_guard lock(aja_mutex_);
  menu_base_id_ = base_id;
  parent->add_item(new oglui::button("Restart device", base_id + aja_panel::restart_device));
  parent->add_item(new oglui::toggle("MultiFormat", base_id + aja_panel::multi_format, is_multi_format()));
  auto* classes = new oglui::combo("Input class", base_id + aja_panel::input_class);
  classes->add_item(oglui::combo_item("Single link (SMPTE 424M)", 0));
  classes->add_item(oglui::combo_item("Quad link (4 x SMPTE 424M)", 2));
  classes->set_selected_by_id(get_link_class());
  parent->add_item(classes);
  auto* inputs = new oglui::combo("Input selection", base_id + aja_panel::input_selection);
  inputs->add_item(oglui::combo_item("Unassigned", aja_panel::unassigned));
  std::vector<int> offered = get_free_logical_inputs();
  if (my_logical_input_index_ >= 0) offered.push_back(my_logical_input_index_);
  std::sort(offered.begin(), offered.end());
  for (int index : offered) inputs->add_item(oglui::combo_item("Input " + std::to_string(index + 1), index));
  inputs->set_selected_by_id(my_logical_input_index_ >= 0 ? my_logical_input_index_ : aja_panel::unassigned);
  parent->add_item(inputs);
  auto* references = new oglui::combo("Reference selection", base_id + aja_panel::reference_selection);
  references->add_item(oglui::combo_item("Freerun", 3));
  references->add_item(oglui::combo_item("Extenal", 0));
  for (std::size_t n = 0; n < aja_panel::input_references.size(); ++n)
    references->add_item(oglui::combo_item("Input " + std::to_string(n + 1), aja_panel::input_references[n]));
  references->set_selected_by_id(get_reference_source());
  parent->add_item(references);
  parent->add_item(new oglui::toggle("Detect Input Signal", base_id + aja_panel::detect_input_signal, detect_input_format_));
  parent->add_item(new oglui::toggle("2 Sample Interleave", base_id + aja_panel::sample_interleave, get_tsi_mode()));
  parent->add_item(new oglui::toggle("Low latency", base_id + aja_panel::low_latency, capture_method_ == 1));
  parent->add_item(new oglui::toggle("RGB input", base_id + aja_panel::rgb_input, rgb_input_));
  parent->add_item(new oglui::toggle("Prefer Psf formats", base_id + aja_panel::prefer_psf, prefer_psf_));
  auto* methods = new oglui::combo("De-interlace method", base_id + aja_panel::deinterlace_method);
  for (std::size_t i = 0; i < aja_panel::deinterlace_methods.size(); ++i)
    methods->add_item(oglui::combo_item(aja_panel::deinterlace_methods[i], static_cast<int>(i)));
  methods->set_selected_by_id(deinterlace_method_);
  parent->add_item(methods);
  auto* formats = new oglui::combo("Input Formats", base_id + aja_panel::input_formats);
  parent->add_item(formats);
  refill_panel_formats();
}

void aja_input_device::refill_panel_formats() {
  oglui::oglui_interface* ui = aja_panel::toolkit();
  if (menu_base_id_ < 0 || ui == nullptr) return;
  auto* formats = dynamic_cast<oglui::combo*>(ui->get_item(menu_base_id_ + aja_panel::input_formats, oglui::type_combo));
  if (formats == nullptr) return;
  formats->clear();
  formats->add_item(oglui::combo_item("No signal", 0));
  const int link_class = get_link_class();
  for (int id : supported_formats_)
    if (format_fits_link_class(format_table_, link_class, id))
      formats->add_item(oglui::combo_item(video::get_video_format_name(id), format_table_.to_kit_format(id)));
  formats->set_selected_by_id(get_input_format());
}

void aja_input_device::update_ui() {
  std::lock_guard lock(aja_mutex_);
  oglui::oglui_interface* ui = aja_panel::toolkit();
  if (menu_base_id_ < 0 || ui == nullptr) return;
  if (auto* classes = dynamic_cast<oglui::combo*>(ui->get_item(menu_base_id_ + aja_panel::input_class, oglui::type_combo)))
    classes->set_selected_by_id(get_link_class());
  if (auto* detect = dynamic_cast<oglui::toggle*>(ui->get_item(menu_base_id_ + aja_panel::detect_input_signal, oglui::type_toggle)))
    detect->set_value(detect_input_format_);
  if (auto* tsi = dynamic_cast<oglui::toggle*>(ui->get_item(menu_base_id_ + aja_panel::sample_interleave, oglui::type_toggle)))
    tsi->set_value(get_tsi_mode());
  refill_panel_formats();
}

void aja_input_device::on_ui_event(const oglui::event& e) {
  OXEL_ASSERT(menu_base_id_ >= 0, "menu_base_id_ >= 0");
  std::lock_guard lock(aja_mutex_);
  if (menu_base_id_ < 0 || !aja_hardware_valid()) return;
  const auto restart = [&] {
    stop();
    start();
  };
  switch (e.id - menu_base_id_) {
    case aja_panel::restart_device: open(); break;
    case aja_panel::input_class: {
      // The device's input is given up, the board takes the new class (only
      // while this device alone uses it), and the device takes the first
      // logical input of the new class.
      if (get_board_device_count() != 1) break;
      const int previous = my_logical_input_index_;
      if (previous >= 0) release_logical_input();
      set_link_class(e.i_value);
      if (previous >= 0) {
        const std::vector<int> channels = take_channels(0, get_link_class());
        if (!channels.empty()) {
          assign_logical_input(channels, 0);
          start();
        }
      }
      break;
    }
    case aja_panel::input_selection: {
      if (e.i_value == my_logical_input_index_) break;
      std::vector<int> channels;
      if (e.i_value >= 0) {
        channels = take_channels(e.i_value, get_link_class());
        if (channels.empty()) break;
      }
      if (my_logical_input_index_ >= 0) release_logical_input();
      if (!channels.empty()) {
        assign_logical_input(channels, e.i_value);
        start();
      }
      break;
    }
    case aja_panel::reference_selection:
      set_reference_source(e.i_value);
      card_.set_reference(e.i_value);
      break;
    case aja_panel::detect_input_signal:
      set_detect_input_format(e.b_value);
      restart();
      break;
    case aja_panel::sample_interleave:
      set_tsi_mode(e.b_value);
      restart();
      break;
    case aja_panel::low_latency:
      set_capture_method(e.b_value ? 1 : 0);
      restart();
      break;
    case aja_panel::rgb_input:
      set_rgb_input_mode(e.b_value);
      restart();
      break;
    case aja_panel::prefer_psf:
      set_prefer_psf(e.b_value);
      restart();
      break;
    case aja_panel::deinterlace_method:
      if (e.i_value >= 0 && e.i_value < static_cast<int>(aja_panel::deinterlace_methods.size())) set_deinterlace_method(e.i_value);
      break;
    case aja_panel::input_formats:
      set_input_format(e.i_value);
      restart();
      break;
    default: break;
  }
  set_board_changed(true);
}

}  // namespace oxel::input_device
