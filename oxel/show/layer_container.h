#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/show/container_keyframe.h"
#include "oxel/show/container_state.h"
#include "oxel/show/parameter_index.h"
#include "oxel/timing/time.h"

namespace oxel {
class auto_parameter;
}

namespace oxel::oglui {
class container;
struct event;
}

namespace oxel::show {

class layer;

// The sources of a Composer clip.
struct layer_parameters {
  int id = -1;
  int blend_mode = 0;
  double alpha = 1.0;
  bool operator==(const layer_parameters&) const = default;
};

struct composer {
  // Sources a saved composer may announce; a larger count is refused.
  static constexpr long long max_sources = 1024;
  // Sources the Clip Editor's page addresses: each of its per-source item
  // ranges holds this many ids. A saved composer may hold more.
  static constexpr int max_page_sources = 500;
  // The Clip Editor's id base, from which `apply_event` reads its item offsets; not saved.
  int ui_id_base = 0;
  double aux_value = 0.0;
  std::vector<std::uint64_t> source_handles;
  std::vector<layer_parameters> source_ids;
  int width = 1920;
  int height = 1080;
  int aux_int_a = 0;
  int aux_int_b = -1;
  int aux_int_c = -1;
  bool aux_flag = false;
  bool use_source_alpha = true;
  bool use_custom_resolution = false;
  // The layers the sources may name, resolved each frame by the
  // sub-sequence that renders the clip; not saved, not owned.
  std::vector<layer*> candidate_layers;

  // The first candidate layer with that id; null when none.
  layer* find_source_layer(int layer_id) const;
  // Draws the sources, in list order, into the bound target of w x h pixels:
  // each source layer's picture as its clip shows it, with the source's
  // blend mode and alpha unless `use_source_alpha`.
  void render(int w, int h) const;
  // An event of the Clip Editor's composer page (composer_events.cpp, with
  // the page): true when its item is a composer item and the change was
  // made; a source index past the list changes nothing and still counts.
  // "Add Source" is refused past `max_page_sources`. A value request of a
  // source's alpha gets the alpha in its real value.
  bool apply_event(oglui::event& e);
  // The Clip Editor's page content of the composer (composition_composer_pages.cpp):
  // "Add Source", the options and one row per source, whose layer combo
  // offers "no selection" and the candidates (the first `root_candidates`
  // prefixed "(Root) "). Updated in place while the source count, the
  // candidate count and "Use Source Alpha" are those of the last build and
  // the page holds its items; otherwise built anew. A source naming no
  // candidate shows "no selection" and keeps its layer.
  void update_oglui(oglui::container& page, int id_base, const std::vector<const layer*>& candidates,
                    int root_candidates);
  // What the page was last built for; not saved.
  bool page_built = false;
  int page_source_count = 0;
  int page_candidate_count = 0;
  bool page_use_source_alpha = false;
};

// The value of every fixed parameter at the current frame.
struct parameter_values {
  double position_x = 0.5;
  double position_y = 0.5;
  double size_x = 1.0;
  double size_y = 1.0;
  int blend_mode = 1;
  double alpha = 1.0;
  bool snap_to_source = true;
  bool play_mov = false;
  bool free_run = false;
  bool frame_accurate = true;
  bool frame_blending = false;
  bool rt_splitting = true;
  bool downscale_hq = true;
  int scaling_quality = 1;
  double volume = 0.0;
  double speed = 1.0;
  double value_16 = 0.0;
  double value_17 = 1.0;
  int play_mode = 0;
  double rotation_x = 0.0;
  double rotation_y = 0.0;
  double angle = 0.0;
  double color_r = 1.0;
  double color_g = 1.0;
  double color_b = 1.0;
  double translate_z = 0.0;
  double perspective = 0.0;
  double brightness = 0.0;
  double contrast = 1.0;
  double gamma = 1.0;
  double hue = 0.0;
  double saturation = 1.0;
  double spare = 0.0;
  double left = 0.0;
  double right = 1.0;
  double bottom = 0.0;
  double top = 1.0;
  double soft_edge = 0.0;
  double pan_x = 0.0;
  double pan_y = 0.0;
  bool resize = true;
  double center_x = 0.0;
  double center_y = 0.0;
};

// One clip of a timeline row: what plays, when, and its parameters with
// their keyframe tracks. Layers hold clips by shared pointer.
class layer_container {
 public:
  using keyframe_list = std::vector<std::unique_ptr<container_keyframe>>;

