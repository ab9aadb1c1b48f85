// The effect module: its slots and parameters from the effect, its render
// size and clock, and its saved form.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/fx_data.h"
#include "oxel/media/fx/graph_light_fx_module.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/singleton.h"
#include "oxel/vision/blob.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

// An effect with a toggle, a file, a slider, a combo and a button.
class settings_fx : public test::probe_fx {
 public:
  // The effect's own ids run from 7 to 11, while the module numbers its parameters from 400 by
  // position: On is 400, File 401, Level 402, Mode 403 and Next 404. The tests use both
  // numberings, so changing the order here changes the ids they expect.
  settings_fx(std::string name, int inputs) : probe_fx(std::move(name), inputs) {
    add_parameter(fx_parameter("On", 7, fx_parameter_type::toggle, 1.0, 0.0, 1.0, 1.0, ""));
    add_parameter(fx_parameter("File", 8, fx_parameter_type::label, 0.0, 0.0, 1.0, 0.0, ""));
    add_parameter(fx_parameter("Level", 9, fx_parameter_type::slider, 0.5, 0.0, 2.0, 0.5, ""));
    fx_parameter mode("Mode", 10, fx_parameter_type::combo, 1.0, 0.0, 1.0, 0.0, "");
    mode.add_item("A", 0);
    mode.add_item("B", 1);
    add_parameter(mode);
    add_parameter(fx_parameter("Next", 11, fx_parameter_type::button, 0.0, 0.0, 1.0, 0.0, ""));
  }
  // The button moves the combo on and offers a third entry.
  void on_button(int parameter_id) override {
    // The base notes the pressed id, which the button test reads from pressed.
    probe_fx::on_button(parameter_id);
    for (fx_parameter& p : *get_parameters())
      if (p.id == 10) {
        // Both the list and the value change inside the effect, so the module has to read the
        // parameter again after a press to show them.
        p.add_item("C", 2);
        p.value = 2.0;
      }
  }
  void render(int width, int height) override {
    probe_fx::render(width, height);
    // The time is taken at the moment of rendering, so a test sees the clock the module had set
    // for that very step.
    seen_time_us = time.get_usec();
    seen_inputs.clear();
    // An invalid input is noted as 0 instead of being left out, so positions in the list stay
    // input numbers.
    for (const gl::texture_rectangle& t : get_inputs()) seen_inputs.push_back(t.is_valid() ? t.get_id() : 0u);
  }
  // Negative until the first render, so an effect that was not drawn cannot pass for one drawn at
  // time 0.
  double seen_time_us = -1.0;
  std::vector<GLuint> seen_inputs;
};

// A generator that reports one tracked blob record.
class tracking_fx : public test::probe_fx {
 public:
  // With no inputs it counts as a generator, and the module uses its custom size.
  tracking_fx() : probe_fx("tracker", 0) {}
  // Its output is a blob list instead of a picture.
  void init() override {
    // The base's init runs first and output_data_ is assigned after it, so the blob list is the
    // output that remains.
    probe_fx::init();
    auto tracked = std::make_unique<blob_fx_data>();
    vision::blob record;
    record.id = 4;
    // The four extreme points are fractions of the picture: here the box from 0.25 to 0.75 across
    // and from 0.125 to 0.875 down the other axis.
    record.leftmost = {0.25, 0.5};
    record.topmost = {0.3, 0.125};
    record.rightmost = {0.75, 0.5};
    record.bottommost = {0.5, 0.875};
    tracked->blobs.push_back(record);
    output_data_ = std::move(tracked);
  }
};

