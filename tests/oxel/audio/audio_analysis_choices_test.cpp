/*
 * An event's analyzer and band selections are filled from the module's current analyzers, and the
 * tests check which entry ends up chosen. Both lists start with "None", whose value is -1; the
 * analyzer is looked up by id and the band by the nearest centre frequency. Most tests pass an
 * event straight to the module. The last one stores mappings in the shared mapping manager and
 * checks that adding or removing an analyzer updates them there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"

namespace oxel {
namespace {

using selection = auto_parameter_selection;
using analyzer = audio_analysis_interface::analyzer;

// An event whose analyzer and band selections were left at these values.
mapping::external_event_data event_choosing(int analyzer_id, int band) {
  // The item lists start empty and only the values are set, so any item found later was put there
  // by the module. Parameter 0 is the analyzer and parameter 1 the band.
  mapping::external_event_data event;
  event.add_parameter(std::make_shared<selection>("Analyzer", 0, std::vector<selection::item>{}, analyzer_id));
  event.add_parameter(std::make_shared<selection>("Band", 1, std::vector<selection::item>{}, band));
  return event;
}

// Joins name and value, as in "Low=3", so one comparison covers the texts, the values and their
// order.
std::vector<std::string> names_of(const selection& s) {
  std::vector<std::string> names;
  for (const selection::item& i : s.items) names.push_back(i.name + "=" + std::to_string(i.value));
  return names;
}

// A band whose centre is `centre` Hz.
audio_analysis_interface::frequency_band band_at(int centre) { return {centre - 40.0, centre + 40.0}; }

TEST(audio_analysis_choices_test, band_centres_are_the_integer_part_of_the_middle) {
  EXPECT_EQ((audio_analysis_interface::frequency_band{400.0, 480.0}.get_centre()), 440);
  // The middle is 100.5, and the fraction is dropped.
  EXPECT_EQ((audio_analysis_interface::frequency_band{100.0, 101.0}.get_centre()), 100);
}

TEST(audio_analysis_choices_test, the_band_nearest_to_the_chosen_one_wins_and_the_earlier_on_a_tie) {
  struct row {
    std::vector<int> centres;
    int chosen_band;
    int expected_value;
    std::string expected_name;
  };
  // "None" takes part in the search with its value -1. For a chosen 1000, centre 1200 is 200 away
  // and 440 is 560 away, so 1200 wins. For a chosen 0, both -1 and 1 are 1 away, and the first in
  // the list is kept.
  const std::vector<row> rows = {
      {{440, 1200}, 1000, 1200, "1200Hz"},
      {{900, 1100}, 1000, 900, "900Hz"},   // equal distances: the earlier band
      {{440, 1200}, -1, -1, "None"},       // "None" keeps its place
      {{1, 5}, 0, -1, "None"},             // 0 is as near "None" as band 1: "None" comes first
      {{}, 440, -1, "None"},               // an analyzer without bands
  };
  for (const row& r : rows) {
    audio_analysis_interface audio;
    analyzer a{7, "Kick", {}};
    // Only the middle of a band matters here: centre 1 gives the bounds -39 and 41.
    for (int c : r.centres) a.bands.push_back(band_at(c));
    audio.add_analyzer(a);
    mapping::external_event_data event = event_choosing(7, r.chosen_band);
    audio.update_parameter_choices(event);
    const selection& band = *event.get_selection(1);
    EXPECT_EQ(band.value, r.expected_value) << r.chosen_band;
    EXPECT_EQ(band.selected_name, r.expected_name) << r.chosen_band;
    // One item for each band, plus "None".
    EXPECT_EQ(band.items.size(), r.centres.size() + 1);
  }
}

TEST(audio_analysis_choices_test, analyzer_choices_list_every_filled_slot_and_keep_the_chosen_one) {
  audio_analysis_interface audio;
  audio.add_analyzer({3, "Low", {band_at(100)}});
  audio.add_analyzer({5, "Gone", {}});
  audio.add_analyzer({8, "High", {band_at(440), band_at(1200)}});
  // Removing the middle analyzer checks that the list skips it and keeps the order of the others.
  audio.remove_analyzer(5);
  // No band is centred at 450 Hz; 440 is 10 away and 1200 is 750 away, so the choice moves to 440.
  mapping::external_event_data event = event_choosing(8, 450);
  EXPECT_TRUE(audio.update_parameter_states(event));
  const selection& a = *event.get_selection(0);
  EXPECT_EQ(names_of(a), (std::vector<std::string>{"None=-1", "Low=3", "High=8"}));
  EXPECT_EQ(a.value, 8);
  EXPECT_EQ(a.selected_name, "High");
  EXPECT_EQ(names_of(*event.get_selection(1)), (std::vector<std::string>{"None=-1", "440Hz=440", "1200Hz=1200"}));
  EXPECT_EQ(event.get_selection(1)->selected_name, "440Hz");
}

// The module has no analyzer 4, so the chosen 440 Hz has no bands to match and both selections end
// at "None".
TEST(audio_analysis_choices_test, a_vanished_analyzer_falls_back_to_none_for_both_choices) {
  audio_analysis_interface audio;
  mapping::external_event_data event = event_choosing(4, 440);
  audio.update_parameter_choices(event);
  EXPECT_EQ(names_of(*event.get_selection(0)), (std::vector<std::string>{"None=-1"}));
  EXPECT_EQ(event.get_selection(0)->selected_name, "None");
  EXPECT_EQ(names_of(*event.get_selection(1)), (std::vector<std::string>{"None=-1"}));
  EXPECT_EQ(event.get_selection(1)->selected_name, "None");
  EXPECT_EQ(event.get_selection(1)->value, -1);
}

TEST(audio_analysis_choices_test, an_event_lacking_a_selection_is_left_unchanged) {
  audio_analysis_interface audio;
  audio.add_analyzer({1, "Kick", {band_at(60)}});
  mapping::external_event_data event = event_choosing(1, 60);
  // An int parameter in the band's place makes get_selection(1) return null.
  event.parameters[1] = std::make_shared<auto_parameter_int>("Band", 1, 0, 0, 0, 100);
  EXPECT_FALSE(audio.update_parameter_states(event));
  // The analyzer selection is present and its id exists, yet its list stays empty: both selections
  // must be there before either is written.
  EXPECT_TRUE(event.get_selection(0)->items.empty());
  EXPECT_EQ(event.get_selection(0)->value, 1);
  EXPECT_EQ(event.get_selection(1), nullptr);
}

TEST(audio_analysis_choices_test, changing_the_analyzers_rebuilds_the_choices_of_every_audio_mapping) {
  auto* manager = singleton<mapping::mapping_manager>::get_instance();
  // The manager is shared by the whole process, so mappings left by other tests are dropped first
  // and this test's own are dropped at the end.
  manager->remove_all_mappings();
  {
    audio_analysis_interface audio;
    mapping::mapping_data made;
    made.external_device_type = audio.get_name();
    made.external_event = audio.get_default_external_event();
    ASSERT_NE(made.external_event.get_selection(0), nullptr);
    // Analyzer 2 does not exist yet; the values wait in the mapping until it is added.
    made.external_event.get_selection(0)->value = 2;
    made.external_event.get_selection(1)->value = 1000;
    const std::int32_t id = manager->add_mapping(made);
    mapping::mapping_data other;
    // The same choices under another device type: this mapping must not be touched, which its
    // still empty item list shows below.
    other.external_device_type = "MIDI";
    other.external_event = event_choosing(2, 1000);
    manager->add_mapping(other);

    // Adding the analyzer is enough to update the stored mapping. Both centres are 100 away from
    // the chosen 1000, so the earlier 900 wins.
    audio.add_analyzer({2, "Snare", {band_at(900), band_at(1100)}});
    const mapping::mapping_data* stored = manager->find_mapping(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->external_event.get_selection(0)->selected_name, "Snare");
    EXPECT_EQ(stored->external_event.get_selection(1)->selected_name, "900Hz");
    EXPECT_EQ(manager->get_device_mappings("MIDI").front().external_event.get_selection(0)->items.size(), 0u);

    audio.remove_analyzer(2);
    // Read through the pointer found before the removal, so the rebuild must change the stored
    // mapping in place.
    EXPECT_EQ(stored->external_event.get_selection(0)->selected_name, "None");
    EXPECT_EQ(stored->external_event.get_selection(1)->selected_name, "None");
    // The rebuild applies nothing.
    EXPECT_TRUE(manager->take_matched_mappings().empty());
  }
  manager->remove_all_mappings();
}

}  // namespace
}  // namespace oxel
