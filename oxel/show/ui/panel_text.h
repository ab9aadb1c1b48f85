#pragma once

#include <istream>
#include <ostream>
#include <vector>

namespace oxel::show {

class time_code_interface;
class rendering_interface;
class preview_window_manager;
class time_line;
class keyframe_editor;
class fx_graph_interface;

// The show-section records of the show's panels. Each reader leaves its
// object untouched and the stream where it was when its record is absent.

// `<time_code_interface_v2>` (and the older single `<time_code_interface>`):
// the time-code inputs of the show's data, each with its decoder.
std::ostream& write_time_codes(std::ostream& out, const time_code_interface& panel);
std::istream& read_time_codes(std::istream& in, time_code_interface& panel);
// `<rendering_interface>`: the offline rendering settings.
std::ostream& write_rendering(std::ostream& out, const rendering_interface& panel);
std::istream& read_rendering(std::istream& in, rendering_interface& panel);
// `<pwm>` (older `<canvas>`): the preview windows.
std::ostream& write_preview_windows(std::ostream& out, const preview_window_manager& manager);
std::istream& read_preview_windows(std::istream& in, preview_window_manager& manager);

// `<time_line>`: the timeline's view and transport state. Reading reports
// the play speed to the show, takes an older show's `<frame_rate>` as the
// show's frame rate, and sets the visible range from the stored one.
std::ostream& write_time_line(std::ostream& out, const time_line& timeline);
// True when the record was there. An older show's region lists in it are not
// kept: where each one stands at the record's own level is added, in the
// record's order, to `older_region_lists`, for the show section to convert.
bool read_time_line(std::istream& in, time_line& timeline,
                    std::vector<std::istream::pos_type>* older_region_lists = nullptr);
// `<keyframe_editor>`: one `<key_data_iter>` per view, in order; blocks
// beyond the editor's views are skipped.
std::ostream& write_keyframe_editor(std::ostream& out, const keyframe_editor& editor);
bool read_keyframe_editor(std::istream& in, keyframe_editor& editor);
// `<fx_graph_interface>` (older `<fx_tree_interface>`, `<particle_system_interface>`):
// the graph manager's text and the graph interface's text.
std::ostream& write_fx_graph_interface(std::ostream& out, const fx_graph_interface& holder);
bool read_fx_graph_interface(std::istream& in, fx_graph_interface& holder);

}  // namespace oxel::show