// Replaces the factory's content with five small effects, so a module can be made by name and its
// effect asked afterwards what it was given. The names stand for the cases that matter to the
// module: no input, one, two, a name with blanks, and an output that is not a picture.
class light_fx_module_test : public gl::test::shader_test {
 protected:
  void SetUp() override {
    shader_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<light_fx_factory>::destroy_instance();
    auto& factory = *singleton<light_fx_factory>::get_instance();
    // The factory stores a function, not an effect, so each module gets an instance with its own
    // values.
    factory.register_descriptor("filter", [] { return std::make_unique<settings_fx>("filter", 1); });
    factory.register_descriptor("mixer", [] { return std::make_unique<settings_fx>("mixer", 2); });
    factory.register_descriptor("maker", [] { return std::make_unique<settings_fx>("maker", 0); });
    factory.register_descriptor("soft glow filter", [] { return std::make_unique<settings_fx>("soft glow filter", 1); });
    factory.register_descriptor("tracker", [] { return std::make_unique<tracking_fx>(); });
    graph_light_fx_module::register_creator();
  }
  void TearDown() override {
    singleton<light_fx_factory>::destroy_instance();
    shader_test::TearDown();
  }
  // The name is handed on to the creator; one the factory does not know still gives a module, but
  // without an effect.
  graph_light_fx_module& make(const std::string& fx_name) {
    return *static_cast<graph_light_fx_module*>(
        graph::graph_manager::create_graph_module(g, graph_light_fx_module::module_type, fx_name));
  }
  // Valid only for modules whose effect is a settings_fx: the tracker is of another type, and a
  // module without an effect gives null here.
  static settings_fx& fx_of(graph_light_fx_module& m) { return *static_cast<settings_fx*>(m.get_fx()); }
  // The module's own slot ids, without the parameter slots.
  static std::vector<int> ids(const std::vector<graph::graph_slot>& slots) {
    std::vector<int> out;
    // Parameters have slots too, with ids of parameter_slot_base plus the parameter id; they are
    // left out so that the picture, time and output slots can be compared alone.
    for (const auto& s : slots)
      if (s.slot_id < graph::graph_module::parameter_slot_base) out.push_back(s.slot_id);
    return out;
  }
  graph::graph g{"g", 0};
};

TEST_F(light_fx_module_test, slots_and_parameters_follow_the_effect) {
  graph_light_fx_module& filter = make("filter");
  // One slot per effect input, counted from 0, plus the time slot 1000000 that the module adds for
  // any effect.
  EXPECT_EQ(ids(filter.input_slots), (std::vector<int>{0, 1000000}));
  EXPECT_NE(filter.find_slot(graph_light_fx_module::time_input_slot), nullptr);
  EXPECT_EQ(filter.find_slot(graph_light_fx_module::time_input_slot)->label, "(hh:mm:ss:ff)");
  EXPECT_EQ(ids(filter.output_slots), (std::vector<int>{1000001}));
  // An effect with inputs takes its size from its sources, so the custom size, parameter 1, is
  // hidden; for the generator further down it is the other way round.
  EXPECT_EQ(filter.get_render_size_policy(), graph::graph_image_processing_module::source_min);
  EXPECT_FALSE(filter.find_auto_parameter(1)->is_visible);
  ASSERT_NE(filter.get_auto_parameter_bool(400), nullptr);
  EXPECT_TRUE(filter.get_auto_parameter_bool(400)->value);
  // The file still uses up its number: the slider after it is 402, not 401.
  EXPECT_EQ(filter.find_auto_parameter(401), nullptr) << "a file parameter has no auto parameter";
  ASSERT_NE(filter.get_auto_parameter_float(402), nullptr);
  EXPECT_EQ(filter.get_auto_parameter_float(402)->max_value, 2.0f);
  ASSERT_NE(filter.get_auto_parameter_selection(403), nullptr);
  // The combo's value is 1, and the entry with that value is named "B".
  EXPECT_EQ(filter.get_auto_parameter_selection(403)->selected_name, "B");
  EXPECT_NE(filter.find_auto_parameter(404), nullptr);

  graph_light_fx_module& maker = make("maker");
  EXPECT_EQ(maker.get_render_size_policy(), graph::graph_image_processing_module::custom);
  EXPECT_TRUE(maker.find_auto_parameter(1)->is_visible);
  EXPECT_EQ(maker.get_custom_size(), (std::array<int, 2>{1920, 1080}));

  graph_light_fx_module& none = make("nothing of that name");
  EXPECT_EQ(none.get_fx(), nullptr);
  // Without an effect only the module's own time slot is left.
  EXPECT_EQ(ids(none.input_slots), (std::vector<int>{1000000}));
  none.process(0.016f);
  EXPECT_NE(none.find_slot(1000001)->value, nullptr) << "still its (empty) picture";
}

