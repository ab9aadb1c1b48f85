// The time, text, cue and mapper modules, and the choices by which the
// mappings name mapper modules.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_cue_modules.h"
#include "oxel/graph/graph_base_module/graph_mapper_modules.h"
#include "oxel/graph/graph_base_module/graph_text_modules.h"
#include "oxel/graph/graph_base_module/graph_time_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/notification_center.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

// Runs graph modules of several types by hand: a test makes them in a graph, fills input slots or
// connects them, calls process or the graph's update, and reads the result. The text and time
// modules answer in their own output slots. The cue module acts on the cue system and the mapper
// module on the mapping manager, so those tests look there instead. Both are singletons that
// outlive a test, which is why the two fixtures empty them around each one. Slots and auto
// parameters are addressed by number, so a renumbered module breaks these tests.
graph_module& make(graph& g, int type, const std::string& name = "") {
  return *graph_manager::create_graph_module(g, type, name);
}

// The text a slot carries; "<none>" when it holds no String value.
std::string text_of(const graph_module& m, int slot) {
  const graph_slot* s = m.find_slot(slot);
  return s != nullptr && s->value && s->value->is_type(graph_data_type::string) ? m.get_string_input(slot) : "<none>";
}

// One module serves every row, so each process call must also overwrite the former output. A count
// that runs past the end is cut: start 4, count 10 of "abcdef" gives "ef". A start equal to the
// length gives an empty text, and so does a negative start, which does not count from the end.
TEST(graph_text_modules, substring_takes_at_most_count_bytes_from_start) {
  struct row {
    std::string text;
    int start, count;
    std::string expected;
  };
  graph g("g", 0);
  graph_module& m = make(g, 1115);
  for (const row& r : {row{"abcdef", 2, 3, "cde"}, row{"abcdef", 4, 10, "ef"}, row{"abcdef", 6, 1, ""},
                       row{"projector", 3, 4, "ject"}, row{"projector", 7, 10, "or"}, row{"projector", 9, 1, ""},
                       row{"abcdef", -1, 3, ""}}) {
    // Parameter 0 is the start and parameter 1 the count; slot 0 takes the text and slot 1 gives
    // the part cut out.
    m.get_auto_parameter_int(0)->value = r.start;
    m.get_auto_parameter_int(1)->value = r.count;
    m.find_slot(0)->value = std::make_shared<graph_string_data>(r.text);
    m.process(0);
    EXPECT_EQ(text_of(m, 1), r.expected) << r.text << " " << r.start;
  }
  m.find_slot(0)->value.reset();
  m.process(0);
  EXPECT_EQ(text_of(m, 1), "") << "nothing linked";
}

