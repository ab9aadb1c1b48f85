#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "oxel/math/quad.h"
#include "oxel/notifier.h"
#include "oxel/calibration_tools/slac_scene_link.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/sg_ui.h"

namespace oxel::calibration {
class real_time_scene_link;
}  // namespace oxel::calibration

namespace oxel::sg {
class label_series;
}  // namespace oxel::sg

namespace oxel::sg {

// Moves the listed primitives of the root's tree (one whose ancestor is
// listed goes with it) next to the target, in list order: first children
// of it, or its siblings after or before it. Nothing moves, and false, when
// the target is not in the tree or lies below a listed primitive.
bool move_primitives(primitive* root, const std::vector<std::int32_t>& ids, std::int32_t target_id, bool after,
                     bool as_child);

// The 3D scene: one tree of primitives under an embedded root (id 0), and
// the objects that live and die with it: the editor, the renderer, two
// manipulators, the scene presets and the stage-automation receiver. It is
// the notification sender "SCENE_GRAPH". Ids are handed out from a counter
// and never twice while the program runs.
class scene_graph : public notifier {
 public:
  scene_graph();
  ~scene_graph() override;
  scene_graph(const scene_graph&) = delete;
  scene_graph& operator=(const scene_graph&) = delete;

  // ---- Creation and the tree ----
  // A new detached primitive of that type id (id -1, no parent); null and an
  // ERROR for an unknown type.
  std::shared_ptr<primitive> create_primitive(std::int32_t type, const std::string& name);
  // The kind's display name to a type id; any other name makes a 3D object
  // of that model name.
  std::shared_ptr<primitive> create_primitive_by_name(const std::string& name);
  // Adds a new primitive under the parent (null: the root, and the rest of
  // the scene is deselected); a model with sub-models becomes a hierarchy.
  primitive* add_primitive(const std::string& name, primitive* parent);
  // Inserts a subtree built outside the scene: descendants take ids first.
  void add_primitive_tree(const std::shared_ptr<primitive>& subtree, bool deselect);
  void add_primitives(const std::vector<std::shared_ptr<primitive>>& list);
  // A detached copy of the source of its own kind (no parent, no children,
  // nothing shared, the source's id and label); null without a source and,
  // with a WARNING, for the kinds that are never copied (automation,
  // tracking, particle systems).
  std::shared_ptr<primitive> create_primitive(const primitive* source);
  // A copy of the source with the next id, the next free label of its
  // series, new automation record ids and an entry in every preset (the
  // source's blending and structured-light settings where it has one);
  // placed as the first child of `parent_id` or, for -1, right after its
  // source. Null when the source is gone or cannot be copied.
  primitive* duplicate_primitive(std::int32_t source_id, std::int32_t parent_id);
  // The same within a batch of copies that share one record of the labels taken.
  primitive* duplicate_primitive(std::int32_t source_id, std::int32_t parent_id, label_series& labels);
  // `count` such copies of the source, appended in order as its own last
  // children (a projector array); the presets learn them in one pass each.
  // Returns the copies' ids; none when the source is gone or cannot be copied.
  std::vector<std::int32_t> duplicate_as_children(std::int32_t source_id, long long count, label_series& labels);
  // A new projector named "Projector", or null.
  primitive* create_projector();
  void remove_primitive(std::int32_t id);
  // Removes every selected primitive with its subtree, after dropping them
  // and their descendants from every preset and visibility list.
  void remove_selected_primitives();
  // Removes every primitive; the id counter stays.
  void clear();
  void remove_from_visibility_lists(const std::vector<std::int32_t>& ids);
  // Deselects every primitive of the scene; when nothing was selected since
  // the last call but what the scene selected itself, only those.
  void deselect_all();
  int clear_animation_selection();
  void add_surfaces_to_current_views(const std::vector<std::int32_t>& ids);
  // The views of every projector, camera and moving light calibrated against
  // the primitive take its base matrix as their reference pose and, in point
  // mode, are computed again. Null does nothing.
  void rebase_view_calibrations(primitive* p);
  // Rebases the views against a primitive whose base matrix changed (it
  // moved or was frozen) since the last call; the scene update runs it every
  // frame. A reference first seen keeps the views as they were read.
  void rebase_moved_view_references();

