/*
 * Checks how a particle cloud finds its sprites on disk and how a particle looks over its life.
 * The sprite tests write small pictures and clips into a folder, let the cloud load them, and
 * compare the resulting sets and textures. Changing the mode only marks the sprites as dirty;
 * update_sprites then releases and loads, so the tests call the two in that order. The drawing
 * test skips loading for the modes that need no textures, emits one particle and reads pixels at
 * birth, mid-life and death.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/particle_cloud.h"
#include "oxel/picture/picture.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media::fx {
namespace {

using test::rgba_f;
using test::shader_target;
using pc = particle_cloud;

void write_sprite_png(const std::string& path) {
  oxel::picture<4> image(4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 200));
  // The ASSERT ends only this helper. The calling test runs on after a failure and then fails on
  // its own expectations.
  ASSERT_TRUE(oxel::picture<4>::write_png(path, image)) << path;
}

// A clip of `frames` grey frames.
void write_sprite_clip(const std::string& path, int frames) {
  video::uncompressed_vci_encoder encoder;
  ASSERT_TRUE(encoder.open(path, 1));
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(frames);
  encoder.set_source_size(64, 64);
  // One buffer of 64 x 64 x 3 = 12288 bytes serves every frame, so its size has to follow the
  // frame size passed to write_frame.
  const std::vector<std::uint8_t> bgr(64 * 64 * 3, 90);
  for (int k = 0; k < frames; ++k) ASSERT_TRUE(encoder.write_frame(64, 64, bgr.data(), 0, false));
  encoder.close();
}

// Reduces each set to its first texture index and its count, so that a whole listing compares in
// one expectation.
std::vector<std::pair<int, int>> sets_of(const pc& cloud) {
  std::vector<std::pair<int, int>> sets;
  for (const pc::sprite_set& s : cloud.get_sprite_sets()) sets.emplace_back(s.first, s.count);
  return sets;
}

class particle_sprites : public test::time_fx_test {};

TEST_F(particle_sprites, a_folder_gives_one_set_per_picture_and_per_clip_in_listing_order) {
  const oxel::test::temp_folder folder;
  write_sprite_png(folder.file("a_spark.png"));
  write_sprite_png(folder.file("b_spark.png.bak"));
  write_sprite_clip(folder.file("c_clip.vci"), 10);
  write_sprite_png(folder.file("d_spark.PNG"));
  pc cloud(10);
  const oxel::test::cout_capture out;
  cloud.init_texture(folder.path() + "/");
  EXPECT_EQ(sets_of(cloud), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 10}}))
      << "spark.PNG is not a picture by name, spark.png.bak is";
  // The sets lie end to end in the texture list: indices 0 and 1 for the two pictures and 2 to 11
  // for the ten clip frames, 12 in all. d_spark.PNG adds none, although its loading line is still
  // printed.
  EXPECT_EQ(cloud.get_sprite_textures().size(), 12u);
  for (const gl::texture_rectangle& t : cloud.get_sprite_textures()) EXPECT_TRUE(t.is_valid());
  EXPECT_NE(out.text().find("Particles - init_texture : " + folder.path() + "/"), std::string::npos);
  EXPECT_NE(out.text().find("Loading: " + folder.file("d_spark.PNG")), std::string::npos);
  // The id picks the non-negative remainder: 4 mod 3 is 1, and -5, whose remainder in C++ is -2,
  // lands on -2 + 3 = 1. With no sets there is nothing to pick, which -1 reports.
  EXPECT_EQ(pc::set_index_of(4, 3), 1);
  EXPECT_EQ(pc::set_index_of(-5, 3), 1) << "a wrapped negative id still picks a set";
  EXPECT_EQ(pc::set_index_of(4, 0), -1);
  cloud.release_sprites();
  EXPECT_TRUE(cloud.get_sprite_sets().empty());
  EXPECT_TRUE(cloud.get_sprite_textures().empty());
  EXPECT_TRUE(cloud.are_sprites_dirty());
}

TEST_F(particle_sprites, a_new_mode_swaps_the_folders_and_a_point_mode_only_releases) {
  const oxel::test::working_folder here;
  std::filesystem::create_directories("content/particles_1");
  std::filesystem::create_directories("content/particles_2");
  write_sprite_png("content/particles_1/one.png");
  write_sprite_png("content/particles_2/one.png");
  write_sprite_png("content/particles_2/two.png");
  // From mode 5 on, the folder number is the mode less 4: 5 gives 1, 6 gives 2 and 16 gives 12. An
  // empty name means that the mode uses no folder.
  EXPECT_EQ(pc::folder_of_mode(2), "content/particles/");
  EXPECT_EQ(pc::folder_of_mode(16), "content/particles_12/");
  EXPECT_EQ(pc::folder_of_mode(4), "");
  pc cloud(10);
  cloud.set_sprite_mode(5);
  cloud.update_sprites();
  EXPECT_EQ(cloud.get_sprite_folder(), "content/particles_1/");
  EXPECT_EQ(cloud.get_sprite_sets().size(), 1u);
  EXPECT_FALSE(cloud.are_sprites_dirty());
  // A second load that appended would show here as two sets instead of one.
  cloud.update_sprites();
  EXPECT_EQ(cloud.get_sprite_sets().size(), 1u) << "nothing to do while in line with the mode";
  cloud.set_sprite_mode(6);
  EXPECT_TRUE(cloud.are_sprites_dirty());
  cloud.update_sprites();
  EXPECT_EQ(cloud.get_sprite_folder(), "content/particles_2/");
  EXPECT_EQ(cloud.get_sprite_sets().size(), 2u);
  cloud.set_sprite_mode(0);
  cloud.update_sprites();
  EXPECT_TRUE(cloud.get_sprite_sets().empty());
  EXPECT_TRUE(cloud.get_sprite_textures().empty());
  // An empty folder mode looks again at every update, and finds nothing.
  cloud.set_sprite_mode(9);
  // Mode 9 maps to content/particles_5/, which this test does not create. The capture starts only
  // now, so that the lines printed by the earlier loads are not counted.
  const oxel::test::cout_capture out;
  cloud.update_sprites();
  cloud.update_sprites();
  EXPECT_TRUE(cloud.get_sprite_sets().empty());
  std::size_t looks = 0;
  // Each search resumes one character after the last hit, so every occurrence is counted once.
  for (std::size_t at = out.text().find("init_texture"); at != std::string::npos;
       at = out.text().find("init_texture", at + 1))
    ++looks;
  EXPECT_EQ(looks, 2u);
}

// Draws the cloud into a 16 x 16 target under a unit view; returns the pixels.
std::vector<rgba_f> draw_cloud(pc& cloud) {
  shader_target target(16, 16, false);
  {
    // The view gets a block of its own, so that it ends before the pixels are read back.
    gl::unit_view view;
    cloud.draw(16, 16, false);
  }
  return target.read();
}

TEST_F(particle_sprites, a_particle_is_clear_at_birth_and_opaque_halfway_between_its_colours_at_mid_life) {
  struct row {
    int mode;
    float size;  // points: hundreds of pixels; quads: of the unit square
    const char* what;
  };
  for (const row& r : {row{0, 0.05f, "smooth point"}, row{3, 0.05f, "trail point"}, row{4, 0.25f, "gauss quad"}}) {
    pc cloud(4);
    cloud.set_sprite_mode(r.mode);
    cloud.set_color_1({1, 1, 0});
    cloud.set_color_2({1, 0, 0});
    cloud.set_initial_size(r.size);
    cloud.set_final_size(r.size);
    cloud.emit({0.5, 0.5, 0}, 1, 0, 1);
    const std::vector<rgba_f> born = draw_cloud(cloud);
    // Index 8 * 16 + 8 is column 8 of row 8, the middle of the target, where a particle at (0.5,
    // 0.5) falls under the unit view.
    EXPECT_EQ(born[8 * 16 + 8], (rgba_f{0, 0, 0, 0})) << r.what;
    cloud.step(0.5);
    const std::vector<rgba_f> mid = draw_cloud(cloud);
    // Halfway from yellow (1, 1, 0) to red (1, 0, 0) is (1, 0.5, 0), or 255, 127.5, 0 in bytes.
    // The tolerance of 2 takes in the rounding.
    EXPECT_TRUE(test::near_colour(mid[8 * 16 + 8], rgba_f{255, 128, 0, 255}, 2)) << r.what;
    EXPECT_EQ(mid[0], (rgba_f{0, 0, 0, 0})) << r.what << ": the corner stays clear";
    cloud.step(0.5);
    // At the end of its life the particle still counts as live and only the drawing leaves it out,
    // so the count does not tell whether anything is visible.
    EXPECT_EQ(cloud.get_live_count(), 1) << r.what;
    EXPECT_EQ(draw_cloud(cloud)[8 * 16 + 8], (rgba_f{0, 0, 0, 0})) << r.what << ": dead particles are not drawn";
  }
  // Textured quads without a folder (mode 1) draw nothing.
  pc bare(4);
  bare.set_sprite_mode(1);
  bare.emit({0.5, 0.5, 0}, 1, 0, 1);
  // At mid-life a particle would be opaque, so a clear pixel here comes from the missing textures
  // and not from its age.
  bare.step(0.5);
  EXPECT_EQ(draw_cloud(bare)[8 * 16 + 8], (rgba_f{0, 0, 0, 0}));
}

}  // namespace
}  // namespace oxel::media::fx
