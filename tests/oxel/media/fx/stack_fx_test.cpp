/*
 * Checks a stack of effects from three sides: how it hands out and routes parameter ids, how it is
 * written, read and cloned, and how it draws its effects one after another. The stack makes its
 * effects by name through the factory singleton, so both fixtures replace that singleton and
 * register their effects before a test calls add_fx, read or clone. The first fixture works on ids
 * and text and never draws. The second adds a GL texture environment and small shader effects
 * loaded from files, so that the chain's pixels can be compared with values computed on the CPU.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/auto_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;

// An effect with parameters 5 and 13 that records its updates and inputs.
class counting_fx : public test::probe_fx {
 public:
  // The ids 5 and 13 are local to the effect. Inside a stack they are offset by the base id of the
  // entry, so "spread" in the entry with base 620 is reached as 633.
  counting_fx(std::string name, int inputs) : probe_fx(std::move(name), inputs) {
    add_parameter(fx_parameter("gain", 5, fx_parameter_type::slider, 0.5, 0.0, 1.0, 0.5, ""));
    add_parameter(fx_parameter("spread", 13, fx_parameter_type::slider, 0.0, 0.0, 10.0, 0.0, ""));
  }
  // Sums the time instead of counting calls, so one update(40.0) must leave exactly 40.0; a second
  // delivery of the same step would show as 80.0.
  void update(double elapsed_ms) override { updated_ms += elapsed_ms; }
  double updated_ms = 0.0;
};

// Asks the singleton anew on each call, because the fixtures destroy the instance between tests
// and a stored reference would dangle.
light_fx_factory& factory() { return *singleton<light_fx_factory>::get_instance(); }

// Registers the counting effects "one input", "two inputs" and "with blanks in its name".
void register_counting_effects() {
  // The name given to the effect repeats the name it is registered under. A saved entry carries
  // the effect's own name, and reading looks that name up again, so the two have to match for an
  // entry to survive a save.
  factory().register_descriptor("one input", [] { return std::make_unique<counting_fx>("one input", 1); });
  factory().register_descriptor("two inputs", [] { return std::make_unique<counting_fx>("two inputs", 2); });
  factory().register_descriptor("with blanks in its name",
                                [] { return std::make_unique<counting_fx>("with blanks in its name", 1); });
}

class stack_fx_test : public ::testing::Test {
 protected:
  // Destroying the instance first drops descriptors that an earlier test in the same process may
  // have left, so the factory starts from a known set of names.
  void SetUp() override {
    singleton<light_fx_factory>::destroy_instance();
    register_counting_effects();
  }
  void TearDown() override { singleton<light_fx_factory>::destroy_instance(); }

  // Lists base ids in stack order. An entry kept as text rather than as an effect shows up as -1.
  static std::vector<int> ids(const stack_fx& stack) {
    std::vector<int> result;
    for (const auto& e : stack.entries) result.push_back(e.id);
    return result;
  }
  // Meant for entries that hold a counting_fx: a bad index or another effect type throws and fails
  // the test, but an entry kept as text has a null fx and must not be passed here.
  static counting_fx& effect(const stack_fx& stack, std::size_t index) {
    return dynamic_cast<counting_fx&>(*stack.entries.at(index).fx);
  }
};

// Blocks start at 520 and are 100 apart, and an id is split into the entry's base and the effect's
// own parameter id: 625 falls in the block of 620 and leaves parameter 5 of the second effect.
TEST_F(stack_fx_test, added_effects_take_blocks_of_100_that_route_their_parameters) {
  stack_fx stack;
  stack.set_ui_id_base(4000);
  // An id that no block covers yields a parameter with id -1 instead of an error, so callers can
  // test the id.
  EXPECT_EQ(stack.get_parameter(520).id, -1);
  // A failed add must not use up a block either: the first effect added after it still gets 520.
  EXPECT_EQ(stack.add_fx("no such effect"), nullptr);
  EXPECT_TRUE(stack.entries.empty());
  EXPECT_EQ(stack.get_input_count(), 0);

  for (const char* name : {"one input", "two inputs", "one input"}) ASSERT_NE(stack.add_fx(name), nullptr);
  EXPECT_EQ(ids(stack), (std::vector<int>{520, 620, 720}));
  EXPECT_EQ(stack.next_fx_base_id, 820);
  // The selection moves to the effect added last, and drops to -1 once the stack is empty.
  EXPECT_EQ(stack.selected_index, 2);
  // The stack needs as many inputs as its most demanding effect: 1, 2 and 1 give 2. Removing the
  // two-input effect below brings it back to 1.
  EXPECT_EQ(stack.get_input_count(), 2);
  EXPECT_EQ(effect(stack, 1).get_ui_id_base(), 4000);

  stack.set_parameter_value(625, 0.75, false);
  EXPECT_EQ(effect(stack, 1).get_parameter(5).value, 0.75);
  EXPECT_EQ(effect(stack, 0).get_parameter(5).value, 0.5);
  EXPECT_EQ(effect(stack, 2).get_parameter(5).value, 0.5);
  // The last argument asks the effect to apply the value. The earlier call for 625 passed false,
  // so apply_calls stands at 1 after both.
  stack.set_parameter_value(633, 7.0, true);
  EXPECT_EQ(stack.get_parameter(633).name, "spread");
  EXPECT_EQ(stack.get_parameter(633).value, 7.0);
  EXPECT_EQ(effect(stack, 1).apply_calls, 1);
  // Ids outside every block, or of a parameter the effect lacks, reach nothing.
  for (const int id : {519, 820, 100, 726}) EXPECT_EQ(stack.get_parameter(id).id, -1) << id;

  // Every effect sees the time pass, active or not.
  stack.entries[1].active = false;
  stack.update(40.0);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(effect(stack, i).updated_ms, 40.0) << i;

  stack.remove_fx(1);
  EXPECT_EQ(stack.get_input_count(), 1);
  stack.clear();
  EXPECT_EQ(stack.get_input_count(), 0);
  EXPECT_EQ(stack.selected_index, -1);
}

// A block must be unique and must fit below the integer limit, or ids would reach the wrong effect
// or overflow. An entry that breaks this gets a fresh block, and the next id ends one block above
// the highest one in use.
TEST_F(stack_fx_test, saved_base_ids_are_repaired_when_read) {
  // Entries of the second form with the given base ids and the saved next id.
  auto saved = [](const std::vector<long long>& base_ids, long long next) {
    // Writes one record per base id, in the given order, and puts the next id after them. The
    // reader therefore meets the entries before it learns the saved next id.
    std::ostringstream out;
    out << "<stack_fx>\n";
    for (const long long id : base_ids)
      out << "<stack_fx_iter_v2>\n<fx_name>\none input\n</fx_name>\n<fx_base_id>\n" << id
          << "\n</fx_base_id>\n<fx_active>\n1\n</fx_active>\n<probe_fx>\n</probe_fx>\n</stack_fx_iter_v2>\n";
    out << "<selected_index>\n0\n</selected_index>\n<next_fx_base_id>\n" << next
        << "\n</next_fx_base_id>\n<is_volumetric>\n0\n</is_volumetric>\n</stack_fx>\n";
    return out.str();
  };
  // In the first case the 520 met first stays, its duplicate moves to 620 and the 0 moves to 720,
  // so the saved next id of 620 is outdated and becomes 820. INT_MAX - 10 leaves no room for a
  // block of 100 and is replaced by 620.
  const struct {
    const char* what;
    std::string text;
    std::vector<int> ids;
    int next;
  } cases[] = {
      {"twice 520 and a 0", saved({520, 520, 0}, 620), {520, 620, 720}, 820},
      {"twice 620", saved({620, 620}, 720), {620, 720}, 820},
      {"a base id near the integer limit", saved({520, INT_MAX - 10}, 620), {520, 620}, 720},
      {"a next id near the integer limit", saved({520}, INT_MAX - 5), {520}, 620},
      {"the first form, without ids",
       "<stack_fx> <stack_fx_iter> <fx_name> one input </fx_name> <probe_fx> </probe_fx> </stack_fx_iter>"
       " <stack_fx_iter> <fx_name> two inputs </fx_name> <probe_fx> </probe_fx> </stack_fx_iter> </stack_fx>",
       {520, 620},
       720},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    stack_fx stack;
    std::istringstream in(c.text);
    stack.read(in);
    EXPECT_EQ(ids(stack), c.ids);
    EXPECT_EQ(stack.next_fx_base_id, c.next);
  }
}

// A record cut to its opening tag is kept as read; written back, the next
// record follows it at once, and is still a record of its own when read again.
TEST_F(stack_fx_test, a_record_kept_as_its_opening_tag_alone_takes_no_record_written_after_it) {
  // The first record has neither content nor a closing tag of its own; a stray closing tag
  // separates it from the complete record that follows.
  const std::string text =
      "<stack_fx>\n<stack_fx_iter_v2>\n</is_volumetric>\n<stack_fx_iter_v2>\n<fx_name>\none input\n</fx_name>\n"
      "<fx_base_id>\n520\n</fx_base_id>\n<fx_active>\n1\n</fx_active>\n<probe_fx>\n</probe_fx>\n"
      "</stack_fx_iter_v2>\n<next_fx_base_id>\n620\n</next_fx_base_id>\n</stack_fx>\n";
  std::string written = text;
  // The first round reads the text above, the second reads what the stack itself wrote. Output is
  // compared in the second round alone, because the handwritten text need not match the writer's
  // layout, while the writer's own output has to reproduce itself.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("reading " + std::to_string(round + 1));
    stack_fx stack;
    std::istringstream in(written);
    stack.read(in);
    ASSERT_EQ(stack.entries.size(), 2u);
    EXPECT_EQ(stack.entries[0].kept, "<stack_fx_iter_v2>");
    ASSERT_NE(stack.entries[1].fx, nullptr) << "the effect after the kept record is read";
    // A kept record owns no block: it has the id -1, and the next id stays at 620 as if the effect
    // at 520 were alone.
    EXPECT_EQ(ids(stack), (std::vector<int>{-1, 520}));
    EXPECT_EQ(stack.next_fx_base_id, 620);
    std::ostringstream out;
    stack.write(out);
    if (round == 1) {
      EXPECT_EQ(out.str(), written) << "the second write is the first";
    }
    written = out.str();
  }
}

// A reader that took the name word by word would stop at "with" and find no such effect, so the
// name has to be read up to its closing tag.
TEST_F(stack_fx_test, a_name_with_blanks_and_the_settings_survive_a_save) {
  stack_fx stack;
  ASSERT_NE(stack.add_fx("with blanks in its name"), nullptr);
  ASSERT_NE(stack.add_fx("two inputs"), nullptr);
  stack.entries[1].active = false;
  stack.set_parameter_value(525, 0.25, false);
  std::ostringstream out;
  stack.write(out);
  stack_fx read;
  std::istringstream in(out.str());
  read.read(in);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].fx->get_name(), "with blanks in its name");
  EXPECT_EQ(read.get_parameter(525).value, 0.25);
  EXPECT_FALSE(read.entries[1].active);
  // The second effect is inactive and still counts: switching an effect off does not change how
  // many inputs the stack asks for.
  EXPECT_EQ(read.get_input_count(), 2);
}

TEST_F(stack_fx_test, a_copy_holds_effects_of_its_own) {
  stack_fx stack;
  ASSERT_NE(stack.add_fx("one input"), nullptr);
  ASSERT_NE(stack.add_fx("two inputs"), nullptr);
  stack.set_parameter_value(625, 0.9, false);
  // An effect the factory cannot make again is kept as its text.
  stack.entries.push_back({std::make_shared<counting_fx>("unregistered", 1), 720, false, {}});
  // The clone comes back as the effect base and is owned by this pointer; the reference below is
  // valid as long as the pointer lives.
  const std::unique_ptr<light_fx> copied = stack.clone();
  auto& copy = dynamic_cast<stack_fx&>(*copied);
  ASSERT_EQ(copy.entries.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_NE(copy.entries[i].fx, nullptr);
    EXPECT_NE(copy.entries[i].fx.get(), stack.entries[i].fx.get()) << i;
  }
  EXPECT_EQ(copy.get_parameter(625).value, 0.9);
  // Writes to the copy and reads the original, which catches a clone that shares parameter state
  // even though its effect pointers differ.
  copy.set_parameter_value(625, 0.1, false);
  EXPECT_EQ(stack.get_parameter(625).value, 0.9);
  EXPECT_EQ(copy.entries[2].fx, nullptr);
  EXPECT_NE(copy.entries[2].kept.find("unregistered"), std::string::npos);
  // Two calls of add_fx leave the next id at 720, and the entry pushed by hand does not advance
  // it. The copy has to continue from the same number.
  EXPECT_EQ(copy.next_fx_base_id, stack.next_fx_base_id);
}

// The stack drawing its chain, with effects described by files.
class stack_fx_render_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so without this check
    // the set-up would carry on after it failed.
    if (HasFatalFailure()) return;
    singleton<light_fx_factory>::destroy_instance();
    register_counting_effects();
    add_descriptor("invert", "1.0 - c.rgb");
    add_descriptor("add", "c.rgb + 0.1");
    add_descriptor("multiply", "c.rgb * 0.5");
  }
  void TearDown() override {
    singleton<light_fx_factory>::destroy_instance();
    texture_test::TearDown();
  }
  // The expression must yield a vec3 computed from the input texel c; alpha passes through
  // unchanged. The temporary stream closes the file at the end of its statement, and the
  // registered creator holds its own copy of the path and builds the effect from it on each call.
  void add_descriptor(const std::string& name, const std::string& expression) {
    const std::string path = folder.file(name + ".vfx");
    std::ofstream(path) << "<auto_fx>\n<fx_name> " << name
                        << " </fx_name>\n<fx_num_sources> 1 </fx_num_sources>\n"
                           "<fx_program_name> main_fp </fx_program_name>\n<fx_program_string_glsl>\n"
                           "uniform sampler2DRect source;\nuniform vec2 source_size;\n"
                           "void main_fp() {\n  vec4 c = texture2DRect(source, gl_TexCoord[0].xy);\n"
                           "  gl_FragColor = vec4("
                        << expression << ", c.a);\n}\n</fx_program_string_glsl>\n</auto_fx>\n";
    factory().register_descriptor(name, [path] { return std::make_unique<auto_fx>(path); });
  }
  static std::vector<std::uint8_t> output_of(const stack_fx& stack) {
    gl::texture_rectangle out = stack.get_output();
    return gl::test::read_texture_rgba(out);
  }
  // Has to outlive the calls of add_fx, since the effects are built from the files in it.
  oxel::test::temp_folder folder;
};

TEST_F(stack_fx_render_test, active_effects_chain_in_order) {
  const int w = 8, h = 4;
  std::vector<rgba_f> texels;
  // With 32 texels red rises from 0 to 248 and green falls from 250 to 33, so both stay within 8
  // bits and differ from texel to texel.
  for (int i = 0; i < w * h; ++i)
    texels.push_back({static_cast<float>(i * 8) / 255.0f, static_cast<float>(250 - i * 7) / 255.0f, 0.5f, 1.0f});
  const rect_texture picture(w, h, texels);
  stack_fx stack;
  stack.init();
  // The order shows in the result. An input of 0 is inverted to 1.0, clamped back to 1.0 after the
  // addition and halved to about 128; halving before the addition would give about 0.6, or 153.
  for (const char* name : {"invert", "one input", "add", "multiply"}) ASSERT_NE(stack.add_fx(name), nullptr);
  stack.entries[1].active = false;
  stack.set_input(0, test::external_texture(picture.name(), w, h));
  stack.update(20.0);
  stack.process(w, h);

  // The inactive effect got the time but neither inputs nor a render.
  auto& skipped = dynamic_cast<counting_fx&>(*stack.entries[1].fx);
  EXPECT_EQ(skipped.updated_ms, 20.0);
  EXPECT_EQ(skipped.render_calls, 0);
  EXPECT_TRUE(skipped.get_inputs().empty());

  // Each stage rounds to 8 bits, as the reference does.
  auto stage = [](double v) { return std::round(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0; };
  const std::vector<std::uint8_t> out = output_of(stack);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(w * h * 4));
  for (int i = 0; i < w * h; ++i)
    for (int c = 0; c < 3; ++c) {
      const double in = static_cast<double>(texels[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)]);
      const double expected = stage(stage(stage(1.0 - in) + 0.1) * 0.5) * 255.0;
      // The tolerance of one step covers halves such as 0.5 * 255 = 127.5, which the GPU may round
      // either way.
      EXPECT_NEAR(out[static_cast<std::size_t>(i * 4 + c)], expected, 1.0) << "pixel " << i << " channel " << c;
    }
  // A host that knows only the effect base takes the same picture.
  const light_fx& effect = stack;
  const gl::texture_rectangle handle = effect.get_output_texture();
  EXPECT_TRUE(handle.shares_record_with(stack.get_output())) << "the stack's storage, not a copy of it";
  EXPECT_EQ(handle.get_width(), w);
  EXPECT_FALSE(stack.entries[0].fx->get_output_texture().is_valid()) << "an effect that draws into its host's target";
  stack.release_gl_resources();
  EXPECT_FALSE(stack.get_output().is_valid());
}

TEST_F(stack_fx_render_test, every_effect_takes_the_stacks_second_input) {
  const rect_texture first(4, 4, std::vector<rgba_f>(16, rgba_f{1, 0, 0, 1}));
  const rect_texture second(4, 4, std::vector<rgba_f>(16, rgba_f{0, 1, 0, 1}));
  stack_fx stack;
  stack.init();
  for (const char* name : {"two inputs", "invert", "two inputs"}) ASSERT_NE(stack.add_fx(name), nullptr);
  const gl::texture_rectangle a = test::external_texture(first.name(), 4, 4);
  const gl::texture_rectangle b = test::external_texture(second.name(), 4, 4);
  stack.set_input(0, a);
  stack.set_input(1, b);
  stack.process(4, 4);
  auto& head = dynamic_cast<counting_fx&>(*stack.entries[0].fx);
  auto& tail = dynamic_cast<counting_fx&>(*stack.entries[2].fx);
  ASSERT_EQ(head.get_inputs().size(), 2u);
  ASSERT_EQ(tail.get_inputs().size(), 2u);
  // Compares the storage behind the handles, not the pixels, so a copy with the same colours would
  // not pass.
  EXPECT_TRUE(head.get_inputs()[0].shares_record_with(stack.get_inputs()[0]));
  EXPECT_TRUE(head.get_inputs()[1].shares_record_with(stack.get_inputs()[1]));
  EXPECT_TRUE(tail.get_inputs()[1].shares_record_with(stack.get_inputs()[1]));
  // The last effect reads what the one before it drew, not the stack's input.
  EXPECT_FALSE(tail.get_inputs()[0].shares_record_with(stack.get_inputs()[0]));
  EXPECT_EQ(head.render_calls, 1);
  EXPECT_EQ(tail.render_calls, 1);
  stack.release_gl_resources();
}

// The one effect would invert the picture if it ran: the second texel's red of 1/16 comes out near
// 16 when passed through and near 239 when inverted.
TEST_F(stack_fx_render_test, without_active_effects_the_first_input_goes_through) {
  std::vector<rgba_f> texels;
  for (int i = 0; i < 16; ++i) texels.push_back({static_cast<float>(i) / 16.0f, 0.25f, 0.75f, 1.0f});
  const rect_texture picture(4, 4, texels);
  stack_fx stack;
  stack.init();
  ASSERT_NE(stack.add_fx("invert"), nullptr);
  stack.entries[0].active = false;
  stack.set_input(0, test::external_texture(picture.name(), 4, 4));
  stack.process(4, 4);
  const std::vector<std::uint8_t> out = output_of(stack);
  ASSERT_EQ(out.size(), 64u);
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(out[static_cast<std::size_t>(i * 4)], texels[static_cast<std::size_t>(i)][0] * 255.0f, 1.0) << i;
  stack.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
