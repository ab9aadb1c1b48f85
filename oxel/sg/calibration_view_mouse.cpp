// The calibration view under the mouse for projectors, cameras and moving
// lights: the drags steer a linked DMX fixture, edit the twister warp,
// move the calibration pixels or navigate the device's view; the device
// then follows its view, the other servers get the view and each press is
// one undo step. Also the calibration prior a camera takes from its parent.
#include <sstream>
#include <string>
#include <utility>

#include "oxel/assert.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/gl/splines/warp.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/io/artnet.h"
#include "oxel/log_manager.h"
#include "oxel/math/affine.h"
#include "oxel/sg/calibration_view_mapping.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_editing.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;
using matrix4 = math::matrix<4, 4, double>;

// Codes compared with mouse_state's state and button fields.
constexpr int pressed = 0, released = 1, dragged = 3, wheel_forward = 5, wheel_backward = 6;
constexpr int left = 0, middle = 1, right = 2;

using oglui::toolkit;

// Step sizes of the view's gestures; Shift makes them finer.
struct view_steps {
  // Factors per pixel of pointer motion, except that the wheel uses zoom with a fixed amount. The
  // fixture factor is a share of the fixture's whole DMX range.
  double rotation, zoom, pan, fov, fixture;
};
view_steps steps_for(bool shift) {
  // Shift divides the first four steps by 20 (0.005 to 0.00025, for example) but only halves the
  // fixture step.
  return shift ? view_steps{0.00025, 0.0125, 0.0005, 0.005, 0.0004} : view_steps{0.005, 0.25, 0.01, 0.1, 0.0008};
}

// Drops the translation and keeps the upper left 3x3 block as it is; any scale in the matrix stays
// in the result.
matrix3 rotation_part(const matrix4& m) {
  matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m(i, j);
  return r;
}

// The key's warp with the view as one <vcd> record.
std::string write_view_record(const primitive& device, std::int32_t key_id, int view_index,
                              const sg::view_control& view, const gl::splines::warp* twister) {
  std::ostringstream out;
  out << "<vcd>\n<vc_id> " << device.get_id() << " </vc_id>\n<ak_id> " << key_id << " </ak_id>\n<vc_index> "
      << view_index << " </vc_index>\n<vc_vc> ";
  view.save_xml(out);
  out << " </vc_vc>\n";
  // A null warp leaves the twister element out altogether; no empty one is written.
  if (twister != nullptr) {
    out << "<twister> ";
    gl::splines::warp::write(out, *twister);
    out << " </twister>\n";
  }
  out << "</vcd>\n";
  return out.str();
}

}  // namespace

