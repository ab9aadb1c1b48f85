// What every module type shares: the picker's catalogue, the type test,
// typed parameter look-ups, string inputs, the pass-through test, the saved
// envelope and its checks, the texts of parameter values, the scene
// listener, and the saved form of every family read back to the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_numeric_modules.h"
#include "oxel/graph/graph_base_module/graph_signal_generator_modules.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_base_module/graph_time_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/module_factory.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/graph/scene_graph_listener.h"
#include "oxel/log_level.h"
#include "oxel/notification_center.h"
#include "oxel/notifier.h"
#include "oxel/timing/clock.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

// The tests hold several of these references at once, for example a module and the copy read back
// from it, so they rely on a module keeping its address while the graph gains more modules.
graph_module& make(graph& g, int type) {
  graph_module* m = graph_manager::create_graph_module(g, type, "");
  EXPECT_NE(m, nullptr) << type;
  return *m;
}

// Writes through the base class reference, yet yields the full element of the module's own type,
// because write is overridden. The qualified call graph_module::write used in later tests gives
// the bare base record instead.
std::string written(const graph_module& m) {
  std::ostringstream out;
  m.write(out);
  return out.str();
}

// Keeps order and duplicates, so an expected list checks the sequence within a category as well as
// its content.
std::vector<int> ids_of(const std::vector<module_catalogue_entry>& entries) {
  std::vector<int> ids;
  for (const auto& e : entries) ids.push_back(e.type_id);
  return ids;
}

std::vector<std::string> texts_of(const std::vector<module_catalogue_entry>& entries) {
  std::vector<std::string> texts;
  for (const auto& e : entries) texts.push_back(e.text);
  return texts;
}

TEST(module_catalogue, categories_hold_the_ids_between_their_bounds_and_expand_effects_and_particles) {
  // Both sources are state outside the test. They must be set before the catalogue is built, since
  // that is when they are asked for their entries.
  set_effect_names_source([] { return std::vector<std::string>{"blur_fx", "solid color"}; });
  set_particle_catalogue_entries([] { return std::vector<module_catalogue_entry>{{100, "Emitter", {}}}; });
  const module_catalogue catalogue = get_module_catalogue();
  // The catalogue above is already built and keeps its entries. Clearing the sources now lets the
  // second one, built further down, show the state without them.
  set_effect_names_source({});
  set_particle_catalogue_entries({});

  EXPECT_EQ(catalogue.size(), 18u) << "the seventeen pairs and the particles";
  EXPECT_EQ(texts_of(catalogue.at("Basic")),
            (std::vector<std::string>{"Numeric (float)", "Numeric (int)", "Numeric (bool)", "Numeric (vec2)",
                                      "Numeric (vec3)", "Numeric (vec4)", "Time", "String", "Cue", "Mapper"}))
      << "15 has no class and is left out";
  // The two effect names become two entries that share id 86, so the text, not the id, tells them
  // apart.
  EXPECT_EQ(ids_of(catalogue.at("FX")), (std::vector<int>{86, 86, 87, 88, 89}));
  EXPECT_EQ(texts_of(catalogue.at("FX"))[1], "solid color");
  EXPECT_EQ(ids_of(catalogue.at("Source")), (std::vector<int>{73, 74, 75, 76, 77, 78, 79}));
  EXPECT_EQ(ids_of(catalogue.at("Network")), (std::vector<int>{1104, 1105, 1107}));
  EXPECT_EQ(ids_of(catalogue.at("String")), (std::vector<int>{1115, 1116}));
  EXPECT_EQ(ids_of(catalogue.at("Particle")), (std::vector<int>{100}));
  // The expanded effects and particles sit directly in their category: no entry carries a nested
  // list of its own.
  for (const auto& [name, entries] : catalogue)
    for (const auto& e : entries) EXPECT_TRUE(e.entries.empty()) << name << " " << e.text;

  const module_catalogue plain = get_module_catalogue();
  EXPECT_EQ(plain.count("Particle"), 0u) << "nothing listed without the particle system";
  EXPECT_EQ(ids_of(plain.at("FX")), (std::vector<int>{87, 88, 89})) << "no effect names without the effect factory";

  // Display name and type string are separate look-ups: ids 85 and 86 share the name "FX", while
  // 86 has a type string of its own.
  EXPECT_EQ(get_module_type_display_name(85), "FX");
  EXPECT_EQ(get_module_type_display_name(86), "FX");
  EXPECT_EQ(get_module_type_string(86), "Light Fx");
  // An id that cannot be made gives null rather than an error, so code that walks over ids has to
  // test the result before using it.
  for (const int id : {80, 15, 1106}) EXPECT_EQ(create_module_object(id, ""), nullptr) << id;
}