// Type 12 puts out its own parameter text, type 35 compares slots 0 and 1 and writes 1 or 0 to
// slot 2, and type 1116 turns the bytes of a text into a number.
TEST(graph_text_modules, string_equality_and_string_to_numeric) {
  graph g("g", 0);
  graph_module& text = make(g, 12);
  text.get_auto_parameter_text(0)->text = "abc";
  text.process(0);
  EXPECT_EQ(text_of(text, 0), "abc");

  // Run before anything is put in its inputs: two absent texts compare as equal, so the answer is
  // 1 and not a missing value.
  graph_module& equal = make(g, 35);
  equal.process(0);
  EXPECT_EQ(get_slot_numbers(equal.find_slot(2)), (std::vector<float>{1})) << "two empty texts";
  equal.find_slot(0)->value = std::make_shared<graph_string_data>("abc");
  equal.find_slot(1)->value = std::make_shared<graph_string_data>("abd");
  equal.process(0);
  EXPECT_EQ(get_slot_numbers(equal.find_slot(2)), (std::vector<float>{0}));

  graph_module& number = make(g, 1116);
  EXPECT_FALSE(number.get_auto_parameter_selection(1)->is_visible) << "no encoding in Ascii mode";
  // Feeds the bytes to slot 0 and returns the first number of slot 1. The at(0) throws when the
  // module wrote no number, so a silent module fails the test instead of being read out of bounds.
  const auto read = [&number](const std::string& bytes) {
    number.find_slot(0)->value = std::make_shared<graph_string_data>(bytes);
    number.process(0);
    return get_slot_numbers(number.find_slot(1)).at(0);
  };
  EXPECT_EQ(read("12.5"), 12.5f);
  EXPECT_EQ(read("abc"), 0.0f);
  // The value is written straight into the parameter, so the change handler is called by hand
  // afterwards; the visibility of the encoding choice is checked after that call.
  number.get_auto_parameter_selection(0)->value = 1;
  number.on_editable_parameter_change(0);
  EXPECT_TRUE(number.get_auto_parameter_selection(1)->is_visible);
  // The low byte comes first: 0x34 + 0x12 * 256 = 0x1234, or 4660. Two bytes are enough for a
  // number here, while the three bytes of "abc" below give 0.
  EXPECT_EQ(read(std::string("\x34\x12", 2)), 0x1234);
  // A float cannot hold 4294967295 exactly. The literal rounds to 4294967296, as the module's
  // result must, so the exact comparison still holds.
  EXPECT_EQ(read(std::string("\xff\xff\xff\xff\x01\x02\x03\x04", 8)), 4294967295.0f) << "the first four bytes";
  EXPECT_EQ(read("abc"), 0.0f) << "three bytes are no number";
  // Encoding 1 reads signed numbers: the single byte 0xfe is 254 - 256 = -2. Encoding 2, chosen
  // next, reads the bytes as a float.
  number.get_auto_parameter_selection(1)->value = 1;
  EXPECT_EQ(read(std::string("\xfe", 1)), -2.0f);
  number.get_auto_parameter_selection(1)->value = 2;
  const float f = 1.5f;
  // The length 4 has to be given, because 1.5f contains zero bytes and a string built from the
  // bare pointer would end at the first of them. The bytes are in the order of the machine that
  // runs the test.
  EXPECT_EQ(read(std::string(reinterpret_cast<const char*>(&f), 4)), 1.5f);
  number.get_auto_parameter_selection(0)->value = 0;
  number.on_editable_parameter_change(0);
  EXPECT_FALSE(number.get_auto_parameter_selection(1)->is_visible) << "back to Ascii hides it again";
}

TEST(graph_time_modules, a_time_module_runs_while_a_non_zero_number_is_linked_and_holds_on_zero) {
  test::fake_clock clock;
  // The fake source is installed before the module exists, so a start time taken on creation
  // cannot come from the real clock.
  timing::set_time_source(clock.function());
  graph g("g", 0);
  graph_module& m = make(g, 11);
  const auto seconds = [&m] {
    m.process(0);
    return get_slot_numbers(m.find_slot(2)).at(0);
  };
  // Time that passes before the first number arrives must not be counted later: the module still
  // reads 0 on the step at which the 1 is linked.
  clock.advance_ms(500);
  EXPECT_EQ(seconds(), 0.0f) << "paused at 0 until a number comes";
  m.find_slot(0)->value = std::make_shared<graph_numeric_data>(1.0f);
  EXPECT_EQ(seconds(), 0.0f);
  // 1234567 microseconds are 1234.567 milliseconds. The fraction is dropped and not rounded, hence
  // 1.234 and not 1.235.
  clock.advance_us(1234567);
  EXPECT_FLOAT_EQ(seconds(), 1.234f) << "to the millisecond";
  // This step stops the module with the clock unmoved. The two seconds that follow must leave the
  // reading as it was, which shows that a stop holds the time and does not clear it.
  m.find_slot(0)->value = std::make_shared<graph_numeric_data>(0.0f);
  EXPECT_FLOAT_EQ(seconds(), 1.234f);
  clock.advance_ms(2000);
  EXPECT_FLOAT_EQ(seconds(), 1.234f) << "held";
  m.find_slot(0)->value.reset();
  // The parameter acts as a button: reporting a change of id 3 resets the time by itself, with no
  // value set first.
  m.on_editable_parameter_change(3);  // "Reset Time"
  EXPECT_EQ(seconds(), 0.0f);
  // Slot 1 carries the same instant as a time value. The cast gives null if the slot is empty or
  // holds another kind of data, so it is asserted before use.
  const auto* t = dynamic_cast<const graph_time_data*>(m.find_slot(1)->value.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->time.get_usec(), 0.0);
  // The installed function belongs to a clock local to this test, so it is taken out before that
  // clock goes away.
  timing::set_time_source({});
}