  // ---- Queries ----
  primitive* get_primitive(std::int32_t id);
  // The 3D object (type 0 family) with that id, or null.
  object* get_object_primitive(std::int32_t id);
  // The cached flattened list of the primitives, pre-order.
  std::vector<primitive*> get_primitive_list();
  // The primitives of the ids, in the order of the ids; absent ids skipped.
  std::vector<primitive*> get_primitives(const std::vector<std::int32_t>& ids);
  // The library model named as the primitive's model, or null.
  mesh_model* get_primitive_model(std::int32_t id);
  // World matrix (identity when absent), translation and scale (zero when absent).
  matrix4 get_primitive_transform(std::int32_t id);
  vector3 get_primitive_translation(std::int32_t id);
  vector3 get_primitive_scale(std::int32_t id);
  // The 3D object's coverage quad; an empty quad that is not valid otherwise.
  math::quad get_object_coverage(std::int32_t id);
  // The element at that position of the flattened list, or null.
  primitive* get_primitive_at(int index);
  std::vector<std::int32_t> get_primitive_ids();
  std::vector<std::string> get_primitive_labels();
  // Primitives whose model name equals the name exactly.
  std::vector<primitive*> get_primitives_by_model_name(const std::string& name);
  bool has_primitives_with_model_name(const std::string& name);
  // Projectors, plus cameras and moving lights unless excluded, in tree order.
  std::vector<primitive*> get_projection_primitives(bool exclude_cameras = true, bool exclude_moving_lights = true);
  std::vector<primitive*> get_camera_primitives();
  std::vector<primitive*> get_object_primitives();
  std::vector<primitive*> get_led_processor_primitives();
  // The primitives answering that type id (8: particle systems), in list order.
  std::vector<primitive*> get_primitives_of_type(std::int32_t type);
  // 3D objects that are not decorative, and Morvane primitives.
  std::vector<std::int32_t> get_surface_ids();
  std::vector<std::int32_t> get_splitting_object_ids();
  std::vector<std::string> get_splitting_object_labels();
  std::vector<primitive*> get_selected_primitives();
  std::vector<std::int32_t> get_selected_primitive_ids();
  // The selected primitive when exactly one is selected, else null.
  primitive* get_selected_primitive();
  std::vector<primitive*> get_animation_selection();
  // Moving lights of the light channel (-1: any); with only_lit, those whose
  // intensity and one colour component are above 0.
  std::vector<primitive*> get_moving_lights(int channel, bool only_lit);
  // The projectors and LED processors through which the primitive is seen.
  std::vector<primitive*> get_displays_showing(const primitive* shown);
  // The ids a projector or LED processor shows; objects that follow their
  // parent bring the parent's id.
  std::vector<std::int32_t> get_visible_primitive_ids(std::int32_t id);
  std::vector<primitive*> get_root_children();
  // The primitives of the virtual-camera family: ids and labels in list order.
  std::vector<int> get_virtual_camera_ids();
  std::vector<std::string> get_virtual_camera_labels();
  // Every other primitive but the LED processors (what effects place
  // pictures on): ids and labels in list order.
  std::vector<int> get_geometry_primitive_ids();
  std::vector<std::string> get_geometry_primitive_labels();
  primitive* get_automation_primitive();
  // The objects the show renders sub-sequences for: the 3D objects (exact
  // type 0), in list order; their display mode decides what they show.
  std::vector<int> get_screen_object_ids();
  // The light channels of the moving lights, which lighting surfaces render for.
  std::set<int> get_output_ids();
  null_primitive& get_root() { return root_primitive_; }

  // ---- Frame ----
  // Raised by mark_for_update, lowered by update.
  void mark_for_update() { update_needed_ = true; }
  // One frame: preset transitions, opacity fades, stage automation, the
  // dirty notification after a tree change, and the coverage when flagged.
  void update();
  // Moves the primitive as its active automation records and the axes say.
  static void apply_automation(primitive& p, const std::map<std::int32_t, automation_axis>& axes,
                               int extrapolation, double latency_ms);
  bool needs_update() const { return update_needed_; }
  void set_coverage_dirty() { coverage_dirty_ = true; }
  // The projectors that take part in the coverage, by id; the application
  // replaces the map as a whole.
  void set_active_projectors(std::map<int, bool> projectors) { active_projectors_ = std::move(projectors); }
  const std::map<int, bool>& get_active_projectors() const { return active_projectors_; }
  bool is_coverage_dirty() const { return coverage_dirty_; }
  // A scene effect draws the primitive this frame.
  void mark_primitive(int primitive_id) { fx_primitives_[primitive_id] = true; }
  // The show is asked to render the layers that feed the object this frame.
  void request_render(int primitive_id) { fx_primitives_[primitive_id] = true; }
  // Hands the marked ids over and empties the set.
  std::vector<int> take_fx_primitives();

