#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "clone" effect: several copies of its input, each moved, turned, scaled
// and faded relative to the one before and blended with a chosen mode; a copy
// added while the effect runs fades in over a set time.
class clone_fx : public light_fx {
 public:
  clone_fx();
  static std::string get_display_name() { return "clone"; }

  // Every copy present at the first process is fully faded in.
  void init_gl() override;
  void free_gl() override {}
  void render(int width, int height) override;

  // "fade_in_time" in milliseconds, truncated.
  std::int64_t get_fade_in_ms() const;
  // The most copies drawn ("iterations"'s range); more from a show are held to it.
  static constexpr int max_copies = 20;
  // "iterations" held to 0 .. max_copies.
  std::size_t get_copy_count() const;
  // The effect time (ms) at which each copy was added; 0: long ago.
  const std::vector<std::int64_t>& get_copy_start_ms() const { return copy_start_ms_; }
  // The fade-in weight of each copy at the last render, 0 to 1.
  const std::vector<double>& get_last_weights() const { return last_weights_; }

 private:
  std::vector<std::int64_t> copy_start_ms_;
  std::vector<double> last_weights_;
};

}  // namespace oxel::media::fx
