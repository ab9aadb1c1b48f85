#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/math/vector.h"
#include "oxel/notification_listener.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/fixture_tracking.h"
#include "oxel/sg/sg_render_options.h"
#include "oxel/sg/view_control.h"
#include "oxel/undoable_object.h"

namespace oxel::gl::splines {
class curve_editor_interface;
}

namespace oxel::io::dmx {
class artnet_fixture;
}

namespace oxel::oglui {
class container;
class item;
class contextual_menu;
class list;
class list_item;
class menu_bar;
class widget;
class widget_gl;
struct mouse_state;
}

namespace oxel::sg {

class object;
class led_processor_animation_key;
class projector_animation_key;
class led_processor_quad;
class primitive;
class projector;
class virtual_camera;
class scene_graph;
class scene_state_key;

// The calibration display options of the editor (saved as <cdo> inside
// <sg_cdo>; `enable` and `silent_calibration` are never saved).
// The red, green and blue of a toolkit colour.
constexpr math::vector<3, double> rgb_of(const oglui::color4& c) { return {c[0], c[1], c[2]}; }

struct calibration_display_options {
  bool enable = false;
  bool silent_calibration = false;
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
  // The toolkit's default secondary colour (the source ones) and third
  // colour (the destination): a new project's, however the interface was
  // coloured when the editor was made.
  math::vector<3, double> solid_color{rgb_of(oglui::default_secondary_color)};
  math::vector<3, double> gradient_src_color{rgb_of(oglui::default_secondary_color)};
  math::vector<2, double> gradient_src_pos{0.25, 0.5};
  math::vector<3, double> gradient_dst_color{rgb_of(oglui::default_tertiary_color)};
  math::vector<2, double> gradient_dst_pos{0.75, 0.5};
  int output_type = 0;
  int test_pattern = 0;
  int gradient_type = 0;

  bool operator==(const calibration_display_options&) const = default;
  // The <cdo> record (calibration_display_keys.cpp).
  void write(std::ostream& out) const;
  // Reads a <cdo> record, its elements in any order, unknown tokens
  // skipped; when the next token does not open one it is given back and
  // nothing changes.
  void read(std::istream& in);
};

// The settings of the projection study (saved as <pss>).
struct projection_study_settings {
  int mode = 1;
  int lmin = 10;   // "PJ Lux Min"
  int lmax = 500;  // "PJ Lux Max"

  bool operator==(const projection_study_settings&) const = default;
  void write(std::ostream& out) const;
  // As calibration_display_options::read, for <pss>.
  void read(std::istream& in);
};

// One output area of a projector window, in window pixels (GL viewport),
// and the scene primitive the output shows (-1 none).
struct output_viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::int32_t linked_id = -1;
};

// The 3D editor of the scene: the view it looks through (a virtual camera
// of the scene or its own free view), its selection and display settings,
// the notifications it handles in its frame, and the drawing of the scene
// into its own view, the show's previews and outputs and the headsets. One
// per scene; it reaches the scene only through `sg_`.
class sg_ui : public undoable_object, public notification_listener {
 public:
  sg_ui();
  ~sg_ui() override;

  void set_scene_graph(scene_graph* scene) { sg_ = scene; }
  scene_graph* get_scene_graph() const { return sg_; }

  // undoable_object
  std::string get_name() const override { return "3D_Scene"; }
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;

  // ---- Notifications ----
  // Any thread: the text waits in `pending_notifications` for the frame.
  void on_text_notification(const std::string& text);
  // Takes the whole queue under the lock, then handles each text in arrival
  // order: "DIRTY_NOTIFICATION_MESSAGE" raises `dirty`, the input device
  // manager's refresh creates cameras for new tracking cameras; others are
  // ignored.
  void process_notifications();

  // ---- The frame ----
  // One frame of the editor, on the main thread: notifications, the
  // auto-calibration service, the tracking cameras, the view's animation,
  // static blend bakes, a pending pick, the 3D view and pending exports.
  void render();
  // Draws the whole scene into the current GL viewport of width x height
  // through the active view; `editor_view` is set by the editor's own 3D
  // view only; task mode -1 is the editor's `task_mode`.
  void render_scene(int width, int height, bool editor_view = false, int task_mode = -1);
  // The renderer's option record for such a call.
  sg_render_options make_render_options(int width, int height, bool editor_view, int task_mode);
  // The frame's steps.
  void update_slac();
  void update_optitrack_cameras();
  // Every projector and moving light bound to a DMX fixture: the controls
  // exchanged both ways, a tracked target turned into pan, tilt and zoom,
  // and the fixture's pan and tilt read back into the light's view.
  void fixture_tracking();
  // The tracking of one light towards its target (no target: the lost
  // light's fade); the fixture copy is sent back by the caller.
  void track_fixture(projector& light, projector_animation_key& key, io::dmx::artnet_fixture* fixture,
                     std::int64_t lost_fade_ms, bool new_fades, std::int64_t now_ms);
  // One step of the view's animation; true while it still runs.
  bool interpolate_view_control();
  void update_static_blends();
  // Bakes the projector's static blend preview at 320 x 240.
  void bake_static_blend(projector& device);
  void pick_at_pointer();
  // The selected primitive laid out in its texture space, at that opacity.
  void render_texture_view(double opacity);
  void write_snapshot();
  void write_uv_export();

  // ---- Cameras and calibration ----
  // A camera for every tracking camera of the input device manager that no
  // camera of the scene is linked to yet; the report goes to the
  // information box.
  void auto_create_cameras();
  // The result of an auto-calibration: each listed projector or camera that
  // still exists goes to the other instances as a replicated primitive.
  void on_calibration_done(const std::vector<std::int32_t>& primitive_ids);
  // The listed cameras go to the auto-calibration engine to be calibrated
  // from what they see; the listed projectors become structured-light
  // records grouped by the camera that watches them (mode 6: one record per
  // projector) and the engine starts with them. Nothing while the engine is
  // busy; otherwise the editor listens again for the run's result.
  void auto_calibrate(const std::vector<std::int32_t>& ids, bool append_calib_points);
  // The listed projectors' and cameras' current views lose the pairs of
  // points that disagree; each view one undo step, the errors logged.
  void clean_calibration(const std::vector<std::int32_t>& ids);

  // ---- Views ----
  // The current view of the virtual camera `view_camera_id` names, else the
  // editor's own free view.
  sg::view_control& get_active_view_control();
  // The primitive selected in the editor (`selected_sg_model`); null when
  // none is or the scene no longer holds it.
  primitive* get_selected_primitive() const;

