// "Control Learning": the item the operator touched last paired with the next
// event of a source, and the undo step every added mapping leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/keyboard_mapping_source.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace {

using oxel::mapping::external_event_data;
using oxel::mapping::mapping_data;
using oxel::mapping::mapping_manager;

// Constructing one is enough to register it with the manager, and destroying it takes it out
// again, so each test holds its sources as locals for as long as pairing has to see them.
class learned_source : public oxel::mappable_object {
 public:
  explicit learned_source(std::string name) : name_(std::move(name)) {}
  std::string get_name() const override { return name_; }

 private:
  std::string name_;
};

// An event of a source naming its control by one parameter.
external_event_data control(int number, double value = 1.0) {
  external_event_data e;
  e.value = value;
  // Both maxima are 127, so the value is taken as a share of 127: a value of 64 onto a slider of
  // 0..100 gives 100 * 64 / 127, about 50.39.
  e.max_value = e.rescale_max = 127.0;
  // The number tells two controls apart. The tests compare events by their tag text, which depends
  // on this parameter and not on the value: control(5, 64.0) and control(5) have equal tags.
  e.add_parameter(std::make_shared<oxel::auto_parameter_int>("Key", 0, number, 0, 0, 127));
  return e;
}

// Fixture with a clip container holding one slider and one toggle, beside a panel for the
// manager's editor. Each test plays the operator by handing over touch events, plays a source by
// queueing external events, and then calls update(), where the pairing takes place.
class learning_test : public ::testing::Test {
 protected:
  static constexpr int panel_base = 5000;

  void SetUp() override {
    reset();
    // Set before the panel is built, and well clear of the item ids 10 and 12. Ids from this base
    // up to base + 50 count as the editor's own and are not learned.
    manager().set_base_id(panel_base);
    auto* clip = new oxel::oglui::container("Clip", 900, true, true, false, {0, 0});
    opacity_ = new oxel::oglui::slider("Opacity", 12, 0.0, 0.0, 100.0);
    // touch_opacity() repeats this text exactly. A learned item carries it into its mapping, and
    // the question about a mapped item shows it as "Clip 3".
    opacity_->set_string_id("</cid> 3 ");
    visible_ = new oxel::oglui::toggle("Visible", 10, true);
    clip->add_item(opacity_);
    clip->add_item(visible_);
    ui().add_container(clip);
    // The panel, whose editor the manager rebuilds.
    auto* panel = new oxel::oglui::widget("Mappings", panel_base, true, true, false);
    ui().add_container(panel);
    manager().build_oglui(panel);
    // The application hands every dispatched event to the manager.
    ui().set_event_callback([](oxel::oglui::event& e) {
      // A touch is learned by the first call. The answer to a message box also comes through this
      // callback, once deliver_events() has dispatched it.
      manager().on_local_event(e);
      manager().on_oglui_event(e);
      return true;
    });
  }
  void TearDown() override { reset(); }
  // The three singletons outlive a test, so mappings, containers and undo steps would otherwise
  // leak into the next one. The manager goes first, while the interface holding its panel still
  // exists; the next get_instance() starts from an empty state.
  static void reset() {
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
    oxel::singleton<oxel::undo_manager>::destroy_instance();
  }
  static mapping_manager& manager() { return *oxel::singleton<mapping_manager>::get_instance(); }
  static oxel::oglui::oglui_interface& ui() { return *oxel::singleton<oxel::oglui::oglui_interface>::get_instance(); }
  static oxel::undo_manager& undo() { return *oxel::singleton<oxel::undo_manager>::get_instance(); }