TEST(module_catalogue, every_module_answers_0_and_the_families_their_own_ids) {
  for (const auto& [name, entries] : get_module_catalogue())
    for (const auto& e : entries) {
      const auto m = create_module_object(e.type_id, "");
      if (m == nullptr) continue;  // plug-ins and effects need their own libraries
      EXPECT_TRUE(m->is_type(0)) << e.text;
    }
  struct row {
    int type;
    std::vector<int> accepted, refused;
  };
  // The rows pin that a type need not answer its own id: 41 and 42 accept 0 and refuse themselves.
  // Others also answer group ids: 76 answers 71 and 72, 79 answers 72 but not 71, and 83 answers
  // 82 but not 72.
  for (const row& r : std::vector<row>{{14, {14, 15, 0}, {16, 13}},
                                       {41, {0}, {41}},
                                       {42, {0}, {42}},
                                       {43, {43, 0}, {44}},
                                       {76, {76, 71, 72, 0}, {73, 82}},
                                       {79, {79, 72, 0}, {71}},
                                       {83, {83, 82, 0}, {72}}}) {
    const auto m = create_module_object(r.type, "");
    ASSERT_NE(m, nullptr) << r.type;
    for (const int id : r.accepted) EXPECT_TRUE(m->is_type(id)) << r.type << " answers " << id;
    for (const int id : r.refused) EXPECT_FALSE(m->is_type(id)) << r.type << " refuses " << id;
  }
  graph g("g", 0);
  // Whether a repeated type gets a numbered name depends on the type: the second 43 becomes
  // "Smooth #2", while both 41 are called "Length". A module name therefore does not identify one
  // module in a graph.
  for (const int type : {43, 43, 41, 41}) make(g, type);
  std::vector<std::string> names;
  for (const graph_module* m : g.get_modules()) names.push_back(m->get_module_name());
  EXPECT_EQ(names, (std::vector<std::string>{"Smooth", "Smooth #2", "Length", "Length"}));
}