  // ---- Drawing ----
  // Draws the primitive of that id (nothing for an unknown id) in the
  // colour, as a wireframe of that line width when asked, with its
  // vertices as points on top when asked; the GL states it touches are
  // kept and restored.
  void render_primitive(std::int32_t id, bool draw_vertices, bool wireframe, int unused, bool use_display_list,
                        bool world_transform, bool texture_transfer, bool transparency,
                        const std::array<double, 4>& color, double line_width);

  // ---- The <sg> section ----
  // Why a section was not read whole; the read keeps what it could read and
  // says so in one log line.
  enum class read_error { none, cut_short, mismatched_tag, legacy_count };
  std::ostream& write_xml(std::ostream& out);
  // Reads the section when one starts here (otherwise nothing changes and
  // the stream stays where it was).
  read_error read_xml(std::istream& in);

  std::int32_t get_next_primitive_id() const { return next_primitive_id_; }
  // The last read section held the presets' block.
  bool has_read_presets() const { return presets_read_; }
  sg_animation_key_interface& get_scene_presets() { return sg_animation_key_interface_; }
  // What the auto-calibration reads of this scene.
  calibration::slac_scene_link* get_slac_link() { return slac_link_.get(); }
  // Makes this the scene the auto-calibration calibrates (done when built).
  void attach_auto_calibration();
  automation& get_automation() { return automation_; }
  const std::array<double, 3>& get_world_size() const { return world_size_; }
  void set_world_size(const std::array<double, 3>& size) { world_size_ = size; }

 private:
  null_primitive root_primitive_;

 public:
  sg_ui sg_ui_;
  sg_renderer sg_renderer_;
  object_manipulator primary_manipulator_;
  object_manipulator secondary_manipulator_;

 private:
  sg_animation_key_interface sg_animation_key_interface_;
  automation automation_;
  // What the auto-calibration reads of this scene (installed with it).
  std::unique_ptr<calibration::slac_scene_link> slac_link_;
  // What the real-time calibration reads of it and the poses it applies.
  std::unique_ptr<calibration::real_time_scene_link> real_time_link_;

 public:
  std::map<int, bool> active_projectors_;
  // The viewport of the view the pointer last dragged the gizmo in.
  std::int32_t stored_pointer_viewport[4] = {0, 0, 0, 0};
  // The base matrix of each view reference primitive at the last rebase check.
  std::map<std::int32_t, matrix4> reference_bases_;
  std::map<int, bool> fx_primitives_;

 private:
  void register_in_presets(primitive& p);
  // A detached copy with the next id, the next label of its series and new
  // automation record ids; not in the tree and unknown to the presets.
  std::shared_ptr<primitive> make_copy(const primitive& source, label_series& labels);
  // Gives every preset an entry for each copy of the source.
  void register_copies(std::int32_t source_id, const std::vector<primitive*>& copies);
  struct read_faults;
  void read_legacy_list(std::istream& in, read_faults& faults);
  void keep_unknown(std::istream& in, const std::string& token, std::streampos token_start);
  primitive* add_made(const std::shared_ptr<primitive>& made, primitive* parent);
  // Selects a primitive the scene adds, keeping it in known_selected_ while
  // that list still holds every selected primitive.
  void select_added(const std::shared_ptr<primitive>& p);
  // The projectors, cameras and moving lights of the tree in list order,
  // listed again only after a change of the tree the scene did not make.
  const std::vector<primitive*>& listed_devices();
  // Removes a primitive (with its subtree) of the tree; the device list
  // stays current.
  void remove_listed(primitive& found);

  std::array<double, 3> world_size_{20.0, 20.0, 20.0};
  bool coverage_dirty_ = true;
  std::int32_t next_primitive_id_ = 1;
  bool update_needed_ = false;
  std::int32_t legacy_size_ = 0;  // <sg_size> of an older file
  // The texts of a read <sg> section that the scene does not know, each from
  // a token it does not know up to the next block it knows, written back
  // unchanged before its closing tag.
  std::vector<std::string> unknown_blocks_;
  bool presets_read_ = false;
  // The primitives the scene selected since it last deselected all, current
  // while the program-wide raise count is selection_known_at_.
  std::vector<std::weak_ptr<primitive>> known_selected_;
  std::uint64_t selection_known_at_ = ~std::uint64_t{0};
  // The root's change count then: a primitive brought in otherwise may be selected.
  std::uint64_t selection_tree_at_ = ~std::uint64_t{0};
  // listed_devices(), current while the root's change count is devices_listed_at_.
  std::vector<primitive*> devices_;
  std::uint64_t devices_listed_at_ = ~std::uint64_t{0};
};

}  // namespace oxel::sg
