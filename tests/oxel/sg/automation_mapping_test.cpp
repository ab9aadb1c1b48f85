// The receiver as a source of mapping events: the event a new mapping
// starts with, the axis and data-block rules that give a mapping its value,
// and a datagram driving a mapped slider through the mapping manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/sg/automation.h"
#include "oxel/singleton.h"

namespace oxel::sg {
namespace {

using mapping::external_event_data;

// The reference returned points at the event's own parameter, so writing through it changes the
// event passed in. The id is looked up with at(), which throws for an id the event lacks, and the
// cast fails the test when the parameter is of another kind than the caller asked for.
template <class Kind>
Kind& parameter(external_event_data& event, int id) {
  auto* p = dynamic_cast<Kind*>(event.parameters.at(id).get());
  EXPECT_NE(p, nullptr) << id;
  return *p;
}

// A new mapping's event observing the data block at offset and size.
external_event_data data_event(int offset, int size) {
  // The starting point is the default event, which observes an axis. Selection 0 set to 1 switches
  // it to "Data", number 3 takes the offset and selection 4 the size in bytes. Neither is checked
  // here, so a row can pass a negative offset or the unlisted size 3 to see it refused.
  external_event_data e = automation::describe_external_events();
  parameter<auto_parameter_selection>(e, 0).value = 1;
  parameter<auto_parameter_int>(e, 3).value = offset;
  parameter<auto_parameter_selection>(e, 4).value = size;
  return e;
}

// Pins the defaults that the other tests rely on: they change one or two parameters of a new event
// and leave the rest as listed here. The parameter ids are 0 observed kind, 1 axis name, 2 axis
// property, 3 data offset and 4 data size.
TEST(automation_mapping, a_new_mapping_observes_an_axis_position_and_shows_the_axis_parameters) {
  external_event_data e = automation::describe_external_events();
  EXPECT_DOUBLE_EQ(e.value, 0.0);
  EXPECT_DOUBLE_EQ(e.min_value, 0.0);
  EXPECT_DOUBLE_EQ(e.max_value, 1.0);
  EXPECT_DOUBLE_EQ(e.rescale_min, 0.0);
  EXPECT_DOUBLE_EQ(e.rescale_max, 1.0);
  EXPECT_EQ(e.mapping_mode, 0);
  ASSERT_EQ(e.parameters.size(), 5u);
  const auto& observed = parameter<auto_parameter_selection>(e, 0);
  EXPECT_EQ(observed.s_value, "Observables");
  EXPECT_EQ(observed.value, 0);
  ASSERT_EQ(observed.items.size(), 2u);
  EXPECT_EQ(observed.items[1].name, "Data");
  EXPECT_EQ(parameter<auto_parameter_text>(e, 1).s_value, "Axis Name");
  EXPECT_EQ(parameter<auto_parameter_text>(e, 1).text, "");
  const auto& property = parameter<auto_parameter_selection>(e, 2);
  EXPECT_EQ(property.s_value, "Axis Property");
  ASSERT_EQ(property.items.size(), 3u);
  EXPECT_EQ(property.items[2].name, "Acceleration");
  const auto& offset = parameter<auto_parameter_int>(e, 3);
  EXPECT_EQ(offset.s_value, "Data Offset (bytes)");
  EXPECT_EQ(offset.max_value, 100);
  const auto& size = parameter<auto_parameter_selection>(e, 4);
  EXPECT_EQ(size.s_value, "Data Size");
  EXPECT_EQ(size.value, 1);
  ASSERT_EQ(size.items.size(), 4u);
  EXPECT_EQ(size.items[3].value, 8);
  EXPECT_EQ(size.items[3].name, "64 bits");
  // Visibility follows parameter 0: with an axis observed, name and property show while offset and
  // size stay hidden.
  for (const int id : {1, 2}) EXPECT_TRUE(e.parameters[id]->is_visible) << id;
  for (const int id : {3, 4}) EXPECT_FALSE(e.parameters[id]->is_visible) << id;
  // The receiver's own slots give the same.
  automation receiver;
  // The tag text stands in for a comparison of all fields: equal text means the receiver's slot
  // and the static function describe the same event.
  external_event_data given = receiver.get_default_external_event();
  EXPECT_EQ(given.get_tag_text(), e.get_tag_text());
  // Writing the selection alone does not change what is shown. update_parameter_states works out
  // the visibility from it and returns true here, where the choice has moved from axis to data.
  parameter<auto_parameter_selection>(given, 0).value = 1;
  EXPECT_TRUE(receiver.update_parameter_states(given)) << "Data chosen";
  EXPECT_TRUE(given.parameters[3]->is_visible);
  EXPECT_EQ(receiver.get_name(), "Automation");
}

// The bytes from the offset form a big-endian integer when they lie inside
// the block (offset + size at most its length), its last bytes among them.
TEST(automation_mapping, data_blocks_give_big_endian_integers_of_the_chosen_size) {
  // An empty optional marks a row where evaluation has to refuse. In the first row offset 3 and
  // size 2 end exactly at the length 5, so the value is 0x12 x 256 + 0x34 = 18 x 256 + 52 = 4660;
  // moving the offset to 4 needs a sixth byte and gives nothing.
  const struct {
    std::vector<std::uint8_t> block;
    int offset, size;
    std::optional<double> value;
    const char* what;
  } cases[] = {
      {{0, 0, 0, 0x12, 0x34}, 3, 2, 0x12 * 256.0 + 0x34, "the last two bytes of the block"},
      {{0, 0, 0, 0x12, 0x34}, 4, 2, std::nullopt, "4 + 2 is more than 5"},
      {{0x80}, 0, 1, 128.0, "a one-byte block"},
      {{}, 0, 1, std::nullopt, "an empty block"},
      {{0, 0, 0, 0x12, 0x34, 0}, 3, 2, 0x12 * 256.0 + 0x34, "block[3] x 256 + block[4]"},
      {{0xFF, 0xFF, 0xFF, 0xFE, 0}, 0, 4, -2.0, "32 bits are signed"},
      {{0xFF, 0xFE, 0}, 0, 2, 65534.0, "16 bits are unsigned"},
      {{7, 0xFF, 0}, 1, 1, 255.0, "8 bits are unsigned"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0}, 0, 8, -2.0, "64 bits are signed"},
      {{1, 2, 3, 4}, -1, 1, std::nullopt, "a negative offset"},
      {{1, 2, 3, 4}, 0, 3, std::nullopt, "no such size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    external_event_data e = data_event(c.offset, c.size);
    // -99 is a marker that no row expects as a result. A refused block has to leave it in place,
    // so the old value of a mapping survives data that does not fit.
    e.value = -99.0;
    const bool taken = automation::evaluate_data(e, c.block.data(), c.block.size());
    EXPECT_EQ(taken, c.value.has_value());
    if (c.value) EXPECT_DOUBLE_EQ(e.value, *c.value);
    else EXPECT_DOUBLE_EQ(e.value, -99.0) << "no value produced";
  }
  // The three bytes would satisfy the default size of one byte, so the refusal can come only from
  // the observed kind, which is still an axis.
  external_event_data axis_event = automation::describe_external_events();
  const std::uint8_t block[] = {1, 2, 3};
  EXPECT_FALSE(automation::evaluate_data(axis_event, block, sizeof block)) << "an axis mapping ignores data";
}

// The name comparison is exact: "Lift 10" shares a prefix, "lift 1" differs in case, and an empty
// name is no wildcard. An unknown property, 7 here, is different: the axis still counts as matched
// and the value becomes 0.0.
TEST(automation_mapping, an_axis_gives_its_property_to_mappings_of_exactly_its_name) {
  automation_axis axis;
  axis.name = "Lift 1";
  axis.position = 2.5;
  axis.speed = 0.4;
  axis.acceleration = -1.5;
  const struct {
    std::string name;
    int property;
    std::optional<double> value;
  } cases[] = {
      {"Lift 1", 0, 2.5}, {"Lift 1", 1, 0.4}, {"Lift 1", 2, -1.5}, {"Lift 1", 7, 0.0},
      {"Lift 10", 0, std::nullopt}, {"lift 1", 0, std::nullopt}, {"", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.property));
    external_event_data e = automation::describe_external_events();
    parameter<auto_parameter_text>(e, 1).text = c.name;
    parameter<auto_parameter_selection>(e, 2).value = c.property;
    e.value = -99.0;
    EXPECT_EQ(automation::evaluate_axis(e, axis), c.value.has_value());
    EXPECT_DOUBLE_EQ(e.value, c.value.value_or(-99.0));
  }
  // The name matches this time, which leaves the observed kind as the only reason to refuse.
  external_event_data data = data_event(0, 1);
  parameter<auto_parameter_text>(data, 1).text = "Lift 1";
  EXPECT_FALSE(automation::evaluate_axis(data, axis)) << "a data mapping ignores axes";
}

// A toolkit holding a slider 0..100 and a mapping of the slider to the
// "Lift 1" position over 0..10; the application's events are kept.
class automation_mapped_slider : public ::testing::Test {
 protected:
  static constexpr int slider_id = 4711;
  // Both singletons outlive a single test. The toolkit is destroyed to start without containers,
  // and the mapping manager is emptied and then updated once so that no value matched earlier is
  // left waiting.
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    manager().remove_all_mappings();
    manager().update();
    auto* holder = new oglui::widget("holder", 4710, true, false, false);
    slider = new oglui::slider("lift", slider_id, 0.0, 0.0, 100.0);
    holder->add_item(slider);
    ui().add_container(holder);
    // The callback keeps a copy of each event in sent, which lets the tests count how often a
    // mapping was applied as well as read the slider.
    ui().set_event_callback([this](oglui::event& e) {
      sent.push_back(e);
      return true;
    });
    mapping::mapping_data m;
    m.external_device_type = "Automation";
    m.local_event.id = slider_id;
    m.local_event.item_type = oglui::type_slider;
    m.local_event.event_type = oglui::event_type::value_changed;
    m.local_event.rescale_min = 0.0;
    m.local_event.rescale_max = 100.0;
    m.external_event = automation::describe_external_events();
    parameter<auto_parameter_text>(m.external_event, 1).text = "Lift 1";
    // Only the upper end is set, as a new event already has rescale_min 0. The external range
    // 0..10 therefore maps onto the local 0..100, and 2.5 becomes 2.5 / 10 x 100 = 25.
    m.external_event.rescale_max = 10.0;
    mapping_id = manager().add_mapping(std::move(m));
  }
  // The event callback captures this fixture, so the toolkit that holds it has to go before the
  // fixture does. The mappings are removed first, while the slider they name still exists.
  void TearDown() override {
    manager().remove_all_mappings();
    manager().update();
    singleton<oglui::oglui_interface>::destroy_instance();
  }
  static mapping::mapping_manager& manager() { return *singleton<mapping::mapping_manager>::get_instance(); }
  static oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