  // ---- Calibration display ----
  // In calibration task mode (1) the primitive selected_calibration_display_id
  // names when it is a projector, camera, moving light or LED processor;
  // null otherwise (a primitive of another kind is reported).
  primitive* get_selected_calibration_display();
  std::int32_t get_selected_calibration_display_id() const { return selected_calibration_display_id; }
  // Makes the primitive (-1 none) the calibration display: the previous
  // device loses its calibration flag, the new one gets it, and the
  // auto-calibration service selects it.
  void set_selected_calibration_display(std::int32_t id);

  // ---- Windows of the editor ----
  // The floating view's size; the widget (ui_id_base + 54) follows when it exists.
  void set_fvs(const std::array<std::int32_t, 2>& size);
  std::array<std::int32_t, 2> get_fvs() const { return fvs; }
  // Shows or hides the editor's top container.
  void show_container(bool show);
  // Fits the 3D widget, the scene-preset window, the left column and the
  // toolbars to the view window (item 1102; nothing while it is missing),
  // then the floating view's side windows.
  void layout_view_panel();
  // Once a frame: the 3D Scene window is no smaller than its view window's
  // least size, and a view window too narrow for the shown Projector View
  // between the left column and the options panels grows, the 3D Scene
  // window with it (within the surface).
  void keep_view_window_whole();
  // The view window (and the 3D Scene window around it) at least `width`
  // wide from now on, laid out again.
  void grow_view_window(int width);
  void layout_floating_view_panels();
  // The width the "Primitive Presets" window (item 542) takes in the task
  // mode: its share beside the floating view, `view_width` wide, and never
  // less than its panel's columns take; 0 in a task mode that does not size it.
  int primitive_presets_width(const oglui::item& presets, int view_width) const;
  // Sizes the Projector View's picture and overlay to the shown device's
  // proportions inside the view's area (the whole area for other primitives).
  void fit_projector_view();
  // Stores the view size; the view window takes it when it exists, the view
  // aspect follows it, then the panel is laid out again.
  void set_view_size(const std::array<std::int32_t, 2>& size);
  // After a project is loaded: the stored size again.
  void apply_view_size() { set_view_size(view_size); }
  // Gives the keyboard focus to the primitive list (item 3) when it exists.
  void focus_primitive_list();
  // The next frame writes the texture layout under that name (".png" added
  // when the name holds none); an empty name requests nothing.
  void request_uv_export(const std::string& path);
  // The name filters of the primitive list (which then is rebuilt) and of
  // the device list: the ids of the primitives, or of the devices, whose
  // search text holds every word.
  void filter_primitive_list(const std::string& text);
  void filter_display_list(const std::string& text);

