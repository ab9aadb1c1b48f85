#pragma once

#include <array>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/render_target.h"
#include "oxel/gl/texture.h"
#include "oxel/math/quad.h"
#include "oxel/show/kept_item.h"
#include "oxel/show/layer.h"
#include "oxel/show/picture_revision.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/show/time_region.h"

namespace oxel::show {

class show_data;
class sub_sequence;
struct time_code_list;

// The layer with that id in `first`, else in `second` (which may be null).
layer* find_layer_in_sub_sequences(const sub_sequence* first, int layer_id, const sub_sequence* second);

// The part of a sequence shown on one screen: its rows (the first, the
// master layer, is never removed), its time regions and its own clock.
class sub_sequence {
 public:
  // Empty name, id -1, screen -1, no show data.
  sub_sequence();
  sub_sequence(const std::string& name, int id, int screen_id, show_data* data);
  // Without `with_master_layer` the sub-sequence starts without rows (a copy
  // that takes its rows from another).
  sub_sequence(const std::string& name, int id, int screen_id, show_data* data, bool with_master_layer);
  // Made from deep copies of `rows` (new layer and clip ids) and of
  // `time_regions` (new region ids); no master layer is added. The first
  // copy is the current layer.
  sub_sequence(const std::string& name, int id, int screen_id, const std::vector<layer*>& rows,
               const std::vector<time_region>& time_regions, show_data* data);
  virtual ~sub_sequence();
  sub_sequence(const sub_sequence&) = delete;
  sub_sequence& operator=(const sub_sequence&) = delete;

  // When the sub-sequence has no row, adds the master layer with one clip of
  // kind 14 at time 0.
  void create_master_layer();
  // Inserts a deep copy of `row` at `index` (appended for -1 or past the
  // end); with `new_ids` the copy and its clips take new ids. The copy
  // becomes the current layer; returns it.
  virtual layer* insert_layer_copy(layer& row, int index, bool new_ids);
  // Makes this sub-sequence a copy of `other` (none: emptied): its layers
  // (through `insert_layer_copy`), regions and settings. With "Cross Fade
  // Optimize (WIP)" on, layers already there are kept when the counts agree.
  void assign_from(sub_sequence* other);
  // Fades from this (the previous sequence's) sub-sequence into `current`
  // of the same screen by the transition's progress: `current` shows
  // (1 - progress) x this output + progress x its own.
  void apply_transition(sub_sequence* current, bool lighting);
  // A new row "layer " + id, after the current row when asked and found,
  // else at the end; it becomes current. Returns it.
  layer* add_layer(bool insert_after_current);
  // Deletes the row at `index` (1 or more; the master layer stays) and
  // moves the current row to the one now there or the one before.
  void remove_layer(int index);
  layer* find_layer(int layer_id) const;
  // A clip takes as a source only a layer before its own: every source
  // reference to its own layer or one below becomes -1, and each kind drops
  // the references it has no use for. A layer of another screen is kept.
  void clear_invalid_sources();
  // The layer with that id here, else in `root`, else null.
  layer* find_layer(int layer_id, const sub_sequence* root) const;

  // Queries: layers in order, clips in order; first match.
  std::shared_ptr<layer_container> find_container(int container_id) const;
  std::vector<std::shared_ptr<layer_container>> get_containers() const;
  std::vector<std::shared_ptr<layer_container>> get_selected_containers() const;
  std::vector<int> get_selected_container_ids() const;
  // The selected clip when exactly one is selected, else empty.
  std::shared_ptr<layer_container> get_single_selected_container() const;
  layer* get_current_layer() const;
  bool has_layer(int layer_id) const;
  time_region* find_region(int region_id);
  time_region* get_current_region();
  layer* find_layer_of_container(const std::shared_ptr<layer_container>& clip) const;
  layer* get_layer_at(int index) const;
  int get_layer_index(int layer_id) const;
  int get_current_layer_index() const;
  // The layer after `row` (found by id); a layer of another sub-sequence
  // gives layer 0 of this one; null past the end or for null.
  layer* get_next_layer(const layer* row) const;
  // The layers the timeline shows: none when hidden; when minimized only
  // the layers holding just the master clip.
  std::vector<layer*> get_displayed_layers() const;
  gl::texture_rectangle& get_output_texture() { return output_texture; }

