// Calibration by keyboard (commands 1160 to 1199, key shortcuts whose
// a_data, b_data and c_data carry Ctrl, Alt and Shift): the previous or
// next device of the device list, the display's correspondence points and
// their nudges in steps of 1/2048 of the image, the warp's selection, and
// an LED processor's quads.
#include <array>
#include <memory>
#include <string>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/gl/splines/warp.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_editing.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/input_tools.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;

constexpr double nudge_unit = 1.0 / 2048.0;

using oglui::toolkit;

struct modifiers {
  bool ctrl, alt, shift;
};
// The fields are compared exactly with 1.0, so any other value counts as a modifier that is not
// held.
modifiers modifiers_of(const oglui::event& e) { return {e.a_data == 1.0, e.b_data == 1.0, e.c_data == 1.0}; }

// The nudge of command 1160-1163 in image units, before the device's
// mirrors and turns.
std::array<double, 2> nudge_offset(int command, const modifiers& m) {
  // Ctrl matters only together with Shift. For command 1163 a plain key gives 10/2048, about
  // 0.0049 of the image, Shift gives 1/2048 and Shift with Ctrl gives 0.1/2048.
  const double s = !m.shift ? 10.0 : (m.ctrl ? 0.1 : 1.0);
  switch (command) {
    case 1160: return {0.0, -nudge_unit * s};
    case 1161: return {0.0, nudge_unit * s};
    case 1162: return {-nudge_unit * s, 0.0};
    default: return {nudge_unit * s, 0.0};
  }
}

}  // namespace

bool sg_ui::process_manual_calibration_event(oglui::event& e) { return process_calibration_command(e); }

bool sg_ui::process_calibration_command(oglui::event& e) {
  if (task_mode != 1 || sg_ == nullptr) return false;
  const int c = e.id - ui_id_base;
  if (c == 1168 || c == 1169) {
    oglui::oglui_interface* ui = toolkit();
    auto* list = ui != nullptr ? dynamic_cast<oglui::list*>(ui->get_item_in_container(ui_container_id, ui_id_base + 1113,
                                                                                     oglui::type_list))
                               : nullptr;
    // With no list, or with a single row, there is nothing to step to: the key counts as handled
    // and no undo action is recorded.
    if (list == nullptr || list->get_row_count() <= 1) return true;
    // The text is taken before the marks and the selection change, so the undo action holds the
    // earlier state.
    if (can_record_undo())
      singleton<undo_manager>::get_instance()->push_action(make_sg_ui_undo_action(write_data_text()));
    const int rows = list->get_row_count();
    // A local event works out its device here and leaves the id in e.i_value. A network event is
    // used with the id it carries, whatever row is selected here.
    if (!e.network_event) {
      e.i_value = -1;
      // The step wraps at both ends. With four rows, 1168 on row 0 gives -1 and then row 3, and
      // 1169 on row 3 gives 4 and then row 0.
      int row = list->get_selected_index() + (c == 1168 ? -1 : 1);
      if (row < 0) row = rows - 1;
      if (row >= rows) row = 0;
      if (const oglui::list_item* it = list->get_list_item(row)) e.i_value = it->get_custom_id();
    }
    // The value is still -1 when the row had no item, and then the selection stays as it is.
    if (e.i_value != -1) {
      set_calibration_marks({e.i_value});
      set_selected_calibration_display(e.i_value);
      list->select_item_by_custom_id(e.i_value);
    }
    return true;
  }
  // The display chosen for calibration takes precedence; the ordinary selection serves only when
  // there is none.
  primitive* display = get_selected_calibration_display();
  if (display == nullptr) display = get_selected_primitive();
  if (display == nullptr) return false;
  if (display->is_type_of(projector_type) || display->is_type_of(camera_type) ||
      display->is_type_of(moving_light_type))
    return nudge_calibration_point(display, e);
  if (display->is_type_of(led_processor_type)) return nudge_led_mapping(display, e);
  return false;
}