// Picks the device, turns the pointer motion into the device's axes, then runs one branch:
// fixture, warp, free navigation or calibration pixels. An early false means that the event was
// not handled and the last pointer position was not updated.
bool sg_ui::on_projector_view_mouse(const oglui::mouse_state& mouse, int view_width, int view_height) {
  if (sg_ == nullptr) return false;
  primitive* p = task_mode == 1 ? get_selected_calibration_display() : get_selected_primitive();
  auto* camera = dynamic_cast<virtual_camera*>(p);
  // The cast also gives null when nothing is selected, so this one test covers both cases.
  if (camera == nullptr) return false;
  sg::view_control& view = camera->get_current_view_control();

  // Flip, rotation and the key whose fixture and warp the view drives.
  int flip = 0;
  int rotation = 0;
  projector_animation_key* key = nullptr;
  auto* device = dynamic_cast<projector*>(p);
  if (device != nullptr && (device->get_type() == projector_type || device->get_type() == moving_light_type)) {
    flip = device->view_flip;
    rotation = device->view_rotation;
    key = p->get_current_projector_key();
  } else if (device != nullptr && p->get_child_count() > 0) {
    // A camera carried by a projector drives that projector's key.
    if (auto* child = dynamic_cast<projector*>(p->get_children().front());
        child != nullptr && child->get_type() == projector_type)
      key = child->get_current_projector_key();
  }
  // A linked fixture takes precedence over every other gesture, and it also gets past the
  // calibration lock below.
  const bool fixture_mode = key != nullptr && key->fix_id != -1 && key->fix_vc > 0 && (task_mode == 1 || task_mode == 3);
  if (!fixture_mode && cdo.lock_control && p->type() != virtual_camera_type) return false;

  // Starting from the press position makes the motion of a left press zero, so a click cannot jump
  // the view by the distance moved since the last event.
  if (mouse.button == left && mouse.state == pressed) {
    sg_last_x = mouse.pointer.x();
    sg_last_y = mouse.pointer.y();
  }
  // With rotation 1, a pointer motion of (10, 0) becomes h = 0 and v = 10; with flip 4 as well, v
  // = -10.
  const std::array<double, 2> hv =
      calibration_view_delta(mouse.pointer.x() - sg_last_x, mouse.pointer.y() - sg_last_y, flip, rotation);
  const double h = hv[0];
  const double v = hv[1];
  const view_steps step = steps_for(mouse.shift);

  // The undo step of a press holds the view as it was before the press.
  projector_animation_key* own_key = p->get_current_projector_key();
  const std::int32_t ak_id = own_key != nullptr ? own_key->id : -1;
  const int vc_index = own_key != nullptr ? own_key->cur_vc : -1;
  std::unique_ptr<undo_action> before;
  // Has to be taken before any branch below edits the view. Drag events create none, so a whole
  // drag is undone together with its press.
  if (!fixture_mode && mouse.state == pressed) before = make_sg_vc_undo_action(p, ak_id, vc_index);

  calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  if (fixture_mode) {
    if (mouse.button == left && mouse.state == dragged) {
      io::artnet& fixtures = *singleton<io::artnet>::get_instance();
      double pan_min = 0.0, pan_max = 65535.0, tilt_min = 0.0, tilt_max = 65535.0;
      fixtures.get_fixture_pan_tilt_dmx_range(key->fix_id, pan_min, pan_max, tilt_min, tilt_max);
      // For a range of 0 to 65535 the normal step is about 52.4 DMX units per pixel, so a 10 pixel
      // drag moves the fixture by about 524.
      double kp = (pan_max - pan_min) * step.fixture;
      double kt = (tilt_max - tilt_min) * step.fixture;
      if (rotation == 1 || rotation == 3) std::swap(kp, kt);
      // Zeroing a gain freezes that axis: fix_vc 2 moves pan only and fix_vc 3 moves tilt only.
      if (key->fix_vc == 2) kt = 0.0;
      if (key->fix_vc == 3) kp = 0.0;
      fixtures.add_fixture_pan_tilt(key->fix_id, h * kp, -v * kt);
    }
  } else if (key != nullptr && key->get_twister().is_active() && task_mode == 1) {
    // In an 800 x 600 view at zoom 2, without flip or rotation, pointer (200, 150) is 0.25 of each
    // side; the offset is -0.5, giving (0.25 + 0.5) / 2 = 0.375 on both axes.
    const std::array<double, 2> at = calibration_view_image_position(
        mouse.pointer_local.x(), mouse.pointer_local.y(), view_width, view_height, flip, rotation, cdo.window_zoom);
    const float px = static_cast<float>(at[0]);
    // The warp's y runs upward while the image position's runs down, so 0.375 becomes 0.625. The
    // Shift drag below negates v for the same reason.
    const float py = static_cast<float>(1.0 - at[1]);
    gl::splines::warp& twister = key->get_twister();
    const float radius = static_cast<float>(twister_sigma);
    if (mouse.state == pressed) {
      // A press only selects; the drags that follow act on that selection. The right button works
      // on lines and the others on points.
      if (mouse.button == right) twister.select_nearest_line(px, py, mouse.ctrl ? 2 : 1);
      else twister.select_nearest_point(px, py, mouse.ctrl && twister_sigma == 0.0);
    } else if (mouse.state == released && mouse.button == right) {
      twister.set_selected_line(-1, 0);
    } else if (mouse.state == dragged && mouse.button == left) {
      // Shift nudges the selection by the pointer's motion, while a plain drag brings it to the
      // pointer's absolute position.
      if (mouse.shift)
        twister.apply_gaussian_offset(static_cast<float>(h * step.rotation), static_cast<float>(-v * step.rotation),
                                      radius);
      else
        twister.move_selection_to(px, py, radius);
    } else if (mouse.state == dragged && mouse.button == right) {
      // A plain drag supplies only x and a Ctrl drag only y; the other coordinate is passed as -1.
      twister.move_selected_lines_to(mouse.ctrl ? -1.0f : px, mouse.ctrl ? py : -1.0f);
    }
  } else if (calibration.get_active_point_count() == 0) {
    // With no active points there is no calibration to edit, so the mouse navigates the view
    // directly. A wheel notch has no length, so it counts as 5 units: 1.25 normally, 0.0625 with
    // Shift.
    if (mouse.state == wheel_forward || mouse.state == wheel_backward) {
      const double amount = (mouse.state == wheel_forward ? 5.0 : -5.0) * step.zoom;
      if (mouse.ctrl) view.travel(amount);
      else view.dolly(amount);
    } else if (mouse.state == dragged && mouse.button == middle) {
      if (mouse.ctrl) view.travel(v * step.zoom);
      else view.set_view_fovy(view.get_view_fovy() + v * step.fov);
    } else if (mouse.state == dragged && mouse.button == left) {
      if (mouse.ctrl) view.orbit(h * step.rotation, v * step.rotation);
      else view.rotate_view(h * step.rotation, v * step.rotation);
    } else if (mouse.state == dragged && mouse.button == right) {
      view.shift_view(h * step.pan, v * step.pan);
    }
  } else if (task_mode == 1) {
    // Here the points drive the view: the manipulator moves the pixels and updates the view from
    // them itself.
    sg_->primary_manipulator_.apply_calibration_view_event(p, mouse, view_width, view_height, cdo.window_zoom, flip,
                                                           rotation);
    if (p->type() == camera_type) set_parent_prior_position(p);
    // The manipulator updated only the current view; a moving light has every view of its key
    // updated.
    if (p->type() == moving_light_type && own_key != nullptr)
      for (sg::view_control& each : own_key->get_views()) each.update_from_calibration(p->get_parent_world_matrix());
  }
  // Runs after whichever branch was taken, so the device's transform follows the view before the
  // record below is written.
  camera->apply_view_to_transform(view);

  // Steering a fixture leaves the view alone, so there is nothing to replicate or undo.
  if (!fixture_mode) {
    const bool warp_on = own_key != nullptr && own_key->get_twister().is_active();
    if (oglui::oglui_interface* ui = toolkit()) {
      oglui::event replicated(custom_item_type, ui_id_base + view_record_command);
      replicated.s_value =
          write_view_record(*p, ak_id, vc_index, view, warp_on ? &own_key->get_twister() : nullptr);
      ui->dispatch_event(replicated);
    }
    // Set only on a press, and pushed even when there is no toolkit to dispatch the record.
    if (before) singleton<undo_manager>::get_instance()->push_action(std::move(before));
  }
  // Stored after every handled event, so the next drag sees only the motion since this one and
  // increments do not add up twice.
  sg_last_x = mouse.pointer.x();
  sg_last_y = mouse.pointer.y();
  return true;
}

