// The controls of a capture card's input in the Input Devices page: restart,
// format detection, the input's display mode and the deinterlacing.
#include <array>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/input_device/decklink_input_device.h"
#include "oxel/singleton.h"

namespace oxel::input_device {

namespace {

// Offsets from the base id the page assigns, so several panels can coexist. With base 500 the
// restart button is 501 and the format list 503; on_ui_event subtracts the base again.
enum : int {
  restart_device = 1,
  auto_format_detection = 2,
  input_format = 3,
  deinterlace_method = 4,
};

// The position is the value: it serves as the entry's id, is stored in deinterlacing_mode_, goes
// to the converter and is written to the XML. Reordering the texts would change what saved
// settings mean.
constexpr std::array<const char*, 4> deinterlace_modes = {"Deinterlacing - None", "Blending",
                                                          "Field Extension - Upper First",
                                                          "Field Extension - Lower First"};

// Gives null while no toolkit exists instead of creating one.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace

void decklink_input_device::build_ui(oglui::container* parent, int base_id) {
  std::lock_guard lock(decklink_mutex_);
  if (parent != nullptr) {
    panel_container_id_ = parent->get_id();
    menu_base_id_ = base_id;
  } else {
    oglui::oglui_interface* ui = toolkit();
    if (ui == nullptr || panel_container_id_ == oglui::invalid_id) return;
    // Looked up by id at each rebuild rather than kept as a pointer, so a container that has gone
    // in the meantime simply ends the rebuild.
    parent = dynamic_cast<oglui::container*>(ui->get_item(panel_container_id_, oglui::type_widget));
    if (parent == nullptr) return;
  }
  const int base = menu_base_id_;
  parent->delete_all_items(false);
  parent->add_item(new oglui::button("Restart device", base + restart_device));
  parent->add_item(new oglui::line("", oglui::invalid_id));
  parent->add_item(new oglui::toggle("Auto Format Detection", base + auto_format_detection, auto_format_detection_));
  parent->add_item(new oglui::line("", oglui::invalid_id));
  auto* formats = new oglui::combo("Input Format", base + input_format);
  // The mode code doubles as the entry's id; the cast to int is reversed in on_ui_event.
  for (const auto& [code, name] : display_modes_) formats->add_item(oglui::combo_item(name, static_cast<int>(code)));
  formats->set_selected_by_id(static_cast<int>(data_format_));
  // The card chooses the mode itself while it detects the signal's format.
  formats->set_enabled(!auto_format_detection_);
  parent->add_item(formats);
  auto* modes = new oglui::combo("De-interlace Method", base + deinterlace_method);
  for (std::size_t i = 0; i < deinterlace_modes.size(); ++i)
    modes->add_item(oglui::combo_item(deinterlace_modes[i], static_cast<int>(i)));
  modes->set_selected_by_id(deinterlacing_mode_);
  parent->add_item(modes);
}

void decklink_input_device::update_ui() {
  std::lock_guard lock(decklink_mutex_);
  oglui::oglui_interface* ui = toolkit();
  // A negative base means that no panel has been built yet.
  if (menu_base_id_ < 0 || ui == nullptr) return;
  // A control that is not there gives null and is skipped.
  if (auto* detect = dynamic_cast<oglui::toggle*>(ui->get_item(menu_base_id_ + auto_format_detection, oglui::type_toggle)))
    detect->set_value(auto_format_detection_);
  if (auto* formats = dynamic_cast<oglui::combo*>(ui->get_item(menu_base_id_ + input_format, oglui::type_combo)))
    formats->set_selected_by_id(static_cast<int>(data_format_));
}

void decklink_input_device::on_ui_event(const oglui::event& e) {
  OXEL_ASSERT(menu_base_id_ >= 0, "menu_base_id_ >= 0");
  std::lock_guard lock(decklink_mutex_);
  if (menu_base_id_ < 0) return;
  switch (e.id - menu_base_id_) {
    case restart_device: open(); break;
    case auto_format_detection:
      // Detection is passed to the card when its input is enabled, so switching it needs a full
      // reopening.
      auto_format_detection_ = e.b_value;
      open();
      // Whether the format list is enabled is set in build_ui and not in update_ui, hence the
      // rebuild. It waits for on_frame, as it replaces the very toggle this event came from.
      panel_refresh_ = true;
      break;
    case input_format:
      // No rebuild is needed here: update_ui keeps the selected entry in step.
      data_format_ = static_cast<std::uint32_t>(e.i_value);
      open();
      break;
    case deinterlace_method:
      // Values outside 0 to 3 are ignored. The device is not reopened, because the mode is read at
      // each conversion and so applies from the next one.
      if (e.i_value >= 0 && e.i_value < static_cast<int>(deinterlace_modes.size())) deinterlacing_mode_ = e.i_value;
      break;
    default: break;
  }
}

}  // namespace oxel::input_device
