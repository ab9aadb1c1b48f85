// The property events of the editor's panels that this editor handles so
// far: the Transformations window's rows, the translate command of the
// toolbar, the opacity toggle and the fixture view control of the keys.
// Every other property row stays unclaimed, and the dispatcher offers it to
// the scene presets.
#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/notification_center.h"
#include "oxel/math/quad.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/property_rows.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;

constexpr int translate_command = 34;

// One component of a 3-vector property: which vector, which component.
struct vector_row {
  int first_id;
  vector3 (primitive::*get)() const;
  void (*set)(primitive&, const vector3&);
};

const vector_row vector_rows[] = {
    {10006, &primitive::get_translation, [](primitive& p, const vector3& v) { p.set_translation(v, true); }},
    {10009, &primitive::get_scale, [](primitive& p, const vector3& v) { p.set_scale(v, true); }},
    {10012, &primitive::get_rotation, [](primitive& p, const vector3& v) { p.set_rotation(v, true); }},
    {10033, &primitive::get_axis_rotation, [](primitive& p, const vector3& v) { p.set_axis_rotation(v); }},
    {10182, &primitive::get_tco, [](primitive& p, const vector3& v) { p.set_tco(v); }},
    {10199, &primitive::get_translation_offset, [](primitive& p, const vector3& v) { p.set_translation_offset(v); }},
    {10202, &primitive::get_rotation_offset, [](primitive& p, const vector3& v) { p.set_rotation_offset(v); }},
};

// The texture transfer's two points are edited in percent.
bool edit_tex_transfer(primitive& p, int id, double value) {
  if (id < 10015 || id > 10018) return false;
  const bool start = id == 10015 || id == 10016;
  vector2 point = start ? p.get_tex_transfer_start() : p.get_tex_transfer_end();
  point[(id - 10015) % 2] = value * 0.01;
  if (start) p.set_tex_transfer_start(point);
  else p.set_tex_transfer_end(point);
  return true;
}

// The rows after which the cameras' views of the primitive are stale.
bool changes_the_frozen_pose(int id) { return id == 10180 || id == 10181 || id == 10185; }

bool is_transform_row(int id) {
  for (const vector_row& row : vector_rows)
    if (id >= row.first_id && id < row.first_id + 3) return true;
  return (id >= 10015 && id <= 10018) || id == 10032 || id == 10210;
}

// Sliders report every step; only the release (boolean set) is an undo step.
bool is_slider(const oglui::event& e) { return (e.type >= 4 && e.type <= 7) || e.type == 15; }

}  // namespace

bool sg_ui::edit_transform_component(primitive& p, int id, double value) {
  bool edited = false;
  for (const vector_row& row : vector_rows)
    if (id >= row.first_id && id < row.first_id + 3) {
      vector3 v = (p.*row.get)();
      v[id - row.first_id] = value;
      row.set(p, v);
      edited = true;
    }
  if (id == 10032) {
    p.set_axis_rotation_angle(value, true);
    edited = true;
  } else if (id == 10210) {
    p.set_rotation_angle_offset(value);
    edited = true;
  } else if (edit_tex_transfer(p, id, value)) {
    edited = true;
  }
  if (edited) send_notification_text(sg_, "scene_graph_notification_transformation_type");
  return edited;
}

void sg_ui::toggle_translate_mode(primitive& p, int mode_before) {
  if (auto* camera = dynamic_cast<virtual_camera*>(&p))
    camera->target_editing = !camera->target_editing && mode_before == 0;
  // Translate first; pressed again on an object, the edit of its points,
  // unless the vertex tracking holds them.
  if (mode_before != 0) sg_tm = 0;
  else if (p.is_type_of(default_object_type)) sg_tm = p.get_v_tracking() ? 0 : 5;
}

bool sg_ui::apply_property_event(oglui::event& e) {
  if (sg_ == nullptr) return false;
  const int id = e.id - ui_id_base;
  // The LED options edit the current quad of the processor on show; the
  // state record names its processor.
  if (id == led_state_command) return apply_led_mapping_event(sg_->get_primitive(e.i_value), e);
  if (id >= 12001 && id <= 12008) {
    primitive* display = get_projector_view_primitive();
    const std::string before = can_record_undo() && display != nullptr ? write_primitive_save({display}) : std::string();
    if (!apply_led_mapping_event(display, e)) return false;
    if (!before.empty() && (!is_slider(e) || e.b_value))
      singleton<undo_manager>::get_instance()->push_action(make_primitive_undo_action(before));
    return true;
  }
  std::vector<primitive*> targets = event_targets(e);
  const bool undo_possible = can_record_undo();
  const bool recorded_step = !is_slider(e) || e.b_value;
  const auto record = [&](const std::string& before) {
    if (!undo_possible || !recorded_step) return;
    singleton<undo_manager>::get_instance()->push_action(make_primitive_undo_action(before));
    // This step holds the whole edit: the toolkit records no second one
    // from the control's previous value.
    e.undo_event.reset();
    e.redo_event.reset();
  };
  // Phase 1: the rows of the targets themselves.
  std::string before = undo_possible ? write_primitive_save(targets) : std::string();
  // The alignment rows act on all targets at once.
  if (is_alignment_row(id)) {
    apply_alignment_row(id, targets, e);
    record(before);
    return true;
  }
  bool phase_one = targets.empty();
  bool object_rows_claim = true;
  const int mode_before = sg_tm;
  object* current_object = nullptr;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    primitive& p = *targets[i];
    if (auto* o = dynamic_cast<object*>(&p)) current_object = o;
    if (id == translate_command) {
      toggle_translate_mode(p, mode_before);
      phase_one = true;
    } else if (is_transform_row(id)) {
      edit_transform_component(p, id, e.d_value);
      phase_one = true;
    } else if (id == fixture_list_row && e.i_value == -2) {
      // "New...": the box asks for the kind of fixture; nothing else changes.
      if (!e.network_event) show_add_fixture_dialog(targets);
      phase_one = true;
      break;
    } else if (property_rows::apply_primitive_row(*this, p, id, e) || property_rows::apply_view_row(*this, p, id, e) ||
               property_rows::apply_render_row(*this, p, id, e) || apply_tracking_row(p, id, e)) {
      phase_one = true;
    } else if (property_rows::is_object_row(id)) {
      // A first target that is no object takes the claim from these rows.
      if (i == 0 && current_object == nullptr) object_rows_claim = false;
      if (current_object != nullptr) property_rows::apply_object_row(*this, *current_object, id, e);
      phase_one = phase_one || object_rows_claim;
    }
    if (property_rows::is_first_target_row(id)) break;
  }
  if (changes_the_frozen_pose(id)) sg_->sg_renderer_.invalidate_depth_maps();
  if (phase_one && id != translate_command) record(before);
  // Phase 2: in Calibration the devices ticked in the calibration list.
  if (task_mode == 1) {
    targets.clear();
    for (primitive* p : sg_->get_primitive_list())
      if (p->sel_anim) targets.push_back(p);
    if (undo_possible) before = write_primitive_save(targets);
  }
  bool phase_two = targets.empty();
  for (primitive* p : targets)
    if (property_rows::apply_device_row(*this, *p, id, e)) phase_two = true;
  if (phase_two) record(before);
  if (id == remove_linked_fixture_row) fixtures_changed();
  return phase_one || phase_two;
}

}  // namespace oxel::sg
