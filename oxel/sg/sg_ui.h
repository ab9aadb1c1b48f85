#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/math/vector.h"
#include "oxel/queued_notification_listener.h"
#include "oxel/sg/view_control.h"
#include "oxel/undoable_object.h"

namespace oxel::gl {
class texture_rectangle;
}
namespace oxel::oglui {
struct event;
struct mouse_event;
}

namespace oxel::sg {

class primitive;
class scene_graph;

// A new action of the owner under that name whose undo data holds the saved
// text; null when the owner records no undo.
std::unique_ptr<undo_action> make_undo_action(undoable_object* owner, const std::string& text,
                                              const std::string& name);
// The text an action of make_undo_action holds (its undo data by default).
std::string get_undo_text(const undo_action& action, bool redo = false);
// The undo of an edit of primitives: the text `sg_ui::save_primitives` wrote
// before it ("primitive_undo_action"); null when the owner records no undo.
std::unique_ptr<undo_action> make_primitive_undo_action(undoable_object* owner, const std::string& text);

// The calibration display options of the editor (saved as <sg_cdo>).
struct calibration_display_options {
  std::uint8_t unsaved_a = 0;
  std::uint8_t unsaved_b = 0;
  bool display_grid = false;
  bool display_ident = false;
  bool display_zoom = false;
  bool display_preview = true;
  double p3d_size = 8.0;
  double p2d_size = 4.0;
  double line_width = 1.0;
  double window_zoom = 1.0;
  bool display_calib_cross = true;
  bool display_calib_line = true;
  bool lock_control = false;
  math::vector<3, double> bg_color{1.0, 0.0, 0.0};
  math::vector<3, double> mesh_color{1.0, 1.0, 1.0};
  math::vector<3, double> cross_color{0.0, 1.0, 0.0};
  math::vector<3, double> sel_cross_color{1.0, 1.0, 1.0};
  bool display_ident_text = true;
  bool display_ident_dot = true;
  bool gradient_show_positions = false;
  float gradient_fuzzyness = 1.0f;
  math::vector<3, double> solid_color{1.0, 1.0, 1.0};
  math::vector<3, double> gradient_src_color{1.0, 1.0, 1.0};
  math::vector<2, double> gradient_src_pos{0.25, 0.5};
  math::vector<3, double> gradient_dst_color{0.0, 0.0, 0.0};
  math::vector<2, double> gradient_dst_pos{0.75, 0.5};
  int output_type = 0;
  int test_pattern = 0;
  int gradient_type = 0;
};

// One output area of a projector window, in window pixels (GL viewport).
struct output_viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The 3D editor of the scene: the view it looks through (a virtual camera
// of the scene or its own free view), its selection and display settings,
// the add command, and the drawing of the scene into views and outputs.
// One per scene; it reaches the scene only through its scene pointer.
class sg_ui : public queued_notification_listener, public undoable_object {
 public:
  sg_ui();
  ~sg_ui() override;

  void set_scene_graph(scene_graph* scene) { scene_ = scene; }
  scene_graph* get_scene_graph() const { return scene_; }

  // undoable_object
  std::string get_name() const override { return "3D_Scene"; }
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;

  // The current view of the virtual camera the editor looks through, else
  // the editor's own free view.
  view_control& get_active_view_control();
  view_control& get_free_view() { return free_view_; }
  // The primitive selected in the editor (`selected_sg_model`); null when
  // none is or the scene no longer holds it.
  primitive* get_selected_primitive() const;
  // The camera the editor looks through; -1 its free view.
  void set_active_camera(std::int32_t id) { active_camera_id_ = id; }
  std::int32_t get_active_camera() const { return active_camera_id_; }

  // The state of primitives before an edit, for its undo: a <primitive_save>
  // block with, per primitive, its saved block and its entry in the current
  // scene preset (when the preset has one for it).
  void save_primitives(const std::vector<primitive*>& primitives, std::ostream& out) const;
  std::string save_primitives(const std::vector<primitive*>& primitives) const;
  // Reads such a block back: each primitive still in the scene takes its
  // block in place (`primitive::restore`) and its entry returns to that
  // preset, or leaves it when it had none. The ids the block names.
  std::vector<std::int32_t> restore_primitives(std::istream& in);

  // The calibration display: in calibration task mode (1) the primitive
  // selected_calibration_display_id names when it is a projector, camera,
  // moving light or LED processor; null otherwise (a primitive of another
  // kind is reported).
  primitive* get_selected_calibration_display();
  // Makes the primitive (-1 none) the calibration display: the previous
  // device loses its calibration flag, the new one gets it, and the
  // auto-calibration service selects it.
  void set_selected_calibration_display(std::int32_t id);

  // The add command: queues primitive kind or model names, then adds them.
  void queue_primitive(const std::string& name) { pending_names_.push_back(name); }
  void add_primitives();
  // After the scene read its <automation> block: the automation panel shows
  // the receiver's interface again.
  void refresh_automation_panel();
  const std::string& get_automation_panel_interface() const { return automation_panel_interface_; }
  int get_automation_panel_refreshes() const { return automation_panel_refreshes_; }

  // The <sg_ui_data> block: read as text up to the closing tag of the
  // surrounding section (left in the stream) and written back unchanged.
  void read_data(std::istream& in, const std::string& section_close);
  void write_data(std::ostream& out) const;

  // Renders the 3D scene into the current GL viewport of width x height
  // through the active view; `mode` -1 is the editor's own rendering mode.
  static constexpr int editor_mode = -1;
  void render_scene(int width, int height, int mode = editor_mode, int options = 0);
  int get_render_count() const { return render_count_; }

  // Draws the picture into each output area; nothing without a picture.
  void render_outputs(const std::vector<output_viewport>& outputs, gl::texture_rectangle* picture);
  int get_drawn_outputs() const { return drawn_outputs_; }

  // The editor's mouse handling: until its own tools come the events go to
  // the installed handler.
  void on_mouse_event(const oglui::mouse_event& e);
  void set_mouse_handler(std::function<void(const oglui::mouse_event&)> handler) {
    mouse_handler_ = std::move(handler);
  }

  // Copies of the search texts.
  std::string get_search_filter() const { return search_filter; }
  std::string get_search_display_filter() const { return search_display_filter; }

  // The column-major view matrix of an eye looking at a point (y up).
  static std::array<double, 16> look_at_matrix(const math::vector<3, double>& eye,
                                               const math::vector<3, double>& target);
  // A column-major perspective projection.
  static std::array<double, 16> perspective_matrix(double fov_y_degrees, double aspect, double near_plane,
                                                   double far_plane);

  // Values saved in <sg_ui_data>, with their starting values.
  std::int32_t selected_sg_model = -1;
  std::int32_t selected_reference_model = -1;
  std::int32_t selected_calibration_display_id = -1;
  std::int32_t task_mode = 0;
  std::int32_t sg_tm = 3;
  bool show_grid = true;
  bool show_axis = true;
  std::array<std::int32_t, 2> view_size{640, 640};
  std::int32_t rendering_mode = 0;
  std::string search_filter;
  std::string search_display_filter;
  std::int32_t sav = 0;
  std::int32_t pss_mode = 1;
  double pss_lmin = 10.0;
  double pss_lmax = 500.0;
  std::int32_t v3vwm = 0;
  std::int32_t vcom = 0;
  math::vector<3, double> ps_bg{1.0, 1.0, 1.0};
  math::vector<3, double> o_bg{0.0, 0.0, 0.15};
  math::vector<3, double> m_bg{0.2, 0.2, 0.2};
  double twister_sigma = 0.0;
  calibration_display_options cdo;

  // ---- View framing: the editor's view moves to a new view in 1500 ms ----
  static constexpr double view_transition_ms = 1500.0;
  // The transition of the active view: where it started, where it goes, the
  // view that moves (the one active when it started) and the easing tangents.
  struct view_interpolation {
    view_control start_view;
    view_control end_view;
    view_control* target = nullptr;
    bool active = false;
    double last_update_time = 0.0;
    double end_time = -1.0;
    double start_time = -1.0;
    double start_tangent = 0.5;
    double end_tangent = 0.5;
  } interpolation;
  // "Frame Object": the selection (or, in calibration mode, the calibration
  // display's reference) fills the view; an uncalibrated camera alone gives
  // its own view.
  void frame_object();
  // "Frame All": looks from 5 units in front (+z) at the centre of every
  // geometry primitive.
  void frame_all();
  // "Reset View": back to a new view.
  void reset_view();
  // Starts moving the active view to the view unless it is there already.
  void start_view_transition(const view_control& view);
  // One step of the running transition (each frame); true while it runs.
  bool step_view_interpolation();
  // The editor's selected model (-1 when the scene has no such primitive),
  // framed when asked; the panels then show it.
  void select_model(std::int32_t id, bool frame);
  // Places the 3D view widget as the largest centred rectangle of that
  // width-to-height ratio in the editor's area; nothing for a ratio <= 0.
  void fit_view_widget_to_aspect(double aspect);
  // The editor's window exists and shows; it is the newest top-level window.
  bool is_window_visible() const;
  bool is_window_on_top() const;
  // The editor's commands (1104 "Frame Object", 1105 "Frame All", 1106
  // "Reset View", from the id base); the preset panels' events go on to the
  // scene presets. True when taken.
  bool process_event(oglui::event& e);
  // Refreshes the editor's panels from the scene.
  void update_oglui();
  // The next 3D render is saved under that name (".png" added when it has
  // none); an empty name only raises the request.
  void set_snapshot_file_name(const std::string& name);
  const std::string& get_snapshot_file_name() const { return snapshot_file_name_; }
  bool is_snapshot_requested() const { return snapshot_requested_; }

  static constexpr int frame_object_command = 1104;
  static constexpr int frame_all_command = 1105;
  static constexpr int reset_view_command = 1106;
  static constexpr int view_widget_offset = 1114;
  // The toolkit ids: items are numbered from the id base; the window is the container.
  std::int32_t id_base = -1;
  std::int32_t container_id = -1;
  int width = 0;
  int height = 0;
  // The boolean value the editor's list-selection events carry.
  bool list_selection_flag = false;
  // The type filter of the search lists: kind -1 lists all kinds.
  struct type_filter {
    std::string name;
    std::int32_t kind = -1;
    std::string text = "All Types";
    std::vector<std::int32_t> result;
  } filter;
  bool has_logo() const { return has_logo_; }

 private:
  scene_graph* scene_ = nullptr;
  view_control free_view_;
  std::int32_t active_camera_id_ = -1;
  std::vector<std::string> pending_names_;
  std::string automation_panel_interface_;
  int automation_panel_refreshes_ = 0;
  std::string data_text_;
  bool data_read_ = false;
  int render_count_ = 0;
  int drawn_outputs_ = 0;
  bool has_logo_ = false;
  std::function<void(const oglui::mouse_event&)> mouse_handler_;
  std::string snapshot_file_name_;
  bool snapshot_requested_ = false;
};

}  // namespace oxel::sg