TEST(module_machinery, a_reader_leaves_a_stream_it_does_not_open_and_reads_on_past_a_wrong_close_tag) {
  graph g("g", 0);
  graph_module& sine = make(g, 26);
  // A position other than the default makes a wrongly accepted record visible: the reading module
  // would show 7 instead of 0.
  sine.set_position(7, 9);
  // A bare base record is not the trigonometry element: nothing is read.
  std::ostringstream bare;
  // The qualified call bypasses the override, so the text starts with the base tag and lacks the
  // outer element that a module of type 26 expects.
  sine.graph_module::write(bare);
  graph_module& other = make(g, 26);
  std::istringstream in(bare.str());
  other.read(in);
  std::string token;
  in >> token;
  // The opening tag is still the next token, so read has put the stream back after looking at it.
  // A caller can then offer the same text to another reader.
  EXPECT_EQ(token, "<graph_module>");
  EXPECT_EQ(other.get_position()[0], 0);

  // The closing tag replaced, by the module's type, and what the warning
  // that names the module says (never a failed assertion: the test main
  // fails a test on any). An element's own closing tag replaced, its reader
  // skips the stranger and meets the end of the text.
  struct row {
    int type;
    std::string wrong, warning;
  };
  const std::string stranger = "has \"</wrong>\" where ";
  for (const row& r : std::vector<row>{
           {26, "</graph_trigo_module>", "ends before </graph_trigo_module>"},
           {26, "</base>", stranger + "</base> belongs"},
           {18, "</graph_signal_generator_module>", "ends before </graph_signal_generator_module>"},
           {22, "</base>", stranger + "</base> belongs"},
           {23, "</curve>", stranger + "</curve> belongs"},
           {23, "</graph_curve_generator_module>", "ends before </graph_curve_generator_module>"}}) {
    graph_module& source = make(g, r.type);
    source.set_position(3, 4);
    std::string text = written(source);
    // The last occurrence is the closing tag meant here, even if the same tag also appears
    // earlier. If a format change removes the tag, rfind returns npos and replace throws, so the
    // row cannot pass on an unchanged text.
    text.replace(text.rfind(r.wrong), r.wrong.size(), "</wrong>");
    graph_module& back = make(g, r.type);
    // Capturing starts after both modules are made, so the count of one warning below covers the
    // read alone.
    test::log_capture log;
    std::istringstream wrong(text);
    back.read(wrong);
    EXPECT_EQ(log.count(WARNING, back.record_name() + ": the saved record " + r.warning), 1)
        << r.type << " " << r.wrong << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1);
    // The source was placed at (3, 4), so 4 in the second coordinate shows that the base record
    // was taken over despite the warning.
    EXPECT_EQ(back.get_position()[1], 4) << "the record is read all the same";
  }
}

TEST(module_machinery, typed_look_ups_string_inputs_and_the_pass_through_test) {
  graph g("g", 0);
  graph_module& substring = make(g, 1115);
  EXPECT_NE(substring.get_auto_parameter_int(0), nullptr);
  EXPECT_EQ(substring.get_auto_parameter_float(0), nullptr) << "an int parameter is no float";
  // The template form and the named form return the same object, not merely equal ones.
  EXPECT_EQ(substring.get_auto_parameter<auto_parameter_int>(1), substring.get_auto_parameter_int(1));

  // A period parameter of another kind reads as missing: the default period 1 s.
  test::fake_clock clock(5e6 + 600e3);
  // The fake clock stands at 5.6 s, a moment chosen so that the default period and the one in the
  // replaced parameter give different outputs.
  timing::set_time_source(clock.function());
  graph_module& square = make(g, 18);
  square.clear_auto_parameters();
  // The new parameter takes id 0 but holds an int. With the default of 1 s, 5.6 s lies 0.6 s into
  // the period, in the second half, and the output is 0. Had the 4 been used, it would lie 1.6 s
  // into a period of 4 s, still in the first half.
  square.add_auto_parameter(std::make_unique<auto_parameter_int>("Period (s)", 0, 4, 4, 0, 100));
  square.process(0);
  EXPECT_EQ(get_slot_numbers(square.find_slot(0)), (std::vector<float>{0.0f})) << "0.6 s past the half of 1 s";
  // The time source is shared by the whole program, so it is cleared before the local fake clock
  // goes out of scope.
  timing::set_time_source({});

  graph_module& equal = make(g, 35);
  equal.find_slot(0)->value = std::make_shared<graph_numeric_data>(4.0f);
  equal.find_slot(1)->value = std::make_shared<graph_string_data>("abc");
  // A number in the slot, a slot without a value and an id with no slot give the same empty
  // string, so a caller cannot tell these cases from a real empty text.
  EXPECT_EQ(equal.get_string_input(0), "");
  EXPECT_EQ(equal.get_string_input(1), "abc");
  EXPECT_EQ(equal.get_string_input(2), "") << "an output slot without a value";
  EXPECT_EQ(equal.get_string_input(99), "");

  // Passing through needs an input slot whose kind of value matches the output. A slot that
  // belongs to a parameter does not count as such an input.
  EXPECT_FALSE(make(g, 5).can_pass_through()) << "no input of its own, its parameter's slot aside";
  graph_module& smooth = make(g, 43);
  EXPECT_TRUE(smooth.can_pass_through());
  EXPECT_TRUE(smooth.set_pass_through(true));
  EXPECT_FALSE(make(g, 35).can_pass_through()) << "String in, Numeric out";
}

