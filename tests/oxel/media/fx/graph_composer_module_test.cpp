// The composer module: which sources it shows, how it layers them with the
// layer blend modes (pixels read back), and what it keeps without sources.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/graph_composer_module.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/transform_fx.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::media::fx {
namespace {

using gl::test::rgba_f;
using rgb = std::array<float, 3>;

// A picture of one colour.
struct solid {
  // Each of the w * h texels is filled with the same colour, and the handle carries the size the
  // composer reads, with the GL name of the texture beside it.
  solid(int w, int h, rgba_f colour)
      : texture(w, h, std::vector<rgba_f>(static_cast<std::size_t>(w * h), colour)),
        handle(GL_RGBA8, texture.name(), w, h, 0) {}
  // Stands before handle on purpose: members are initialised in declaration order, and handle
  // takes its GL name from this texture.
  gl::test::rect_texture texture;
  gl::texture_rectangle handle;
};

// Every texel of a picture, row by row from the bottom, 0 to 1.
std::vector<rgba_f> texels_of(const gl::texture_rectangle& picture) {
  const int w = picture.get_width(), h = picture.get_height();
  // Four bytes per texel, so an 8 x 8 picture gives 256 bytes and 64 entries in the result.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
  glBindTexture(GL_TEXTURE_RECTANGLE, picture.get_id());
  // Rows are asked for without padding, because the loop below treats the bytes as one unbroken
  // run.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  std::vector<rgba_f> out(static_cast<std::size_t>(w * h));
  // Byte i belongs to texel i / 4 and channel i % 4: byte 6 is the blue of texel 1. Dividing by
  // 255 maps 255 to 1.0.
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i / 4][i % 4] = bytes[i] / 255.0f;
  return out;
}

// Gives each test a GL context, a factory that knows just the blend effect, and a graph to make
// modules in. The tests put pictures straight into the input slots, call process() themselves and
// read the picture back from slot 25.
class composer_module_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base's SetUp returns from that function only, so without this check
    // the set-up would go on without a usable context.
    if (HasFatalFailure()) return;
    // Only the blend effect: start-up's registration would compile every
    // effect's programs in this test's context, which ends with the test.
    singleton<light_fx_factory>::destroy_instance();
    singleton<light_fx_factory>::get_instance()->register_descriptor(
        "transform_3D", [] { return std::make_unique<transform_fx>(); });
    graph_composer_module::register_creator();
    // The graph sits in an optional so that TearDown can end it at a chosen moment, rather than
    // when the fixture object itself is destroyed.
    g.emplace("g", 0);
  }
  void TearDown() override {
    // The graph goes first, while the context is still there; the base's TearDown comes last
    // because the steps before it may still give back GL objects.
    g.reset();
    singleton<light_fx_factory>::destroy_instance();
    unload_layer_programs();
    texture_test::TearDown();
  }
  // Each call makes another module in the same graph, so one test can compare a used module with a
  // fresh one.
  graph_composer_module& make() {
    graph::graph_module* m = graph::graph_manager::create_graph_module(*g, graph_composer_module::type, "");
    EXPECT_NE(dynamic_cast<graph_composer_module*>(m), nullptr);
    return *static_cast<graph_composer_module*>(m);
  }
  // Sets the slot's value directly, as if a link had delivered it, so no graph update is needed
  // before process().
  static void feed(graph_composer_module& m, int slot, const solid& picture) {
    m.find_slot(slot)->value = std::make_shared<graph::graph_texture_data>(picture.handle);
  }
  // A source's index is also the id of its blend mode, and its opacity lies first_opacity_id
  // further on: source 1 has mode 1 and opacity 26. The values are written without a change
  // notice; process() picks them up itself.
  static void set_source(graph_composer_module& m, int index, int mode, float opacity) {
    m.get_auto_parameter_selection(index)->value = mode;
    m.get_auto_parameter_float(index + graph_composer_module::first_opacity_id)->value = opacity;
  }
  // Unlike the modes and opacities, the count needs the change notice, since that is what shows or
  // hides slots and parameters.
  static void set_quantity(graph_composer_module& m, int count) {
    m.get_auto_parameter_selection(graph_composer_module::source_quantity_id)->value = count;
    m.on_editable_parameter_change(graph_composer_module::source_quantity_id);
  }
  // The picture output 25 carries.
  static gl::texture_rectangle output_of(const graph_composer_module& m) {
    // The cast gives null both for an empty slot and for another kind of data; the caller then
    // gets an invalid texture to test with is_valid().
    const auto* out = dynamic_cast<const graph::graph_texture_data*>(m.find_slot(25)->value.get());
    return out != nullptr ? out->texture : gl::texture_rectangle();
  }
  std::optional<graph::graph> g;
};

