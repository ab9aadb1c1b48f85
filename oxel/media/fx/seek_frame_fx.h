#pragma once

#include <memory>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::video {
class vci_media_file_decoder;
}

namespace oxel::media::fx {

// The "seek_frame_fx" generator: plays a clip of the program's own format
// from the content folder and shows the frame an outside position selects,
// the "encoder_position" value or a stage-automation axis of the scene,
// mapped from a range onto the clip's frames, smoothed and optionally held in
// a dead zone; one frame or two neighbours blended.
class seek_frame_fx : public light_fx {
 public:
  seek_frame_fx();
  ~seek_frame_fx() override;
  static std::string get_display_name() { return "seek_frame_fx"; }

  void init_gl() override {}
  // Closes the clip and drops both frames.
  void free_gl() override;
  void render(int width, int height) override;
  void build_panel(oglui::container& panel, bool single_column) override;
  // The standard refresh, then the position and the frame into the two labels.
  void refresh_panel(oglui::container& panel) override;

  // The position that selects the frame: the axis "automation_axis_id" of
  // the factory's scene extrapolated by "Extrapolation" at zero latency, or
  // "encoder_position" without scene, axis id below 0 or such axis.
  double get_seek_position() const;
  // The clip path for a value of "files".
  static std::string clip_path(int files);

  double get_smoothed_frame() const { return smoothed_frame_; }
  int get_opened_file() const { return opened_file_; }
  bool is_clip_open() const;
  int get_clip_frame_count() const;
  const gl::texture_rectangle& get_frame_texture() const { return frame_texture_; }
  // The following frame, blended over the shown one with "frame_blending"; at
  // the last frame it is the first (the clip loops).
  const gl::texture_rectangle& get_blend_partner_texture() const { return next_frame_texture_; }

 private:
  gl::texture_rectangle frame_texture_;
  gl::texture_rectangle next_frame_texture_;
  std::unique_ptr<video::vci_media_file_decoder> decoder_;
  int opened_file_ = 0;
  double smoothed_frame_ = 0.0;
  double position_at_open_ = 0.0;
};

}  // namespace oxel::media::fx
