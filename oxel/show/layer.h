#pragma once

#include <array>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/quad.h"
#include "oxel/show/kept_item.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/layer_media_opener.h"
#include "oxel/show/media_frame_fold.h"
#include "oxel/show/picture_revision.h"
#include "oxel/show/show_player.h"
#include "oxel/threading/thread.h"
#include "oxel/timing/time.h"

namespace oxel::media {
class media_library;
}

namespace oxel::show {

class show_data;

// One timeline row: its clips by start, the players that play them, and
// the stopwatch of clips that run on their own.
class layer {
 public:
  layer(const std::string& name, show_data* data);
  explicit layer(show_data* data);
  virtual ~layer();
  // Deep copy: the name, id, lock, visibility, offline flag, alpha and show
  // data, and a copy of every clip; new players, textures and preloader, no
  // current clip.
  layer(const layer& other);
  layer& operator=(const layer&) = delete;
  // The copy a sequence transition keeps playing: it shares the source's
  // clips (the source takes a fresh copy of a current clip that is not a
  // Media clip) and, unless "Cross Fade Optimize (WIP)" is on, takes over
  // the source's open media player, the source reopening the file.
  static std::unique_ptr<layer> make_transition_copy(layer& source);
  // Takes the source's identity, clips (shared), current clip and playback
  // state; the players stay.
  void follow(const layer& source);

  // Adds a copy of the clip and keeps the clips ordered by start; returns the copy.
  std::shared_ptr<layer_container> add_container(const layer_container& clip);
  // Removes the first clip with that id (clip_edits.cpp); nothing without one.
  void remove_container(int container_id);
  // Removes every selected clip, the others keeping their order.
  void remove_selected_containers();
  // Orders the clips by start frame; clips starting in the same frame keep
  // their order.
  void sort_containers();
  // After one clip of an ordered row moved from the frame `old_frame`: takes
  // it where `sort_containers` would, by binary searches instead of a sort.
  void resort_moved_container(const layer_container* moved, std::int64_t old_frame);
  // Clears the selected flag of every clip.
  void clear_container_selection();
  // A new clip of `kind` at `start` on this row, with a new clip id; returns it.
  std::shared_ptr<layer_container> create_container(int layer_id, const timing::time& start, int kind);
  // The clip with that id, or empty.
  std::shared_ptr<layer_container> find_container(int container_id) const;
  // Where the clip at `index` of the row runs (`show::get_clip_span`), the
  // row ending at `layer_end`.
  clip_span get_clip_span(std::size_t index, const timing::time& layer_end) const;

  // Stops the layer: releases its outputs and what its current clip holds
  // (a Media clip's or no clip's players, an effect stack's GL objects, a
  // graph's registration); no clip is current afterwards.
  void stop();
  // Lets go of the files a media task holds (`library.is_media_locked` of a
  // media name, a full path or a file name): a current Media clip whose
  // media is held is opened afresh at its next activation and the dissolve
  // player is closed; then each player (the preloader's included) whose open
  // file is held is closed. Answers how many players it closed.
  int close_media_in(const media::media_library& library);

  // Playlist stepping of the current Media clip (its delay `ad` above 0):
  // once more than `ad` seconds have passed since the last step, the clip
  // shows the next item of its playlist `pname` (after the last, the first)
  // and the step time renews. Needs the playlist source below.
  void advance_playlist_media();
  // Where the layers read a playlist's item names from (in the playlist
  // view's order); empty: playlists are not available and nothing steps.
  using playlist_source = std::function<std::vector<std::string>(const std::string& playlist_name)>;
  static void set_playlist_source(playlist_source source);

  // Render copy (sub_sequence_copy.cpp): takes the source's settings and
  // shares its clips (a current clip that is not a Media clip is copied),
  // exchanges the run-time clip ids and hands an open media player over so
  // that playback goes on without reopening the file.
  void copy_state_from(layer& source);
  // Private render copy of a screen on its own clock (sub_sequence_copy.cpp):
  // takes the live layer's "lock", "visible", "or" and alpha, and shares its
  // clips (the whole list when the lengths differ, else clip by clip). The
  // players stay.
  void copy_values(const layer& live);
  // After that copy rendered: the live layer takes the copy's clips, clip by
  // clip, when both hold as many; else nothing changes.
  void return_containers(layer& live) const;

