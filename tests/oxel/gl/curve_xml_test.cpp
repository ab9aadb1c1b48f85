/*
 * Covers the tagged text in which curves are saved: its exact layout, a full round trip, and how
 * the reader copes with counts, tags and numbers that do not fit. Reading a curve first brings the
 * list to the saved count, then fills the points in order, one block after another, so fields
 * without an element keep what the point already had. Damage is logged and reading goes on: a
 * wrong or missing closing tag gives one warning for the whole record, a bad value an error.
 * Several tests put a word after the section to prove that the stream stops exactly behind it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::gl::splines {
namespace {

// Also serves as a snapshot: two curves with equal text agree in everything that is saved, to six
// digits.
std::string written(const curve_interface& curve) {
  std::ostringstream out;
  curve.write_xml(out);
  return out.str();
}

curve_interface sample_curve() {
  curve_interface curve;
  // These coordinates have short, exact decimal forms, so the positions come back bit for bit from
  // text with six significant digits.
  curve.control_points = make_curve({{0, 0.25}, {0.5, 0.75}, {1, 0.125}});
  for (std::size_t i = 0; i < curve.control_points.size(); ++i) {
    control_point& p = curve.control_points[i];
    // Ids 0, 2 and 4 differ from the indexes, and from the 0, 1, 2 that new points receive, so a
    // reader that ignored the saved ids would be caught.
    p.id = static_cast<int>(i) * 2;
    p.draw_ease_in = vector2d(10.5, 20.25 + static_cast<double>(i));
    p.draw_ease_out = vector2d(-3, 400);
  }
  // Flag, interpolation and angle leave their defaults on some points and not on others, so a
  // value stored in the wrong point shows.
  curve.control_points[1].selected = true;
  curve.control_points[1].interpolation = 1;
  curve.control_points[2].ease_angle = 1.5;
  return curve;
}

TEST(curve_xml, writes_the_section_with_its_exact_spacing) {
  curve_interface curve;
  control_point p;
  p.position = vector2d(0.25, 0.5);
  p.ease_in = vector2d(0.125, 0.375);
  // NaN is saved as 0, which keeps the text readable as numbers; the expected ease_out line is
  // therefore "0 1".
  p.ease_out = vector2d(std::numeric_limits<double>::quiet_NaN(), 1);
  p.draw_ease_in = vector2d(12, 34);
  p.draw_ease_out = vector2d(56, 78);
  p.selected = true;
  p.interpolation = 2;
  p.id = 7;
  curve.control_points = {p};
  // The angle was not set and shows its default, pi, cut to six digits. The blanks are part of the
  // format: none stands before </control_points_size>, and one stands before
  // </control_point_iter>. ease_visible has no element, so it is not saved.
  EXPECT_EQ(written(curve),
            "<curve_interface>\n"
            "<control_points_size> 1</control_points_size>\n"
            "<control_point_iter> <control_point>\n"
            "<position> 0.25 0.5 </position>\n"
            "<ease_in> 0.125 0.375 </ease_in>\n"
            "<ease_out> 0 1 </ease_out>\n"
            "<draw_ease_in> 12 34 </draw_ease_in>\n"
            "<draw_ease_out> 56 78 </draw_ease_out>\n"
            "<ease_angle> 3.14159 </ease_angle>\n"
            "<selected> 1 </selected>\n"
            "<interpolation> 2 </interpolation>\n"
            "<id> 7 </id>\n"
            "</control_point>\n"
            " </control_point_iter>\n"
            "</curve_interface>\n");
}

TEST(curve_xml, round_trip_restores_every_saved_field) {
  const curve_interface source = sample_curve();
  curve_interface target;
  // Neither of these two fields is in the text. The flag must survive the reading, while the index
  // is changed by the points that are added.
  target.current_point = 1;
  target.user_flag = false;
  oxel::test::log_capture log;
  // The word follows the section's last line break directly, so reading one character too many
  // would damage it.
  std::istringstream in(written(source) + "next");
  target.read_xml(in);

  ASSERT_EQ(target.control_points.size(), source.control_points.size());
  for (std::size_t i = 0; i < source.control_points.size(); ++i) {
    const control_point& a = source.control_points[i];
    const control_point& b = target.control_points[i];
    // Six significant digits are kept: the handles' 0.33333 steps survive exactly.
    EXPECT_EQ(a.position, b.position) << i;
    EXPECT_NEAR(a.ease_in.x(), b.ease_in.x(), 1e-6) << i;
    EXPECT_NEAR(a.ease_in.y(), b.ease_in.y(), 1e-6) << i;
    EXPECT_NEAR(a.ease_out.x(), b.ease_out.x(), 1e-6) << i;
    EXPECT_NEAR(a.ease_out.y(), b.ease_out.y(), 1e-6) << i;
    EXPECT_EQ(a.draw_ease_in, b.draw_ease_in) << i;
    EXPECT_EQ(a.draw_ease_out, b.draw_ease_out) << i;
    // Pi comes back as 3.14159, which is off by less than 3e-6, hence a wider tolerance than for
    // the handles.
    EXPECT_NEAR(a.ease_angle, b.ease_angle, 1e-5) << i;
    EXPECT_EQ(a.selected, b.selected) << i;
    EXPECT_EQ(a.interpolation, b.interpolation) << i;
    EXPECT_EQ(a.id, b.id) << i;
  }
  // Rounding happens once: saving the loaded curve again gives the same text, so repeated saves do
  // not drift.
  EXPECT_EQ(written(target), written(source));
  EXPECT_EQ(target.current_point, 2);  // the points made for the count became current in turn
  EXPECT_FALSE(target.user_flag);
  EXPECT_TRUE(log.texts(ERROR).empty()) << ::testing::PrintToString(log.texts(ERROR));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
}

TEST(curve_xml, a_smaller_count_keeps_the_last_points_which_the_blocks_then_overwrite) {
  curve_interface curve;
  // The points receive ids 0 to 4 in turn, which later tell which two of the five were kept.
  for (int i = 0; i < 5; ++i) curve.add_control_point(vector2d(i * 0.25, i * 0.1));
  std::istringstream in(
      "<curve_interface> <control_points_size> 2</control_points_size>"
      " <control_point_iter> <control_point> <position> 0.1 0.9 </position> </control_point>"
      " </control_point_iter>"
      " <control_point_iter> <control_point> <position> 0.8 0.2 </position> </control_point>"
      " </control_point_iter> </curve_interface>");
  curve.read_xml(in);
  ASSERT_EQ(curve.control_points.size(), 2u);
  EXPECT_EQ(curve.control_points[0].position, vector2d(0.1, 0.9));
  EXPECT_EQ(curve.control_points[1].position, vector2d(0.8, 0.2));
  // The fields the blocks do not hold are those of the fourth and fifth points.
  EXPECT_EQ(curve.control_points[0].id, 3);
  EXPECT_EQ(curve.control_points[1].id, 4);
}

TEST(curve_xml, a_larger_count_adds_default_points_and_extra_blocks_are_dropped) {
  curve_interface curve;
  // This point is already there and counts towards the three, so two are added. It takes the first
  // block, which holds only an id, and keeps its position.
  curve.add_control_point(vector2d(0.5, 0.5));
  std::istringstream in(
      "<curve_interface> <control_points_size> 3</control_points_size>"
      " <control_point_iter> <control_point> <id> 9 </id> </control_point> </control_point_iter>"
      " <unknown> 4 </unknown>"
      " <control_point_iter> <control_point> <id> 8 </id> <ease_angle> 2 </ease_angle>"
      " <colour> red </colour> </control_point> </control_point_iter>"
      " <control_point_iter> <control_point> </control_point> </control_point_iter>"
      " <control_point_iter> <control_point> <id> 99 </id> </control_point> </control_point_iter>"
      " </curve_interface> after");
  oxel::test::log_capture log;
  curve.read_xml(in);
  ASSERT_EQ(curve.control_points.size(), 3u);
  EXPECT_EQ(curve.control_points[0].id, 9);
  EXPECT_EQ(curve.control_points[0].position, vector2d(0.5, 0.5));
  EXPECT_EQ(curve.control_points[1].id, 8);
  EXPECT_EQ(curve.control_points[1].ease_angle, 2.0);
  EXPECT_EQ(curve.control_points[1].position, vector2d(0, 0));
  // The second block sets neither position nor handles, so the defaults of a new point remain.
  EXPECT_EQ(curve.control_points[1].ease_in, vector2d(0.05, -0.05));
  // The third block is empty and leaves the id from the point's creation. It is 2 because both
  // points were added on reading the count, when id 0 was the only one in use; the 9 and 8 came
  // later.
  EXPECT_EQ(curve.control_points[2].id, 2);
  // The unknown elements and the fourth block, with id 99, are dropped without an error.
  EXPECT_TRUE(log.texts(ERROR).empty()) << ::testing::PrintToString(log.texts(ERROR));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
}

TEST(curve_xml, a_missing_section_or_block_leaves_target_and_stream_alone) {
  curve_interface curve = sample_curve();
  const std::string before = written(curve);
  // The stream starts with a point instead of <curve_interface>, so the curve must not take it for
  // its own section.
  std::istringstream in("<control_point> <id> 3 </id> </control_point>");
  curve.read_xml(in);
  EXPECT_EQ(written(curve), before);
  control_point p;
  std::istringstream other("<position> 1 1 </position>");
  p.read_xml(other);
  EXPECT_EQ(p.position, vector2d(0, 0));
  std::string token;
  other >> token;
  // The opening tag that did not match is still the next token. A caller can try for an optional
  // section and then read something else from the same place.
  EXPECT_EQ(token, "<position>");
}

TEST(curve_xml, malformed_sections_are_reported_and_the_stream_stays_readable) {
  struct malformed_case {
    const char* what;
    std::string text;
    std::string reported;  // part of an ERROR message (a WARNING one when `closing`); empty: no error
    std::size_t points;
    bool closing = false;  // a closing tag out of place: the record's one warning
  };
  // A valid start with a count of one, so the cases built on it differ only in what follows the
  // count.
  const std::string one = "<curve_interface> <control_points_size> 1</control_points_size> ";
  // The expected number of points shows whether the count was used: the curve starts with two, an
  // accepted count of 1 leaves one, and a refused count (too large, negative or not a number)
  // leaves both. The last case is valid, since a blank before the closing tag does no harm and the
  // unknown <bogus> is skipped, so nothing is reported.
  const malformed_case cases[] = {
      {"wrong closing tag of a vector",
       one + "<control_point_iter> <control_point> <position> 1 2 </ease_in> </control_point>"
             " </control_point_iter> </curve_interface>",
       "curve <curve_interface>, control point 1: the saved record has \"</ease_in>\" where </position> belongs", 1,
       true},
      {"a coordinate that is no number",
       one + "<control_point_iter> <control_point> <position> 1 abc </position> </control_point>"
             " </control_point_iter> </curve_interface>",
       "abc", 1},
      {"an id that is no number",
       one + "<control_point_iter> <control_point> <id> x </id> </control_point>"
             " </control_point_iter> </curve_interface>",
       "\"x\"", 1},
      {"an iter element closed by another tag",
       one + "<control_point_iter> <control_point> </control_point> <bogus> </curve_interface>",
       "curve <curve_interface>: the saved record has \"<bogus>\" where </control_point_iter> belongs", 1, true},
      {"a count above the limit",
       "<curve_interface> <control_points_size> 2000000000</control_points_size>"
       " </curve_interface>",
       "control_points_size 2000000000", 2},
      {"a negative count",
       "<curve_interface> <control_points_size> -3</control_points_size> </curve_interface>",
       "control_points_size -3", 2},
      {"a count that is no number",
       "<curve_interface> <control_points_size> many</control_points_size> </curve_interface>",
       "\"many\"", 2},
      {"a count with a blank before its closing tag",
       "<curve_interface> <control_points_size> 1 </control_points_size> <bogus>"
       " </curve_interface>",
       "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    curve_interface curve;
    curve.add_control_point(vector2d(0.2, 0.2));
    curve.add_control_point(vector2d(0.6, 0.6));
    oxel::test::log_capture log;
    std::istringstream in(c.text + " after");
    curve.read_xml(in);
    const auto errors = log.texts(c.closing ? WARNING : ERROR);
    // Errors and warnings are added together, so a misplaced tag cannot also bring a second
    // message of the other level.
    if (c.closing) EXPECT_EQ(log.count(ERROR) + log.count(WARNING), 1) << "one warning for the record";
    if (c.reported.empty()) {
      EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    } else {
      bool found = false;
      // Looks for part of a message in any of the entries, so the wording around it may change.
      for (const auto& e : errors) found = found || e.find(c.reported) != std::string::npos;
      EXPECT_TRUE(found) << ::testing::PrintToString(errors);
    }
    EXPECT_EQ(curve.control_points.size(), c.points);
    std::string rest;
    in >> rest;
    // Whatever the damage, the reader has to find the end of the section and stop there, or the
    // next record in the same stream would be lost.
    EXPECT_EQ(rest, "after");
  }
}

TEST(curve_xml, a_section_cut_short_is_reported) {
  curve_interface curve;
  oxel::test::log_capture log;
  // The text ends inside the point, after a complete id; what was read before the cut is kept.
  std::istringstream in("<curve_interface> <control_points_size> 1</control_points_size>"
                        " <control_point_iter> <control_point> <id> 4 </id>");
  curve.read_xml(in);
  ASSERT_EQ(curve.control_points.size(), 1u);
  EXPECT_EQ(curve.control_points[0].id, 4);
  EXPECT_EQ(
      log.count(WARNING, "curve <curve_interface>, control point 1: the saved record ends before </control_point>"), 1);
  // The end of the text also leaves the outer elements open, but they must stay silent. The
  // expected message contains <curve_interface> without the slash, so this search does not match
  // it.
  EXPECT_EQ(log.count(WARNING, "</curve_interface>"), 0) << "the end is the record's one fault";
  EXPECT_EQ(log.count(ERROR), 0);
}

// A damaged curve text, at whatever level: one warning names the record the
// fault was met in, and what follows still reads.
TEST(curve_xml, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    bool alone;  // a control point read by itself
    std::string loaded;
  };
  // The id's closing tag is wrong, yet the 3 before it is kept and the selected element after it
  // is still read, which is why this point loads as "3 1".
  const std::string point_1 = "<control_point> <position> 0.5 0.25 </position> <id> 3 </di> <selected> 1 </selected> "
                              "</control_point>";
  // The loaded text lists id and selected flag for each point: "1 0 3 1" is id 1 unselected, then
  // id 3 selected. Messages number the points from 1 and name the outermost record, so a point
  // inside a curve is reported under <curve_interface>. In the last row the cut comes before any
  // id, and the point keeps its first id, 0.
  const row rows[] = {
      {"a control point read alone", point_1,
       "control point <control_point>: the saved record has \"</di>\" where </id> belongs", true, "3 1"},
      {"a control point cut short", "<control_point> <id> 3",
       "control point <control_point>: the saved record ends before </id>", true, "3 0"},
      {"the second point of a curve",
       "<curve_interface> <control_points_size> 2</control_points_size> <control_point_iter> "
       "<control_point> <id> 1 </id> </control_point> </control_point_iter> <control_point_iter> " + point_1 +
           " </control_point_iter> </curve_interface>",
       "curve <curve_interface>, control point 2: the saved record has \"</di>\" where </id> belongs", false,
       "1 0 3 1"},
      {"the curve's own element",
       "<curve_interface> <control_points_size> 1 </control_points_sz> <control_point_iter> " + point_1 +
           " </control_point_iter> </curve_interface>",
       "curve <curve_interface>: the saved record has \"</control_points_sz>\" where </control_points_size> belongs",
       false, "3 1"},
      {"a curve cut short inside a point",
       "<curve_interface> <control_points_size> 1</control_points_size> <control_point_iter> <control_point> "
       "<position> 1 2",
       "curve <curve_interface>, control point 1: the saved record ends before </position>", false, "0 0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Rows that end early get no trailing word: after "<id> 3" it would be taken for the closing
    // tag, and the fault would become a wrong tag instead of a missing one.
    const bool cut_short = r.warning.find("ends before") != std::string::npos;
    oxel::test::log_capture log;
    std::istringstream in(cut_short ? r.text : r.text + " after");
    std::string loaded;
    const auto add = [&loaded](const control_point& p) {
      loaded += (loaded.empty() ? "" : " ") + std::to_string(p.id) + " " + (p.selected ? "1" : "0");
    };
    if (r.alone) {
      control_point p;
      p.read_xml(in);
      add(p);
    } else {
      curve_interface curve;
      curve.read_xml(in);
      for (const control_point& p : curve.control_points) add(p);
    }
    EXPECT_EQ(loaded, r.loaded);
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The line before finds the right warning; this count makes sure that no further one follows
    // from the same fault, for instance from an enclosing element.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    // The text is used up in these rows, so there is nothing left behind the record to check.
    if (cut_short) continue;
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "after");
  }
}

}  // namespace
}  // namespace oxel::gl::splines
