#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::probe_item;

using item_record = oglui_fixture;

// Reaches the record's members that have no public setter.
class record_probe : public probe_item {
 public:
  using probe_item::probe_item;
  void fill_every_field() {
    style_ = 4;
    str_id_ = "probe.start";
    label_ = "Start";
    displayed_label_ = "St...";
    stretchable_ = false;
    enabled_ = false;
    position_ = vector2i(12, -7);
    display_offset_ = vector2i(3, 4);
    position_policy_ = 5;
    size_ = vector2i(210, 33);
    label_size_ = vector2i(40, 13);
    accept_drops_ = true;
    action_confirmation_ = true;
    confirmation_message_ = "Really start the show ?";
    tooltip_ = "First line\nsecond line";
    wheel_enabled_ = true;
    forward_mouse_to_parent_ = true;
    auto_colors_ = false;
    foreground_colors_ = color4(0.25, 0.5, 0.75, 1.0);
    secondary_colors_ = color4(0.125, 0.0, 1.0, 0.5);
    pointer_target_ = false;
    copy_paste_enabled_ = true;
    font_.name = "DejaVuSansMono";
    font_.size = 17;
    label_as_tooltip_ = true;
  }
  std::string confirmation() const { return confirmation_message_; }
  bool wheel() const { return wheel_enabled_; }
};

std::string written(const item& it) {
  std::ostringstream out;
  it.write(out);
  return out.str();
}

TEST_F(item_record, every_field_written_and_read_back_gives_the_same_record) {
  record_probe source("", 9);
  source.fill_every_field();
  const std::string text = written(source);

  record_probe copy("", 1);
  std::istringstream in(text);
  copy.read(in);

  EXPECT_EQ(written(copy), text);
  EXPECT_EQ(copy.get_label(), "Start") << "no newline may stick to a text block";
  EXPECT_EQ(copy.get_tooltip(), "First line\nsecond line");
  EXPECT_EQ(copy.confirmation(), "Really start the show ?");
  std::string rest;
  EXPECT_FALSE(in >> rest) << "the reader stops after </item>, found " << rest;
}

TEST_F(item_record, the_writer_lays_out_scalars_and_text_blocks_as_stored_files_expect) {
  record_probe it("", 3);
  it.fill_every_field();
  it.set_tooltip("");
  const std::string text = written(it);
  EXPECT_EQ(text.rfind("<item>\n<id> 3 </id> <st> 4 </st> <str_id>\nprobe.start\n</str_id>\n", 0), 0u);
  EXPECT_NE(text.find("<po> 12 -7 </po> "), std::string::npos);
  EXPECT_NE(text.find("\n<acm>\nReally start the show ?\n</acm>\n"), std::string::npos);
  EXPECT_NE(text.find("<tm>\n\n</tm>\n"), std::string::npos) << "an empty tooltip is an empty line";
  EXPECT_NE(text.find("<fc> 0.25 0.5 0.75 1 </fc> "), std::string::npos);
  EXPECT_EQ(text.find("<ap>"), std::string::npos) << "the older placement flag is only read";
  EXPECT_EQ(text.substr(text.size() - 8), "</item>\n");
  EXPECT_EQ(text.substr(text.size() - 25), "<ulat> 1 </ulat> </item>\n") << "the last field and the closing tag share a line";

  record_probe copy("", 1);
  copy.set_tooltip("old");
  std::istringstream in(text);
  copy.read(in);
  EXPECT_EQ(copy.get_tooltip(), "");
}

struct placement_case {
  const char* name;
  const char* record;
  int policy;
};

class item_record_placement : public oglui_fixture,
                              public ::testing::WithParamInterface<placement_case> {};

TEST_P(item_record_placement, older_and_newer_placement_fields_set_the_policy) {
  probe_item it("", 1);
  it.set_position_policy(7);
  std::istringstream in(GetParam().record);
  it.read(in);
  EXPECT_EQ(it.get_position_policy(), GetParam().policy);
}