TEST_F(composer_module_test, source_quantity_shows_the_inputs_and_parameters_of_that_many_sources) {
  graph_composer_module& m = make();
  const auto shown_inputs = [&m] {
    std::vector<int> ids;
    // Input slots have the ids 0 to 23, one for each of the 24 possible sources.
    for (int id = 0; id < 24; ++id)
      if (m.find_slot(id)->visibility) ids.push_back(id);
    return ids;
  };
  const auto shown_parameters = [&m] {
    std::vector<int> ids;
    // The count parameter is left out, so the list holds just the pairs of mode and opacity.
    for (const auto_parameter* p : m.get_auto_parameters())
      if (p->is_visible && p->get_id() != graph_composer_module::source_quantity_id) ids.push_back(p->get_id());
    return ids;
  };
  EXPECT_EQ(shown_inputs(), (std::vector<int>{0, 1}));
  // Each source's opacity follows its mode in the panel, so the ids alternate: 0 and 25 for the
  // first source, 1 and 26 for the second.
  EXPECT_EQ(shown_parameters(), (std::vector<int>{0, 25, 1, 26}));
  ASSERT_EQ(m.output_slots.size(), 1u);
  EXPECT_EQ(m.output_slots[0].slot_id, 25);

  const auto_parameter_selection* quantity = m.get_auto_parameter_selection(50);
  ASSERT_NE(quantity, nullptr);
  EXPECT_EQ(quantity->s_value, "Source Quantity");
  // Counts run from 2 to 24, which makes 23 entries. An entry's value is the count itself, not its
  // position.
  ASSERT_EQ(quantity->items.size(), 23u);
  EXPECT_EQ(quantity->items.front().name, "2 Sources");
  EXPECT_EQ(quantity->items.back().name, "24 Sources");
  EXPECT_EQ(quantity->items.back().value, 24);
  EXPECT_EQ(quantity->value, 2);
  const auto_parameter_selection* mode = m.get_auto_parameter_selection(23);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->s_value, "Blend Mode 24");
  EXPECT_EQ(mode->selected_name, "Mix");
  // Mode values start at 1, so the entry at index 13 is mode 14 and the one at index 24 is mode
  // 25.
  ASSERT_EQ(mode->items.size(), 25u);
  EXPECT_EQ(mode->items[13].name, "Multiply + Mix Alpha 2");
  EXPECT_EQ(mode->items[24].value, 25);
  // The last source has index 23, so its opacity has the id 25 + 23 = 48.
  const auto_parameter_float* opacity = m.get_auto_parameter_float(48);
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(opacity->s_value, "value 24");
  EXPECT_EQ(opacity->value, 1.0f);
  EXPECT_EQ(opacity->min_value, 0.0f);
  EXPECT_EQ(opacity->max_value, 1.0f);

  // Cleared first, so that a true value below can only come from the change of count.
  m.layout_changed = false;
  set_quantity(m, 4);  // the third choice, "4 Sources"
  EXPECT_EQ(shown_inputs(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(shown_parameters(), (std::vector<int>{0, 25, 1, 26, 2, 27, 3, 28}));
  EXPECT_TRUE(m.layout_changed) << "the editor rebuilds the panel";

  // Saved as the plain envelope; the count comes back with what it shows.
  std::ostringstream text;
  m.write(text);
  // Searching backwards from position 0 can match at the start only, so this checks the opening
  // tags and nothing further in.
  EXPECT_EQ(text.str().rfind("<graph_composer_module>\n<base>\n<graph_module>\n", 0), 0u) << text.str();
  // The copy starts with the default of 2 sources, so a visible slot 3 shows that reading applied
  // the count and did not merely store it.
  graph_composer_module& copy = make();
  std::istringstream in(text.str());
  copy.read(in);
  EXPECT_EQ(copy.get_auto_parameter_selection(50)->value, 4);
  EXPECT_TRUE(copy.find_slot(3)->visibility);
  EXPECT_TRUE(copy.find_auto_parameter(28)->is_visible);
  // Slot 4 is the first one past a count of 4.
  EXPECT_FALSE(copy.find_slot(4)->visibility);
}

TEST_F(composer_module_test, the_output_takes_the_largest_width_and_height_and_each_source_covers_it) {
  graph_composer_module& m = make();
  // Neither picture is largest in both directions: the width 64 comes from red and the height 64
  // from green.
  const solid red(64, 32, {1, 0, 0, 1});
  const solid green(32, 64, {0, 1, 0, 1});
  feed(m, 0, red);
  feed(m, 1, green);
  // Adding keeps both colours visible wherever both sources reach, which a mode that hides the
  // lower one would not.
  set_source(m, 1, 2, 1.0f);  // "Add"
  m.process(0.016f);
  const gl::texture_rectangle out = output_of(m);
  ASSERT_TRUE(out.is_valid());
  EXPECT_EQ(out.get_width(), 64);
  EXPECT_EQ(out.get_height(), 64);
  const std::vector<rgba_f> texels = texels_of(out);
  // The four corners of a 64 x 64 picture: 0, 63, 4032 and 4095. A source drawn at its own size,
  // without stretching, would miss some of them.
  for (const std::size_t at : {std::size_t{0}, std::size_t{63}, texels.size() - 64, texels.size() - 1}) {
    EXPECT_NEAR(texels[at][0], 1.0f, 1.5 / 255) << "red over the whole output, texel " << at;
    EXPECT_NEAR(texels[at][1], 1.0f, 1.5 / 255) << "green over the whole output, texel " << at;
    EXPECT_NEAR(texels[at][3], 1.0f, 1.5 / 255);
  }
}

// What the composer must give for a source S drawn at opacity o over an
// opaque backdrop D, by the blend-mode table: c is what the effect writes
// without a backdrop (colour times alpha), ca its alpha.
struct mode_case {
  const char* what;
  int mode;
  float opacity;
  rgba_f source;
  // Called once per colour channel. d is the backdrop's channel, and b the source's channel before
  // any alpha; the rows for the backdrop modes call their first argument a.
  std::function<float(float d, float c, float ca, float b)> expected;
};

TEST_F(composer_module_test, each_blend_mode_layers_the_source_over_the_composition_by_its_formula) {
  // The channels lie on both sides of 0.5, so Overlay goes through both of its branches.
  const rgba_f backdrop{0.6f, 0.3f, 0.1f, 1.0f};
  const rgba_f half{0.4f, 0.8f, 0.2f, 0.5f};
  const rgba_f opaque{0.4f, 0.8f, 0.2f, 1.0f};
  // The source's alpha counts twice in Mix: red of half gives c = 0.4 * 0.5 = 0.2 and ca = 0.5, so
  // over 0.6 the result is 0.2 * 0.5 + 0.6 * 0.5 = 0.4.
  const mode_case cases[] = {
      {"Mix", 1, 1.0f, half, [](float d, float c, float ca, float) { return c * ca + d * (1 - ca); }},
      {"Add at half opacity", 2, 0.5f, opaque, [](float d, float c, float ca, float) { return d + c * ca; }},
      {"Add of a half-transparent source", 2, 1.0f, half, [](float d, float c, float ca, float) { return d + c * ca; }},
      {"Sub", 3, 0.5f, opaque, [](float d, float c, float ca, float) { return d - c * ca; }},
      {"Sub Reverse", 4, 1.0f, opaque, [](float d, float c, float ca, float) { return c * ca - d; }},
      {"Maximum at half opacity", 5, 0.5f, opaque, [](float d, float c, float, float) { return std::max(c * 0.5f, d); }},
      {"Minimum", 6, 1.0f, opaque, [](float d, float c, float, float) { return std::min(c, d); }},
      {"Mix Alpha", 7, 0.5f, half,
       [](float d, float c, float ca, float) { return c * 0.5f + d * (1 - ca); }},
      {"Multiply", 8, 1.0f, opaque, [](float d, float c, float, float) { return c * d; }},
      {"Screen", 9, 1.0f, opaque, [](float d, float c, float, float) { return c + d * (1 - c); }},
      {"Multiply + Mix Alpha 2", 14, 1.0f, half, [](float d, float c, float ca, float) { return c * d + d * (1 - ca); }},
      // The modes the effect draws against the backdrop copy, mixed by the
      // source's alpha times the opacity.
      {"Overlay", 10, 1.0f, opaque,
       [](float a, float, float ca, float b) {
         // Red has a = 0.6 and b = 0.4, giving 1 - 2 * 0.4 * 0.6 = 0.52; green has a = 0.3 and b =
         // 0.8, giving 2 * 0.3 * 0.8 = 0.48.
         const float blended = a < 0.5f ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b);
         return blended * ca + a * (1 - ca);
       }},
      {"Difference at half opacity", 20, 0.5f, opaque,
       [](float a, float, float ca, float b) { return std::abs(a - b) * ca + a * (1 - ca); }},
      {"Linear Burn", 18, 1.0f, opaque,
       [](float a, float, float ca, float b) { return std::max(a + b - 1, 0.0f) * ca + a * (1 - ca); }},
  };
  for (const mode_case& row : cases) {
    SCOPED_TRACE(row.what);
    // A new module per row, so no mode, opacity or earlier picture carries over into the next
    // formula.
    graph_composer_module& m = make();
    const solid under(16, 16, backdrop);
    const solid over(16, 16, row.source);
    feed(m, 0, under);
    feed(m, 1, over);
    set_source(m, 1, row.mode, row.opacity);
    m.process(0.016f);
    const std::vector<rgba_f> texels = texels_of(output_of(m));
    ASSERT_EQ(texels.size(), 256u);
    // Column 8 of row 8, well inside the picture and away from its edges.
    const rgba_f& got = texels[8 * 16 + 8];
    // Opacity scales the alpha but not c: the Mix Alpha row has ca = 0.5 * 0.5 = 0.25 while its
    // red c stays 0.4 * 0.5 = 0.2.
    const float ca = row.source[3] * row.opacity;
    for (int ch = 0; ch < 3; ++ch) {
      const float c = row.source[static_cast<std::size_t>(ch)] * row.source[3];
      // Bytes read back hold 0 to 1 only, so the expectation is clamped too: Sub Reverse gives 0.4
      // - 0.6 = -0.2 in red, expected as 0.
      const float want =
          std::clamp(row.expected(backdrop[static_cast<std::size_t>(ch)], c, ca, row.source[static_cast<std::size_t>(ch)]),
                     0.0f, 1.0f);
      EXPECT_NEAR(got[static_cast<std::size_t>(ch)], want, 2.5 / 255) << "channel " << ch;
    }
    EXPECT_NEAR(got[3], 1.0f, 1.5 / 255) << "alpha keeps the larger of the two";
  }
}

