#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "oxel/monitoring/value_history.h"
#include "oxel/system/win32/file_stream.h"
#include "oxel/threading/thread.h"
#include "oxel/timing/rate_counter.h"
#include "oxel/video/media_file_decoder.h"
#include "oxel/video/h264_buffer.h"
#include "oxel/video/mem_buffer.h"
#include "oxel/gl/texture.h"
#include "platform/cuda/context.h"
#include "platform/cuda/gl_interop.h"
#include "platform/nvcodec/decoder.h"

#include <array>
#include <fstream>
#include <vector>

namespace oxel::gl {
class pbo;
}

namespace oxel::video {

class yuv_hw_converter;

// The alignment of the decoder's unbuffered reads: read offsets are rounded
// down to a multiple of it and read lengths up.
inline constexpr std::int32_t disk_sector_size = 4096;
static_assert(disk_sector_size == static_cast<std::int32_t>(win32::file_stream::sector_size));

// What a clip's companion sound offers beyond the decoder interface: its
// loop range in sample frames (the head moves into it when asked).
class audio_loop_points {
 public:
  virtual ~audio_loop_points() = default;
  virtual void set_loop_start(std::uint32_t frame, bool move_head) = 0;
  virtual void set_loop_end(std::uint32_t frame, bool move_head) = 0;
};

// Plays clips of the program's own format (".vci" info and ".vcd" data
// files). It keeps its own clock, reads each frame with one direct read at
// sector granularity and delivers it into a GL texture through the YUV
// converter: straight into a mapped pixel buffer ("VCI dual-PBO"), or from a
// pool of frames that its reader thread "vci_media_file_decoder" fills ahead
// of the play head. H.264 clips hand each frame's stored decoder input to the
// hardware decoder; the decoded picture is copied into a GL pixel buffer by a
// kernel and converted by a fragment program. Opening touches no GL (clips
// are opened on other threads too): the GL objects come at the first draw.
// Draw calls come from the thread owning the GL context.
class vci_media_file_decoder : public media_file_decoder, public threading::thread {
 public:
  vci_media_file_decoder();
  explicit vci_media_file_decoder(const std::string& path);
  ~vci_media_file_decoder() override;

  // Opens a clip; `read_ahead` lets the reader thread (memory mode) or the
  // next read (pixel-buffer mode) fetch frames before they are asked for.
  bool open_read_file(const std::string& path, bool read_ahead);

  int get_type() const override { return decoder_kind_vci; }
  void close() override;
  bool open_file(const std::string& path) override { return open_read_file(path, true); }
  bool is_open() override;
  bool is_playing() override;
  void play() override { set_play_speed(1.0); }
  void pause() override { set_play_speed(0.0); }
  void stop() override;
  void step_backward(int frames) override;
  void step_forward(int frames) override;
  void set_play_speed(double speed) override;
  double get_play_speed() override;
  void seek(double position) override;
  double get_position() override;
  void seek_time(double seconds) override;
  double get_time() override;
  void set_current_frame(std::int64_t frame, bool raw) override;
  std::int64_t get_current_frame(bool raw) override;
  double get_frame_fraction() override;
  std::int64_t wrap_frame(std::int64_t frame, bool raw) override;
  bool is_looping() override;
  void set_looping(bool looping) override;
  void set_in_point(int frame) override;
  void set_out_point(int frame) override;
  int get_in_point() override;
  int get_out_point() override;
  double get_frame_rate() override;
  void set_frame_rate(double rate) override;
  int get_duration_in_frame() override;
  double get_duration_in_second() override;
  bool has_video() override;
  int get_width() override;
  int get_height() override;
  int get_stored_width() override;
  int get_stored_height() override;
  int get_encoding() override;
  void set_pixel_format(int format) override;
  int get_pixel_format() override;
  void set_loop_mode(int mode) override;
  int get_loop_mode() override;
  bool has_frame_region() override;
  frame_region get_frame_region() override;
  bool get_open_option() override;
  void set_open_option(bool read_ahead) override;
  void set_visible_area(double x0, double y0, double x1, double y1) override;
  bool has_audio() override;
  int get_audio_channel_count() override;
  double get_volume() override;
  void set_volume(double volume) override;
  audio_channel_routing get_channel_map() override;
  void set_channel_map(const audio_channel_routing& routing) override;
  audio_channel_gains get_output_volumes() override;
  void set_output_volumes(const audio_channel_gains& gains) override;
  double get_audio_sync_tolerance() override;
  void set_audio_sync_tolerance(double seconds) override;
  bool render_frame(gl::texture& texture, int frame, bool force) override;
  bool render_position(gl::texture& texture, double position) override;
  bool render_current_frame(gl::texture& texture) override;
  bool get_picture_rgba(picture<4>& out) override { return get_picture_rgba(out, -1, false); }
  bool get_picture_rgb(picture<3>& out) override { return get_picture_rgb(out, -1, false); }