  // The default clip: the common parameters and one entry per exposed
  // colour-correction parameter.
  layer_container();
  // Deep copy: keyframes, state and parameter entries; the copy is marked changed.
  layer_container(const layer_container& other);
  layer_container& operator=(const layer_container& other);
  virtual ~layer_container();

  // Adds the default keyframe of every exposed colour-correction parameter
  // the clip lacks (id 10,000,000 + the parameter's id).
  void add_color_correction_keyframes();
  // Deletes the keyframes of the parameter's list (an empty list stays); for
  // id 19 every list goes and each of those parameters is marked changed.
  // Default keyframes stay.
  void clear_keyframes(std::int64_t parameter_id);
  // Deletes the selected keyframes of every list, keeping the order, and marks
  // their parameters changed; default keyframes stay.
  void delete_selected_keyframes();
  // The keyframe of the parameter at show time `at`: null without a default
  // keyframe; the keyframe exactly at `at` (the default keyframe at the
  // clip's start); null elsewhere in the start frame or before it; else a new
  // keyframe holding the value the curve had there, with handles that keep
  // its shape.
  container_keyframe* add_keyframe_at(const timing::time& at, std::int64_t parameter_id);
  // Adds the entry of a parameter; reported ("default_ck == 0") and refused
  // when it exists.
  parameter_entry* add_default_keyframe(std::int64_t parameter_id, const parameter_entry& source);
  // The default keyframe of an effect parameter of an FX Stack or Volumetric
  // FX clip, from the effect's parameter (name "fx_" + its name, its bounds
  // and default); null when the effect has no such parameter.
  parameter_entry* add_default_keyframe(std::int64_t parameter_id);
  // The default keyframe of auto parameter (id - 20,000,000) % 256 of module
  // (id - 20,000,000) / 256 of an FX Graph clip's graph; null when the graph,
  // the module or the parameter is missing.
  parameter_entry* add_graph_default_keyframe(std::int64_t parameter_id);
  // The default keyframes of a colour-correction auto parameter (one per
  // component, from `parameter_id` on), valued from the clip's correction
  // when it answers; the entries made, none for kinds without a number.
  std::vector<parameter_entry*> add_auto_parameter_default_keyframes(std::int64_t parameter_id,
                                                                     const auto_parameter& parameter);

  // Writes the value at show time `at` of every parameter into its target:
  // the clip's own values, its effect, its correction and its graph, in
  // ascending id order.
  void apply_keyframed_values(const timing::time& at);
  // The same for one parameter: an unanimated parameter takes its default
  // keyframe's value; otherwise the keyframe at `at`, else the value between
  // its neighbours. Switches and choices take the earlier keyframe's value,
  // so they change exactly at keyframes.
  void apply_keyframed_value(const parameter_entry& entry, const timing::time& at);
  // The same by id; nothing without a default keyframe.
  void apply_keyframed_value(std::int64_t parameter_id, const timing::time& at);

  // Whether the clip takes layer `layer_id` as a source, by its kind.
  bool uses_layer_as_source(int layer_id) const;
  // The default name of the clip's kind.
  std::string get_kind_name() const;
  // The display name: the clip's name, else its media name, else its kind's
  // default name (empty outside the known kinds).
  const std::string& get_name() const;
  // Whether the clip has no length of its own (a duration under one whole
  // frame, 0 included): it then runs on until something ends it.
  bool runs_on() const;

  // Writes a keyframe record (read from a saved clip) into the clip: the
  // keyframe at its time (`add_keyframe_at`; the default keyframe at time 0)
  // takes every field but its own locked flag and is marked changed. Null
  // when there is no such keyframe. A parameter of an effect kept as its
  // text gets its default keyframe as it is met.
  container_keyframe* set_keyframe(const container_keyframe& read);
  // After the kind changed: drops every parameter outside the common and
  // colour-correction ones and adds the default keyframes of the kind's own
  // parameters (for an effect stack, those of its effects).
  void rebuild_kind_parameters();
  // The same, by its maintenance name: after the kind or the effects changed.
  void rebuild_parameter_maps() { rebuild_kind_parameters(); }
  // Deletes the parameter's keyframes (its list stays, empty) and its entry.
  void clear_parameter_keyframes(std::int64_t parameter_id);
  // Marks the parameter (every parameter for 19) animated or not and its
  // entry changed; nothing for a parameter without a default keyframe.
  void set_keyframes_enabled(std::int64_t parameter_id, bool enabled);
  // Another kind (clip_media.cpp): the name and media name are cleared,
  // unlocked in and out points go to 0, the keyframes of every parameter but
  // the generic ones (0-5, 121-143, 145) go, and a kind other than Composer
  // drops the composer's sources. The same kind changes nothing.
  void set_kind(std::int32_t kind);
  // Puts the parameter's default keyframe at `value`, marked changed;
  // nothing without one (show_editor_utilities.cpp).
  void set_default_value(std::int64_t parameter_id, double value);
  // The default keyframe's value of the parameter; 0 without one.
  double get_default_value(std::int64_t parameter_id) const;
  // Adds a default keyframe for every parameter of every effect of the
  // clip's effect stack that lacks one (base id + parameter id).
  void add_stack_fx_keyframes();
  // Sets the clip's id and hands it to its state.
  void set_id(int clip_id);
  // Rewrites the clip's references to layers through `layer_ids` (old id ->
  // new id): its two source layers, its matte layer, its composer sources,
  // the layers of its graph input map and of its particle system's source
  // map. Every reference is rewritten whatever the clip's kind, so that a
  // renumbered sequence keeps them all. Ids not in the map stay.
  void remap_source_layers(const std::map<int, int>& layer_ids);