  // ---- The editor's toolkit side (oxel/sg/panels) ----
  // Builds the "3D Scene" window (id base + 1) once: its root with the 3D
  // view, the strips, the left column and the panel groups, the key
  // shortcuts and the menu bar. A second call empties the window and fills
  // it again with the same ids. `drop_sources` are the ids of other
  // windows' items whose drags the window takes.
  void build_oglui(std::int32_t base_id, const std::vector<std::int32_t>& drop_sources);
  // The built window made again from nothing, as the first build makes it:
  // at the size a new window takes, where it stood and shown or hidden as
  // it was. Nothing before the first build.
  void build_window_anew();
  // The root (base + 1102) with everything docked in it.
  oglui::container* create_panels();
  oglui::container* create_task_mode_panel();
  oglui::container* create_heat_chart_panel();
  oglui::container* create_camera_toolbar();
  // The "Projector View" window (base + 1115): the projector selection, the
  // view area (54) with the device's view (1114), its overlay (53), the
  // calibration toggles and the legend, the tool column, and below them
  // "Primitives Presets" (500) with the scene presets' window.
  oglui::container* create_tool_windows();
  // The legend column of the Projector View: five rows, each a colour
  // swatch (label id + 1) and a label (base + 2204 + 2 x row).
  static constexpr int legend_label_offset = 2204;
  oglui::container* create_calibration_legend();
  // The windows around the view (projector_view_tools.cpp and
  // fixture_input_windows.cpp); each is built once and returned.
  oglui::container* create_orientation_window();
  oglui::container* create_twister_window();
  oglui::container* create_projector_stats_window();
  oglui::container* create_led_options_window();
  oglui::container* create_preview_window();
  oglui::container* create_projector_selection_panel();
  oglui::container* create_fixture_control_window();
  oglui::container* create_input_tools_window();
  // Each frame: which windows of the Projector View show for the task mode
  // and the kind of device, the calibration toggles (Calibration only), the
  // LED options from the current quad, then the legend.
  void update_calibration_tools_panel();
  // Each frame, for a camera display: the "Input Tools" window from the
  // camera, its key and its structured-light record in the current scene
  // preset ("SLAC Settings" greyed without one); the video modes of its
  // tracking camera fill the "Video Mode" combos once per camera.
  void update_camera_settings_panel();
  // The LED options of an LED processor's current quad: its source
  // primitive, turns, flip and flop, and the sliders in pixels of the quad.
  // The calibration display's refresh and the tool windows' refresh both
  // call it; nothing without an LED key and a current quad.
  void update_led_processor_properties(primitive* display);
  // The display list (1113) and its Hide/Show column (2339) in Calibration:
  // rows in place, rebuilt when the displays' number or the filter changed.
  void update_display_list();
  // The view's callbacks. The view shows the display under calibration in
  // the Calibration task mode, else the primitive projector_view_id names.
  primitive* get_projector_view_primitive();
  std::int32_t projector_view_id() const { return selected_sg_model; }
  void on_calibration_view_draw(int width, int height, float alpha);
  // True when the event was used; never without a primitive to show.
  bool on_calibration_view_mouse(const oglui::mouse_state& mouse, int width, int height);
  void on_calibration_view_hover(const std::array<int, 2>& pointer, int width, int height);
  void on_calibration_view_leave();
  // The calibration view's pointer on a projector, camera or moving light
  // (pointer for motion, pointer_local over a width x height image): the
  // linked fixture, the twister, the calibration points or the view's
  // navigation, then the device follows its view, the view goes to the
  // other servers (+ 2306) and a press is one undo step. False when the
  // device is missing or lock_control keeps it still.
  bool on_projector_view_mouse(const oglui::mouse_state& mouse, int view_width, int view_height);
  // A camera's calibration prior from the primitive its reference id names
  // (-2 its parent): position and orientation; a missing one is reported.
  void set_parent_prior_position(primitive* p);
  // A moving light's current view loses all its correspondences.
  void clear_moving_light_calibration(primitive* p);
  // ---- The LED mapping in the calibration view ----
  // Handles of a quad: 0 none, 1 body, 2 top, 3 bottom, 4 right, 5 left,
  // 6 top-right, 7 top-left, 8 bottom-right, 9 bottom-left.
  static int pick_led_quad_handle(const led_processor_quad& quad, int width, int height,
                                  const std::array<int, 2>& pointer, bool source_side);
  // The quad's drags, the wheel and the picks on the destination side; each
  // handled event posts the processor's record (+ 12009), a press is one
  // undo step.
  bool on_led_mapping_mouse(const oglui::mouse_state& mouse, int width, int height);
  // How an LED processor's mapping is drawn in the editor's calibration
  // view (`preview` false) or in another view of it.
  struct led_view_plan {
    bool drawn = true;       // another view in Calibration shows only the shown displays
    bool pictures = true;    // the quads show their sources' pictures
    bool edit_off = true;    // no outlines and read-out (edited only in the own view in Calibration)
    bool grid = false;       // every quad shows the calibration grid
    bool source_side = false;  // the current quad's source rectangle over its picture
  };
  led_view_plan plan_led_processor_view(const led_processor& processor, bool preview) const;
  // Draws the processor's mapping into a width x height view: the own view
  // takes the processor's aspect, each quad the opacity of its source.
  void draw_led_processor_view(led_processor& processor, int width, int height, bool preview, float alpha);
  // With Ctrl, replaces dx (dy) by the offset that puts a moving vertical
  // (horizontal) edge of the rectangle exactly on the nearest border or
  // other destination quad's edge strictly within 15 pixels. Bit 1: x
  // snapped, bit 2: y snapped.
  int snap_led_quad(const led_processor_quad& quad, const led_processor_animation_key& key, int handle,
                    bool source_side, int width, int height, double& dx, double& dy) const;
  // The LED rows of the properties (12001-12009) on the processor's current
  // quad; false for other ids or without an LED key.
  bool apply_led_mapping_event(primitive* p, const oglui::event& e);
  // ---- Manual calibration by keyboard (commands 1160-1199) ----
  // Calibration task mode only: the previous or next device of the device
  // list, or the display's points, pixels or LED quads.
  bool process_calibration_command(oglui::event& e);
  // Steps, switches and nudges the current point (or all of them, or the
  // warp's selection) of a projector, camera or moving light; one undo step.
  bool nudge_calibration_point(primitive* p, oglui::event& e);
  // The LED processor's edited side, current quad, a new quad and the
  // current quad's nudges; always false so that the presets see the key.
  bool nudge_led_mapping(primitive* p, oglui::event& e);
  // The options panels group: "Properties" (base + 4), "Automation" (67),
  // "Transformations" (58) and "Device Control" (14001), the one of `v3vwm`
  // shown.
  oglui::container* create_property_panels();
  // "Properties": one sub-panel per kind of primitive (objects 59, null
  // primitives 2379, the camera family 66, LED processors 62, particle
  // systems 55, automation 13501).
  oglui::container* create_properties_panel();
  // Adds the folded "Metadata" box with the metadata text (10206) to the
  // panel and returns it; nothing and null without a panel.
  oglui::container* create_metadata_panel(oglui::container* panel);
  oglui::container* create_led_processor_properties();
  oglui::container* create_null_primitive_properties();
  oglui::container* create_particle_system_properties();
  oglui::container* create_object_properties();
  oglui::container* create_mesh_warper_panel();
  oglui::container* create_virtual_camera_properties();
  // The "Models" combo (10499): the library's mesh models, without the
  // entries of the devices and cameras.
  void update_model_list();
  // Each frame, in the root (1102): the open options panel, the selected
  // primitive's values, the null-primitive panel, the shown sub-panel and
  // the selection's string id.
  void update_options_panels();
  // The stage-automation receiver's panel (13501, a Properties sub-panel)
  // and its network section (automation_panels.cpp).
  oglui::container* create_automation_properties();
  oglui::container* create_automation_network_panel();
  // Fills the "Interface" combo (1023) inside the scope (null: the view
  // window): "Auto Select" (0), then, from the refreshed adapter list, each
  // adapter with a non-zero id ("address : description", the id), the
  // receiver's network id selected.
  void fill_interface_list(oglui::container* scope);
  // "No Activity" up to 0.5 Hz, else the rate cut to two decimals and " Hz".
  static std::string automation_status_text(double rate_hz);
  // Each frame: the receiver's settings into its panel, one field at a time
  // under its mutex.
  void update_automation_properties(oglui::container* root);
  // The receiver panel's events (71, 72, 83, 84, 88, 1002-1005, 1007,
  // 1017-1021, 1023) applied to the receiver; false for other ids.
  bool apply_automation_receiver_event(oglui::event& e);
  // The "Automation" options panel (67) of a primitive's automation records.
  oglui::container* create_automation_panel();
  // Each frame: the receiver's axes as sources, the selected primitive's
  // records (the first made current when none is), its fade box and the
  // bound axis's live data; nothing without the panel.
  void update_automation_panel();
  // A record's entry in "Automation Data": the axis name, "Axis Rotation"
  // for 3, "no axis" for an unknown axis.
  static std::string automation_record_name(std::int32_t axis);
  static constexpr int automation_record_row_id = 46;  // no base added
  // The records panel's events on each target (the string id's primitives,
  // else the selection): 1012 adds a record, 1013 chooses the current one;
  // 73-76, 80-82, 1014, 1015 and 2202 edit or delete the current record
  // (none: nothing), the curve editor then spanning its ranges; 1016 shows
  // the curve editor. One undo step of the targets; false for other ids.
  bool apply_automation_record_event(oglui::event& e);
  // The "Device Control" options panel (14001) and its refresh
  // (device_control_panel.cpp).
  oglui::container* create_device_control_panel();
  void update_device_control_panel(oglui::container* root);
  // One target-tracking row (the fixture settings of the current
  // projector key of a projector or moving light, the reference and the
  // removal of the linked fixture); false for another id.
  bool apply_tracking_row(primitive& p, int id, const oglui::event& e);
  // The lighting fixture list changed (a fixture removed or added).
  void fixtures_changed();
  // "Add Fixture": the modal box with the "Fixture Type" combo; its "Add"
  // and "Cancel" answer as command 2376 with the devices among `targets`.
  void show_add_fixture_dialog(const std::vector<primitive*>& targets);
  // "Restart Device": the input devices' worker stops its scan and the
  // camera's capture device starts again.
  void restart_camera_device(primitive& camera);
  // The "Add Fixture" box's commands: 2375 the chosen kind, 2376 its answer
  // (i_value 1 "Add": a fixture of that kind for each listed device, named
  // like it and linked to its current key, or a Morvane primitive's own).
  bool run_fixture_command(int command, const oglui::event& e);
  static constexpr int fixture_type_command = 2375;
  static constexpr int add_fixture_command = 2376;
  static constexpr int fixture_list_row = 14002;
  static constexpr int remove_linked_fixture_row = 11171;
  // The primitives the event's string id lists (unknown ids skipped), or
  // the selected primitives when it is empty.
  std::vector<primitive*> event_targets(const oglui::event& e);
  static constexpr int fixture_panel_item = 14003;
  // The selected primitive into the Transformations and Properties panels
  // and the tool windows' controls; with no selection the values stay.
  void update_properties(oglui::container* root);
  void update_object_properties(oglui::container* root, object& o);
  // The camera family's block of update_properties.
  void update_camera_properties_page(oglui::container* root, virtual_camera& camera);
  // The calibration display's (else the selection's) fixture, input,
  // target-tracking and twister controls.
  void update_calibration_display_properties(oglui::container* root, primitive& selected);
  // "Properties" (2379) enabled while the scene holds a primitive; a null
  // primitive's tracker id.
  void update_properties_access(oglui::container* root);
  // The "Particle System" combo (10047): the node graphs by name and id,
  // relabelled while their count holds (a particle system's graph then
  // selected), else refilled; nothing without a selection.
  void update_graph_list(oglui::container* root);
  // While Properties is open, the sub-panel of the selected primitive's kind
  // alone shows (when the kind or the open panel changed); otherwise none.
  void show_properties_panel(oglui::container* root);
  // The selected ids, each followed by a blank, as string id of the options
  // panels (and their controls), "Target Tracking" and "device link", when
  // the selection changed.
  void update_panel_selection(oglui::container* scope);
  // The sub-panel offset for the primitive's kind (0 none, also for null).
  static int properties_sub_panel_for(const primitive* p);
  // The statistics texts by item offset, numbers with 2 decimals.
  static std::vector<std::pair<int, std::string>> projector_statistics_texts(
      const std::array<double, 15>& statistics);
  // The task-mode "Options" panels (task_options_panels.cpp): the group
  // (2347) holds the Modeling, Projection Study, Operation and Calibration
  // panels in that order; the one of `task_mode` shows.
  oglui::container* create_task_options_panels();
  oglui::container* create_calibration_options();
  oglui::container* create_calibration_settings();
  oglui::container* create_ident_options();
  oglui::container* create_modeling_options();
  oglui::container* create_operation_options();
  oglui::container* create_projection_study_options();
  // Each frame: the task-mode panel of `task_mode` and the calibration page
  // `vcom` chooses (an unknown vcom changes nothing).
  void update_tool_pages();
  // Each frame: the calibration settings from `cdo`, with the Calibration
  // panel's blending and fade copies.
  void update_options_panel();
  // Each frame: the Operation panel's blending and fade copies.
  void update_preset_options_panel();
  // Each frame: the study panel's blending copy and the `pss` controls.
  void update_projection_study_panel();
  // The scene presets refresh their blending (and fade) copy in the panel;
  // nothing without a panel or a scene graph.
  void refresh_preset_copies(oglui::container* panel, bool with_fades);
  static constexpr int task_options_group_item = 2347;
  static constexpr int modeling_options_item = 2703;
  static constexpr int calibration_options_item = 1116;
  static constexpr int projection_study_options_item = 2353;
  static constexpr int operation_options_item = 2330;
  // The 75 key shortcuts of the window ("Solo Display" and "Hide Display"
  // on the Projector View window).
  void create_key_shortcuts();
  // Builds or rebuilds the menus "Primitive" (from the model library),
  // "View" and "Options Panels" and attaches the bar to the window.
  void create_menu_bar(oglui::widget* window);
  // Each frame: the menu check marks from the editor's state, and the menus
  // built again when the library's model count changed.
  void update_menu_toggles();
  // Each frame: the task and transform toggles of the current modes, the
  // transformation reference and the "camera" list of the scene's views.
  void update_main_toolbar();
  // The "Heat Chart" shows in the Projection Study task mode only.
  void update_heat_chart();
  // The legend's "Calib error : " and "Pose error : " rows for the display
  // under calibration (Calibration task mode only); run by
  // update_calibration_tools_panel.
  void update_calibration_panels();
  oglui::container* create_scene_primitives_panel();
  // One row per child of `parent` under `parent_row` (the top level when
  // null), recursively; with both columns given, each row gets its presence
  // and visibility toggles, and the rows under a collapsed primitive none.
  void build_primitive_tree(oglui::list* tree, oglui::list_item* parent_row, oglui::container* presence,
                            oglui::container* visibility, std::int32_t id_base, scene_state_key* preset,
                            primitive* parent);
  // Each frame: the search text, the list (while `dirty`, built again: the
  // scene's tree, or with a search text the matches as flat rows), the
  // rows' presence and visibility toggles, the selected rows, and the
  // column's title "Scene Primitives|Total:" T "|Selected:" S "|Visible:" V.
  void update_primitive_list();
  // The primitives the list shows: all, in scene order, or with a search
  // text the matches that still exist, in match order.
  std::vector<primitive*> get_listed_primitives() const;
  oglui::container* create_scene_presets_panel();
  // Empties the window and fills it with the search controls and table.
  void build_scene_search_panel(oglui::widget* window);
  oglui::container* create_transformations_panel();
  // Gives the curve editor its items from ui_id_base + 1701 (its panel made
  // once, or again after another editor left one of those ids) and 20 grid
  // divisions. True when its panel was made.
  bool attach_curve_editor();
  // Custom-item drawings: (item id, string id, x, y, width, height, alpha)
  // with y downwards in toolkit pixels.
  void draw_projector_view_overlay(int id, const std::string& string_id, int x, int y, int w, int h, float alpha);
  void draw_heat_chart(int id, const std::string& string_id, int x, int y, int w, int h, float alpha);

