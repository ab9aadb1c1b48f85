#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "oxel/picture/picture.h"
#include "oxel/video/frame_region.h"

namespace oxel::gl {
class texture;
}
namespace oxel::audio {
// A shared block of sound samples; defined with the own audio decoder.
struct audio_block;
}

namespace oxel::video {

// Kind codes answered by get_type.
enum decoder_kind : int {
  decoder_kind_vci = 0,
  decoder_kind_aci = 1,
  decoder_kind_dshow = 3,
  decoder_kind_wmf = 4,  // also still images and image sequences
  decoder_kind_image = 4,
  decoder_kind_vc4 = 8,
};

// Pixel format codes of decoded frames (get_pixel_format, set_pixel_format);
// 13, 15 and 17 are frame layouts only the YUV converter takes.
enum pixel_format : int {
  pixel_format_unknown = -1,
  pixel_format_bgr = 1,
  pixel_format_yv12 = 2,
  pixel_format_uyvy = 3,
  pixel_format_yuyv = 4,
  pixel_format_yvyu = 5,
  pixel_format_yuy2 = 6,
  pixel_format_yvu9 = 7,
  pixel_format_bgra = 8,
  pixel_format_rgb = 9,
  pixel_format_ya14 = 10,
  pixel_format_uyvyt = 11,
  pixel_format_rgba = 12,
  pixel_format_argb = 13,
  pixel_format_uyvy_709 = 15,
  pixel_format_ya16 = 16,
  pixel_format_uyva = 17,
};

// Encoding codes (get_encoding).
enum encoding : int {
  encoding_unknown = -1,
  encoding_uncompressed = 1,
  encoding_h264 = 2,
  encoding_h264_alpha = 3,
  encoding_uncompressed_audio = 6,
  encoding_animation = 7,
  encoding_vc4 = 8,
  encoding_prores = 9,
  encoding_mp4 = 10,
  encoding_cineform = 11,
};

// Loop modes (get_loop_mode, set_loop_mode).
enum loop_mode : int {
  loop_mode_none = -1,
  loop_mode_loop = 0,
  loop_mode_once = 1,
  loop_mode_ping_pong = 2,
  loop_mode_ping_pong_2 = 3,
};

// Output channel -> source channel of the file.
using audio_channel_routing = std::map<std::int32_t, std::int32_t>;
// Output channel -> gain (absent: 1.0).
using audio_channel_gains = std::map<std::int32_t, float>;

// The base of every media decoder. One decoder opens one file (or a folder of
// numbered pictures), keeps its own clock and uploads the frame its clock
// designates into a GL texture. Every operation a decoder does not replace
// answers a neutral value (false, 0, 0.0, -1, empty), so callers never test a
// decoder's class. The virtual operations keep this order: later decoders
// extend the same table. The base holds no state and no lock.
class media_file_decoder {
 public:
  media_file_decoder() = default;
  media_file_decoder(const media_file_decoder&) = delete;
  media_file_decoder& operator=(const media_file_decoder&) = delete;
  virtual ~media_file_decoder() = default;

  virtual int get_type() const = 0;
  virtual void close() {}
  virtual bool open_file(const std::string& path);
  virtual bool is_open() { return false; }
  virtual bool is_playing() { return false; }
  virtual void play() {}
  virtual void pause() {}
  virtual void stop() {}
  virtual void step_backward(int frames) { (void)frames; }
  virtual void step_forward(int frames) { (void)frames; }
  virtual void set_play_speed(double speed) { (void)speed; }
  virtual double get_play_speed() { return 0.0; }
  // position in [0, 1] over the frames 0 .. count - 1
  virtual void seek(double position) { (void)position; }
  virtual double get_position() { return 0.0; }
  virtual void seek_time(double seconds) { (void)seconds; }
  virtual double get_time() { return 0.0; }
  virtual void set_current_frame(std::int64_t frame, bool raw) { (void)frame, (void)raw; }
  virtual std::int64_t get_current_frame(bool raw) { return (void)raw, 0; }
  virtual double get_frame_fraction() { return 0.0; }
  virtual std::int64_t wrap_frame(std::int64_t frame, bool raw) { return (void)frame, (void)raw, 0; }
  virtual bool is_looping() { return false; }
  virtual void set_looping(bool looping) { (void)looping; }
  virtual void set_in_point(int frame) { (void)frame; }
  virtual void set_out_point(int frame) { (void)frame; }
  virtual int get_in_point() { return 0; }
  virtual int get_out_point() { return 0; }
  virtual double get_frame_rate() { return 0.0; }
  virtual void set_frame_rate(double rate) { (void)rate; }
  virtual int get_duration_in_frame() { return 0; }
  virtual double get_duration_in_second() { return 0.0; }
  virtual bool has_video() { return false; }
  virtual int get_width() { return 0; }
  virtual int get_height() { return 0; }
  virtual int get_stored_width() { return get_width(); }
  virtual int get_stored_height() { return get_height(); }
  virtual int get_encoding() { return encoding_unknown; }
  virtual void set_pixel_format(int format) { (void)format; }
  virtual int get_pixel_format() { return pixel_format_unknown; }
  virtual void set_loop_mode(int mode) { (void)mode; }
  virtual int get_loop_mode() { return loop_mode_none; }
  virtual bool has_frame_region() { return false; }
  virtual frame_region get_frame_region() { return {}; }
  virtual bool get_open_option() { return false; }
  virtual void set_open_option(bool read_ahead) { (void)read_ahead; }
  virtual void set_visible_area(double x0, double y0, double x1, double y1) {
    (void)x0, (void)y0, (void)x1, (void)y1;
  }
  virtual void set_max_level(int level) { (void)level; }
  virtual int get_max_level() { return 0; }
  virtual bool has_audio() { return false; }
  virtual int get_audio_channel_count() { return 0; }
  virtual double get_volume() { return 0.0; }
  virtual void set_volume(double volume) { (void)volume; }
  virtual audio_channel_routing get_channel_map() { return {}; }
  virtual void set_channel_map(const audio_channel_routing& routing) { (void)routing; }
  virtual audio_channel_gains get_output_volumes() { return {}; }
  virtual void set_output_volumes(const audio_channel_gains& gains) { (void)gains; }
  virtual double get_audio_sync_tolerance() { return 0.0; }
  virtual void set_audio_sync_tolerance(double seconds) { (void)seconds; }
  // Loads an overview of the file's whole sound (one sample frame in 441 per channel).
  virtual bool get_waveform(const std::string& path, std::shared_ptr<audio::audio_block>& buffer,
                            bool& is_float);
  // Decoders that cannot address single frames upload their current one.
  virtual bool render_frame(gl::texture& texture, int frame, bool force);
  virtual bool render_position(gl::texture& texture, double position);
  virtual bool render_current_frame(gl::texture& texture);
  virtual bool get_picture_rgba(picture<4>& out);
  virtual bool get_picture_rgb(picture<3>& out);
};

}  // namespace oxel::video
