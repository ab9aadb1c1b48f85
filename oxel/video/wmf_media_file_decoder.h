#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/video/media_file_decoder.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/media/source_reader.h"

namespace platform::media {
class source_reader;
class cineform_decoder;
class sound;
}  // namespace platform::media

struct prores_decoder;

namespace oxel::video {

// Plays the common container files (MP4, MOV, AVI, MPG, M2V, WMV) through the
// platform's source reader, one frame per render call, on the main thread.
// Most codecs arrive decoded as B, G, R, A rows; QuickTime raw and Animation
// frames, CineForm frames and ProRes frames are decoded here from the stored
// samples (ProRes into packed 8-bit 4:2:2 rows that the converter turns into
// RGB on the GPU). Frames are kept top row first (CineForm: bottom row first),
// uploaded through the YUV converter and handed over upright. The file's
// sound plays through the audio output on its own clock, muted at open until
// a volume is set; it follows the play speed and is moved with the frames
// when it is further than the sync tolerance from them. No lock: used from the main thread only.
class wmf_media_file_decoder : public media_file_decoder {
 public:
  // Decode kinds.
  enum : unsigned { kind_rgb32 = 0, kind_raw = 1, kind_animation = 2, kind_prores = 3, kind_cineform = 5 };

  wmf_media_file_decoder();
  ~wmf_media_file_decoder() override;

  int get_type() const override { return decoder_kind_wmf; }
  bool open_file(const std::string& path) override;
  bool is_open() override;
  bool is_playing() override;
  void step_forward(int frames) override;
  void set_play_speed(double speed) override;
  double get_play_speed() override { return play_speed_; }
  void set_current_frame(std::int64_t frame, bool raw) override;
  std::int64_t get_current_frame(bool raw) override;
  double get_frame_rate() override;
  int get_duration_in_frame() override;
  double get_duration_in_second() override { return duration_; }
  bool has_video() override { return true; }
  int get_width() override;
  int get_height() override;
  int get_encoding() override;
  int get_pixel_format() override { return four_channel_ ? pixel_format_bgra : pixel_format_bgr; }
  // The frame at that index, playing or not: read on when it is at most a
  // second ahead, sought otherwise. Every call uploads.
  bool render_frame(gl::texture& texture, int frame, bool force) override;
  bool render_current_frame(gl::texture& texture) override;
  bool get_picture_rgba(picture<4>& out) override;
  bool get_picture_rgb(picture<3>& out) override;
  bool has_audio() override;
  int get_audio_channel_count() override;
  double get_volume() override { return audio_volume_; }
  void set_volume(double volume) override;
  double get_audio_sync_tolerance() override { return audio_sync_tolerance_; }
  void set_audio_sync_tolerance(double seconds) override;
  // The sound of the open file; null without one.
  const platform::media::sound* get_sound() const { return sound_.get(); }

  // Releases everything and returns to the state after construction.
  virtual void close_file();

  // Characteristic bits of the media source.
  static constexpr std::uint32_t source_can_seek = 0x2;
  // The frame size of the stream's native media types (the reader offers
  // one: the stream's coded size): the outputs take the size of the last
  // type that has one and stay as they are otherwise. 0, also without a file.
  int get_native_frame_size(int stream, int& width, int& height);
  // The media source's characteristic bits (source_can_seek), 0 when it has
  // none; true, also without a file (an assertion is reported then).
  bool get_media_source_characteristics(std::uint32_t& characteristics);

  // What the stream's configuration chose; for tests and the media manager.
  const std::string& get_fourcc() const { return fourcc_; }
  unsigned get_decode_kind() const { return decode_kind_; }
  unsigned get_upload_format() const { return pixel_format_code_; }
  unsigned get_bits_per_pixel() const { return bits_per_pixel_; }
  // Decoding threads for the next open (0: as many as processors).
  void set_decode_threads(int threads) { decode_threads_ = threads; }
  // The ProRes frame as the decoder wrote it: "2vuy" rows (Cb, Y'0, Cr, Y'1
  // per pixel pair) `get_prores_row_bytes` apart, top row first; null
  // unless a ProRes file is open.
  const std::uint8_t* get_prores_frame() const { return prores_frame_.empty() ? nullptr : prores_frame_.data(); }
  int get_prores_row_bytes() const { return prores_row_bytes_; }

