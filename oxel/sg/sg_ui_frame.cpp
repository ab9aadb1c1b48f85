// The editor's frame: its notifications, the auto-calibration service and
// the tracking cameras it drives, the static blend previews it bakes, and
// the cameras it makes for new tracking cameras.
#include <GL/glew.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/device/optitrack.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace oxel::sg {

namespace {

// Matched as a whole string in process_notifications(), so a sender has to post exactly this text
// for the dirty flag to be set.
constexpr const char* dirty_notification = "DIRTY_NOTIFICATION_MESSAGE";
// The size of a static blend preview.
constexpr int static_blend_width = 320;
// Width and height together size the mask texture, the viewport and the render options of a bake;
// 320 by 240 gives an aspect ratio of 4/3.
constexpr int static_blend_height = 240;

calibration::structured_light_auto_calibration& auto_calibration() {
  return *singleton<calibration::structured_light_auto_calibration>::get_instance();
}

input_device::input_device_manager& input_devices() { return input_device::input_device_manager::instance(); }

// Tests exists() before asking for the instance, so the result is null while there is no toolkit.
// Callers check for that and go on with the work that needs no interface.
oglui::oglui_interface* frame_toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// The tracking camera a camera primitive is linked to, or null.
input_device::optitrack_input_device* linked_tracking_camera(const primitive& camera) {
  // The cast yields null for a primitive that is not a virtual_camera. The pointer returned below
  // is a raw one taken out of the manager's handle, so use it at once and don't keep it across
  // frames.
  const auto* linked = dynamic_cast<const virtual_camera*>(&camera);
  if (linked == nullptr) return nullptr;
  return input_device::as_optitrack_input_device(input_devices().get_input_device(linked->linked_camera_data_id).get());
}

// Accepts null, so callers can pass a lookup result directly. The static_casts to virtual_camera
// in update_slac() and auto_create_cameras() rely on this test having passed.
bool is_camera(const primitive* p) { return p != nullptr && p->is_type_of(camera_type); }

}  // namespace

// Runs one frame in a fixed order: notifications come first so that cameras made from them are
// already in the scene for the calibration and tracking steps, then previews and picks, then the
// 3D view, and last the requested exports.
void sg_ui::render() {
  const monitoring::profiler_scope frame("sg_ui::render()");
  {
    const monitoring::profiler_scope section("sg_ui::render() - process_notifications()");
    process_notifications();
  }
  build_requested_projector_arrays();
  {
    const monitoring::profiler_scope section("sg_ui::render() - update_slac()");
    update_slac();
  }
  {
    const monitoring::profiler_scope section("sg_ui::render() - update_optitrack_cameras");
    update_optitrack_cameras();
  }
  {
    const monitoring::profiler_scope section("sg_ui::render() - fixture_tracking");
    fixture_tracking();
  }
  {
    const monitoring::profiler_scope section("sg_ui::render() - interpolate_view_control");
    interpolate_view_control();
  }
  update_static_blends();
  // The flags are raised by on_view_mouse_event() and served here, in the frame. Both are cleared
  // after one call, so several requests arriving between two frames result in a single pick.
  if (pick_requested || pick_add_requested) {
    pick_at_pointer();
    pick_requested = false;
    pick_add_requested = false;
  }
  {
    const monitoring::profiler_scope section("sg_ui::render() - 3D");
    oglui::oglui_interface* ui = frame_toolkit();
    oglui::widget_gl* view = find_view_widget();
    if (ui != nullptr && view != nullptr && view->is_displayed()) {
      view->update_content_size();
      const int width = view->get_content_size().x();
      const int height = view->get_content_size().y();
      // A view of zero height leaves the previous aspect ratio in place instead of dividing by
      // zero. The cast keeps the fraction: 800 by 600 gives 1.333, not 1.
      if (height > 0) view_aspect = static_cast<double>(width) / height;
      // The panel is laid out here once, on the first frame in which the view is displayed; later
      // layouts come from size changes.
      if (!view_panel_laid_out_) {
        view_panel_laid_out_ = true;
        layout_view_panel();
      }
      keep_view_window_whole();
      // The end call belongs inside this branch: it pairs with a begin that returned true.
      if (ui->begin_gl_widget_draw(ui_container_id, ui_id_base + view_widget_item)) {
        if (sg_tm == 4)
          render_texture_view(1.0);
        else
          render_scene(width, height, true, -1);
        ui->end_gl_widget_draw(ui_container_id, ui_id_base + view_widget_item);
        // Cleared only after the drawing, so a redraw request made while the view is hidden stays
        // pending until the view is drawn again.
        if (sg_ != nullptr) sg_->sg_renderer_.clear_redraw_request();
      }
    }
  }
  // Stands outside the view's block, so a requested snapshot is written even when the view was not
  // drawn in this frame. The UV export below works the same way.
  if (snapshot_requested) {
    write_snapshot();
    snapshot_requested = false;
  }
  if (uv_export_requested) {
    write_uv_export();
    uv_export_requested = false;
  }
}