  // The layer's free-running clock (milliseconds of the 64-bit system
  // clock), which free-running clips play on: `pause_clock` holds it
  // (hold_free_run, hold_internal_time), `resume_clock` lets it run on
  // (release_internal_time), `get_composition_position` reads it
  // (get_free_run_time, get_internal_time) and `seek_composition` sets it
  // (seek_internal_time).
  void pause_clock();
  void resume_clock();
  std::int64_t get_composition_position() const;
  // The time inside the linked sequence that the layer's current Composition
  // clip plays at `show_time`: the clip's elapsed time (its free-running
  // clock in free run) scaled by |"speed"| (of its default keyframe), folded
  // into its range `oe` - `os` (`duration`, the linked sequence's length,
  // when that range is empty) by its "play mode" (0 repeats, 2 alternates, 1
  // holds at the end or, backwards, counts down to 0), plus its in point `os`.
  // 0 and false for other clips.
  bool get_composition_time(timing::time& out, const timing::time& show_time, const timing::time& duration) const;
  // The size a Virtual Projector clip renders at by its "scaling quality"
  // (parameter 144): 0 ("Scaling Low") the smaller of the source picture's
  // and the layer's size in each dimension, 2 ("Scaling High") the larger,
  // any other the layer's size; the layer's size without a valid source.
  static std::pair<int, int> get_scaled_render_size(int scaling_quality, int width, int height,
                                                    const gl::texture* source);

  // The frame the layer's player shows, -1 when no file is open.
  std::int64_t get_media_frame(bool raw) const;
  // That frame in milliseconds of the file; -1 without an open file or a rate.
  std::int64_t get_media_position_ms(bool raw) const;
  // Moves the player to `frame` (counted as get_media_frame(false) counts);
  // nothing without an open file.
  void seek_media(std::int64_t frame);
  // The media frame the current clip should show at `render_time`; 0 unless
  // the current clip is a Media clip with an open player.
  double get_current_media_frame() const;
  // The frames of the file the current Media clip plays: its in and out
  // points in frames of the file; empty unless the player is open and knows
  // its file's length.
  media_range get_media_range() const;
  // The frame of the file the current Media clip shows at `render_time`:
  // the media frame folded into the clip's range by its play mode. False
  // (and nothing written) when the range is empty.
  bool get_folded_media_frame(folded_frame& out) const;
  // The current clip (by `current_container_id`), or empty.
  std::shared_ptr<layer_container> get_current_container() const;

  // Queries.
  std::shared_ptr<layer_container> get_container_at(int index) const;
  // The last clip starting at or before `t` when `t` is not past where it
  // runs (`get_clip_span`'s end, which counts) on a row ending at
  // `layer_end`; an earlier clip still covering `t` is not looked at.
  std::shared_ptr<layer_container> find_container_at(const timing::time& t, const timing::time& layer_end) const;
  std::vector<std::shared_ptr<layer_container>> get_containers() const { return containers; }
  bool contains_container(const std::shared_ptr<layer_container>& clip) const;
  // The current clip's source layers (`fs1`, `fs2`), -1 without a current clip.
  int get_current_source_layer_id() const;
  int get_current_second_source_layer_id() const;
  // The show's global free run, else the current clip's "free run".
  bool is_free_run() const;
  bool has_playable_current_container() const;
  bool holds_single_kind14_container() const;

  // Jump targets for the play head at `t` (show_navigation.cpp); each
  // answers `t` when there is none. With `selected_only` only selected
  // clips count. A clip ends where it runs on a row ending at `layer_end`
  // (`get_clip_span`, its next clip counting even when unselected).
  // The end of the clip under `t`, else the start of the next clip.
  timing::time get_next_edge(const timing::time& t, bool selected_only, const timing::time& layer_end) const;
  // The start of the first clip after the last one starting at or before `t`.
  timing::time get_next_start(const timing::time& t, bool selected_only) const;
  // The nearest clip end or start strictly before `t`.
  timing::time get_previous_edge(const timing::time& t, bool selected_only, const timing::time& layer_end) const;
  // The nearest clip start strictly before `t`.
  timing::time get_previous_start(const timing::time& t, bool selected_only) const;
  // The nearest keyframe of any parameter after / before `t`, after `t`
  // only of a clip still running at `t`.
  timing::time get_next_keyframe_time(const timing::time& t, bool selected_only, const timing::time& layer_end) const;
  timing::time get_previous_keyframe_time(const timing::time& t, bool selected_only) const;

