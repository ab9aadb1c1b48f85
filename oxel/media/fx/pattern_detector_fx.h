#pragma once

#include <array>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "Pattern Detector" effect: sorts the pixels of a half-size copy of its
// (thresholded) input into four colour classes by which channels are not
// zero, and marks the green and blue clusters with filled rectangles of
// their colour. The classes of the last analysed frame stay readable.
class pattern_detector_fx : public light_fx {
 public:
  // The pixels of one colour class: their count and their coordinates
  // (0 to 1 across the analysed picture).
  struct colour_class {
    int count = 0;
    double sum_x = 0.0;
    double sum_y = 0.0;
    std::vector<double> xs;
    std::vector<double> ys;
  };
  // 0 red: red set, green zero; 1 green: green set, red zero; 2 blue: only
  // blue set; 3 yellow: red and green set.
  static constexpr int class_count = 4;

  pattern_detector_fx();
  static std::string get_display_name() { return "Pattern Detector"; }

  void init_gl() override {}
  void free_gl() override { debug_texture_.reset(); }
  void render(int width, int height) override;

  const std::array<colour_class, class_count>& get_classes() const { return classes_; }
  // The class with the most pixels in the last frame (the first on ties).
  int get_most_populated() const { return most_populated_; }
  const gl::texture_rectangle& get_debug_texture() const { return debug_texture_; }

 private:
  void classify(int u, int v);
  // Draws the bounding box of the class's pixels inside the window around
  // the middle of its coordinates.
  void mark_cluster(int index, int u, int v, double window_size, bool show_debug);

  std::array<colour_class, class_count> classes_;
  int most_populated_ = 0;
  oxel::picture<3> analysis_;
  gl::texture_rectangle debug_texture_;
};

}  // namespace oxel::media::fx