void sg_ui::process_notifications() {
  std::vector<std::string> texts;
  {
    // The lock covers just the swap. The texts are handled after its release, so posting threads
    // don't wait for camera creation, and a text posted meanwhile is taken by the next frame.
    const std::lock_guard<std::mutex> lock(notification_mutex);
    texts.swap(pending_notifications);
  }
  for (const std::string& text : texts) {
    // Texts other than the two known ones are dropped. A refresh that occurs twice in one batch
    // does no harm: the second run finds the cameras of the first already linked.
    if (text == dirty_notification)
      dirty = true;
    else if (text == input_device::refresh_notification)
      auto_create_cameras();
  }
}

void sg_ui::update_slac() {
  calibration::structured_light_auto_calibration& service = auto_calibration();
  service.update();
  // A running calibration owns the cameras: the settings mode is reset, one acquisition step is
  // made, and the return keeps the code below from applying view settings to devices in the middle
  // of it.
  if (service.is_busy()) {
    camera_settings_mode = 0;
    service.process_acquisition_step();
    return;
  }
  if (sg_ == nullptr) return;
  // Task mode 1 works on the animation selection, the other modes on the ordinary selection.
  const std::vector<primitive*> tasks = task_mode == 1 ? sg_->get_animation_selection() : sg_->get_selected_primitives();
  scene_state_key* preset = sg_->get_scene_presets().get_current_scene_preset();
  if (preset == nullptr) return;
  // A set for the membership test in the second loop, which goes through the preset's entries and
  // not through the selection.
  const std::set<const primitive*> in_tasks(tasks.begin(), tasks.end());
  for (primitive* p : tasks) {
    if (!is_camera(p)) continue;
    // A camera without an entry in the current preset has no settings to apply and is passed over.
    if (scene_animation_key_data* entry = preset->find_entry(p->get_id()))
      service.apply_view_settings_to_device(camera_settings_mode, &entry->spd,
                                            static_cast<virtual_camera*>(p)->linked_camera_data_id);
  }
  // Cameras calibrating in real time keep their camera settings, unless the
  // projector settings are being applied to them.
  for (scene_animation_key_data& entry : preset->get_entries()) {
    primitive* p = sg_->get_primitive(entry.sg_id);
    if (p == nullptr) continue;
    // With mode 2 the loop above has just applied the projector settings to these cameras;
    // applying mode 1 here would overwrite them. In other modes a selected camera may be served by
    // both loops, and the mode 1 call comes last.
    if (camera_settings_mode == 2 && in_tasks.count(p) > 0) continue;
    if (!is_camera(p)) continue;
    const projector_animation_key* key = p->get_current_projector_key();
    if (key != nullptr && key->get_fix_rt_calib())
      service.apply_view_settings_to_device(1, &entry.spd, static_cast<virtual_camera*>(p)->linked_camera_data_id);
  }
}

void sg_ui::update_optitrack_cameras() {
  if (sg_ == nullptr) return;
  const device::optitrack& system = *singleton<device::optitrack>::get_instance();
  const std::vector<primitive*> cameras = sg_->get_camera_primitives();
  const std::int64_t pressed_at = system.get_button_time();
  // The press time acts as a change marker: one press is handled once, however many frames see the
  // same time.
  if (pressed_at != optitrack_button_time_seen_) {
    optitrack_button_time_seen_ = pressed_at;
    const std::string pressed = system.get_button_camera();
    for (primitive* camera : cameras) {
      // The assertion is also the loop's guard: its value decides whether the entry is skipped, so
      // it can't be replaced by a statement that merely reports.
      if (!OXEL_ASSERT(camera != 0, "cameras[ i ] != 0")) continue;
      const input_device::optitrack_input_device* device = linked_tracking_camera(*camera);
      // The reported camera text has to occur somewhere within the device's name, not equal it.
      // The first match wins, as the loop breaks after selecting it.
      if (device == nullptr || device->get_name().find(pressed) == std::string::npos) continue;
      singleton<log_manager>::get_instance()->add_message("OptiTrack camera button pressed:  " + pressed, INFO, "");
      // Both selections are emptied before the camera is put in them, so the pressed camera ends
      // up as the sole one selected. It also becomes the calibration display.
      sg_->deselect_all();
      camera->sel = true;
      sg_->clear_animation_selection();
      camera->sel_anim = true;
      set_selected_calibration_display(camera->get_id());
      break;
    }
  }
  // The identification lights: while the calibration display is enabled,
  // and once more when it is switched off.
  const bool enabled = cdo.enable;
  // A negative state means the lights were not set yet. Starting with the display disabled,
  // were_on becomes true, so the first pass writes mode 0 once; the next pass finds state 0 and
  // returns early. While the display is enabled, the settings are written each frame.
  const bool were_on = optitrack_lights_on_ < 0 ? !enabled : optitrack_lights_on_ == 1;
  optitrack_lights_on_ = enabled ? 1 : 0;
  if (!enabled && !were_on) return;
  for (primitive* camera : cameras) {
    if (camera == nullptr) continue;
    input_device::optitrack_input_device* device = linked_tracking_camera(*camera);
    if (device == nullptr) continue;
    // Works on a copy of the device's present settings, so the fields not touched here go back
    // unchanged.
    device::optitrack_settings settings = device->get_camera_settings();
    // 0 is off, 2 marks a camera in the animation selection, 1 the other linked cameras.
    settings.ring_light_mode = !enabled ? 0 : camera->sel_anim ? 2 : 1;
    // Can't be null here: linked_tracking_camera() made the same cast and returned a device.
    const auto* linked = dynamic_cast<const virtual_camera*>(camera);
    settings.display_number = input_devices().get_device_position(linked->linked_camera_data_id);
    device->set_camera_settings(settings);
  }
}

