/*
 * Adapts a media player to the show's player interface. The wrapped player is held by value, so it
 * lives and dies with this object, and the playback state (speed, points, position) is kept there,
 * not here. Most calls pass straight through; open and has_audio are defined in the source file,
 * the latter going through the player's decoder.
 */
#pragma once

#include <memory>
#include <string>

#include "oxel/media/player_impl.h"
#include "oxel/show/show_player.h"

namespace oxel::show {

// The show's player over the program's media player: it opens what the
// player's decoders play and forwards every call; without a decoder for the
// file, open answers false and the reads stay neutral.
class media_show_player : public show_player {
 public:
  explicit media_show_player(int option) : option_(option) {}

  // The option passed here is ignored; the path and the frame-accurate flag are what reach the
  // player.
  bool open(const std::string& path, int option, bool frame_accurate) override;
  void close() override { player_.close(); }
  bool is_open() const override { return player_.is_open(); }
  std::string get_file_name(bool full_path) const override { return player_.get_file_name(full_path); }
  void play() override { player_.play(); }
  void pause() override { player_.pause(); }
  double get_play_speed() const override { return player_.get_play_speed(); }
  void set_play_speed(double speed) override { player_.set_play_speed(speed); }
  void seek(std::int64_t frame, bool flag) override { player_.seek(frame, flag); }
  std::int64_t get_current_frame(bool raw) const override { return player_.get_current_frame(raw); }
  double get_frame_rate() const override { return player_.get_frame_rate(); }
  void set_audio_play_speed(double value) override { player_.set_audio_play_speed(value); }
  void set_in_point(int frame) override { player_.set_in_point(frame); }
  void set_out_point(int frame) override { player_.set_out_point(frame); }
  void set_loop_mode(int mode) override { player_.set_loop_mode(mode); }
  // The count is the player's duration expressed in frames.
  int get_frame_count() const override { return player_.get_duration_in_frame(); }
  int get_in_point() const override { return player_.get_in_point(); }
  bool has_audio() const override;
  // The tolerance is in seconds and applies to the player's audio sync.
  void set_sync_tolerance(double seconds) override { player_.set_audio_sync_tolerance(seconds); }

  bool draw_frame(gl::texture& target, std::int64_t frame, double fraction) override {
    return player_.draw_frame(target, frame, fraction);
  }
  bool draw_current(gl::texture& target) override { return player_.draw_frame(target, 0, true); }
  bool needs_frame() override { return player_.needs_frame(); }
  void set_frame_blending(bool on) override { player_.set_frame_blending(on); }
  double get_audio_play_speed() const override { return player_.get_audio_play_speed(); }
  video::frame_region get_frame_region() const override { return player_.get_frame_region(); }
  void set_source_rect(double x0, double y0, double x1, double y1) override {
    player_.set_source_rect(x0, y0, x1, y1);
  }

  // Gives back the constructor's value, whatever option open was called with.
  int get_option() const { return option_; }
  // The reference is to this object's own player: it must not outlive the object, and changes made
  // through it show in the calls above.
  media::player& get_media_player() { return player_; }

 private:
  // Set at construction; open does not update it.
  int option_;
  // The media player's reads are not const; the show's are.
  mutable media::player player_;
};

}  // namespace oxel::show
