// The writer of the `<show_interface>` section.
#include <functional>

#include "oxel/duration_log.h"
#include "oxel/show/kept_item.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_text.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"

namespace oxel::show {
namespace {

using block_writer = std::function<void(std::ostream&)>;

// The section's blocks and settings in their order, each by its opening tag.
void for_each_block(show_interface& show, const std::function<void(const char*, const block_writer&)>& block) {
  // The writers borrow the show by reference and copy no values, so each writes the state at the
  // moment it runs. The function object handed to block is a temporary that ends with that call; a
  // callback that needs it later has to copy it.
  show_data& data = show.get_show_data();
  show_controller& panels = show.get_show_controller();
  time_engine& clock = data.master_clock;
  // The setting is named twice: with brackets as the tag for the callback, and bare for the helper
  // that writes the line. The two spellings must stay the same, or the callback would be told
  // another tag than the one in the text.
  block("<framerate>", [&](std::ostream& out) { text::write_line(out, "framerate", clock.get_frame_rate()); });
  block("<network_sync_max_frame_offset>", [&](std::ostream& out) {
    text::write_line_real(out, "network_sync_max_frame_offset", clock.get_network_sync_max_frame_offset());
  });
  block("<network_sync_max_avg_frame_offset>", [&](std::ostream& out) {
    text::write_line_real(out, "network_sync_max_avg_frame_offset", clock.get_network_sync_max_avg_frame_offset());
  });
  block("<network_sync_max_system_time_frame_offset>", [&](std::ostream& out) {
    // Unlike the two offsets before it, this one goes out as a whole number; the cast hands
    // write_line an unsigned value whatever integer type the getter returns.
    text::write_line(out, "network_sync_max_system_time_frame_offset",
                     static_cast<unsigned>(clock.get_network_sync_max_system_time_frame_offset()));
  });
  block("<time_line>", [&](std::ostream& out) {
    out << "<time_line>\n";
    write_time_line(out, panels.time_line);
    out << "</time_line>\n";
  });
  block("<time_code_interface>", [&](std::ostream& out) {
    out << "<time_code_interface>\n";
    write_time_codes(out, panels.time_code_interface);
    out << "</time_code_interface>\n";
  });
  block("<show_pwm>", [&](std::ostream& out) {
    out << "<show_pwm>\n";
    write_preview_windows(out, panels.preview_window_manager);
    out << "</show_pwm>\n";
  });
  // This block is constant text. The lambda captures nothing, so the element comes out with an
  // empty mfi inside it whatever the show holds.
  block("<media_file_interface>",
        [](std::ostream& out) { out << "<media_file_interface>\n<mfi>\n</mfi>\n</media_file_interface>\n"; });
  block("<show_rendering_interface>", [&](std::ostream& out) {
    out << "<show_rendering_interface>\n";
    write_rendering(out, panels.rendering_interface);
    out << "</show_rendering_interface>\n";
  });
  block("<show_keyframe_editor>", [&](std::ostream& out) {
    out << "<show_keyframe_editor>\n";
    write_keyframe_editor(out, panels.keyframe_editor);
    out << "</show_keyframe_editor>\n";
  });
  block("<show_fx_graph_interface>", [&](std::ostream& out) {
    out << "<show_fx_graph_interface>\n";
    write_fx_graph_interface(out, panels.fx_graph_interface);
    out << "</show_fx_graph_interface>\n";
  });
  block("<show_sequence_interface>", [&](std::ostream& out) {
    out << "<show_sequence_interface>\n";
    write_sequence_interface(out, data.sequence_iface);
    out << "</show_sequence_interface>\n";
  });
  block("<si_super_widget_size>", [&](std::ostream& out) {
    // Both numbers share one line, with the closing tag directly behind the second: a pair of 640
    // and 480 gives 640, a space, 480 and then the tag.
    out << "<si_super_widget_size>\n"
        << show.si_super_widget_size.first << ' ' << show.si_super_widget_size.second << "</si_super_widget_size>\n";
  });
  block("<si_layer_height>", [&](std::ostream& out) {
    out << "<si_layer_height>\n" << data.si_layer_height << "</si_layer_height>\n";
  });
  block("<si_master_layer_height>", [&](std::ostream& out) {
    out << "<si_master_layer_height>\n" << data.si_master_layer_height << "</si_master_layer_height>\n";
  });
  block("<default_clips_color>", [&](std::ostream& out) {
    // The count comes first, on its own line, because the components after it run on with no mark
    // between colours. Two colours give a 2 and then one line of six numbers; an empty list gives
    // a 0 and an empty line.
    out << "<default_clips_color>\n" << data.default_clips_color.size() << "\n";
    for (const clip_color& color : data.default_clips_color) {
      for (const double component : {color.r, color.g, color.b}) {
        text::write_real(out, component);
        out << ' ';
      }
    }
    out << "\n</default_clips_color>\n";
  });
  block("<sequence_show_time>",
        [&](std::ostream& out) { text::write_line_time(out, "sequence_show_time", data.sequence_show_time); });
  block("<composition_show_time>",
        [&](std::ostream& out) { text::write_line_time(out, "composition_show_time", data.composition_show_time); });
  block("<region_show_time>",
        [&](std::ostream& out) { text::write_line_time(out, "region_show_time", data.region_show_time); });
  block("<clip_show_time>",
        [&](std::ostream& out) { text::write_line_time(out, "clip_show_time", data.clip_show_time); });
  block("<global_free_run>",
        [&](std::ostream& out) { text::write_line(out, "global_free_run", data.global_free_run); });
  block("<time_code_sync_max_frame_offset>", [&](std::ostream& out) {
    text::write_line_real(out, "time_code_sync_max_frame_offset", data.time_code_sync_max_frame_offset);
  });
  block("<audio_sync_max_frame_offset>", [&](std::ostream& out) {
    text::write_line_real(out, "audio_sync_max_frame_offset", data.audio_sync_max_frame_offset);
  });
  block("<freerun_sync_max_frame_offset>", [&](std::ostream& out) {
    text::write_line_real(out, "freerun_sync_max_frame_offset", data.freerun_sync_max_frame_offset);
  });
  block("<is_current_sequence_selection_locked>", [&](std::ostream& out) {
    text::write_line(out, "is_current_sequence_selection_locked", data.is_current_sequence_selection_locked);
  });
}

}  // namespace

// The blocks appear in the text in the order of the calls in for_each_block. The same stream is
// returned, so output can be chained.
std::ostream& write_show_section(std::ostream& out, show_interface& show) {
  // This has to be a named local: it lives until the function returns and so spans the whole
  // section, where an unnamed temporary would end on this line.
  duration_log report("::oxel::show_interface::operator<<");
  out << "<show_interface>\n";
  for_each_block(show, [&](const char* tag, const block_writer& write) {
    text::write_block(out, show.kept_blocks, tag, write);
  });
  out << "</show_interface>\n";
  return out;
}

// Walks the same list as write_show_section, so a block added there is both written and settled,
// with one tag and one writer for the two passes. The caller gives no stream; settle_block is
// handed the writer itself.
void settle_kept_show_blocks(show_interface& show) {
  // The settings of the sequences first: what the sequences' block writes
  // holds them.
  settle_kept_fields(show.get_sequence_interface());
  for_each_block(show, [&](const char* tag, const block_writer& write) {
    text::settle_block(show.kept_blocks, tag, write);
  });
}

}  // namespace oxel::show
