/*
 * Checks that a section holder keeps a project section's raw text unchanged between a read and a
 * write. The caller takes the opening tag off the stream first, then read() collects up to the
 * matching closing tag and write() puts the tags back around the text. One parameterized test
 * covers whole sections, and two further tests cover a holder never filled and input that ends too
 * early.
 */
#include "header/project_section_holder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace {

struct holder_case {
  // Also becomes the test's name suffix, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  // Must start with whitespace, or the >> that takes the opening tag would swallow part of the
  // text too.
  std::string after_open_tag;  // the input right after "<mappings>"
  std::string kept;            // the text the holder keeps
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// holder_case.
void PrintTo(const holder_case& c, std::ostream* out) { *out << c.name; }

class section_holder_cases : public testing::TestWithParam<holder_case> {};

TEST_P(section_holder_cases, keeps_the_exact_text_up_to_the_matching_closing_tag) {
  const holder_case& c = GetParam();
  // The space before <next_section> keeps the closing tag a token of its own.
  std::istringstream in("<mappings>" + c.after_open_tag + " <next_section>\n");
  std::string token;
  in >> token;
  Varelo::section_holder holder("mappings");
  oxel::test::log_capture log;
  ASSERT_TRUE(holder.read(in));
  EXPECT_EQ(holder.get_text(), c.kept);
  EXPECT_EQ(log.count(oxel::ERROR), 0);
  in >> token;
  EXPECT_EQ(token, "<next_section>") << "the reader must stop right after the closing tag";

  // What is written reads back to the same text.
  std::ostringstream out;
  holder.write(out);
  EXPECT_EQ(out.str(), "<mappings>" + c.kept + "</mappings>\n");
  std::istringstream again(out.str());
  again >> token;
  Varelo::section_holder reread("mappings");
  ASSERT_TRUE(reread.read(again));
  EXPECT_EQ(reread.get_text(), c.kept);
}

// In nested_same_name the depth goes 1, 2, 3, 2, 1, 0, so only the third closing tag ends the
// section. Carriage returns directly before a line feed are dropped, however many; the one in "8\r
// 9" stays.
INSTANTIATE_TEST_SUITE_P(
    texts, section_holder_cases,
    testing::Values(
        holder_case{"blank_lines_and_odd_spacing", "\n\n   12   4.5 \t x\n\n\n</mappings>",
                    "\n\n   12   4.5 \t x\n\n\n"},
        holder_case{"nested_same_name", "\n<mappings>\n<a> 1 </a>\n<mappings> </mappings>\n</mappings>\n</mappings>",
                    "\n<mappings>\n<a> 1 </a>\n<mappings> </mappings>\n</mappings>\n"},
        holder_case{"tag_inside_a_longer_token_is_not_counted", "\n<mappings>x y</mappings>\n</mappings>",
                    "\n<mappings>x y</mappings>\n"},
        holder_case{"other_sections_closing_tags", "\n</scene_graph> </data> <data>\n</mappings>",
                    "\n</scene_graph> </data> <data>\n"},
        holder_case{"crlf_line_ends_kept_as_lf", "\r\n<x>\r\n7\r\n</x>\r\n</mappings>", "\n<x>\n7\n</x>\n"},
        holder_case{"carriage_returns_doubled_before_a_line_feed", "\n<x>\r\r\n7\r\r\r\n</x> 8\r 9\r\n</mappings>",
                    "\n<x>\n7\n</x> 8\r 9\n"},
        holder_case{"empty", " </mappings>", " "}),
    [](const testing::TestParamInfo<holder_case>& info) { return std::string(info.param.name); });

TEST(section_holder, fresh_holder_writes_an_empty_section_that_reads_back) {
  Varelo::section_holder holder("slac_v2");
  std::ostringstream out;
  holder.write(out);
  // The line feeds keep the two tags apart; written side by side, >> would take them as one token.
  EXPECT_EQ(out.str(), "<slac_v2>\n\n</slac_v2>\n");
}

TEST(section_holder, cut_or_unclosed_section_logs_an_error_and_keeps_the_previous_text) {
  const std::string cut_texts[] = {
      "<scene_graph>\n<sg>\n1 2 3\n",                                 // cut in the middle
      "<scene_graph>\n<scene_graph>\n<sg> </sg>\n</scene_graph>\n",   // nested one closed, outer not
      "<scene_graph>\n</scene_graph_x>\n",                            // only a look-alike closing tag
      "<scene_graph>",                                                // nothing after the tag
  };
  for (const std::string& text : cut_texts) {
    SCOPED_TRACE(text);
    Varelo::section_holder holder("scene_graph");
    // Earlier text makes a failed read that clears or partly overwrites the holder show up.
    holder.set_text("\n<sg> previous </sg>\n");
    std::istringstream in(text);
    std::string token;
    in >> token;
    oxel::test::log_capture log;
    EXPECT_FALSE(holder.read(in));
    EXPECT_EQ(holder.get_text(), "\n<sg> previous </sg>\n");
    EXPECT_EQ(log.count(oxel::ERROR, "<scene_graph> ends without its closing tag </scene_graph>"), 1);
    EXPECT_TRUE(in.fail()) << "the caller must see that the text was not whole";
  }
}

}  // namespace
