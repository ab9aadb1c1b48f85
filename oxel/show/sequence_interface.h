#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_file_dialog.h"

namespace oxel::sg {
class scene_graph;
}

namespace oxel::media {
class media_library;
}

namespace oxel::show {

class show_data;
struct time_code_list;

// The show's sequences (at most 99) and the current one.
struct stand_in_counters {
  bool any = false;
  std::array<int, 4> as_read{};
  std::array<int, 4> after_load{};
};

class sequence_interface {
 public:
  static constexpr int max_sequences = 99;

  // Holds one sequence, "Sequence 1", current.
  sequence_interface(show_data* data, time_code_list* time_codes);
  ~sequence_interface();
  sequence_interface(const sequence_interface&) = delete;
  sequence_interface& operator=(const sequence_interface&) = delete;

  // A new sequence "Sequence " + id, made current; null when 99 exist.
  sequence* add_sequence(bool is_compo = false);
  // A new composition "Composition " + id, made current (the sequence that
  // was current stops); null when 99 exist.
  sequence* add_composition();
  // A copy of `source` named `name` (new sub-sequence, layer, clip and
  // region ids), added and made current; null when 99 exist.
  sequence* add_sequence_copy(const std::string& name, const sequence& source);
  // Deletes the sequence at that list position (nothing out of range); the
  // sequence now at that position becomes current, else the one before it,
  // else none (-1).
  void remove_sequence_at(int index);
  // `remove_sequence_at` the current sequence's position; nothing without one.
  void remove_current_sequence();
  void remove_all_sequences();
  sequence* get_current_sequence() const;
  // Makes the sequence of that id current; the sequence that was current
  // stops first when it is another one. An unknown id stops the current
  // sequence but keeps `current_sequence_id` (false).
  bool set_current_sequence(int sequence_id);
  // The sequence at that list position becomes current (the previous one
  // stops); an index out of range changes nothing.
  void set_current_sequence_by_index(int index);
  // A copy of the current sequence named its name + " new", added and made
  // current; null when there is no current sequence or 99 exist.
  sequence* duplicate_current_sequence();
  // After sequences were imported: each counter (sequence, sub-sequence,
  // layer, clip) becomes 1 + the largest id in use (from 0).
  void recompute_next_ids();
  // On the current sequence: the sub-sequences without screen are active,
  // the others off; then each listed screen is activated with its links.
  void set_active_screens(const std::vector<int>& screen_ids);
  // Stores the scene in the interface and in every sequence, which then
  // follows the scene's screens.
  void set_scene_graph(sg::scene_graph* scene);
  // ".seq" files (sequence_files.cpp): the current sequence's record written
  // atomically to the path (".seq" added when the path lacks it anywhere);
  // false (logged) when it cannot be written or the path is 2 characters or less.
  bool export_sequence(const std::string& path) const;
  // Each file that opens becomes a new sequence (at most 99) with fresh ids
  // throughout, the last one current; a file that cannot be read is logged
  // and the next one read; an entry shorter than 4 characters ends the list.
  // Answers how many sequences were added.
  int import_sequences(const std::vector<std::string>& paths);
  // The dialogs for ".seq" sequence files (the toolkit's dialog), starting in
  // the config folder of the working directory; the chosen path, or for an
  // import the chosen paths joined by "|", comes as the event `result_id`,
  // which exports or imports. The export dialog opens only while there is a
  // current sequence.
  void export_current_sequence_dialog(int result_id);
  void import_sequences_dialog(int result_id);
  static show_file_dialog make_sequence_dialog(int result_id, int mode);
  // Queries. With `follow` and `follow_composition` set, the current
  // sequence is the one the single selected Composition clip plays.
  sequence* get_current_sequence(bool follow) const;
  int get_current_sequence_id(bool follow) const;
  sequence* get_sequence_at(int index) const;
  int get_current_sequence_index() const;
  std::vector<sequence*> get_composition_sequences() const;
  // The time inside the sequence played by the selected Composition clip of
  // the current sequence (not followed), at the master clock's time, through
  // the current layer; 0 when the clip is not selected alone, not playing
  // then, or its sequence does not exist.
  timing::time get_composition_time() const;
  sub_sequence* find_sub_sequence(int sub_sequence_id) const;
  sequence* find_sequence_of_sub_sequence(int sub_sequence_id) const;
  sub_sequence* find_sub_sequence_of_container(int container_id) const;
  std::shared_ptr<layer_container> find_container(int sub_sequence_id, int container_id) const;
  sub_sequence* get_current_sub_sequence(bool follow) const;
  int get_current_sub_sequence_id(bool follow) const;
  layer* get_current_layer(bool follow) const;
  std::shared_ptr<layer_container> get_selected_container(bool follow) const;
  int get_selected_container_id(bool follow) const;
  sub_sequence* get_root_sub_sequence(bool follow) const;