  // ---- Selection, lists and search ----
  // Exactly the listed devices that exist carry the calibration mark.
  void set_calibration_marks(const std::vector<std::int32_t>& ids);
  // Without a calibration display the first device of the scene becomes it.
  void choose_default_calibration_display();
  // Appends the ids of the candidates whose search text (label, model name,
  // kind word, a device's fixture number; lower case) holds every word of
  // the query as a part.
  void match_primitives(const std::string& query, const std::vector<primitive*>& candidates,
                        std::vector<std::int32_t>& out) const;
  // False for "All Types" and the format names "IDX", "XSI", "OBJ", "FBX";
  // any other filter is a model name.
  static bool is_model_name_filter(const std::string& format_filter);
  // Shows the "3D Scene Search" window (made on first use) with its results.
  void open_scene_search();
  void update_search_results();
  void update_search_window();
  // The primitive list (3), the pick in the view (56), the device list and
  // its buttons (1113, 2340-2343, 2377, 2378), the list filters (2334-2337)
  // and the search window (400-408); false for another number.
  bool run_selection_command(int command, oglui::event& e, bool undo_possible);

  // ---- Creation and duplication ----
  // A primitive under the root for each of `pending_primitive_names` (kept
  // for the next add), each becoming the selected model; a second
  // automation primitive is refused with a WARNING.
  void add_pending_primitives();
  // Copies of the selected primitives, each after its source or as the
  // first child of its parent's copy; mirror 1, 2, 3 reflect them in the
  // plane XY, XZ or YZ. The sources lose the selection, the last copy gets it.
  void duplicate_selection(int mirror);
  // A camera-family primitive's array: columns x rows - 1 copies become its
  // only children, then the camera lays them out.
  void build_projector_array(std::int32_t id, std::int32_t columns, std::int32_t rows);
  // Builds the array again when the camera says its copies no longer fit.
  void refresh_projector_array(std::int32_t id);
  // An edit of an array's settings asks for its camera's array; the next frame
  // builds each asked array once, at its settings then, so a slider drag
  // that sends many values in one frame rebuilds once. A change of the
  // layout alone (`rebuild` false) lays the copies out again and rebuilds
  // only when they no longer fit.
  void request_projector_array(std::int32_t id, bool rebuild);
  void build_requested_projector_arrays();
  // After the scene read its <automation> block: the automation panel shows
  // the receiver's interface again ("Interface" filled again).
  void refresh_automation_panel();
  // The automation panels' commands: the receiver's settings, then the
  // records of the targets.
  bool apply_automation_event(oglui::event& e);
  // The selected model's current record's curve into the curve editor, as
  // the curve of primitive `id` (titled by its model name); a change of
  // selection is only noted, and acted on from the next call.
  void edit_automation_curve(std::int32_t id);
  // The curve editor's curve of the selected model back into its current record.
  void store_automation_curve();
  const std::string& get_automation_panel_interface() const { return automation_panel_interface_; }
  int get_automation_panel_refreshes() const { return automation_panel_refreshes_; }

