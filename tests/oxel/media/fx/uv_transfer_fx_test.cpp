/*
 * Draws small pictures through uv_transfer_fx and reads the pixels back, checking that what lies
 * on one model's texture coordinates is redrawn on another's. The drawing tests share a fixture
 * that writes OBJ triangles to a temporary folder and loads them into the model_library singleton,
 * where the order of adding gives the numbers that the effect's model choices use. A second,
 * plainer fixture checks default values and combo entries. Library, interface and factory outlive
 * a single test, so the fixtures clean up those they touch; otherwise one test's models would
 * shift the next one's numbers.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/uv_transfer_fx.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/temp_folder.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;

// One triangle whose texture coordinates are those given, written as OBJ.
void write_triangle(const std::string& path, float u0, float v0, float size) {
  std::ofstream out(path);
  out << "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  // The right angle sits at (u0, v0) and both legs are size long: for b.obj the corners are (0.5,
  // 0.5), (0.875, 0.5) and (0.5, 0.875).
  out << "vt " << u0 << ' ' << v0 << "\nvt " << u0 + size << ' ' << v0 << "\nvt " << u0 << ' ' << v0 + size << "\n";
  out << "f 1/1 2/2 3/3\n";
}

// A library made holds the built-in shapes: the effect's choices count from
// the test's own models, so those go.
sg::model_library* library_without_built_in_models() {
  sg::model_library* library = singleton<sg::model_library>::get_instance();
  for (const std::string& name : library->get_model_names()) library->remove_model(name);
  return library;
}

// Two small models in the library: A's triangle at (0.1, 0.1), B's at (0.5, 0.5).
class uv_transfer_models : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    // Drops any library an earlier test left, so the next get_instance() makes a new one.
    singleton<sg::model_library>::destroy_instance();
    // Multiples of 1/8 fall on whole texels. In a 32 texel picture A starts at texel 4, B at texel
    // 16, and each leg is 12 texels long.
    write_triangle(folder.file("a.obj"), 0.125f, 0.125f, 0.375f);
    write_triangle(folder.file("b.obj"), 0.5f, 0.5f, 0.375f);
    auto* library = library_without_built_in_models();
    // The order matters: with the built-in shapes gone, a.obj becomes choice 0 and b.obj choice 1.
    for (const char* name : {"a.obj", "b.obj"}) {
      auto model = library->load_model(folder.file(name));
      ASSERT_NE(model, nullptr) << name;
      library->add_model(model);
    }
  }
  void TearDown() override {
    singleton<sg::model_library>::destroy_instance();
    texture_test::TearDown();
  }
  oxel::test::temp_folder folder;
};

TEST_F(uv_transfer_models, a_triangle_laid_out_on_a_appears_where_b_lays_it_out) {
  const int size = 32;
  // Red holds the column and green the row, so a pixel read back tells which texel it came from.
  // Blue is 1 everywhere, which separates drawn pixels from cleared ones.
  std::vector<rgba_f> texels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) texels.push_back({x / 32.0f, y / 32.0f, 1.0f, 1.0f});
  const rect_texture picture(size, size, texels);
  uv_transfer_fx fx;
  fx.set_parameter_value(3, 1.0, false);  // B = b.obj
  fx.set_parameter_value(4, 0.0, false);  // no multisampling: exact edges
  shader_target target(size, size, false);
  ASSERT_TRUE(target.complete());
  fx.set_input(0, test::external_texture(picture.name(), size, size));
  fx.process(size, size);
  ASSERT_EQ(fx.get_transfer_mesh().size(), 3u);
  const std::vector<rgba_f> pixels = target.read();
  int inside = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const rgba_f& p = pixels[static_cast<std::size_t>(y * size + x)];
      // B's triangle: x >= 16, y >= 16, (x - 16) + (y - 16) < 12 texels.
      const double u = (x + 0.5) / size - 0.5;
      const double v = (y + 0.5) / size - 0.5;
      // The margin of 0.01 is about a third of a texel. It leaves out pixel centres that lie
      // exactly on the slanted edge, where u + v is 0.375 and either result is allowed, while
      // column 16 (u = 0.0156) still counts as inside and column 15 as outside.
      const bool in_b = u > 0.01 && v > 0.01 && u + v < 0.365;
      const bool out_b = u < -0.01 || v < -0.01 || u + v > 0.385;
      if (in_b) {
        ++inside;
        // The texel of A's triangle at the same place within it.
        EXPECT_NEAR(p[0], 255.0f * (x - 12) / 32.0f, 1.0f) << x << "," << y;
        EXPECT_NEAR(p[1], 255.0f * (y - 12) / 32.0f, 1.0f) << x << "," << y;
        EXPECT_EQ(p[2], 255.0f);
      } else if (out_b) {
        EXPECT_EQ(p[2], 0.0f) << "nothing outside B's triangle at " << x << "," << y;
      }
    }
  // Guards against a loop that checked nothing. The bounds above take in 11 + 10 + ... + 1 = 66
  // pixels.
  EXPECT_GT(inside, 40);
  fx.release_gl_resources();
}

TEST_F(uv_transfer_models, only_a_changed_selection_draws_and_mismatched_uv_lists_stay_cleared) {
  auto* library = singleton<sg::model_library>::get_instance();
  // A square of two faces with four texture coordinates, so it can't be paired one to one with A's
  // three.
  std::ofstream(folder.file("c.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                                        "f 1/1 2/2 3/3\nf 2/2 4/4 3/3\n";
  auto square = library->load_model(folder.file("c.obj"));
  ASSERT_NE(square, nullptr);
  library->add_model(square);  // model 2
  const int size = 16;
  const rect_texture picture(size, size, std::vector<rgba_f>(size * size, {1, 1, 1, 1}));
  uv_transfer_fx fx;
  fx.set_parameter_value(4, 0.0, false);
  fx.set_input(0, test::external_texture(picture.name(), size, size));
  // Draws one frame into a new target, so the count holds nothing from earlier frames. The picture
  // is white, so red above 0 means the pixel was drawn.
  const auto lit = [&] {
    shader_target target(size, size, false);
    EXPECT_TRUE(target.complete());
    fx.process(size, size);
    int count = 0;
    for (const rgba_f& p : target.read()) count += p[0] > 0.0f ? 1 : 0;
    return count;
  };
  EXPECT_EQ(lit(), 0) << "both left at 0 from creation: cleared";
  EXPECT_TRUE(fx.get_transfer_mesh().empty());
  fx.set_parameter_value(3, 1.0, false);
  // B's legs are 6 pixels long at this size, so 15 pixel centres lie strictly inside the triangle.
  EXPECT_GT(lit(), 10) << "B chosen: A's triangle on B's layout";
  EXPECT_EQ(fx.get_transfer_mesh().size(), 3u);
  fx.set_parameter_value(3, 2.0, false);  // three UVs against four
  {
    // The mismatch is expected to raise an assertion; the block keeps this guard to the one frame
    // that causes it.
    const oxel::test::expect_assertions mismatch;
    EXPECT_EQ(lit(), 0);
  }
  EXPECT_TRUE(fx.get_transfer_mesh().empty());
  fx.release_gl_resources();
}

TEST_F(uv_transfer_models, quality_sets_the_samples_held_to_what_the_gl_offers) {
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  const rect_texture picture(4, 4, std::vector<rgba_f>(16, {1, 1, 1, 1}));
  uv_transfer_fx fx;
  fx.set_input(0, test::external_texture(picture.name(), 4, 4));
  // One effect goes through all three values, so its framebuffer has to follow the quality both up
  // and down. Where the GL offers 8 samples, the expected counts are 4, 8 and 0.
  for (const int quality : {4, 16, 0}) {
    fx.set_parameter_value(4, quality, false);
    shader_target target(8, 8, false);
    fx.process(8, 8);
    ASSERT_NE(fx.get_framebuffer(), nullptr);
    EXPECT_EQ(fx.get_framebuffer()->get_samples(), std::min(quality, static_cast<int>(most))) << quality;
  }
  fx.release_gl_resources();
  EXPECT_EQ(fx.get_framebuffer(), nullptr);
}

TEST_F(uv_transfer_models, models_of_different_sizes_give_no_list) {
  auto* library = singleton<sg::model_library>::get_instance();
  std::ofstream(folder.file("c.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                                        "f 1/1 2/2 3/3\nf 2/2 4/4 3/3\n";
  auto model = library->load_model(folder.file("c.obj"));
  ASSERT_NE(model, nullptr);
  uv_transfer_fx fx;
  {
    const oxel::test::expect_assertions mismatch;
    // Calls the list builder directly, without a frame or a parameter change. The square is never
    // added to the library; the local pointer keeps it alive.
    fx.build_transfer_mesh(*library->find_model("a.obj"), *model);
  }
  EXPECT_TRUE(fx.get_transfer_mesh().empty());
}

// Parameters and combos need no picture, so this fixture doesn't build on texture_test. The effect
// and the panel are members, made anew for each test.
class uv_transfer_panel : public ::testing::Test {
 protected:
  static constexpr int base = 4000;
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<sg::model_library>::destroy_instance();
    fx.set_ui_id_base(base);
  }
  void TearDown() override {
    // The factory holds a plain pointer to a scene on the test's stack, so it is cleared before
    // another test can follow it.
    singleton<light_fx_factory>::get_instance()->scene = nullptr;
    singleton<sg::model_library>::destroy_instance();
    singleton<oglui::oglui_interface>::destroy_instance();
  }
  // Gives each entry as name=id. A combo that isn't found and a combo without entries both give an
  // empty list.
  std::vector<std::string> entries(int id) {
    std::vector<std::string> out;
    if (auto* c = dynamic_cast<oglui::combo*>(panel.find_item(base + id, oglui::type_combo)))
      for (int i = 0; i < c->get_item_count(); ++i) out.push_back(c->get_item(i)->name + "=" + std::to_string(c->get_item(i)->id));
    return out;
  }
  uv_transfer_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

TEST_F(uv_transfer_panel, a_new_effect_and_its_combos_with_and_without_models) {
  EXPECT_EQ(fx.get_parameter(2).value, 0.0);
  EXPECT_EQ(fx.get_parameter(3).value, 0.0);
  EXPECT_EQ(fx.get_parameter(4).value, 4.0);
  EXPECT_EQ(fx.get_parameter_ids(), (std::vector<int>{2, 3, 4}));

  fx.build_panel(panel, false);
  EXPECT_TRUE(entries(2).empty()) << "no scene: no model names";

  auto* library = library_without_built_in_models();
  // Bare models are enough, as the entries use only the name and the position in the library.
  for (const char* name : {"wall", "floor", "dome"}) {
    auto model = std::make_shared<sg::mesh_model>();
    model->name = name;
    library->add_model(model);
  }
  sg::scene_graph scene;
  singleton<light_fx_factory>::get_instance()->scene = &scene;
  fx.build_panel(panel, true);
  EXPECT_EQ(entries(2), (std::vector<std::string>{"wall=0", "floor=1", "dome=2"}));
  EXPECT_EQ(entries(3), entries(2));
  fx.refresh_parameter_choices();
  EXPECT_EQ(fx.get_parameter(3).combo_items.size(), 3u);
  EXPECT_EQ(fx.get_parameter(4).combo_items.back().name, "Ultra - AA 16x");
}

}  // namespace
}  // namespace oxel::media::fx
