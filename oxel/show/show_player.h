#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "oxel/video/frame_region.h"

namespace oxel::gl {
class texture;
}

namespace oxel::show {

// The few media player operations the show engine calls. Layers and panels
// hold their players through this seam; by default it is the program's media
// player (media_show_player), and tests may install a factory of their own.
class show_player {
 public:
  virtual ~show_player() = default;

  // Opens a file; true on success.
  virtual bool open(const std::string& path, int option, bool frame_accurate) = 0;
  virtual void close() = 0;
  // True when a decoder holds an open file.
  virtual bool is_open() const = 0;
  virtual std::string get_file_name(bool full_path) const = 0;
  // Play speed 1 and 0; nothing without a decoder.
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual double get_play_speed() const = 0;
  virtual void set_play_speed(double speed) = 0;
  virtual void seek(std::int64_t frame, bool flag) = 0;
  // The frame the decoder shows now; 0 without decoder.
  virtual std::int64_t get_current_frame(bool raw) const = 0;
  // Frame rate of the open file; 0 without decoder.
  virtual double get_frame_rate() const = 0;
  virtual void set_audio_play_speed(double value) = 0;
  // In and out points in frames of the file; 0 loop, 1 once, 2 back and forth.
  virtual void set_in_point(int frame) { (void)frame; }
  virtual void set_out_point(int frame) { (void)frame; }
  virtual void set_loop_mode(int mode) { (void)mode; }
  // The open file's number of frames; 0 when unknown.
  virtual int get_frame_count() const { return 0; }
  // The frame the decoder counts the frames it is given from (the in point
  // of a decoder that keeps one, else 0).
  virtual int get_in_point() const { return 0; }
  // Whether the open file has sound.
  virtual bool has_audio() const { return false; }
  // How far, in seconds, the sound may drift from the picture before it is
  // moved back to it.
  virtual void set_sync_tolerance(double seconds) { (void)seconds; }

  // Drawing, for the layers' rendering. A player without pictures draws
  // nothing and answers false.
  // Draws `frame` (plus `fraction` of the next one when frame blending is
  // on) into `target`.
  virtual bool draw_frame(gl::texture& target, std::int64_t frame, double fraction) {
    (void)target, (void)frame, (void)fraction;
    return false;
  }
  // Draws the frame the decoder holds now.
  virtual bool draw_current(gl::texture& target) {
    (void)target;
    return false;
  }
  // Whether the next draw would show a frame not drawn yet.
  virtual bool needs_frame() { return true; }
  virtual void set_frame_blending(bool on) { (void)on; }
  virtual double get_audio_play_speed() const { return 0.0; }
  // Which part of the whole picture the drawn frames hold (all 0: the whole).
  virtual video::frame_region get_frame_region() const { return {}; }
  // Limits decoding to the rectangle (x0, y0)-(x1, y1) of the picture, in [0, 1].
  virtual void set_source_rect(double x0, double y0, double x1, double y1) { (void)x0, (void)y0, (void)x1, (void)y1; }
  // The player's current colour values (red, green, blue), for players that
  // have one; false and nothing written otherwise.
  virtual bool get_color(double& r, double& g, double& b) const {
    (void)r, (void)g, (void)b;
    return false;
  }
};

// A player without decoder: nothing opens, every read is 0 or empty.
class null_player : public show_player {
 public:
  explicit null_player(int option) : option_(option) {}
  bool open(const std::string&, int, bool) override { return false; }
  void close() override {}
  bool is_open() const override { return false; }
  std::string get_file_name(bool) const override { return {}; }
  void play() override {}
  void pause() override {}
  double get_play_speed() const override { return 0.0; }
  void set_play_speed(double) override {}
  void seek(std::int64_t, bool) override {}
  std::int64_t get_current_frame(bool) const override { return 0; }
  double get_frame_rate() const override { return 0.0; }
  void set_audio_play_speed(double) override {}
  int get_option() const { return option_; }

 private:
  int option_;
};

using player_factory = std::function<std::unique_ptr<show_player>(int option)>;

// A new player built with `option` by the installed factory (the media
// player when none is installed or the factory gives none).
std::unique_ptr<show_player> make_player(int option);
// Installs the factory of every later player; an empty one restores the media player.
void set_player_factory(player_factory factory);

}  // namespace oxel::show
