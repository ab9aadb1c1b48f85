#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "strobe" effect: a ring of frames captured at a chosen video frame
// rate, showing the frame captured a chosen number of captures ago.
class strobe_fx : public light_fx {
 public:
  strobe_fx();
  static std::string get_display_name() { return "strobe"; }

  // Sizes the ring; a later "strobe_buffer" change resizes it at the next set-up.
  void init_gl() override { resize_ring(); }
  void free_gl() override { frames_.clear(); }
  void render(int width, int height) override;
  // After the base handling, a new "strobe_buffer" keeps "strobe" below it
  // and lowers the maximum of "strobe".
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  // The standard refresh; the "strobe" slider also takes the parameter's maximum.
  void refresh_panel(oglui::container& panel) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Brings the ring to `strobe_buffer` entries (empty ones appended, the
  // oldest removed); returns the new length.
  int resize_ring();
  // Sets the maximum of "strobe" to strobe_buffer - 1.
  void update_strobe_maximum();
  std::size_t get_ring_size() const { return frames_.size(); }
  // The ring, newest first.
  const std::deque<gl::texture_rectangle>& get_ring() const { return frames_; }

  int frame_rate = 2997;  // hundredths of a hertz
  int strobe_buffer = 10;
  int strobe = 1;

 private:
  std::deque<gl::texture_rectangle> frames_;
  gl::framebuffer framebuffer_{0};
  std::int64_t last_capture_ms_ = 0;
};

}  // namespace oxel::media::fx
