#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/monitoring/value_history.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::media::fx {

// The "delay analyzer" effect measures the latency of a video chain in
// frames: it draws a counter as eight black and white bars (least
// significant bit at the left) and, when that picture comes back into its
// input, reads the bars on the input's middle line, decodes the value and
// takes the difference to the value it shows now. The panel shows the
// refresh rate, the last, mean, spread and largest delay and the frames
// counted as dropped.
class delay_analyzer_fx : public light_fx {
 public:
  static constexpr int output_only_id = 3;
  static constexpr int stats_samples_id = 4;
  static constexpr int refresh_rate_id = 5;
  static constexpr int frame_delay_id = 6;
  static constexpr int mean_delay_id = 7;
  static constexpr int var_delay_id = 8;
  static constexpr int max_delay_id = 9;
  static constexpr int time_mode_id = 10;
  static constexpr int log_output_id = 11;
  static constexpr int drop_frames_id = 12;
  static constexpr int reset_id = 13;
  static constexpr int bit_count = 8;

  delay_analyzer_fx();
  static std::string get_display_name() { return "delay analyzer"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // Restarts the frame counter; the samples and the drop count stay.
  void free_gl() override { frame_counter_ = 0; }
  void render(int width, int height) override;
  // "Reset" clears the samples and the frame counter; the drop count is a
  // total since the effect was made.
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;

  // The delay between the value shown and the value read back: shown - read,
  // plus 256 when that is smaller in magnitude (the counter wrapped between).
  static int delay_of(int shown, int read);

  int get_frame_counter() const { return frame_counter_; }
  int get_drop_count() const { return drop_count_; }
  std::size_t get_sample_count() const { return latency_history_->get_count(); }
  // The value read back at the last measurement (-1 before any).
  int get_last_read() const { return last_read_; }
  int get_last_delay() const { return last_delay_; }
  const structured_light::binary_code& get_code() const { return code_; }

 private:
  // Reads the value back from input 0 and updates the statistics, keeping at
  // most `samples` of them; false when there was nothing to read.
  bool measure(int shown, int samples, int width, int height);
  void draw_code(int shown);
  void restart_history();

  structured_light::binary_code code_;
  ::oxel::picture<3> readback_;
  std::unique_ptr<monitoring::value_history> latency_history_;
  int frame_counter_ = 0;
  int drop_count_ = 0;
  int last_read_ = -1;
  int last_delay_ = 0;
  bool rate_shown_ = false;  // whether the last measurement showed the refresh rate
};

}  // namespace oxel::media::fx
