#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "oxel/callback_list.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_event.h"

namespace oxel {
class ofile_stream;
}
namespace oxel::threading {
class async_task;
}

namespace oxel::shadow {

// The recorder and player of input recording. While recording it listens to
// the toolkit's pointer and key input and appends each event, stamped with
// the milliseconds since the start, as one block to a ".sdw" file whose index
// of time stamps is written at the end when recording stops. While playing,
// a worker reads the blocks back in file order, waits for each stamp and
// replays the event on the main thread. The clock is the system millisecond
// clock.
class shadow_engine {
 public:
  // Size of the header that starts every recording file.
  static constexpr std::int64_t header_size = 4096;

  shadow_engine();
  // Stops recording and playback and waits for the player.
  ~shadow_engine();
  // A copy takes the settings (types and tracker id offset) and is idle.
  shadow_engine(const shadow_engine& other);
  shadow_engine& operator=(const shadow_engine& other);

  // Stops any earlier activity, creates the recording file at `path` (and
  // its folder) with its header and listens to the toolkit's input of the
  // record types. False, with a log entry, when the file cannot be created.
  bool start_recording(const std::string& path);
  // Stops listening, writes the index and closes the file; nothing when not recording.
  void stop_recording();
  bool is_recording() const;

  // Append one event block to the recording file; dropped when no file is open.
  void write_mouse_block(std::int32_t type, std::int64_t time_stamp, oglui::mouse_event e);
  void write_key_block(std::int32_t type, std::int64_t time_stamp, const oglui::key_event& e);
  // Time stamp -> file offset of the first block of that stamp, of the recording being written.
  std::map<std::int64_t, std::int64_t> get_time_index() const;

  // Stops any earlier activity and plays the recording at `path` on a worker,
  // blocks stamped before `offset_ms` left out. False when the file cannot be opened.
  bool start_playback(const std::string& path, std::int64_t offset_ms = 0);
  // Asks the player to stop before its next block.
  void stop_playback();
  bool is_playing() const;
  // Waits until the player's worker has ended.
  void wait_for_playback();

  // Replays one pointer event on the main thread: moves the system pointer to
  // the recorded position fitted to the current surface and hands the event
  // to the toolkit. A record without a surface size is skipped.
  void replay_mouse_event(const oglui::mouse_event& e);

  // One event block as read back from a recording.
  struct recorded_block {
    std::int32_t type = 0;
    std::int64_t time_stamp = 0;
    oglui::mouse_event pointer;
    oglui::key_event key;
  };
  // Reads the next event block of a recording (after "<ebb>", skipping the
  // header); false at "<tsim>" (the index) or at the end of the stream.
  static bool read_block(std::istream& in, recorded_block& block);

  // The length of a finished recording: the time stamp of its last index
  // entry; 0 when the file has no index.
  static std::int64_t read_recording_length(const std::string& path);

  // Event type bits of play_types and record_types.
  static constexpr std::int32_t pointer_events = 2;
  static constexpr std::int32_t key_events = 4;
  static constexpr std::int32_t tracker_events = 8;

  // Clears every record flag first when `reset` is set, then sets (`on`) or
  // clears the bits of `mask`.
  void set_flags(std::int32_t mask, bool on, bool reset);
  std::int32_t get_record_types() const { return record_types_; }
  std::int32_t get_play_types() const { return play_types_; }
  void set_play_types(std::int32_t types) { play_types_ = types; }
  std::int32_t get_tracker_id_offset() const { return tracker_id_offset_; }
  void set_tracker_id_offset(std::int32_t offset) { tracker_id_offset_ = offset; }

  // Fits a surface of the recorded size into the current one, keeping its
  // proportions: the part used and its margin, as fractions of the current
  // surface. The recorded size is kept. A size without area gives the whole surface.
  void fit_surface(std::int32_t recorded_width, std::int32_t recorded_height,
                   std::int32_t current_width, std::int32_t current_height);
  double get_scale_x() const { return scale_x_; }
  double get_scale_y() const { return scale_y_; }
  double get_offset_x() const { return offset_x_; }
  double get_offset_y() const { return offset_y_; }
  std::int32_t get_recorded_width() const { return recorded_width_; }
  std::int32_t get_recorded_height() const { return recorded_height_; }

  // The <shadow_engine> record: play types, record types, tracker id offset.
  static std::ostream& write(std::ostream& out, const shadow_engine& engine);
  // Reads a <shadow_engine> record; nothing is read when the stream does not start with one.
  static std::istream& read(std::istream& in, shadow_engine& engine);

 private:
  void play(std::int64_t offset_ms);
  // Waits until the stamp is due; false when playback was stopped meanwhile.
  bool wait_until(std::int64_t time_stamp);
  void replay_key_event(const oglui::key_event& e);
  void apply_mouse_event(const oglui::mouse_event& e);
  void write_block(std::int32_t type, std::int64_t time_stamp, const std::string& record);
  std::int64_t elapsed() const;

  mutable std::recursive_mutex mutex_;
  std::map<std::int32_t, std::unique_ptr<callback_handle>> subscriptions_;
  std::map<std::int64_t, std::int64_t> time_index_;
  std::string file_name_;
  std::int64_t start_time_ = 0;
  bool playing_ = false;
  bool size_warned_ = false;
  std::unique_ptr<ofile_stream> file_;
  std::unique_ptr<threading::async_task> worker_;
  // Work posted to the main thread reaches the engine through this, cleared
  // when the engine goes.
  std::shared_ptr<shadow_engine*> self_;
  std::int32_t play_types_ = pointer_events | key_events;
  std::int32_t record_types_ = pointer_events | key_events;
  std::int32_t tracker_id_offset_ = 0;
  double scale_x_ = 1.0;
  double scale_y_ = 1.0;
  double offset_x_ = 0.0;
  double offset_y_ = 0.0;
  std::int32_t recorded_width_ = 0;
  std::int32_t recorded_height_ = 0;
};

}  // namespace oxel::shadow