  oglui::slider* slider = nullptr;
  std::vector<oglui::event> sent;
  std::int32_t mapping_id = -1;
};

TEST_F(automation_mapped_slider, a_spikemark_datagram_drives_the_mapped_slider_at_the_next_update) {
  automation receiver;
  {
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.mode = automation_mode_spikemark;  // decoded directly: nothing bound
  }
  // A datagram for another axis comes first, to show that decoding alone does not match the
  // mapping; the name has to agree.
  receiver.decode("setInput \"Lift 2\" 9.0");
  EXPECT_TRUE(manager().get_matched_mappings().empty()) << "another axis";
  receiver.decode("setInput \"Lift 1\" 2.5");
  // The result is a copy keyed by mapping id. It holds the raw external value 2.5; the rescaling
  // to the slider's range happens later, in update().
  const std::map<std::int32_t, double> matched = manager().get_matched_mappings();
  ASSERT_EQ(matched.size(), 1u);
  EXPECT_DOUBLE_EQ(matched.at(mapping_id), 2.5);
  EXPECT_TRUE(sent.empty()) << "applied on the main thread's update only";
  EXPECT_DOUBLE_EQ(slider->get_value(), 0.0);

  // One update applies the waiting value: it sends the event marked as external, moves the slider,
  // stores the raw 2.5 in the mapping and empties the matched list.
  manager().update();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, slider_id);
  EXPECT_TRUE(sent[0].external_trigger);
  EXPECT_DOUBLE_EQ(sent[0].d_value, 25.0) << "2.5 of 0..10 is a quarter of 0..100";
  EXPECT_DOUBLE_EQ(slider->get_value(), 25.0);
  EXPECT_DOUBLE_EQ(manager().find_mapping(mapping_id)->external_event.value, 2.5);
  EXPECT_TRUE(manager().get_matched_mappings().empty());
  manager().update();
  EXPECT_EQ(sent.size(), 1u) << "applied once";
}