  // One frame of the show at `t`: a jump of more than 120 frames (or a
  // forced cross-fade) starts a transition when `cft` > 0 and `cfe`; the
  // current sequence's layers take their clips, its composition clips play
  // their sequences, the sequence renders its screens, a running transition
  // fades from the previous picture, and composition sub-sequences render.
  void render(const timing::time& t);
  // Brings a render copy of a sequence (the transition proxy) up to date
  // from the sequence, position by position of their sub-sequence lists:
  // without "Cross Fade Optimize (WIP)" the copy's sub-sequence first loses
  // its layers and time regions; then, when the sequence has a sub-sequence
  // at that position, the copy's takes its state (sub_sequence::copy_state_from:
  // shared clips, running media players handed over).
  static void update_render_copy(sequence& copy, sequence& source);
  // Renders every active Composition clip of `current` at `t` into its
  // layer and stops the sequences no longer played since the last frame.
  // A clip playing `current` itself renders nothing (reported once).
  void render_composition_clips(sequence& current, const timing::time& t);
  sequence* find_sequence(int sequence_id) const;
  // After a show was read: every sequence, sub-sequence, layer and clip is
  // numbered again from 0, and every reference inside a sequence to its own
  // sub-sequences and layers, and every Composition clip's sequence, follows.
  void renumber_ids();
  // Every sub-sequence of every sequence takes the rate on its own clock.
  void set_frame_rate(int frame_rate);
  const std::vector<sequence*>& get_sequences() const { return sequences; }
  // Closes the players whose files the library reports as held by a media
  // task, in the current sequence and in the sequences its Composition clips
  // play (each sequence once); answers how many players it closed.
  int release_locked_media(const media::media_library& library);

  std::vector<sequence*> sequences;
  // The sequence records of the file that could not be read, written back at
  // their places, and its counters and settings kept as text.
  std::vector<kept_item> kept_sequences;
  std::vector<kept_block> kept_fields;
  // When the file's current sequence was one of those kept: its id, written
  // back while the sequence shown in its stead (`current_sequence_stand_in`)
  // stays current.
  int current_sequence_id_as_read = -1;
  int current_sequence_stand_in = -1;
  // The id counters (sequence, screen, layer, clip) as the file gave them and after
  // the load, when the reader made records that stand in for kept ones.
  stand_in_counters counters_with_stand_ins;
  std::set<int> playing_compositions;
  int current_sequence_id = -1;
  bool first_clear_done = false;
  bool screens_changed = false;
  bool follow_composition = false;
  double cft = 0.0;
  bool cfe = false;
  std::int64_t last_render_frame = 0;
  // Set by whoever wants the next frame to fade in whatever the time jump;
  // a new show starts without a fade.
  bool force_cross_fade = false;
  sg::scene_graph* scene_graph = nullptr;
  show_data* data = nullptr;
  time_code_list* time_codes = nullptr;
  gl::framebuffer framebuffer{0};
  sequence_proxy transition_proxy;
  int next_generate_sequence_id = 1;
  // A Composition clip playing its own sequence was reported.
  bool self_composition_reported = false;
};

}  // namespace oxel::show
