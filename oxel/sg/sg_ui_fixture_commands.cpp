// The fixture side of the editor's panels: events of a fixture's control
// panel go to the fixtures linked to the selected devices, the "Add Fixture"
// box makes fixtures for devices, and a camera's capture device restarts.
#include <algorithm>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/io/artnet.h"
#include "oxel/assert.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

io::artnet& fixtures() { return *singleton<io::artnet>::get_instance(); }

// Projectors are matched with is_type_of, which also accepts derived types, but a moving light
// must have exactly that type. Whatever passes here keeps its fixture link in its current
// projector key.
bool is_device(const primitive& p) { return p.is_type_of(projector_type) || p.type() == moving_light_type; }

// The fixture a device drives: its current projector key's, a Morvane
// primitive's own; -1 for none.
std::int32_t linked_fixture(primitive& p) {
  // A device without a current key ends here with -1 and does not go on to the test below.
  if (is_device(p)) {
    projector_animation_key* key = p.get_current_projector_key();
    return key != nullptr ? key->fix_id : -1;
  }
  if (const auto* light = dynamic_cast<const morvane_primitive*>(&p)) return light->lfi;
  return -1;
}

}  // namespace

// The event goes to every selected primitive that has a fixture, not just to the first that
// handles it. If the links are 3, -1 and 5, fixtures 3 and 5 both get it, and one that takes it is
// enough for the result to be true.
bool sg_ui::forward_fixture_event(oglui::event& e) {
  if (sg_ == nullptr) return false;
  bool taken = false;
  for (primitive* p : sg_->get_selected_primitives()) {
    if (!is_device(*p) && p->type() != morvane_primitive_type) continue;
    const std::int32_t fixture = linked_fixture(*p);
    // A handled change is saved into the presets as the save mode says.
    if (fixture >= 0 && fixtures().on_fixture_oglui_event(fixture, ui_id_base + fixture_panel_item, e, true))
      taken = true;
  }
  return taken;
}

// The box only collects the answer. Both buttons send add_fixture_command, with i_value 1 for Add
// and 0 for Cancel, and run_fixture_command does the work when the event arrives.
void sg_ui::show_add_fixture_dialog(const std::vector<primitive*>& targets) {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  auto* kinds = new oglui::combo("Fixture Type", ui_id_base + fixture_type_command);
  const std::vector<std::int32_t> ids = fixtures().get_fixture_type_codes();
  const std::vector<std::string> names = fixtures().get_fixture_type_names();
  OXEL_ASSERT(ids.size() == names.size(), "ids.size() == names.size()");
  // Names and codes are paired by index, so lists of different length add no items at all rather
  // than read past the shorter one.
  if (ids.size() == names.size())
    for (std::size_t i = 0; i < ids.size(); ++i) kinds->add_item(oglui::combo_item(names[i], ids[i]));
  // A kind chosen before stays; otherwise the first is offered.
  if (std::find(ids.begin(), ids.end(), fixture_type) == ids.end() && !ids.empty()) fixture_type = ids.front();
  kinds->set_selected_by_id(fixture_type);
  oglui::event answer(0, ui_id_base + add_fixture_command);
  // The event carries ids instead of pointers, because a primitive may be deleted while the box is
  // open; the handler looks each one up again.
  for (const primitive* p : targets)
    if (is_device(*p) || p->type() == morvane_primitive_type) answer.l_value_ids.push_back(p->get_id());
  // The copies are made after the ids are filled in, so both answers carry the same targets.
  oglui::event add = answer, cancel = answer;
  add.i_value = 1;
  cancel.i_value = 0;
  auto* box = new oglui::message_box("Add Fixture", "What type of fixture would you like to add ?", oglui::invalid_id,
                                     ui->get_mouse_position(), true, oglui::message_box_button("Add", 1, add, 13),
                                     oglui::message_box_button("Cancel", 0, cancel, 27), kinds);
  ui->push_modal_container(box, false);
}

// The result tells whether the command belongs here, not whether a fixture was made: Cancel and a
// missing scene also return true. The combo's own event stores the chosen kind, which a later Add
// then uses.
bool sg_ui::run_fixture_command(int command, const oglui::event& e) {
  if (command == fixture_type_command) {
    fixture_type = e.i_value;
    return true;
  }
  if (command != add_fixture_command) return false;
  if (e.i_value != 1 || sg_ == nullptr) return true;
  bool made = false;
  for (const std::int32_t id : e.l_value_ids) {
    primitive* p = sg_->get_primitive(id);
    if (p == nullptr) continue;
    if (is_device(*p)) {
      projector_animation_key* key = p->get_current_projector_key();
      // The key is checked before the fixture is created, so no fixture is made that has nowhere
      // to be linked.
      if (key == nullptr) continue;
      const std::int32_t fixture = fixtures().create_fixture_by_code(fixture_type, p->get_label(), false);
      // A negative id means that none was created; the device keeps its previous link and the loop
      // goes on.
      if (fixture < 0) continue;
      key->set_fix_id(fixture);
      made = true;
    } else if (auto* light = dynamic_cast<morvane_primitive*>(p)) {
      const std::int32_t fixture = fixtures().create_fixture_by_code(fixture_type, p->get_label(), false);
      if (fixture < 0) continue;
      // This is the field linked_fixture reads for this type, which has no projector key in
      // between.
      light->lfi = fixture;
      made = true;
    }
  }
  // The change is announced once, after all the targets are linked, and only if at least one
  // fixture was made.
  if (made) fixtures_changed();
  return true;
}

void sg_ui::restart_camera_device(primitive& camera) {
  auto* device = dynamic_cast<virtual_camera*>(&camera);
  if (device == nullptr) return;
  input_device::input_device_manager& inputs = input_device::input_device_manager::instance();
  // The worker is stopped before the device is touched, and this happens even if no device is
  // found for the id.
  inputs.stop_worker();
  // The shared pointer keeps the device alive through both the stop and the start.
  if (const std::shared_ptr<input_device::input_device> input = inputs.get_input_device(device->linked_camera_data_id)) {
    input->stop();
    input->start();
  }
}

}  // namespace oxel::sg