void sg_ui::update_static_blends() {
  if (sg_ == nullptr || !sg_->sg_renderer_.get_depth_renderer().is_update_needed()) return;
  // Previews are baked for blending type 8 alone. bake_static_blend() depends on this test, since
  // it ends by setting the type to 8 rather than to a saved value.
  if (sg_->get_scene_presets().get_blending().options.blending_type != 8) return;
  // A bake draws: it waits for a frame with the GL context.
  if (platform::window::get_current_context() == nullptr) return;
  for (primitive* p : sg_->get_projection_primitives(true, true))
    if (auto* device = dynamic_cast<projector*>(p); device != nullptr && device->mask_stale) bake_static_blend(*device);
}

// Renders one projector's blended output into its preset entry's mask and copies that to
// static_blend_texture. It changes shared state for the duration of the render, so a return added
// between the changes and the restoring lines at the end would leave the editor in the bake's
// state.
void sg_ui::bake_static_blend(projector& device) {
  sg_animation_key_interface& presets = sg_->get_scene_presets();
  blending::blending_interface& blending = presets.get_blending();
  scene_state_key* preset = presets.get_current_scene_preset();
  blending.compute_masks(sg_, preset);
  // The preview shows the real-time blend of the projector at full brightness.
  const double brightness = device.brightness;
  // Together with the brightness and the gamma, this is the state put back after the render. The
  // display is turned off so that it stays out of the preview.
  const bool enable = cdo.enable;
  blending::blending_parameters_data* parameters = presets.get_blending_parameters(device.get_id());
  const double alpha_gamma = parameters != nullptr ? parameters->alpha_gamma_new : 0.0;
  device.brightness = 1.0;
  cdo.enable = false;
  blending.options.blending_type = 7;
  if (parameters != nullptr) parameters->alpha_gamma_new = -1.0;
  // Without a preset or an entry nothing is drawn, but the state is still restored and the stale
  // flag cleared, so the projector is not tried again until it is marked stale anew.
  if (scene_animation_key_data* entry = preset != nullptr ? preset->find_entry(device.get_id()) : nullptr) {
    entry->mask.allocate(static_blend_width, static_blend_height, GL_RGB32F);
    gl::framebuffer target(4);
    target.bind();
    target.attach_texture(entry->mask, 0);
    target.attach_depth_buffer();
    target.push_viewport(0, 0, static_blend_width, static_blend_height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Remembers whether multisampling was on, so that it is switched off afterwards only if the
    // bake switched it on.
    const GLboolean multisample = glIsEnabled(GL_MULTISAMPLE);
    glEnable(GL_MULTISAMPLE);
    // What the projector shows, blended.
    sg_render_options options;
    options.projector_output = true;
    options.blending_enabled = true;
    options.task_mode = sg_render_options::operation;
    options.rendering_mode = sg_render_options::projection;
    options.width = static_blend_width;
    options.height = static_blend_height;
    // The cast comes before the division; integer division would give 1 instead of 1.333.
    options.aspect_ratio = static_cast<double>(static_blend_width) / static_blend_height;
    const blending::blending_cache_info cache_info = blending.get_output_cache_info();
    // The negative gamma makes the programs write the computed share.
    const blending::blend_settings curve =
        parameters != nullptr ? parameters->output_curve() : blending::blend_settings{};
    sg_->sg_renderer_.render_primitives(sg_->get_primitive_list(), sg_->primary_manipulator_,
                                        sg_->secondary_manipulator_, nullptr, &device,
                                        device.get_parent_world_matrix(), device.get_current_view_control(), options,
                                        &device.mask_texture, &curve, &blending.get_output_cache(), &cache_info);
    if (multisample == GL_FALSE) glDisable(GL_MULTISAMPLE);
    target.pop_viewport();
    // The order matters: the target is resolved before its texture is copied, and destroyed only
    // after the copy.
    target.resolve();
    target.unbind();
    device.static_blend_texture.copy_from_texture(entry->mask);
    target.destroy();
  }
  device.brightness = brightness;
  cdo.enable = enable;
  if (parameters != nullptr) parameters->alpha_gamma_new = alpha_gamma;
  // Ends the work for this projector: update_static_blends() skips it until the flag is set again.
  device.mask_stale = false;
  blending.options.blending_type = 8;
}

void sg_ui::auto_create_cameras() {
  if (sg_ == nullptr) return;
  // The device ids that already have a camera. New ids are added as cameras are made, so running
  // this again for the same devices makes no duplicates.
  std::set<std::int32_t> linked;
  for (const primitive* p : sg_->get_camera_primitives())
    if (const auto* camera = dynamic_cast<const virtual_camera*>(p)) linked.insert(camera->linked_camera_data_id);
  std::string report = "Auto Create Cameras Results :\n";
  int added = 0;
  int failed = 0;
  scene_state_key* preset = sg_->get_scene_presets().get_current_scene_preset();
  for (const auto& [id, device] : input_devices().get_input_devices()) {
    if (device == nullptr || linked.count(id) > 0 || device->get_kind() != input_device::tracking_camera_kind) continue;
    primitive* made = sg_->add_primitive("Camera", nullptr);
    // Covers both a null result and a primitive of another type, which makes the static_cast below
    // valid. The failure is reported and the remaining devices are still handled.
    if (!is_camera(made)) {
      report += "No camera could be made for " + device->get_name() + "\n";
      ++failed;
      continue;
    }
    auto* camera = static_cast<virtual_camera*>(made);
    camera->linked_camera_data_id = id;
    camera->get_current_view_control().use_custom_matrix = true;
    camera->set_label(device->get_name());
    camera->refresh();
    report += camera->get_label() + "\n";
    linked.insert(id);
    ++added;
    // The entry is looked up by the new camera's id, after it was added to the scene. When there
    // is none, the camera stays and just the settings are not sent.
    if (preset != nullptr)
      if (scene_animation_key_data* entry = preset->find_entry(camera->get_id()))
        auto_calibration().apply_view_settings_to_device(1, &entry->spd, id);
  }
  if (added == 0) report += "No camera added to the scene.";
  // Each refresh of the device list runs this: the box, which takes the keys
  // until it is answered, opens only when there is something to report or
  // the user asked for the creation.
  const bool asked = camera_report_requested;
  // The request is used up before the early return, so it can't make a later, unrelated refresh
  // open the box.
  camera_report_requested = false;
  if (added == 0 && failed == 0 && !asked) return;
  oglui::oglui_interface* ui = frame_toolkit();
  // The cameras are made by now; without a toolkit only the report is lost.
  if (ui == nullptr) return;
  ui->dispatch_event(oglui::event(custom_item_type, ui_id_base + auto_camera_report_command));
  oglui::show_information_box(report);
}

// Sends each calibrated projector or camera as a message of its own, holding its id, type and
// saved state.
void sg_ui::on_calibration_done(const std::vector<std::int32_t>& primitive_ids) {
  if (sg_ == nullptr) return;
  oglui::oglui_interface* ui = frame_toolkit();
  for (const std::int32_t id : primitive_ids) {
    primitive* p = sg_->get_primitive(id);
    // A device deleted since is passed over; the others still go out.
    if (p == nullptr) continue;
    if (!p->is_type_of(projector_type) && !p->is_type_of(camera_type)) continue;
    // A fresh stream per primitive, so one message never carries the text of the previous one.
    std::ostringstream text;
    text << "<sgui_data>\n<cur_p_index> " << id << " </cur_p_index>\n";
    text << "<cur_p_data> <cur_p_type>\n" << p->type() << "\n</cur_p_type>\n<cur_p_id>\n" << id
         << "\n</cur_p_id>\n<cur_p>\n";
    p->save(text);
    text << "\n</cur_p>\n </cur_p_data>\n</sgui_data>\n";
    oglui::event e(custom_item_type, ui_id_base + replicated_primitive_command);
    e.s_value = text.str();
    if (ui != nullptr) ui->dispatch_event(e);
  }
}

}  // namespace oxel::sg