  // What the toolkit reports when the operator moves the slider.
  oxel::oglui::event touch_opacity() const {
    // Id, name and string id must match the slider built in SetUp(). The event carries the value
    // 40 and sets no range, while the learned range is expected to be the slider's 0..100.
    oxel::oglui::event e(oxel::oglui::type_slider, 12, 40.0);
    e.event_type = oxel::oglui::event_type::value_changed;
    e.event_name = "Opacity";
    e.string_id = "</cid> 3 ";
    return e;
  }
  oxel::oglui::event touch_visible() const {
    oxel::oglui::event e(oxel::oglui::type_toggle, 10, true);
    // A pressed button is learned just as a changed value is; the keyboard test swaps in
    // value_changed to cover the other kind on the same toggle.
    e.event_type = oxel::oglui::event_type::button_pressed;
    e.event_name = "Visible";
    return e;
  }
  static std::size_t filed(const std::string& device) {
    // Looks in the global preset only. A device without any mapping has no entry in the map, which
    // counts as zero here.
    const auto& lists = manager().get_global_preset().mappings;
    const auto found = lists.find(device);
    return found == lists.end() ? 0u : found->second.size();
  }

  oxel::oglui::slider* opacity_ = nullptr;
  oxel::oglui::toggle* visible_ = nullptr;
};

}  // namespace

// The learned item is the last one the operator touched; the panel's own
// items, mapped and replayed values, tab changes and other kinds are not touches.
TEST_F(learning_test, only_the_operators_touches_of_items_are_learned) {
  EXPECT_EQ(manager().get_learned_local_event().id, oxel::oglui::invalid_id);
  manager().on_local_event(touch_opacity());
  EXPECT_EQ(manager().get_learned_local_event().id, oxel::oglui::invalid_id) << "learning is off";

  // The revision counts rebuilds of the editor. From n it goes to n + 1 when learning is switched
  // on and to n + 2 at the first touch, then stays at n + 2 for the same item, so dragging a
  // slider does not rebuild the panel at each step.
  const std::uint64_t revision = manager().get_panel_revision();
  manager().set_learning(true);
  EXPECT_EQ(manager().get_panel_revision(), revision + 1) << "the editor shows learning on";
  manager().on_local_event(touch_opacity());
  EXPECT_EQ(manager().get_panel_revision(), revision + 2) << "a new learned item";
  manager().on_local_event(touch_opacity());
  EXPECT_EQ(manager().get_panel_revision(), revision + 2) << "the same item again";
  const oxel::mapping::local_event_data& learned = manager().get_learned_local_event();
  EXPECT_EQ(learned.id, 12);
  EXPECT_EQ(learned.name, "Opacity");
  EXPECT_EQ(learned.string_id, "</cid> 3 ");
  EXPECT_EQ(learned.item_type, oxel::oglui::type_slider);
  EXPECT_EQ(learned.event_type, oxel::oglui::event_type::value_changed);
  EXPECT_EQ(learned.max_value, 100.0) << "the slider's range";
  EXPECT_EQ(learned.rescale_max, 100.0);

  struct ignored_case {
    const char* name;
    oxel::oglui::event e;
  };
  std::vector<ignored_case> ignored;
  // Starts from a touch that would be learned if left alone, since id 10 differs from the learned
  // 12. The learned id staying at 12 therefore shows that the one change made to the event is what
  // ruled it out.
  const auto visible_with = [this](auto change) {
    oxel::oglui::event e = touch_visible();
    change(e);
    return e;
  };
  ignored.push_back({"a panel item", visible_with([](oxel::oglui::event& e) { e.id = panel_base + 12; })});
  // The upper end is inclusive: 5050 still belongs to the panel, and 5051, tried after the loop,
  // is the first id to be learned again.
  ignored.push_back({"the last panel id", visible_with([](oxel::oglui::event& e) { e.id = panel_base + 50; })});
  // Values that the manager applies to an item carry this flag. Were they learned, a moving
  // external control could replace the item the operator had picked.
  ignored.push_back({"a mapped value", visible_with([](oxel::oglui::event& e) { e.external_trigger = true; })});
  ignored.push_back({"a cue replay", visible_with([](oxel::oglui::event& e) { e.cue_trigger = true; })});
  ignored.push_back({"a tab change", visible_with([](oxel::oglui::event& e) {
                       e.type = oxel::oglui::type_tab_widget;
                       e.event_type = oxel::oglui::event_type::selection_changed;
                     })});
  ignored.push_back({"another kind", visible_with([](oxel::oglui::event& e) { e.event_type = 9; })});
  for (const ignored_case& c : ignored) {
    SCOPED_TRACE(c.name);
    manager().on_local_event(c.e);
    EXPECT_EQ(manager().get_learned_local_event().id, 12);
  }
  manager().on_local_event(visible_with([](oxel::oglui::event& e) { e.id = panel_base + 51; }));
  EXPECT_EQ(manager().get_learned_local_event().id, panel_base + 51) << "past the panel's ids";
  manager().on_local_event(touch_visible());
  EXPECT_EQ(manager().get_learned_local_event().id, 10);
  EXPECT_EQ(manager().get_learned_local_event().max_value, 1.0) << "a toggle's range";

  // A change asks for a rebuild, which the next update makes once.
  const std::uint64_t before = manager().get_panel_revision();
  manager().request_refresh();
  // The first update() makes the requested rebuild and clears the request, so the second finds
  // nothing to do and the revision rises by one, not two.
  manager().update();
  manager().update();
  EXPECT_EQ(manager().get_panel_revision(), before + 1);
  EXPECT_FALSE(manager().is_refresh_requested());

  // Switching off also forgets the item. Otherwise learning switched on later could pair the next
  // event with an item touched long before.
  manager().set_learning(false);
  EXPECT_EQ(manager().get_learned_local_event().id, oxel::oglui::invalid_id);
  manager().set_learning(true);
  EXPECT_EQ(manager().get_learned_local_event().id, oxel::oglui::invalid_id) << "turned on, nothing learned yet";
}