// The cue system with one cue of its own for the test; emptied afterwards.
class cue_module_test : public ::testing::Test {
 protected:
  // The cue is added before a test makes its module, since the tests expect the list of choices to
  // hold "Go" straight after creation.
  void SetUp() override { add_cue(41, "Go"); }
  // The cue system is shared by the whole process; a cue left behind would turn up in the choices
  // of the next test and upset its item counts.
  void TearDown() override {
    cues.active_events.clear();
    cues.cues.clear();
  }
  // Writes straight into the cue list and sends no notification, which the notification test
  // relies on. Each cue gets one default event, as step() recognises a start by an entry in
  // active_events.
  void add_cue(std::int32_t id, const std::string& name) {
    cue c;
    c.id = id;
    c.name = name;
    c.event_list.emplace_back();
    cues.cues.push_back(c);
  }
  // Runs one step with `value` on the trigger (none: unlinked); true when it started a cue.
  bool step(graph_module& m, const std::shared_ptr<graph_data>& value) {
    // Cleared first, so that the result speaks of this step alone and not of a cue started
    // earlier.
    cues.active_events.clear();
    m.find_slot(0)->value = value;
    m.process(0);
    return !cues.active_events.empty();
  }
  static std::shared_ptr<graph_data> number(float x) { return std::make_shared<graph_numeric_data>(x); }

  // A reference to the shared cue system, whereas the graph below is new for each test.
  cue_interface& cues = *singleton<cue_interface>::get_instance();
  graph g{"g", 0};
};

TEST_F(cue_module_test, the_cue_starts_once_per_rise_above_one_half) {
  graph_module& m = make(g, graph_cue_module::type);
  EXPECT_EQ(m.find_slot(0)->label, "(Trigger Cue)");
  auto* choice = m.get_auto_parameter_selection(0);
  ASSERT_NE(choice, nullptr);
  ASSERT_EQ(choice->items.size(), 2u);
  EXPECT_EQ(choice->items[0].name, "No Cue");
  EXPECT_EQ(choice->items[0].value, -1);
  EXPECT_EQ(choice->items[1].name, "Go");
  EXPECT_EQ(choice->items[1].value, 41);
  EXPECT_EQ(choice->value, -1);
  // The choice starts at -1, "No Cue". It is set here because the array steps at the end of this
  // test use this module again.
  choice->value = 41;

  struct row {
    const char* what;
    std::vector<float> inputs;  // a negative entry: the input unlinked for that step
    std::vector<bool> started;
  };
  // In the first row 0 is low, 1 rises and starts the cue, the second 1 is no new rise, 0.4 falls
  // back and 0.6 rises again. In the last row the very first step already starts the cue, so a new
  // module counts as low.
  const std::vector<row> rows{
      {"rises at the second and fifth step", {0, 1, 1, 0.4f, 0.6f}, {false, true, false, false, true}},
      {"0.5 counts as low", {0.5f, 0.5f, 0.51f, 0.5f, 0.51f}, {false, false, true, false, true}},
      {"an unlinked step resets the edge", {1, -1, 1, 1}, {true, false, true, false}},
  };
  for (const row& r : rows) {
    // The module remembers whether its input was high. The second row ends high at 0.51, so with a
    // shared module the 1 that opens the third row would be no rise.
    graph_module& fresh = make(g, graph_cue_module::type);
    fresh.get_auto_parameter_selection(0)->value = 41;
    std::vector<bool> started;
    for (float x : r.inputs) started.push_back(step(fresh, x < 0 ? nullptr : number(x)));
    EXPECT_EQ(started, r.started) << r.what;
  }

  // An array triggers by its first number only.
  const auto array = [](std::vector<float> xs) {
    auto a = std::make_shared<graph_array_data>();
    a->data_type = graph_data_type::numeric;
    for (float x : xs) a->elements.push_back(number(x));
    return a;
  };
  // The order of these two steps matters: 0.2 leaves the trigger low, so the 0.9 in the next array
  // is a rise.
  EXPECT_FALSE(step(m, array({0.2f, 0.9f}))) << "only the first element counts";
  EXPECT_TRUE(step(m, array({0.9f, 0.2f})));

  // "No Cue" starts nothing.
  graph_module& none = make(g, graph_cue_module::type);
  EXPECT_FALSE(step(none, number(1)));
}