  // ---- State records ----
  // The texts below are empty while the editor records no undo
  // (`can_record_undo`): they exist to be recorded.
  // <primitive_selection>: `selected_sg_model` and the listed ids.
  std::string write_primitive_selection(const std::vector<primitive*>& primitives) const;
  // <primitive_save>: per primitive its id, type, saved block and its entry
  // in the current scene preset when it has one.
  std::string write_primitive_save(const std::vector<primitive*>& primitives) const;
  // <sgui_data>: the editor's view state, the camera's saved block (when one
  // is given) and each listed primitive's (null entries are passed).
  std::string write_sgui_data(const primitive* camera, const std::vector<primitive*>& primitives) const;
  // Readers: each stops at its closing tag or the end of the text, reads the
  // fields it knows, logs one ERROR per closing tag that is not where it
  // should be and goes on. A named primitive is loaded only when it exists
  // with the recorded type.
  void read_primitive_selection(std::istream& in);
  // The ids of the primitives it restored.
  std::vector<std::int32_t> read_primitive_save(std::istream& in);
  void read_sgui_data(std::istream& in);
  // A view edit another instance sent (ui_id_base + 2307, text in s_value):
  // as read_sgui_data, into the active view, without the last click.
  void apply_remote_sgui_data(const oglui::event& e);
  // A <vcd> record: one view of a camera-family primitive.
  void read_vcd(const std::string& text);
  // A primitive file's text: new primitives under the root with fresh ids,
  // the only ones selected; then the bulk-addition event (+ 14000).
  void import_primitives(const std::string& text);
  // Exactly the listed primitives that exist become selected.
  void select_primitives(const std::vector<std::int32_t>& ids);
  // The view a record names: a plain virtual camera's own view, else the
  // view at `view_index` of the device's projector key `key_id`; null when
  // the primitive is of another kind or the key or view is missing.
  static sg::view_control* find_camera_view(primitive* p, std::int32_t key_id, int view_index);

  // ---- Undo actions ----
  // The undo manager is enabled and so is the editor's own undo flag.
  bool can_record_undo() const;
  // Each builder gives null while can_record_undo is false.
  std::unique_ptr<undo_action> make_sg_undo_action();
  std::unique_ptr<undo_action> make_root_primitive_undo_action();
  std::unique_ptr<undo_action> make_primitive_undo_action(const std::string& text);
  std::unique_ptr<undo_action> make_sg_ui_undo_action(const std::string& text);
  std::unique_ptr<undo_action> make_sg_view_undo_action(const std::string& text);
  std::unique_ptr<undo_action> make_named_undo_action(const std::string& text, const std::string& name);
  // The <vcd> of that view now; null when the view cannot be found.
  std::unique_ptr<undo_action> make_sg_vc_undo_action(primitive* p, std::int32_t key_id, int view_index);
  // The inverses that are built from what the action's record names.
  std::unique_ptr<undo_action> make_inverse_primitive_action(const undo_action& action);
  std::unique_ptr<undo_action> make_inverse_view_action(const undo_action& action);
  std::unique_ptr<undo_action> make_inverse_vc_action(const undo_action& action);
  // The record text an editor action holds.
  static std::string get_undo_text(const undo_action& action);
  // The editor's whole saved data as text (<sg_ui_data>).
  std::string write_data_text() const;

  // ---- The <sg_ui_data> record ----
  void write_data(std::ostream& out) const;
  // Reads the record and applies it through the editor's setters; when the
  // next token does not open it, it is given back and nothing changes.
  void read_data(std::istream& in);

  // Draws each output area: an output linked to a projector of the scene
  // shows what that projector projects (the stage through its view, with
  // its blend mask and warp), one linked to an LED processor that
  // processor's mapped output; any other output shows the picture (nothing
  // without a picture).
  void render_outputs(const std::vector<output_viewport>& outputs, gl::texture_rectangle* picture);
  int get_drawn_outputs() const { return drawn_outputs_; }