// The learned item and the first event of the first registered source by
// name become one mapping; learning stays on, repeats are dropped.
TEST_F(learning_test, the_update_pairs_the_learned_item_with_the_first_sources_event) {
  // MIDI is registered before Art-Net but sorts after it by name, so the test can tell an order by
  // name from an order of registration.
  const learned_source midi("MIDI");
  const learned_source desk("Art-Net");
  manager().set_learning(true);
  manager().queue_external_event("Art-Net", control(5));
  manager().update();
  EXPECT_EQ(manager().get_mapping_count(), 0u) << "no item touched yet";

  manager().on_local_event(touch_opacity());
  manager().queue_external_event("MIDI", control(9));
  manager().queue_external_event("Art-Net", control(5, 64.0));
  manager().queue_external_event("Art-Net", control(6));
  manager().queue_external_event("Alpha", control(1));  // first by name, not registered
  // Cleared right before the update, so that the flag checked below can only come from the mapping
  // this update makes.
  manager().clear_mappings_changed();
  manager().update();
  ASSERT_EQ(manager().get_mapping_count(), 1u);
  ASSERT_EQ(filed("Art-Net"), 1u) << "Art-Net comes before MIDI by name";
  const mapping_data& made = manager().get_global_preset().mappings.at("Art-Net").front();
  EXPECT_EQ(made.external_event.get_tag_text(), control(5).get_tag_text()) << "its first event";
  EXPECT_EQ(made.local_event.id, 12);
  EXPECT_EQ(made.local_event.rescale_max, 100.0);
  EXPECT_FALSE(made.dynamic);
  EXPECT_TRUE(made.active);
  EXPECT_TRUE(manager().are_mappings_changed());
  // The pairing event is not used up by the pairing: the same update() applies it through the new
  // mapping, and 64 of 127 moves the slider to about 50.39.
  EXPECT_DOUBLE_EQ(opacity_->get_value(), 100.0 * 64.0 / 127.0) << "the event it was learned from drives it";
  EXPECT_TRUE(manager().is_learning());

  // The slider is still the learned item, so the same control yields a mapping equal to the stored
  // one. A different control would open a question instead.
  manager().queue_external_event("Art-Net", control(5));
  manager().update();
  EXPECT_EQ(manager().get_mapping_count(), 1u) << "the same control again is an exact duplicate";
  EXPECT_TRUE(ui().get_modal_containers().empty()) << "dropped without a question";

  manager().on_local_event(touch_visible());
  // Neither the toggle nor this MIDI control is mapped so far, the earlier MIDI event having lost
  // to Art-Net, so the pair is filed without a question.
  manager().queue_external_event("MIDI", control(9));
  manager().update();
  EXPECT_EQ(filed("MIDI"), 1u) << "a further item, a further mapping";

  manager().set_learning(false);
  manager().on_local_event(touch_opacity());
  manager().queue_external_event("MIDI", control(11));
  manager().update();
  EXPECT_EQ(manager().get_mapping_count(), 2u) << "learning off";
}

