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

#include "oxel/gl/tex_manager.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_artnet_modules.h"
#include "oxel/graph/graph_base_module/graph_fx_modules_impl.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/rgba_shader_sources.h"
#include "oxel/io/artnet.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

using gl::test::rgba_f;

// A picture of one colour.
struct solid {
  solid(int w, int h, rgba_f colour)
      : texels(static_cast<std::size_t>(w * h), colour), texture(w, h, texels), handle(GL_RGBA8, texture.name(), w, h, 0) {}
  // The order of the members matters: texture is built from texels and handle from the texture's
  // name, and members are initialised in the order of declaration.
  std::vector<rgba_f> texels;
  gl::test::rect_texture texture;
  gl::texture_rectangle handle;
};

// Fills the slot directly instead of linking modules. The handle refers to the picture's GL
// texture by name, so callers keep the picture alive until the module has processed it.
void feed(graph_module& m, int slot, const solid& picture) {
  m.find_slot(slot)->value = std::make_shared<graph_texture_data>(picture.handle);
}

// The picture a slot carries; invalid when it holds none.
gl::texture_rectangle picture_of(const graph_module& m, int slot) {
  // The cast gives null for an empty slot as well as for data of another type, so both end as an
  // invalid picture.
  const auto* picture = dynamic_cast<const graph_texture_data*>(m.find_slot(slot)->value.get());
  return picture != nullptr ? picture->texture : gl::texture_rectangle{};
}

// The texel at (x, y) of what a slot carries, read back from its texture.
rgba_f texel_at(const graph_module& m, int slot, int x, int y) {
  const gl::texture_rectangle picture = picture_of(m, slot);
  // -1 lies outside the range of a colour, so a missing picture fails the comparison instead of
  // passing for black.
  if (!picture.is_valid()) return {-1, -1, -1, -1};
  const int w = picture.get_width(), h = picture.get_height();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
  glBindTexture(GL_TEXTURE_RECTANGLE, picture.get_id());
  // The index below assumes rows without padding between them.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  // Four bytes per texel, row by row: in a picture 64 wide, (20, 10) starts at byte (10 * 64 + 20)
  // * 4 = 2640.
  const std::size_t at = static_cast<std::size_t>((y * w + x) * 4);
  return {bytes[at] / 255.0f, bytes[at + 1] / 255.0f, bytes[at + 2] / 255.0f, bytes[at + 3] / 255.0f};
}

rgba_f first_texel(const graph_module& m, int slot) { return texel_at(m, slot, 0, 0); }

void expect_near(const rgba_f& got, const rgba_f& want, const char* what) {
  // One and a half steps of an 8-bit channel: a value rounded to the neighbouring step passes, one
  // that is two steps off does not.
  for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1.5 / 255.0) << what << " channel " << c;
}

class image_modules : public gl::test::shader_test {
 protected:
  // The shared programs belong to this test's GL context: the next test
  // compiles them again in its own.
  void TearDown() override {
    // The modules' pictures go while their context is current, and so does
    // the storage they leave pooled: the next test's context would draw into
    // dead names of the same size.
    g.reset();
    singleton<gl::tex_manager>::get_instance()->clear_recycle_pool();
    singleton<gl::tex_manager>::get_instance()->gc();
    // The programs are shared between modules and outlive the graph. Unloading needs the context,
    // so it precedes the base TearDown, and it makes is_loaded() false again, which the test of a
    // new combiner asserts at its start.
    combine_program.unload();
    combine_with_conversion_program.unload();
    split_program.unload();
    shader_test::TearDown();
  }
  graph_module& make(int type) { return *graph_manager::create_graph_module(*g, type, ""); }
  // Held by pointer so that TearDown can destroy the graph and its modules while the GL context
  // still exists.
  std::unique_ptr<graph> g = std::make_unique<graph>("g", 0);
};

