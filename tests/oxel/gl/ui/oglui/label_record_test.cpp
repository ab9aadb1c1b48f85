#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/label.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;

using label_record = oglui_fixture;

std::string written(const label& l) {
  std::ostringstream out;
  l.write(out);
  return out.str();
}

TEST_F(label_record, writes_its_lines_mode_and_editable_flag_around_the_base_record) {
  label l("first\nsecond", 31);
  l.set_text_mode(label::multi_line);
  l.set_editable(true);
  const std::string text = written(l);
  EXPECT_EQ(text.rfind("<label>\n<label_item> <item>\n", 0), 0u) << text;
  const std::string lines = " </label_item> <editable> 1 </editable> <label_info_item>\n\n<label_name>\nfirst\n"
                            "</label_name>\n\n<label_width>\n" +
                            std::to_string(l.get_text_lines()[0].line_width) + " </label_width> </label_info_item>\n";
  EXPECT_NE(text.find(lines), std::string::npos) << text;
  EXPECT_NE(text.find("<text_mode> 2 </text_mode> </label>\n"), std::string::npos) << text;
}

TEST_F(label_record, reads_back_what_it_wrote) {
  label source("first\n\nthird", 31);
  source.set_text_mode(label::multi_line);
  source.set_editable(true);
  std::istringstream in(written(source) + "next");
  label copy("other", 5);
  copy.read(in);
  EXPECT_EQ(copy.get_id(), 31);
  EXPECT_EQ(copy.get_text_mode(), label::multi_line);
  EXPECT_TRUE(copy.is_editable());
  ASSERT_EQ(copy.get_text_lines().size(), 3u);
  EXPECT_EQ(copy.get_text_lines()[1].label_string_, "") << "an empty line stays empty";
  EXPECT_EQ(copy.get_text_lines()[2].label_string_, "third");
  EXPECT_EQ(copy.get_text_lines()[2].line_width, source.get_text_lines()[2].line_width);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
}

TEST_F(label_record, takes_the_lines_of_the_record_as_they_are) {
  std::istringstream in(
      "<label>\n<label_info_item>\n\n<label_name>\n  spaced line \n</label_name>\n\n<label_width>\n77 "
      "</label_width> </label_info_item>\n<unknown> 3 </unknown> </label>\n");
  label l("text", 5);
  l.read(in);
  ASSERT_EQ(l.get_text_lines().size(), 1u);
  EXPECT_EQ(l.get_text_lines()[0].label_string_, "  spaced line ");
  EXPECT_EQ(l.get_text_lines()[0].line_width, 77);
  EXPECT_EQ(l.get_label(), "text");
}

TEST_F(label_record, a_record_without_lines_gets_them_back_when_editing_starts) {
  std::istringstream in("<label>\n<editable> 1 </editable> <text_mode> 2 </text_mode> </label>\n");
  label l("one\ntwo", 5);
  l.read(in);
  EXPECT_TRUE(l.get_text_lines().empty());
  oxel::test::log_capture log;
  l.set_edit_mode(true);
  EXPECT_EQ(l.get_text_lines().size(), 2u);
  EXPECT_TRUE(l.on_key(39, 1));
  EXPECT_EQ(l.get_caret(), 7);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST_F(label_record, a_missing_closing_tag_is_reported_and_reading_goes_on) {
  std::istringstream in("<label>\n<text_mode> 3 <editable> 1 </editable> </label>\n");
  oxel::test::log_capture log;
  label l("text", 5);
  l.read(in);
  EXPECT_EQ(l.get_text_mode(), 3);
  EXPECT_EQ(log.count(WARNING, "toolkit item record <label> \"text\": the saved record has \"<editable>\" where "
                               "</text_mode> belongs"),
            1);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST_F(label_record, a_stream_without_a_label_is_left_untouched) {
  std::istringstream in("<button> </button>");
  label l("text", 5);
  l.read(in);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<button>");
  EXPECT_EQ(l.get_text_lines().size(), 1u);
}

}  // namespace
}  // namespace oxel::oglui
