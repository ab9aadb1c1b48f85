/*
 * Runs one frame of the show in a fixed order: queued notifications and incoming sync, pause cues
 * and the clock, the sequence render, a requested picture, the panels, colour correction, then
 * outgoing sync. The steps share state in show_interface: events and earlier steps raise bits in
 * update_requests or set save_picture_requested, and later steps consume them. Steps announce
 * their names to step_hook, with or without a profiler section around their work.
 */
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/item.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/panels/color_correction.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"

namespace oxel::show {

namespace {

// A step of the frame: its profiler section, announced to the step hook.
class step {
 public:
  // section_ is built before the body runs, so the profiler section is already open when the hook
  // hears the name. It closes when the object dies, which is why each step sits in its own braces.
  step(const show_interface& show, const char* name) : section_(name) { announce(show, name); }
  static void announce(const show_interface& show, const char* name) {
    if (show.step_hook) show.step_hook(name);
  }

 private:
  monitoring::profiler_scope section_;
};

// A clip's name as the panels show it: its own name, else its media name,
// else the name of its kind.
std::string display_name(const layer_container& clip) {
  if (!clip.name.empty()) return clip.name;
  if (!clip.state.mn2.empty()) return clip.state.mn2;
  // A kind outside 0 to clip_kind_count - 1 must not reach get_kind_name; such a clip gets an
  // empty name.
  if (clip.state.mm >= 0 && clip.state.mm < clip_kind_count) return clip.get_kind_name();
  return {};
}

}  // namespace

void show_interface::render() {
  step::announce(*this, "process_notifications");
  // Runs before the panels are refreshed, so update bits raised by process_notification_object are
  // served in this same frame.
  dispatch_queued_events();
  {
    step s(*this, "update_ltc");
    get_time_line().update_ltc();
  }
  {
    step s(*this, "receive_free_run_sync");
    receive_free_run_sync();
  }
  {
    step s(*this, "pre_check_pause_cue");
    pre_check_pause_cue();
  }
  // The timeline follows the running master clock.
  if (show_data_.master_clock.is_running()) on_time_set();
  // Read only after on_time_set has moved the play head; read earlier, the sequence would be
  // rendered at the previous time.
  const timing::time at = get_time_line().time_current;
  {
    step s(*this, "sequence_interface().render");
    get_sequence_interface().render(at);
  }
  if (get_sequence_interface().screens_changed) {
    step::announce(*this, "screens_changed");
    update_requests.set_bit_value(1, true);
  }
  if (get_rendering_interface().rendering_active) {
    step::announce(*this, "rendering_interface().render_step()");
    get_rendering_interface().render_step();
  }
  if (save_picture_requested) {
    step::announce(*this, "save_current_layer_picture");
    if (save_current_layer_picture) save_current_layer_picture();
    // Cleared even when no handler is installed, so a request is not tried again on each following
    // frame.
    save_picture_requested = false;
  }
  {
    step s(*this, "update_oglui_interface");
    update_oglui_interface();
  }
  {
    step s(*this, "update_color_correction_selected_clips");
    update_color_correction_selected_clips();
  }
  {
    step s(*this, "send_free_run_sync");
    send_free_run_sync();
  }
}

void show_interface::update_oglui_interface() {
  step outer(*this, "show_interface::update_oglui_interface");
  if (media::media_system* system = get_media_system())
    system->get_view().update(get_media_file_interface().is_oglui_displayed());
  // Every frame.
  {
    step s(*this, "time_line().update()");
    get_time_line().update();
  }
  {
    step s(*this, "rendering_interface().update()");
    get_rendering_interface().update();
  }
  {
    step s(*this, "time_code_interface().render_ltc()");
    get_time_code_interface().render_ltc();
  }
  {
    step s(*this, "preview_window_manager().update_oglui_interface()");
    get_preview_window_manager().update_oglui_interface();
  }
  {
    step s(*this, "keyframe_editor().update_oglui_interface()");
    get_keyframe_editor().update_oglui_interface();
  }
  {
    step s(*this, "layer_interface().update()");
    get_layer_interface().update();
  }
  {
    step s(*this, "fx_tree_interface().update()");
    // The effect graph gets the master clock's reading at this moment, not the timeline time the
    // sequence was rendered at.
    get_fx_tree_interface().update(show_data_.master_clock.get_current_time());
  }
  // The panels asked for since the last frame, once each, in this order.
  const bit_field<std::uint32_t> requests = update_requests;
  // The copy is taken after the per-frame updates, so bits they raise are served now. Repeated
  // requests for one panel share a bit and cost one refresh: a value of 18, bits 1 and 4,
  // refreshes the timeline toolbar and then the time code.
  if (requests.get_bit_value(rendering_interface::module_type)) {
    step s(*this, "rendering_interface().update_oglui()");
    get_rendering_interface().update_oglui();
  }
  if (requests.get_bit_value(time_line::module_type)) {
    step s(*this, "time_line().update_toolbar_oglui()");
    get_time_line().toolbar_refresh_requested = true;
    get_time_line().update_toolbar_oglui();
  }
  if (requests.get_bit_value(time_code_interface::module_type)) {
    step s(*this, "time_code_interface().update_oglui()");
    get_time_code_interface().update_oglui();
  }
  if (requests.get_bit_value(keyframe_editor::module_type)) {
    step s(*this, "keyframe_editor().refresh_oglui()");
    get_keyframe_editor().refresh_oglui();
  }
  if (requests.get_bit_value(layer_interface::module_type)) {
    step s(*this, "layer_interface().update_oglui()");
    get_layer_interface().update_oglui();
  }
  if (requests.get_bit_value(preview_window_manager::module_type)) {
    step s(*this, "preview_window_manager().refresh_oglui()");
    get_preview_window_manager().refresh_oglui();
  }
  if (requests.get_bit_value(fx_graph_interface::module_type)) {
    step s(*this, "fx_tree_interface().update_oglui()");
    get_fx_tree_interface().update_oglui();
  }
  // Every request is served now, those of no panel (bit 3 and the unused ones) included.
  update_requests.set_bits(0);
}

void show_interface::update_color_correction_selected_clips() {
  auto* service = singleton<color_correction_interface>::get_instance();
  if (service->get_target_mode() != 0) return;
  sequence* current = get_sequence_interface().get_current_sequence(true);
  if (current == nullptr) return;
  // The preview source is the current layer of the first sub-sequence where find_layer succeeds.
  // If none does, set_preview_source is not called.
  for (sub_sequence* part : current->sub_sequences) {
    if (part->layers.empty()) continue;
    if (layer* row = part->find_layer(part->current_layer_id)) {
      service->set_preview_source(&row->output_texture);
      break;
    }
  }
  const std::vector<std::shared_ptr<layer_container>> selected = current->get_selected_containers();
  std::shared_ptr<color_correction> correction;
  std::string name;
  std::vector<int> ids;
  // The first selected clip supplies the correction even when several are selected. With an empty
  // selection set_target is still called, with a null correction, no ids and an empty label.
  if (!selected.empty()) {
    correction = selected.front()->state.ccs;
    name = display_name(*selected.front());
  }
  // One entry per selected clip, in order, with -1 for a clip that has no correction: clips with
  // correction ids 4, none and 9 give 4, -1, 9.
  for (const auto& clip : selected) ids.push_back(clip->state.ccs ? clip->state.ccs->id : -1);
  const std::string label = ids.size() <= 1 ? name : "Multiple Clips Selected";
  service->set_target(1, correction, ids, label);
}

}  // namespace oxel::show