  // One mouse event of the editor's items: over the 3D view it moves the
  // view (view mode) or drags the selection through the gizmo, requests
  // picks, records one undo step per gesture at its press, and sends the
  // change to the other servers (+ 2307). Moves and drags closer than 16 ms
  // to the last handled event are dropped.
  void on_view_mouse_event(const oglui::mouse_event& e);
  // The event on the selected primitive through the main manipulator; the
  // change it made goes to the other selected primitives too (not in view
  // mode).
  void manipulate_selection(const oglui::mouse_event& e, int mode, int reference);

  // Copies of the search texts.
  std::string get_search_filter() const { return search_filter; }
  std::string get_search_display_filter() const { return search_display_filter; }

  // The column-major view matrix of an eye looking at a point (y up).
  static std::array<double, 16> look_at_matrix(const math::vector<3, double>& eye,
                                               const math::vector<3, double>& target);
  // A column-major perspective projection.
  static std::array<double, 16> perspective_matrix(double fov_y_degrees, double aspect, double near_plane,
                                                   double far_plane);

  // ---- View framing: the active view moves to a new view in 1500 ms ----
  static constexpr double view_transition_ms = 1500.0;
  // "Frame Object": the selection (or, in calibration mode, the calibration
  // display's reference) fills the view; an uncalibrated camera alone gives
  // its own view.
  void frame_selected_primitive();
  // "Frame All": looks from 5 units in front (+z) at the centre of every
  // geometry primitive.
  void frame_all();
  // "Reset View": back to a new view.
  void reset_view();
  // Starts moving the active view to the view unless it is there already.
  void start_view_transition(const sg::view_control& view);
  // The editor's selected model (-1 when the scene has no such primitive),
  // framed when asked; the panels then show it.
  void select_model(std::int32_t id, bool frame);
  // Places the 3D view widget as the largest centred rectangle of that
  // width-to-height ratio in the editor's area; nothing for a ratio <= 0.
  void fit_view_widget_to_aspect(double aspect);
  // The editor's window exists and shows; it is the newest top-level window.
  bool is_window_visible() const;
  bool is_window_on_top() const;
  // Every event of the editor's items (ids from ui_id_base): routed by its
  // command number (the id minus the base) to the editor's commands, with
  // the undo each records; what the editor does not take goes on to the
  // scene presets. True when the editor or the presets took it; the scene
  // is then marked for redrawing. Main thread only.
  bool process_event(oglui::event& e);
  // The modeling operation buttons carry their sliders' values: "Compute
  // Triangulation" (2706) the smoothing steps, search radius and neighbour
  // count (whole steps and neighbours) in a/b/c_data, the alignment buttons
  // the search radius and anisotropy in a/b_data. An event from another
  // server keeps what it carries.
  void read_operation_parameters(oglui::event& e);
  // A value request for one of the editor's controls (the id) about the
  // primitive the string id names first: the value is read from the
  // primitive, the 3D object, the stage-automation receiver or the object's
  // current automation record and written into the event's double, integer
  // or boolean value. False, the event unchanged, when nothing answers; an
  // empty string id answers nothing.
  bool get_control_value(oglui::event& e);
  // Refreshes the editor's panels from the scene, while its window shows.
  void update_oglui();
  // The next frame saves the 3D view under that name (".png" added when the
  // name holds none); an empty name requests nothing.
  void request_snapshot(const std::string& path);

  // ---- Files ----
  // The file dialogs; each choice comes back as its result command.
  void open_export_csv_dialog();
  void open_export_model_dialog();
  void open_export_primitives_dialog();
  void open_export_scan_points_dialog();
  void open_export_uv_map_dialog();
  void open_print_snapshot_dialog();
  void open_import_primitives_dialog();
  // The fixture import's dialog for the triggering event (deferred out of
  // full screen without the new dialog).
  void open_import_lighting_fixture_dialog(const oglui::event& e);
  // The selection as a primitive file: ".trd" appended when the path holds
  // it nowhere; nothing for a path of three characters or fewer; a WARNING
  // when the file cannot be written.
  void export_primitives(const std::string& path);
  // The whole text of a primitive file; empty (with a WARNING when it cannot
  // be opened) otherwise.
  std::string read_primitive_file(const std::string& path);
  // One OBJ file per selected primitive in world space (several: the label
  // joined to the name); devices give their view volume and body.
  void export_model(const std::string& path);
  void write_selected_models_obj(const std::string& path);
  // The selected model's world vertices as a dotXSI point file.
  void export_scan_points(const std::string& path);
  void write_scan_points_xsi(const std::string& path);
  // The projection-study table of the selection (".csv" appended when the
  // path holds it nowhere).
  void export_projection_study_csv(const std::string& path);
  void write_projection_study_csv(const std::string& path);
  // A lighting desk's show export: one undo step,
  // then a tree of nodes with a moving light per head, each given a DMX
  // fixture of its type on the Art-Net node and patched; the tree becomes
  // the selection.
  void import_lighting_fixtures(const std::string& path);
  // ---- Model alignment (the "Align" rows) ----
  static constexpr int align_to_geometry_row = 10077;
  static constexpr int align_to_anchors_row = 10078;
  static constexpr int warp_to_geometry_row = 10208;
  static constexpr int anchor_answer_row = 10513;
  static constexpr int ids_from_reference_row = 11054;
  static bool is_alignment_row(int id);
  // The row on the targets, onto the reference model (`selected_reference_model`);
  // nothing without one.
  void apply_alignment_row(int id, const std::vector<primitive*>& targets, const oglui::event& e);
  // World positions and normals of the object's surface samples (appended);
  // false, nothing added, for another kind or a model the library lacks.
  // True when the mesh has facets.
  static bool sample_object_surface(const primitive& p, std::vector<math::vector<3, double>>& points,
                                    std::vector<math::vector<3, double>>& normals);
  // By the anchors' ids when three or more pair, by their order when none
  // does, and asked (a box answering at 10513) for one or two.
  void align_to_anchor_points(const std::vector<primitive*>& targets, primitive& reference, const oglui::event& e);
  void ask_anchor_alignment_method(int shared, const oglui::event& e);
  // One rigid surface fit of all targets together onto the reference.
  void align_to_nearest_geometry(const std::vector<primitive*>& targets, const primitive& reference, double radius,
                                 double anisotropy);
  // The target's library model bent onto the reference's surface.
  void warp_to_nearest_geometry(primitive& target, const primitive& reference, double radius, double anisotropy);

