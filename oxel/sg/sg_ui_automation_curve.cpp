// The automation panels' commands and the response curve of the selected
// primitive's current automation record in the editor's curve editor.
#include <string>

#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"

namespace oxel::sg {

// The record handler sees an event only if the receiver handler refused it.
bool sg_ui::apply_automation_event(oglui::event& e) {
  return apply_automation_receiver_event(e) || apply_automation_record_event(e);
}

void sg_ui::edit_automation_curve(std::int32_t id) {
  // The frame's refresh calls this too: a new selection is taken first and
  // loaded from the next call on.
  if (selected_sg_model != automation_curve_model_) {
    automation_curve_model_ = selected_sg_model;
    return;
  }
  // An id of -1 stands for no curve.
  if (sg_ == nullptr || !curve_editor || id == -1) return;
  const primitive* named = sg_->get_primitive(id);
  if (named == nullptr) return;
  const std::string name = named->get_model_name();
  primitive* p = get_selected_primitive();
  if (p == nullptr) return;
  // The id gives the curve's name and its key in the editor, while the points and ranges come from
  // the selected primitive's current record. Without a record only the colour and the name below
  // are set.
  if (const automation_data* record = p->get_current_automation_data()) {
    // A known curve is refreshed in place with the record's points; adding happens once per id.
    if (curve_editor->has_curve(id)) {
      curve_editor->set_current_curve(id);
      curve_editor->set_curve_active(record->curve_interpolation_enable ? 1 : 0);
      curve_editor->set_control_points(record->curve.control_points);
    } else {
      gl::splines::curve_entry entry;
      entry.active = record->curve_interpolation_enable ? 1 : 0;
      entry.id = id;
      entry.name = name;
      entry.curve = record->curve;
      curve_editor->add_curve(entry);
      curve_editor->set_current_curve(id);
    }
    curve_editor->set_range(record->src_v1, record->src_v2, record->axis_v1, record->axis_v2);
  }
  curve_editor->set_curve_color(1.0, 0.0, 0.0, 1.0);
  curve_editor->set_name(name);
}

// The way back from editor to record, called after each event in the curve editor's range. Nothing
// is stored unless the editor holds a curve under the selected primitive's id.
void sg_ui::store_automation_curve() {
  primitive* p = get_selected_primitive();
  if (p == nullptr || !curve_editor || !curve_editor->has_curve(p->get_id())) return;
  automation_data* record = p->get_current_automation_data();
  if (record == nullptr) return;
  const gl::splines::curve_interface edited = curve_editor->get_curve(p->get_id());
  // Only these four fields are copied, so whatever else the record's curve holds stays as it was.
  record->curve.control_points = edited.control_points;
  record->curve.current_point = edited.current_point;
  record->curve.current_part = edited.current_part;
  record->curve.user_flag = edited.user_flag;
}

}  // namespace oxel::sg
