#pragma once

#include <array>
#include <string>
#include <vector>

#include "oxel/font/font_win32.h"
#include "oxel/media/fx/blob_fx.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/picture/picture.h"
#include "oxel/vision/blob_tracker.h"

namespace oxel::media::fx {

// The "vquantize" effect: drawings from the bright points or the tracked
// blobs of its first input. Modes 0 to 2 sample the bright pixels on a
// coarse grid and draw random white strokes between them, the edges of their
// Delaunay mesh or its triangles coloured from the second input; mode 3
// places the second input on each blob; modes 4 and 5 tint the first input
// inside each blob's box. The blobs come from the first live "blob_tracking"
// effect, or from the caller with `external_blobs`.
class vquantize_fx : public blob_fx {
 public:
  vquantize_fx();
  static std::string get_display_name() { return "vquantize"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // Frees the debug font's lists.
  void free_gl() override { debug_font.delete_lists(); }
  // Dispatches on "menu_mode"; leaves the blend state as it found it.
  void render(int width, int height) override;

  // The edge limit of the strokes and of the mesh, in analysis pixels, for a
  // "max_length" value and the analysis width: 0 (no limit) when the value
  // is 0.
  static double edge_limit(double max_length, int analysis_width);

  // What the last frame of a point mode found and drew.
  struct point_report {
    int points = 0;     // points kept
    int strokes = 0;    // lines of mode 0
    int triangles = 0;  // triangles of the mesh (modes 1 and 2)
    int drawn = 0;      // triangles of mode 2 within the edge limit
  };
  const point_report& last_points() const { return last_points_; }

  vision::blob_tracker tracker;
  std::vector<vision::blob> previous_blobs;
  // Text of the debug overlay.
  gl::font debug_font{"Arial", 15, 400};
  // Smoothed lower-left corner and size of the first blob's box (shape
  // tracking with auto size).
  std::array<double, 2> smoothed_position{};
  std::array<double, 2> smoothed_size{};

 private:
  void render_points(int mode, int width, int height);
  void draw_mesh(std::vector<std::array<int, 2>> points, const oxel::picture<3>& colours, bool triangles, double limit);
  void update_blobs();
  void render_shape_tracking(int width, int height);
  void render_colorize(int mode, int width, int height);
  void draw_debug(int width, int height);
  point_report last_points_;
  std::vector<vision::blob> last_frame_blobs_;
};

}  // namespace oxel::media::fx
