// The writer of the `<show_interface>` section.
#include "oxel/duration_log.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_text.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"

namespace oxel::show {

std::ostream& write_show_section(std::ostream& out, show_interface& show) {
  duration_log report("::oxel::show_interface::operator<<");
  show_data& data = show.get_show_data();
  show_controller& panels = show.get_show_controller();
  out << "<show_interface>\n";
  text::write_line(out, "framerate", data.master_clock.get_frame_rate());
  text::write_line_real(out, "network_sync_max_frame_offset", data.master_clock.get_network_sync_max_frame_offset());
  text::write_line_real(out, "network_sync_max_avg_frame_offset",
                        data.master_clock.get_network_sync_max_avg_frame_offset());
  text::write_line(out, "network_sync_max_system_time_frame_offset",
                   static_cast<unsigned>(data.master_clock.get_network_sync_max_system_time_frame_offset()));
  out << "<time_line>\n";
  write_time_line(out, panels.time_line);
  out << "</time_line>\n<time_code_interface>\n";
  write_time_codes(out, panels.time_code_interface);
  out << "</time_code_interface>\n<show_pwm>\n";
  write_preview_windows(out, panels.preview_window_manager);
  out << "</show_pwm>\n<media_file_interface>\n<mfi>\n</mfi>\n</media_file_interface>\n<show_rendering_interface>\n";
  write_rendering(out, panels.rendering_interface);
  out << "</show_rendering_interface>\n<show_keyframe_editor>\n";
  write_keyframe_editor(out, panels.keyframe_editor);
  out << "</show_keyframe_editor>\n<show_fx_graph_interface>\n";
  write_fx_graph_interface(out, panels.fx_graph_interface);
  out << "</show_fx_graph_interface>\n<show_sequence_interface>\n";
  write_sequence_interface(out, data.sequence_iface);
  out << "</show_sequence_interface>\n";
  out << "<si_super_widget_size>\n"
      << show.si_super_widget_size.first << ' ' << show.si_super_widget_size.second << "</si_super_widget_size>\n";
  out << "<si_layer_height>\n" << data.si_layer_height << "</si_layer_height>\n";
  out << "<si_master_layer_height>\n" << data.si_master_layer_height << "</si_master_layer_height>\n";
  out << "<default_clips_color>\n" << data.default_clips_color.size() << "\n";
  for (const clip_color& color : data.default_clips_color) {
    for (const double component : {color.r, color.g, color.b}) {
      text::write_real(out, component);
      out << ' ';
    }
  }
  out << "\n</default_clips_color>\n";
  text::write_line_time(out, "sequence_show_time", data.sequence_show_time);
  text::write_line_time(out, "composition_show_time", data.composition_show_time);
  text::write_line_time(out, "region_show_time", data.region_show_time);
  text::write_line_time(out, "clip_show_time", data.clip_show_time);
  text::write_line(out, "global_free_run", data.global_free_run);
  text::write_line_real(out, "time_code_sync_max_frame_offset", data.time_code_sync_max_frame_offset);
  text::write_line_real(out, "audio_sync_max_frame_offset", data.audio_sync_max_frame_offset);
  text::write_line_real(out, "freerun_sync_max_frame_offset", data.freerun_sync_max_frame_offset);
  text::write_line(out, "is_current_sequence_selection_locked", data.is_current_sequence_selection_locked);
  out << "</show_interface>\n";
  return out;
}

}  // namespace oxel::show
