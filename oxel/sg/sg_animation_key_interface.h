#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "oxel/blending/blending_interface.h"
#include "oxel/blending/blending_parameters_data.h"
#include "oxel/calibration_tools/slac_data.h"
#include "oxel/gl/texture.h"
#include "oxel/math/vector.h"

namespace oxel::oglui {
class container;
class contextual_menu;
struct event;
}  // namespace oxel::oglui

namespace oxel::sg {

class scene_graph;
class primitive;
class projector_animation_key;
class led_processor;
class led_processor_animation_key;
class visibility_entry;

// One entry of a scene preset: the state key (and fixture preset) that the
// preset recalls for one primitive, with that state's blending parameters
// and structured-light settings.
class scene_animation_key_data {
 public:
  scene_animation_key_data(std::int32_t scene_graph_id, std::int32_t key_id, std::int32_t fixture_preset_id)
      : sg_id(scene_graph_id), primitive_animation_key_id(key_id), fix_preset_id(fixture_preset_id) {}
  // Equal saved fields (the run-time mask is not compared).
  bool operator==(const scene_animation_key_data& other) const {
    return sg_id == other.sg_id && primitive_animation_key_id == other.primitive_animation_key_id &&
           fix_preset_id == other.fix_preset_id && bpd == other.bpd && spd == other.spd;
  }

  // The <sakd> block.
  void write_xml(std::ostream& out) const;
  void read_xml(std::istream& in);

  std::int32_t sg_id = -1;
  std::int32_t primitive_animation_key_id = -1;
  std::int32_t fix_preset_id = -1;
  blending::blending_parameters_data bpd;
  gl::texture_rectangle mask;  // the projector's blending mask in this preset; never saved
  calibration::slac_preset_data spd;  // the device's structured-light settings in this preset
};

// One scene preset: a name, an id and at most one entry per primitive.
class scene_state_key {
 public:
  scene_state_key(std::string preset_name, std::int32_t preset_id) : name(std::move(preset_name)), id(preset_id) {}

  // The first entry for that primitive, or null.
  scene_animation_key_data* find_entry(std::int32_t primitive_id);
  calibration::slac_preset_data* find_slac_preset_data(std::int32_t primitive_id);
  // Appends a copy unless an entry for the same primitive exists.
  void add_entry(const scene_animation_key_data& entry);
  // Removes the first entry for that primitive.
  void remove_entry(std::int32_t primitive_id);
  const std::vector<scene_animation_key_data>& get_entries() const {
    compact();
    return entries;
  }
  // The list for editing: the index is rebuilt at the next lookup.
  std::vector<scene_animation_key_data>& get_entries() {
    compact();
    index_valid_ = false;
    return entries;
  }

  // The <ssk> block; the reader also takes the older <ssk_data_iter> entries.
  void write_xml(std::ostream& out) const;
  void read_xml(std::istream& in);

  std::string name;
  std::int32_t id = -1;

 private:
  // Drops the entries marked removed, keeping the order of the others.
  void compact() const;
  // The position of each primitive's first entry.
  void build_index() const;

  // Removed entries are only marked, and dropped together when the list is
  // next handed out or written: a scene's removal of many primitives then
  // does not shift the list once per primitive.
  mutable std::vector<scene_animation_key_data> entries;
  mutable std::vector<bool> removed_;  // empty while nothing is marked
  mutable std::size_t removed_count_ = 0;
  mutable std::unordered_map<std::int32_t, std::size_t> index_;
  mutable bool index_valid_ = false;
  mutable bool repeated_ids_ = false;  // some primitive has several entries
};

// The move of one primitive towards a recalled state: devices fade their
// level out, switch key while black and fade in; other primitives move
// their pose and opacity smoothly.
struct primitive_transition {
  std::int32_t primitive_id = -1;
  math::vector<3, double> start_translation{0.0, 0.0, 0.0};
  math::vector<3, double> start_scale{0.0, 0.0, 0.0};
  math::vector<3, double> start_rotation{0.0, 0.0, 0.0};
  double start_axis_angle = 0.0;
  double start_level = 0.0;
  math::vector<3, double> target_translation{0.0, 0.0, 0.0};
  math::vector<3, double> target_scale{0.0, 0.0, 0.0};
  math::vector<3, double> target_rotation{0.0, 0.0, 0.0};
  double target_axis_angle = 0.0;
  double target_level = 0.0;
  double start_time = 0.0;  // system milliseconds
  double duration_1 = 0.0;  // seconds: fade-out, or the opacity duration
  double duration_2 = 0.0;  // seconds: black
  double duration_3 = 0.0;  // seconds: fade-in
  std::int32_t target_key_id = -1;
  std::int32_t target_fix_preset_id = -1;
  bool switched = false;
};

// Cubic Hermite easing from a to b at x with the two tangents, clamped to 0..1.
double smooth_step(double a, double b, double x, double m0, double m1);

// The running transitions of the scene presets, stepped once per frame.
class preset_transition_runner {
 public:
  void set_scene_graph(scene_graph* sg) { sg_ = sg; }
  // Creates or restarts the primitive's transition towards the entry (or
  // its current key); durations in seconds.
  void start(primitive* p, const scene_animation_key_data* entry, double fade_out, double black, double fade_in);
  void update();
  // The device's switch to its target key and fixture preset.
  void switch_key(primitive& p, primitive_transition& t);
  // The last transition of that primitive, or null.
  primitive_transition* find(std::int32_t primitive_id);
  const std::vector<primitive_transition>& get_transitions() const { return transitions; }