// Writes the prior position and orientation in world space, taken from the primitive that
// priors_position_reference_id names.
void sg_ui::set_parent_prior_position(primitive* p) {
  if (!OXEL_ASSERT(p != nullptr, "vc != 0")) return;
  if (!OXEL_ASSERT(p->is_type_of(virtual_camera_type), "vc->is_type_of( virtual_camera_type )")) return;
  auto* camera = dynamic_cast<virtual_camera*>(p);
  calibration::calibration_3d_interface& calibration = camera->get_current_view_control().get_calib_interface();
  const std::int32_t r = calibration.priors_position_reference_id;
  // -1 means no reference, and the existing priors stay as they are. -2 means the parent, and
  // other values are looked up as primitive ids in the scene graph.
  if (r == -1) return;
  primitive* reference = r == -2 ? p->get_parent() : (sg_ != nullptr ? sg_->get_primitive(r) : nullptr);
  if (reference == nullptr) {
    singleton<log_manager>::get_instance()->add_message(
        "Could not set parent prior position for primitive : \"" + p->get_label() + "\", parent primitive not found",
        WARNING, "SG-UI");
    return;
  }
  const matrix4 world = reference->get_world_matrix(true);
  // A projector or camera looks through its own view, which can be offset from the primitive, so
  // the view's position and orientation are carried through the world matrix.
  if (reference->is_type_of(projector_type) || reference->is_type_of(camera_type)) {
    auto* device = dynamic_cast<virtual_camera*>(reference);
    const sg::view_control& view = device->get_current_view_control();
    calibration.priors_position = world.transform_point(view.get_position());
    calibration.priors_orientation = rotation_part(world) * math::linear_part(view.get_view_matrix());
  } else {
    // Other primitives have no view; their origin in world space, which is the matrix's
    // translation, serves as the position.
    calibration.priors_position = world.transform_point({0.0, 0.0, 0.0});
    calibration.priors_orientation = rotation_part(world);
  }
}

