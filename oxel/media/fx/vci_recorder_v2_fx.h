#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/recorder_support.h"
#include "oxel/picture/picture.h"
#include "oxel/video/uncompressed_vci_encoder.h"

namespace oxel::video {
class vci_media_file_decoder;
}

namespace oxel::media::fx {

// The "VCI Recorder V2" effect: one slot chosen in "Slots" with record, play,
// pause and stop buttons. It shows its input while idle or recording and the
// slot's clip while playing or paused, at "play_speed" and in "loop_mode";
// with "async_readback" the recorded picture is read back through two
// pixel-pack buffers used in turn.
class vci_recorder_v2_fx : public light_fx {
 public:
  enum state_value : int { idle = 0, recording = 1, playing = 2, paused = 3 };
  static constexpr int length_id = 3;
  static constexpr int frame_rate_id = 4;
  static constexpr int progress_id = 5;
  static constexpr int state_label_id = 6;
  static constexpr int play_id = 15;
  static constexpr int pause_id = 16;
  static constexpr int stop_id = 17;
  static constexpr int record_id = 18;
  static constexpr int play_speed_id = 19;
  static constexpr int loop_mode_id = 20;
  static constexpr int async_id = 21;
  static constexpr int slots_id = 22;

  vci_recorder_v2_fx();
  ~vci_recorder_v2_fx() override;
  static std::string get_display_name() { return "VCI Recorder V2"; }

  // Names the two pixel-pack buffers (storage once the size is known).
  void init_gl() override;
  // Finishes a clip, closes the player, frees the texture and the buffers.
  void free_gl() override;
  void render(int width, int height) override;
  // The progress slider and the state text.
  void refresh_panel(oglui::container& panel) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  void start_recording(int slot);
  void stop_recording();
  void play(int slot);
  void pause();

  int get_state() const { return state_; }
  int get_recording_slot() const { return recording_slot; }
  int get_frames_recorded() const { return frames_recorded_; }
  double get_progress() const { return progress_; }
  bool is_decoder_open() const;
  // The last frame handed to the clip: blue-green-red, bottom row first.
  const ::oxel::picture<3>& get_picture() const { return picture_; }

  int length = 200;
  int frame_rate = 2997;
  double play_speed = 1.0;
  int loop_mode = 0;
  bool async_readback = false;
  int recording_slot = 1;

 private:
  // Reads the output into `picture_`; false when no picture is ready yet
  // (the first asynchronous read-back).
  bool read_back(int width, int height);
  void write_picture(int width, int height);
  void allocate_pack_buffers(int width, int height);
  // Writes the picture waiting in the pack buffer of the last read, if any.
  void write_pending();
  // Opens the slot's clip for playing unless it is open already; false when it cannot.
  bool open_slot(int slot);
  void apply_decoder_settings(double speed);

  gl::texture_rectangle playback_texture_;
  std::unique_ptr<video::vci_media_file_decoder> decoder_;
  std::string decoder_path_;
  video::uncompressed_vci_encoder encoder_;
  ::oxel::picture<3> picture_;
  int readback_width_ = 0;
  int readback_height_ = 0;
  GLuint pack_buffers_[2] = {0, 0};
  int pack_buffer_index_ = 0;
  // A picture waits in the other pack buffer (asynchronous read-back).
  bool pending_ = false;
  int pending_width_ = 0;
  int pending_height_ = 0;
  detail::clip_frame_size clip_size_;
  std::int64_t start_time_ = 0;
  double progress_ = 0.0;
  int frames_recorded_ = 0;
  int state_ = idle;
};

}  // namespace oxel::media::fx