TEST(module_machinery, parameter_values_read_as_text_by_kind) {
  const float inf = std::numeric_limits<float>::infinity();
  // A component that is not finite is shown as 0, while its finite neighbours keep their values.
  auto_parameter_float3 three("v", 0, {1.0f, inf, 3.0f}, {-10, -10, -10}, {10, 10, 10}, {"X", "Y", "Z"});
  EXPECT_EQ(three.get_value_text(), "1 0 3");
  auto_parameter_float2 two("v", 0, {0.5f, -2.0f}, {-10, -10}, {10, 10}, {"X", "Y"});
  EXPECT_EQ(two.get_value_text(), "0.5 -2");
  EXPECT_EQ(auto_parameter_bool("b", 0, true).get_value_text(), "True");
  EXPECT_EQ(auto_parameter_bool("b", 0, false).get_value_text(), "False");
  // One third is cut to six significant digits, so this text is meant for display and does not
  // restore the exact float.
  EXPECT_EQ(auto_parameter_float("f", 0, 1.0f / 3.0f, 0, 0, 1).get_value_text(), "0.333333");
  EXPECT_EQ(auto_parameter_int("i", 0, -12, 0, -20, 20).get_value_text(), "-12");
  EXPECT_EQ(auto_parameter_text("t", 0, "a b").get_value_text(), "a b");
  auto_parameter_time time;
  // The text comes from the parameter's own clock. Comparing with to_string ties it to the shared
  // time format without fixing that format here.
  time.clock.set_time_now(timing::time(62e6));
  EXPECT_EQ(time.get_value_text(), timing::time(62e6).to_string());
}

// Records the texts it hears, in order. Construction alone subscribes it through the base class,
// so the test has no separate registration step.
class scene_probe : public scene_graph_listener {
 public:
  void on_notification(const notifier* /*sender*/, const std::string& text) override { heard.push_back(text); }
  std::vector<std::string> heard;
};

TEST(module_machinery, the_scene_listener_hears_the_scene_graph_and_stops_with_its_module) {
  notification_center& center = *notification_center::get_instance();
  // The center is one instance for the whole program and may already have listeners, so the checks
  // compare with this count instead of with zero.
  const std::size_t before = center.get_listener_count("SCENE_GRAPH");
  const notifier scene("SCENE_GRAPH");
  const notifier elsewhere("MEDIA_TASK_MANAGER");
  {
    scene_probe probe;
    scene_graph_listener quiet;
    EXPECT_EQ(center.get_listener_count("SCENE_GRAPH"), before + 2);
    center.notify(&scene, "PRIMITIVE_RENAMED");
    center.notify(&elsewhere, "DONE");
    // Delivery goes by the notifier's name, so "DONE" from the other notifier does not arrive. The
    // text is there as soon as notify returns, with no event loop to run first.
    EXPECT_EQ(probe.heard, (std::vector<std::string>{"PRIMITIVE_RENAMED"}));
  }
  // Leaving the block destroyed both listeners, and their destructors took them off the center.
  EXPECT_EQ(center.get_listener_count("SCENE_GRAPH"), before);
}