TEST_F(cue_module_test, a_new_cue_appears_after_the_cue_systems_notification_and_the_choice_stays) {
  graph_module& m = make(g, graph_cue_module::type);
  auto* choice = m.get_auto_parameter_selection(0);
  ASSERT_NE(choice, nullptr);
  choice->value = 41;
  add_cue(42, "Blackout");
  // The same choice pointer is used to the end of the test, so the module must change its list in
  // place and must not replace the parameter.
  EXPECT_EQ(choice->items.size(), 2u) << "the choices change only on the notification";
  // The right sender with another message must change nothing: the module has to look at the
  // message as well.
  notification_center::get_instance()->notify(&cues, "SOMETHING_ELSE");
  EXPECT_EQ(choice->items.size(), 2u);
  notification_center::get_instance()->notify(&cues, cue_interface::dirty_message);
  ASSERT_EQ(choice->items.size(), 3u);
  EXPECT_EQ(choice->items[2].name, "Blackout");
  EXPECT_EQ(choice->items[2].value, 42);
  EXPECT_EQ(choice->value, 41) << "the selected cue is kept";
  EXPECT_EQ(choice->refresh_state, auto_parameter::refresh_value);
}

TEST_F(cue_module_test, the_chosen_cue_is_saved_and_read_back) {
  graph_module& m = make(g, graph_cue_module::type);
  m.get_auto_parameter_selection(0)->value = 41;
  std::ostringstream text;
  m.write(text);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  // The module's record wraps that of its base class.
  EXPECT_EQ(text.str().rfind("<graph_cue_module>\n<base>\n<graph_module>\n", 0), 0u) << text.str();
  EXPECT_NE(text.str().find("</graph_module>\n</base>\n</graph_cue_module>\n"), std::string::npos) << text.str();
  // The copy starts with "No Cue", so the 41 can only come from the record. The step that follows
  // shows that the choice also works after reading.
  graph_module& copy = make(g, graph_cue_module::type);
  std::istringstream in(text.str());
  copy.read(in);
  EXPECT_EQ(copy.get_auto_parameter_selection(0)->value, 41);
  EXPECT_TRUE(step(copy, number(1)));

  // The capture begins before the read so that it catches the warning. Exactly one is expected,
  // and it names the module's record, the tag found and the tag that belongs there.
  const test::log_capture log;
  graph_module& bad = make(g, graph_cue_module::type);
  const std::string broken = "<graph_cue_module>\n<base>\n<graph_module>\n</graph_module>\n</wrong>\n</graph_cue_module>\n";
  std::istringstream in_bad(broken);
  bad.read(in_bad);
  EXPECT_EQ(log.count(WARNING, bad.record_name() + ": the saved record has \"</wrong>\" where </base> belongs"), 1)
      << ::testing::PrintToString(log.texts(WARNING));
}

class mapper_modules : public ::testing::Test {
 protected:
  // Mapper choices are gathered from all graphs of the manager, so a graph left by another test
  // would add entries. Both singletons are emptied before a test as well as after it.
  void SetUp() override {
    manager().clear();
    mappings().remove_all_mappings();
  }
  void TearDown() override {
    manager().clear();
    mappings().remove_all_mappings();
  }
  static graph_manager& manager() { return *singleton<graph_manager>::get_instance(); }
  static mapping::mapping_manager& mappings() { return *singleton<mapping::mapping_manager>::get_instance(); }
  // Turns each item into "value name", so that a whole list, with its order, is compared at once
  // and a failure prints readable text.
  static std::vector<std::string> choices(const auto_parameter_selection& s) {
    std::vector<std::string> texts;
    for (const auto& i : s.items) texts.push_back(std::to_string(i.value) + " " + i.name);
    return texts;
  }
};