  // "Compute Triangulation": the model of every selected plain object
  // becomes the surface through its points (normals and planar texture
  // coordinates per vertex), in place in the model library; a cloud that
  // cannot be fitted stays as it is, with a WARNING.
  void triangulate_selected_point_clouds(unsigned smoothing_steps, double search_radius, unsigned neighbours);
  // Casts rays through each selected device's image centre and corners: the
  // nearest visible surface of the centre ray becomes the drawn throw
  // (scale z) and the five hits the device's extension points.
  void extend_selected_projectors();

  // ---- Commands of the dispatcher ----
  // The property panels' events on their target primitives (the ids of
  // `string_id`, else the selection), then, in Calibration, on the devices
  // ticked in the device list (the ticked ones, else the same targets):
  // one undo step per phase that took the row (a slider's at its release;
  // none for command 34). An event without any target is taken. False for
  // an id no table has: it goes on to the scene presets.
  bool apply_property_event(oglui::event& e);
  // One transform row (relative id) of the primitive set to `value`; false
  // when the id is no transform row.
  bool edit_transform_component(primitive& p, int id, double value);
  // Command 34 on one target, `sg_tm` as it was before the event.
  void toggle_translate_mode(primitive& p, int mode_before);
  // The events of a fixture's control panel (14003-14602) on the fixtures
  // the selected devices link to; the changes are committed once when one
  // took it. False when none did.
  bool forward_fixture_event(oglui::event& e);
  // The handlers of the editor's other command families; each answers
  // whether it took the event. They take none yet: their events go on to
  // the scene presets.
  bool process_manual_calibration_event(oglui::event& e);
  bool process_structured_light_event(oglui::event& e);
  // The command table; `undo_possible` as process_event noted it.
  bool run_command(int command, oglui::event& e, bool undo_possible);
  // Commands 15 (add by name), 24 and 2361-2363 (duplicate).
  void run_creation_command(int command, oglui::event& e, bool undo_possible);
  // The view, mode, display, panel and file commands that share the
  // settings undo; false for a number none of them has.
  bool run_display_command(int command, oglui::event& e, bool& records);
  void run_output_display_option(int command, oglui::event& e);
  // The editor's container resized (event type 9) or files dropped on it (10).
  void on_container_event(const oglui::event& e);
  // The background colour of the task mode (null for a mode without one).
  math::vector<3, double>* task_mode_background();
  void open_color_picker(const std::string& title, const math::vector<3, double>& color, int result_command);
  // A file command: the editor's file dialog whose choice arrives as the
  // event of `result_command`. Without "Use new file dialog" the event
  // first waits until full screen is left.
  void run_file_command(const oglui::event& e, int result_command);
  // The toolkit file dialog (filter, mode, title, button) of that result command.
  void open_file_dialog(int result_command);

  // ---- Item offsets from ui_id_base ----
  static constexpr int view_widget_item = 32;        // the 3D view (widget_gl)
  static constexpr int floating_view_item = 54;      // the floating view widget
  static constexpr int pick_command = 56;            // the pick event
  static constexpr int view_window_item = 1102;      // the view window
  static constexpr int frame_object_command = 1104;
  static constexpr int frame_all_command = 1105;
  static constexpr int reset_view_command = 1106;
  static constexpr int view_widget_offset = 1114;
  static constexpr int projector_view_window_item = 1115;
  static constexpr int overlay_item = 53;
  static constexpr int controls_locked_item = 1159;
  static constexpr int enable_calibration_item = 1150;
  static constexpr int primitives_presets_item = 500;
  static constexpr int orientation_item = 11074;
  static constexpr int twister_item = 11140;
  static constexpr int input_tools_item = 11063;
  static constexpr int fixture_control_item = 1149;
  static constexpr int led_options_item = 12000;
  static constexpr int preview_panel_item = 2319;
  static constexpr int projector_view_min_width = 440;
  static constexpr int projector_view_min_height = 342;
  static constexpr int tool_column_width = 144;
  static constexpr int tool_column_height = 342;
  static constexpr int replicated_primitive_command = 2307;
  static constexpr int view_record_command = 2306;
  static constexpr int led_state_command = 12009;
  static constexpr int auto_camera_report_command = 14000;
  // The custom item type of the editor's replicated events.
  static constexpr int custom_item_type = 42;

  // ---- Members ----
  scene_graph* sg_ = nullptr;
  std::mutex notification_mutex;
  std::vector<std::string> pending_notifications;  // guarded by notification_mutex
  std::string search_filter;
  std::string search_display_filter;
  std::vector<std::int32_t> filtered_primitive_ids;  // the primitives matching search_filter
  std::vector<std::int32_t> filtered_display_ids;    // the devices matching search_display_filter
  // The "3D Scene Search" window: its words, a primitive type (-1 all),
  // a format or model name used with objects (type 0), and the matches.
  struct scene_search_record {
    std::string query;
    std::int32_t type_filter = -1;
    std::string format_filter = "All Types";
    std::vector<std::int32_t> results;
  } scene_search;
  picture<3> logo_picture;
  gl::texture_rectangle logo_texture;
  std::int32_t ui_id_base = 1;
  bool dirty = true;
  std::int32_t selected_sg_model = -1;
  std::int32_t selected_reference_model = -1;
  std::int32_t selected_calibration_display_id = -1;
  // 0 none, else the camera input-settings kind update_slac applies each frame.
  std::int32_t camera_settings_mode = 0;
  std::int32_t view_camera_id = -1;
  std::array<std::int32_t, 2> last_click_position{0, 0};
  std::array<std::int32_t, 2> fvs{440, 342};
  double view_aspect = 4.0 / 3.0;
  sg::view_control view_control;
  // The animated move of a view (start and end times -1 while idle).
  struct view_interpolation_record {
    sg::view_control start_view;
    sg::view_control end_view;
    sg::view_control* target = nullptr;
    bool active = false;
    double current_time = 0.0;
    double start_time = -1.0;
    double end_time = -1.0;
    double start_tangent = 0.5;
    double end_tangent = 0.5;
  } view_interpolation;
  oglui::mouse_event last_mouse_event;
  // The <sgui_data> of the state before the press of the current gesture.
  std::string view_undo_state;
  std::array<std::int32_t, 2> view_size{640, 640};
  std::int32_t sg_last_x = 0;
  std::int32_t sg_last_y = 0;
  std::int32_t task_mode = 0;  // 0 Modeling, 1 Calibration, 2 Projection Study, 3 Operation
  std::int32_t sg_tm = 3;      // 0 translate, 1 rotate, 2 scale, 3 view, 4 texture view
  std::int32_t transformation_reference = 0;  // 0 object, 1 world
  std::int32_t ui_container_id = -1;
  std::int32_t rendering_mode = 0;
  bool pick_requested = false;
  bool pick_add_requested = false;
  std::uint8_t pick_modifier = 0;
  bool show_grid = true;
  bool show_axis = true;
  bool snapshot_requested = false;
  // The user chose "Auto Create Cameras": its next report is shown even when it adds nothing.
  bool camera_report_requested = false;
  std::string snapshot_path;
  bool uv_export_requested = false;
  std::string uv_export_path;
  // The "Primitive Presets Window" switch (command 1158): the Projector
  // View also shows for a plain primitive.
  bool sav = false;
  projection_study_settings pss;
  std::int32_t v3vwm = 0;
  std::int32_t vcom = 0;
  calibration_display_options cdo;
  math::vector<3, double> m_bg{0.2, 0.2, 0.2};
  math::vector<3, double> ps_bg{1.0, 1.0, 1.0};
  math::vector<3, double> o_bg{0.0, 0.0, 0.15};
  double twister_sigma = 0.0;
  // The camera view window's picture of an object: 0 its texture, 1 its
  // texture-space layout. Not saved.
  std::int32_t preview_mode = 0;
  // Cameras show the scene through their views as projectors do. Not saved.
  bool camera_projection_display = false;
  std::int32_t model_library_count = -1;
  // While set, mouse manipulation works as view mode (sg_tm 3).
  bool temporary_view_mode = false;
  std::int32_t fixture_type = -3;
  std::int32_t solo_display_id = -1;
  // The pointer over the Projector View in the viewed LED processor's
  // pixels; x 0 while the pointer is elsewhere.
  std::array<std::int32_t, 2> projector_view_cursor{0, 0};
  // The contextual menu every row of the projector selection shares.
  std::shared_ptr<oglui::contextual_menu> projector_menu;
  // Model or kind names the add command (15) adds; kept for the next add.
  std::vector<std::string> pending_primitive_names;
  // The media kind (5 for 3D models) the media library gives a dropped
  // path; unset: dropped files are not classified. The application links
  // its media system's library here.
  std::function<int(const std::string&)> media_link;

