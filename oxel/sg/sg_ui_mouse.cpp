// The editor's 3D view under the mouse: navigation of the view, the drags
// of the selected primitives through the gizmo, the pick requests, one undo
// step per gesture and the replication of every handled step to the other
// servers.
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/notification_center.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

using vector3 = math::vector<3, double>;

// Mouse states of the toolkit's events.
constexpr int pressed = 0, released = 1, moved = 2, dragged = 3, double_clicked = 4, wheel_forward = 5,
              wheel_backward = 6;
constexpr int left = 0, middle = 1, right = 2;

// Moves and drags closer together than this are dropped.
constexpr std::int64_t throttle_ms = 16;

using oglui::toolkit;

}  // namespace

void sg_ui::on_view_mouse_event(const oglui::mouse_event& event) {
  // A negative time marks the first event. It sets the clock to now, so a move or drag arriving
  // first counts as 0 ms old and is dropped.
  const std::int64_t now = timing::get_system_time_ms_64();
  if (last_view_event_ms_ < 0) last_view_event_ms_ = now;
  // Presses, releases, double clicks and wheel steps always pass. A dropped drag loses no
  // distance, because sg_last_x and sg_last_y stay as they were: with drags 10 and 20 ms after the
  // last handled event, the second covers the way of both.
  if ((event.state == moved || event.state == dragged) && now - last_view_event_ms_ < throttle_ms) return;
  last_view_event_ms_ = now;
  if (event.item_id != ui_id_base + view_widget_item || sg_ == nullptr) return;
  oglui::mouse_event e = event;
  // Restarts the measuring at the press, so the first drag is taken from where the button went
  // down.
  if (e.button == left && e.state == pressed) {
    sg_last_x = e.x;
    sg_last_y = e.y;
  }
  // Stored with y counted from the bottom: y 100 in a view 600 high becomes 500. A release stores
  // -1, -1, while moves and drags leave the position alone.
  if (e.state == pressed || e.state == double_clicked || e.state == wheel_forward || e.state == wheel_backward)
    last_click_position = {e.x, e.height - e.y};
  else if (e.state == released)
    last_click_position = {-1, -1};

  // In task mode 1 the calibration display takes precedence, with the selected primitive as
  // fallback. cam is null when the result is no virtual_camera, so it needs a test before use.
  primitive* sel = get_selected_primitive();
  primitive* display = task_mode == 1 ? get_selected_calibration_display() : nullptr;
  if (display == nullptr) display = sel;
  auto* cam = dynamic_cast<virtual_camera*>(display);
  sg::view_control& view = get_active_view_control();
  // An event from an output view stores its viewport; one from elsewhere has its own replaced by
  // the stored one. This must precede the manipulation calls, which receive e.
  if (sel != nullptr && !sel->is_type_of(virtual_camera_type)) {
    // The gizmo works in the viewport of the view the pointer was in.
    if (!e.output_view) std::copy(std::begin(sg_->stored_pointer_viewport), std::end(sg_->stored_pointer_viewport), e.viewport);
    else std::copy(std::begin(e.viewport), std::end(e.viewport), sg_->stored_pointer_viewport);
  }
  // Captured before anything below changes the scene, as the undo action at the end needs the
  // state from before the gesture.
  if (e.state == pressed || e.state == double_clicked) view_undo_state = write_sgui_data(cam, sg_->get_selected_primitives());

  // Shift makes the three steps ten times finer: a 10 pixel drag rotates by 0.05, or by 0.005 with
  // Shift.
  const double rotation_step = e.shift_down ? 0.0005 : 0.005;
  const double zoom_step = e.shift_down ? 0.025 : 0.25;
  const double pan_step = e.shift_down ? 0.001 : 0.01;
  bool view_moved = false;
  bool changed = false;
  bool edited = false;
  bool picked = false;
  // Navigation: the drags and the wheel act on the view. In the other branch the event goes to the
  // selected primitive.
  if (sg_tm == 3 || temporary_view_mode) {
    view_moved = true;
    if (e.state == wheel_forward || e.state == wheel_backward) {
      // A wheel step counts as five pixels of middle drag: 5 * 0.25 = 1.25, or 0.125 with Shift.
      const double amount = (e.state == wheel_forward ? 5.0 : -5.0) * zoom_step;
      if (e.ctrl_down) view.travel(amount);
      else view.dolly(amount);
    } else if (e.button == middle && e.state == dragged) {
      const double amount = (e.y - sg_last_y) * zoom_step;
      if (e.ctrl_down) view.travel(amount);
      else view.dolly(amount);
    } else if (e.button == left && e.state == dragged) {
      const double dp = (e.x - sg_last_x) * rotation_step;
      const double dt = (e.y - sg_last_y) * rotation_step;
      if (e.ctrl_down) view.rotate_view(dp, dt);
      else view.orbit(dp, dt);
    } else if (e.button == right && e.state == dragged) {
      view.shift_view((e.x - sg_last_x) * pan_step, (e.y - sg_last_y) * pan_step);
    } else {
      // No navigation took place, so the view is left out of the replicated message.
      view_moved = false;
    }
    // In calibration a Ctrl click on the shown device's points picks one.
    if (cam != nullptr && task_mode == 1 && !cdo.lock_control)
      picked = changed = sg_->secondary_manipulator_.pick_calibration_point(cam, e);
    if (picked) {
      // The click was the calibration pick's.
    } else if (e.button == left && e.state == pressed) {
      // Only raises a flag; render() makes the pick in its next frame. With Ctrl and Shift held
      // together neither flag is set.
      if (e.ctrl_down && !e.shift_down) pick_requested = true;
      if (e.shift_down && !e.ctrl_down) pick_add_requested = true;
    } else if (e.button == left && e.state == double_clicked) {
      manipulate_selection(e, sg_tm, transformation_reference);
      edited = changed = true;
    } else if (e.state == released) {
      manipulate_selection(e, sg_tm, transformation_reference);
      edited = true;
    }
  } else if (sel != nullptr) {
    // Asks for a pick and still falls through to the manipulation below.
    if (e.button == left && e.state == double_clicked && e.ctrl_down && sel->is_type_of(virtual_camera_type)) {
      pick_requested = true;
      pick_modifier = 0;
    }
    manipulate_selection(e, sg_tm, transformation_reference);
    edited = changed = true;
  }
  // Looking through a camera moves the camera.
  if (view_camera_id != -1)
    if (auto* through = dynamic_cast<virtual_camera*>(sg_->get_primitive(view_camera_id)))
      through->apply_view_to_transform(view);

  // The other servers follow every handled step.
  std::ostringstream text;
  // The message is built and sent even if no section applies; it then carries just the selected
  // index.
  text << "<sgui_data>\n<cur_p_index> " << selected_sg_model << " </cur_p_index>\n";
  if (view_moved) {
    text << "<sg_vc>\n";
    view.save_xml(text);
    text << " </sg_vc>\n";
  }
  if (picked) {
    // cam is not null here, since picked can become true only after that test.
    text << "<vc_data> <vc_type>\n" << cam->type() << "\n</vc_type>\n<vc_id>\n" << cam->get_id() << "\n</vc_id>\n<vc>\n";
    cam->save(text);
    text << "\n</vc>\n </vc_data>\n";
  }
  if (sel != nullptr && edited) {
    text << "<cur_p_data> <cur_p_type>\n" << sel->type() << "\n</cur_p_type>\n<cur_p_id>\n" << sel->get_id()
         << "\n</cur_p_id>\n<cur_p>\n";
    sel->save(text);
    text << "\n</cur_p>\n </cur_p_data>\n";
    send_notification_text(sg_, "scene_graph_notification_transformation_type");
  }
  text << "</sgui_data>\n";
  if (oglui::oglui_interface* ui = toolkit()) {
    oglui::event replicated(custom_item_type, ui_id_base + replicated_primitive_command);
    replicated.s_value = text.str();
    ui->dispatch_event(replicated);
  }
  // One undo step per gesture, taken at its press with the state before it.
  if (changed && (e.state == pressed || e.state == double_clicked) && can_record_undo())
    singleton<undo_manager>::get_instance()->push_action(make_sg_view_undo_action(view_undo_state));

  // Keeps the adjusted copy, including a viewport that was replaced above.
  last_mouse_event = e;
  update_oglui();
  // Updated after every handled event, so the next drag delta is relative to this one and not to
  // the press.
  sg_last_x = e.x;
  sg_last_y = e.y;
}

