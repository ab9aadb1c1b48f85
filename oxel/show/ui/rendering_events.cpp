// The offline rendering panel's events and its output file name.
#include <algorithm>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {

namespace {

constexpr int minimum_size = 16;

// In thousandths, so 29.97 is 29970. An unlisted value leaves the current rate in place.
bool is_frame_rate(int value) {
  constexpr int rates[] = {23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};
  return std::find(std::begin(rates), std::end(rates), value) != std::end(rates);
}

bool is_msaa(int value) { return value == 0 || value == 2 || value == 4 || value == 8 || value == 16; }

// Where the last path component starts.
std::size_t last_component(const std::string& path) {
  // Both kinds of slash count: "out/a.mp4" gives 4, and a bare name gives 0.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The name cut at the last `extension` (when it holds one and is not shorter
// than it), with `extension` appended.
std::string with_extension(const std::string& name, const std::string& extension) {
  std::string result = name;
  // For ".mp4", "clip.mp4" stays as it is, "clip.mp4.bak" becomes "clip.mp4" and "clip.mov"
  // becomes "clip.mov.mp4".
  if (result.size() >= extension.size()) {
    const std::size_t at = result.rfind(extension);
    if (at != std::string::npos) result.erase(at);
  }
  return result + extension;
}

int size_value(double value) {
  // The negated test also catches NaN, and the upper limit keeps the cast within int.
  if (!(value >= minimum_size)) return minimum_size;
  return value >= 1e9 ? 1000000000 : static_cast<int>(value);
}

}  // namespace

void rendering_interface::set_file_name(const std::string& name, int format) {
  // An empty name keeps the current MP4 name, if there is one, but sets the default for VCI. Other
  // formats take the name as given.
  if (format == format_mp4)
    file_name = name.empty() ? (file_name.empty() ? "default_render.mp4" : file_name) : with_extension(name, ".mp4");
  else if (format == format_vci)
    file_name = name.empty() ? "default_render.vci" : with_extension(name, ".vci");
  else
    file_name = name;
}

void rendering_interface::apply_format_extension() {
  const char* extension = output_video_format == format_mp4   ? ".mp4"
                          : output_video_format == format_vci ? ".vci"
                                                              : nullptr;
  if (extension == nullptr || file_name.find(extension) != std::string::npos) return;
  // Only the last path component loses its extension: a dot in a folder
  // name is no extension.
  const std::size_t dot = file_name.rfind('.');
  // For ".mp4", "out/clip.vci" becomes "out/clip.mp4". In "a.b/clip" the dot at 1 lies before the
  // component at 4, so nothing is cut and the result is "a.b/clip.mp4".
  if (dot != std::string::npos && dot >= last_component(file_name)) file_name.erase(dot);
  file_name += extension;
}

void rendering_interface::update_file_name_label() {
  auto* ui = (singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr);
  if (ui == nullptr) return;
  oglui::item* label = ui->get_item(ui_id_base + file_name_offset, oglui::type_any);
  if (label == nullptr) return;
  // Only the file's own name fits the label's purpose; the folder remains visible in the tooltip.
  label->set_label(file_name.substr(last_component(file_name)));
  label->set_tooltip(file_name);
}

// Applies one panel event to the settings and answers whether it was handled.
bool rendering_interface::oglui_callback(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  // Handled ahead of the check below, or a running job could not be stopped. The recording status
  // is set before starting, so a status set by start_rendering is not overwritten.
  if (offset == record_offset) {
    if (rendering_active) {
      stop_rendering();
      set_status(status_cancelled);
    } else {
      set_status(status_recording);
      start_rendering();
    }
    if (has_update_callback()) call_update_callback(1);
    return true;
  }
  // Settings are locked while a job runs, since its frames and encoder rely on them.
  if (rendering_active) return false;
  const auto frame_time = [](double frames) {
    timing::time t;
    // The clamp keeps the value within what a 64-bit integer holds, as casting a larger double is
    // undefined.
    t.from_frames(static_cast<std::int64_t>(std::clamp(frames, -1e12, 1e12)));
    return t;
  };
  const timing::time now = data_ != nullptr ? data_->master_clock.get_current_time() : timing::time(0.0);
  switch (offset) {
    case width_offset:
      output_width = size_value(e.d_value);
      break;
    case height_offset:
      output_height = size_value(e.d_value);
      break;
    case in_offset:
    case out_offset:
    case in_button_offset:
    case out_button_offset: {
      if (offset == in_offset) time_in = frame_time(e.d_value);
      if (offset == out_offset) time_out = frame_time(e.d_value);
      if (offset == in_button_offset) time_in = now;
      if (offset == out_button_offset) time_out = now;
      // Keeps the stretch at least one frame long by moving the end, never the start: in at 50
      // with out at 40 gives out at 51.
      if (time_in >= time_out) time_out = frame_time(static_cast<double>(time_in.to_frames() + 1));
      break;
    }
    case mp4_offset:
      output_video_format = format_mp4;
      break;
    case vci_offset:
      output_video_format = format_vci;
      break;
    case frame_rate_offset:
      if (is_frame_rate(e.i_value)) frame_rate = e.i_value;
      break;
    case msaa_offset:
      // A refused value still counts as handled, and the update callback below still runs.
      if (is_msaa(e.i_value)) msaa = e.i_value;
      break;
    case browse_offset:
      // A network event is accepted but opens nothing here.
      if (!e.network_event) on_export_button(e);
      break;
    case file_name_offset: {
      std::string typed = e.s_value;
      std::replace(typed.begin(), typed.end(), '\\', '/');
      // A typed name without a folder stays in the current one: with "out/a.mp4", typing "b.mp4"
      // gives "out/b.mp4". Backslashes are turned first, so a path typed with them counts as
      // having a folder.
      const std::size_t folder_end = last_component(file_name);
      if (typed.find('/') == std::string::npos && folder_end > 0)
        file_name = file_name.substr(0, folder_end) + typed;
      else
        file_name = typed;
      break;
    }
    case sequences_offset:
      sequence_id = e.i_value;
      break;
    case sub_sequences_offset:
      sub_sequence_id = e.i_value;
      break;
    case output_mode_offset:
      rendering_mode = e.i_value;
      break;
    case export_dialog_offset:
      // Answered as handled, but without a change or an update callback.
      if (e.network_event) return true;
      on_export_file_chosen(e);
      break;
    default:
      return false;
  }
  if (has_update_callback()) call_update_callback(1);
  return true;
}

}  // namespace oxel::show
