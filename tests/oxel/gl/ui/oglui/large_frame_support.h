#pragma once

#include <cstdlib>
#include <memory>

#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {

// A frame fixture whose surface is large enough for whole widgets; pixels are
// read in the toolkit's coordinates (top left, y down).
template <int Width, int Height>
class large_frame_fixture : public frame_fixture {
 protected:
  static constexpr int large_width = Width;
  static constexpr int large_height = Height;

  void SetUp() override {
    frame_fixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    target_.reset();
    target_ = std::make_unique<gl::test::offscreen_target>(Width, Height);
    ASSERT_TRUE(target_->complete());
    ui().set_surface_size(Width, Height);
  }
  static gl::test::rgba at(int x, int y) { return gl::test::read_pixel(x, Height - 1 - y); }
};

// Each channel within `tolerance` of the expected bytes.
inline ::testing::AssertionResult is_near_rgb(const gl::test::rgba& got, int r, int g, int b, int tolerance) {
  if (std::abs(got[0] - r) <= tolerance && std::abs(got[1] - g) <= tolerance && std::abs(got[2] - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got[0] << ", " << got[1] << ", " << got[2] << ") instead of (" << r
                                       << ", " << g << ", " << b << ")";
}

// A window without a title bar over the whole surface holding one item at a place.
inline test_window* window_holding(item* it, int width, int height, vector2i place) {
  auto* w = new test_window("holder", 900, false);
  ui().add_container(w);
  w->set_position(0, 0);
  w->set_size(width, height);
  w->add_item(it);
  it->set_position_policy(0);
  it->set_position(place.x(), place.y());
  return w;
}

}  // namespace oxel::oglui::test
