// The property events of the editor's panels that this editor handles so
// far: the transform rows (the Transformations window's sliders) and the
// translate command of the toolbar. Every other property row stays
// unclaimed, and the dispatcher offers it to the scene presets.
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/notification_center.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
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
  std::vector<primitive*> targets;
  if (!e.string_id.empty()) {
    std::istringstream ids(e.string_id);
    for (std::int32_t target = 0; ids >> target;)
      if (primitive* p = sg_->get_primitive(target)) targets.push_back(p);
  } else {
    targets = sg_->get_selected_primitives();
  }
  const bool claimed = id == translate_command || is_transform_row(id);
  if (!claimed) return false;
  const bool undo_possible = can_record_undo();
  const std::string before = undo_possible ? write_primitive_save(targets) : std::string();
  const int mode_before = sg_tm;
  for (primitive* p : targets) {
    if (id == translate_command) toggle_translate_mode(*p, mode_before);
    else edit_transform_component(*p, id, e.d_value);
  }
  if (id != translate_command && undo_possible && (!is_slider(e) || e.b_value))
    singleton<undo_manager>::get_instance()->push_action(make_primitive_undo_action(before));
  return true;
}

}  // namespace oxel::sg
