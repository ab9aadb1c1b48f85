#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/show/kept_item.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/clock/time_engine.h"

namespace oxel::sg {
class scene_graph;
}

namespace oxel::show {

class show_data;
class sequence_proxy;
class sequence;

// True when both clips are in the sequence and `a` starts before `b`.
bool compare_container_start(const sequence& seq, int a, int b);

// One sequence of the show: a sub-sequence per screen of the 3D scene and
// the output resolution of each screen.
class sequence {
 public:
  sequence(const std::string& name, int id, show_data* data, sg::scene_graph* sg, bool is_compo);
  // A duplicate of `source` (a new sequence with the root screen for none):
  // new sub-sequences, layers and clips with new ids; links between its
  // sub-sequences and the clips' layer references follow the copies.
  sequence(const std::string& name, int id, show_data* data, sg::scene_graph* sg, const sequence* source);
  virtual ~sequence();
  // Gives every sub-sequence, layer and clip a fresh id from the show's
  // counters; links between sub-sequences, clips' layer sources and the
  // current layers follow the new ids (a sequence read from a file).
  void renew_ids();
  sequence(const sequence&) = delete;
  sequence& operator=(const sequence&) = delete;

  // Jump targets merged over the sub-sequences (show_navigation.cpp): the
  // nearest target other than `t`, 0 when there is none.
  timing::time get_next_edge(const timing::time& t, bool starts_only, bool selected_only) const;
  timing::time get_previous_edge(const timing::time& t, bool starts_only, bool selected_only) const;
  timing::time get_next_keyframe_time(const timing::time& t, bool selected_only) const;
  timing::time get_previous_keyframe_time(const timing::time& t, bool selected_only) const;
  // Trims the selected clips of every sub-sequence (`sub_sequence::trim_selected_clips`).
  void trim_selected_clips(std::int64_t frames, int edge);
  // Inserts `amount` at `at` on the screen `screen_id` (-100: every screen):
  // clips (but master clips) starting at or after `at` move, those spanning
  // it grow; with `with_regions` the root's regions too. The amount is cut
  // so that nothing ends past the duration, and the cut amount is written back.
  void insert_time(const timing::time& at, timing::time& amount, int screen_id, bool with_regions);

  // Clip edits of the timeline (clip_edits.cpp); none records undo or
  // refreshes anything. The sub-sequence holding the layer adds the clip
  // (`sub_sequence::add_container` / `add_container_copy`).
  std::shared_ptr<layer_container> add_container(int layer_id, const timing::time& start, int kind);
  std::shared_ptr<layer_container> add_container_copy(int layer_id, const layer_container& clip);
  // The set-point edits of every sub-sequence in order.
  void set_selected_in_point(const timing::time& t);
  void set_selected_fade_in_point(const timing::time& t);
  void set_selected_out_point(const timing::time& t);
  void set_selected_fade_out_point(const timing::time& t);
  void duplicate_selected_containers();
  // Every selected clip (but master clips) leaves its layer; master layers keep their clip.
  void remove_selected_containers();
  // A drag of the selected clips by `frames`, the row grabbed on layer
  // `grabbed_layer_id` dropped on layer `target_layer_id`: the clips keep
  // their distances in rows from the grabbed one, never land on a first
  // row, and the target screen grows rows as needed. With `copy` copies
  // (new ids, selected) go there; with `adjust_sources` the clips that took
  // a moved clip's layer as a source follow it to its new layer.
  void move_selected_containers(double frames, int grabbed_layer_id, int target_layer_id, bool copy,
                                bool adjust_sources);
  // The other clips of the sequence that overlap `clip` in time and take
  // its layer as a source; empty for a clip on no layer.
  std::vector<std::shared_ptr<layer_container>> get_source_users(const std::shared_ptr<layer_container>& clip) const;
  // A time region [start, end) moved by `shift` frames takes its clips
  // along (time_region_edits.cpp): every selected clip but master clips,
  // on every screen, that starts at or after `start` and before `end`
  // moves by `shift` frames; each layer holding one keeps its clips in order.
  void move_containers_in_range(std::int64_t shift, const timing::time& start, const timing::time& end);
  // Push: `insert_time` (below) under the timeline's name for it.
  void push_containers(const timing::time& ref, timing::time& offset, int screen_id, bool move_regions) {
    insert_time(ref, offset, screen_id, move_regions);
  }
  // Agglutinate: closes a gap of `offset` at `ref` on the screen `screen_id`
  // (-100: every screen): clips (but master clips) starting at or after
  // `ref` move earlier, those spanning it get shorter; with `move_regions`
  // the root's regions too. The offset is first cut so that no start goes
  // below 0 and every shortened clip or region keeps at least one frame;
  // the cut offset is written back.
  void agglutinate_containers(const timing::time& ref, timing::time& offset, int screen_id, bool move_regions);

