// The light record and its "<LT>" text.
#include "oxel/vision/light_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::vision {
namespace {

using vec3 = math::vector<3, double>;

// Holds just what write_xml emits, so comparing two of these texts says nothing about name,
// last_seen_ms, created_ms or window_fraction.
std::string text_of(const light_tracker& record) {
  std::ostringstream out;
  record.write_xml(out);
  return out.str();
}

// Also fills fields that the element leaves out, so the read-back test can tell a kept value from
// a copied one.
light_tracker sample() {
  light_tracker record;
  record.name = "beacon";
  record.id = 1093;
  record.pos = {0.25, 0.5, 0};
  record.dir = {1, -2, 3};
  record.rot = {0, 0.5, -1.5};
  record.last_seen_ms = 5000;
  record.created_ms = 1200;
  record.val = 0.75f;
  record.window_fraction = 0.5f;
  // Unlike 0.75 and 0.5, 1.2 has no exact binary form. It still compares equal after a round trip
  // because it is printed as "1.2", which parses to the same float.
  record.mat = 1.2f;
  return record;
}

TEST(light_tracker, a_new_record_holds_the_reserved_defaults) {
  const light_tracker record;
  EXPECT_EQ(record.reserved_value, 0.0f);
  EXPECT_EQ(record.reserved_score, -1.0f);
  EXPECT_EQ(record.reserved_flags, 0);
  EXPECT_EQ(record.last_seen_ms, 0);
  EXPECT_EQ(record.created_ms, 0);
}

TEST(light_tracker, writes_its_element_with_non_finite_components_as_zero) {
  light_tracker record = sample();
  // One NaN and one infinity, in different vectors: pos becomes "0.25 0 0" and rot "0 0.5 0", so
  // the finite neighbours must survive.
  record.pos[1] = std::nan("");
  record.rot[2] = INFINITY;
  EXPECT_EQ(text_of(record),
            "\n<LT>\n<id>\n1093\n</id>\n<pos>\n0.25 0 0\n</pos>\n<dir>\n1 -2 3\n</dir>\n"
            "<rot>\n0 0.5 0\n</rot>\n<val>\n0.75\n</val>\n<mat>\n1.2\n</mat>\n\n</LT>\n");
}

TEST(light_tracker, reads_back_the_saved_fields_and_keeps_the_others) {
  light_tracker target;
  target.name = "kept";
  // These values differ from the sample's (77 against 5000, 66 against 1200), so a read that
  // overwrote or cleared them would show.
  target.last_seen_ms = 77;
  target.created_ms = 66;
  target.window_fraction = 0.125f;
  target.reserved_flags = 3;
  std::istringstream in(text_of(sample()) + "rest");
  target.read_xml(in);
  const light_tracker written = sample();
  EXPECT_EQ(target.id, written.id);
  EXPECT_EQ(target.pos, written.pos);
  EXPECT_EQ(target.dir, written.dir);
  EXPECT_EQ(target.rot, written.rot);
  EXPECT_EQ(target.val, written.val);
  EXPECT_EQ(target.mat, written.mat);
  EXPECT_EQ(target.name, "kept");
  EXPECT_EQ(target.last_seen_ms, 77);
  EXPECT_EQ(target.created_ms, 66);
  EXPECT_EQ(target.window_fraction, 0.125f);
  EXPECT_EQ(target.reserved_flags, 3);
  std::string next;
  in >> next;
  // Extraction skips whitespace, so this holds whether or not read_xml consumes the newline after
  // the closing tag.
  EXPECT_EQ(next, "rest") << "reading stops after </LT>";
}

TEST(light_tracker, reads_tags_in_any_order_and_skips_unknown_ones) {
  std::istringstream in("<LT> <mat> 0.5 </mat> <colour> red </colour> <id> 12 </id> <pos> 1 2 3 </pos> </LT>");
  light_tracker record;
  // Set beforehand so that resetting absent fields would be noticed.
  record.val = 0.25f;
  record.read_xml(in);
  EXPECT_EQ(record.id, 12);
  EXPECT_EQ(record.pos, vec3(1, 2, 3));
  EXPECT_EQ(record.mat, 0.5f);
  EXPECT_EQ(record.val, 0.25f) << "no <val> element";
}

TEST(light_tracker, a_stream_not_at_an_element_stays_where_it_was) {
  // The two leading spaces matter: position 0 afterwards means even skipped whitespace was given
  // back. The later <LT> must not be searched for.
  std::istringstream in("  <blob_iter> <LT> </LT>");
  light_tracker record = sample();
  record.read_xml(in);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.tellg(), std::streampos(0));
  EXPECT_EQ(text_of(record), text_of(sample()));
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<blob_iter>");
}

TEST(light_tracker, a_wrong_closing_tag_is_reported_and_reading_goes_on) {
  struct wrong_close {
    const char* element;
    const char* expression;
  };
  const wrong_close cases[] = {
      {"<id> 4 </pos>", "token == ::std::string( \"</id>\" )"},
      {"<pos> 1 2 3 </dir>", "token == ::std::string( \"</pos>\" )"},
      {"<dir> 1 2 3 </pos>", "token == ::std::string( \"</dir>\" )"},
      {"<rot> 1 2 3 </x>", "token == ::std::string( \"</rot>\" )"},
      {"<val> 0.5 </mat>", "token == ::std::string( \"</val>\" )"},
      {"<mat> 0.5 </val>", "token == ::std::string( \"</mat>\" )"},
  };
  for (const wrong_close& c : cases) {
    SCOPED_TRACE(c.element);
    // Made anew for each case, so the counts below start from zero.
    test::log_capture log;
    light_tracker record;
    // The trailing id shows that reading recovered; in the first case 99 also replaces the 4
    // already read.
    std::istringstream in(std::string("<LT> ") + c.element + " <id> 99 </id> </LT>");
    record.read_xml(in);
    // Matches the failed check's literal text, so rewording that condition in the reader breaks
    // this test.
    EXPECT_EQ(log.count(ERROR, c.expression), 1);
    EXPECT_EQ(log.count(ERROR, "oxel/vision/light_tracker_impl"), 1);
    EXPECT_EQ(record.id, 99) << "the element after the fault is read";
  }
}

TEST(light_tracker, a_truncated_element_reports_the_missing_end_and_keeps_what_was_read) {
  test::log_capture log;
  light_tracker record;
  // The input ends after two of three pos components. What pos then holds is left unchecked.
  std::istringstream in("<LT> <id> 5 </id> <pos> 1 2");
  record.read_xml(in);
  EXPECT_EQ(record.id, 5);
  EXPECT_EQ(log.count(ERROR, "token == ::std::string( \"</LT>\" )"), 1);
}

}  // namespace
}  // namespace oxel::vision
