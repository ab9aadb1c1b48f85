#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/video/media_file_decoder.h"

namespace oxel::media {

// Plays one media file for its owner: picks the decoder by the file's
// extension, owns it, forwards playback to it and draws its frames into the
// owner's texture, blending two consecutive frames of the program's own clips
// so slow or off-rate playback looks smooth. Main thread only (its draws need
// the main GL context); not copied.
class player {
 public:
  // With gl_drawing false the player never touches its textures and its
  // draws answer false.
  explicit player(bool gl_drawing = true);
  ~player();
  player(const player&) = delete;
  player& operator=(const player&) = delete;

  // The decoder the player makes for a path (a folder: an image sequence),
  // not yet opened; null when no decoder plays it.
  static std::unique_ptr<video::media_file_decoder> create_decoder(const std::string& path);

  // Opens the file with a new decoder; the path is kept as the file name
  // even when opening fails (the player is then closed).
  bool open(const std::string& path, bool keep_full_size = false, bool read_ahead = false);
  void close();
  bool is_open();
  // Open on a file that has pictures to draw.
  bool is_ready();
  video::media_file_decoder* get_decoder() { return decoder_.get(); }
  // Takes over a decoder its caller made and opened, as open would keep it.
  void adopt_decoder(std::unique_ptr<video::media_file_decoder> decoder, const std::string& path);
  // full: the name as opened; otherwise the path relative to the current
  // folder when it lies inside it.
  std::string get_file_name(bool full);

  // Drawing; each answers false without GL drawing or an open decoder.
  bool draw(gl::texture& target);
  bool draw_blended(gl::texture& target, int frame, double fraction);
  // Unblended: the decoder's current frame, or the given one.
  bool draw_frame(gl::texture& target, std::int64_t frame, bool current);
  // A given frame blended with the next by `fraction`.
  bool draw_frame(gl::texture& target, std::int64_t frame, double fraction);
  // A given whole frame, unblended.
  bool draw_frame_exact(gl::texture& target, std::int64_t frame, bool current = false);
  void set_frame_blending(bool on);
  bool get_frame_blending() const { return frame_blending_; }
  // True while the player is open and its picture can change: playing, or not
  // drawn since it was opened.
  bool needs_frame();

  // Forwarded to the decoder; without one they answer the neutral value.
  int get_type();
  void play();
  void pause();
  bool is_playing();
  void set_play_speed(double speed);
  double get_play_speed();
  void set_position(double position);
  double get_position();
  void seek(std::int64_t frame, bool raw);
  std::int64_t get_current_frame(bool raw);
  void set_in_point(int frame);
  void set_out_point(int frame);
  int get_in_point();
  int get_out_point();
  double get_frame_rate();
  int get_duration_in_frame();
  bool has_video();
  int get_width();
  int get_height();
  void set_pixel_format(int format);
  void set_loop_mode(int mode);
  int get_loop_mode();
  bool has_frame_region();
  video::frame_region get_frame_region();
  bool get_open_option();
  void set_open_option(bool read_ahead);
  void set_visible_area(double x0, double y0, double x1, double y1);
  int get_audio_channel_count();
  double get_volume();
  void set_volume(double volume);
  void set_channel_map(const video::audio_channel_routing& routing);
  void set_output_volumes(const video::audio_channel_gains& gains);
  void set_audio_sync_tolerance(double seconds);

  // The names the show's layers use for some of the operations above.
  double get_audio_play_speed() { return get_volume(); }
  void set_audio_play_speed(double volume) { set_volume(volume); }
  void set_source_rect(double x0, double y0, double x1, double y1) { set_visible_area(x0, y0, x1, y1); }
  void set_sync_tolerance(double seconds) { set_audio_sync_tolerance(seconds); }
  bool get_frame_accurate() { return get_open_option(); }
  void set_frame_accurate(bool on) { set_open_option(on); }

  // The frames the blending cache holds; -1 for none.
  int get_newest_frame_index() const { return newest_index_; }
  int get_older_frame_index() const { return older_index_; }

 private:
  void reset_textures();
  void empty_cache();

  std::unique_ptr<video::media_file_decoder> decoder_;
  std::string file_name_;
  gl::texture_rectangle newest_;
  gl::texture_rectangle older_;
  bool frame_blending_ = true;
  bool reset_pending_ = true;
  int older_index_ = -1;
  int newest_index_ = -1;
  double last_direction_ = 0.0;
  double last_position_ = 0.0;
  bool gl_drawing_;
  bool drawn_since_open_ = false;
  gl::framebuffer framebuffer_{0};
};

// Reads the overview of a clip's companion sound file (the path with the
// extension ".aci"); false, outputs untouched, when that file is missing or empty.
bool load_waveform(const std::string& media_path, std::shared_ptr<audio::audio_block>& buffer, bool& is_float,
                   double& duration, double& frame_rate);

}  // namespace oxel::media