  // Keyframe order and selection (clip_slicing.cpp).
  // Orders the parameter's keyframes by time (creates the empty list).
  void sort_keyframes(std::int64_t parameter_id);
  // Deselects every default and listed keyframe and marks each changed.
  void clear_keyframe_selection();
  // After the clip's start moved by `shift` (not negative), moves the
  // keyframes of `parameter_id` (19: of every parameter) so that the
  // animation keeps its place in show time. With `later` (the start moved
  // earlier) every keyframe moves later by `shift`. Otherwise (the start
  // moved later) the keyframes before `shift`'s frame go, the others move
  // back by it, and the default keyframe takes the value the animation had
  // at the new start. Every keyframe touched, and the default one, is
  // marked changed.
  void shift_keyframes(std::int64_t parameter_id, bool later, const timing::time& shift);

  // Keyframe edits (clip_selection.cpp). Parameter id 19 stands for every
  // parameter where noted.
  // Moves the single selected keyframe of the current parameter to show
  // time `t`; a locked one stays.
  void set_selected_keyframe_time(const timing::time& t);
  // The value of the parameter's keyframe at show time `t` (added first with
  // `create`); false when there is none or the parameter has no default keyframe.
  bool set_keyframe_value(std::int64_t parameter_id, bool create, const timing::time& t, double value);
  // The value offset of the keyframe's incoming (outgoing) handle becomes
  // `value` minus its value; with interpolation type 1 the other handle mirrors it.
  void set_keyframe_ease_in(std::int64_t parameter_id, bool create, const timing::time& t, double value);
  void set_keyframe_ease_out(std::int64_t parameter_id, bool create, const timing::time& t, double value);
  // The parameter's (or every parameter's for 19) changed marks.
  void set_keyframes_changed(std::int64_t parameter_id, bool value);
  // Shown or hidden in the editors; hiding deselects its keyframes.
  void set_keyframes_visible(std::int64_t parameter_id, bool value);

  // Keyframe search. Keyframes are returned as pointers into the clip (null
  // when none), valid until its keyframes change. Parameter id 19 stands for
  // every parameter. Asking for a parameter without a list adds an empty one.
  container_keyframe* find_default_keyframe(std::int64_t parameter_id);
  parameter_entry* find_parameter_state(std::int64_t parameter_id);
  bool has_default_keyframe(std::int64_t parameter_id) const;
  bool is_keyframes_enabled(std::int64_t parameter_id) const;
  bool is_keyframes_visible(std::int64_t parameter_id) const;
  // The animated parameters, ascending.
  std::vector<std::int64_t> get_enabled_keyframe_parameters() const;
  // The default keyframe (when there is one), then the list; for id 19 the
  // same for every list in ascending parameter id.
  std::vector<container_keyframe*> get_keyframes(std::int64_t parameter_id);
  // The keyframe exactly at show time `t`: the default keyframe at the clip
  // start, else the one of the list at t; null outside the clip.
  container_keyframe* find_keyframe_at(const timing::time& t, std::int64_t parameter_id);
  // The last keyframe strictly before `t` (null at or before the clip start);
  // with `only_shown` a hidden or still parameter gives its default keyframe.
  // For id 19 the nearest of every parameter in frames, ties to the lowest id.
  container_keyframe* find_previous_keyframe(const timing::time& t, std::int64_t parameter_id, bool only_shown);
  // The first keyframe strictly after `t`; before the clip its default
  // keyframe; with `only_shown` a hidden or still parameter gives null.
  container_keyframe* find_next_keyframe(const timing::time& t, std::int64_t parameter_id, bool only_shown);
  // The keyframe at `t`, else the nearer in frames of the previous and the
  // next one (ties to the previous).
  container_keyframe* find_nearest_keyframe(const timing::time& t, std::int64_t parameter_id);
  // The parameter's value at show time `t` from its keyframes, the default
  // keyframe included: eased when either neighbour is eased, else linear.
  // False (value untouched) when there is no keyframe at all.
  bool get_keyframed_value(const timing::time& t, std::int64_t parameter_id, double& value);
  // The selected default keyframes, then the selected listed ones, both by
  // ascending parameter id.
  std::vector<container_keyframe*> get_selected_keyframes();
  // The only selected keyframe when it belongs to `current_parameter`.
  container_keyframe* get_single_selected_keyframe();