 private:
  scene_graph* sg_ = nullptr;
  double last_update = -1.0;
  std::vector<primitive_transition> transitions;
};

// The scene presets, in display order, and the current one, with the
// projector fade durations of a recall, the running transitions and the
// blending part. It starts with one preset, "Scene Preset 0", current.
class sg_animation_key_interface {
 public:
  sg_animation_key_interface();

  // Adds a preset with the lowest free id (0 or more), a copy of the
  // current preset (or, without one, of every primitive of the scene); an
  // empty name becomes "Scene Preset " and the id. It becomes current.
  scene_state_key& add_scene_preset(const std::string& name);
  // A new preset (new id, made current) with the record's name and entries.
  scene_state_key& add_scene_preset_copy(const scene_state_key& record);
  // Removes the preset; a current one hands over to its successor (or the
  // previous one at the end); the list never stays empty.
  void remove_scene_preset(std::int32_t preset_id);
  // Empties the list; the caller then adds presets.
  void clear_scene_presets() { presets.clear(); }
  scene_state_key* find_scene_preset(std::int32_t preset_id);
  scene_state_key* get_current_scene_preset() { return find_scene_preset(cur); }
  // The preset at that position, or null.
  scene_state_key* get_scene_preset(int index);
  int get_scene_preset_count() const { return static_cast<int>(presets.size()); }
  // Adds to every preset an entry for the primitive and its current key.
  void register_primitive(std::int32_t primitive_id, std::int32_t current_key_id);
  void register_primitive(scene_state_key* preset, primitive* p);
  void register_primitives(scene_state_key* preset, const std::vector<primitive*>& list);
  void remove_primitive_from_presets(std::int32_t primitive_id);
  // Drops from every preset the entries of primitives not in the scene.
  void purge_missing_primitives();
  // The current preset's entries in the scene's list order (absent ones dropped).
  void sort_current_preset_entries();
  // The blending parameters of a projector: its current fixture data's,
  // else its entry's in the current preset; null otherwise.
  blending::blending_parameters_data* get_blending_parameters(std::int32_t primitive_id);
  // The primitives of the preset's entries that exist in the scene, in entry
  // order; empty for an unknown id.
  std::vector<primitive*> get_preset_primitives(std::int32_t preset_id);
  std::vector<primitive*> get_current_preset_primitives() { return get_preset_primitives(cur); }
  // The devices (projectors, cameras, moving lights, LED processors) of the preset.
  std::vector<primitive*> get_preset_devices(std::int32_t preset_id);
  std::vector<primitive*> get_current_preset_devices() { return get_preset_devices(cur); }
  calibration::slac_preset_data* get_current_slac_preset_data(std::int32_t primitive_id);
  // Hands the scene and the current preset to the blending computation;
  // with blending type 8 every projector's mask is then marked for update.
  void compute_blending_masks();
  // When a computation has finished (or, with blending type 7, after
  // computing) the projectors take the current preset's masks.
  void update_blending();
  void distribute_blending_masks();

  // ---- Recall ----
  // Moves every primitive of the preset to its stored state; cur follows.
  void apply_scene_preset(std::int32_t preset_id);
  // Starts the move of one primitive to the entry, or to its current key.
  void apply_preset_entry(primitive* p, const scene_animation_key_data* entry);
  // Stores the scene's current keys into the current preset (unless locked).
  void save_current_scene_preset();
  void save_scene_preset(scene_state_key* preset);
  // Steps the running transitions (the scene update calls it each frame).
  void update_transitions() { transitions.update(); }
  preset_transition_runner& get_transitions() { return transitions; }

