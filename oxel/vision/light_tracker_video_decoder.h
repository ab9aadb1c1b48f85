#pragma once

#include <memory>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/pixel_buffer.h"
#include "oxel/gl/texture.h"
#include "oxel/vision/light_tracker.h"
#include "oxel/vision/lt_analyzer.h"

namespace oxel::vision {

// The light tracker of a video input: each frame is reduced on the GPU to a
// grid of cells whose brightest spots are read back, merged into light
// points and handed to the analyzer, whose latest identified lights it keeps.
class light_tracker_video_decoder {
 public:
  light_tracker_video_decoder() = default;
  ~light_tracker_video_decoder();
  light_tracker_video_decoder(const light_tracker_video_decoder&) = delete;
  light_tracker_video_decoder& operator=(const light_tracker_video_decoder&) = delete;

  // Main thread, GL context current. A texture without size changes nothing.
  void analyze(gl::texture_rectangle& input);
  std::vector<light_tracker> get_lights() const { return lights; }
  // The merged points of the latest analysed frame, as the analyzer got them.
  const std::vector<lt_analyzer::point>& get_points() const { return points_; }
  // One texel per cell of the latest frame.
  const gl::texture_rectangle& get_cell_texture() const { return cells_; }
  lt_analyzer* get_analyzer() { return lt_analyzer_.get(); }
  // How many frames went to the analyzer.
  int get_analysed_frames() const { return analysed_frames_; }

  lt_analyzer_settings settings;
  std::vector<light_tracker> lights;
  // Minimum peak brightness of a cell for it to yield a point.
  double threshold = 0.5;

 private:
  std::unique_ptr<lt_analyzer> lt_analyzer_;
  gl::framebuffer framebuffer_;
  gl::texture_rectangle cells_;
  std::shared_ptr<gl::pbo_buffer_set> pixels_;
  std::vector<lt_analyzer::point> points_;
  int analysed_frames_ = 0;
};

}  // namespace oxel::vision