  composer composer_;
  timing::time start;
  timing::time duration;
  std::string name;
  bool selected = false;
  int id = -1;
  // Entries and lists may be edited directly; the maps count the entries
  // added and removed, so the update's index of them stays right.
  change_counted_map<std::int64_t, parameter_entry> default_keyframes;
  change_counted_map<std::int64_t, keyframe_list> keyframe_lists;
  std::int64_t current_parameter = all_parameters_id;
  container_state state;
  parameter_values values;
  bool changed = false;
  // The clip's fade level for the frame being drawn (0 to 1), written by the
  // layer's fade update.
  double fade_level = 1.0;

 private:
  // The parameters with their lists, for apply_keyframed_values.
  parameter_index parameter_index_;

  // Stores a value into the target of the parameter: `v` the curve's value,
  // `e` the earlier keyframe's value for stepped targets.
  void store_keyframed_value(std::int64_t parameter_id, double v, double e);
  // One parameter's value at `relative` (time from the clip's start) from its
  // keyframes `track` (null when it has none), at a rounded frame rate;
  // `frames` is curve_frames of `relative`, the same for every parameter.
  void apply_keyframed_value(const parameter_entry& entry, const keyframe_list* track, const timing::time& relative,
                             std::int64_t rounded_rate, double frames);
};

// Value between keyframes `p` and `n` at time `t` relative to the clip start,
// on a straight line over frames (hundredths of a frame between frames); equal
// keyframe times give the value of p.
double interpolate_linear(const container_keyframe& p, const container_keyframe& n, const timing::time& t);
// The same along a cubic Bezier curve whose inner control points sit at one
// and two thirds of the interval, at the heights the keyframes' ease handles
// give (the straight slope for a handle pointing the wrong way).
double interpolate_eased(const container_keyframe& p, const container_keyframe& n, const timing::time& t);
// Both at a rounded frame rate fetched once (get_frame_rate_milli_rounded).
double interpolate_linear(const container_keyframe& p, const container_keyframe& n, const timing::time& t,
                          std::int64_t rounded_rate);
double interpolate_eased(const container_keyframe& p, const container_keyframe& n, const timing::time& t,
                         std::int64_t rounded_rate);
// The value between two keyframes around `relative` (time from the clip's
// start), eased when either is: the one keyframe's value when the other is
// missing; false when both are.
bool value_between(const container_keyframe* previous, const container_keyframe* next, const timing::time& relative,
                   double& value);
bool value_between(const container_keyframe* previous, const container_keyframe* next, const timing::time& relative,
                   double& value, std::int64_t rounded_rate);

// Where a clip runs on its layer, the one rule the Timeline's block, the
// Clip Editor and playback share. A clip with a length of its own runs from
// its start to its own end, cut short where the next clip of its layer
// starts (the later clip wins); one without (`runs_on`) runs up to the next
// clip's start or, last on its layer, to the layer's end.
struct clip_span {
  timing::time start;
  // The end the clip's length gives it: its own end, or where a clip that
  // runs on runs to (never before its start). The Clip Editor's Out.
  timing::time out;
  // Where it stops running: `out`, cut short by the next clip's start.
  timing::time end;
  // The next clip's start, or the layer's end for the last clip.
  timing::time cut;
  bool runs_on = false;
  // The Clip Editor's Dur.
  timing::time length() const { return out - start; }
};

// The span of `clip` followed on its layer by `next` (none for the last
// clip) on a layer ending at `layer_end`.
clip_span get_clip_span(const layer_container& clip, const layer_container* next, const timing::time& layer_end);

}  // namespace oxel::show
