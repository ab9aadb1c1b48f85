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
#include "oxel/sg/projector_animation_key.h"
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

// The rows of any primitive besides the transform rows; true when `id` is one.
bool edit_primitive_row(primitive& p, int id, const oglui::event& e) {
  const math::quad quad = p.get_csbbm();
  const vector2 origin = quad.get_origin(), size = quad.get_size();
  switch (id) {
    case 10001: p.reset_poses(); return true;
    case 10004: p.reset_transformation(); return true;
    case 10046:
      // A key toggles with a fade; the slider sets the value.
      if (e.event_type == 6) {
        p.set_fade_duration(500);
        p.start_fade(p.get_opacity() >= 0.5 ? 0.0 : 1.0, timing::get_system_time_ms_64());
      } else {
        p.set_opacity(e.d_value, true);
      }
      return true;
    case 10048: p.set_silhouette_opacity(e.d_value); return true;
    case 10180: p.freeze_transformation(); return true;
    case 10181: p.reset_freeze(); return true;
    case 10185: p.reset_all(); return true;
    case 10197: p.reset_translation_offset(); return true;
    case 10198: p.reset_rotation_offset(); return true;
    case 10209: p.set_texture_quad_follow(e.b_value, p.get_ucsy()); return true;
    case 10223: p.set_texture_quad_follow(p.get_ucsx(), e.b_value); return true;
    case 10216: p.reset_tco(); return true;
    case 10218: p.set_csbbm(math::quad::from_origin_size({e.d_value, origin.y()}, size)); return true;
    case 10219: p.set_csbbm(math::quad::from_origin_size({origin.x(), e.d_value}, size)); return true;
    case 10220: p.set_csbbm(math::quad::from_origin_size(origin, {e.d_value, size.y()})); return true;
    case 10221: p.set_csbbm(math::quad::from_origin_size(origin, {size.x(), e.d_value})); return true;
    case 10222: p.reset_texture_quad_reference(); return true;
    case 10227: p.set_csbbo({e.d_value, p.get_csbbo().y()}); return true;
    case 10228: p.set_csbbo({p.get_csbbo().x(), e.d_value}); return true;
    case 10514: p.set_fade_bbox(e.i_value); return true;
    default: return false;
  }
}

constexpr int primitive_rows[] = {10001, 10004, 10046, 10048, 10180, 10181, 10185, 10197, 10198, 10209, 10216,
                                   10218, 10219, 10220, 10221, 10222, 10223, 10227, 10228, 10514};
bool is_primitive_row(int id) { return std::find(std::begin(primitive_rows), std::end(primitive_rows), id) != std::end(primitive_rows); }

constexpr int fixture_view_control_row = 11111;

// The rows after which the cameras' views of the primitive are stale.
bool changes_the_frozen_pose(int id) { return id == 10180 || id == 10181 || id == 10185; }

// The projector key whose fixture view control row 11111 steps: a
// projector's own, or a camera's first child's when that is a projector.
projector_animation_key* fixture_view_key(primitive& p) {
  if (p.type() == projector_type) return p.get_current_projector_key();
  if (p.type() == camera_type) {
    const std::vector<primitive*> children = p.get_children();
    if (!children.empty() && children.front()->type() == projector_type)
      return children.front()->get_current_projector_key();
  }
  return nullptr;
}

// Phase 2's rows (on the devices ticked for calibration in Calibration).
void edit_device_row(primitive& p, int id) {
  if (id != fixture_view_control_row) return;
  // 1, 2, 3, then 1 again; anything else starts at 1.
  if (projector_animation_key* key = fixture_view_key(p)) key->fix_vc = key->fix_vc == 1 ? 2 : key->fix_vc == 2 ? 3 : 1;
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
  std::vector<primitive*> targets;
  if (!e.string_id.empty()) {
    std::istringstream ids(e.string_id);
    for (std::int32_t target = 0; ids >> target;)
      if (primitive* p = sg_->get_primitive(target)) targets.push_back(p);
  } else {
    targets = sg_->get_selected_primitives();
  }
  const bool undo_possible = can_record_undo();
  const bool recorded_step = !is_slider(e) || e.b_value;
  const auto record = [&](const std::string& before) {
    if (undo_possible && recorded_step)
      singleton<undo_manager>::get_instance()->push_action(make_primitive_undo_action(before));
  };
  // Phase 1: the rows of the targets themselves.
  const bool phase_one = id == translate_command || is_transform_row(id) || is_primitive_row(id);
  if (phase_one) {
    const std::string before = undo_possible ? write_primitive_save(targets) : std::string();
    const int mode_before = sg_tm;
    for (primitive* p : targets) {
      if (id == translate_command) toggle_translate_mode(*p, mode_before);
      else if (!edit_transform_component(*p, id, e.d_value)) edit_primitive_row(*p, id, e);
    }
    if (changes_the_frozen_pose(id)) sg_->sg_renderer_.invalidate_depth_maps();
    if (id != translate_command) record(before);
  }
  // Phase 2: in Calibration the devices ticked in the calibration list.
  if (task_mode == 1) {
    targets.clear();
    for (primitive* p : sg_->get_primitive_list())
      if (p->sel_anim) targets.push_back(p);
  }
  const bool phase_two = id == fixture_view_control_row;
  if (phase_two) {
    const std::string before = undo_possible ? write_primitive_save(targets) : std::string();
    for (primitive* p : targets) edit_device_row(*p, id);
    record(before);
  }
  return phase_one || phase_two;
}

}  // namespace oxel::sg
