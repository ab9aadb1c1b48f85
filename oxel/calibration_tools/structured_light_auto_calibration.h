#pragma once

#include <cstddef>
#include <array>
#include <deque>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/calibration_report_content.h"
#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/calibration_tools/real_time_calibration.h"
#include "oxel/calibration_tools/slac_command.h"
#include "oxel/calibration_tools/slac_data.h"
#include "oxel/calibration_tools/slac_decode_result.h"
#include "oxel/calibration_tools/slac_reference_object.h"
#include "oxel/calibration_tools/slac_frame_showings.h"
#include "oxel/calibration_tools/slac_frame_store.h"
#include "oxel/calibration_tools/slac_scene_link.h"
#include "oxel/calibration_tools/slac_sequence_checks.h"
#include "oxel/calibration_tools/slac_solve_acceptance.h"
#include "oxel/calibration_tools/slac_correspondences.h"
#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/signal.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/structured_light/binary_code.h"
#include "oxel/threading/timer.h"
#include "oxel/timing/rate_counter.h"

namespace oxel::sg {
class scene_graph;
}  // namespace oxel::sg


namespace oxel::oglui {
struct event;
class container;
class widget;
}  // namespace oxel::oglui

namespace oxel::calibration {

// The structured-light auto-calibration engine, reached through its
// singleton: its states (never fewer than one) and the current one, the code
// of the current state, the network slave sockets and their command timer,
// the real-time calibration and the multi-view runner. The acquisition and
// solve steps are not here yet: it counts the editor's per-frame steps, keeps
// the camera settings requests and draws its displays as flat greys.
//
// Lock order: the main mutex, then the runner's data mutex.
class structured_light_auto_calibration {
 public:
  static constexpr std::uint32_t network_port = 25253;

  // One default state, current; the code of 256 positions, 8 bits, mode 4,
  // total resolution 1024; both timers started.
  structured_light_auto_calibration();
  // Stops the command timer first; the runner then cancels and waits for
  // its job, and the real-time calibration stops its timer.
  ~structured_light_auto_calibration();
  structured_light_auto_calibration(const structured_light_auto_calibration&) = delete;
  structured_light_auto_calibration& operator=(const structured_light_auto_calibration&) = delete;

  // ---- States ----
  std::size_t get_preset_count() const;
  // A copy of the state at that index, or a default one for an index outside the list.
  slac_preset get_preset(int index) const;
  // A copy of the current state, or a default one when the index designates none.
  slac_preset get_current_preset() const;
  int get_current_preset_index() const;
  // Replaces the list (an empty one becomes one default state) and the index.
  void set_presets(std::vector<slac_preset> presets, int current_index);
  // The code of the state: its code resolution and bit count, pattern mode
  // and total resolution, both axes.
  void apply_preset_code(const slac_preset& preset);
  const structured_light::binary_code& get_code() const;
  std::int32_t get_frame_count() const;
  std::string get_map_path() const;

  // ---- Queries on the current state and the run ----
  // The current state's asynchronous mode; false without a state.
  bool is_async_mode() const;
  // True without a state, or when its apply_calib_mode is neither 0 (do not
  // compute) nor 4 (reconstruction): the projector solve runs only then.
  bool is_solve_requested() const;
  // True once the current phase has lasted longer than the frames of one
  // acquisition take at the camera's rate, plus the state's camera delay.
  bool is_acquisition_time_elapsed() const;
  // Appends a new state of that kind (1 single-view, 4 multi-view, others
  // default) and makes it current; only while a scene is attached.
  void add_state(std::int32_t kind);
  // The result's image enters the current camera entry's cache under the
  // current output index, its spots become the entry's current list, and the
  // result-ready flag is set. Nothing without a state and a camera entry.
  void store_decode_result(const slac_decode_result& result);

  // Solves the projector from the camera entry's decode of that output: the
  // reference object's points the camera knows (or, with the grid pattern,
  // the decoded spots' camera rays cast onto the object) paired with the
  // projector positions decoded there. Points hidden from the camera by an
  // occluder are left out. Under the current state's settings; the
  // projector is replaced only by an accepted solve. The error in normalised
  // units, or -1 when nothing acceptable was solved.
  double calibrate_projector(calibration_3d_interface& camera, calibration_3d_interface& projector,
                             const slac_reference_object* object, slac_preset_data* entry, std::int32_t output_index,
                             const std::vector<const slac_reference_object*>& occluders);
  // Why the last calibrate_projector gave -1 ("" after a solve).
  std::string get_projector_failure() const;
  // What to change, as whole sentences, when the last calibrate_projector
  // found too few pairs in a coded pattern's decode (empty otherwise).
  std::vector<std::string> get_projector_failure_advice() const;
  // The correspondences the last calibrate_projector gathered.
  int get_projector_correspondence_count() const;
  // Of those, the ones its solve took (0 without a solve). With the grid
  // pattern the solved view then keeps the camera's own points instead,
  // which are not the solve's pairs.
  int get_projector_used_count() const;
  // How the last calibrate_projector's solve was judged (the pairs that
  // agree with it, the pose's uncertainty): default without a judged solve.
  solve_judgement get_projector_judgement() const;
  // What the projector solves of the run gave, in the order they ran (a
  // camera whose projectors could not start counts once); emptied when a run
  // or a solve of every projector starts. The report widget shows them when
  // the run or that solve ends (show_run_outcomes).
  std::vector<projector_solve_outcome> get_run_outcomes() const;