  // Clip edits on every sub-sequence in order (clip_slicing.cpp).
  void slice_selected_containers(const timing::time& t, bool on_new_layers);
  void trim_selected_containers_in(const timing::time& t);
  void trim_selected_containers_out(const timing::time& t);
  void clear_container_selection();

  // Selection (clip_selection.cpp). Master clips (kind 14) are never part of
  // a selection of several clips.
  // Every clip but master clips on every unlocked layer (Media clips only).
  void select_all_containers();
  void select_all_media_containers();
  // Every clip but master clips, on any layer, starting in [a, b).
  void select_containers_in_range(const timing::time& a, const timing::time& b);
  void select_next_container(const timing::time& t);
  void select_previous_container(const timing::time& t);
  // Selects the clips (`toggle`: flips each, keeping the rest).
  void select_containers(const std::vector<int>& container_ids, bool toggle);
  // Selects the clip alone and moves its sub-sequence's clock to its start.
  void select_container_and_seek(int container_id);

  // Layer moves on the timeline's rows (layer_moving.cpp): the layer of row
  // `from` goes to row `to` (moved, or copied with its I/O mappings); a
  // master row moves its whole sub-sequence. Out of range: nothing.
  void move_layer(int from, int to, bool copy);
  // Makes the layer current: its sub-sequence's current layer and screen,
  // every other sub-sequence without a current layer.
  void set_current_layer(int layer_id);
  // Each sub-sequence's current layer, as (sub-sequence id, layer id), in order.
  std::vector<std::pair<int, int>> get_current_layer_ids() const;
  // Brings back the state set_current_layer leaves after a sub-sequence
  // changed its own current layer (a layer added, sliced or duplicated onto
  // one makes it current there, a removal moves it) or a file was saved
  // otherwise: the layer made current since `before` (the last such, in
  // order), else the current screen's current layer, else the one the
  // Timeline marks (`get_current_layer`), becomes the sequence's current
  // layer, and its screen the current one. Without any nothing changes.
  void settle_current_layer(const std::vector<std::pair<int, int>>& before = {});

  // Creates and appends the sub-sequence of a screen (other name:
  // `create_sub_sequence`): "Root" ("Composition" for a composition) or the
  // name of the scene's object of that id, with the next sub-sequence id.
  sub_sequence* add_sub_sequence(int screen_id);
  sub_sequence* find_sub_sequence_by_screen(int screen_id) const;
  sub_sequence* find_sub_sequence(int sub_sequence_id) const;
  // Queries. Sub-sequences in order; first match unless told otherwise.
  std::shared_ptr<layer_container> find_container(int container_id) const;
  std::vector<std::shared_ptr<layer_container>> get_containers() const;
  std::vector<std::shared_ptr<layer_container>> get_selected_containers() const;
  std::vector<int> get_selected_container_ids() const;
  // The single selected clip of the first sub-sequence that has exactly one.
  std::shared_ptr<layer_container> get_single_selected_container() const;
  layer* find_layer(int layer_id) const;
  layer* find_layer_of_container(const std::shared_ptr<layer_container>& clip) const;
  // Where the clip runs on its layer, which ends at the sequence's end (as
  // the last clip alone when no layer holds it).
  clip_span get_clip_span(const layer_container& clip) const;
  std::vector<layer*> get_layers() const;
  int get_layer_index(int layer_id) const;
  layer* get_current_layer() const;
  int get_first_current_layer_id() const;
  // The LAST sub-sequence of the current screen.
  sub_sequence* get_current_sub_sequence() const;
  int get_current_sub_sequence_id() const;
  sub_sequence* get_sub_sequence_at(int index) const;
  sub_sequence* find_sub_sequence_of_layer(int layer_id) const;
  sub_sequence* find_sub_sequence_of_container(int container_id) const;
  std::vector<time_region> get_root_regions() const;
  // The stored resolution of the screen; a missing one is added as (0, 0).
  std::pair<int, int> get_screen_resolution(int screen_id);
  std::vector<sub_sequence*> get_playing_sub_sequences() const;
  std::vector<sub_sequence*> get_own_clock_sub_sequences() const;
  std::vector<layer*> get_playing_layers() const;
  std::vector<layer*> get_stopped_layers() const;
  std::vector<layer*> get_sync_layers() const;
  bool has_overlapping_source_user(const std::shared_ptr<layer_container>& clip) const;
  // True when `user` takes the layer holding `clip` as a source and the two
  // overlap in time (a clip of duration 0 reaches to the end).
  bool clip_uses_layer_of(const layer_container& user, const layer_container& clip) const;
  // Whether moving the selected clips (master clips aside) from layer
  // `from_layer_id` to `to_layer_id` moves a layer another overlapping clip
  // takes as a source, so that the move asks about adjusting the sources.
  // False for a copy, a move within one row, clips of several screens or an
  // unknown target; opens (un-minimizes) the target screen otherwise.
  bool is_source_adjustment_needed(int from_layer_id, int to_layer_id, bool copy);
  std::vector<sub_sequence*> get_sub_sequences() const { return sub_sequences; }
  std::vector<layer*> get_displayed_layers() const;
  // The layers under `layer_id` in compositing order (source candidates).
  std::vector<layer*> get_layers_below(int layer_id) const;