TEST_F(automation_mapped_slider, a_mapping_removed_before_the_update_is_not_applied) {
  automation receiver;
  {
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.mode = automation_mode_spikemark;
  }
  // Decoding leaves a value waiting for the mapping, as in the test above. Once the mapping is
  // gone, the update has to leave the slider at 0 and send no event.
  receiver.decode("setInput \"Lift 1\" 20.0");
  manager().remove_all_mappings();
  manager().update();
  EXPECT_TRUE(sent.empty());
  EXPECT_DOUBLE_EQ(slider->get_value(), 0.0);
}

// The high byte comes first: 1500 is 0x5DC and gives the bytes 00 00 05 DC. The braces build a
// string of exactly four characters, so zero bytes count and do not end it.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 255), static_cast<char>(v >> 8 & 255),
          static_cast<char>(v & 255)};
}

// The eChameleon data block follows the axis records; a block length beyond
// the datagram is cut at its end.
TEST_F(automation_mapped_slider, the_echameleon_data_block_feeds_data_mappings) {
  mapping::mapping_data m;
  m.external_device_type = "Automation";
  // Offset 1 and size 2 pick the bytes 01 02 out of 09 01 02 00, which is 1 x 256 + 2 = 258. The
  // 09 in front shows that the offset is honoured.
  m.external_event = data_event(1, 2);
  const std::int32_t data_mapping = manager().add_mapping(std::move(m));
  automation receiver;
  {
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.mode = automation_mode_echameleon;
  }
  // Node 2, one axis (first number 1), a data block of 4 bytes: 09 01 02 00.
  const std::string header = std::string(8, '\0') + be32(2) + be32(1);
  // A record takes 4 + 28 = 32 bytes here. The same one is used in each datagram below, so only
  // the stated block length and the block itself vary.
  const std::string record = be32(1500) + std::string(28, '\0');
  // The explicit length 4 keeps the closing zero byte, at which a plain C string would end.
  receiver.decode(header + be32(4) + be32(1) + record + std::string("\x09\x01\x02\x00", 4));
  std::map<std::int32_t, double> matched = manager().get_matched_mappings();
  ASSERT_EQ(matched.count(data_mapping), 1u);
  EXPECT_DOUBLE_EQ(matched.at(data_mapping), 258.0);
  EXPECT_EQ(matched.count(mapping_id), 0u) << "no axis named Lift 1";
  // This update empties the matched list, so the value found next can only come from the second
  // datagram.
  manager().update();
  // A block said to be 40 bytes long, of which the datagram holds 3: offset
  // 1 and size 2 are its last two bytes; of 2 bytes, they need a third.
  receiver.decode(header + be32(40) + be32(1) + record + std::string("\x09\x01\x03", 3));
  // The bytes 01 03 give 1 x 256 + 3 = 259. The stated length 40 neither rejects the datagram nor
  // lets the read pass its end.
  matched = manager().get_matched_mappings();
  ASSERT_EQ(matched.count(data_mapping), 1u);
  EXPECT_DOUBLE_EQ(matched.at(data_mapping), 259.0);
  manager().update();
  // Offset 1 plus size 2 is 3, more than the 2 bytes present, so the data mapping gets nothing.
  // The axis mapping does not match either, which leaves the list wholly empty.
  receiver.decode(header + be32(40) + be32(1) + record + std::string("\x09\x01", 2));
  EXPECT_TRUE(manager().get_matched_mappings().empty());
}

}  // namespace
}  // namespace oxel::sg
