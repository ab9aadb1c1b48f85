#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/recorder_support.h"
#include "oxel/picture/picture.h"
#include "oxel/video/uncompressed_vci_encoder.h"

namespace oxel::media::fx {

// The "VCI Recorder" effect: shows its input unchanged and, after a press of
// one of its six record buttons, records the picture into that slot's clip
// ("content/recording_" n ".vci") at its frame rate until `length` frames
// are written or any record button is pressed again.
class vci_recorder_fx : public light_fx {
 public:
  static constexpr int length_id = 3;
  static constexpr int frame_rate_id = 4;
  static constexpr int progress_id = 5;
  static constexpr int first_record_id = 6;  // "record_1" .. "record_6": 6 .. 11

  vci_recorder_fx();
  ~vci_recorder_fx() override;
  static std::string get_display_name() { return "VCI Recorder"; }

  void init_gl() override {}
  // Stops a recording.
  void free_gl() override { stop_recording(); }
  void render(int width, int height) override;
  // The progress slider and the record buttons' styles: 17 on the slot
  // recording, 18 on the others while recording, 15 otherwise.
  void refresh_panel(oglui::container& panel) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  void start_recording(int slot);
  void stop_recording();

  bool is_recording() const { return recording_; }
  int get_recording_slot() const { return recording_slot_; }
  int get_frames_recorded() const { return frames_recorded_; }
  double get_progress() const { return progress_; }
  // The last frame read back: blue-green-red, bottom row first.
  const ::oxel::picture<3>& get_picture() const { return picture_; }

  int length = 200;
  int frame_rate = 2997;

 private:
  video::uncompressed_vci_encoder encoder_;
  ::oxel::picture<3> picture_;
  detail::clip_frame_size clip_size_;
  std::int64_t start_time_ = 0;
  double progress_ = 0.0;
  int frames_recorded_ = 0;
  bool recording_ = false;
  int recording_slot_ = 1;
};

}  // namespace oxel::media::fx
