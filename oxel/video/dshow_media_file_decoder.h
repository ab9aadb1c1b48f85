#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/video/media_file_decoder.h"
#include "oxel/video/sample_graber_callback.h"

namespace platform::media {
class graph;
class sound;
}

namespace oxel::video {

// The output formats a graph's sample grabber can be asked for; the pixel
// format codes of set_pixel_format name them.
enum class dshow_subtype { none, rgb24, rgb32, uyvy, yv12, yuyv, yvyu, yuy2, yvu9 };

// Plays files through a playback graph (MKV files): the graph's streaming
// thread decodes the file on its own clock and hands every frame to a
// sample_graber_callback; the renderer uploads the newest. The file's sound
// plays through the graph, muted at open until a volume is set. Every
// operation holds the decoder's recursive mutex.
class dshow_media_file_decoder : public media_file_decoder {
 public:
  explicit dshow_media_file_decoder(dshow_subtype wanted = dshow_subtype::rgb24);
  ~dshow_media_file_decoder() override;

  int get_type() const override { return decoder_kind_dshow; }
  dshow_subtype get_wanted_subtype() const { return requested_; }

  bool open_file(const std::string& path) override;
  bool is_open() override;
  bool is_playing() override;
  void play() override;
  void pause() override;
  void stop() override;
  void step_forward(int frames) override;
  void step_backward(int frames) override;
  void set_play_speed(double speed) override;
  double get_play_speed() override;
  void seek(double position) override;
  double get_position() override;
  void seek_time(double seconds) override;
  double get_time() override;
  void set_current_frame(std::int64_t frame, bool raw) override;
  std::int64_t get_current_frame(bool raw) override;
  bool is_looping() override;
  void set_looping(bool looping) override;
  double get_frame_rate() override;
  int get_duration_in_frame() override;
  double get_duration_in_second() override;
  bool has_video() override { return true; }
  int get_width() override;
  int get_height() override;
  void set_pixel_format(int format) override;
  int get_pixel_format() override;
  bool has_audio() override;
  double get_volume() override;
  void set_volume(double volume) override;
  bool render_current_frame(gl::texture& texture) override;
  bool get_picture_rgba(picture<4>& out) override;
  bool get_picture_rgb(picture<3>& out) override;

  // Releases the graph and returns to the closed state (the loop flag stays).
  virtual void close_file();

  // Frame-accurate delivery: the streaming thread waits until each frame is taken.
  void set_wait_frame(bool wait);
  bool get_wait_frame();
  sample_graber_callback& get_callback() { return callback_; }
  // Volume of the graph in hundredths of a decibel.
  long get_graph_volume();
  // The sound of the open file; null when closed.
  const platform::media::sound* get_sound();

 private:
  void init_filter_graph();
  bool set_sample_graber();
  void initialize_callback();
  // Once per open, after the grabber chain stands: the callback receives
  // the graph's samples from then on.
  void install_sample_callback();
  void end_of_file_check();
  // The pixel format code of a subtype; -1 unknown.
  static int code_of(dshow_subtype subtype);

  std::recursive_mutex mutex_;
  std::string path_;
  dshow_subtype requested_;
  dshow_subtype current_;
  double play_speed_ = 1.0;
  double audio_volume_ = 0.0;  // percent, as last set; 0 after open (muted)
  int frame_width_ = 0;
  int frame_height_ = 0;
  std::size_t buffer_size_ = 0;
  std::vector<std::uint8_t> buffer_;
  bool started_ = false;
  bool playing_ = false;
  bool callback_installed_ = false;
  bool loop_ = true;
  bool wait_frame_ = false;
  sample_graber_callback callback_;
  std::unique_ptr<platform::media::graph> graph_;
  dshow_subtype connected_ = dshow_subtype::none;
};

}  // namespace oxel::video