  // Copies frame f (the current one when negative) as 4 (BGRA or RGBA
  // clips) or 3 (BGR clips) bytes per pixel.
  bool get_picture_rgba(picture<4>& out, int frame, bool flag);
  bool get_picture_rgb(picture<3>& out, int frame, bool flag);

  // The band of a BGR, BGRA, UYVY, UYVYT or YA16 frame that is read and
  // shown, as fractions of the long axis (rows, columns for UYVYT and wide YA16).
  void set_read_region(double start, double length);
  // Byte offset of a fraction of the frame along the band axis: whole, even lines.
  std::uint64_t band_byte_offset(double fraction);

  // What the next read of frame k covers: its offset and length in its data
  // file (sector aligned) and where the frame starts inside the read.
  struct read_range {
    std::int32_t data_file = -1;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint32_t misalignment = 0;
    std::uint64_t frame_offset = 0;  // unaligned start of the frame (or band) in its file
    std::uint64_t frame_length = 0;  // bytes of the frame (or band)
  };
  read_range get_read_range(std::int32_t k);

  // Bytes of one stored frame, frames per data file.
  std::uint64_t get_frame_bytes();
  std::int32_t get_frames_per_data_file();
  // True when frames go straight into the pixel buffer.
  bool is_pixel_buffer_mode();
  // How many frames the reader thread has read (memory mode).
  std::int64_t get_frames_read() const { return frames_read_; }

  // Opens the companion sound of a clip (base path: folder + name) with its
  // audio thread running, null when it does not open. The audio layer
  // installs it; without one a clip plays silently.
  using companion_opener = std::function<std::unique_ptr<media_file_decoder>(const std::string& base_path)>;
  static void set_companion_opener(companion_opener opener);
  // The companion sound while it is open, else null.
  media_file_decoder* get_companion();

  // Unloads the programs of the H.264 kinds (compiled again on their next use).
  static void release_h264_programs();
  // H.264 clips: decodes frame a into the pool (reader thread or renderer).
  void fetch_h264_frame(std::int32_t a);
  // The next frame the reader would decode, -1 when none
  // (h264_buffer::get_next_frame_to_fetch at the play head).
  std::int32_t next_h264_frame();
  // The surface the last decoded picture went to, and the frame it was.
  std::int32_t get_surface_counter();
  std::int32_t get_last_decoded_frame();
  // Whether the pool holds frame f, and the picture index and the frame
  // actually decoded for it (-1 when it holds none).
  bool get_h264_slot(std::int32_t f, h264_display_record& display);
  // One pass of the reader loop for the H.264 kinds: frees the frames outside
  // the window and, while the speed lies in [0, 2], decodes the next missing
  // frame ahead of the play head; faster or backwards play fetches nothing.
  void h264_reader_pass();

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  void read_info();
  bool open_data_stream();
  bool read_file_frame(std::int32_t k, bool to_memory);
  std::uint64_t complete_async_read(bool wait);
  bool get_texture_uncompressed(gl::texture& texture, std::int32_t e, bool force);
  bool get_using_pbo(gl::texture& texture, std::int32_t e, bool force);
  void upload_pbo(gl::texture& texture);
  mem_slot* get_frame_buffer(std::int32_t f);
  void convert_from(gl::texture& texture, const std::uint8_t* pixels);
  void convert_dimensions(int& w, int& h, bool& turned);
  void check_pool_size();
  void stop_reader();
  // The reader thread's loops (`run` picks one by the clip kind): frames read
  // ahead into the pool, or H.264 frames decoded ahead, every 2 ms until a
  // stop request, a close or the open option's end.
  void read_ahead_uncompressed();
  void read_ahead_h264();
  bool stop_requested();
  std::int32_t prefetch_candidate(std::int32_t a, int i);
  // Starts the read of the first frame ahead of the play head that the pool
  // lacks; with `only_when_idle`, only when no read is in flight (so that
  // the caller never waits for one).
  void read_ahead_once(bool only_when_idle);
  bool is_band_format() const;
  bool band_on_columns() const;
  void reset_state();
  yuv_hw_converter& converter();
  gl::pbo& pixel_buffer();
  void create_h264_decoder();
  void close_h264();
  bool get_texture_h264(gl::texture& texture, std::int32_t e);
  void draw_nv12(gl::texture& texture, const h264_slot& slot);
  void sync_audio(double seconds);

