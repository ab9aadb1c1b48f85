/*
 * Checks the table that ties each effect to its compiled Cg programs, and the loaders that fill
 * the table's objects. Loading an effect by name compiles whatever of its programs is not loaded
 * yet and returns how many that was, so a second load returns 0. The objects are shared by the
 * whole process, so the fixture unloads them after each test; otherwise the counts would depend on
 * test order. Registration with the factory is the other way in, and it is checked through the
 * same table and the same counts.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/fx/blur_gauss_fx.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/keystone_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/singleton.h"
#include "platform/cg/cg.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel::media::fx {
namespace {

class effect_programs_test : public gl::test::shader_test {
 protected:
  // The factory and the programs go first and the base class last, so that they are released while
  // the GL context of the fixture still exists.
  void TearDown() override {
    singleton<light_fx_factory>::destroy_instance();
    unload_effect_programs();
    unload_layer_programs();
    shader_test::TearDown();
  }
  // A row holds either a fragment or a vertex object. When the fragment is null the vertex pointer
  // is used unchecked, so a row must have one of them.
  static bool loaded(const effect_program_row& row) {
    return row.fragment != nullptr ? row.fragment->is_loaded() : row.vertex->is_initialized();
  }
};

TEST_F(effect_programs_test, every_effect_has_its_objects_and_each_compiles) {
  int fragments = 0, vertices = 0;
  std::map<std::string, int> per_effect;
  std::set<const void*> objects;
  for (const effect_program_row& row : effect_program_rows()) {
    (row.fragment != nullptr ? fragments : vertices) += 1;
    ++per_effect[row.effect];
    // The addresses go into a set, so an object shared by two rows would bring the size below 94 +
    // 6 = 100. The cast gives both branches one common pointer type.
    objects.insert(row.fragment != nullptr ? static_cast<const void*>(row.fragment) : row.vertex);
  }
  EXPECT_EQ(fragments, 94);
  EXPECT_EQ(vertices, 6);
  EXPECT_EQ(objects.size(), 100u) << "every row its own object";
  EXPECT_EQ(per_effect.size(), 43u);
  const std::map<std::string, int> some = {{"transform_3D", 17}, {"Zephrin", 4},     {"relighting", 4},
                                           {"pixelize", 3},      {"halftoning", 4},  {"linear_gradient", 2},
                                           {"keystone", 1},      {"camera_keystone", 1}, {"wave ripple", 2}};
  // A name missing from the table is inserted here with a count of 0 and so fails the comparison.
  for (const auto& [effect, count] : some) EXPECT_EQ(per_effect[effect], count) << effect;

  // Each effect's loader compiles exactly its objects, and every one compiles.
  for (const auto& [effect, count] : per_effect) {
    // Nothing has been loaded before this loop, so the number compiled must equal the effect's
    // number of rows.
    EXPECT_EQ(load_effect_programs(effect), count) << effect;
    for (const effect_program_row& row : effect_program_rows())
      if (row.effect == effect) {
        EXPECT_TRUE(loaded(row)) << effect << " " << row.entry;
      }
  }
  // Vertex objects only say they are initialised: their texts must compile too.
  const platform::cg::context_handle context = platform::cg::create_context();
  for (const effect_program_row& row : effect_program_rows())
    if (row.vertex != nullptr) {
      // Compiled a second time from the source text, in a context of the test's own, because a
      // failed compile shows here as a null program together with its error text.
      EXPECT_NE(platform::cg::create_program(context, *row.source, platform::cg::profile::vertex, row.entry), nullptr)
          << row.effect << " " << row.entry << ": " << platform::cg::get_error_text(context);
    }
  platform::cg::destroy_context(context);
}

// The simulation effects compile their programs when the factory registers
// them: afterwards every entry of theirs is loaded and a second load compiles nothing.
TEST_F(effect_programs_test, registration_loads_the_simulation_effects_programs_once) {
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  for (const char* effect : {"wave ripple", "particle_generative", "lightning", "liquid_paint", "metaballs",
                             "vector_flow", "Rutt-Etra-izer", "Kinect_3D_Render"}) {
    SCOPED_TRACE(effect);
    int rows = 0;
    for (const effect_program_row& row : effect_program_rows())
      if (row.effect == std::string(effect)) {
        // Counted so that a misspelt effect name, which matches no row, fails below and does not
        // pass with nothing checked.
        ++rows;
        EXPECT_TRUE(loaded(row)) << row.entry;
      }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(load_effect_programs(effect), 0);
  }
}

TEST_F(effect_programs_test, loading_again_compiles_nothing_and_effects_keep_their_own_objects) {
  EXPECT_EQ(load_effect_programs("keystone"), 1);
  EXPECT_EQ(load_effect_programs("keystone"), 0);
  gl::cg::fragment_program* keystone = effect_fragment_program("keystone", "projector_homography_fp");
  gl::cg::fragment_program* camera = effect_fragment_program("camera_keystone", "projector_homography_fp");
  // Both pointers are dereferenced below, so a failed lookup has to end the test here.
  ASSERT_NE(keystone, nullptr);
  ASSERT_NE(camera, nullptr);
  EXPECT_NE(keystone, camera);
  EXPECT_TRUE(keystone->is_loaded());
  EXPECT_FALSE(camera->is_loaded()) << "one effect's loader leaves the other's object alone";
  EXPECT_EQ(load_effect_programs("camera_keystone"), 1);
  EXPECT_TRUE(camera->is_loaded());
  EXPECT_NE(effect_fragment_program("Kinect_3D_Render", "depth_movement_fp"),
            effect_fragment_program("Rutt-Etra-izer", "depth_movement_fp"));
  // The two gradients share one loader; names without programs compile nothing.
  EXPECT_EQ(effect_fragment_program("circular_gradient", "fp_circular_gradient"),
            effect_fragment_program("linear_gradient", "fp_circular_gradient"));
  // Asking for one gradient compiles both programs, 2 in all, which leaves 0 for the other name.
  EXPECT_EQ(load_effect_programs("circular_gradient"), 2);
  EXPECT_EQ(load_effect_programs("linear_gradient"), 0);
  EXPECT_EQ(load_effect_programs("stack"), 0);
  // A lookup that matches no row gives null, so callers can test the pointer.
  EXPECT_EQ(effect_fragment_program("keystone", "no_such_fp"), nullptr);
  EXPECT_EQ(effect_vertex_program("Zephrin", "zephrin_fp"), nullptr);
  EXPECT_NE(effect_vertex_program("Zephrin", "swap_tex_pos_vp"), effect_vertex_program("lighting silhouette",
                                                                                          "swap_tex_pos_vp"));
  // After unloading, the next load compiles again.
  unload_effect_programs();
  // The pointer taken before the unload is still good: unloading drops the compiled program and
  // keeps the object, so addresses may be held across a reload.
  EXPECT_FALSE(keystone->is_loaded());
  EXPECT_EQ(keystone_fx::get_display_name(), "keystone");
  // The effect's own static loader fills the same object that the lookup by name returned.
  keystone_fx::load_shaders();
  EXPECT_TRUE(keystone->is_loaded());
}

// Registering the built-in effects compiles their programs on the current
// context; registering again compiles nothing.
TEST_F(effect_programs_test, registration_compiles_the_effects_programs_once) {
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  std::map<std::string, int> per_effect;
  for (const effect_program_row& row : effect_program_rows()) ++per_effect[row.effect];
  // These effects are left out of the check because registration is not expected to load them. The
  // load of "solid color" further down returns 1, which shows that its program was still waiting.
  const std::set<std::string> on_first_render = {"solid color", "linear_gradient", "test pattern"};
  for (const effect_program_row& row : effect_program_rows()) {
    if (on_first_render.count(row.effect) != 0) continue;
    EXPECT_TRUE(loaded(row)) << row.effect << " " << row.entry;
  }
  for (const auto& [effect, count] : per_effect)
    if (on_first_render.count(effect) == 0) {
      EXPECT_EQ(load_effect_programs(effect), 0) << effect;
    }
  // Loading once more after registration must leave the program loaded.
  blur_gauss_fx::load_shaders();
  EXPECT_TRUE(effect_fragment_program("blur_gauss", "glow_fp")->is_loaded());

  // A loaded object draws, its uniforms set by index.
  EXPECT_EQ(load_effect_programs("solid color"), 1);
  gl::cg::fragment_program& solid = *effect_fragment_program("solid color", "fp_solid_color");
  gl::test::shader_target target(4, 4, false);
  solid.bind();
  // Set after `bind` and by position: index 0 is the colour this program writes.
  solid.set_parameter_4f(0, 0.2f, 0.4f, 0.6f, 1.0f);
  gl::test::draw_texel_quad(4, 4);
  solid.unbind();
  const std::vector<gl::test::rgba_f> pixels = target.read();
  // Pixel 5 is column 1, row 1 of the 4 x 4 target, away from the border. The colour times 255
  // gives exactly 51, 102 and 153.
  EXPECT_EQ(pixels[5], (gl::test::rgba_f{51, 102, 153, 255}));
}

}  // namespace
}  // namespace oxel::media::fx