TEST_F(composer_module_test, a_first_source_in_a_backdrop_mode_blends_against_transparent_black) {
  graph_composer_module& m = make();
  const solid picture(8, 8, {0.7f, 0.2f, 0.5f, 1.0f});
  feed(m, 0, picture);
  // With nothing beneath it the backdrop is 0, so the difference |0 - b| is the source's own
  // colour, and its alpha of 1 keeps it whole.
  set_source(m, 0, 20, 1.0f);  // "Difference"
  m.process(0.016f);
  const rgba_f got = texels_of(output_of(m))[0];
  EXPECT_NEAR(got[0], 0.7f, 1.5 / 255);
  EXPECT_NEAR(got[1], 0.2f, 1.5 / 255);
  EXPECT_NEAR(got[2], 0.5f, 1.5 / 255);
  EXPECT_NEAR(got[3], 1.0f, 1.5 / 255);

  // A half-transparent source alone: its colour times its alpha, twice
  // (the effect's and the mix's), and its own alpha.
  graph_composer_module& alone = make();
  const solid faint(8, 8, {0.8f, 0.4f, 1.0f, 0.6f});
  // Only slot 1 is filled: an empty slot 0 is passed over, and the source is drawn with the
  // default mode, Mix.
  feed(alone, 1, faint);
  alone.process(0.016f);
  const rgba_f mixed = texels_of(output_of(alone))[0];
  // The alpha of 0.6 applied twice is 0.36, so red comes out as 0.8 * 0.36 = 0.288.
  EXPECT_NEAR(mixed[0], 0.8f * 0.36f, 1.5 / 255);
  EXPECT_NEAR(mixed[2], 0.36f, 1.5 / 255);
  EXPECT_NEAR(mixed[3], 0.6f, 1.5 / 255);
}