  // ---- Panels: toolkit items numbered from ui_id_base ----
  // The Scene Presets list with its add button and lock toggle.
  oglui::container* create_panel();
  // The fade-out, black and fade-in sliders of a recall.
  oglui::container* create_preset_fade_panel(int width);
  // The blending options: enable, type, compute, and the "Options" box.
  oglui::container* create_blending_options_panel(int width);
  // "Blending" (offset 58): the blending parameters of the editor's projector.
  oglui::container* create_blending_panel();
  // "Compute Mask": a warning for each projector that gets no mask and why.
  void report_projectors_without_blend_surfaces();
  // The list's rows (relabelled while their count holds), the current
  // preset's row selected, and the lock toggle.
  void update_ui();
  void update_fade_sliders(oglui::container* panel);
  // Shows "Options" only below type 7 and "Compute Mask" except for type 7,
  // then sets the options' items from the options.
  void refresh_blending_options_panel(oglui::container* panel);
  // The projector blending widget shows the editor's projector's parameters
  // (hidden for another kind of device, disabled without parameters); its
  // items then carry that device's selection text.
  void refresh_blending_parameters_panel();
  // The editor's device: its calibration display in calibration mode, else
  // its selected model; null when none.
  primitive* get_editor_device();
  blending::blending_parameters_data* get_display_blending_parameters();
  // "Primitive Presets" (offset 42) holding the panel below with its title
  // bar hidden.
  oglui::container* create_primitive_presets_window();
  // "Properties" (offset 16): the state-key column of plain primitives (17)
  // and the devices' column (18) with their keys, references, fixture
  // presets, visibility, Art-Net, blending and LED quads.
  oglui::container* create_primitive_presets_panel();
  // Shows the page of the editor's device and fills its lists, sliders and
  // combos from it.
  void update_primitive_preset_panel();
  // The "Hide/Show" toggles: one per visibility entry, checked when it blocks;
  // only entries of fixture data (editable) on objects that are not blockers
  // themselves can be switched.
  void update_hide_show_toggles(const std::vector<visibility_entry>* entries, bool editable);
  // The LED page: output size and offsets, the coordinate mode and the quads.
  void update_led_processor_panel(led_processor& p, led_processor_animation_key& key);
  // Offsets 101 to 107 on an LED processor with an LED key.
  bool process_led_processor_event(primitive& p, oglui::event& e);
  // The "Add Preset..." dialog, built on first use, shown or hidden at the
  // pointer; its items carry the string id.
  void show_add_preset_dialog(bool show, const std::string& string_id);
  // The <selection> text the panels' items carry: the selected primitives
  // (the animation selection in calibration mode), else the editor's device.
  std::string get_panel_selection_text();
  // Offset 39: links the current view (or a new one) to the reference and
  // loads its points; offset 66: links the current view without them.
  void add_reference_view(primitive* p, std::int32_t reference_id);
  void set_view_reference(primitive* p, std::int32_t reference_id);
  // The Primitive Presets commands on the primitives the event's selection
  // text names; true when one applied.
  bool process_primitive_event(oglui::event& e);
  // Handles one event of these panels: preset commands (recall on choosing
  // a row), blending options, fades, and the projector blending items on
  // the primitives their selection text names. True when it acted.
  bool process_event(oglui::event& e);

  // ---- Calibration presets through the clipboard ----
  // The choices of the "Paste Calibration Options" box (the confirmation's integer value).
  static constexpr int paste_cancel = 0;
  static constexpr int paste_replace = 1;
  static constexpr int paste_merge = 2;
  // Copy on the device key list: the editor's device's current projector key
  // becomes a "calibration preset" record. False when nothing was copied.
  bool copy_calibration(const oglui::event& e);
  // Paste on a key list: when the clipboard holds a calibration preset, the
  // box asks whether to replace the key or merge the points.
  bool open_paste_calibration_box(const oglui::event& e);
  // The box's answer: applies the preset in its text to the editor's device.
  bool paste_calibration(const oglui::event& e);

  // The scene the presets belong to (set once by the scene).
  void set_scene_graph(scene_graph* sg);
  scene_graph* get_scene_graph() const { return sg_; }
  // The <spi> block.
  void write_xml(std::ostream& out) const;
  void read_xml(std::istream& in);

  blending::blending_interface& get_blending() { return blending_part; }

  std::string new_preset_name;
  double pfod = 0.0;  // fade-out of projectors at recall, seconds
  double pfid = 0.0;  // fade-in
  double pbd = 0.0;   // black between them
  std::int32_t ui_id_base = -1;
  std::int32_t editor_id_base = -1;
  // Id of the current preset; may name none.
  std::int32_t cur = -1;
  std::int32_t add_primitive_selection = -1;
  std::int32_t reference_primitive_id = -1;
  // The "Model Selection" choice of "Objects Visibility".
  std::int32_t visibility_primitive_id = -1;
  std::int32_t caci = 0;
  bool auto_save_locked = false;
  // The contextual menu of the preset rows, made by the first panel build.
  std::shared_ptr<oglui::contextual_menu> preset_menu;
  // The contextual menu of the fixture preset rows ("Reset Saved Pose").
  std::shared_ptr<oglui::contextual_menu> fixture_preset_menu;

 private:
  bool process_device_event(primitive& p, projector_animation_key& key, oglui::event& e, const std::string& user_data);
  // Pushes the "scene_preset_undo" action of the <spi> text written before a
  // preset command, unless the event is a slider step.
  void push_preset_undo(const std::string& before, const oglui::event& e);

  scene_graph* sg_ = nullptr;
  std::vector<scene_state_key> presets;
  preset_transition_runner transitions;
  blending::blending_interface blending_part;
};

// The string id of the preset panels' items: "<selection> " and each
// primitive id with a space, "</selection>\n", then the user data block.
std::string make_selection_string(const std::vector<std::int32_t>& ids, const std::string& user_data);
// The primitives named by such a text (absent ids skipped) and its user data.
std::vector<primitive*> parse_selection(scene_graph& scene, const std::string& text, std::string& user_data);

}  // namespace oxel::sg