  // Frame rendering. Renders the current clip into `output_texture` for a
  // screen of width x height; `input1` and `input2` are the source layers'
  // pictures (may be null), `split` the part of the canvas the screen shows.
  // `output_revision` changes unless the render left the picture as it was.
  void render(int width, int height, double speed, gl::texture* input1, gl::texture* input2, int screen_id,
              const math::quad& split);
  // For code that writes `output_texture` outside the render: the picture is new.
  void mark_picture_changed() { output_revision = next_picture_revision(); }
  // The part of the clip's picture a screen showing `split` of the canvas
  // needs, as (x0, y0, x1, y1) in [0, 1]: the split quad mapped back through
  // the clip's position, angle (about its centre point, in pixels of
  // width x height) and size; the split quad itself for an untransformed clip.
  static std::array<double, 4> get_source_rect(const parameter_values& values, const math::quad& split, int width,
                                               int height);
  // Draws the layer's picture into the bound target, in pixels of a width x
  // height canvas (the layer's draw): the current clip through `draw_clip`
  // with its output texture, or `source` (a master clip's picture) when
  // given; `wrap` draws a second copy one canvas right; `alpha` is the
  // brightness the picture is drawn with.
  void draw_output(int width, int height, bool wrap, gl::texture* source, gl::texture* second_input, double alpha);
  // Composites `picture` as the clip shows it, through the shared transform
  // effect: centred at its position, scaled by its size, turned about its
  // centre, cropped, corrected, at alpha a = fade x clip alpha x layer alpha
  // in the colour (brightness, brightness, brightness, a), and, with
  // `apply_blend`, blended by its blend mode (the blend state is restored
  // afterwards). The shader blend modes get a copy of the destination (the
  // width x height rectangle, the viewport when both are at most 1). A
  // picture that holds only part of the whole one (the Media clip's player's
  // frame region, else the layer's `sub_picture`) is placed where that part
  // lies in the whole picture, nothing around it. Nothing without the effect
  // or a valid picture.
  void draw_clip(const layer_container& clip, int width, int height, bool wrap, gl::texture& picture,
                 gl::texture* second_input, double brightness, bool apply_blend);
  // Which part of the whole picture the layer's own texture holds: the
  // current Media clip's open player's record, else `sub_picture`.
  video::frame_region get_output_region() const;
  // The layer's rendered picture as another clip's matte; null while it has none.
  gl::texture* matte_texture() { return output_valid && output_texture.is_valid() ? &output_texture : nullptr; }
  // After a clip changed its kind: when the current clip is no longer of the
  // kind it became current as, the layer lets go of what it held for it
  // (its players, outputs and effect resources) and takes it up again, as
  // its new kind, at the next update. Other layers keep playing.
  void refresh();
  // Releases the four output textures and clears `output_valid`.
  void release_outputs();
  // Closes both players and clears `clock_paused`.
  void close_players();
  // Keeps the current Media clip's player in step with the show: its in and
  // out points (an out point of 0 frames is not sent) and loop mode, the
  // clip's speed (times the show's `engine_speed` unless the clip runs
  // freely) unless the layer's clock is held, and, unless the clip runs
  // freely, a seek when the player is more than two show frames away from
  // the frame of `render_time`. Nothing until the layer's time was first set.
  void sync_media_player(double engine_speed);
  // The current clip's sound level: its volume x the layer's cross-fade
  // share x its fade (at least 0.01), in percent as the decoders take it.
  double get_audio_level() const;
  // Sends that level to the player.
  void update_audio_play_speed();

  // Clip switching. Picks the clip current at `t` (the later of two
  // overlapping ones), leaves the previous one, and starts preloading an
  // upcoming clip that asks for it. Without `force` a repeated time is skipped.
  void update_current_container(const timing::time& t, bool force);
  // Opens the current Media clip's file, or takes the preloaded player;
  // true when the player is open afterwards.
  bool open_current_media();
  // Each frame the layer renders: opens the current Media clip's file when
  // it is new to the layer, it or its state (kind, media name) changed, or
  // its player is closed; a `play mov` change of the clip that stays current
  // restarts it (outputs released, its clock back to 0, the players of a
  // clip other than Media closed). Clears both changed flags and the
  // pending start frame.
  void activate_current_container();
  // The clip's fade factor at the layer's `render_time`, in whole
  // milliseconds: rising over its fade-in `fi` from its start, falling over
  // its fade-out `fo` to its end (the fade-in wins where they overlap), 1
  // elsewhere and without fades. An empty pointer is reported and ignored.
  void update_container_fade(const std::shared_ptr<layer_container>& clip) const;
  // Moves the layer stopwatch to `position_ms`.
  void seek_composition(std::int64_t position_ms);

  // The media library the layers open their clips' files from (the media
  // system's); null makes every open fail.
  static void set_media_library(media::media_library* library);
  static media::media_library* get_media_library();