  // ---- Projector solves of a state and the priors of a view ----
  // Every camera entry of the current state solves the projectors of all
  // its outputs; nothing without a current state.
  void calibrate_all_projectors();
  // The projectors of those outputs, each from the camera entry's decode of
  // it (in mode 6 the entry stands for the projector itself), with one log
  // line per projector; the solved views follow their calibrations.
  void calibrate_projectors(const slac_preset& state, slac_preset_data& entry, const std::vector<slac_output>& outputs);
  // The calibration's priors position and orientation from its reference:
  // the device's parent for reference -2, else the primitive of that id;
  // unchanged when there is none.
  void set_priors_from_reference(std::int32_t device_id, calibration_3d_interface& calibration);
  // The run's outcomes in the report widget: the "SLAC" window's, which
  // opens on it, or a "Calibration Report" window without that window.
  void show_run_outcomes();

  // ---- Camera solves from tracked beacons ----
  // The camera's current view solved from the beacons its capture device
  // tracks, matched by id to the rigid points of the view's reference
  // object; in mode 3 a second solve from the retro-reflectors the device's
  // ring lights decides. Whether the view took a solve; `error` is the last
  // solve's error x 1024 (unchanged when none ran).
  bool calibrate_camera(std::int32_t camera_id, std::int32_t mode, double& error);

  // The current state's camera entry at the current camera index, or null.
  // The pointer holds until the state list changes.
  slac_preset_data* get_current_camera_entry();
  // True when the entry takes part in the run: a state exists, and it is
  // not a reconstruction or one of the entry's outputs is used.
  bool is_entry_in_run(const slac_preset_data& entry) const;

  // The run's position: which camera entry and which of its outputs, and
  // when the current phase started (milliseconds of the engine's clock).
  void set_current_camera_index(std::int32_t index);
  std::int32_t get_current_camera_index() const;
  void set_current_output_index(std::int32_t index);
  std::int32_t get_current_output_index() const;
  void start_phase();
  std::int32_t get_phase_start_time() const;
  // The four flags of the run; the third says a decode result is stored.
  static constexpr std::size_t result_ready_flag = 2;
  bool get_run_flag(std::size_t flag) const;
  void set_run_flag(std::size_t flag, bool on);
  bool is_result_ready() const { return get_run_flag(result_ready_flag); }
  // The engine's millisecond clock (the system's, truncated to 32 bits),
  // which the real-time calibration keeps too;
  // an empty function restores it.
  void set_clock(std::function<std::int32_t()> clock);
  std::int32_t now_ms() const;
  // How the run's pictures and their sets' marks reach the disk (the
  // platform's atomic writer unless a test puts its own in place).
  void set_store_disk(slac_store_disk disk);

  // The <slac> section of the project, under the main mutex. The reader
  // replaces the states, then rebuilds the code from the current one and
  // refreshes the panel.
  std::ostream& write_xml(std::ostream& out) const;
  std::istream& read_xml(std::istream& in);

  real_time_calibration& get_real_time_calibration() { return real_time_; }
  multi_view_runner& get_multi_view_runner() { return runner_; }
  signal<>& changed() { return change_signal_; }

  // ---- Network slave and its commands (slac_network_commands.cpp) ----
  // A server without the cameras follows the camera server's run: the same
  // preset's views (`views` replaces them when not empty, else they are
  // built from the scene state), its position taken from the commands.
  void network_slave_start(std::vector<slac_preset_data> views);
  // The command exchange, every 10 ms on the command timer: at most one
  // datagram received (a slave reads the socket on the peer port, binding it
  // at its first exchange; the camera server drops what arrives), and while
  // the camera server is busy its position sent on each change and every
  // 100 ms (the engine's clock) when unchanged.
  void exchange_commands();
  int get_network_poll_count() const;
  bool is_network_slave() const;
  void set_frame_index(std::int32_t frame);

  // ---- Asynchronous sequence alignment (slac_async_alignment.cpp) ----
  // Finds one full pattern sequence in each view's free-running stream and
  // stores a frame per pattern frame as the pictures of the current output,
  // as a synchronous acquisition would have. GL current, main thread. False
  // without a current state.
  bool decode_async_sequence_gpu();
  // Replaces the recorded stream of that capture device (a stream kept from
  // an earlier acquisition, say).
  void set_async_frames(std::int32_t input_device, std::vector<picture<3>> frames);

