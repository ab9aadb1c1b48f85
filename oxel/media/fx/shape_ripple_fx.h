#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/media/fx/blob_fx.h"
#include "oxel/vision/blob.h"

namespace oxel::media::fx {

// The "shape_ripple" effect: at every ripple period each blob of the first
// processed "blob_tracking" effect (or the blobs handed in) spawns a closed
// outline through its inflection points, which then travels against the
// points' directions, may thin, fade and slow down, and ends when its
// lifetime is over. No image input; the output is the outline drawing on the
// rectangle filled in the current colour. Saved through the base's form.
class shape_ripple_fx : public blob_fx {
 public:
  // The most ripples alive at once, the top of "ripple count".
  static constexpr int max_ripple_count = 20;

  // One travelling outline, points in the unit square (y up).
  struct ripple {
    // One point per inflection point of the blob, in its order, each with
    // the direction (cos angle, sin angle); life and lifetime in ms.
    ripple(const vision::blob& blob, float lifetime_ms);
    // Neighbours on each side that smooth a direction.
    static constexpr int smoothing_window = 10;

    // Moves every point by -(its direction normalised) * elapsed * speed,
    // times life / lifetime with deceleration; smooths the directions; then
    // life -= elapsed, down to 0.
    void advance(double elapsed_ms, double speed, bool deceleration);
    // Each direction becomes the unit sum of its neighbours' directions along
    // the closed outline (the window of smoothing_window each side, or m - 1
    // for m < 10 points), each weighed by 1.5 ^ -distance; a lone point keeps its own.
    void smooth_directions();
    // b: rises from 0 to 1 over the first tenth with fade in, else life /
    // lifetime with fade out, else 1.
    double brightness(bool fade_in, bool fade_out) const;
    // The line width in whole pixels: size, or life / lifetime * size (at
    // least 1) with fade size.
    int line_width(double size, bool fade_size) const;
    // A smoothed closed line strip in (b, b, b, 1); nothing with fewer than two points.
    void draw(double size, bool fade_size, bool fade_in, bool fade_out) const;

    std::vector<std::array<double, 2>> points;
    std::vector<std::array<double, 2>> directions;
    float life = 0.0f;
    float lifetime = 0.0f;
  };

  shape_ripple_fx();
  static std::string get_display_name() { return "shape_ripple"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;

  // Without blobs handed in: the blobs of the first "blob_tracking" effect of
  // the registry, or none.
  void update_blobs();
  const std::vector<ripple>& get_ripples() const { return ripples_; }
  // The last update and the last spawn, shared by every shape ripple, are
  // taken again from the clock at the next render of any of them.
  static void restart_shared_times();

 private:
  // "ripple count", held to 0 to 20 (one log line per value held).
  int ripple_count();

  std::vector<ripple> ripples_;
  double logged_count_ = 0.0;
};

}  // namespace oxel::media::fx