TEST_F(light_fx_module_test, parameter_changes_reach_the_effect_and_a_button_refreshes_what_it_changed) {
  graph_light_fx_module& m = make("filter");
  settings_fx& fx = fx_of(m);
  // Making the module may already have applied parameters, so only the increase from here on is
  // checked.
  const int applied = fx.apply_calls;
  m.get_auto_parameter_float(402)->value = 0.25f;
  m.on_editable_parameter_change(402);
  // 0.25 has an exact form in float and double, so the widened value can be compared for equality.
  EXPECT_EQ(fx.get_parameter(9).value, 0.25);
  EXPECT_GT(fx.apply_calls, applied) << "with the notify flag";
  m.get_auto_parameter_bool(400)->value = false;
  m.on_editable_parameter_change(400);
  // A toggle reaches the effect as a number, 0.0 for off.
  EXPECT_EQ(fx.get_parameter(7).value, 0.0);

  // The press goes to the effect under its own id, 11. The effect then changes its combo, and the
  // module copies entries, value and name back into parameter 403.
  m.on_editable_parameter_change(404);  // the button
  EXPECT_EQ(fx.pressed, (std::vector<int>{11}));
  auto* mode = m.get_auto_parameter_selection(403);
  ASSERT_EQ(mode->items.size(), 3u) << "the combo's new entries";
  EXPECT_EQ(mode->value, 2);
  EXPECT_EQ(mode->selected_name, "C");
  // The refresh state tells the panel that the value was changed from inside and not by the user.
  EXPECT_EQ(mode->refresh_state, auto_parameter::refresh_value);
}

TEST_F(light_fx_module_test, a_generator_in_a_graph_drives_an_effect_parameter_through_its_slot) {
  // A module whose float parameter 0 is delivered at its output 0; here it feeds 1.5 into the
  // link.
  graph::graph_module& number = *graph::graph_manager::create_graph_module(g, 5, "");
  number.get_auto_parameter_float(0)->value = 1.5f;
  graph_light_fx_module& m = make("filter");
  // The slot for parameter 402 has the id parameter_slot_base + 402.
  graph::graph_slot* level = m.find_slot(graph::graph_module::parameter_slot_base + 402);
  ASSERT_NE(level, nullptr);
  level->visibility = true;
  ASSERT_NE(g.connect(number.get_module_id(), 0, m.get_module_id(), level->slot_id), nullptr);
  // One update carries the value along the link and into the effect; the test sends no change
  // notice of its own. 1.5 lies within the slider's range of 0 to 2.
  g.update(false, 0.016f);
  EXPECT_EQ(fx_of(m).get_parameter(9).value, 1.5);
}

TEST_F(light_fx_module_test, a_generator_renders_at_the_custom_size_and_its_clock_follows_a_linked_time) {
  graph_light_fx_module& m = make("maker");
  m.get_auto_parameter_float2(1)->value = {64.0f, 32.0f};
  m.on_editable_parameter_change(1);
  // A step of 0.0166 s is 16.6 ms and counts as 16 ms, so two steps give 32 ms, or 32000
  // microseconds. Rounding to the nearest would have given 34000.
  m.process(0.0166f);
  m.process(0.0166f);
  settings_fx& fx = fx_of(m);
  EXPECT_EQ(fx.last_width, 64);
  EXPECT_EQ(fx.last_height, 32);
  EXPECT_EQ(fx.seen_time_us, 32000.0) << "whole milliseconds per step";
  const auto* out = dynamic_cast<const graph::graph_texture_data*>(m.find_slot(1000001)->value.get());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->texture.get_width(), 64);
  // The slot's texture and the module's own are handles on one record, so passing the picture on
  // does not copy its pixels.
  EXPECT_TRUE(out->texture.shares_record_with(m.get_output_texture()));
  // A value in the time slot takes the place of the module's own clock: the next render sees
  // exactly 5 seconds, with no step added.
  m.find_slot(graph_light_fx_module::time_input_slot)->value =
      std::make_shared<graph::graph_time_data>(timing::time(5e6));
  m.process(0.0166f);
  EXPECT_EQ(fx.seen_time_us, 5e6);
  // Release also sets the clock back, so a module used again starts at 0.
  m.release();
  EXPECT_EQ(m.get_fx_time().get_usec(), 0.0);
}

