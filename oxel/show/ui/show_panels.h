#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/audio/ltc_decoder.h"
#include "oxel/date_time.h"
#include "oxel/gl/render_target.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/graph_interface.h"
#include "oxel/show/ui/show_controller_module.h"
#include "oxel/timing/time.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel::show {

class sequence_interface;
struct time_code_parameters;

// The time-code panel (module type 4).
class time_code_interface : public show_controller_module {
 public:
  static constexpr int module_type = 4;
  int get_module_type() const override { return module_type; }

  int item_id = -999999999;
  gl::texture_rectangle texture;
  int value_a = 0;
  int value_b = -1;
  std::map<int, int> rows;

  // Deletes every decoder (each joins its thread).
  void clear_decoders() { decoders.clear(); }
  // A new default input in the show's list, with its decoder, selected. A
  // decoder already kept under its id is reported and kept.
  time_code_parameters* add_time_code_parameters();
  // Refreshes the panel from the selected input (nothing while it is hidden).
  void update_oglui() { ++panel_refreshes; }
  // Per frame (time_code_render.cpp): switches each input's decoder with
  // `ltc_running` and the input's enable flag, reads each enabled input's
  // code (audio decoder, MIDI time code or the local clock), then draws the
  // selected input's code into the 330 x 64 display texture while the
  // display widget (id base + 70) is displayed.
  void render_ltc();
  // The display's text and colour for the selected input.
  std::string get_display_text() const;
  std::array<double, 4> get_display_color() const;

  // One decoder per input id.
  std::map<int, std::unique_ptr<ltc_decoder>> decoders;
  bool ltc_running = false;
  // The local time the system-clock inputs read; tests replace it.
  std::function<date_time()> local_clock = &date_time::get_local_time;
  static constexpr int display_width = 330;
  static constexpr int display_height = 64;
  int selected_id = -1;
  int panel_refreshes = 0;
};

// The media file list (module type 3).
class media_file_interface : public show_controller_module {
 public:
  static constexpr int module_type = 3;
  int get_module_type() const override { return module_type; }

  void* window = nullptr;
};

// The offline rendering settings and panel (module type 0).
class rendering_interface : public show_controller_module {
 public:
  static constexpr int module_type = 0;
  rendering_interface();
  int get_module_type() const override { return module_type; }
  // Also keeps a pointer to the show's sequences.
  void set_show_data(show_data* data) override;
  sequence_interface* get_sequence_interface() const { return sequences_; }

  // Status texts of the panel's status label, by index.
  static constexpr int status_ready = 0;
  static constexpr int status_error = 4;
  // Writes the frame of the running job at show time t: 0 failed, 1 frame
  // written, 2 the stretch is finished. Set by the render job.
  using frame_writer = std::function<int(const timing::time& t)>;
  // One step of the running job, once per frame while `rendering_active`:
  // the frame at the master clock's time is written and the show moves on by
  // exactly one frame; a finished stretch ends the job with "Ready ", a
  // failure (or no frame writer) with "An error occurred ".
  void render_step();
  // Sets the status label's text index and its time.
  void set_status(int index);

  // True while a job runs; the show then calls `render_step` every frame.
  bool rendering_active = false;
  // Percentage of the stretch done.
  double progress = 0.0;
  frame_writer write_frame;

  int output_width = 320;
  int output_height = 240;
  timing::time time_in;
  timing::time time_out{5.0 * 60.0 * 1e6};
  int msaa = 4;
  int output_video_format = 2;
  int rendering_mode = 0;
  int sequence_id = -1;
  int sub_sequence_id = -1;
  int frame_rate = 30000;
  std::string file_name = "content/default_render.vci";
  std::string content_folder;
  std::string program_folder;
  gl::texture_rectangle texture;
  int status_index = 0;
  // Milliseconds of the 64-bit system clock.
  std::int64_t status_time_ms = 0;
  std::int64_t previous_status_time_ms = 0;

 private:
  sequence_interface* sequences_ = nullptr;
};

// The widgets of one keyframe editor panel, while the panel exists: their
// geometry as the layout sets it.
struct keyframe_editor_panel {
  int width = 0;
  int height = 0;
  int border = 0;
  // Vertical position of the lower view window.
  int lower_view_y = 0;
  bool sync_toggle = true;
  // Set by the layout.
  int slider_width = 0;
  int slider_height = 0;
  double slider_low = 0.0;
  double slider_high = 1.0;
  int upper_view_width = 0;
  int lower_view_width = 0;
  int lower_view_height = 0;
  int time_bar_width = 0;
  int time_bar_height = 0;
  int time_bar_x = 0;
  int curve_width = 0;
  int curve_height = 0;
  int curve_x = 0;
  int curve_y = 0;
  int shown_grid_subdivisions = 0;
};