  std::vector<std::shared_ptr<layer_container>> containers;
  // The clip records of the file that could not be read, written back at
  // their places (a copy of the layer does not take them).
  std::vector<kept_item> kept_clips;
  // The layer a screen holds because every layer record of it was kept: not
  // written while it writes what it wrote once the load was through
  // (`stand_in_text`); a copy of the layer is a layer of its own.
  bool stands_in_for_kept = false;
  std::string stand_in_text;
  std::string name;
  int id = -1;
  int current_container_id = -1;
  int previous_container_id = -1;
  int current_container_index = -1;
  // The kind the current clip had when it became current.
  int current_container_kind = -1;
  bool lock = false;
  bool visible = true;
  bool offline_render = false;  // `or`
  bool rendering = false;
  double aux_real_0 = 0.0;
  std::unique_ptr<show_player> player;
  double aux_real_1 = 0.0;
  double aux_real_2 = 0.0;
  double aux_real_3 = 0.0;
  gl::texture_rectangle output_texture;
  // Changes whenever `output_texture`'s picture may have changed (see
  // next_picture_revision); not saved.
  std::uint64_t output_revision = next_picture_revision();
  gl::texture_rectangle preview_texture;
  gl::texture_rectangle fade_a;
  gl::texture_rectangle fade_b;
  // The copy of the destination that the shader blend modes read.
  gl::texture_rectangle destination_copy;
  // The part of the whole picture the layer's own texture holds: whole size
  // (frame), size and corner of the part (region), in pixels. A frame width
  // of 0 or less: the texture is the whole picture. A Media clip's player
  // gives its own record instead (`draw_clip`). Set each frame before the
  // layer renders: a Proxy clip's copy of its source layer's picture holds
  // what that picture holds; every other clip's picture is whole.
  video::frame_region sub_picture;
  double play_speed = 0.0;
  double alpha = 1.0;
  double render_factor = 1.0;
  int free_run_seek_container_id = -1;
  std::int64_t free_run_seek_frame = 0;
  // Interval stamps in milliseconds of the 64-bit system clock.
  std::int64_t crossfade_start_ms = 0;
  std::int64_t playlist_step_ms = 0;
  std::unique_ptr<show_player> previous_player;
  std::shared_ptr<layer_container> previous_container;
  std::unique_ptr<show_player> preload_player;
  bool cross_faded = false;
  std::int64_t clock_start_ms = 0;
  double aux_real_5 = 0.0;
  std::int64_t clock_paused_ms = 0;
  // Opens the next clip's media on `preload_player` ahead of its start;
  // declared after the player, so it is gone before the player is.
  layer_media_opener preloader;
  timing::time render_time;
  double render_stamp_ms = 0.0;
  bool output_valid = false;
  bool refresh_pending = true;
  bool layer_flag = true;
  bool clock_paused = false;
  // Set while the layer is built, cleared when its time is first set: until
  // then its player is not steered.
  bool time_not_set = true;
  show_data* data = nullptr;
  gl::framebuffer framebuffer{0};
  // The frame position last drawn into the output (-1: none since the open).
  double last_drawn_position = -1.0;
  // Set by the render when it kept the output's picture as it was.
  bool picture_kept = false;
  // The clip id whose media the player holds (-1 none).
  int opened_container_id = -1;
  // When the render copy last took this layer's state (milliseconds of the
  // 64-bit system clock).
  std::int64_t state_copy_ms = 0;

 private:
  // The render itself; sets `picture_kept` when the output stayed as it was.
  void render_picture(int width, int height, double speed, gl::texture* input1, gl::texture* input2,
                      int screen_id, const math::quad& split);
  // FX Stack and Volumetric FX clips: the clip's effect stack on the inputs.
  void render_light_fx(const layer_container& clip, int w, int h, double delta_ms, gl::texture* input1,
                       gl::texture* input2, int screen_id);
  // Virtual Projector clips: the shared projector effect on input 1.
  void render_virtual_projector(const layer_container& clip, int w, int h, gl::texture* input1, int screen_id);
  // Updates the clip's graph by the step since the last render and shows
  // the picture of its first texture output; nothing without graph or output.
  void render_graph(const layer_container& clip, double delta_ms);
  // Moves the particle system of a Particle System clip's graph on by a frame.
  void update_particle_graph(const layer_container& clip, double delta_ms);
  // Frees what a clip of the effect kinds holds: the stack's GL objects, the
  // graph registration.
  static void release_clip_resources(layer_container& clip);
  void leave_current_container();
  // Hands the clip at `index` to the preloader when `t` lies within its
  // pre-load time before its start and the preloader does not hold it yet.
  void preload(std::size_t index, const timing::time& t);
};

// Sets the GL blend state of a blend mode (1 to 25; equation add for colour,
// max for alpha first; other values keep the function) and gives the colour
// to draw with at alpha `a`: (brightness, brightness, brightness, a), or for
// modes 5 and 6 (k, k, k, 1) and 7 and 9 (k, k, k, a), k = a x brightness.
std::array<double, 4> set_layer_blend_state(int blend_mode, double a, double brightness);

}  // namespace oxel::show

namespace oxel::media::fx {
class transform_fx;
}

namespace oxel::show {
// The transform effect all layers draw through, made by the effect factory
// on first use; null when the factory cannot make it.
media::fx::transform_fx* get_layer_transform_fx();
}  // namespace oxel::show