TEST_F(mapper_modules, the_graph_module_choice_lists_every_mapper_of_every_graph) {
  graph* first = manager().create_graph();
  graph* second = manager().create_graph();
  // A module that is no mapper, made to show that it stays out of the list.
  make(*first, 5, "number");
  graph_module& a = make(*first, 14, "Dimmer");
  graph_module& b = make(*second, 14, "Dimmer");
  const std::shared_ptr<auto_parameter_selection> choice = make_mapper_choice_parameter(-1);
  EXPECT_EQ(choice->s_value, "Graph Module");
  EXPECT_EQ(choice->id, 0);
  // The key joins both ids in one number: module 2 of graph 1 has 1 * 4096 + 2 = 4098. It stays
  // unique while module ids are below 4096, and it tells the two modules named "Dimmer" apart.
  const int key_a = first->get_id() * 4096 + a.get_module_id();
  const int key_b = second->get_id() * 4096 + b.get_module_id();
  EXPECT_EQ(choices(*choice),
            (std::vector<std::string>{"-1 None", std::to_string(key_a) + " Dimmer", std::to_string(key_b) + " Dimmer"}));

  const mapping::external_event_data event =
      static_cast<graph_float_mapper_module&>(a).get_default_external_event();
  EXPECT_EQ(event.max_value, 1.0);
  EXPECT_EQ(event.rescale_max, 1.0);
  ASSERT_NE(event.get_selection(0), nullptr);
  EXPECT_EQ(event.get_selection(0)->value, -1);
  EXPECT_EQ(event.get_selection(0)->selected_name, "None");

  // An event in the older form has no selection, only the module's name under the tag "KEY". The
  // update looks the name up and adds the choice; without a tag, as below, the choice is -1.
  mapping::external_event_data older;
  older.tags["KEY"] = "Dimmer";
  update_external_event_data(older);
  EXPECT_EQ(older.get_selection(0)->value, key_b) << "the later of two equal names";
  older.tags.clear();
  update_external_event_data(older);
  EXPECT_EQ(older.get_selection(0)->value, -1);
}

TEST_F(mapper_modules, a_mapper_s_value_reaches_the_fx_graph_mappings_that_name_it) {
  graph* g = manager().create_graph();
  // The id must be set before the key is asked for, because the key is built from it. With the
  // source as module 0 and the mapper as module 1 it is 3 * 4096 + 1 = 12289.
  g->set_id(3);
  graph_module& source = make(*g, 5);
  graph_module& mapper = make(*g, 14, "Fader");
  EXPECT_TRUE(mapper.is_type(15));
  // A mapper has no outputs: its value leaves the graph through the mapping manager.
  EXPECT_TRUE(mapper.output_slots.empty());
  source.get_auto_parameter_float(0)->value = 0.75f;
  ASSERT_NE(g->connect(source.get_module_id(), 0, mapper.get_module_id(), 0), nullptr);
  const int key = static_cast<graph_float_mapper_module&>(mapper).get_mapper_key();
  EXPECT_EQ(key, 3 * 4096 + mapper.get_module_id());

  // The two mappings differ only in the module they choose, so the choice alone decides which of
  // them gets the value.
  mapping::mapping_data named;
  named.external_device_type = "FX Graph";
  named.external_event.add_parameter(make_mapper_choice_parameter(key));
  const std::int32_t named_id = mappings().add_mapping(named);
  mapping::mapping_data other;
  other.external_device_type = "FX Graph";
  other.external_event.add_parameter(make_mapper_choice_parameter(-1));
  mappings().add_mapping(other);

  g->update(false, 0.016f);
  // The value is queued for the mapping that names the module, and only for it.
  EXPECT_EQ(mappings().take_matched_mappings(), (std::map<std::int32_t, double>{{named_id, 0.75}}));
}

// "Min Value" and "Max Value" are the range the number is read in: the
// mapping gets its share of that range, in the mapping's own range.
TEST_F(mapper_modules, min_and_max_value_set_the_share_of_the_range_the_mapping_receives) {
  graph* g = manager().create_graph();
  graph_module& source = make(*g, 5);
  graph_module& mapper = make(*g, 14, "Fader");
  ASSERT_NE(g->connect(source.get_module_id(), 0, mapper.get_module_id(), 0), nullptr);
  const int key = static_cast<graph_float_mapper_module&>(mapper).get_mapper_key();
  // One mapping has a range of its own up to 10, the other has none. Both name the same mapper, so
  // each row shows the bare share and the share scaled by ten.
  mapping::mapping_data ranged;
  ranged.external_device_type = "FX Graph";
  ranged.external_event = static_cast<graph_float_mapper_module&>(mapper).get_default_external_event();
  ranged.external_event.rescale_max = 10.0;
  // The default event already holds a "None" choice in this place. It is replaced, because an
  // added one would come second and selection 0 would still be "None".
  ranged.external_event.parameters[0] = make_mapper_choice_parameter(key);
  const std::int32_t ranged_id = mappings().add_mapping(ranged);
  mapping::mapping_data plain;
  plain.external_device_type = "FX Graph";
  plain.external_event.add_parameter(make_mapper_choice_parameter(key));
  const std::int32_t plain_id = mappings().add_mapping(plain);
  struct row {
    float value, low, high;
    double share;
  };
  // The share is (value - low) / (high - low): 3 in 2..4 gives 1 / 2 = 0.5, and -50 in -100..100
  // gives 50 / 200 = 0.25. With equal bounds there is no width to divide by, and the number itself
  // goes through: 7 in 5..5 gives 7, and 70 in the range up to 10.
  for (const row& r : {row{3, 2, 4, 0.5}, row{0.25f, 0, 1, 0.25}, row{-50, -100, 100, 0.25}, row{7, 5, 5, 7}}) {
    source.get_auto_parameter_float(0)->value = r.value;
    mapper.get_auto_parameter_float(0)->value = r.low;
    mapper.get_auto_parameter_float(1)->value = r.high;
    g->reset();
    g->update(false, 0.016f);
    const std::map<std::int32_t, double> matched = mappings().take_matched_mappings();
    // The size is asserted first, because at() throws when a mapping received nothing.
    ASSERT_EQ(matched.size(), 2u) << r.value;
    EXPECT_DOUBLE_EQ(matched.at(plain_id), r.share) << r.value << " in " << r.low << ".." << r.high;
    EXPECT_DOUBLE_EQ(matched.at(ranged_id), 10.0 * r.share) << r.value << " in " << r.low << ".." << r.high;
  }
}