TEST_F(image_modules, the_render_size_takes_the_smallest_or_largest_source_or_the_custom_size) {
  graph_rgba_combiner_module m("c");
  // This module is built outside a graph, so the test creates its parameters by hand before
  // reading them.
  m.rebuild_auto_parameters();
  // Runs the size rule without rendering: a policy gives the starting size, then two sources are
  // applied to it in turn.
  const auto sized = [&m](int policy) {
    m.get_auto_parameter_selection(0)->value = policy;
    m.on_editable_parameter_change(0);
    std::array<int, 2> size = m.start_render_size();
    m.apply_size_rule(size, 1920, 1080);
    m.apply_size_rule(size, 1280, 1440);
    return size;
  };
  // Each axis is decided on its own: the width comes from the second source and the height from
  // the first, a size neither of them has.
  EXPECT_EQ(sized(0), (std::array<int, 2>{1280, 1080}));
  EXPECT_EQ(sized(1), (std::array<int, 2>{1920, 1440}));
  // The custom policy ignores the sources and keeps the default custom size.
  EXPECT_EQ(sized(2), (std::array<int, 2>{1920, 1080}));
  EXPECT_TRUE(m.find_auto_parameter(1)->is_visible) << "the custom size shows with its policy";
  EXPECT_TRUE(m.layout_changed);
  m.get_auto_parameter_float2(1)->value = {1919.7f, 1080.9f};
  m.on_editable_parameter_change(1);
  // Fractions are cut off, not rounded: 1919.7 becomes 1919 and 1080.9 becomes 1080.
  EXPECT_EQ(m.get_custom_size(), (std::array<int, 2>{1919, 1080}));
}

TEST_F(image_modules, a_new_combiner_renders_at_the_smallest_source_and_custom_shows_its_size) {
  // Without this precondition the next check could pass on programs left over from an earlier
  // test.
  ASSERT_FALSE(combine_program.is_loaded());
  graph_module& m = make(graph_rgba_combiner_module::type);
  EXPECT_TRUE(combine_program.is_loaded()) << "the first constructor compiles the shared programs";
  EXPECT_TRUE(combine_with_conversion_program.is_loaded());
  EXPECT_FALSE(split_program.is_loaded());
  auto& c = static_cast<graph_rgba_combiner_module&>(m);
  EXPECT_EQ(c.get_render_size_policy(), 0);
  EXPECT_EQ(c.get_custom_size(), (std::array<int, 2>{1920, 1080}));
  EXPECT_FALSE(m.find_auto_parameter(1)->is_visible);

  // The two shapes differ in both axes, so the smallest size is 32 x 32 and the largest 64 x 64,
  // neither equal to a source.
  const solid wide(64, 32, {1, 0, 0, 1});
  const solid tall(32, 64, {0, 1, 0, 1});
  feed(m, 0, wide);
  feed(m, 1, tall);
  m.process(0);
  EXPECT_EQ(picture_of(m, 1000001).get_width(), 32);
  EXPECT_EQ(picture_of(m, 1000001).get_height(), 32);
  m.get_auto_parameter_selection(0)->value = graph_image_processing_module::source_max;
  m.on_editable_parameter_change(0);
  m.process(0);
  EXPECT_EQ(picture_of(m, 1000001).get_width(), 64);
  EXPECT_EQ(picture_of(m, 1000001).get_height(), 64);
  EXPECT_FALSE(m.find_auto_parameter(1)->is_visible);

  // Cleared so that the flag seen below comes from the switch to the custom policy.
  m.layout_changed = false;
  m.get_auto_parameter_selection(0)->value = graph_image_processing_module::custom;
  m.on_editable_parameter_change(0);
  EXPECT_TRUE(m.find_auto_parameter(1)->is_visible);
  EXPECT_TRUE(m.layout_changed) << "the panel is asked to rebuild";
  m.get_auto_parameter_float2(1)->value = {1919.7f, 1080.9f};
  m.on_editable_parameter_change(1);
  EXPECT_EQ(c.get_custom_size(), (std::array<int, 2>{1919, 1080}));

  // The base element as saved, then the module record; read back the same way.
  std::ostringstream text;
  m.write(text);
  const std::string head =
      "<graph_rgba_combiner_module>\n<graph_image_processing_module>\n<render_size_policy>\n2\n"
      "</render_size_policy>\n<custom_render_size>\n1919 1080\n</custom_render_size>\n\n"
      "</graph_image_processing_module>\n<graph_module>\n";
  EXPECT_EQ(text.str().substr(0, head.size()), head);
  EXPECT_EQ(text.str().find("luma"), std::string::npos) << "the luma flag has no tag of its own";
  graph_module& copy = make(graph_rgba_combiner_module::type);
  std::istringstream in(text.str());
  // The text holds the policy as 2 and the size as whole numbers; reading it must also restore the
  // visibility of the size parameter.
  copy.read(in);
  const auto& read = static_cast<const graph_rgba_combiner_module&>(copy);
  EXPECT_EQ(read.get_render_size_policy(), graph_image_processing_module::custom);
  EXPECT_EQ(read.get_custom_size(), (std::array<int, 2>{1919, 1080}));
  EXPECT_TRUE(copy.find_auto_parameter(1)->is_visible);
  // Copies the module's stored size back into the parameter the panel edits, where the fractions
  // typed before saving are gone.
  copy.update_editable_parameter(1);
  EXPECT_EQ(copy.get_auto_parameter_float2(1)->value[0], 1919.0f);
  EXPECT_EQ(copy.get_auto_parameter_float2(1)->value[1], 1080.0f);
}