  // True while an acquisition or a calibration runs.
  bool is_busy() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return busy_;
  }
  void set_busy(bool busy) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    busy_ = busy;
  }

  // The engine's per-frame update (counted): the camera calibration's
  // sequence, the live camera settings of the first step and the panels'
  // refresh the run asks for; and the locked step of a running acquisition
  // (the run's state machine, `step`), both driven once per frame by the
  // editor and the main view.
  void update();
  void process_acquisition_step();
  int get_update_count() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return updates_;
  }
  int get_acquisition_step_count() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return acquisition_steps_;
  }

  // One request to apply a device's camera settings of a kind (1 camera
  // input, 2 output, 3 reconstruction) from its preset entry.
  struct view_settings_request {
    int kind = 0;
    const slac_preset_data* entry = nullptr;
    int input_device_id = -1;
  };
  // Applies the capture settings of that kind of the camera's entry to its
  // input device (a negative id: the device of the entry's name): a tracking
  // camera takes the eight values into its settings record and buffers 100
  // frames for the output and reconstruction settings of an asynchronous
  // run's settling view (none otherwise), another device takes its beacon
  // tracking and its threshold / 255. The latest requests
  // are kept in order of arrival (live settings come every frame, so the
  // oldest go).
  static constexpr std::size_t kept_view_settings_requests = 256;
  void apply_view_settings_to_device(int kind, const slac_preset_data* entry, int input_device_id);
  // One settings block written into that tracking camera (the same eight
  // values), which buffers 100 frames in an asynchronous state and keeps its
  // buffering otherwise; any other device, or no device, is left alone.
  void apply_input_settings(const slac_input_settings& settings, int input_device_id);
  std::vector<view_settings_request> get_view_settings_requests() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return view_settings_requests_;
  }

  // Where the reconstruction writes its model file.
  void set_models_folder(const std::string& folder) { models_folder_ = folder; }
  const std::string& get_models_folder() const { return models_folder_; }
  // The toolkit event the service dispatches, with the file's path, once it
  // has written a model file; -1 (or any id not above 0) dispatches nothing.
  void set_result_event_id(int id) { result_event_id_ = id; }
  int get_result_event_id() const { return result_event_id_; }

  // ---- Reconstruction and its model file (slac_reconstruction.cpp) ----
  // The current state's model name, else its scene state's name (or
  // "Recon") with ".obj"; empty without a current state.
  std::string get_reconstruction_file_name() const;
  // The points every output's set reconstructs, outputs by projector id,
  // each one's points by id.
  std::vector<math::vector<3, double>> reconstruct_model(const slac_correspondence_sets& sets,
                                                         const slac_device_interfaces& interfaces);
  // The points whose rays pass the state's ray tests: each device of the set
  // with a record and a size (width, height) observes its pixels' centres.
  std::map<std::uint64_t, math::vector<3, double>> triangulate_output(
      const slac_correspondence_set& set, const slac_device_interfaces& interfaces,
      const std::map<std::int32_t, std::array<std::int32_t, 2>>& sizes) const;
  // The end of a reconstruction: the points become the library's model of
  // the reconstruction file name (shown by a scene object), written as an
  // OBJ file in the models folder; the result event then carries the path,
  // which is returned (empty without a current state or a scene).
  std::string export_reconstruction(const slac_correspondence_sets& sets, const slac_device_interfaces& interfaces);
  // The main panel's reconstruction preview: the model in grey, lighter
  // where it faces the viewer. GL current.
  void draw_reconstruction();

  // The device the editor selected (a primitive id, -1 none): the service
  // shows its settings; while no run goes on, the preview follows the first
  // view of that camera (`focus_grid_index`, unchanged when none has it).
  void select_view_by_input(std::int32_t input_id);
  std::int32_t get_selected_device() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return selected_device_;
  }

  // ---- The editor's requests ----
  // Solves the cameras of the current scene state (those listed; all of them
  // for an empty list) from the beacons they track, after their input
  // settings and a wait of 800 ms, with one log line per camera. The lists
  // asked for are kept in order of arrival.
  void calibrate_cameras(const std::vector<std::int32_t>& camera_ids);
  std::vector<std::vector<std::int32_t>> get_camera_requests() const;
  // Starts a run of the current state: a non-empty list replaces its camera
  // entries, an empty one has them built from the current scene state. The
  // engine is busy until the run ends (see slac_run.h for the run itself).
  void start(const std::vector<slac_preset_data>& records);
  int get_start_count() const;
  // Told the ids of the primitives a run calibrated. A listener stays while
  // its handle lives.
  using completion_callback = std::function<void(const std::vector<std::int32_t>&)>;
  struct listener_record;
  class completion_handle {
   public:
    ~completion_handle();
    completion_handle(const completion_handle&) = delete;
    completion_handle& operator=(const completion_handle&) = delete;

   private:
    friend class structured_light_auto_calibration;
    completion_handle(std::shared_ptr<listener_record> record, std::uint64_t key)
        : record_(std::move(record)), key_(key) {}
    std::shared_ptr<listener_record> record_;
    std::uint64_t key_ = 0;
  };
  std::unique_ptr<completion_handle> add_completion_listener(completion_callback callback);
  std::size_t get_completion_listener_count() const;
  // Calls every listener with the ids (the end of a run).
  void notify_completion(const std::vector<std::int32_t>& primitive_ids);

  // ---- The displays the camera and projector views show ----
  // While the acquisition shows what a camera sees, the camera's view shows
  // it instead of the scene. The pattern state is set while the patterns of
  // a sequence are out; the pattern preview shows the current pattern
  // without running one. No engine runs here: each display is a flat grey
  // of the level given with it, filling the viewport.
  bool is_camera_display_on() const;
  void set_camera_display(bool on, float grey);
  void draw_camera_display() const;
  bool get_pattern_state() const;
  void set_pattern_state(bool on, float grey);
  // The pattern for the projector of that primitive id at its resolution:
  // during a run the current frame of the code on the current output and
  // black on the others; idle, the focus frame while the focus grid is
  // shown, otherwise the pattern state's grey.
  void draw_pattern(std::int32_t projector_id, int width, int height);
  // The code frame that projector shows, -1 when it shows none.
  std::int32_t get_shown_frame(std::int32_t projector_id) const;
  // The places that put the code frames before the cameras (a projector's
  // output window, the picture a simulated camera is handed): what
  // draw_pattern draws while a place is set counts for it, and once it is
  // out there (the window swapped, the picture handed over) the place says
  // so with put_out_pattern. A frame counts as shown once every place that
  // shows its projector put it out; draws with no place set (the 3D
  // editor's projector views) show no camera anything. Main thread.
  void set_pattern_place(const void* place);
  void put_out_pattern(const void* place);
  // Sets the place for a scope.
  class pattern_place_scope {
   public:
    pattern_place_scope(structured_light_auto_calibration& engine, const void* place) : engine_(engine) {
      engine_.set_pattern_place(place);
    }
    ~pattern_place_scope() { engine_.set_pattern_place(nullptr); }
    pattern_place_scope(const pattern_place_scope&) = delete;
    pattern_place_scope& operator=(const pattern_place_scope&) = delete;

   private:
    structured_light_auto_calibration& engine_;
  };
  // How long a code frame may wait for the camera's picture of it, and how
  // many times a picture that cannot be of it is taken again, before the
  // run gives up saying why.
  static constexpr std::int32_t frame_wait_limit_ms = 30000;
  static constexpr int picture_retake_limit = 5;
  struct pattern_request {
    std::int32_t projector_id = -1;
    int width = 0;
    int height = 0;
  };
  pattern_request get_last_pattern_request() const;
  bool is_pattern_preview_on() const;
  void set_pattern_preview(bool on, float grey);
  void draw_pattern_preview(int width, int height) const;

  // The scene registers itself when built and unregisters (null) when
  // destroyed; the real-time calibration and the runner get it too.
  // With it comes the id of its current scene state (-1 none), which new
  // states take.
  void set_scene_graph(sg::scene_graph* scene, std::function<std::int32_t()> current_scene_state_id = {}) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    scene_ = scene;
    current_scene_state_id_ = std::move(current_scene_state_id);
    real_time_.set_scene_graph(scene);
    runner_.set_scene_graph(scene);
  }
  sg::scene_graph* get_scene_graph() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return scene_;
  }
  // ---- Panels (slac_settings_panel.cpp, slac_main_panel.cpp, slac_views_table.cpp) ----
  // Item ids of both panels are the settings container's id plus an offset.
  // Builds the settings panel into the container (emptied first; null: the
  // container of the last build), then the main panel, hidden, and
  // refreshes both.
  void build_settings_panel(oglui::container* container, int width);
  // The container of the last build, null when the toolkit no longer has it.
  oglui::container* get_settings_panel() const;
  int get_panel_base_id() const;
  // Both panels from the engine (counted; the scene reader calls it after loading).
  void update_panels();
  // The events of both panels' items, by item id minus the panel base id;
  // true when the offset is one of the panels' own. A handled event ends
  // with the panels refreshed from the current state.
  bool on_panel_event(oglui::event& e);
  // The priors editor's row items (offsets 136-236): the row's string id
  // names the device whose view calibration takes the edit.
  bool on_priors_table_event(const std::vector<slac_scene_device>& views, const oglui::event& e);
  // The report viewer's events (slac_report_events.cpp): a header click of
  // its views table sorts the rows, a role entry gives the listed views the role.
  bool on_views_table_event(oglui::event& e);
  int get_panel_refresh_count() const;
  // The "SLAC" window, built on the first call and returned afterwards.
  oglui::widget* build_main_panel();
  void update_main_panel(bool force);
  void update_main_panel_layout();
  void update_views_table();
  // The outputs the views table lists: the first view's in reconstruction,
  // else every view's in order.
  std::vector<slac_output> get_output_entries() const;
  // Green below `low`, to yellow at `mid`, to red at `high` and above.
  static std::array<double, 4> error_color(double value, double low, double mid, double high);
  // The cameras and projectors of the current scene state, in its order.
  std::vector<slac_scene_device> get_preset_views();
  // Idle on the first step with live camera settings chosen.
  bool is_camera_settings_pending() const;
  bool is_show_map_debug() const;
  void set_show_map_debug(bool on);
  void set_show_focus_grid(bool on);
  bool is_show_focus_grid() const;
  void set_focus_grid_index(std::int32_t index);
  // One row per view of what the views table shows of each output.
  std::vector<std::vector<gl::texture_rectangle>> get_preview_textures() const;
  void refresh_preview_textures();
  int get_preview_refresh_count() const;

  // ---- The run (states 0 idle .. 7, see run_state) ----
  // Run states.
  enum run_state : int {
    idle_state = 0,
    camera_calibration_requested_state = 1,
    camera_calibration_state = 2,
    starting_state = 3,       // the input settings are being applied
    settling_state = 4,       // the view's camera took its output settings
    acquiring_state = 5,      // the frames of (view, output) are being taken
    reconstructing_state = 6,
    computing_state = 7,
  };
  // What the engine asks of the scene it calibrates (its scene states,
  // cameras and projectors, the editor's selection); the scene installs it
  // with itself and removes it (null) when it goes.
  void set_scene_link(slac_scene_link* link);
  // The engine's own sleep (the waits after starting a camera); tests give
  // one that moves their fake clock. An empty function restores the real one.
  void set_sleep(std::function<void(std::int32_t)> sleep);
  // Whether this GL can decode a camera's width x height pictures of a code,
  // and why not (structured_light_decode_fits); tests give one of a GL that
  // holds less. An empty function restores the real one.
  using decode_check = std::function<bool(int, int, const structured_light::binary_code&, std::string*)>;
  void set_decode_check(decode_check check);

  int get_state() const;
  // The view being processed, null without a state or outside its views;
  // the pointer holds until the views change.
  slac_preset_data* get_current_view();
  std::int32_t get_apply_calib_mode() const;
  void set_camera_delay(std::int32_t ms);
  void set_async_mode(bool on);
  void set_resolution(std::int32_t resolution);
  // Stores the mode in the current state and builds its views again (forced).
  void set_apply_calib_mode(std::int32_t mode);
  // Outputs of the current view while busy, else of the state's selected view.
  std::int32_t get_output_count() const;
  // The first used output after `index` (-1: the first), get_output_count() when none.
  std::int32_t get_next_output(std::int32_t index) const;
  std::int32_t get_frame_index() const;
  bool is_frames_ready() const;
  bool is_next_output_pending() const;
  bool is_preview_dirty() const;
  bool is_panel_dirty() const;
  std::int32_t get_focus_grid_index() const;
  std::int32_t get_preview_frame() const;
  void set_preview_frame(std::int32_t frame);
  // This server owns the cameras; the real-time calibration follows it.
  void set_local_mode(bool on);
  bool is_local_mode() const;
  // The frames the asynchronous acquisition collected, by input device.
  std::map<std::int32_t, std::vector<picture<3>>> get_async_frames() const;
  // The addressing of the stored frames of the current sequence.
  slac_frame_store get_frame_store() const;
  // Where the run's commands go (empty: nowhere) and the port they are sent
  // to and received on.
  void set_peer(const std::string& address, std::uint32_t port);
  // Times the decode of a finished (view, output) ran, and the last one.
  int get_decode_count() const;
  std::pair<std::int32_t, std::int32_t> get_last_decode() const;

  void stop();
  // "Reload Maps": every map of the current state decoded again from its
  // stored pictures; when a set of them is cut (a run that did not finish
  // wrote into it) a warning names it and nothing is decoded. Whether it
  // decoded.
  bool reload_maps();
  // Whether a set of stored pictures of the current state is cut (a run
  // that did not finish wrote into it); a warning then names it after
  // `outcome` (what the caller therefore did not do).
  bool refuse_cut_sets(const std::string& outcome);
  // Every view of the current state in order, then start (empty list);
  // reconstruction first takes its settings.
  void restart();
  // The main panel's start: the active camera shown, then start.
  void start_acquisition();
  void request_camera_calibration();
  // One step of the run's state machine (the caller holds nothing).
  void step();
  // The camera settings of that kind (1 input, 2 output, 3 reconstruction)
  // to every view's camera; in reconstruction through apply_input_settings.
  void apply_view_settings(std::int32_t kind);
  // Same (apply_view_settings_to_device) for every camera of that scene
  // state whose view in the current state takes part in the run
  // (is_entry_in_run), on the device the scene links to the camera.
  void apply_scene_preset_settings(std::int32_t kind, std::int32_t scene_preset_id);
  void advance_view();
  void start_sequence();
  // Why this GL cannot decode `view`'s camera pictures of the codes the run
  // shows its outputs, or nothing where it can (or the camera shows no
  // picture yet: the decode tells then).
  std::string undecodable_camera(const slac_preset& preset, const slac_preset_data& view) const;
  // Refuses the run (a WARNING and an outcome each) where a camera it
  // visits, or with `current_only` the current one, cannot be decoded.
  bool refuse_undecodable_cameras(bool current_only);
  void solve_output(slac_preset* preset, slac_preset_data* view, std::int32_t output_index);

  // ---- Computing the calibration (slac_compute.cpp) ----
  // "Compute Calibration" (or, with `reconstruct`, "Compute Reconstruction"):
  // a run still going stops first; a single-view state (apply_calib_mode
  // 1) has the runner solve what the past jobs kept; otherwise every camera
  // of the scene state is taken with every projector, the stored pictures
  // are decoded and their correspondences, thinned, are the problem the
  // runner solves (robustly). Nothing without a state.
  void compute_calibration(bool reconstruct);

  // ---- Views of the current state from the scene ----
  // One view per camera that has projectors below it, in the scene state's
  // order; `force` keeps views whose camera cannot be opened.
  void initialize_slac_preset(bool force);
  // Every camera of the scene state with every projector; only in mode 4.
  void initialize_reconstruction_slac_preset(bool force);
  // The code and the state's resolution follow an output of that size.
  void fit_code_to_projector(std::int32_t width, std::int32_t height);
  // `code` as fit_code_to_projector makes it for an output of that size.
  static structured_light::binary_code code_fitted_to(structured_light::binary_code code, std::int32_t width,
                                                      std::int32_t height);
  void enter_reconstruction_settings();
  void restore_settings();
  // The view's fields become the scene state's lasting record of its camera.
  void store_view_in_scene_preset(const slac_preset_data& view);

  // ---- Acquisition ----
  void acquire_frame();
  void acquire_reconstruction_frames();
  void acquire_async();
  // The frame store addresses (view, outputs[output_index]); null / -1 mean
  // the current view and output.
  // Also the frame count (the code's frames, white and black).
  void set_frame_sequence(const slac_preset_data* view = nullptr, const std::vector<slac_output>* outputs = nullptr,
                          std::int32_t output_index = -1);
  std::string get_frame_prefix(const slac_preset_data* view, const std::vector<slac_output>* outputs,
                               std::int32_t output_index) const;
  // The preview of a stored frame or a decoded map; GL current.
  bool update_preview();
  void draw_preview();

  // ---- Pattern display, decoding of stored acquisitions, correspondences ----
  // (slac_pattern_display.cpp, slac_decoding.cpp, slac_correspondences.cpp)
  // The colour of the code's stripes: channel 0 red, 1 green, 2 blue, other white.
  static std::array<float, 4> pattern_colour(std::int32_t channel, double intensity);
  void set_pattern_colour_channel(std::int32_t channel);
  // The focus frame over a width x height output (0: the state's resolution).
  void draw_focus_pattern(int width, int height);
  // While busy: black, and on the current output (projector id < 0: whatever
  // it is) the current frame of the code. GL current, main thread.
  void draw_acquisition_pattern(std::int32_t projector_id, int width, int height);
  // The stored pictures decoded by the state's pattern mode (the current
  // view's acquisition); empty without a state or a current view.
  slac_decode_result compute_total(const slac_frame_store& pictures);
  // The current view's current output's pixels (width, height) the code is
  // drawn over, as its entry holds them; 0 and 0 without one. The decodes'
  // bounds count these pixels.
  std::array<std::int32_t, 2> current_output_size();
  // compute_total of the current sequence into the current camera entry.
  void compute_and_store_total();
  // The current sequence decoded into the current view's decoded image and
  // grid samples of the current output.
  void decode_frames();
  // Decodes the stored sequences of a view and output (-1: every one) that
  // take part, a console line each; `clear` empties the views' results
  // first. Then the SLAC map and the preview; the preview's answer.
  bool decode(std::int32_t view_index, std::int32_t output_index, bool clear);
  // The correspondences of every used output, thinned, then the calibration
  // problem (or, reconstructing, kept for the model). Whether any was found.
  bool compute_correspondences(bool reconstruct);
  // The decoded map (or grid samples) of one view and output into a set.
  void extract_correspondences(std::int32_t projector_id, std::int32_t output_index, const slac_preset_data& view,
                               slac_correspondence_set& set);
  // Keeps at most `max_points` point ids, shared out between the ids seen by
  // one, two, ... devices; shuffles with the run's draws (random_draws.h).
  static void limit_correspondences(slac_correspondence_set& set, std::size_t max_points);
  // The problem of the sets' observations and device records; every camera
  // and projector of the state's scene state takes its priors' frame from
  // its reference.
  bundle_adjustment_problem build_calibration_problem(const slac_correspondence_sets& sets,
                                                      const slac_device_interfaces& interfaces, bool with_observations);
  // What the last compute_correspondences built, by projector id.
  slac_correspondence_sets get_correspondence_sets() const;
  bundle_adjustment_problem get_calibration_problem() const;


 private:
  // The run state both starts share: indices, flags and phase reset, the
  // state's views taken from `views` or made afresh; `caller` names the
  // operation in the warning when there is no current state.
  void begin_run(bool slave, std::vector<slac_preset_data> views, const std::string& caller);
  // The state at the current index, or null; callers hold the main mutex.
  slac_preset* current_state();
  const slac_preset* current_state() const;
  // The (width, height) of each camera or projector of a set that its pixel
  // indices count in: a camera's decoded picture once its correspondences
  // were extracted, else the device's resolution in the scene.
  std::map<std::int32_t, std::array<std::int32_t, 2>> pixel_index_sizes(const slac_correspondence_set& set) const;

  // Captures one camera picture into the view's frame and averages it into
  // its accumulator; whether the average of `frame_exposure` is complete.
  // Only a picture the camera took after `shown_us` (the frame came out;
  // microseconds of the monotonic clock) and after the last one it took is
  // used.
  bool capture_view_picture(slac_preset_data& view, std::int32_t& count, std::int32_t exposure,
                            gl::texture_rectangle& holder, double shown_us);
  // Whether the view's camera took that picture after the frame came out
  // and after the last picture it gave; if not, the wait's reason says so.
  bool is_new_picture(const slac_preset_data& view, std::int64_t taken_us, double shown_us);
  // Whether the view's camera has such a picture now.
  bool has_new_picture(const slac_preset_data& view, double shown_us);
  // ---- Matching the camera's pictures to the code frames ----
  // The current output's projector, -1 without one.
  std::int32_t current_output_projector() const;
  // When the current frame came out wherever its projector is shown here,
  // once the camera delay has passed since (microseconds of the monotonic
  // clock); minus infinity when no place of this program shows the
  // projector but the run's peers do; nothing while the camera cannot have
  // seen it yet.
  std::optional<double> current_frame_seen_after(std::int32_t delay_ms);
  // The wait for the current frame's picture starts when the frame, the
  // view or the output changes; past its limit the run is refused.
  void watch_frame_wait();
  void refuse_when_waited_too_long(std::int32_t delay_ms);
  // Whether the picture just taken for the current frame can be of it
  // (against the frame before); a picture that cannot is taken again, up
  // to the limit, after which the run is refused.
  bool accept_frame_picture(const slac_preset_data& view);
  // Ends the run: the current projector could not be calibrated because
  // its code frames' pictures could not be matched to them.
  void refuse_acquisition(const std::string& why);
  // Ends the run: the current projector could not be calibrated, for
  // `reason` (the report's line), `why` (its tooltip).
  void refuse_run(const std::string& reason, const std::string& why);
  // Stores a picture of the current sequence; the first one a run stores
  // in a set marks the set as cut. A mark or a picture that cannot be
  // written ends the run, saying so: false.
  bool store_run_frame(const picture<3>& frame, std::uint64_t index);
  // The run came to its end: the sets it stored are whole (their marks go
  // at the stop that follows).
  void finish_run_pictures() { run_finished_ = true; }
  // At a run's stop: a finished run takes its sets' marks away; then the
  // run's list of sets is emptied.
  void settle_run_pictures();
  // Opens a view's camera; whether the view is to be added.
  bool open_view_camera(const slac_preset_data& view, const std::string& camera_name, bool force,
                        bool reconstruction);
  std::vector<slac_output> outputs_of(const std::vector<slac_scene_device>& devices,
                                      const std::vector<slac_scene_entry>& entries,
                                      const std::vector<slac_output>& stored) const;
  void sleep_ms(std::int32_t ms);
  // The priors role of a camera's or projector's current view, -1 without one.
  std::int32_t role_of(std::int32_t device_id) const;
  bool is_reconstruction() const;

  signal<> change_signal_;
  structured_light::binary_code code_;
  std::int32_t colour_channel_ = 3;
  std::int32_t frame_count_ = 0;
  std::string map_path_;
  std::string projector_failure_;
  std::vector<std::string> projector_failure_advice_;
  int projector_correspondences_ = 0;
  int projector_used_ = 0;
  solve_judgement projector_judgement_;
  std::vector<projector_solve_outcome> run_outcomes_;
  mutable std::recursive_mutex sender_mutex_;
  socket::SOCKET_UDP_V3 sender_socket_{0};
  socket::SOCKET_UDP_V3 command_socket_{0};
  std::string peer_address_;
  std::uint32_t peer_port_ = network_port;
  int network_polls_ = 0;
  // Network slave: what the camera server sent last and when.
  void apply_slac_command(const slac_command& command);
  std::int32_t last_sent_ms_ = 0;
  bool position_sent_ = false;
  std::int32_t last_sent_view_ = -1;
  std::int32_t last_sent_output_ = -1;
  std::int32_t last_sent_frame_ = 0;
  // Asynchronous alignment: its two programs, loaded on first use (GL current).
  struct async_alignment_objects;
  std::shared_ptr<async_alignment_objects> async_alignment_;
  std::vector<slac_preset> presets_;
  int current_preset_index_ = -1;
  real_time_calibration real_time_;
  multi_view_runner runner_;
  timer exchange_timer_{10};
  std::string models_folder_;
  int result_event_id_ = -1;
  mutable std::recursive_mutex mutex_;
  sg::scene_graph* scene_ = nullptr;
  std::function<std::int32_t()> current_scene_state_id_;
  std::int32_t current_camera_index_ = -1;
  std::int32_t current_output_index_ = -1;
  std::int32_t phase_start_ms_ = 0;
  std::array<bool, 4> run_flags_{};
  std::function<std::int32_t()> clock_;
  int panel_refreshes_ = 0;
  int oglui_base_id_ = -1;
  int settings_width_ = 150;
  bool show_map_debug_ = false;
  std::vector<std::vector<gl::texture_rectangle>> preview_textures_;
  int preview_refreshes_ = 0;
  int last_table_display_mode_ = 0;
  std::int32_t selected_device_ = -1;
  bool busy_ = false;
  // The run.
  slac_scene_link* scene_link_ = nullptr;
  std::function<void(std::int32_t)> sleep_;
  decode_check decode_check_;
  // Set as a run starts: the check of every camera before its first frame is done.
  bool cameras_checked_ = false;
  // Keeps the decode's GL targets from one view's decode to the next while
  // a run goes; reset as it stops.
  std::optional<structured_light_decode_hold> decode_hold_;
  int state_ = idle_state;
  std::int32_t step_time_ms_ = 0;  // 0: the first step of this state is to come
  std::int32_t extra_delay_ms_ = 1;
  std::int32_t exposure_count_ = 0;
  std::int32_t frame_index_ = 0;
  std::int32_t preview_frame_ = 100000;
  std::int32_t saved_selection_ = -1;
  bool frames_ready_ = false;
  bool next_output_pending_ = false;
  bool preview_dirty_ = false;
  bool network_slave_ = false;
  bool local_mode_ = false;
  bool panel_dirty_ = false;
  std::int32_t focus_grid_index = 0;
  bool show_focus_grid = false;
  std::vector<std::int32_t> view_order_;
  std::map<std::int32_t, std::vector<picture<3>>> async_frames_;
  slac_frame_store frame_store_;
  slac_store_disk store_disk_ = slac_store_disk::platform_disk();
  // The sets (their prefixes) this run stored pictures in, and whether it
  // came to its end.
  std::set<std::string> run_sets_;
  bool run_finished_ = false;
  int decodes_ = 0;
  std::pair<std::int32_t, std::int32_t> last_decode_{-1, -1};
  // Pattern display, decoding and correspondences.
  static constexpr std::int32_t no_warning_yet = -1;
  std::int32_t resolution_warning_ms_ = no_warning_yet;
  slac_correspondence_sets correspondence_sets_;
  slac_device_interfaces device_interfaces_;
  // The picture size each camera's pixel indices were made with, by id.
  std::map<std::int32_t, std::array<std::int32_t, 2>> camera_picture_sizes_;
  bundle_adjustment_problem calibration_problem_;
  // The capture's GL objects, made on the first capture (GL current).
  struct capture_objects;
  std::shared_ptr<capture_objects> capture_;  // shared: its type is complete in one source only
  // The editor's requests and the run's listeners.
  std::vector<std::vector<std::int32_t>> camera_requests_;
  int starts_ = 0;
  std::shared_ptr<listener_record> listeners_;
  int updates_ = 0;
  int acquisition_steps_ = 0;
  std::vector<view_settings_request> view_settings_requests_;
  // The camera solve's report of duplicate beacon ids: when it last spoke,
  // and the dropped lights per second since.
  std::int32_t last_duplicate_report_ms_ = 0;
  bool duplicate_reported_ = false;
  std::unique_ptr<timing::rate_counter> duplicate_counter_;
  // Each display under its own mutex.
  mutable std::mutex camera_display_mutex_;
  bool camera_display_ = false;
  float camera_display_grey_ = 0.0f;
  mutable std::mutex pattern_mutex_;
  bool pattern_state_ = false;
  float pattern_grey_ = 0.0f;
  pattern_request last_pattern_;
  mutable std::mutex preview_mutex_;
  bool pattern_preview_ = false;
  float pattern_preview_grey_ = 0.0f;
  // Where and when the code frames came out; the place drawing now.
  slac_frame_showings showings_;
  const void* pattern_place_ = nullptr;
  // The frame whose picture the run waits for (view, output, frame), since
  // when, what it waits for, and how many pictures of it were refused.
  std::array<std::int32_t, 3> wait_key_{-1, -1, -1};
  std::int32_t wait_since_ms_ = 0;
  std::string wait_reason_;
  int picture_retakes_ = 0;
  // The picture taken for the frame before, for which (view, output,
  // frame), and when it was taken.
  picture<3> previous_picture_;
  std::array<std::int32_t, 3> previous_key_{-1, -1, -1};
  std::int32_t previous_taken_ms_ = 0;
  // The pictures kept for the last frames of the sequence, the newest last
  // (for a frame the checks doubt is taken again, with those after it), and
  // the frame from which the run last stepped back so (once a frame).
  std::deque<std::pair<std::int32_t, picture<3>>> kept_pictures_;
  std::int32_t stepped_back_from_ = -1;
  // What the camera's pictures of the current sequence showed so far.
  code_picture_checks picture_checks_;
  // Per (camera, output index) of the last sequence, its pictures kept that
  // showed no change from the frame before: a camera that resolves the code
  // and still shows that much delivers its pictures late.
  std::map<std::pair<std::int32_t, std::int32_t>, int> unchanged_pictures_;
};

}  // namespace oxel::calibration