 private:
  // Result codes: 0 success, negative failures (printed as unsigned numbers).
  int configure_decoder();
  bool process_next_frame();
  void decode_sample(const std::uint8_t* bytes, std::size_t size);
  // A raw or decoded sample holding exactly one frame becomes the current
  // frame by exchanging storage with it; false for any other sample.
  bool take_whole_frame(std::vector<std::uint8_t>& bytes);
  // Opens the file's sound, if it has one (muted).
  void open_sound(const std::string& path);
  // Moves the sound to `time` (media time) when it is further away than the tolerance.
  void sync_sound(std::int64_t time);
  int decode_cineform(const std::uint8_t* bytes, std::size_t size);
  // Sizes the ProRes frame for the current width and height; false when a side is unusable.
  bool prepare_prores_frame();
  void decode_prores(const std::uint8_t* bytes, std::size_t size);
  // The ProRes frame expanded to R, G, B, A rows, top row first.
  bool prores_rgba(picture<4>& out) const;
  // The current frame as R, G, B, A rows, top row first; false without one.
  bool current_rgba(picture<4>& out);

  // Uploads the frame read last into `texture`; false without one.
  bool upload_current_frame(gl::texture& texture);
  // Draws the staging texture, which holds the frame top row first, upright into `texture`.
  void copy_upright(gl::texture& texture);

  yuv_hw_converter converter_;
  // The converted frame as it came, top row first.
  gl::texture_rectangle staging_;
  picture<4> frame4_;
  picture<3> frame3_;
  std::string fourcc_;
  std::string path_;
  double frame_rate_ = 0.0;
  double duration_ = 0.0;
  double current_time_ = 0.0;
  double play_speed_ = 0.0;
  unsigned pixel_format_code_ = pixel_format_rgb;
  unsigned bits_per_pixel_ = 32;
  unsigned decode_kind_ = kind_rgb32;
  bool four_channel_ = false;
  bool playing_ = false;
  bool refresh_ = false;
  std::unique_ptr<platform::media::source_reader> wmf_file_;
  // The last sample read, kept so that its frame-sized storage serves the next one.
  platform::media::sample sample_;
  int width_ = 0;
  int height_ = 0;

  // CineForm state.
  std::unique_ptr<platform::media::cineform_decoder> cineform_;
  int cineform_width_ = 0;
  int cineform_height_ = 0;
  int cineform_pitch_ = 0;
  int cineform_format_ = -1;  // the prepared output format, -1 none
  std::vector<std::uint8_t> cineform_buffer_;

  // ProRes state: the decoder's handle, and its output rows, which must hold
  // row bytes x height: narrow frames (widths 1-10 and 17-21) need more than
  // width x height x 3 bytes because every row is padded to whole macroblocks.
  prores_decoder** prores_ = nullptr;
  std::vector<std::uint8_t> prores_frame_;
  int prores_row_bytes_ = 0;
  std::vector<std::uint8_t> prores_upload_;  // tight rows for the converter when the rows are padded

  int decode_threads_ = 0;

  std::unique_ptr<platform::media::sound> sound_;
  double audio_volume_ = 0.0;  // percent, as last set; 0 after open (muted)
  std::int64_t sought_time_ = 0;  // media time of the frame a move asked for, read at the next render
  double audio_sync_tolerance_ = default_audio_sync_tolerance;

 public:
  // How far the sound may be from the frames before it is moved, in seconds.
  static constexpr double default_audio_sync_tolerance = 0.1;
};

}  // namespace oxel::video
