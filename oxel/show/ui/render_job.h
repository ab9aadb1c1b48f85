#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/timing/time.h"

namespace oxel::video {
class uncompressed_vci_encoder;
class zephrin_mp4_media_file_encoder;
}  // namespace oxel::video

namespace oxel::show {

class sequence_interface;

// The job part of the rendering panel: the render settings, and the writing
// of a stretch of the show frame by frame into a VCI clip or an MP4 file.
class render_job {
 public:
  // Output video formats.
  static constexpr int format_vci = 1;
  static constexpr int format_mp4 = 2;
  // Results of `render_frame`.
  static constexpr int frame_failed = 0;
  static constexpr int frame_written = 1;
  static constexpr int stretch_finished = 2;

  render_job();
  virtual ~render_job();
  render_job(const render_job&) = delete;
  render_job& operator=(const render_job&) = delete;

  // Prepares the job: the sequence (and in mode 0 the sub-sequence) must
  // exist, the encoder of the output format must open. False closes the job.
  bool open();
  // Renders, reads back and writes the frame at show time `t`.
  int render_frame(const timing::time& t);
  // Ends the job. A completed job finishes its file; an incomplete one
  // (failed or cancelled) drops an unfinished MP4 file, keeping an earlier
  // file of that name. False when the file could not be completed.
  bool close(bool completed);

  // Settings (saved with the show).
  int output_width = 320;
  int output_height = 240;
  timing::time time_in;
  timing::time time_out{5.0 * 60.0 * 1e6};
  int msaa = 4;
  int output_video_format = format_mp4;
  int rendering_mode = 0;  // 0: the sub-sequence's picture, 1: the 3D scene
  int sequence_id = -1;
  int sub_sequence_id = -1;
  int frame_rate = 30000;  // thousandths of frames per second
  std::string file_name = "content/default_render.vci";

  // Job state.
  bool rendering_active = false;
  double progress = 0.0;
  int frame_count = 0;
  bool alpha = false;
  std::unique_ptr<gl::framebuffer> target_framebuffer;
  gl::texture_rectangle target_texture;
  // How often the render target was made (anew).
  int target_creations = 0;
  std::unique_ptr<video::uncompressed_vci_encoder> vci_encoder;
  std::unique_ptr<video::zephrin_mp4_media_file_encoder> mp4_encoder;

 protected:
  sequence_interface* job_sequences_ = nullptr;

 private:
  void prepare_target();
  bool write_picture();

  picture<3> read_back_;
  picture<3> yuv_;
};

}  // namespace oxel::show