  // Renders the screen's picture into `output_texture` (or the entry of
  // `render_outputs` for `render_output_id`): every layer renders its current
  // clip, then the layers are composed bottom first at width x height (the
  // canvas part shown), scaled by the master layer's alpha. An empty screen
  // gives a cleared 1 x 1 output.
  // `output_revision` changes unless the composition drew from the same
  // inputs as the time before.
  void render(const timing::time& at, int width, int height, double speed, gl::texture* link_source,
              sub_sequence* root, bool forced_empty, GLint internal_format);
  // For code that writes `output_texture` outside the render: the picture is new.
  void mark_picture_changed() {
    output_revision = next_picture_revision();
    compose_signature.clear();
  }
  // Blends `other` into `output_texture`: (1 - x) * other + x * output;
  // nothing for x < 0.
  void cross_tex(gl::texture& other, double x);
  // Inserts the region ordered by start (after regions of the same start);
  // with `new_id` it takes the next region id first. Returns the stored copy.
  time_region& add_time_region(const time_region& region, bool new_id);

  // Time regions (show_navigation.cpp); frames at the global frame rate.
  // With regions only an existing id becomes current; without, any id.
  void set_current_region(int region_id);
  // The first region holding `t` becomes current; none: unchanged.
  void select_region_at(const timing::time& t);
  // Moves the current region's in point to `frame`, keeping its out point,
  // never past its end nor into the region before. Then sorts the regions.
  void set_current_region_start(std::int64_t frame);
  // Moves the current region's out point to `frame`, at least one frame
  // after its start and never into the region after. Then sorts.
  void set_current_region_end(std::int64_t frame);
  void rename_region(int region_id, const std::string& new_name);
  // Region edits of the timeline (time_region_edits.cpp).
  // A new region "region " + id from `from` to `to` (2 minutes when `to` is
  // not after `from`), pushed to the end of a region it starts or ends in;
  // it becomes current. Returns its id.
  int add_time_region_between(const timing::time& from, const timing::time& to);
  // The same from the master clock's time for `length`.
  int add_time_region_at_current_time(const timing::time& length);
  // Moves the current region to start at `target` frames, or to the nearest
  // free place from there in the direction of the move; then sorts.
  void move_current_time_region(std::int64_t target);
  // Regions ordered by start (stable).
  void sort_regions();

  // Jump targets merged over the rows (show_navigation.cpp): the nearest
  // target other than `t`, 0 when there is none; the rows end at
  // `layer_end` (the sequence's duration).
  timing::time get_next_edge(const timing::time& t, bool starts_only, bool selected_only,
                             const timing::time& layer_end) const;
  timing::time get_previous_edge(const timing::time& t, bool starts_only, bool selected_only,
                                 const timing::time& layer_end) const;
  timing::time get_next_keyframe_time(const timing::time& t, bool selected_only, const timing::time& layer_end) const;
  timing::time get_previous_keyframe_time(const timing::time& t, bool selected_only) const;
  // The next and previous region edges from the master clock's time; with
  // `set_current` the region reached becomes current (-1 without regions).
  timing::time get_next_region_edge(bool set_current);
  timing::time get_previous_region_edge(bool set_current);
  // The next region edge from `now` (the master clock's time in the overload above).
  timing::time get_next_region_edge_at(const timing::time& now, bool set_current);
  timing::time get_previous_region_edge_at(const timing::time& now, bool set_current);

  // Every selected clip but the master clips, its layer ending at
  // `sequence_duration`: the out point (edge 0) moves by `frames` from the
  // Out the Clip Editor shows (`get_clip_span`'s out: for a clip that runs
  // on, the next clip's start or the layer's end), a clip that runs on
  // getting that length, never past the layer's end (left where it runs, it
  // keeps running on); or the in point (edge 1) moves, a clip with a length
  // keeping its end and one that runs on running on. Durations never go
  // below 0; rows are sorted again.
  void trim_selected_clips(std::int64_t frames, int edge, const timing::time& sequence_duration);