TEST_F(composer_module_test, a_linked_input_beyond_the_source_count_is_not_composed) {
  graph_composer_module& m = make();
  const solid red(16, 16, {1, 0, 0, 1});
  const solid green(32, 32, {0, 1, 0, 1});
  feed(m, 0, red);
  feed(m, 2, green);
  // Slot 2 is the third source while the count is still 2. Its parameters can be set although
  // hidden, and they take effect once the count grows.
  set_source(m, 2, 2, 1.0f);
  m.process(0.016f);
  gl::texture_rectangle out = output_of(m);
  ASSERT_EQ(out.get_width(), 16) << "its size takes no part either";
  EXPECT_NEAR(texels_of(out)[0][1], 0.0f, 1.5 / 255);

  // Now the third source counts: the output grows to 32 x 32 and its green is added to the
  // stretched red, leaving both at 1.
  set_quantity(m, 3);
  m.process(0.016f);
  out = output_of(m);
  ASSERT_EQ(out.get_width(), 32);
  EXPECT_NEAR(texels_of(out)[0][0], 1.0f, 1.5 / 255);
  EXPECT_NEAR(texels_of(out)[0][1], 1.0f, 1.5 / 255);
}

TEST_F(composer_module_test, without_sources_or_effect_the_output_keeps_its_picture_and_the_gl_state_is_restored) {
  graph_composer_module& m = make();
  m.process(0.016f);
  ASSERT_NE(m.find_slot(25)->value, nullptr) << "the slot is given the (empty) picture";
  EXPECT_FALSE(output_of(m).is_valid());

  const solid blue(8, 8, {0, 0, 1, 1});
  feed(m, 0, blue);
  glBlendFunc(GL_ONE, GL_ZERO);
  // Subtract is not GL's default equation, so a module that reset the state to the defaults,
  // instead of restoring what it found, would fail below.
  glBlendEquation(GL_FUNC_SUBTRACT);
  glDisable(GL_BLEND);
  m.process(0.016f);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint value = 0;
  // glBlendFunc sets colour and alpha factors together; one query from each group checks that a
  // separate setting of the two was undone as well.
  glGetIntegerv(GL_BLEND_SRC_RGB, &value);
  EXPECT_EQ(value, GL_ONE);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
  EXPECT_EQ(value, GL_ZERO);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &value);
  EXPECT_EQ(value, GL_FUNC_SUBTRACT);
  glBlendEquation(GL_FUNC_ADD);
  // The GL name is remembered to tell later whether the same picture is still handed out.
  const GLuint drawn = output_of(m).get_id();

  m.find_slot(0)->value.reset();
  // Holding the old value keeps its memory in use, so the new one cannot have the same address and
  // the comparison below is meaningful.
  const auto before = m.find_slot(25)->value;
  m.process(0.016f);
  EXPECT_NE(m.find_slot(25)->value, before) << "a new value";
  EXPECT_EQ(output_of(m).get_id(), drawn) << "sharing the picture drawn last";
  EXPECT_NEAR(texels_of(output_of(m))[0][2], 1.0f, 1.5 / 255);

  // Release empties the input slots as well as the output picture.
  m.release();
  EXPECT_FALSE(m.get_output_texture().is_valid()) << "the picture's storage is given back";
  EXPECT_EQ(m.find_slot(0)->value, nullptr);

  // A factory without "transform_3D": nothing to draw with.
  singleton<light_fx_factory>::destroy_instance();
  graph_composer_module::register_creator();
  graph_composer_module& bare = make();
  feed(bare, 0, blue);
  bare.process(0.016f);
  EXPECT_EQ(bare.get_blend_fx(), nullptr);
  EXPECT_FALSE(output_of(bare).is_valid());
}

// Start-up's effect registration makes the composer's creator known (no GL
// context: nothing is compiled).
TEST(composer_module_registration, the_effect_registration_lets_graphs_make_composers) {
  // Drops whatever an earlier test registered, so the composer's creator and its effect have to
  // come from register_all.
  singleton<light_fx_factory>::destroy_instance();
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  graph::graph g("g", 0);
  auto* made = dynamic_cast<graph_composer_module*>(
      graph::graph_manager::create_graph_module(g, graph_composer_module::type, ""));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->get_module_name(), "Composer");
  EXPECT_TRUE(singleton<light_fx_factory>::get_instance()->knows("transform_3D"));
  // The factory outlives a test, so its full set of effects is dropped here rather than left to
  // the next one.
  singleton<light_fx_factory>::destroy_instance();
}

}  // namespace
}  // namespace oxel::media::fx
