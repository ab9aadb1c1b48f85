#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "metaballs" effect: up to 100 coloured balls drift over the output,
// grow in, live out their time, shrink away, steer towards their near
// neighbours, and are drawn as one additive glow field. They move on the
// effect's clock (time), so under an owner that leaves it alone nothing
// moves. No input. Saved through the base's form.
class metaballs_fx : public light_fx {
 public:
  // The most balls, the top of "Num_Metaballs" and the program's array.
  static constexpr int max_balls = 100;

  // Position and velocity (per 60 Hz frame) in the field, radius up to its
  // maximum, hue 0..1, lifetime in 60 Hz frames.
  struct ball {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float radius = 0.0f;
    float max_radius = 0.0f;
    float hue = 0.0f;
    float lifetime = 0.0f;
  };

  metaballs_fx();
  static std::string get_display_name() { return "metaballs"; }
  // Compiles "render_metaballs_fp" once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  // The clock's milliseconds become the last time: the first frame moves nothing.
  void init_gl() override;
  // Drops every ball and empties the output texture.
  void free_gl() override;
  void render(int width, int height) override;

  const std::vector<ball>& get_balls() const { return balls_; }
  // For a host that places balls itself (tests): the list as it stands.
  std::vector<ball>& edit_balls() { return balls_; }

 private:
  // "Num_Metaballs", held to 0 to 100 (one log line per value held).
  int ball_count();

  std::vector<ball> balls_;
  std::array<float, 4 * max_balls> upload_{};
  std::int64_t last_time_ms_ = 0;
  gl::texture_rectangle output_texture_;
  double logged_count_ = 0.0;
};

}  // namespace oxel::media::fx