  // Clip edits at one time (clip_slicing.cpp); master clips are skipped.
  // Cuts each selected clip spanning `t` in two: the clip keeps the part
  // before `t`, a copy with a new id starts at `t` (media points and
  // keyframes follow). With `on_new_layers` the second parts go on one new
  // layer below each cut layer.
  void slice_selected_containers(const timing::time& t, bool on_new_layers);
  // Clip edits of the timeline (clip_edits.cpp); master layers and master
  // clips are left alone, nothing records undo or refreshes.
  // A new clip of `kind` at `start` on the layer with that id, with a new id
  // and (but for a master clip) the show's `clip_show_time` as length; empty
  // for a missing, master or locked layer. A new FX Stack from the third
  // layer on takes the layer above as both sources.
  std::shared_ptr<layer_container> add_container(int layer_id, const timing::time& start, int kind);
  // A copy of `clip` with a new id on that layer; empty for a missing,
  // master or locked layer.
  std::shared_ptr<layer_container> add_container_copy(int layer_id, const layer_container& clip);
  // Moves each selected clip so that its in point, fade-in point (start +
  // fade-in), out point or fade-out point (end - fade-out) lies at `t`;
  // lengths never change. The out and fade-out forms do nothing at `t` = 0
  // and leave clips without length; they never move a start below 0.
  void set_selected_in_point(const timing::time& t);
  void set_selected_fade_in_point(const timing::time& t);
  void set_selected_out_point(const timing::time& t);
  void set_selected_fade_out_point(const timing::time& t);
  // Each selected clip (in selection order) moves by `frames` onto the
  // layer `layer_offset` rows further (skipped past the ends or from a
  // master layer); with `copy` a copy with a new id goes there instead and
  // takes the selection from its source.
  void shift_selected_containers(double frames, int layer_offset, bool copy);
  // A new layer below each layer holding selected clips, and on it a copy of
  // each of them (new ids) at the same start; the copies are selected.
  void duplicate_selected_containers();
  // Moves the in point (out point) of each selected clip to `t`.
  void trim_selected_containers_in(const timing::time& t);
  void trim_selected_containers_out(const timing::time& t);
  void clear_container_selection();

  // Selection (clip_selection.cpp): on the current layer (not locked), the
  // clip after (before) the single selected one, else the one under `t`,
  // else the next (previous) one from `t`, becomes the only selection; the
  // layer ends at `layer_end` (the sequence's duration).
  void select_next_container(const timing::time& t, const timing::time& layer_end);
  void select_previous_container(const timing::time& t, const timing::time& layer_end);

  // Moves the layer at `from` before position `to` (`to` = size appends);
  // with `copy` a copy named "Copy of " + name with new ids goes there and
  // the source stays. Returns the moved layer or the copy; null when refused.
  layer* move_layer(int from, int to, bool copy);

  // Render copy (sub_sequence_copy.cpp): this sub-sequence of the render
  // copy takes the source's settings, clock, layers (state copies, see
  // `layer::copy_state_from`) and regions.
  void copy_state_from(sub_sequence& source);
  // Private render copy of a screen on its own clock (sub_sequence_copy.cpp).
  // With as many layers as `live`: takes its name, ids (sub-sequence,
  // screen, current layer, "linked_id"), display flags, "ite",
  // "next_generate_region_id" and show data, its clock's rate, time and
  // speed, and `layer::copy_values` layer by layer. Otherwise rebuilt.
  void copy_values(sub_sequence& live);
  // The whole copy of `live`: its settings, regions and clock, and a layer
  // per live layer sharing the live clips.
  void rebuild_copy(sub_sequence& live);
  // After the copy rendered: with as many layers as `live`, each live layer
  // takes back its copy's clips (`layer::return_containers`).
  void return_containers(sub_sequence& live) const;

  // The master-layer pass flag of the first clip of the first row.
  bool has_master_layer_pass() const;
  // The media of a clip (clip_media.cpp): a Media clip takes the library
  // item's extension and, unless locked, its in point 0 and out point the
  // item's duration; with `adjust_duration` its length follows the out point
  // (`clip_show_time` for one under 2 frames). Cue, input, proxy, graph and
  // shadow clips only take the name; others are reported and unchanged.
  void set_container_media_name(int container_id, const std::string& media_name, bool adjust_duration);
  // A clip's kind (not for screen clips); a new FX Stack takes the layer
  // below it in the list as both sources (from the third layer on).
  void set_container_kind(int container_id, std::int32_t kind);
  // The same for a clip of this sub-sequence; `holder` is its layer when
  // known (else it is looked for).
  void set_container_kind(const std::shared_ptr<layer_container>& clip, const layer* holder, std::int32_t kind);
  // After a kind change: every layer takes its current clip up again when
  // that clip's kind changed (layer::refresh).
  void refresh_layers();
  // The name, also given to the first layer.
  void set_name(const std::string& text);
  // `current_layer_id` = the id when a layer has it (true), else -1.
  bool set_current_layer(int layer_id);
  void set_screen_split(math::quad split) { screen_split = std::move(split); }
  void set_master_layer_pass(bool on);
  double get_play_speed() const { return time_engine_.get_play_speed(); }
  time_engine& get_time_engine() { return time_engine_; }
  // Own clock: stores the rate and re-bases the clock at its current time.
  void set_frame_rate(int frame_rate);
  // Own clock: base time `value` from now.
  void set_time(const timing::time& value);
  // Every frame, for a sub-sequence on its own clock (sub_sequence_chase.cpp):
  // with "itc_enable" and `inputs`, follows the input "itc_id" while it is
  // enabled and running. A reliable reading (not more than 30 frames from
  // the last, not the last number again, not negative) more than the show's
  // "time_code_sync_max_frame_offset" frames from the clock re-bases the
  // clock there. With "itc_aplay" a standing clock starts the show once five
  // readings in a row advanced by 1 to 3 frames; with "itc_apause" a running
  // clock pauses it once five readings in a row repeated the last number.
  void chase_time_code(const time_code_list* inputs);