bool sg_ui::nudge_calibration_point(primitive* p, oglui::event& e) {
  auto* camera = dynamic_cast<virtual_camera*>(p);
  if (camera == nullptr) return true;
  const int c = e.id - ui_id_base;
  sg::view_control& view = camera->get_current_view_control();
  calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  projector_animation_key* key = p->get_current_projector_key();
  // The undo action is made before anything changes and pushed only at the end. The early returns
  // below drop it together with the unique_ptr, so ignored keys leave no undo entry.
  std::unique_ptr<undo_action> before =
      make_sg_vc_undo_action(p, key != nullptr ? key->id : -1, key != nullptr ? key->cur_vc : -1);
  if (cdo.lock_control) return true;
  const bool any_active = calibration.get_active_point_count() > 0;
  const modifiers m = modifiers_of(e);
  switch (c) {
    case 1164: case 1165:
      if (any_active) calibration.step_current_point(c == 1165);
      break;
    case 1166: case 1167:
      // The active state is set, not toggled: 1167 switches the point on and 1166 switches it off.
      // Both pass the image centre as the pixel.
      if (any_active) calibration.set_current_point_active(c == 1167, {0.5, 0.5, 1.0});
      break;
    case 1160: case 1161: case 1162: case 1163: {
      std::array<double, 2> d = nudge_offset(c, m);
      // An active warp takes the nudges in place of the calibration points, and its y axis runs
      // the other way.
      const bool warp_editing = key != nullptr && key->get_twister().is_active();
      if (warp_editing) d[1] = -d[1];
      const auto* device = dynamic_cast<const projector*>(p);
      const int flip = device != nullptr ? device->view_flip : 0;
      const int rotation = device != nullptr ? device->view_rotation : 0;
      // The mirror has to come before the turn. With flip 4 and rotation 1, (a, 0) becomes (-a, 0)
      // and then (0, -a); in the reverse order it would end as (0, a).
      if (flip == 4) d[0] = -d[0];
      if (flip == 5) d[1] = -d[1];
      // Since y was negated for the warp, a quarter turn must run the other way too. Negating both
      // parts first makes rotation 1 give what case 3 gives, and rotation 3 what case 1 gives.
      if (warp_editing && (rotation == 1 || rotation == 3)) d = {-d[0], -d[1]};
      switch (rotation) {
        case 1: d = {-d[1], d[0]}; break;
        case 2: d = {-d[0], -d[1]}; break;
        case 3: d = {d[1], -d[0]}; break;
        default: break;
      }
      if (warp_editing) {
        key->get_twister().apply_gaussian_offset(static_cast<float>(d[0]), static_cast<float>(d[1]),
                                                 static_cast<float>(twister_sigma));
      } else if (any_active) {
        // Alt moves each entry of the pixel list, without asking whether its point is active.
        if (m.alt) {
          // Every pixel moves by the same offset; one solve afterwards.
          const int current = calibration.get_current_point();
          for (int i = 0; i < static_cast<int>(calibration.pixels.size()); ++i) {
            // set_current_pixel works on the current point, so the loop has to move that selection
            // along; it is put back after the loop.
            calibration.set_current_point(i);
            const vector3 at = calibration.get_current_pixel();
            calibration.set_current_pixel({at[0] + d[0], at[1] + d[1], at[2]}, false);
          }
          calibration.set_current_point(current);
          // The moves above pass false to hold back the solve. This single call makes up for it
          // unless no_recompute is set.
          if (!calibration.no_recompute) calibration.recompute_if_point_mode();
        } else {
          const vector3 at = calibration.get_current_pixel();
          calibration.set_current_pixel({at[0] + d[0], at[1] + d[1], at[2]}, true);
        }
      }
      break;
    }
    default:
      return true;
  }
  if (p->type() == moving_light_type && calibration.is_current_point_active()) {
    const vector3 at = calibration.get_current_pixel();
    // Pixels count y downwards and tilt runs upward, so a pixel at (0.5, 0.25) is passed on as
    // (0.5, 0.75).
    aim_linked_fixture(*p, {at[0], 1.0 - at[1]});
    if (key != nullptr)
      for (sg::view_control& each : key->get_views()) each.update_from_calibration(p->get_parent_world_matrix());
  }
  if (p->is_type_of(virtual_camera_type)) {
    if (p->type() == camera_type) set_parent_prior_position(p);
    // The view has to be updated from the calibration before it is applied to the transform, or
    // the device would take the pose from before the nudge.
    view.update_from_calibration(p->get_parent_world_matrix());
    camera->apply_view_to_transform(view);
  }
  if (before) singleton<undo_manager>::get_instance()->push_action(std::move(before));
  return true;
}