// The stored view of one keyframe editor panel.
struct keyframe_editor_view {
  bool sync_with_timeline = true;
  double pan_zoom_in_x = 0.0;
  double pan_zoom_out_x = 1.0;
  double pan_zoom_in_y = 0.0;
  double pan_zoom_out_y = 1.0;
  int grid_subdivisions = 10;
  // The panel code's key of the panel.
  int key = -1;
  // Null until the panel exists.
  std::shared_ptr<keyframe_editor_panel> panel;
  // Blocks of the record this version does not know, as they were read.
  std::string kept_text;
};

// Lays the panel out for the view's stored ranges, so the visible part of
// each view window shows exactly those ranges. A range whose ends are equal,
// or a vertical range below a tenth, is first widened about its middle to
// that minimum (it would otherwise divide by zero); the stored view keeps
// its values. Nothing without a panel.
void layout_keyframe_editor_panel(const keyframe_editor_view& view);

// The keyframe editor windows (module type 5, undo owner "Keyframe_Editor").
class keyframe_editor : public undoable_object, public show_controller_module {
 public:
  static constexpr int module_type = 5;
  struct entry {
    int id = -1;
    gl::texture_rectangle texture;
    std::shared_ptr<void> content;
  };
  std::string get_name() const override { return "Keyframe_Editor"; }
  // Undo of keyframe edits (show_panels_undo.cpp).
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;
  // Before a keyframe edit of one clip: its text. Null when undo is off or
  // the sub-sequence or the clip is not found.
  std::unique_ptr<undo_action> push_kf_editor_save_layer_container(int sub_sequence_id, int container_id,
                                                                   const std::string& label);
  int get_module_type() const override { return module_type; }

  std::vector<std::unique_ptr<entry>> entries;
  int value_a = -1;
  // One view per panel opened since start, in the order they were opened.
  std::vector<keyframe_editor_view> views;
  // Blocks of the editor's record this version does not know, as they were read.
  std::string kept_record_text;
};

// The view settings of one preview window.
struct preview_window {
  double width = 640.0;
  double height = 480.0;
  double zoom = 0.95;
  double pan_x = 0.0;
  double pan_y = 0.0;
  int canvas_manipulation_tool = 1;
  int view_type = -2;
  double path_opacity = 1.0;
  int preview_mode = 0;
  int base_container_id = -1;
};

// The preview windows (module type 7, undo owner "Preview_Window").
class preview_window_manager : public undoable_object, public show_controller_module {
 public:
  static constexpr int module_type = 7;
  std::string get_name() const override { return "Preview_Window"; }
  // Undo of canvas edits (show_panels_undo.cpp).
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;
  // Before a canvas edit of one clip: its text. Null when undo is off or the
  // sub-sequence or the clip is not found.
  std::unique_ptr<undo_action> push_canvas_save_layer_container(int sub_sequence_id, int container_id);
  int get_module_type() const override { return module_type; }

  // Appends a window with the default settings.
  void add_window() { preview_windows.emplace_back(); }
  // Sets the size of window `index` (also the size of its panel); an index
  // out of range is ignored.
  void set_size(std::size_t index, double width, double height);

  std::vector<int> windows;
  std::vector<int> canvases;
  gl::render_target target;
  std::vector<preview_window> preview_windows;
  int panel_resizes = 0;
};

// The effect-graph panel (module type 9); its graph interface is the undo
// participant "FX Graph".
class fx_graph_interface : public graph::graph_interface, public show_controller_module {
 public:
  static constexpr int module_type = 9;
  fx_graph_interface() : graph::graph_interface("FX Graph") {}
  int get_module_type() const override { return module_type; }

  int value_a = -1;
  std::string text;
  bool flag_a = false;
  bool flag_b = false;
  int value_b = -1;
  void* window = nullptr;
  // The texts of the graph manager and of this graph interface, kept as they
  // were read until the node graph reads and writes them itself.
  std::string graph_manager_text;
  std::string graph_interface_text;
  // Blocks of the holder's record this version does not know, as they were read.
  std::string kept_record_text;
};

}  // namespace oxel::show
