// The channel combiner and splitter on the GPU, and the render-size rule
// they share with the effect module.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_fx_modules_impl.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/rgba_shader_sources.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

using gl::test::rgba_f;

// A picture of one colour.
struct solid {
  solid(int w, int h, rgba_f colour)
      : texels(static_cast<std::size_t>(w * h), colour), texture(w, h, texels), handle(GL_RGBA8, texture.name(), w, h, 0) {}
  std::vector<rgba_f> texels;
  gl::test::rect_texture texture;
  gl::texture_rectangle handle;
};

void feed(graph_module& m, int slot, const solid& picture) {
  m.find_slot(slot)->value = std::make_shared<graph_texture_data>(picture.handle);
}

// The first texel of what a slot carries, read back from its texture.
rgba_f first_texel(const graph_module& m, int slot) {
  const auto* picture = dynamic_cast<const graph_texture_data*>(m.find_slot(slot)->value.get());
  if (picture == nullptr || !picture->texture.is_valid()) return {-1, -1, -1, -1};
  const int w = picture->texture.get_width(), h = picture->texture.get_height();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
  glBindTexture(GL_TEXTURE_RECTANGLE, picture->texture.get_id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

void expect_near(const rgba_f& got, const rgba_f& want, const char* what) {
  for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1.5 / 255.0) << what << " channel " << c;
}

class image_modules : public gl::test::shader_test {
 protected:
  // The shared programs belong to this test's GL context: the next test
  // compiles them again in its own.
  void TearDown() override {
    combine_program.unload();
    combine_with_conversion_program.unload();
    split_program.unload();
    shader_test::TearDown();
  }
  graph_module& make(int type) { return *graph_manager::create_graph_module(g, type, ""); }
  graph g{"g", 0};
};

TEST_F(image_modules, the_render_size_takes_the_smallest_or_largest_source_or_the_custom_size) {
  graph_rgba_combiner_module m("c");
  m.rebuild_auto_parameters();
  const auto sized = [&m](int policy) {
    m.get_auto_parameter_selection(0)->value = policy;
    m.on_editable_parameter_change(0);
    std::array<int, 2> size = m.start_render_size();
    m.apply_size_rule(size, 1920, 1080);
    m.apply_size_rule(size, 1280, 1440);
    return size;
  };
  EXPECT_EQ(sized(0), (std::array<int, 2>{1280, 1080}));
  EXPECT_EQ(sized(1), (std::array<int, 2>{1920, 1440}));
  EXPECT_EQ(sized(2), (std::array<int, 2>{1920, 1080}));
  EXPECT_TRUE(m.find_auto_parameter(1)->is_visible) << "the custom size shows with its policy";
  EXPECT_TRUE(m.layout_changed);
  m.get_auto_parameter_float2(1)->value = {1919.7f, 1080.9f};
  m.on_editable_parameter_change(1);
  EXPECT_EQ(m.get_custom_size(), (std::array<int, 2>{1919, 1080}));
}

TEST_F(image_modules, a_combiner_fills_missing_colour_channels_and_keeps_its_output_without_a_source) {
  const rgba_f colour{0.2f, 0.6f, 0.4f, 0.5f};
  const solid green(8, 4, colour);
  graph_module& m = make(graph_rgba_combiner_module::type);
  m.process(0);
  EXPECT_EQ(m.find_slot(1000001)->value, nullptr) << "nothing rendered without a source";
  feed(m, 1, green);
  m.process(0);
  expect_near(first_texel(m, 1000001), {0.2f, 0.6f, 0.4f, 1.0f}, "only green");
  m.get_auto_parameter_bool(3)->value = true;
  m.on_editable_parameter_change(3);
  m.process(0);
  const float luma = 0.2126f * 0.2f + 0.7152f * 0.6f + 0.0722f * 0.4f;
  expect_near(first_texel(m, 1000001), {luma, luma, luma, 1.0f}, "luma");
  const auto kept = m.find_slot(1000001)->value;
  m.find_slot(1)->value.reset();
  m.process(0);
  EXPECT_EQ(m.find_slot(1000001)->value, kept) << "no source keeps the previous output";

  // Saved and read back, the luma flag returns through its parameter.
  std::ostringstream text;
  m.write(text);
  graph_module& copy = make(graph_rgba_combiner_module::type);
  std::istringstream in(text.str());
  copy.read(in);
  EXPECT_TRUE(static_cast<graph_rgba_combiner_module&>(copy).performs_luma_conversion());
}

TEST_F(image_modules, a_combiner_with_only_alpha_reads_every_channel_from_it) {
  const solid alpha(4, 4, {0.8f, 0.4f, 0.2f, 0.6f});
  graph_module& m = make(graph_rgba_combiner_module::type);
  feed(m, 3, alpha);
  m.process(0);
  expect_near(first_texel(m, 1000001), {0.8f, 0.4f, 0.2f, 0.6f}, "alpha only");
}

TEST_F(image_modules, the_splitter_gives_one_grey_picture_per_channel) {
  const solid opaque(8, 8, {0.2f, 0.6f, 1.0f, 1.0f});
  graph_module& m = make(graph_rgba_splitter_module::type);
  feed(m, 0, opaque);
  m.process(0);
  expect_near(first_texel(m, 1000001), {0.2f, 0.2f, 0.2f, 1.0f}, "red");
  expect_near(first_texel(m, 1000002), {0.6f, 0.6f, 0.6f, 1.0f}, "green");
  expect_near(first_texel(m, 1000004), {1.0f, 1.0f, 1.0f, 1.0f}, "alpha of an opaque picture: white");
}

TEST_F(image_modules, a_combiner_element_without_its_base_element_reads_nothing_and_reports) {
  graph_module& m = make(graph_rgba_combiner_module::type);
  const oxel::test::expect_assertions expected;
  const test::log_capture log;
  std::istringstream in("<graph_rgba_combiner_module>\n<graph_module>\n</graph_module>\n</graph_rgba_combiner_module>\n");
  m.read(in);
  EXPECT_EQ(log.count(ERROR, "token == close_tag"), 1);
}

}  // namespace
}  // namespace oxel::graph