  std::string name;
  std::string label;
  int id = -1;
  int screen_id = -1;
  std::vector<layer*> layers;
  // The layer records of the file that could not be read, written back at
  // their places.
  std::vector<kept_item> kept_layers;
  // Made by the reader because every screen record of its sequence was kept:
  // not written while it writes what it wrote once the load was through.
  bool stands_in_for_kept = false;
  std::string stand_in_text;
  std::vector<time_region> regions;
  int current_layer_id = -1;
  int current_region_id = -1;
  bool active = true;
  bool visible = true;
  bool minimized = false;
  bool reserved_flag = false;
  bool enabled = true;
  int render_output_id = -1;
  // The extra outputs of a lighting surface, one per output id of the scene.
  std::map<int, gl::texture_rectangle> render_outputs;
  gl::texture_rectangle output_texture;
  // Changes whenever `output_texture`'s picture may have changed (see
  // next_picture_revision); not saved.
  std::uint64_t output_revision = next_picture_revision();
  // The inputs of the last composition into `output_texture` (empty: not known).
  picture_signature compose_signature;
  gl::texture_rectangle previous_output_texture;
  double output_alpha = 0.0;
  gl::framebuffer framebuffer{0};
  math::quad screen_split = math::quad::make_unit();
  int linked_id = -1;
  // The run-time state of the linked input; cleared with the link.
  double linked_input_state = 0.0;
  bool ite = false;
  // The colour a forced-empty output is cleared to.
  std::array<float, 4> empty_clear_colour{0.0f, 0.0f, 0.0f, 0.0f};
  // The colour the 1 x 1 output was last cleared to.
  std::array<float, 4> cleared_colour{0.0f, 0.0f, 0.0f, 0.0f};
  // Hidden because its screen object left the scene; shown again when it returns.
  bool hidden_by_scene = false;
  // Not saved. Off: this frame the sub-sequence renders nothing (its screen
  // is at opacity 0); the render raises it again.
  bool render_flag = true;
  // Not saved. Its screen is a 3D object that takes content (neither a
  // blocker nor decorative), which other screens may take as input.
  bool surface_flag = false;

 private:
  time_engine time_engine_;

 public:
  bool itc_enable = false;
  int itc_id = -1;
  bool itc_aplay = false;
  bool itc_apause = false;
  // The region last triggered from the Screen page (not saved).
  int triggered_region_id = -1;
  // The chase's run-time state (not saved): the advancing and the frozen
  // counts, and the last time-code number read (HHMMSSFF).
  std::pair<int, int> itc_state{0, 0};
  double itc_time = 0.0;
  std::int64_t itc_last_code = 0;
  int next_generate_region_id = 1;
  show_data* data = nullptr;
};

// A sub-sequence of a transition proxy: it carries the fade-out of a
// sequence transition.
class sub_sequence_proxy : public sub_sequence {
 public:
  using sub_sequence::sub_sequence;

  // The transition copy of the layer (shares the clips, takes the player).
  layer* insert_layer_copy(layer& row, int index, bool new_ids) override;

  // Progress of the running transition in [0, 1); -1 when none runs, and a
  // transition past its end (or of no length) is ended then.
  double get_transition_progress();
  // Both transition times 0, own clock paused, stamp cleared.
  void end_transition();

  timing::time transition_from;
  timing::time transition_duration;
  // Milliseconds of the 64-bit system clock.
  std::int64_t transition_start_ms = 0;
  bool transition_active = false;
};

}  // namespace oxel::show
