#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace oxel::shadow {

// The recorder and player of input recording. So far it holds its settings
// (which event types it plays and records, the tracker id offset) and the
// geometry with which recorded pointer positions are fitted to the surface.
class shadow_engine {
 public:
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
