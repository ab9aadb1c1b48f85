#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"

namespace {

using oxel::mapping::external_event_data;

std::shared_ptr<oxel::auto_parameter> int_parameter(const std::string& name, int id, int value) {
  auto p = std::make_shared<oxel::auto_parameter_int>();
  p->s_value = name;
  p->id = id;
  p->value = value;
  return p;
}

}  // namespace

TEST(external_event_data, tag_text_joins_name_and_value_of_each_parameter_in_key_order) {
  external_event_data event;
  EXPECT_EQ(event.get_tag_text(), "");

  event.add_parameter(int_parameter("mode", 3, 2));
  EXPECT_EQ(event.get_tag_text(), "mode=2");

  event.add_parameter(int_parameter("gain", 0, 1));
  EXPECT_EQ(event.get_tag_text(), "gain=1, mode=2");

  // The values take no part: events differing only in value have the same text.
  event.value = 0.75;
  event.min_value = -1.0;
  EXPECT_EQ(event.get_tag_text(), "gain=1, mode=2");
}

TEST(external_event_data, copies_share_the_parameters_and_moves_swap_the_maps) {
  external_event_data a;
  a.add_parameter(int_parameter("channel", 0, 4));
  a.tags["UNI"] = "1";
  a.mapping_mode = 3;

  const external_event_data copy = a;
  EXPECT_EQ(copy.get_tag_text(), "channel=4");
  EXPECT_EQ(copy.parameters.at(0), a.parameters.at(0));
  EXPECT_EQ(copy.tags, a.tags);
  EXPECT_EQ(copy.mapping_mode, 3);

  external_event_data b;
  b.add_parameter(int_parameter("key", 1, 60));
  b = std::move(a);
  EXPECT_EQ(b.get_tag_text(), "channel=4");
  EXPECT_EQ(b.tags.at("UNI"), "1");
  EXPECT_EQ(a.get_tag_text(), "key=60");
  EXPECT_TRUE(a.tags.empty());

  external_event_data c(std::move(b));
  EXPECT_EQ(c.get_tag_text(), "channel=4");
  EXPECT_TRUE(b.parameters.empty());
}

TEST(mapping_data, a_new_mapping_matches_no_device_and_applies_while_active) {
  const oxel::mapping::mapping_data m;
  EXPECT_EQ(m.id, -1);
  EXPECT_EQ(m.external_device_type, "No Type");
  EXPECT_FALSE(m.dynamic);
  EXPECT_TRUE(m.active);
  EXPECT_EQ(m.local_event.id, -1);
  EXPECT_EQ(m.local_event.event_type, -1);
  EXPECT_EQ(m.local_event.list_caller_id, -1.0);
  EXPECT_EQ(m.external_event.get_tag_text(), "");
}