  // Items of other windows whose drags the 3D Scene window accepts.
  std::vector<std::int32_t> drop_source_ids;
  // The window's menu bar, emptied and filled by each menu build.
  std::shared_ptr<oglui::menu_bar> editor_menu_bar;
  // The contextual menu every row of the primitive list shares.
  std::shared_ptr<oglui::contextual_menu> primitive_menu;
  // The Transformations window shows the texture-transfer box.
  bool tex_transfer_enabled = false;
  // The editor's curve editor, its items from ui_id_base + 1701 to + 2201.
  static constexpr int properties_panel_item = 4;
  static constexpr int automation_panel_item = 67;
  static constexpr int device_control_panel_item = 14001;
  static constexpr int automation_properties_item = 13501;
  static constexpr int metadata_text_item = 10206;
  static constexpr int models_combo_item = 10499;
  static constexpr int projector_stats_item = 11030;
  // Which material sub-panel of the object properties shows: 0 ambient,
  // 1 diffuse, 2 specular.
  std::int32_t material_type = 0;
  static constexpr int curve_editor_first_item = 1701;
  static constexpr int curve_editor_last_item = 2201;
  static constexpr int curve_editor_divisions = 20;
  std::unique_ptr<gl::splines::curve_editor_interface> curve_editor;

  // The toolkit's size of the editor's area (fit_view_widget_to_aspect).
  int width = 0;
  int height = 0;
  // The boolean value the editor's list-selection events carry.
  bool list_selection_flag = false;

 private:
  // Cameras whose array the next frame builds (true) or lays out again (false).
  std::vector<std::pair<std::int32_t, bool>> requested_projector_arrays_;
  void on_notification(const notifier* sender, const std::string& text) override;
  // The <sgui_data> reader of both forms: a replicated record moves the
  // active view, carries no last click and sends no notification.
  void read_view_state(std::istream& in, bool replicated);
  // The 3D view, when it exists and is displayed.
  oglui::widget_gl* find_view_widget() const;
  void on_primitive_list_event(oglui::event& e, bool undo_possible);
  void on_pick_event(oglui::event& e, bool undo_possible);
  void on_device_list_command(int command, oglui::event& e);
  void on_search_command(int command, oglui::event& e);
  void refresh_device_list_buttons(const oglui::event& e);
  void go_to_search_result(bool next);

  // The open options panel and sub-panel show_properties_panel last set.
  std::optional<std::pair<int, int>> shown_properties_kind_;
  // The selection text update_panel_selection last wrote.
  std::optional<std::string> last_selection_text_;
  std::string automation_panel_interface_;
  // The selected model edit_automation_curve saw last (-1 before the first).
  std::int32_t automation_curve_model_ = -1;
  // What the automation panel's refresh showed at the last frame: the
  // primitive (none yet before the first) and its record count.
  std::int32_t automation_panel_primitive_ = -2147483647 - 1;
  int automation_panel_record_count_ = -1;
  // The fixture whose panel "Artnet" holds (-1 none).
  std::int32_t device_panel_fixture_ = -1;
  int automation_panel_refreshes_ = 0;
  int drawn_outputs_ = 0;
  bool view_panel_laid_out_ = false;
  // The time of the tracking cameras' button press last seen, and whether their lights
  // were on at the last frame (-1 before the first).
  std::int64_t optitrack_button_time_seen_ = 0;
  int optitrack_lights_on_ = -1;
  // The system time of the last handled view mouse event; -1 before the first.
  std::int64_t last_view_event_ms_ = -1;
  // The same for the calibration view.
  std::int64_t last_calibration_view_event_ms_ = -1;
  // The LED quad's drag: the handle and the last pointer, normalised with
  // y upwards.
  int led_drag_handle_ = 0;
  // Per tracked light (by primitive id), what fixture_tracking saw last.
  std::map<std::int32_t, fixture_tracking_state> fixture_tracking_states_;
  // The filter and the number of displays of the display list's last build.
  std::optional<std::pair<std::string, int>> display_list_cache_;
  // The camera whose tracking camera's video modes fill the combos (-1 none).
  std::int32_t video_modes_camera_id_ = -1;
  // The subscription to the auto-calibration engine's results.
  std::shared_ptr<void> calibration_done_listener_;
  std::array<double, 2> led_drag_last_{0.0, 0.0};
};

}  // namespace oxel::sg