// Does nothing for other kinds of primitive, nor when the light has no current key or view.
void sg_ui::clear_moving_light_calibration(primitive* p) {
  if (p == nullptr || p->type() != moving_light_type) return;
  projector_animation_key* key = p->get_current_projector_key();
  sg::view_control* view = key != nullptr ? key->get_current_view() : nullptr;
  // Every correspondence goes; the solved matrices stay.
  if (view != nullptr) view->get_calib_interface().set_points({}, false);
}

}  // namespace oxel::sg

namespace oxel::sg {

// The result says whether the event was consumed, and only a consumed event updates the view from
// its calibration.
bool object_manipulator::apply_calibration_view_event(primitive* device, const oglui::mouse_state& mouse, int width,
                                                      int height, double zoom, int flip, int rotation) {
  if (device == nullptr || !is_calibrated_device(*device)) return false;
  auto* camera = dynamic_cast<virtual_camera*>(device);
  if (camera == nullptr) return false;
  if (mouse.state == released) {
    // A release clears the modifier flags even if the keys are still held; the next event of
    // another kind sets them again.
    ctrl_down = alt_down = shift_down = false;
  } else {
    ctrl_down = mouse.ctrl;
    alt_down = mouse.alt;
    shift_down = mouse.shift;
  }
  sg::view_control& view = camera->get_current_view_control();
  calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  const std::array<double, 2> p = calibration_view_image_position(mouse.pointer_local.x(), mouse.pointer_local.y(),
                                                                   width, height, flip, rotation, zoom);
  // (-1, -1) marks that no position has been seen yet. Using the current one makes the first
  // relative motion zero.
  if (last_normalised_mouse[0] == -1.0 && last_normalised_mouse[1] == -1.0) last_normalised_mouse = p;
  const bool any_active = calibration.get_active_point_count() > 0;
  bool result = false;
  if (mouse.state == wheel_forward || mouse.state == wheel_backward) {
    if (any_active) calibration.step_current_point(mouse.state == wheel_forward);
    result = true;
  } else if (mouse.button == right) {
    // The right button picks a point only on a Ctrl press; its other events are left unconsumed.
    if (mouse.state == pressed && mouse.ctrl) {
      const auto modelview = view.get_gl_modelview();
      const auto projection = view.get_gl_projection();
      const auto viewport = view.get_viewport();
      result = pick_calibration_point(device, p, true, false, modelview.data(), projection.data(), viewport.data(), view);
    }
  } else if (mouse.button == left) {
    if (mouse.state == pressed) {
      if (any_active) {
        // The selection must come first, or the pixel set below would move the previously current
        // point instead of the nearest one.
        if (mouse.ctrl) calibration.select_nearest_point({p[0], p[1]});
        calibration.set_current_pixel({p[0], p[1], 1.0}, true);
      }
      result = true;
    } else if (mouse.state == released) {
      result = true;
    } else if (mouse.state == dragged) {
      if (mouse.shift) {
        // Shift moves the point by a tenth of the pointer's motion from where it already is: a
        // drag from 0.50 to 0.60 takes a pixel at 0.30 to 0.31.
        const vector3 at = calibration.get_current_pixel();
        calibration.set_current_pixel(
            {at[0] + 0.1 * (p[0] - last_normalised_mouse[0]), at[1] + 0.1 * (p[1] - last_normalised_mouse[1]), 1.0},
            true);
      } else {
        calibration.set_current_pixel({p[0], p[1], 1.0}, true);
      }
      result = true;
    }
    if (device->type() == moving_light_type && calibration.is_current_point_active()) {
      const vector3 at = calibration.get_current_pixel();
      // The pixel's y runs down and is flipped for aiming, so 0.25 is passed as 0.75.
      aim_linked_fixture(*device, {at[0], 1.0 - at[1]});
    }
  }
  // Must follow the Shift drag, which needs the earlier position; it is stored for unconsumed
  // events too, so no jump builds up.
  last_normalised_mouse = p;
  if (result) view.update_from_calibration(device->get_parent_world_matrix());
  return result;
}

}  // namespace oxel::sg