TEST(source_modules, the_older_form_reads_the_one_base_record_it_holds) {
  graph g("g", 0);
  graph_module& saved = make(g, 76);
  saved.set_position(11, 12);
  std::ostringstream base;
  saved.graph_module::write(base);
  // The older element is put together by hand, with the base record directly inside the outer tag.
  const std::string older = "<fx_graph_numeric_source_module>\n" + base.str() + "</fx_graph_numeric_source_module>\n";

  graph_module& one = make(g, 76);
  // The extra tag after the element shows where reading stopped: it must be the next token once
  // the element is consumed.
  std::istringstream in(older + "<next>\n");
  one.read(in);
  EXPECT_EQ(one.get_position()[0], 11);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<next>") << "the element is consumed";

  const std::string two = "<fx_graph_numeric_source_module>\n" + base.str() + base.str() +
                          "</fx_graph_numeric_source_module>\n";
  graph_module& neither = make(g, 83);
  std::istringstream twice(two);
  neither.read(twice);
  // A new module stands at 0, and either record would have moved it to 11. Refusing the element
  // means rewinding to its opening tag, even though both records had to be looked at first.
  EXPECT_EQ(neither.get_position()[0], 0) << "two records: nothing is read";
  twice >> token;
  EXPECT_EQ(token, "<fx_graph_numeric_source_module>") << "and the stream is where it was";
}

TEST(source_modules, overrides_last_one_step_and_a_component_beyond_the_type_is_dropped) {
  graph g("g", 0);
  auto& vec3 = static_cast<graph_numeric_source_module&>(make(g, 77));
  vec3.set_value(0, 1.0f);
  vec3.set_value(2, 3.0f);
  // An override replaces a value for one step without storing it. The first step sends 1, 12, 3
  // and the second 1, 0, 3, as component 1 falls back to its stored 0. Index 3 lies beyond a
  // three-component type, so it is ignored instead of growing the output.
  vec3.set_override(1, 12.0f);
  vec3.set_override(3, 9.0f);
  vec3.process(0);
  EXPECT_EQ(get_slot_numbers(vec3.find_slot(0)), (std::vector<float>{1, 12, 3}));
  vec3.process(0);
  EXPECT_EQ(get_slot_numbers(vec3.find_slot(0)), (std::vector<float>{1, 0, 3}));

  auto& vec2 = static_cast<graph_numeric_source_module&>(make(g, 76));
  // Cleared first, so that the 1 checked below must come from set_value, which marks the parameter
  // for refresh.
  vec2.find_auto_parameter(0)->refresh_state = 0;
  vec2.set_value(1, 4.0f);
  EXPECT_EQ(vec2.get_value(0), 0.0f);
  EXPECT_EQ(vec2.get_value(1), 4.0f);
  EXPECT_EQ(vec2.find_auto_parameter(0)->refresh_state, 1);

  struct row {
    int type;
    float given, sent;
  };
  // Type 73 passes the number on, 74 cuts the fraction (2.7 becomes 2, not 3), and 75 maps nonzero
  // to 1 (0.2 becomes 1) and leaves 0 as it is.
  for (const row& r : std::vector<row>{{73, 12.0f, 12.0f}, {74, 2.7f, 2.0f}, {75, 0.2f, 1.0f}, {75, 0.0f, 0.0f}}) {
    auto& m = static_cast<graph_numeric_source_module&>(make(g, r.type));
    EXPECT_EQ(m.normalize_value(r.given), r.sent) << r.type;
    m.set_override(0, r.given);
    m.process(0);
    // An override goes through the same conversion as normalize_value, so the sent number fits the
    // module's type even when the given one does not.
    EXPECT_EQ(get_slot_numbers(m.find_slot(0)), (std::vector<float>{r.sent})) << r.type << " " << r.given;
  }
}