TEST_F(image_modules, combined_and_split_pixels) {
  struct row {
    const char* what;
    std::vector<rgba_f> inputs;  // slots 0 to 3; a negative red: the slot is left empty
    bool luma;
    rgba_f expected;
  };
  const rgba_f none{-1, 0, 0, 0};
  const rgba_f red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  // The rows differ in which slots are linked. With a single colour input its other channels are
  // kept; with several, each input supplies its own channel. The alpha of a colour input is not
  // used, so the result has alpha 1 unless slot 3 is linked.
  const std::vector<row> rows{
      {"only green: its own colour, alpha 1", {none, {0.2f, 0.6f, 0.4f, 0.5f}, none, none}, false, {0.2f, 0.6f, 0.4f, 1}},
      {"luma of pure red", {red, none, none, none}, true, {0.2126f, 0.2126f, 0.2126f, 1}},
      {"a linked alpha gives its alpha", {red, green, blue, {0, 0, 0, 0.4f}}, false, {1, 1, 1, 0.4f}},
      {"no alpha input gives 1", {{1, 0, 0, 0.3f}, {0, 1, 0, 0.3f}, {0, 0, 1, 0.3f}, none}, false, {1, 1, 1, 1}},
      {"each channel from its own input", {{0.8f, 0.1f, 0.1f, 1}, {0.1f, 0.4f, 0.1f, 1}, {0.1f, 0.1f, 0.6f, 1}, none},
       false, {0.8f, 0.4f, 0.6f, 1}},
  };
  for (const row& r : rows) {
    graph_module& m = make(graph_rgba_combiner_module::type);
    // The pictures are held here until the pixels are read, since the slots refer to their
    // textures.
    std::vector<std::unique_ptr<solid>> pictures;
    for (int slot = 0; slot < 4; ++slot) {
      if (r.inputs[static_cast<std::size_t>(slot)][0] < 0) continue;
      pictures.push_back(std::make_unique<solid>(8, 8, r.inputs[static_cast<std::size_t>(slot)]));
      feed(m, slot, *pictures.back());
    }
    m.get_auto_parameter_bool(3)->value = r.luma;
    // Setting the parameter's value is not enough; this call hands the luma flag to the module
    // before it renders.
    m.on_editable_parameter_change(3);
    m.process(0);
    expect_near(first_texel(m, 1000001), r.expected, r.what);
  }

  // A 32 x 32 green input is stretched over a 64 x 64 red one: its left half
  // (green 0) covers the output's left half.
  std::vector<rgba_f> halves(32 * 32, {0, 0, 0, 1});
  // Columns 16 to 31 are green, so the edge between the halves falls on x 32 once the picture is
  // stretched to 64.
  for (int y = 0; y < 32; ++y)
    for (int x = 16; x < 32; ++x) halves[static_cast<std::size_t>(y * 32 + x)] = {0, 1, 0, 1};
  gl::test::rect_texture small(32, 32, halves);
  const gl::texture_rectangle small_handle(GL_RGBA8, small.name(), 32, 32, 0);
  const solid big(64, 64, {0.5f, 0, 0, 1});
  graph_module& m = make(graph_rgba_combiner_module::type);
  feed(m, 0, big);
  m.find_slot(1)->value = std::make_shared<graph_texture_data>(small_handle);
  // The default policy would render at 32 x 32, where the small picture is not stretched at all.
  m.get_auto_parameter_selection(0)->value = graph_image_processing_module::source_max;
  m.on_editable_parameter_change(0);
  m.process(0);
  ASSERT_EQ(picture_of(m, 1000001).get_width(), 64);
  EXPECT_NEAR(texel_at(m, 1000001, 20, 10)[1], 0.0f, 1.5 / 255.0) << "x 20 samples the small picture at 10";
  // x 40 samples the small picture at 20, inside its green half, while red still comes from the
  // big picture at full size.
  EXPECT_NEAR(texel_at(m, 1000001, 40, 10)[1], 1.0f, 1.5 / 255.0);
  EXPECT_NEAR(texel_at(m, 1000001, 40, 10)[0], 0.5f, 1.5 / 255.0);

  // The splitter: one grey picture per channel, alpha 1.
  const solid opaque(8, 8, {0.2f, 0.4f, 0.6f, 1.0f});
  graph_module& split = make(graph_rgba_splitter_module::type);
  // The splitter has a program of its own, compiled by its constructor and not by the combiners
  // made above.
  EXPECT_TRUE(split_program.is_loaded());
  feed(split, 0, opaque);
  split.process(0);
  expect_near(first_texel(split, 1000001), {0.2f, 0.2f, 0.2f, 1.0f}, "red");
  expect_near(first_texel(split, 1000002), {0.4f, 0.4f, 0.4f, 1.0f}, "green");
  expect_near(first_texel(split, 1000003), {0.6f, 0.6f, 0.6f, 1.0f}, "blue");
  expect_near(first_texel(split, 1000004), {1.0f, 1.0f, 1.0f, 1.0f}, "alpha of an opaque picture: white");
  EXPECT_FALSE(static_cast<graph_rgba_splitter_module&>(split).get_output_texture().is_valid())
      << "the splitter never draws into the base's picture";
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
  // With these weights the colour gives 0.0425 + 0.4291 + 0.0289, about 0.50, the same in each
  // colour channel.
  const float luma = 0.2126f * 0.2f + 0.7152f * 0.6f + 0.0722f * 0.4f;
  expect_near(first_texel(m, 1000001), {luma, luma, luma, 1.0f}, "luma");
  // Holding the pointer keeps the old output alive, so the comparison below cannot match a new
  // object at a reused address.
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
  // The flag has no tag in the module's own element; it comes back with the saved parameter, and
  // reading has to pass it on to the module.
  EXPECT_TRUE(static_cast<graph_rgba_combiner_module&>(copy).performs_luma_conversion());
}

