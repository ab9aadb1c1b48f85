// What the scene renderer keeps for the effects: the depth maps to redraw and
// the grid picture of render mode 1.
#include <gtest/gtest.h>

#include <map>

#include "oxel/sg/sg_renderer.h"

namespace oxel::sg {
namespace {

TEST(sg_renderer_requests, a_depth_map_requested_twice_is_one_entry_and_raises_the_flag_each_time) {
  sg_renderer renderer;
  renderer.depth_maps_dirty = false;
  renderer.request_depth_map_update(4);
  EXPECT_TRUE(renderer.depth_maps_dirty);
  renderer.depth_maps_dirty = false;
  renderer.request_depth_map_update(4);
  EXPECT_TRUE(renderer.depth_maps_dirty) << "raised whether or not the id was there";
  renderer.request_depth_map_update(-7);  // any id is accepted
  EXPECT_EQ(renderer.get_depth_map_requests(), (std::map<int, bool>{{-7, true}, {4, true}}));
}

TEST(sg_renderer_requests, only_render_mode_one_draws_with_the_grid_picture_and_only_once_it_is_loaded) {
  grid_texture = gl::texture_rectangle();
  for (int mode : {0, 1, 2, -1}) EXPECT_EQ(sg_renderer::get_texture_override(mode), nullptr) << mode;
  // A picture already on the card, wrapped without a GL call.
  grid_texture = gl::texture_rectangle(GL_RGB8, 7, 16, 16, 1);
  EXPECT_EQ(sg_renderer::get_texture_override(1), &grid_texture);
  for (int mode : {0, 2, 3}) EXPECT_EQ(sg_renderer::get_texture_override(mode), nullptr) << mode;
  grid_texture = gl::texture_rectangle();
  EXPECT_EQ(sg_renderer::get_texture_override(1), nullptr);
}

}  // namespace
}  // namespace oxel::sg