TEST_F(light_fx_module_test, a_two_input_effect_with_only_slot_0_linked_gets_it_on_both) {
  graph_light_fx_module& m = make("mixer");
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_RECTANGLE, name);
  // Storage without pixels is enough, since the test looks only at which textures arrive and at
  // the render size.
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Slot 1 stays empty, and the effect then receives the texture of slot 0 as its second input
  // too, instead of an invalid one.
  m.find_slot(0)->value = std::make_shared<graph::graph_texture_data>(test::external_texture(name, 16, 8));
  m.process(0.016f);
  settings_fx& fx = fx_of(m);
  EXPECT_EQ(fx.seen_inputs, (std::vector<GLuint>{name, name}));
  EXPECT_EQ(fx.last_width, 16) << "the size of the one source";
  EXPECT_EQ(fx.last_height, 8);
  // The test generated this GL name itself, so it deletes it itself.
  glDeleteTextures(1, &name);
}

TEST_F(light_fx_module_test, the_saved_module_makes_its_effect_before_its_values_come_back) {
  graph_light_fx_module& m = make("filter");
  m.get_auto_parameter_float(402)->value = 0.75f;
  m.on_editable_parameter_change(402);
  // Parameter 0 is the size policy; its value 1 comes back below as source_max, which differs from
  // the default source_min of an effect with inputs.
  m.get_auto_parameter_selection(0)->value = 1;
  m.on_editable_parameter_change(0);
  std::ostringstream text;
  m.write(text);
  // The name is written ahead of the <fx> element, so that the reader can make the effect first
  // and then has parameters to put the saved values into.
  EXPECT_NE(text.str().find("<fx_root>\n<fx_name>\nfilter\n</fx_name>\n<fx>\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("<base_v2>\n<graph_image_processing_module>"), std::string::npos);

  // Made outside the graph and without a name, so the effect, the slots and the values can only
  // come from the record.
  graph_light_fx_module copy("");
  const oxel::test::log_capture log;
  // A token behind the record shows that the reader stops right after its own closing tag.
  std::istringstream in(text.str() + "<next>");
  copy.read(in);
  ASSERT_NE(copy.get_fx(), nullptr);
  EXPECT_EQ(copy.get_fx()->get_name(), "filter");
  EXPECT_EQ(copy.get_module_name(), "filter");
  EXPECT_EQ(copy.get_fx()->get_parameter(9).value, 0.75);
  EXPECT_EQ(copy.get_render_size_policy(), graph::graph_image_processing_module::source_max);
  EXPECT_NE(copy.find_slot(0), nullptr) << "the effect's slots";
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<next>");
  EXPECT_TRUE(log.messages().empty());

  // The older element keeps the module base in a bare "<base>".
  std::ostringstream base;
  // The qualified call skips the overrides and writes the plain module record alone.
  m.graph::graph_module::write(base);
  std::istringstream older("<fx_graph_light_fx_processing_module>\n<base>\n" + base.str() +
                           "</base>\n</fx_graph_light_fx_processing_module>\n");
  graph_light_fx_module legacy("");
  legacy.read(older);
  EXPECT_EQ(legacy.get_module_name(), m.get_module_name());
  // This record holds no effect name, so the module gets its name back but no effect.
  EXPECT_EQ(legacy.get_fx(), nullptr);
}

TEST_F(light_fx_module_test, an_unknown_parameter_id_is_reported_by_the_operation_that_met_it) {
  graph_light_fx_module& m = make("filter");
  const double level = fx_of(m).get_parameter(9).value;
  // In place before the calls below, which are expected to raise assertions.
  const oxel::test::expect_assertions expected;
  const oxel::test::log_capture log;
  // The id 777 belongs to no parameter. Each of the two operations reports it under its own name,
  // and the effect's level stays as it was.
  m.on_editable_parameter_change(777);
  m.update_editable_parameter(777);
  EXPECT_EQ(log.count(ERROR, "graph_light_fx_module::on_editable_parameter_change : invalid parameter id"), 1);
  EXPECT_EQ(log.count(ERROR, "graph_light_fx_module::update_editable_parameter : invalid parameter id"), 1);
  EXPECT_EQ(fx_of(m).get_parameter(9).value, level);
}

TEST_F(light_fx_module_test, a_tracking_effect_gives_two_blobs_per_record) {
  graph_light_fx_module& m = make("tracker");
  ASSERT_NE(m.find_slot(graph_light_fx_module::blob_output_slot), nullptr);
  // The tracker has no inputs to take a size from, so it is given a small one of its own.
  m.get_auto_parameter_float2(1)->value = {16.0f, 16.0f};
  m.on_editable_parameter_change(1);
  m.process(0.016f);
  const auto* out = dynamic_cast<const graph::blobs*>(m.find_slot(graph_light_fx_module::blob_output_slot)->value.get());
  ASSERT_NE(out, nullptr);
  // The single record becomes two blobs, and the second takes the record's id plus 100: 4 gives
  // 104.
  ASSERT_EQ(out->blob_list.size(), 2u);
  EXPECT_EQ(out->blob_list[0].id, 4);
  EXPECT_EQ(out->blob_list[1].id, 104);
  for (const vision::light_tracker& b : out->blob_list) {
    EXPECT_EQ(b.val, 1.0f);
    EXPECT_EQ(b.mat, 1.0f);
    // The record is flat, so the third coordinate is 0.
    EXPECT_EQ(b.pos[2], 0.0);
  }
  EXPECT_NE(out->blob_list[0].pos[0], out->blob_list[1].pos[0]) << "one blob per corner";
}

TEST_F(light_fx_module_test, names_with_blanks_unknown_effects_and_older_elements_read) {
  // The name stands on its own line, blanks and all.
  graph_light_fx_module& glow = make("soft glow filter");
  ASSERT_NE(glow.get_fx(), nullptr);
  std::ostringstream text;
  glow.write(text);
  graph_light_fx_module copy("");
  {
    // A reader that took the name word by word would stop at "soft" and find no such effect.
    std::istringstream in(text.str());
    copy.read(in);
  }
  ASSERT_NE(copy.get_fx(), nullptr);
  EXPECT_EQ(copy.get_fx()->get_name(), "soft glow filter");

  // An effect the factory does not know: its element is skipped, the rest is read.
  graph_light_fx_module& filter = make("filter");
  // Not the default for an effect with inputs, so finding it again shows that the part after the
  // skipped effect was read.
  filter.get_auto_parameter_selection(0)->value = graph::graph_image_processing_module::source_max;
  filter.on_editable_parameter_change(0);
  std::ostringstream saved;
  filter.write(saved);
  std::string renamed = saved.str();
  // The 8 characters are the six of the name and the line break on either side; with the breaks
  // included, only a name alone on its line matches.
  renamed.replace(renamed.find("\nfilter\n"), 8, "\nno such effect\n");
  graph_light_fx_module lost("");
  {
    std::istringstream in(renamed + "<next>");
    // The unknown effect's element still has its parameters inside, and the reader has to pass
    // over all of it to find the module base behind it.
    lost.read(in);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<next>");
  }
  EXPECT_EQ(lost.get_fx(), nullptr);
  EXPECT_EQ(lost.find_auto_parameter(402), nullptr);
  EXPECT_EQ(lost.get_render_size_policy(), graph::graph_image_processing_module::source_max);
  // Read into a module that has an effect, it is left without one and without the old effect's parameters.
  {
    std::istringstream in(renamed);
    // Slot 0 belonged to the effect and goes with it, while the time slot is the module's own and
    // stays.
    filter.read(in);
  }
  EXPECT_EQ(filter.get_fx(), nullptr);
  EXPECT_EQ(filter.find_auto_parameter(402), nullptr);
  EXPECT_EQ(filter.find_slot(0), nullptr);
  EXPECT_NE(filter.find_slot(graph_light_fx_module::time_input_slot), nullptr);

  // Older files keep the size tags directly in the module element.
  graph_light_fx_module sized("");
  {
    const oxel::test::log_capture log;
    // Policy 2 stands for custom, and the two numbers are width and height. The tags are accepted
    // without a warning although no base or effect element surrounds them.
    std::istringstream in(
        "<graph_light_fx_module>\n<render_size_policy>\n2\n</render_size_policy>\n<custom_render_size>\n640 360\n"
        "</custom_render_size>\n</graph_light_fx_module>\n");
    sized.read(in);
    EXPECT_TRUE(log.messages().empty());
  }
  EXPECT_EQ(sized.get_render_size_policy(), graph::graph_image_processing_module::custom);
  EXPECT_EQ(sized.get_custom_size(), (std::array<int, 2>{640, 360}));

  // The legacy element's base is read only when it holds one module record.
  std::ostringstream base;
  make("filter").graph::graph_module::write(base);
  // The same record twice inside one base: the reader takes neither, yet still moves on past the
  // closing tag to <next>.
  std::istringstream two("<fx_graph_light_fx_processing_module>\n<base>\n" + base.str() + base.str() +
                         "</base>\n</fx_graph_light_fx_processing_module>\n<next>\n");
  graph_light_fx_module legacy("");
  legacy.read(two);
  EXPECT_EQ(legacy.get_module_name(), "") << "two records: none is read";
  std::string next;
  two >> next;
  EXPECT_EQ(next, "<next>");
}

// A saved module with a closing tag out of place is bad input: one warning
// naming the module, never an assertion, and what follows is read.
TEST_F(light_fx_module_test, a_damaged_module_gives_one_warning_naming_it_and_reads_on) {
  graph_light_fx_module& m = make("filter");
  m.get_auto_parameter_float(402)->value = 0.75f;
  m.on_editable_parameter_change(402);
  std::ostringstream saved;
  m.write(saved);
  // One case of damage: the tag to look for, what stands in its place, and the full text of the
  // warning it has to give. An empty replacement removes the tag.
  struct row {
    const char* closing;  // replaced once
    const char* damaged;
    std::string warning;
  };
  const std::string type = m.get_type_name();
  // The first case meets its fault before the module base is read, so the warning still has the
  // empty name and the id -1 of a new module. In the other two the base has been read, so they
  // give the saved name and id.
  for (const row& r : std::vector<row>{
           {"</fx_name>", "</fx_nam>",
            "module \"\" (" + type + ", id -1): the saved record has \"</fx_nam>\" where </fx_name> belongs"},
           {"</base_v2>", "</base_v>",
            "module \"filter\" (" + type + ", id " + std::to_string(m.get_module_id()) +
                "): the saved record has \"</base_v>\" where </base_v2> belongs"},
           {"</graph_light_fx_module>", "",
            "module \"filter\" (" + type + ", id " + std::to_string(m.get_module_id()) +
                "): the saved record ends before </graph_light_fx_module>"}}) {
    SCOPED_TRACE(r.closing);
    std::string text = saved.str();
    // Only the first place where the tag occurs is changed, so each case has a single fault.
    text.replace(text.find(r.closing), std::string(r.closing).size(), r.damaged);
    graph_light_fx_module copy("");
    const oxel::test::log_capture log;
    std::istringstream in(text);
    copy.read(in);
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The total is checked as well as the text, so one fault may not set off further warnings
    // later in the record.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    // A fatal check, because the lines below use the effect through this pointer.
    ASSERT_NE(copy.get_fx(), nullptr);
    EXPECT_EQ(copy.get_fx()->get_name(), "filter");
    EXPECT_EQ(copy.get_fx()->get_parameter(9).value, 0.75) << "the effect's values after the fault";
    EXPECT_EQ(copy.get_module_name(), "filter") << "the module base after the fault";
  }
}

}  // namespace
}  // namespace oxel::media::fx