  // Matches the sub-sequences to the scene's screens (other name:
  // `update_sub_sequences`), every primitive but nulls, camera-like kinds,
  // Morvane primitives and automation nodes: creates the sub-sequence of a
  // new screen, follows its name, clears its render flag at opacity 0, sets
  // its surface flag and stores its resolution. A screen turned into an excluded kind loses its
  // sub-sequence (its clips' I/O mappings with it; the root becomes current
  // when it was); the sub-sequence of a screen not in the scene is hidden and
  // shown again when it returns. A composition, or a sequence without a
  // scene, is left alone. True when anything changed.
  bool update_screens();
  // The per-frame layer pass (the sequence update): the force flag is set
  // by `force_all`, a composition or "Force Root Rendering"; with
  // `focus_current_layer` (and forced) the first current layer is kept
  // rendering. Runs `update_container_mappings`, then `update_layer_activity`.
  void update_layers(const timing::time& t, bool force_all, bool focus_current_layer);
  // Layer activation (layer_activity.cpp).
  // The I/O mappings follow the play head layer by layer: when the clip under
  // `t` on a layer changes, the new clip's mappings go on, then the old
  // one's off. After the mapping manager changed, every dynamic mapping goes
  // off and every clip under the play head is announced again.
  void update_container_mappings(const timing::time& t);
  // Which layers render (`layer_flag`): the running layers take their clip at
  // `t` (a layer without one does not render); a visible layer renders when its alpha x its clip's alpha is above 0
  // (not for a Proxy clip drawn only in a composer) or it is the kept layer
  // of a forced pass; source marks of active clips then wake the layers they
  // take; offline rendering layers only render forced; the root screen's
  // layers only render forced, reached through a linked screen, or when the
  // sequence has no screen of the scene (the program then shows the root
  // itself). Active layers activate their clip, the others stop.
  void update_layer_activity(const timing::time& t, int kept_layer_id, bool force);
  // From the last layer of `rows` to the first: an inactive layer with an
  // entry in `sources` wakes (visible, and marked or not transparent); an
  // active layer's clip marks the layers it takes as sources.
  void activate_source_layers(const std::vector<layer*>& rows, std::map<int, bool>& sources) const;
  // The layers of the sub-sequences whose screen is active and enabled and
  // that do not run on their own clock.
  std::vector<layer*> get_running_layers() const;
  // Renders every sub-sequence at the resolution of its screen: the root
  // screen's first, then the others (those playing on their own clock are
  // rendered by their compositions).
  void render(const timing::time& t, double speed);
  // True as soon as one transition proxy, in order, reports progress.
  bool is_transition_running() const;
  // After the sequence was pasted or imported: its sub-sequences, layers and
  // clips take fresh ids from the running counters, and its links and
  // layer references follow.
  void renumber_ids();
  // Activates (or not) the sub-sequence of that screen; when activated,
  // the chain of sub-sequences it is linked to follows (a cycle ends), and
  // a linked one without screen marks `has_unscreened_sub_sequence`.
  void set_screen_active(int screen_id, bool value);
  // The resolution of a screen: its scene primitive (when the scene has
  // one) and the `resolutions` entry. Without a scene nothing changes but
  // the entry of -1 (the composition resolution).
  void set_screen_resolution(int screen_id, int width, int height);
  void set_screen_width(int screen_id, int width);
  void set_screen_height(int screen_id, int height);
  // set_current_layer of the layer at that index of get_layers().
  void set_current_layer_by_index(int index);
  // The same operations of the sub-sequences, on every one of them.
  void set_container_media_name(int container_id, const std::string& media_name, bool adjust_duration);
  void set_container_kind(int container_id, std::int32_t kind);
  // Stops every layer and deletes the composition copies.
  void stop();
  // Makes this sequence follow `other` (none: emptied): its settings and one
  // empty transition copy per sub-sequence, which the render copy update
  // (sequence_interface::update_render_copy) fills. With "Cross Fade
  // Optimize (WIP)" on, nothing changes for the same source object of the
  // same shape.
  void assign_from(sequence* other);
  // Renders the composition sub-sequences (`ite`): each first chases its
  // time code among `time_codes` (may be null), then renders through a copy
  // of this sequence on its own clock; a jump of its clock by more than 120
  // frames cross-fades over `cross_fade` (none when 0 frames).
  void render_composition_sub_sequences(const timing::time& cross_fade, const time_code_list* time_codes);
  // The private render copy of a screen on its own clock, refreshed from
  // the `live` sub-sequences (sub_sequence_copy.cpp): with as many
  // sub-sequences, `sub_sequence::copy_values` pair by pair in order; else
  // its sub-sequences are rebuilt from them.
  void copy_values(const std::vector<sub_sequence*>& live);
  // After the copy rendered: each live sub-sequence takes back the clips of
  // the copy's sub-sequence of the same screen.
  void return_containers(const std::vector<sub_sequence*>& live) const;

