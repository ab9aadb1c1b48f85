#pragma once

#include <cstdint>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "time_displacement" effect: every pixel of the first input as it was
// some time ago, the delay read from the second input's brightness. The
// recent frames are the slices of one 3D texture used as a ring.
class time_displacement_fx : public light_fx {
 public:
  time_displacement_fx();
  static std::string get_display_name() { return "time_displacement"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override { history_.reset(); }
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Copies the texture into the ring's slice at the write index; the ring
  // must have been sized for it. Does not advance the write index.
  void push_frame(gl::texture& texture);

  std::uint32_t get_depth() const { return depth_; }
  std::uint32_t get_write_index() const { return write_index_; }
  std::uint32_t get_filled() const { return filled_; }
  const gl::texture_3d& get_history() const { return history_; }
  // The slice position and the filled depth the last render gave the program.
  float get_last_offset() const { return last_offset_; }
  float get_last_scale() const { return last_scale_; }

  double max_displacement_time = 1.0;
  double time_resolution = 30.0;

 private:
  void allocate_history(int width, int height);

  gl::texture_3d history_;
  gl::framebuffer framebuffer_{0};
  std::uint32_t depth_ = 0;
  std::uint32_t write_index_ = 0;
  std::uint32_t filled_ = 0;
  float last_offset_ = 0.0f;
  float last_scale_ = 0.0f;
  // The width of the last picture refused as too large for a 3D texture, warned once.
  int refused_width_ = 0;
};

}  // namespace oxel::media::fx