INSTANTIATE_TEST_SUITE_P(
    cases, item_record_placement,
    ::testing::Values(placement_case{"older_flag_off", "<item>\n<ap> 0 </ap> </item>\n", 0},
                      placement_case{"older_flag_on", "<item>\n<ap> 1 </ap> </item>\n", 1},
                      placement_case{"older_flag_unreadable_counts_as_on", "<item>\n<ap> x </ap> </item>\n", 1},
                      placement_case{"newer_field_read_later_wins", "<item>\n<ap> 0 </ap> <pp> 3 </pp> </item>\n", 3},
                      placement_case{"neither_keeps_the_policy", "<item>\n<id> 1 </id> </item>\n", 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(item_record, a_record_of_another_class_is_left_where_it_was) {
  probe_item it("Kept", 1);
  std::istringstream in("<label_item>\n<la>\nOther\n</la>\n</label_item>\n");
  it.read(in);
  EXPECT_EQ(it.get_label(), "Kept");
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<label_item>");
}

TEST_F(item_record, missing_and_unknown_fields_keep_the_values_and_reading_goes_on) {
  record_probe it("Before", 1);
  it.set_tooltip("tip");
  std::istringstream in("<item>\n<zz> 4 5 </zz> <id> 7 </id> <future>\nsome text\n</future>\n"
                        "<ase> 1 </ase> </item>\n<next>");
  it.read(in);
  EXPECT_EQ(it.get_id(), 7);
  EXPECT_TRUE(it.wheel());
  EXPECT_EQ(it.get_label(), "Before");
  EXPECT_EQ(it.get_tooltip(), "tip");
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<next>");
}

TEST_F(item_record, broken_values_and_closing_tags_are_reported_and_the_rest_is_read) {
  oxel::test::log_capture log;
  probe_item it("", 1);
  std::istringstream in("<item>\n<st> abc </st> <si> 30 40 </sx> <en> 0 </en> </item>\n");
  it.read(in);
  EXPECT_EQ(it.get_style(), 1) << "an unreadable value keeps the previous one";
  EXPECT_EQ(it.get_size(), vector2i(30, 40)) << "a wrong closing tag keeps the value read";
  EXPECT_FALSE(it.is_enabled());
  EXPECT_EQ(log.count(WARNING, "toolkit item record <item>: the saved record has \"</sx>\" where </si> belongs"), 1);
  EXPECT_GE(log.count(ERROR, "<st>"), 1);
}

TEST_F(item_record, positions_and_sizes_beyond_the_layout_limit_keep_the_previous_values) {
  oxel::test::log_capture log;
  probe_item it("", 1);
  it.set_position(5, 6);
  it.set_size(30, 40);
  std::istringstream in("<item>\n<po> 2147483000 0 </po> <si> 50 -2000000000 </si> <en> 0 </en> </item>\n");
  it.read(in);
  EXPECT_EQ(it.get_position(), vector2i(5, 6));
  EXPECT_EQ(it.get_size(), vector2i(30, 40));
  EXPECT_FALSE(it.is_enabled()) << "reading goes on after a refused value";
  EXPECT_EQ(log.count(ERROR, "the previous value is kept"), 2);
}

TEST_F(item_record, visibility_goes_through_the_setter_so_the_parent_lays_out) {
  probe_container parent("p", 1);
  auto* child = new probe_item("c", 2);
  parent.add_item(child);
  const int layouts = parent.layouts;
  std::istringstream in("<item>\n<vis> 0 </vis> </item>\n");
  child->read(in);
  EXPECT_FALSE(child->is_visible());
  EXPECT_NE(child->get_visibility_time(), 0);
  EXPECT_EQ(parent.layouts, layouts + 1);
}

TEST_F(item_record, text_blocks_with_crlf_lines_and_blank_lines_read_back_clean) {
  probe_item it("", 1);
  std::istringstream in("<item>\r\n<la>\r\nGo\r\n</la>\r\n<tm>\n\nline one\n\nline two\n</tm>\n</item>\n");
  it.read(in);
  EXPECT_EQ(it.get_label(), "Go");
  EXPECT_EQ(it.get_tooltip(), "line one\nline two");
}

TEST_F(item_record, a_truncated_record_keeps_what_was_read_and_warns) {
  oxel::test::log_capture log;
  probe_item it("", 1);
  std::istringstream in("<item>\n<id> 5 </id> <la>\nHalf");
  it.read(in);
  EXPECT_EQ(it.get_id(), 5);
  EXPECT_EQ(it.get_label(), "Half");
  EXPECT_EQ(log.count(WARNING, "toolkit item record <item> \"Half\": the saved record ends before </item>"), 1);
}

}  // namespace
}  // namespace oxel::oglui