// A key pressed while learning is filed as its combination is written and
// drives the learned toggle from then on, once learning is off too.
TEST_F(learning_test, a_key_pressed_while_learning_is_paired_as_written_and_drives_the_toggle) {
  keyboard_mapping_source keys;
  constexpr int f9 = 120;
  manager().set_learning(true);
  oxel::oglui::event clicked = touch_visible();
  clicked.event_type = oxel::oglui::event_type::value_changed;  // what a toggle sends
  manager().on_local_event(clicked);
  // The empty braces mean no modifier is held. The key event is paired by the update() that
  // follows, not by on_key() itself.
  EXPECT_EQ(keys.on_key(f9, keyboard_mapping_source::pressed, {}), "F9");
  manager().update();
  ASSERT_EQ(filed("Keyboard"), 1u);
  const mapping_data& made = manager().get_global_preset().mappings.at("Keyboard").front();
  // The combination is stored as text in the first parameter, so F9 and Ctrl+F9 are different
  // controls even though their key code is the same.
  const oxel::auto_parameter_text* key = made.external_event.get_text_parameter(0);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->text, "F9");
  EXPECT_EQ(made.local_event.id, 10);

  manager().set_learning(false);
  // The toggle was built switched on. Setting it to false first makes the final true a proof that
  // the mapping drove it.
  visible_->set_value(false);
  keys.on_key(f9, keyboard_mapping_source::released, {});
  manager().update();
  EXPECT_FALSE(visible_->get_value()) << "a release sends nothing";
  keys.on_key(f9, keyboard_mapping_source::pressed, {.ctrl = true});
  manager().update();
  EXPECT_FALSE(visible_->get_value()) << "Ctrl+F9 is another key";
  keys.on_key(f9, keyboard_mapping_source::pressed, {});
  manager().update();
  EXPECT_TRUE(visible_->get_value()) << "F9 drives the mapped toggle";
}