TEST_F(mapper_modules, a_saved_choice_survives_a_load_and_an_older_mapping_finds_its_module_by_name) {
  graph* g = manager().create_graph();
  graph_module& source = make(*g, 5);
  graph_module& fader = make(*g, 14, "Fader");
  graph_module& dimmer = make(*g, 14, "Dimmer");
  source.get_auto_parameter_float(0)->value = 0.5f;
  ASSERT_NE(g->connect(source.get_module_id(), 0, fader.get_module_id(), 0), nullptr);
  ASSERT_NE(g->connect(source.get_module_id(), 0, dimmer.get_module_id(), 0), nullptr);
  const int fader_key = static_cast<graph_float_mapper_module&>(fader).get_mapper_key();
  const int dimmer_key = static_cast<graph_float_mapper_module&>(dimmer).get_mapper_key();

  mapping::mapping_data chosen;
  chosen.external_device_type = "FX Graph";
  chosen.external_event.add_parameter(make_mapper_choice_parameter(dimmer_key));
  const std::int32_t chosen_id = mappings().add_mapping(chosen);
  mapping::mapping_data older;
  older.external_device_type = "FX Graph";
  const std::int32_t older_id = mappings().add_mapping(older);
  std::ostringstream out;
  mappings().write(out);
  std::string text = out.str();
  // The second mapping as an older project has it: no parameters, the
  // module's name as a tag text.
  const std::string open = "<external_event_data>\n";
  // The search resumes one character after the first match and so finds the event of the second
  // mapping. This relies on mappings being written in the order they were added.
  const std::size_t second = text.find(open, text.find(open) + 1);
  ASSERT_NE(second, std::string::npos) << text;
  text.insert(second + open.size(), "<tags>\n<tag_data>\n<t>\nKEY\n</t>\n<v>\nFader\n</v>\n</tag_data>\n</tags>\n");

  // Everything is removed before reading, so that what is found later comes from the text. The ids
  // must survive the load, as the results are looked up by the old ones.
  mappings().remove_all_mappings();
  std::istringstream in(text);
  ASSERT_TRUE(mappings().read(in));
  mappings().update();
  std::map<std::int32_t, int> choice_of;
  for (const mapping::mapping_data& m : mappings().get_device_mappings("FX Graph")) {
    // Once the name has become a choice the tag must be gone, or the mapping would still carry the
    // older form.
    EXPECT_TRUE(m.external_event.tags.empty()) << m.id;
    const auto* selection = m.external_event.get_selection(0);
    ASSERT_NE(selection, nullptr) << m.id;
    choice_of[m.id] = selection->value;
  }
  EXPECT_EQ(choice_of, (std::map<std::int32_t, int>{{chosen_id, dimmer_key}, {older_id, fader_key}}))
      << "the saved choice is kept; the older mapping names the module its tag text names";
  // Both mappers receive the same 0.5, so this shows that both mappings are served after a load;
  // which module each one names is settled by the comparison above.
  g->update(false, 0.016f);
  EXPECT_EQ(mappings().take_matched_mappings(), (std::map<std::int32_t, double>{{chosen_id, 0.5}, {older_id, 0.5}}));
}

}  // namespace
}  // namespace oxel::graph
