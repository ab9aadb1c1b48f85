/*
 * Checks how mapping records are written as text and read back, and how mapping_manager works on
 * the mappings of one object. An object is named by a token, a piece of text that is searched for
 * inside each mapping's string_id, sometimes narrowed by an item id. The fixture adds three
 * mappings, whose ids follow the order of adding, and then clears the refresh request, so that a
 * request seen later comes from the call under test. The record tests use no fixture: one writes a
 * single record and reads a parameter back from it, the other sends a whole manager through text
 * into a second manager.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <memory>
#include <string>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/xml_stream.h"

namespace {

using oxel::mapping::mapping_data;
using oxel::mapping::mapping_manager;

// The default item id of 100 is shared by the MIDI mappings here, while the ArtNet ones pass 200.
// This lets a test pick one of two mappings that carry the same clip token.
mapping_data clip_mapping(const std::string& device, const std::string& string_id, bool dynamic = false,
                          int item_id = 100) {
  mapping_data m;
  m.external_device_type = device;
  m.local_event.name = "Opacity";
  m.local_event.id = item_id;
  m.local_event.string_id = string_id;
  m.dynamic = dynamic;
  return m;
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa". Counting an opening tag gives the number of records, because the closing tag has a slash
// and does not match.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Two clips (7 and 17, whose tokens must not be confused) with mappings from two devices.
class mapping_objects : public ::testing::Test {
 protected:
  void SetUp() override {
    // The blank after the last number is part of the token. It ends the number, so a search for
    // clip 1 with its blank does not hit clip 17. The sub-sequence tag here, missing in the next
    // mapping, shows that the clip token is found wherever it stands.
    m7a = manager.add_mapping(clip_mapping("MIDI", "</sid> 1 </ssid> 2 </cid> 7 "));
    m7b = manager.add_mapping(clip_mapping("ArtNet", "</sid> 1 </cid> 7 ", true, 200));
    m17 = manager.add_mapping(clip_mapping("MIDI", "</sid> 1 </cid> 17 "));
    manager.clear_refresh_request();
  }
  mapping_manager manager;
  // Real ids start at 0, so -1 cannot be taken for a mapping that was added.
  int m7a = -1, m7b = -1, m17 = -1;
};

}  // namespace

TEST(mapping_records, mapping_record_form_holds_every_saved_field_in_order) {
  mapping_data m = clip_mapping("MIDI", "</cid> 7 ", true);
  m.id = 12;
  m.local_event.l_values = {3, 5, 8};
  m.local_event.last_value = 0.75;  // never saved
  auto p = std::make_shared<oxel::auto_parameter_int>();
  p->s_value = "channel";
  p->id = 2;
  p->value = 14;
  m.external_event.add_parameter(p);
  m.external_event.mapping_mode = 3;
  std::string text;
  oxel::mapping::write_mapping_data(text, m);

  // rfind with a start of 0 can match at the very beginning only, so this is a "starts with" check
  // that also fixes the order of the first fields.
  EXPECT_EQ(text.rfind("\n<mapping_data>\n\n<id>\n12\n</id>\n\n<external_device_type>\nMIDI\n</external_device_type>\n"
                       "\n<local_event>\n<local_event_data>\n\n<name>\nOpacity\n</name>\n",
                       0),
            0u);
  EXPECT_NE(text.find("\n<string_id>\n</cid> 7 \n</string_id>\n"), std::string::npos);
  EXPECT_NE(text.find("\n<l_values> 3 5 8 </l_values>\n</local_event_data>\n\n</local_event>\n"), std::string::npos);
  // Each parameter in an "<auto_parameter>" of its own, in its kind's whole
  // form (value included), which a parameter of that kind reads back.
  const std::string opening = "\n<parameter_list>\n\n<auto_parameter>\n<" + p->type() + ">\n<base>\n<auto_parameter>\n";
  const auto form = text.find(opening);
  ASSERT_NE(form, std::string::npos) << text;
  // The search starts at form, so a match earlier in the record, outside the parameter list, does
  // not count.
  EXPECT_NE(text.find("<type>\n" + p->type() + "\n</type>\n<s_value>\nchannel\n</s_value>\n", form), std::string::npos);
  EXPECT_NE(text.find("</" + p->type() + ">\n\n</auto_parameter>\n\n</parameter_list>\n", form), std::string::npos);
  // Cuts the text at the tag of the parameter's own kind, past the list and the general wrapper
  // around it, because read() of a concrete kind is tried here on that inner form.
  std::istringstream saved(text.substr(form + opening.find('<' + p->type())));
  oxel::auto_parameter_int back;
  back.read(saved);
  EXPECT_EQ(back.s_value, "channel");
  EXPECT_EQ(back.id, p->id);
  EXPECT_EQ(back.value, 14);
  EXPECT_NE(text.find("\n<mapping_mode>\n3\n</mapping_mode>\n</external_event_data>\n\n</external_event>\n"),
            std::string::npos);
  // Compared with the exact end of the text, so a field written after dynamic would fail here.
  const std::string tail = "\n<dynamic>\n1\n</dynamic>\n\n</mapping_data>\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // No other field was given 0.75, so finding it anywhere would mean that last_value had been
  // written.
  EXPECT_EQ(text.find("0.75"), std::string::npos);
}

TEST_F(mapping_objects, new_mappings_take_consecutive_ids_and_dynamic_ones_start_inactive) {
  EXPECT_EQ(m7a, 0);
  EXPECT_EQ(m7b, 1);
  EXPECT_EQ(m17, 2);
  EXPECT_EQ(manager.get_next_mapping_id(), 3);
  EXPECT_TRUE(manager.find_mapping(m7a)->active);
  EXPECT_FALSE(manager.find_mapping(m7b)->active);
  EXPECT_EQ(manager.find_mapping(99), nullptr);
}

TEST_F(mapping_objects, write_object_mappings_removes_what_it_selects_by_token_and_item_id) {
  struct row {
    std::string token;
    int item_id;
    int expected;
  };
  // An item id of -1 accepts any item. With clip 7's token it selects two mappings, with 200 just
  // the ArtNet one. The sequence token is in all three. An empty token selects none, although an
  // empty text can be found in every string.
  for (const row& r : {row{"</cid> 7 ", -1, 2}, row{"</cid> 17 ", -1, 1}, row{"</cid> 7 ", 200, 1},
                       row{"</sid> 1 ", -1, 3}, row{"</cid> 8 ", -1, 0}, row{"", -1, 0}}) {
    // The call removes what it writes, so each row needs a manager that still holds all three
    // mappings.
    mapping_manager fresh;
    fresh.add_mapping(clip_mapping("MIDI", "</sid> 1 </ssid> 2 </cid> 7 "));
    fresh.add_mapping(clip_mapping("ArtNet", "</sid> 1 </cid> 7 ", true, 200));
    fresh.add_mapping(clip_mapping("MIDI", "</sid> 1 </cid> 17 "));
    fresh.clear_refresh_request();
    // The text already there must survive: the call appends to it.
    std::string text = "before";
    fresh.write_object_mappings(text, r.token, r.item_id);
    EXPECT_EQ(text.rfind("before<mappings>\n", 0), 0u) << r.token;
    // 13 is the length of the closing tag with its two line breaks. The frame is written even when
    // nothing is selected.
    EXPECT_EQ(text.substr(text.size() - 13), "\n</mappings>\n") << r.token;
    EXPECT_EQ(count_of(text, "<mapping_data>"), r.expected) << r.token << " " << r.item_id;
    EXPECT_EQ(fresh.get_mapping_count(), 3u - static_cast<std::size_t>(r.expected)) << r.token;
    // A refresh is requested when something was removed; a selection without a hit leaves the flag
    // down.
    EXPECT_EQ(fresh.is_refresh_requested(), r.expected > 0) << r.token;
  }
}

TEST_F(mapping_objects, reset_and_activation_touch_only_the_named_object) {
  manager.set_dynamic_mappings_active("</cid> 7 ", true);
  EXPECT_TRUE(manager.find_mapping(m7b)->active);
  manager.set_dynamic_mappings_active("", false);  // empty: nothing
  EXPECT_TRUE(manager.find_mapping(m7b)->active);
  manager.set_dynamic_mappings_active("</cid> 7 ", false);
  EXPECT_FALSE(manager.find_mapping(m7b)->active);
  EXPECT_TRUE(manager.find_mapping(m7a)->active);  // not dynamic: always on

  manager.set_dynamic_mappings_active("</cid> 7 ", true);
  // The result counts the object's mappings, dynamic or not: 2 for clip 7, without clip 17's. The
  // second argument decides whether its dynamic mappings are switched off as well, so m7b stays
  // active here and goes inactive in the next call.
  EXPECT_EQ(manager.reset_object_mappings("</cid> 7 ", false), 2);
  EXPECT_TRUE(manager.find_mapping(m7b)->active);
  EXPECT_EQ(manager.reset_object_mappings("</cid> 7 ", true), 2);
  EXPECT_FALSE(manager.find_mapping(m7b)->active);
  EXPECT_TRUE(manager.find_mapping(m7a)->active);
  EXPECT_EQ(manager.reset_object_mappings("", true), 0);
}

TEST_F(mapping_objects, duplicate_mappings_copies_with_new_ids_and_rewritten_references) {
  // The dynamic original is switched on first. Otherwise the copy found inactive below could
  // simply have taken over that state.
  manager.set_dynamic_mappings_active("</cid> 7 ", true);
  const std::string text = manager.duplicate_object_mappings("</cid> 7 ", "</cid> 9 ");
  EXPECT_EQ(text.rfind("<mappings>\n", 0), 0u);
  EXPECT_EQ(count_of(text, "<mapping_data>"), 2);
  EXPECT_EQ(manager.get_mapping_count(), 5u);
  EXPECT_TRUE(manager.is_refresh_requested());

  // Device lists in name order: the ArtNet copy first.
  const mapping_data* b = manager.find_mapping(3);
  const mapping_data* a = manager.find_mapping(4);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->local_event.string_id, "</sid> 1 </ssid> 2 </cid> 9 ");
  EXPECT_EQ(a->external_device_type, "MIDI");
  EXPECT_EQ(b->local_event.string_id, "</sid> 1 </cid> 9 ");
  EXPECT_FALSE(b->active);  // a dynamic copy waits for its clip
  EXPECT_EQ(manager.find_mapping(m7a)->local_event.string_id, "</sid> 1 </ssid> 2 </cid> 7 ");
  EXPECT_NE(text.find("</cid> 9 "), std::string::npos);
  // The returned text holds the copies alone, with the reference already rewritten, so the old
  // token must not occur in it.
  EXPECT_EQ(text.find("</cid> 7 "), std::string::npos);
  // Clip 17's mapping is not a mapping of clip 7.
  std::string of_9;
  manager.write_object_mappings(of_9, "</cid> 9 ");
  EXPECT_EQ(count_of(of_9, "<mapping_data>"), 2);
}

TEST_F(mapping_objects, duplicate_mappings_with_an_empty_text_adds_nothing) {
  // The first pair spells out its type because a bare braced pair gives the compiler nothing to
  // deduce it from; the second pair then takes the same type.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"", "</cid> 9 "}, {"</cid> 7 ", ""}}) {
    EXPECT_EQ(manager.duplicate_object_mappings(from, to), "<mappings>\n\n</mappings>\n");
    EXPECT_EQ(manager.get_mapping_count(), 3u);
  }
  EXPECT_FALSE(manager.is_refresh_requested());
}

// The external event's parameters come back from the saved text itself, as a
// program that loads the project made them in no earlier run: a selection, a
// name with blanks and a number keep their values and slots, and an entry of
// a kind no one knows is skipped.
TEST(mapping_records, a_read_mapping_state_makes_the_external_parameters_again_from_its_text) {
  using oxel::auto_parameter_int;
  using oxel::auto_parameter_selection;
  using oxel::auto_parameter_text;
  mapping_manager written;
  mapping_data m = clip_mapping("Automation", "2");
  m.external_event.add_parameter(
      std::make_shared<auto_parameter_selection>("Observables", 0, std::vector<auto_parameter_selection::item>{{0, "Axis"}, {1, "Data"}}, 0));
  auto name = std::make_shared<auto_parameter_text>();
  name->s_value = "Axis Name";
  name->id = 1;
  name->text = "1- Mountain 2 Center";
  m.external_event.add_parameter(name);
  // Slot 2 is left free on purpose, so that the read side has to keep slot 3 instead of numbering
  // the parameters afresh.
  m.external_event.add_parameter(std::make_shared<auto_parameter_int>("Data Offset (bytes)", 3, 7, 0, 0, 100));
  m.external_event.rescale_max = 10.0;
  const std::int32_t id = written.add_mapping(m);
  std::string text;
  written.write_xml(text);
  // The text decides, not the objects this process wrote: the name is edited
  // in the file, and an entry of an unknown kind is added before the others.
  const auto at = text.find("1- Mountain 2 Center");
  ASSERT_NE(at, std::string::npos) << text;
  // 20 is the length of the old name. The new one again mixes blanks and a digit, so a reader that
  // stopped at the first blank would lose part of it.
  text.replace(at, 20, "Lift 3 Downstage Left");
  const auto list = text.find("<parameter_list>\n");
  ASSERT_NE(list, std::string::npos);
  // 17 is the length of the list's opening tag with its line break, which puts the unknown entry
  // first. The known ones can be read only if the reader gets past it properly.
  text.insert(list + 17,
              "\n<auto_parameter>\n<auto_parameter_gizmo>\n<base>\n<auto_parameter>\n<id>\n5\n</id>\n<type>\n"
              "auto_parameter_gizmo\n</type>\n</auto_parameter>\n</base>\n</auto_parameter_gizmo>\n</auto_parameter>\n");

  const oxel::xml_stream_ptr root = oxel::xml_stream::make_shared(text, true);
  ASSERT_NE(root, nullptr);
  mapping_manager read;
  ASSERT_TRUE(read.read_xml(*root));
  // Found under the id that the first manager gave out, so the id is taken from the text.
  const mapping_data* back = read.find_mapping(id);
  ASSERT_NE(back, nullptr);
  const auto& parameters = back->external_event.parameters;
  ASSERT_EQ(parameters.size(), 3u) << "the unknown kind is skipped";
  const auto* observed = back->external_event.get_selection(0);
  ASSERT_NE(observed, nullptr);
  EXPECT_EQ(observed->value, 0);
  EXPECT_EQ(observed->s_value, "Observables");
  ASSERT_EQ(observed->items.size(), 2u);
  EXPECT_EQ(observed->items[1].name, "Data");
  // The parameters are looked up by slot, not by position: at(3) below is valid although there are
  // just three entries. A slot that is missing makes at() throw.
  const auto* axis = dynamic_cast<const auto_parameter_text*>(parameters.at(1).get());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->s_value, "Axis Name");
  EXPECT_EQ(axis->text, "Lift 3 Downstage Left");
  const auto* offset = dynamic_cast<const auto_parameter_int*>(parameters.at(3).get());
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(offset->value, 7);
  EXPECT_EQ(offset->max_value, 100);
  EXPECT_DOUBLE_EQ(back->external_event.rescale_max, 10.0);
  // The tag text joins name and value in slot order. A selection appears with its entry's name,
  // "Axis", and not with its value 0.
  EXPECT_EQ(back->external_event.get_tag_text(), "Observables=Axis, Axis Name=Lift 3 Downstage Left, Data Offset (bytes)=7");
}