// The manipulator applies the event to the main selected primitive and returns the change, which
// is then added to the rest of the selection. Without a main primitive the change stays zero.
void sg_ui::manipulate_selection(const oglui::mouse_event& e, int mode, int reference) {
  primitive* sel = get_selected_primitive();
  vector3 change{0.0, 0.0, 0.0};
  if (sel != nullptr)
    change = sg_->primary_manipulator_.apply_mouse_event(sel, e, temporary_view_mode ? 3 : mode, reference, task_mode);
  if (mode == 3) return;
  for (primitive* p : sg_->get_selected_primitives()) {
    // Already changed by the manipulator; adding the change again would double it.
    if (p == sel) continue;
    if (auto* camera = dynamic_cast<virtual_camera*>(p); camera != nullptr && camera->target_editing) {
      // A camera in target editing is aimed instead of moved, whatever the mode: its look-at point
      // shifts by the change. This test therefore comes before the others.
      camera->look_at(camera->get_current_view_control().get_look_at_point() + change);
    } else if (e.ctrl_down) {
      // With Ctrl the change shifts the world position in each mode. Only the first three rows of
      // column 3 are rewritten, so rotation and scale are kept: a position of (1, 2, 3) with a
      // change of (0, 0, 1) becomes (1, 2, 4).
      matrix4 world = p->get_world_matrix(false);
      const vector3 at = world.get_column3(3) + change;
      for (int i = 0; i < 3; ++i) world(i, 3) = at[i];
      p->set_world_matrix(world, true);
    } else if (mode == 0) {
      p->set_translation(p->get_translation() + change, true);
    } else if (mode == 1) {
      p->set_rotation(p->get_rotation() + change, true);
    } else if (mode == 2) {
      // The change is added, not multiplied: a scale of 2 with a change of 0.5 becomes 2.5.
      // Primitives of different scales thus grow by the same amount, not by the same ratio.
      p->set_scale(p->get_scale() + change, true);
    }
  }
}

}  // namespace oxel::sg