// Edits the current quad of an LED processor in place. Every path returns false, even after a
// change, so the result does not tell whether the mapping was altered.
bool sg_ui::nudge_led_mapping(primitive* p, oglui::event& e) {
  auto* processor = dynamic_cast<led_processor*>(p);
  auto* key = processor != nullptr ? dynamic_cast<led_processor_animation_key*>(p->get_current_key()) : nullptr;
  if (key == nullptr || cdo.lock_control || sg_ == nullptr) return false;
  const int count = key->get_quad_count();
  int c = e.id - ui_id_base;
  switch (c) {
    case 1170:
      if (!e.network_event) e.i_value = processor->coordinate_mode != 1 ? 1 : 0;
      processor->coordinate_mode = e.i_value;
      win32::set_cursor(win32::system_cursor::arrow);
      return false;
    case 1165:
      // Stepping wraps: with three quads, 1165 goes from 2 to 0, and 1164 below goes from 0 to 2.
      if (!e.network_event) e.i_value = key->cur_q + 1 >= count ? 0 : key->cur_q + 1;
      key->cur_q = e.i_value;
      return false;
    case 1164:
      if (!e.network_event) e.i_value = key->cur_q - 1 < 0 ? count - 1 : key->cur_q - 1;
      key->cur_q = e.i_value;
      return false;
    case 1171:
      if (led_processor_quad* current = key->get_current_quad()) key->add_quad(current);
      return false;
    case 1160: case 1161: case 1162: case 1163:
      break;
    default:
      return false;
  }
  led_processor_quad* quad = key->get_current_quad();
  if (quad == nullptr) return false;
  const modifiers m = modifiers_of(e);
  // Alt changes the size instead of the position. Ctrl has an effect here only together with Alt,
  // where it shrinks.
  const bool resize = m.alt;
  const bool shrink = resize && m.ctrl;
  primitive* source = sg_->get_primitive(quad->prim);
  // A step is ten pixels of the quad's source or, without a source, of the processor's output;
  // Shift makes it one pixel. At a width of 1920 that is 10/1920, about 0.0052. A width or height
  // of zero gives a zero step, not a division by zero.
  const double width = source != nullptr ? source->get_pix_res_x() : processor->out_w;
  const double height = source != nullptr ? source->get_pix_res_y() : processor->out_h;
  double sx = width > 0.0 ? 10.0 / width : 0.0;
  double sy = height > 0.0 ? 10.0 / height : 0.0;
  if (m.shift) {
    sx *= 0.1;
    sy *= 0.1;
  }
  if (shrink) {
    // The opposite key with negated steps: the same edge moves back.
    c = c == 1160 ? 1161 : c == 1161 ? 1160 : c == 1162 ? 1163 : 1162;
    sx = -sx;
    sy = -sy;
  }
  const bool source_side = processor->coordinate_mode == 0;
  vector2& pos = source_side ? quad->src_pos : quad->dst_pos;
  vector2& size = source_side ? quad->src_size : quad->dst_size;
  switch (c) {
    // Here 1160 raises y, whereas nudge_offset lowers it for the same command.
    case 1160:
      if (resize) size[1] += sy;
      else pos[1] += sy;
      break;
    case 1161:
      // Growing towards the lower side changes size and pos together, so the far edge stays. With
      // pos 0.2, size 0.5 and a step of 0.01, they become 0.19 and 0.51, and the sum remains 0.7.
      // Case 1162 does the same in x.
      if (resize) {
        size[1] += sy;
        pos[1] -= sy;
      } else {
        pos[1] -= sy;
      }
      break;
    case 1162:
      if (resize) {
        size[0] += sx;
        pos[0] -= sx;
      } else {
        pos[0] -= sx;
      }
      break;
    default:
      if (resize) size[0] += sx;
      else pos[0] += sx;
      break;
  }
  return false;
}

}  // namespace oxel::sg