// While the "already mapped" question is open, arriving events pair nothing.
TEST_F(learning_test, no_pairing_while_the_question_is_open) {
  const learned_source midi("MIDI");
  manager().set_learning(true);
  manager().on_local_event(touch_opacity());
  // Neither side is mapped at this point, so the first pair is filed at once. It is what makes the
  // next control run into an already mapped item.
  manager().queue_external_event("MIDI", control(1));
  manager().update();
  ASSERT_EQ(filed("MIDI"), 1u);

  // Another control onto the mapped item: the local question.
  manager().queue_external_event("MIDI", control(2));
  manager().update();
  ASSERT_TRUE(manager().is_mapping_question_open());
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  // Each round offers a new control for the learned item, which would raise its own question if
  // none were open. These events are not kept for later: after the answer only controls 1 and 2
  // are filed.
  for (int control_number : {3, 4}) {
    manager().queue_external_event("MIDI", control(control_number));
    manager().update();
  }
  EXPECT_EQ(ui().get_modal_containers().size(), 1u) << "no further question";
  EXPECT_EQ(filed("MIDI"), 1u);

  auto* box = dynamic_cast<oxel::oglui::message_box*>(ui().get_modal_containers().back());
  ASSERT_NE(box, nullptr);
  // rfind() with position 0 matches at the start only, so a result of 0 means the message begins
  // with this text.
  EXPECT_EQ(box->get_message().rfind("This LOCAL ITEM is already mapped.\n\n 'Opacity' with ID '12 - Clip 3'", 0),
            0u);
  // The answer reaches the manager as a dispatched event, so deliver_events() has to run before
  // the outcome is checked.
  box->on_button_2(oxel::oglui::event());  // "Yes"
  ui().deliver_events();
  EXPECT_FALSE(manager().is_mapping_question_open());
  ASSERT_EQ(filed("MIDI"), 2u);
  EXPECT_EQ(manager().get_global_preset().mappings.at("MIDI").back().external_event.get_tag_text(),
            control(2).get_tag_text())
      << "the event the question was about";

  // Turning learning on again closes a question left open.
  manager().queue_external_event("MIDI", control(5));
  manager().update();
  ASSERT_TRUE(manager().is_mapping_question_open());
  // Learning was never switched off in this test, so the call closes the question even when the
  // setting itself does not change.
  manager().set_learning(true);
  EXPECT_FALSE(manager().is_mapping_question_open());
}

// An added mapping is one undo step of the dispatcher: undone it leaves the
// preset, redone it comes back; the "No" answer leaves no step.
TEST_F(learning_test, an_added_mapping_is_one_undo_step) {
  const learned_source midi("MIDI");
  mapping_data mapping;
  mapping.external_device_type = "MIDI";
  mapping.local_event.id = 12;
  mapping.local_event.string_id = "</cid> 3 ";
  mapping.local_event.name = "Opacity";
  mapping.external_event = control(7);
  // Steps are counted from here, so the checks hold whatever the undo manager contained before.
  const std::size_t steps = undo().get_undo_count();
  // With neither side mapped, confirm_mapping() files the mapping directly. The second call below
  // meets the same local item and opens the question, leaving the preset alone until it is
  // answered.
  manager().confirm_mapping(mapping);
  ASSERT_EQ(filed("MIDI"), 1u);
  ASSERT_EQ(undo().get_undo_count(), steps + 1);
  EXPECT_EQ(undo().get_last_undo_action()->get_label(), "Create mapping");

  // Another mapping of the same item, answered "No": nothing, and no step.
  mapping_data other = mapping;
  other.external_event = control(8);
  manager().confirm_mapping(other);
  ASSERT_TRUE(manager().is_mapping_question_open());
  auto* box = dynamic_cast<oxel::oglui::message_box*>(ui().get_modal_containers().back());
  ASSERT_NE(box, nullptr);
  box->on_button_1(oxel::oglui::event());
  ui().deliver_events();
  EXPECT_EQ(filed("MIDI"), 1u);
  EXPECT_EQ(undo().get_undo_count(), steps + 1);

  // Lets the check after undo() show that undoing marks the mappings as changed by itself.
  manager().clear_mappings_changed();
  undo().undo();
  EXPECT_EQ(filed("MIDI"), 0u) << "undone";
  EXPECT_TRUE(manager().are_mappings_changed());
  EXPECT_EQ(undo().get_redo_count(), 1u);
  undo().redo();
  ASSERT_EQ(filed("MIDI"), 1u) << "redone";
  const mapping_data& back = manager().get_global_preset().mappings.at("MIDI").front();
  EXPECT_EQ(back.external_event.get_tag_text(), control(7).get_tag_text());
  EXPECT_EQ(back.local_event.string_id, "</cid> 3 ");
  // The first filing took id 0 and redo adds the mapping anew with id 1, so an id remembered from
  // before an undo does not find the mapping after the redo.
  EXPECT_EQ(back.id, 1) << "with the preset's next id";
  EXPECT_EQ(undo().get_undo_count(), steps + 1) << "the redo is the step again, not a new one";
}