  timing::rate_counter read_counter_{"Read MB counter:", 1.0, false};
  std::string info_path_;
  std::string folder_;
  std::string name_;
  monitoring::value_history sync_history_{"VCI sync timer", 1000, 30};
  win32::file_stream data_stream_;
  std::int32_t current_frame_ = 0;
  std::int32_t pbo_write_frame_ = -1;
  std::int32_t pbo_shown_frame_ = -1;
  std::int32_t last_rendered_frame_ = -1;
  std::int32_t last_read_frame_ = -1;
  bool picture_update_ = false;
  std::int64_t anchor_time_ms_ = 0;
  std::int64_t anchor_frame_ = 0;
  std::int32_t frames_per_file_ = 0;
  std::int32_t data_file_number_ = -1;
  std::int32_t in_point_ = 0;
  std::int32_t out_point_ = 0;
  double frame_rate_ = 29.97;
  double play_speed_ = 1.0;
  double band_start_ = 0.0;
  double band_length_ = 1.0;
  std::int32_t kind_ = 1;
  std::int32_t pixel_format_ = -1;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t stored_width_ = 0;
  std::int32_t stored_height_ = 0;
  std::int32_t video_length_ = 0;
  std::int32_t loop_mode_ = 0;
  bool valid_ = false;
  bool read_ahead_ = false;
  bool companion_exists_ = false;
  double audio_sync_tolerance_ = 0.075;
  bool audio_wanted_ = false;
  std::unique_ptr<media_file_decoder> companion_;
  frame_region split_region_;
  bool has_split_ = false;
  bool reader_finished_ = true;
  bool stop_request_ = false;
  std::recursive_mutex state_mutex_;
  std::recursive_mutex async_mutex_;
  mem_buffer pool_;
  mem_slot* read_slot_ = nullptr;
  std::int32_t read_slot_frame_ = -1;
  std::uint64_t pending_expected_bytes_ = 0;
  bool pending_to_pbo_ = false;
  std::unique_ptr<yuv_hw_converter> converter_;
  std::unique_ptr<gl::pbo> pbo_;
  std::uint64_t frame_bytes_ = 0;
  std::atomic<std::int64_t> frames_read_{0};

  // H.264 path
  std::array<std::uint8_t, 64> h264_format_{};
  std::vector<std::uint64_t> frame_offsets_;
  std::int32_t coded_width_ = 0;
  std::int32_t coded_height_ = 0;
  std::int32_t display_left_ = 0;
  std::int32_t display_top_ = 0;
  platform::cuda::context cuda_context_ = nullptr;
  platform::cuda::context_lock cuda_lock_ = nullptr;
  platform::nvcodec::video_decoder* hw_decoder_ = nullptr;
  h264_buffer h264_pool_;
  std::int32_t surface_counter_ = 0;
  std::int32_t last_decoded_frame_ = -1;
  std::ifstream h264_stream_;
  std::uint64_t h264_file_size_ = 0;
  unsigned nv12_pbo_ = 0;
  platform::cuda::graphics_resource nv12_resource_ = nullptr;
  std::unique_ptr<gl::texture_rectangle> nv12_texture_;
  std::unique_ptr<gl::texture_rectangle> alpha_texture_;
};

}  // namespace oxel::video