TEST(time_module, its_clock_resets_running_and_a_read_module_starts_at_0) {
  test::fake_clock clock;
  timing::set_time_source(clock.function());
  graph g("g", 0);
  graph_module& time = make(g, 11);
  // Steps the module before reading slot 2, because the output changes in process and not when the
  // clock advances.
  const auto seconds = [](graph_module& m) {
    m.process(0);
    return get_slot_numbers(m.find_slot(2)).at(0);
  };
  time.find_slot(0)->value = std::make_shared<graph_numeric_data>(1.0f);
  // The result is dropped: this step sees the 1 at the input and starts the count, so the 2500 ms
  // that follow read as 2.5.
  seconds(time);
  clock.advance_ms(2500);
  EXPECT_FLOAT_EQ(seconds(time), 2.5f);
  const std::string saved = written(time);

  time.layout_changed = false;
  // Id 3 acts as the reset: it marks the layout as changed and sets the time to 0 without stopping
  // the count, so 400 ms later the output is 0.4.
  time.on_editable_parameter_change(3);
  EXPECT_TRUE(time.layout_changed);
  EXPECT_EQ(seconds(time), 0.0f);
  clock.advance_ms(400);
  EXPECT_FLOAT_EQ(seconds(time), 0.4f) << "still running";

  graph_module& read = make(g, 11);
  auto* read_clock = read.get_auto_parameter_time(0);
  // Moved to 9 s beforehand, so the 0 below proves that reading resets the clock and does not just
  // leave a new one untouched. The saved module's 2.5 s are not restored either.
  read_clock->clock.set_time_now(timing::time(9e6));
  std::istringstream in(saved);
  read.read(in);
  // Emptied so that the step shows the clock as read left it, with no input acting on it.
  read.find_slot(0)->value.reset();
  EXPECT_EQ(seconds(read), 0.0f);

  test::log_capture log;
  {
    // The block limits the expected assertion to this one call with an unknown id; one logged
    // elsewhere in the test still counts as a failure.
    test::expect_assertions logged;
    time.on_editable_parameter_change(7);
  }
  EXPECT_EQ(log.count(ERROR, "on_auto_parameter_change : invalid parameter id"), 1);
  timing::set_time_source({});
}

// Every family's element read into a new module and written again gives the
// same bytes.
TEST(module_saved_forms, every_family_reads_back_to_the_same_text) {
  graph g("g", 0);
  for (const auto& [name, entries] : get_module_catalogue())
    for (const auto& e : entries) {
      if (create_module_object(e.type_id, "") == nullptr) continue;  // made by the areas above this one
      graph_module* m = graph_manager::create_graph_module(g, e.type_id, "");
      // Position and selection are moved off their defaults, because a field that read drops would
      // otherwise come back with the same text and go unnoticed.
      m->set_position(5, -6);
      m->is_selected = true;
      const std::string once = written(*m);
      graph_module* back = graph_manager::create_graph_module(g, e.type_id, "");
      std::istringstream in(once);
      back->read(in);
      EXPECT_EQ(written(*back), once) << e.text;
    }
}

TEST(module_saved_forms, the_curve_generator_writes_its_curves_after_the_base) {
  graph g("g", 0);
  auto& curve = static_cast<graph_curve_generator_module&>(make(g, 23));
  // One call fills four curves with the same points, which is why the expected text repeats the
  // list four times.
  curve.set_curve_points({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.25}});
  const std::string text = written(curve);
  std::ostringstream base;
  curve.graph_module::write(base);
  // The count comes first, then each point as x and y: three points give 3 followed by six
  // numbers. The trailing space separates one curve from the next.
  const std::string points = "3 0 0 0.5 1 1 0.25 ";
  const std::string expected = "<graph_curve_generator_module>\n<base>\n" + base.str() +
                               "</base>\n<curve>\n<ccc>\n<ctrl_pts>\n" + points + points + points + points +
                               "\n</ctrl_pts>\n\n</ccc>\n\n</curve>\n</graph_curve_generator_module>\n";
  // The whole text is compared, so blank lines and line ends are part of the saved form. Changing
  // them in the writer breaks this test even where a reader would skip them.
  EXPECT_EQ(text, expected);
  auto& back = static_cast<graph_curve_generator_module&>(make(g, 23));
  std::istringstream in(text);
  back.read(in);
  // Equal curves after reading show that the four lists are restored as numbers, beyond the text
  // match above.
  EXPECT_EQ(back.get_curves().curves, curve.get_curves().curves);
}

}  // namespace
}  // namespace oxel::graph
