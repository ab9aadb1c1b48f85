/*
 * Pins down the text form of vci_split_parameters: the exact element written, a round trip through
 * the stream operators, and how reading copes with damaged or foreign input. The parameterized
 * suite feeds one broken text per case into a prefilled record, then compares the fields and the
 * number of log entries. Two further tests fix the warning's wording and what stays in the stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/video/vci_split_parameters.h"
#include "oxel/xml_utils.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::video::vci_split_parameters;

// Arguments follow the order in which the fields are written as text, so make(1, 2, 3, 4, 5, 6)
// numbers them from first tag to last.
vci_split_parameters make(int vw, int vh, int sw, int sh, int sx, int sy) {
  vci_split_parameters p;
  p.video_width = vw;
  p.video_height = vh;
  p.stream_width = sw;
  p.stream_height = sh;
  p.stream_start_x = sx;
  p.stream_start_y = sy;
  return p;
}

}  // namespace

TEST(vci_split_parameters_text, element_lists_the_six_fields_in_order) {
  // The comparison is exact, down to the empty line before the outer closing tag.
  const std::string expected =
      "<video_split_parameters>\n<vci_split_parameters>\n"
      "<video_width>\n1920\n</video_width>\n<video_height>\n1080\n</video_height>\n"
      "<stream_width>\n960\n</stream_width>\n<stream_height>\n1080\n</stream_height>\n"
      "<stream_start_x>\n960\n</stream_start_x>\n<stream_start_y>\n0\n</stream_start_y>\n"
      "</vci_split_parameters>\n\n</video_split_parameters>\n";
  EXPECT_EQ(oxel::xml_utils::to_xml_element("video_split_parameters", make(1920, 1080, 960, 1080, 960, 0)),
            expected);
}

TEST(vci_split_parameters_text, reads_back_what_it_writes) {
  // The second record covers negative numbers and both ends of a 32-bit int; the lowest is a
  // subtraction because the literal 2147483648 does not fit that type.
  for (const vci_split_parameters& p : {make(1920, 1080, 960, 1080, 960, 0), make(-1, 0, 2147483647, -2147483647 - 1, 7, -7)}) {
    std::stringstream text;
    // The marker follows the record directly, so a read that runs past the closing tag would
    // swallow part of it.
    text << p << "<next>";
    vci_split_parameters read;
    text >> read;
    EXPECT_EQ(read, p);
    std::string next;
    text >> next;
    EXPECT_EQ(next, "<next>");
  }
}

struct broken_case {
  // Also becomes the test's name, so it must stay unique once its punctuation and spaces are
  // replaced.
  const char* what;
  const char* text;
  vci_split_parameters expected;
  int errors;    // ERROR entries logged
  int warnings;  // WARNING entries logged (a closing-tag fault: one at most)
};

class vci_split_parameters_broken : public ::testing::TestWithParam<broken_case> {};

TEST_P(vci_split_parameters_broken, keeps_what_it_cannot_read_and_reports_it) {
  const broken_case& c = GetParam();
  oxel::test::log_capture log;
  std::istringstream in(c.text);
  // Six different starting values make an overwritten or swapped field visible: a text holding
  // only video_width 640 must give 640, 2, 3, 4, 5, 6.
  vci_split_parameters read = make(1, 2, 3, 4, 5, 6);
  in >> read;
  EXPECT_EQ(read, c.expected);
  // Exact counts, so a surplus entry fails as well as a missing one.
  EXPECT_EQ(log.count(oxel::ERROR, ""), c.errors) << ::testing::PrintToString(log.texts(oxel::ERROR));
  EXPECT_EQ(log.count(oxel::WARNING, ""), c.warnings) << ::testing::PrintToString(log.texts(oxel::WARNING));
}

INSTANTIATE_TEST_SUITE_P(
    cases, vci_split_parameters_broken,
    ::testing::Values(
        broken_case{"missing fields keep their values",
                    "<vci_split_parameters>\n<video_width>\n640\n</video_width>\n</vci_split_parameters>\n",
                    make(640, 2, 3, 4, 5, 6), 0, 0},
        broken_case{"unknown tags are skipped",
                    "<vci_split_parameters>\n<depth>\n8\n</depth>\n<stream_start_y>\n9\n</stream_start_y>\n"
                    "</vci_split_parameters>\n",
                    make(1, 2, 3, 4, 5, 9), 0, 0},
        broken_case{"an unreadable value keeps the old one",
                    "<vci_split_parameters>\n<video_height>\nwide\n</video_height>\n"
                    "<stream_width>\n30\n</stream_width>\n</vci_split_parameters>\n",
                    make(1, 2, 30, 4, 5, 6), 1, 0},
        broken_case{"a record without its closing tag", "<vci_split_parameters>\n<video_width>\n640\n</video_width>\n",
                    make(640, 2, 3, 4, 5, 6), 0, 1},
        broken_case{"another record is not read", "<h264_info>\n<video_width>\n640\n</video_width>\n",
                    make(1, 2, 3, 4, 5, 6), 0, 0}),
    [](const ::testing::TestParamInfo<broken_case>& info) {
      // GoogleTest takes only letters, digits and underscores here: "unknown tags are skipped"
      // becomes "unknown_tags_are_skipped".
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(vci_split_parameters_text, missing_closing_tag_names_the_record_tag) {
  oxel::test::log_capture log;
  std::istringstream in("<vci_split_parameters>\n<video_width>\n640\n</video_width>\n");
  vci_split_parameters read;
  in >> read;
  EXPECT_EQ(log.count(oxel::WARNING,
                      "split parameters <vci_split_parameters>: the saved record ends before "
                      "</vci_split_parameters>; reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(oxel::WARNING));
}

// A foreign opening tag must still be in the stream after the attempt, so that another reader can
// take it.
TEST(vci_split_parameters_text, a_text_that_is_not_the_record_stays_for_the_next_reader) {
  std::istringstream in("<h264_info>\n");
  vci_split_parameters read;
  in >> read;
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<h264_info>");
}
