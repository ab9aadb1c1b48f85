#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "echo" effect: keeps frames of its input captured every few rendered
// frames and draws them over each other (mean, minimum, maximum, sum, the
// oldest alone or a random one), leaving a trail of delayed copies.
class echo_fx : public light_fx {
 public:
  echo_fx();
  static std::string get_display_name() { return "echo"; }

  void init_gl() override { update_frame_list(); }
  // Destroys every stored frame and restarts the capture count.
  void free_gl() override;
  void render(int width, int height) override;
  void build_panel(oglui::container& panel, bool single_column) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Limits the frequency to 1..delay, smooths the three counts by the
  // filtering and drops the oldest frames beyond the new frame count, which
  // it returns.
  int update_frame_list();

  int get_frame_count() const { return frame_count_; }
  std::size_t get_stored_frame_count() const { return frames_.size(); }
  // The stored frames, newest first.
  const std::deque<gl::texture_rectangle>& get_frames() const { return frames_; }
  int get_capture_count() const { return capture_count_; }
  // The system-clock millisecond of the last step that passed the time gate.
  std::int64_t get_last_step_ms() const { return last_capture_ms_; }

  // The working members the parameters feed.
  double filtering = 0.5;
  int delay = 10;
  int frequency = 1;
  int blend_function = 1;
  int frame_skip = 1;
  int time_base = 0;
  bool fade_in = false;
  bool fade_out = false;
  bool black_and_white = false;
  bool transition_mode = false;

 private:
  void capture(const gl::texture_rectangle& input, int width, int height);
  bool passes_time_gate();
  void compose();
  // Delay, frequency, frame skip and filtering from a saved show, kept to their declared ranges.
  void bound_members();

  std::deque<gl::texture_rectangle> frames_;
  double smoothed_delay_ = 10.0;
  double smoothed_frequency_ = 1.0;
  double smoothed_frame_skip_ = 1.0;
  int frame_count_ = 1;
  std::int64_t last_capture_ms_ = 0;
  int capture_count_ = 0;
};

}  // namespace oxel::media::fx
