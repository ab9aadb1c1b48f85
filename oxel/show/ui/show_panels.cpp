/*
 * Drives the show's panels: an offline render job with its status line, the output file choice,
 * time-code inputs, and preview and keyframe view upkeep. A render is opened by `start_rendering`,
 * then advanced one frame per `render_step` call: the step reads the master clock, hands that time
 * to `write_frame`, and requests the following frame through the update callback. Outcomes meet in
 * `set_status`, whose index and timestamp `update` later reads to let error and cancel messages
 * expire. Toolkit lookups tolerate a missing interface, so the state is kept without any widgets.
 */
#include "oxel/show/ui/show_panels.h"

#include <algorithm>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/show/sequence.h"
#include "oxel/singleton.h"

#include "oxel/audio/ltc_decoder.h"
#include "oxel/log_stream.h"
#include "oxel/show/show_data.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

rendering_interface::rendering_interface()
    : status_time_ms(timing::get_system_time_ms_64()), previous_status_time_ms(status_time_ms) {
  // The lambda holds this object's address, so a copied or moved object would carry a writer that
  // still renders through the source object.
  write_frame = [this](const timing::time& t) { return render_frame(t); };
}

void rendering_interface::set_show_data(show_data* data) {
  show_controller_module::set_show_data(data);
  sequences_ = data ? &data->sequence_iface : nullptr;
  // The render job base reads its own pointer, so both must change together; null data clears
  // both.
  job_sequences_ = sequences_;
}

const char* rendering_interface::get_status_text(int index) {
  static constexpr const char* texts[] = {"Ready ", "Recording ", "Saving ", "Cancelled ", "An error occurred "};
  return index >= 0 && index < 5 ? texts[index] : "";
}

void rendering_interface::set_status(int index, const std::string& text) {
  // The text is stored before the label is looked up, so a label that does not exist yet can be
  // filled later by `update_oglui`.
  status_text = get_status_text(index) + text;
  auto* ui = (singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr);
  if (ui != nullptr)
    if (oglui::item* label = ui->get_item(ui_id_base + status_label_offset, oglui::type_label))
      label->set_label(status_text);
  status_index = index;
  // Each call restarts the display time, even when the index is unchanged.
  status_time_ms = timing::get_system_time_ms_64();
}

void rendering_interface::start_rendering() {
  if (sequences_ != nullptr) sequences_->set_current_sequence(sequence_id);
  if (has_update_callback()) call_update_callback_ids(1, (1u << 1) | (1u << 2));
  sequence* rendered = sequences_ != nullptr ? sequences_->find_sequence(sequence_id) : nullptr;
  if (rendered == nullptr) {
    stop_rendering();
    set_status(status_error);
    return;
  }
  // Only mode 0 needs an existing sub-sequence; in other modes an unknown id does not stop the
  // start.
  if (rendered->find_sub_sequence(sub_sequence_id) == nullptr && rendering_mode == 0) {
    stop_rendering();
    set_status(status_error);
    return;
  }
  // The show stands at the first frame, paused.
  if (has_update_callback()) {
    call_update_callback_time(time_in);
    call_update_callback_speed(0.0);
  }
  if (!open()) {
    stop_rendering();
    set_status(status_error);
  }
}

void rendering_interface::stop_rendering() {
  close(false);
  if (has_update_callback()) call_update_callback_speed(0.0);
}

void rendering_interface::render_step() {
  // Read once, before writing, so the written frame and the request for its successor share the
  // same base: at frame 100 the next request is 101. Without show data the step uses time 0.
  const timing::time t = data_ != nullptr ? data_->master_clock.get_current_time() : timing::time(0.0);
  const int result = write_frame ? write_frame(t) : 0;
  if (result == 1) {
    // The next frame renders the next show frame, however long this one took.
    timing::time next;
    next.from_frames(t.to_frames() + 1);
    if (has_update_callback()) call_update_callback_time(next);
  } else {
    // The job ends: the show pauses where it stands. A job that failed
    // drops its unfinished file.
    if (rendering_active) close(false);
    rendering_active = false;
    progress = 0.0;
    if (has_update_callback()) call_update_callback_speed(0.0);
    // Only 2 counts as success here; 0 and any unexpected value end as an error.
    set_status(result == 2 ? status_ready : status_error);
  }
  if (has_update_callback()) call_update_callback(1);
}

void rendering_interface::update() {
  const std::int64_t now = timing::get_system_time_ms_64();
  // The index must also match the one seen by the previous call, so a new message survives at
  // least one refresh. With a status set at 10000 ms, a call at 12999 keeps it (2999 is not above
  // 2999) and one at 13000 clears it.
  if ((status_index == status_cancelled || status_index == status_error) && status_index == previous_status_index &&
      now - status_time_ms > 2999)
    set_status(status_ready);
  previous_status_index = status_index;
  previous_status_time_ms = status_time_ms;
}

void rendering_interface::on_export_button(const oglui::event& e) {
  if (output_video_format != format_mp4 && output_video_format != format_vci) return;
  // This platform has only the toolkit's dialog; with the configuration
  // asking for the old one, full screen is still left first.
  if (!config_singleton::get_static_menu_state(31)) {
    auto* ui = (singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr);
    // When the toolkit defers the event, no dialog opens during this call.
    if (ui != nullptr && ui->defer_event_outside_fullscreen(e)) return;
  }
  open_export_file_dialog(output_video_format);
}

void rendering_interface::on_export_file_chosen(const oglui::event& e) {
  // A cancelled dialog or an empty answer leaves the current output file unchanged.
  if (!e.b_value || e.s_value.empty()) return;
  std::string path = e.s_value;
  // Separators are unified before the name is stored: `C:\out\a.mp4` becomes `C:/out/a.mp4`.
  std::replace(path.begin(), path.end(), '\\', '/');
  set_file_name(path, output_video_format);
}

time_code_parameters* time_code_interface::add_time_code_parameters() {
  if (data_ == nullptr) return nullptr;
  time_code_parameters* input = data_->time_codes.create_time_code();
  if (decoders.count(input->id) != 0)
    log_warning.begin_message("") << "time_code_interface::add_time_code_parameters : time code decoder already exist"
                                  << log_end;
  else {
    decoders[input->id] = std::make_unique<ltc_decoder>(input->id);
    selected_id = input->id;
  }
  return input;
}

void time_code_interface::keep_a_time_code_input() {
  if (data_ != nullptr && data_->time_codes.time_codes.empty()) add_time_code_parameters();
}

void preview_window_manager::set_size(std::size_t index, double width, double height) {
  // The index is unsigned, so a negative value converted by a caller becomes huge and is rejected
  // here too.
  if (index >= preview_windows.size()) return;
  preview_windows[index].width = width;
  preview_windows[index].height = height;
  ++panel_resizes;
}

}  // namespace oxel::show

namespace oxel::show {

void rendering_interface::update_oglui() {
  ++panel_refreshes;
  // Runs before the label update so that the label shows the corrected file name.
  apply_format_extension();
  update_file_name_label();
  refresh_widgets();
  if (rendering_active)
    set_status(status_recording, std::to_string(static_cast<int>(progress)) + "%");
  auto* ui = (singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr);
  if (ui == nullptr) return;
  if (oglui::item* label = ui->get_item(ui_id_base + status_label_offset, oglui::type_label))
    label->set_label(status_text);
}

void keyframe_editor::refresh_oglui() {
  ++panel_refreshes;
  for (const keyframe_editor_view& view : views) layout_keyframe_editor_panel(view);
}

}  // namespace oxel::show
