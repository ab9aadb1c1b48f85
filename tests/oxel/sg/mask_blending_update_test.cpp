// The scene's blending masks: when the projectors take the current preset's
// masks, and the blending options' defaults.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "oxel/blending/blending_interface.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::sg {
namespace {

// A projector seeing one wall, the wall's blend mode and blocker flag as given.
struct blended_scene {
  // The wall's blend mode and the blocker flag on the projector's visibility entry are set
  // separately, so a test can make the projector see a blocking object or see an ordinary object
  // as a blocker.
  blended_scene(std::uint32_t blend_mode, bool blocker) {
    wall = dynamic_cast<object*>(scene.add_primitive("wall.obj", nullptr));
    wall->blend_mode = blend_mode;
    device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
    view_control& view = device->get_current_projector_key()->get_views()[0];
    view.add_visibility_id(wall->get_id());
    // Must follow add_visibility_id: back() is the entry that call has just appended for the wall.
    view.get_visibility_list().back().blocker = blocker;
    // New options start at type 7, which releases masks, so a scene left at the default could
    // never show one arriving.
    blending().options.blending_type = 2;
  }
  blending::blending_interface& blending() { return scene.get_scene_presets().get_blending(); }
  // A computed 2 x 1 mask for the projector, ready to upload.
  void give_result() {
    blending::projector_mask mask;
    mask.primitive_id = device->get_id();
    mask.width = 2;
    mask.height = 1;
    mask.values = {0.25f, 0.75f};
    // The masks go in before the flag is raised, because the flag is what announces them to the
    // next scene update.
    blending().set_masks({mask});
    blending().set_result_ready(true);
  }
  scene_graph scene;
  object* wall = nullptr;
  projector* device = nullptr;
};

// Reads back RGBA, so each texel takes four floats and red sits at every fourth: a 2 x 1 texture
// gives 8 floats, with red at indices 0 and 4. Needs a current GL context and leaves the texture
// bound.
std::vector<float> red_of(gl::texture_rectangle& texture) {
  std::vector<float> rgba(static_cast<std::size_t>(texture.get_width() * texture.get_height() * 4));
  texture.bind();
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, rgba.data());
  std::vector<float> red;
  for (std::size_t i = 0; i < rgba.size(); i += 4) red.push_back(rgba[i]);
  return red;
}

class mask_blending_update : public gl::test::texture_test {};

TEST_F(mask_blending_update, a_ready_result_reaches_the_blended_projector_once) {
  blended_scene s(blending_use_in_blending, false);
  ASSERT_TRUE(blending::is_projector_blended(s.scene, *s.device));
  s.give_result();
  s.scene.set_coverage_dirty();
  s.scene.update();
  ASSERT_TRUE(s.device->mask_texture.is_valid());
  EXPECT_EQ(s.device->mask_texture.get_width(), 2);
  EXPECT_EQ(s.device->mask_texture.get_height(), 1);
  EXPECT_EQ(red_of(s.device->mask_texture), (std::vector<float>{0.25f, 0.75f}));
  scene_animation_key_data* entry = s.scene.get_scene_presets().get_current_scene_preset()->find_entry(s.device->get_id());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(s.device->mask_texture.shares_record_with(entry->mask)) << "the projector shares the entry's texture";
  EXPECT_FALSE(s.blending().is_result_ready());

  // Without a new result a second update leaves the masks alone.
  const gl::texture_rectangle before = s.device->mask_texture;
  // Dirty again as before the first update, so the difference this time is the consumed result
  // flag. Comparing records instead of pixels also catches a fresh upload of equal values.
  s.scene.set_coverage_dirty();
  s.scene.update();
  EXPECT_TRUE(s.device->mask_texture.shares_record_with(before));
}

TEST_F(mask_blending_update, projectors_not_in_the_blending_lose_their_mask) {
  struct row {
    std::uint32_t blend_mode;
    bool blocker;
    int blending_type;
    const char* what;
  };
  // The first two rows differ from a blended projector by one input each, mode or flag; the third
  // would be blended but for its type.
  const row rows[] = {
      {blending_blocker, false, 2, "sees only a blocking object"},
      {blending_use_in_blending, true, 2, "sees the object only as a blocker"},
      {blending_use_in_blending, false, 7, "blending type 7 releases every mask"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    blended_scene s(r.blend_mode, r.blocker);
    // Starts with a valid mask, so the final check proves a release and not merely that none was
    // ever assigned.
    s.device->mask_texture.create(1, 1, nullptr, GL_LUMINANCE, GL_RGBA32F, GL_FLOAT, false);
    ASSERT_TRUE(s.device->mask_texture.is_valid());
    s.blending().options.blending_type = r.blending_type;
    // Type 7 must release the mask even with no result pending, while the other rows must lose
    // theirs although the result holds one for this projector.
    if (r.blending_type != 7) s.give_result();
    s.scene.set_coverage_dirty();
    s.scene.update();
    EXPECT_FALSE(s.device->mask_texture.is_valid());
  }
}

TEST_F(mask_blending_update, an_unknown_projector_gets_a_unit_mask_and_one_without_entry_keeps_its_own) {
  blended_scene s(blending_blender, false);
  s.blending().set_result_ready(true);  // a result without this projector's mask
  s.scene.set_coverage_dirty();
  s.scene.update();
  ASSERT_TRUE(s.device->mask_texture.is_valid());
  // A single red value also proves the unit mask is one texel in size.
  EXPECT_EQ(red_of(s.device->mask_texture), (std::vector<float>{1.0f}));

  const gl::texture_rectangle kept = s.device->mask_texture;
  // The result given next does hold a mask for this projector, so the missing preset entry alone
  // keeps it from arriving.
  s.scene.get_scene_presets().get_current_scene_preset()->remove_entry(s.device->get_id());
  s.give_result();
  s.scene.set_coverage_dirty();
  s.scene.update();
  EXPECT_TRUE(s.device->mask_texture.shares_record_with(kept));
}

TEST(blending_tools, new_options_are_on_at_512_with_type_7_and_round_trip) {
  const blending::blending_tools fresh;
  EXPECT_TRUE(fresh.enable_blending);
  EXPECT_FALSE(fresh.show_blending_debug);
  EXPECT_EQ(fresh.mask_width, 512);
  EXPECT_EQ(fresh.mask_height, 512);
  EXPECT_EQ(fresh.blending_type, 7);
  blending::blending_tools changed;
  changed.mask_width = 640;
  changed.blending_type = 3;
  changed.blending_blur = 0.5;
  changed.show_blending_debug = true;
  std::ostringstream out;
  changed.write(out);
  // Starts from the defaults, so 640 instead of 512 and type 3 instead of 7 can come only from the
  // written text.
  blending::blending_tools read;
  std::istringstream in(out.str());
  read.read(in);
  EXPECT_EQ(read.mask_width, 640);
  EXPECT_EQ(read.blending_type, 3);
  EXPECT_DOUBLE_EQ(read.blending_blur, 0.5);
  EXPECT_TRUE(read.show_blending_debug);
  std::istringstream other("<something_else>");
  read.read(other);
  // A foreign tag must leave the stream at its start for another reader; tellg() would give -1 had
  // the stream been left failed.
  EXPECT_EQ(other.tellg(), std::streampos(0));
}

}  // namespace
}  // namespace oxel::sg