TEST_F(image_modules, a_combiner_with_only_alpha_reads_every_channel_from_it) {
  const solid alpha(4, 4, {0.8f, 0.4f, 0.2f, 0.6f});
  graph_module& m = make(graph_rgba_combiner_module::type);
  feed(m, 3, alpha);
  m.process(0);
  // Here the colour channels are taken from the alpha input too, and its alpha of 0.6 is kept,
  // whereas a lone green input gives alpha 1.
  expect_near(first_texel(m, 1000001), {0.8f, 0.4f, 0.2f, 0.6f}, "alpha only");
}

TEST_F(image_modules, the_splitter_gives_one_grey_picture_per_channel) {
  // The picture is opaque because the fourth output shows alpha as grey: 1 becomes white.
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
  const test::log_capture log;
  // A saved custom combiner without its base element: neither the policy nor
  // the module record comes back.
  graph_module& saved = make(graph_rgba_combiner_module::type);
  saved.get_auto_parameter_selection(0)->value = graph_image_processing_module::custom;
  saved.on_editable_parameter_change(0);
  std::ostringstream text;
  saved.write(text);
  std::string element = text.str();
  // Cuts from the opening tag of the base element up to the module record, which then follows the
  // combiner's own tag directly.
  element.erase(element.find("<graph_image_processing_module>"),
                element.find("<graph_module>") - element.find("<graph_image_processing_module>"));
  // Searching backwards from position 0 can match at the very start alone, so this tests the
  // prefix.
  ASSERT_EQ(element.rfind("<graph_rgba_combiner_module>\n<graph_module>\n", 0), 0u);
  std::istringstream in(element);
  m.read(in);
  // A warning naming the module, never a failed assertion (the test main
  // fails a test on any).
  EXPECT_EQ(log.count(WARNING, m.record_name() +
                                   ": the saved record has \"<graph_module>\" where </graph_rgba_combiner_module> belongs"),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  // The total is counted too, so one broken element must not set off a chain of further warnings.
  EXPECT_EQ(log.count(WARNING), 1);
  // The saved policy was custom, so 0 shows that the module kept its defaults.
  EXPECT_EQ(static_cast<graph_rgba_combiner_module&>(m).get_render_size_policy(), 0);
  EXPECT_EQ(m.get_auto_parameter_selection(0)->value, 0) << "the module record is not read";
}

// ---- Art-Net mapping: a texture strip onto DMX slots ----

class artnet_mapping : public image_modules {
 protected:
  void SetUp() override {
    image_modules::SetUp();
    // The node reads now_ms through this function, so tick() moves its time without waiting.
    node.set_clock([this] { return now_ms; });
    node.set_server_enabled(true);
    node.set_update_frequency(0);
    // A fill other than 0 and 255 tells a slot that no record reached from one written dark or at
    // full.
    node.set_dmx_fill(0x11);
    node.queue_dmx_write(io::artnet::universe_count - 1, {});
    tick();
  }
  // The node is a singleton and outlives the test, so its settings are put back. The clock
  // function captures the fixture and has to be removed before it dies.
  void TearDown() override {
    node.set_dmx_fill(255);
    node.set_update_frequency(30);
    node.set_server_enabled(false);
    node.set_clock({});
    image_modules::TearDown();
  }
  void tick() {
    // Time moves on before the update, so the node sees 40 ms pass between two sends.
    now_ms += 40;
    node.update();
  }
  // A mapping of universe 6 from channel 1 over the full DMX range.
  graph_module& mapping(int mode, int width, int depth = 1, float offset = 0) {
    // The module comes from the graph of the image fixture. The depth chooses one slot per channel
    // at 1 and two at 2; an offset of 0 packs the pixels without gaps.
    graph_module& m = make(1112);
    m.get_auto_parameter_int(0)->value = 6;
    m.get_auto_parameter_selection(2)->value = depth;
    m.get_auto_parameter_float(4)->value = 1.0f;
    m.get_auto_parameter_selection(5)->value = mode;
    m.get_auto_parameter_float(8)->value = static_cast<float>(width);
    m.get_auto_parameter_float(10)->value = offset;
    return m;
  }
  // Slots 1..count of universe 6 after one frame of `m`; empty when the
  // frame queued nothing (the universe keeps what it had then).
  std::vector<int> frame(graph_module& m, int count = 10) {
    m.process(0);
    // Checked before the tick: sending now would let values from an earlier frame pass for this
    // frame's result.
    if (node.get_queued_write_count(6) == 0) return {};
    tick();
    std::vector<int> slots;
    // The node counts from 0, so index 0 is DMX slot 1.
    for (int c = 0; c < count; ++c) slots.push_back(node.get_sent_value(6, c));
    return slots;
  }
  // Past every earlier test's clock: the node keeps its last send time.
  std::int64_t now_ms = timing::get_system_time_ms_64() * 1000000;
  io::artnet& node = *singleton<io::artnet>::get_instance();
};

using slots = std::vector<int>;
constexpr int f = 0x11;  // the fill byte: no record reached the slot

TEST_F(artnet_mapping, pixels_go_to_consecutive_slots_one_frame_late) {
  const solid first(2, 1, {1, 0, 1, 1});
  solid second(2, 1, {0, 1, 0, 1});
  // This changes the array alone; the solid's own texture was already uploaded in one colour, so a
  // second texture is made from the edited texels.
  second.texels[1] = {1, 1, 1, 1};
  gl::test::rect_texture second_texture(2, 1, second.texels);
  const gl::texture_rectangle second_handle(GL_RGBA8, second_texture.name(), 2, 1, 0);

  graph_module& m = mapping(2, 2);
  EXPECT_EQ(frame(m), slots{}) << "no texture: nothing";
  feed(m, 0, first);
  // A frame starts the read-back of its texture and sends the result of the frame before, and here
  // there is none yet.
  EXPECT_EQ(frame(m), slots{}) << "the first read-back is not mapped yet";
  m.find_slot(0)->value = std::make_shared<graph_texture_data>(second_handle);
  EXPECT_EQ(frame(m), (slots{255, 0, 255, 255, 0, 255, f, f, f, f})) << "the first texture, a frame late";
  EXPECT_EQ(frame(m), (slots{0, 255, 0, 255, 255, 255, f, f, f, f})) << "then the second";
  m.find_slot(0)->value = nullptr;
  // Removing the texture does not darken the lamps: the last pixels read are sent again.
  EXPECT_EQ(frame(m), (slots{0, 255, 0, 255, 255, 255, f, f, f, f})) << "without a texture the last read-back";

  m.get_auto_parameter_float(8)->value = 0;
  EXPECT_EQ(frame(m), slots{}) << "width 0";
  // The width goes from 0 to 3, so the pixels read at width 2 no longer fit and must not be sent.
  m.get_auto_parameter_float(8)->value = 3;
  feed(m, 0, first);
  EXPECT_EQ(frame(m), slots{}) << "a new size starts over";
}

TEST_F(artnet_mapping, modes_offsets_and_depths_lay_out_the_slots) {
  solid picture(2, 1, {1, 1, 1, 1});
  // Pixel 0 stays white and pixel 1 becomes pure red; the two differ in the white channel but
  // share the same brightest value.
  picture.texels[1] = {1, 0, 0, 1};
  gl::test::rect_texture texture(2, 1, picture.texels);
  const gl::texture_rectangle handle(GL_RGBA8, texture.name(), 2, 1, 0);
  struct row {
    int mode, depth;
    float offset;
    slots expected;
    const char* what;
  };
  // In the RGBWD row the fifth slot of both pixels is 255 * 255 / 765 = 85. With an offset of 8
  // the second pixel begins at slot 9, and slots 4 to 8 between the pixels keep the fill byte.
  const row rows[] = {
      {1, 1, 0, {255, 255, f, f, f, f, f, f, f, f, f, f}, "Red: one slot per pixel"},
      {2, 1, 8, {255, 255, 255, f, f, f, f, f, 255, 0, 0, f}, "RGB with DMX Offset 8: pixel 1 from slot 9"},
      {3, 1, 0, {255, 255, 255, 255, 255, 0, 0, 0, f, f, f, f}, "RGBW: white W 1, pure red W 0"},
      {4, 1, 0, {255, 255, 255, 255, 85, 255, 0, 0, 0, 85, f, f}, "RGBWD: the fifth is the brightest over 765"},
      {2, 2, 0, {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0}, "RGB at 16 bits: two slots per channel"},
  };
  for (const row& r : rows) {
    graph_module& m = mapping(r.mode, 2, r.depth, r.offset);
    m.find_slot(0)->value = std::make_shared<graph_texture_data>(handle);
    // The first frame just starts the read-back, so its result is ignored and the second one is
    // compared.
    frame(m, 12);
    EXPECT_EQ(frame(m, 12), r.expected) << r.what;
    // Without the removal the module would stay in the graph beside the next row's. The RGBW row
    // expects the fill byte in slot 9, which the RGB row before it wrote, so no slot may carry
    // over between rows.
    g->remove_module(&m);
    tick();
  }
}

TEST_F(artnet_mapping, white_and_fifth_channel_values) {
  struct row {
    std::uint8_t b, g, r;
    double white, fifth;
  };
  // White is the sum over 765 times the smallest channel over the largest: for 100, 100, 200 that
  // is 400 / 765 * 0.5, about 0.26. Pure red has a smallest channel of 0 and so no white, and
  // black must give 0 although its ratio would be 0 / 0.
  const row rows[] = {{255, 255, 255, 1.0, 255 / 765.0}, {0, 0, 255, 0.0, 255 / 765.0}, {0, 0, 0, 0.0, 0.0},
                      {100, 100, 200, 400 / 765.0 * 0.5, 200 / 765.0}};
  for (const row& r : rows) {
    // The arguments come in the order blue, green, red, while the result starts with red and has
    // blue at index 2.
    const auto v = graph_artnet_mapping_module_type::channel_values(r.b, r.g, r.r);
    EXPECT_NEAR(v[0], r.r / 255.0, 1e-9);
    EXPECT_NEAR(v[2], r.b / 255.0, 1e-9);
    EXPECT_NEAR(v[3], r.white, 1e-9) << int(r.r) << " " << int(r.g) << " " << int(r.b);
    EXPECT_NEAR(v[4], r.fifth, 1e-9);
  }
}

}  // namespace
}  // namespace oxel::graph