  std::string name;
  int id = -1;
  int current_screen_id = -1;
  // Identity stamp (milliseconds of the 64-bit system clock).
  std::int64_t creation_ms = 0;
  bool has_unscreened_sub_sequence = false;
  std::vector<sub_sequence*> sub_sequences;
  // The screen records of the file that could not be read, written back at
  // their places.
  std::vector<kept_item> kept_screens;
  // Made by the reader because every sequence record was kept: not written
  // while it writes what it wrote once the load was through.
  bool stands_in_for_kept = false;
  std::string stand_in_text;
  std::map<int, std::pair<int, int>> resolutions;
  show_data* data = nullptr;
  sg::scene_graph* sg_ = nullptr;
  // The clip under the play head on each layer at the last frame (layer id
  // -> clip id, -1 for none), whose mappings are on.
  std::map<int, int> container_map;
  bool is_compo = false;
  timing::time duration;
  bool auto_loop = false;
  bool publish_to_screens = true;
  std::map<int, std::unique_ptr<std::pair<sequence_proxy, sequence_proxy>>> linked_sequences;

 protected:
  // Deletes sub-sequence `index` of a screen (not the root) with its layers
  // and clips, and the clips' I/O mappings.
  void remove_screen_sub_sequence(std::size_t index);
  // Whether the sub-sequences this sequence creates are transition proxies
  // (not during construction, when the proxy's own sub-sequence is dropped).
  virtual bool makes_proxies() const { return false; }
};

// A sequence that mirrors another on its own clock; its sub-sequences carry
// the fade-out of a transition.
class sequence_proxy : public sequence {
 public:
  // A proxy without sub-sequences.
  sequence_proxy();
  ~sequence_proxy() override;

  time_engine& get_time_engine() { return time_engine_; }
  using sequence::render;
  // Starts a transition: takes over `s` (when given), runs its own clock
  // from `t` at `speed`, and every sub-sequence fades out over `d`.
  void start(const timing::time& t, const timing::time& d, double speed, sequence* s);
  // Renders the previous sequence on the proxy's clock and cross-fades each
  // of its screens into the sub-sequence of `current` of the same screen.
  void render(const std::vector<sub_sequence*>& current);

 protected:
  bool makes_proxies() const override { return true; }

 private:
  time_engine time_engine_;

 public:
  timing::time proxy_time;
};

}  // namespace oxel::show
