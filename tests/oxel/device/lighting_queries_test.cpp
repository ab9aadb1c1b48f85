// The small queries of the lighting and MIDI modules: a fixture's pan and
// tilt inversion, the control groups that take input, the MIDI time code
// of an input by index and the Art-Net node's enable flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/io/artnet.h"
#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/io/dx_input.h"
#include "oxel/io/midi_interface.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "tests/support/dmx_fixture.h"
#include "platform/midi/midi_system.h"

namespace oxel::io {
namespace {

// Controls of the given types and invert flags on channels 0, 1, 2...
void give_controls(dmx::artnet_fixture& f, std::initializer_list<std::pair<int, bool>> controls) {
  // Each call replaces the controls of the previous one, so a fixture can be used for several
  // cases. The order of the list is kept, since the queries depend on which control comes first.
  f.fixture_template.controls.clear();
  int channel = 0;
  for (const auto& [type, inverted] : controls) {
    dmx::fixture_control c;
    c.control_type = type;
    c.is_inverted = inverted;
    c.dmx_channel = channel++;
    f.fixture_template.set_control(c);
  }
}

TEST(fixture_queries, inversion_comes_from_the_first_pan_or_tilt_control_or_from_the_fixtures_own_flags) {
  dmx::artnet_fixture generic;
  // Type 3 is pan and type 4 is tilt, as the expectations show. The second pan control is inverted
  // and so is one of type 5, and neither may influence the answers.
  give_controls(generic, {{3, false}, {3, true}, {5, true}});
  EXPECT_FALSE(generic.is_pan_inverted()) << "the first pan control counts";
  EXPECT_FALSE(generic.is_tilt_inverted()) << "no tilt control";
  // Here the tilt control comes first, so each query has to skip controls of the other type
  // instead of looking only at the front of the list.
  give_controls(generic, {{4, true}, {3, true}});
  EXPECT_TRUE(generic.is_pan_inverted());
  EXPECT_TRUE(generic.is_tilt_inverted());
  generic.set_clockwise_panning(false);
  EXPECT_FALSE(generic.get_clockwise_panning());

  dmx::blizzard blizzard;
  // The controls say the opposite of the flags on both axes: pan not inverted, tilt inverted. An
  // answer taken from them would fail both checks.
  give_controls(blizzard, {{3, false}, {4, true}});
  blizzard.pan_inverted = true;  // its "<pani>"
  // Asking through the base type proves that the queries are virtual. Code that holds fixtures
  // only as artnet_fixture gets the answer of the derived type.
  const dmx::artnet_fixture& as_fixture = blizzard;
  EXPECT_TRUE(as_fixture.is_pan_inverted()) << "its own flag, whatever its controls say";
  EXPECT_FALSE(as_fixture.is_tilt_inverted());
  dmx::zap_yoke yoke;
  yoke.tilt_inverted = true;
  EXPECT_TRUE(static_cast<const dmx::artnet_fixture&>(yoke).is_tilt_inverted());
  EXPECT_TRUE(static_cast<const dmx::artnet_fixture&>(yoke).get_clockwise_panning());
}

// A fixture is found by its id however the list changed since the last
// look: removed neighbours, a fixture renumbered in place, a list read anew.
TEST(fixture_queries, a_fixture_is_found_by_id_after_the_list_changed) {
  dmx::artnet_fixture_manager manager;
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(manager.create_fixture("zap_yoke", "zap " + std::to_string(i)));
  // An id that is not found gives "none", so a missing fixture shows up as a readable mismatch and
  // not as a null dereference.
  const auto name_of = [&](std::int32_t id) {
    const dmx::artnet_fixture* f = manager.find_fixture(id);
    return f != nullptr ? f->name : std::string("none");
  };
  // Looking up all four first gives the manager a chance to remember positions, which the changes
  // below then make outdated.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(name_of(ids[static_cast<std::size_t>(i)]), "zap " + std::to_string(i));
  // Removing the first fixture shifts the others down by one: "zap 3" moves from index 3 to index
  // 2, and its id must still lead to it.
  manager.remove_fixture(ids[0]);
  EXPECT_EQ(name_of(ids[0]), "none");
  EXPECT_EQ(name_of(ids[3]), "zap 3") << "found where it moved to";
  // The id is changed directly on the fixture, so the manager is not told. A lookup therefore has
  // to compare with the ids the fixtures have now: the old id finds nothing and 77 finds "zap 1".
  manager.fixtures.front()->id = 77;  // "zap 1" renumbered
  EXPECT_EQ(name_of(ids[1]), "none");
  EXPECT_EQ(name_of(77), "zap 1");
  EXPECT_EQ(name_of(ids[2]), "zap 2");
  // After clearing, an id that was found a moment ago must give nothing, and a fixture created
  // afterwards must be found again.
  manager.clear();
  EXPECT_EQ(name_of(77), "none");
  const std::int32_t again = manager.create_fixture("zap_yoke", "after");
  EXPECT_EQ(name_of(again), "after");
}

TEST(midi_queries, an_inputs_time_code_by_index_and_nothing_outside_the_inputs) {
  midi_interface midi;
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Clock A", "Clock B"});
  // The state has to be fetched before the system is moved into midi, because the local pointer is
  // empty afterwards. It is the test's way to send messages to the inputs.
  const auto ports = system->get_state();
  midi.set_system(std::move(system));
  // An index outside the inputs gives 0, the same as an input that has received nothing, so a
  // caller cannot tell the two apart by the value.
  EXPECT_EQ(midi.get_input_time_code(-1), 0);
  EXPECT_EQ(midi.get_input_time_code(2), 0) << "the number of inputs";
  EXPECT_EQ(midi.get_input_time_code(1), 0) << "opened, nothing received yet";
  // 01:02:03:04 at 30 frames a second (rate bits in the hours byte).
  ASSERT_TRUE(ports->send(1, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}));
  // The time is packed as decimal digits, two each for hours, minutes, seconds and frames, so
  // 01:02:03:04 reads 1020304. The hours byte 0x61 is rate 3 shifted left by five plus hour 1, and
  // the rate must not leak into the hours.
  EXPECT_EQ(midi.get_input_time_code(1), 1020304);
  // Then 05:06:07:08 as its eight quarter frames, the rate bits (30 fps) in the last one.
  const int fields[] = {8, 7, 6, 5 | 3 << 5};
  for (int piece = 0; piece < 8; ++piece) {
    // Each field goes out as two pieces, low nibble first. The hours field is 0x65, so piece 6
    // carries 5 and piece 7 carries 6, which holds the rate bits and the top bit of the hour.
    const int nibble = piece % 2 == 0 ? fields[piece / 2] & 0x0F : fields[piece / 2] >> 4;
    // The piece number goes in the high nibble of the data byte: piece 0 is sent as 0x08 and piece
    // 7 as 0x76.
    ASSERT_TRUE(ports->send(1, {0xF1, static_cast<unsigned char>(piece << 4 | nibble)}));
  }
  // The result is exactly the time that was sent, with no frames added for the time the eight
  // pieces take to arrive.
  EXPECT_EQ(midi.get_input_time_code(1), 5060708);
  EXPECT_EQ(midi.get_input_time_code(0), 0) << "the other input heard nothing";
  EXPECT_EQ(midi.get_input_devices().size(), 2u);
}

TEST(artnet_queries, the_node_answers_its_enable_flag) {
  artnet node;
  EXPECT_TRUE(node.is_enabled()) << "a new node is enabled; its server is not";
  EXPECT_FALSE(node.is_server_enabled());
  node.set_enabled(false);
  EXPECT_FALSE(node.is_enabled());
}

// The templates the mapping editor starts a mapping of each source with.
TEST(external_event_templates, midi_and_direct_input_describe_their_events) {
  // Both sources are const, so the name and template queries must not need to change them. midi
  // also has to live until the end of the test, where its address is looked up.
  const midi_interface midi;
  const oxel::io::dx_input joystick;
  EXPECT_EQ(midi.get_name(), "MIDI");
  EXPECT_EQ(joystick.get_name(), "DirectInput");
  struct row {
    mapping::external_event_data event;
    std::string tag_text;
    double max_value;
  };
  // A fresh template lists its tags with zero or empty values. Only the upper limit differs in
  // kind: 256 for MIDI and 0 for DirectInput, with rescale_max equal to it in both.
  const row rows[] = {{midi.get_default_external_event(), "Uni=0, Cmd=0, Chan=0, Key=0", 256.0},
                      {joystick.get_default_external_event(), "UID=, Action=0", 0.0}};
  for (const row& r : rows) {
    EXPECT_EQ(r.event.get_tag_text(), r.tag_text);
    EXPECT_EQ(r.event.max_value, r.max_value) << r.tag_text;
    EXPECT_EQ(r.event.rescale_max, r.max_value) << r.tag_text;
    EXPECT_EQ(r.event.value, 0.0);
    EXPECT_EQ(r.event.mapping_mode, 0);
  }
  // The manager is shared by the whole program and refers to sources by address. Nothing here
  // registers midi explicitly, so constructing it has to do that.
  const auto& sources = singleton<mapping::mapping_manager>::get_instance()->get_objects();
  EXPECT_NE(std::find(sources.begin(), sources.end(), &midi), sources.end()) << "registered while it exists";
}

TEST(external_event_templates, midi_messages_match_all_four_numbers_and_older_tags_fill_them) {
  midi_interface midi;
  mapping::external_event_data older;
  // The older form has upper-case tag names. Conversion brings them to the names used now and
  // keeps the numbers.
  older.tags = {{"UNI", "2"}, {"CMD", "176"}, {"CHAN", "3"}, {"KEY", "x"}};
  midi.convert_legacy_tags(older);
  EXPECT_EQ(older.get_tag_text(), "Uni=2, Cmd=176, Chan=3, Key=0") << "an unreadable number is 0";
  struct row {
    int universe, command, channel, key;
    bool matches;
  };
  // The first row agrees in all four numbers. The others each differ in exactly one, in turn
  // universe, command, channel and key, so a comparison left out would be noticed.
  const row rows[] = {{2, 176, 3, 0, true}, {1, 176, 3, 0, false}, {2, 144, 3, 0, false},
                      {2, 176, 4, 0, false}, {2, 176, 3, 1, false}};
  for (const row& r : rows) {
    // Each row works on its own copy, because a match writes the incoming value into the event.
    // Without the copy, the 99 of the first row would still be there when the next rows expect 0.
    mapping::external_event_data e = older;
    EXPECT_EQ(midi_interface::match_message(e, r.universe, r.command, r.channel, r.key, 99.0), r.matches);
    EXPECT_EQ(e.value, r.matches ? 99.0 : 0.0);
  }
  mapping::external_event_data bare;
  // Missing numbers do not count as 0: the message is all zeros and still does not match. This
  // differs from an unreadable tag, which is converted to 0.
  EXPECT_FALSE(midi_interface::match_message(bare, 0, 0, 0, 0, 1.0)) << "an event without the four numbers";
}

}  // namespace
}  // namespace oxel::io
