// The multi-view calibration's report: its findings, colours, row order and
// 3D lines; the report viewer built, begun and filled from a real result;
// the priors editor's row; the viewer's events through the engine.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration/multi_view_calibration.h"
#include "oxel/calibration/multi_view_calibration_report.h"
#include "oxel/calibration_tools/calibration_priors_widget.h"
#include "oxel/calibration_tools/calibration_report_content.h"
#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/singleton.h"
#include "tests/calibration_core/calibration_test_support.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::points_seen_by;
using calibration_test::seeded_random;
using calibration_test::synthetic_projector;
using calibration_test::vector2;
using calibration_test::vector3;
using oglui::calibration_report_widget;

// Errors are kept as a fraction of the image width, and the tests pass 1024 as the scale back to
// pixels. Because 1024 is a power of two, the way there and back is exact, which the cases lying
// right on a threshold of 1 or 2 px need.
constexpr double px = 1.0 / 1024.0;  // one displayed pixel of reprojection error

// Each value gets a point number of its own, counted from 0, so equal errors stay separate points:
// {2, 2, 2} gives three points of 2 px.
error_statistics errors_of(std::initializer_list<double> pixels) {
  std::map<std::uint64_t, double> errors;
  std::uint64_t point = 0;
  for (double e : pixels) errors[point++] = e * px;
  return statistics_of(errors);
}

// ---- Findings, colours, labels, rows ----

TEST(slac_report_findings, each_check_adds_its_finding_at_its_threshold) {
  // One input of find_report_findings with the complete list of findings it must give, in order,
  // as title and severity. An additional finding fails the case as well as a missing one.
  struct finding_case {
    const char* what;
    index_set uncalibrated;
    std::map<std::uint64_t, error_statistics> statistics;
    std::map<std::uint64_t, double> references;  // metres
    std::vector<std::pair<std::string, int>> expected;
  };
  // Four references are the fewest that raise no finding about their number, and the largest
  // distance lies exactly on the 5 cm limit, which still passes. Cases about other checks use this
  // map to keep the references quiet.
  const std::map<std::uint64_t, double> four_close{{1, 0.01}, {2, 0.02}, {3, 0.05}, {4, 0.0}};
  // The limits are exclusive: 1 px is fine, 2 px is still poor and only more than 2 px is high.
  // The uncalibrated case has 3 px, which alone would be high, yet only the missing calibration is
  // reported. Three references at distance 0 still give a warning, because their number counts and
  // not their distance.
  const finding_case cases[] = {
      {"a clean result, 1 px and 5 cm at most", {}, {{1, errors_of({1.0})}, {2, errors_of({0.5})}}, four_close,
       {{"Everything looks fine!", 0}}},
      {"an uncalibrated view hides the error check", {9}, {{1, errors_of({3.0})}}, four_close,
       {{"One or more views did not calibrate.", 2}}},
      {"2 px is poor, not high", {}, {{1, errors_of({2.0})}}, four_close,
       {{"One or more views have poor reprojection errors.", 1}}},
      {"above 2 px is high", {}, {{1, errors_of({2.5})}}, four_close,
       {{"One or more views have high reprojection errors.", 2}}},
      {"a reference beyond 5 cm is far", {}, {}, {{1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.051}},
       {{"One or more reference points are far from their reconstructed points.", 2}}},
      {"no reference reconstructed", {}, {}, {},
       {{"Not enough reference points were reconstructed. Alignment might be wrong.", 2}}},
      {"three references", {}, {}, {{1, 0.0}, {2, 0.0}, {3, 0.0}},
       {{"Less than 4 reference points were reconstructed. Alignment might not as precise as it could.", 1}}},
  };
  for (const finding_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<report_finding> found = find_report_findings(c.uncalibrated, c.statistics, c.references, 1024.0);
    // The sizes must agree before the loop, which indexes both lists with the same number.
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].title, c.expected[i].first);
      EXPECT_EQ(found[i].severity, c.expected[i].second);
    }
  }
  const std::vector<report_finding> fine = find_report_findings({}, {}, four_close, 1024.0);
  EXPECT_EQ(fine[0].detail, "You are the best!");
  const std::vector<report_finding> none = find_report_findings({}, {}, {}, 1024.0);
  // Searching backwards from position 0 can only match at the very start, so this checks how the
  // text begins and leaves the rest of its wording free.
  EXPECT_EQ(none[0].detail.rfind("At least 3 reference points must be reconstructed", 0), 0u);
}

TEST(slac_report_content, a_projector_solve_reads_its_error_and_counts_or_its_reason) {
  struct solve_case {
    projector_solve_outcome outcome;
    std::string title;
    int severity;
    std::string detail;  // the tooltip; empty: not looked at
  };
  // Builds the outcome of a solved projector; error is in pixels. It sets no reason, detail or
  // advice, as these belong to failures.
  const auto solved = [](double error, int used, int left_out) {
    projector_solve_outcome o;
    o.device = "Projector \"P\"";
    o.solved = true;
    o.error = error;
    o.used = used;
    o.left_out = left_out;
    return o;
  };
  // The failures below are copies of this one, each changing only what its case is about, so they
  // share the device name unless it is replaced.
  projector_solve_outcome failed;
  failed.device = "Projector \"P\"";
  failed.reason = "was unable to auto-calibrate: too few correspondences";
  projector_solve_outcome refused = failed;
  refused.device = "Camera \"C\"";
  refused.camera = true;
  refused.reason = "its projectors could not be auto-calibrated: its view has no calibration";
  // The only outcome here with a detail of its own. The tooltip then shows that detail; the other
  // failures fall back on their reason.
  projector_solve_outcome unmatched = failed;
  unmatched.reason = "was unable to auto-calibrate: its camera's pictures could not be matched to its code frames";
  unmatched.detail = "no output of this server showed code frame 0 within 30 s.";
  projector_solve_outcome advised = failed;
  advised.advice = {"The decode kept 36 of 19200 camera pixels (0.19 %).", "Use a camera closer to the surface."};
  // The severity follows the same limits as the view findings: 1.00 px gives 0, 1.50 px gives 1
  // and 2.01 px gives 2. The error is shown with two decimals, so 0.8226 reads 0.82, and a single
  // point is written "1 point".
  const solve_case cases[] = {
      {solved(0.8226, 20, 153), "Projector \"P\": 0.82 px, 20 points used, 153 left out", 0, ""},
      {solved(1.0, 1, 0), "Projector \"P\": 1.00 px, 1 point used, 0 left out", 0, ""},
      {solved(1.5, 12, 3), "Projector \"P\": 1.50 px, 12 points used, 3 left out", 1, ""},
      {solved(2.01, 12, 3), "Projector \"P\": 2.01 px, 12 points used, 3 left out", 2, ""},
      {failed, "Projector \"P\": was unable to auto-calibrate: too few correspondences", 2, failed.reason},
      {refused, "Camera \"C\": its projectors could not be auto-calibrated: its view has no calibration", 2, refused.reason},
      {unmatched,
       "Projector \"P\": was unable to auto-calibrate: its camera's pictures could not be matched to its code frames", 2,
       unmatched.detail},
      // The advice on lines of its own, under the reason.
      {advised,
       "Projector \"P\": was unable to auto-calibrate: too few correspondences\nThe decode kept 36 of 19200 camera "
       "pixels (0.19 %).\nUse a camera closer to the surface.",
       2, failed.reason},
  };
  for (const solve_case& c : cases) {
    const report_finding f = describe_projector_solve(c.outcome);
    EXPECT_EQ(f.title, c.title);
    EXPECT_EQ(f.severity, c.severity) << c.title;
    // Solved cases leave the expected detail empty, and their tooltip is not compared.
    if (!c.detail.empty()) EXPECT_EQ(f.detail, c.detail) << c.title;
  }
}

TEST(slac_report_content, ramps_swatches_labels_and_tooltips) {
  using color = report_color;
  // The samples lie halfway along the ramp. At 0.5 px red has risen to one half under full green,
  // at 1.5 px green has fallen to one half under full red, and 2.5 px is past the end and plain
  // red. A value that is not a number gives green.
  EXPECT_EQ(view_error_color(0.5), (color{0.5, 1, 0, 1}));
  EXPECT_EQ(view_error_color(1.5), (color{1, 0.5, 0, 1}));
  EXPECT_EQ(view_error_color(2.5), (color{1, 0, 0, 1}));
  EXPECT_EQ(view_error_color(std::nan("")), (color{0, 1, 0, 1}));
  // The ramp for references is five times as wide: 2.5 and 7.5 give the colours that 0.5 and 1.5
  // give for a view. A negative value is held at the green end.
  EXPECT_EQ(reference_error_color(2.5), (color{0.5, 1, 0, 1}));
  EXPECT_EQ(reference_error_color(7.5), (color{1, 0.5, 0, 1}));
  EXPECT_EQ(reference_error_color(-1), (color{0, 1, 0, 1}));

  // Each channel int(c * 255), truncated, in every one of the 64 pixels.
  const auto pixels = swatch_pixels({0.5, 1.0, 0.3, 1.0});
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(pixels[static_cast<std::size_t>(4 * i)], 127);
    EXPECT_EQ(pixels[static_cast<std::size_t>(4 * i + 1)], 255);
    EXPECT_EQ(pixels[static_cast<std::size_t>(4 * i + 2)], 76);
    EXPECT_EQ(pixels[static_cast<std::size_t>(4 * i + 3)], 255);
  }

  // A view without an entry in the name map is labelled by its number.
  EXPECT_EQ(get_view_label({{3, "Left"}}, 3), "Left");
  EXPECT_EQ(get_view_label({{3, "Left"}}, 12), "View #12");

  // The deviation is that of a sample, divided by the count less one: 1 and 3 have the mean 2 and
  // squared deviations adding up to 2, so 2 / 1 gives the root 1.41421. A single value has to read
  // 0 and must not end in 0 / 0.
  EXPECT_EQ(error_tooltip(errors_of({1.5}), 1024.0), "Min: 1.5\nMax: 1.5\nStd deviation: 0");
  EXPECT_EQ(error_tooltip(errors_of({1.0, 3.0}), 1024.0), "Min: 1\nMax: 3\nStd deviation: 1.41421");
}

TEST(slac_report_content, rows_sort_by_name_error_or_count_with_uncalibrated_views_at_the_end) {
  // 1 "b" 2 px over 3 points, 2 "a" 1 px over 1 point, 3 "c" uncalibrated,
  // 4 unnamed 3 px over 2 points, 5 "d" named only.
  const std::map<std::uint64_t, std::string> names{{1, "b"}, {2, "a"}, {3, "c"}, {5, "d"}};
  const std::map<std::uint64_t, error_statistics> statistics{
      {1, errors_of({2, 2, 2})}, {2, errors_of({1})}, {4, errors_of({3, 3})}};
  const index_set uncalibrated{3};
  // order_view_rows maps each view to its row; this turns the map round into a list of views from
  // top to bottom. A row beyond the number of views makes at() throw, and two views sharing a row
  // leave a 0 in the list, which no expected order contains.
  const auto order = [&](int column, bool ascending) {
    const std::map<std::uint64_t, int> rows = order_view_rows(names, statistics, uncalibrated, column, ascending);
    std::vector<std::uint64_t> ids(rows.size());
    for (const auto& [id, row] : rows) ids.at(static_cast<std::size_t>(row)) = id;
    return ids;
  };
  using ids = std::vector<std::uint64_t>;
  // Ascending gives 1, 2 and 3 px, then views 3 and 5, which have no error. Descending turns the
  // whole order round, so those two come first and also swap places.
  EXPECT_EQ(order(report_column::error, true), (ids{2, 1, 4, 3, 5}));
  EXPECT_EQ(order(report_column::error, false), (ids{5, 3, 4, 1, 2}));
  EXPECT_EQ(order(report_column::swatch, true), order(report_column::error, true));
  // View 4 has no name and is sorted by its label "View #4"; a capital V comes before small
  // letters in character order.
  EXPECT_EQ(order(report_column::name, true), (ids{4, 2, 1, 3, 5})) << "\"View #4\" sorts before lower case";
  // Views 3 and 5 have no counted points and come first, in the order of their numbers; then
  // follow 1, 2 and 3 points.
  EXPECT_EQ(order(report_column::count, true), (ids{3, 5, 2, 4, 1}));
}

TEST(slac_report_content, frustums_crosses_and_the_framing_of_the_result) {
  const projection_model device = synthetic_projector();
  const report_color green{0, 1, 0, 1};
  const std::vector<gl::vertex_c4f_v3f> frustum = frustum_vertices(device, green);
  // Sixteen vertices are eight lines: four from the centre to the corners and four around the
  // outline. The size is asserted first because fixed positions are read below.
  ASSERT_EQ(frustum.size(), 16u);
  // At depth 0 the unprojected point is the device's centre, from which the first line starts; at
  // depth 1 it lies on the far outline.
  const vector3 centre = device.unproject(vector2(0, 0), 0);
  const vector3 corner = device.unproject(vector2(1, 1), 1);
  EXPECT_NEAR(frustum[0].x, centre[0], 1e-5);
  EXPECT_NEAR(frustum[5].z, corner[2], 1e-5) << "the third line runs to the corner (1, 1)";
  for (const gl::vertex_c4f_v3f& v : frustum) EXPECT_EQ(v.g, 1.0f);
  // The outline closes: the last line ends where the first corner is.
  EXPECT_EQ(frustum[15].x, frustum[1].x);

  const std::vector<gl::vertex_c4f_v3f> cross = reference_cross(vector3(1, 2, 3), green);
  // Three lines, one along each axis, reach 0.1 to both sides of the point: x starts at 1 - 0.1 =
  // 0.9, y ends at 2 + 0.1 = 2.1 and z starts at 3 - 0.1 = 2.9.
  ASSERT_EQ(cross.size(), 6u);
  EXPECT_FLOAT_EQ(cross[0].x, 0.9f);
  EXPECT_FLOAT_EQ(cross[3].y, 2.1f);
  EXPECT_FLOAT_EQ(cross[4].z, 2.9f);
  // Two vertices for each of the twelve edges of a box.
  EXPECT_EQ(device_box_vertices(device).size(), 24u);

  // A device 1000 units away is drawn but takes no part in the framing.
  const projection_model far_away(1.0, 1.0, 0.0, vector2(0, 0), vector2(0, 0), math::matrix<3, 3, double>(),
                                  vector3(0, 0, -2000));
  std::map<std::uint64_t, projection_model> devices{{1, far_away}};
  const std::map<std::uint64_t, vector3> points{{1, vector3(-1, -1, -1)}, {2, vector3(1, 3, 1)}};
  report_framing framing;
  ASSERT_TRUE(frame_result(devices, points, framing));
  // In y the points run from -1 to 3, so the centre is 1 and the half extent 2. The eye is raised
  // by 1.75 times that half extent, to 4.5.
  EXPECT_NEAR(framing.centre[1], 1.0, 1e-12);
  EXPECT_NEAR(framing.eye[1], 1.0 + 1.75 * 2.0, 1e-12);
  EXPECT_FALSE(frame_result({}, points, framing)) << "nothing calibrated, nothing to frame";
}

// ---- The viewer ----

// Devices 1 and 2 given exactly and seeing 10 points; device 3 sees four and
// stays uncalibrated; reference 10 is 50 cm off its point, 500 is seen by nobody.
struct solved_scene {
  bundle_adjustment_problem problem;
  // Only a placeholder until the constructor has filled the problem and puts a driver with its own
  // settings here.
  multi_view_calibration driver{multi_view_calibration::settings{}};

  solved_scene() {
    // The fixed seed gives the same points in each run, so the counts and texts the tests expect
    // do not vary.
    seeded_random random(17);
    const projection_model beside(1.0, 0.9, 0.0, vector2(-0.03, 0.02), vector2(0.0, 0.0),
                                  math::rotation_x(-0.1) * math::rotation_y(0.35), vector3(-0.3, 0.1, 4.5));
    std::uint64_t id = 10;
    vector3 first;
    for (const vector3& x : points_seen_by(synthetic_projector(), random, 10)) {
      observe(1, synthetic_projector(), id, x);
      observe(2, beside, id, x);
      // Points 10 to 13 are the four that device 3 sees, while the other two devices see all ten
      // from 10 to 19.
      if (id < 14) observe(3, synthetic_projector(), id, x);
      if (id == 10) first = x;
      ++id;
    }
    // The prior is off by (0, 0.3, 0.4), whose length is exactly 0.5. The tests read this as 50 cm
    // and as far beyond the limit of 5 cm.
    problem.point_priors[10] = point_prior{first + vector3(0.0, 0.3, 0.4), vector3(1.0, 1.0, 1.0)};
    problem.point_priors[500] = point_prior{vector3(1.0, 2.0, 3.0), vector3(1.0, 1.0, 1.0)};
    multi_view_calibration::settings s;
    // The tests need reference 10 to stay half a unit from its reconstructed point, so the result
    // is not aligned to the references.
    s.align = false;
    driver = multi_view_calibration(s);
    // Only devices 1 and 2 come with a starting model. Device 3 appears in the observations alone,
    // which is why it can end up uncalibrated.
    driver.run(problem, {{1, synthetic_projector()}, {2, beside}});
  }
  // Records where the device's own model sees the point, without noise, so a solve that keeps the
  // models shows errors of 0.00000. The first call for a device creates its entry in the map.
  void observe(std::uint64_t device_id, const projection_model& device, std::uint64_t point, const vector3& x) {
    const vector2 q = device.project(x);
    problem.observations[device_id][point] = observation{q[0], q[1], 1e-6};
  }
};

// A fresh toolkit with a current GL context: the tables' colour swatches are textures.
class slac_report : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal failure in the base SetUp only leaves that function. Without this check the window
    // would be made although the base had given up.
    if (HasFatalFailure()) return;
    window_ = gl::test::make_current_window();
    // Drops the interface an earlier test may have left, so that the next ui() call starts with a
    // new one. This also means a reference got from ui() must not be kept across the call.
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1920, 1080);
  }
  void TearDown() override {
    // The interface goes before the window: its widgets hold textures, and these can only be
    // deleted while their GL context exists.
    singleton<oglui::oglui_interface>::destroy_instance();
    window_.reset();
  }
  static oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }
  // Takes the column first and then the row, the other way round from the pairs given to
  // select_cells.
  static std::string cell(const oglui::table_widget& t, int column, int row) { return t.get_cell(column, row).text; }

  std::unique_ptr<gl::gl_window> window_;
};

TEST_F(slac_report, a_new_viewer_has_two_empty_tables_an_empty_report_and_four_role_entries) {
  calibration_report_widget w("Report", 4000);
  oglui::table_widget& views = *w.get_views_table();
  oglui::table_widget& references = *w.get_references_table();
  EXPECT_EQ(views.get_id(), 4000);
  EXPECT_EQ(references.get_id(), oglui::invalid_id);
  for (oglui::table_widget* t : {&views, &references}) {
    EXPECT_EQ(t->get_column_count(), 4);
    EXPECT_EQ(t->get_row_count(), 0);
    EXPECT_EQ(t->get_column(0).width, 24);
    EXPECT_EQ(t->get_column(3).width, 50);
    EXPECT_EQ(t->get_mode(), 2);
  }
  EXPECT_EQ(references.get_column_header(1), "Tracker ID");
  EXPECT_EQ(references.get_column_header(2), "Reference error");
  EXPECT_EQ(references.get_column_header(3), "#Views");
  EXPECT_EQ(views.get_column_header(1), "View name");
  EXPECT_EQ(views.get_column_header(2), "Reprojection error");
  EXPECT_EQ(views.get_column_header(3), "#ID");
  EXPECT_TRUE(w.get_report().get_problem().observations.empty());
  EXPECT_EQ(w.get_error_scale(), 1.0);
  EXPECT_EQ(w.get_status_label()->get_font().size, 36u);

  // All four entries share one id, the viewer's own plus 1, so an event tells the chosen role only
  // by its string id, "0" to "3".
  const auto& entries = w.get_role_menu()->get_items_widget()->get_items();
  ASSERT_EQ(entries.size(), 4u);
  const char* labels[] = {"Set Role to Calibrate", "Set Role to Refine", "Set Role to Core", "Set Role to Unused"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[static_cast<std::size_t>(i)]->get_label(), labels[i]);
    EXPECT_EQ(entries[static_cast<std::size_t>(i)]->get_id(), 4001);
    EXPECT_EQ(entries[static_cast<std::size_t>(i)]->get_string_id(), std::to_string(i));
  }
}

TEST_F(slac_report, a_begun_report_shows_every_view_analysing_and_message_rows_by_kind) {
  calibration_report_widget w("", 4000);
  // A row left from an earlier result, to show that beginning a report clears the findings.
  w.get_side_container()->add_item(oglui::make_message_row(2, "old", "finding"));
  bundle_adjustment_problem problem;
  // View 7 has no name below and has to appear under its number.
  for (std::uint64_t view : {3, 5, 7}) problem.observations[view][1] = observation{0.5, 0.5, 1.0};
  // The driver has not been run, so there are no errors yet and each view is shown as still being
  // analysed.
  const multi_view_calibration_report report(problem, multi_view_calibration(multi_view_calibration::settings{}),
                                             {{3, "Left"}, {5, "Right"}});
  w.begin_report(report);
  const oglui::table_widget& views = *w.get_views_table();
  ASSERT_EQ(views.get_row_count(), 3);
  EXPECT_EQ(cell(views, 1, 0), "Left");
  EXPECT_EQ(cell(views, 1, 1), "Right");
  EXPECT_EQ(cell(views, 1, 2), "View #7");
  // The cell carries the view number itself, since neither the label nor the row, which changes
  // with the sorting, identifies the view.
  EXPECT_EQ(views.get_cell(1, 2).id_text, "7");
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(cell(views, 2, row), "Analysing...");
    EXPECT_EQ(views.get_cell(1, row).contextual_menu, w.get_role_menu());
  }
  EXPECT_EQ(w.get_references_table()->get_row_count(), 0);
  EXPECT_EQ(w.get_side_container()->get_item_count(), 0);

  // The icon of a message row: none for kind 0, style 18 for 1, 16 for 2.
  for (const auto& [kind, style] : {std::pair{0, -1}, std::pair{1, 18}, std::pair{2, 16}}) {
    // The row is not put into a container here, so the test owns it and has to delete it.
    std::unique_ptr<oglui::widget> row(oglui::make_message_row(kind, "Title", "Detail"));
    const auto items = row->get_items();
    // A kind without an icon has the label as its only item. The label is therefore taken from the
    // end of the list, and the first item is looked at only when there is an icon; the -1 for kind
    // 0 is never compared.
    ASSERT_EQ(items.size(), kind == 0 ? 1u : 2u);
    if (kind != 0) { EXPECT_EQ(items[0]->get_style(), style); }
    EXPECT_EQ(items.back()->get_label(), "Title");
    EXPECT_EQ(items.back()->get_tooltip(), "Detail");
  }
}

TEST_F(slac_report, a_runs_outcomes_replace_the_findings_with_one_row_per_projector) {
  calibration_report_widget w("", 4000);
  // This finding must be gone afterwards: the three rows counted below are the outcomes alone.
  w.get_side_container()->add_item(oglui::make_message_row(0, "Everything looks fine!", ""));
  std::vector<projector_solve_outcome> outcomes(3);
  outcomes[0].device = "Projector \"A\"";
  outcomes[0].solved = true;
  outcomes[0].error = 0.5;
  outcomes[0].used = 20;
  outcomes[0].left_out = 4;
  outcomes[1].device = "Projector \"B\"";
  outcomes[1].reason = "was unable to auto-calibrate: too few correspondences: 0 seen by camera \"C\", 4 needed";
  outcomes[1].advice = {"The decode kept 3 of 19200 camera pixels (0.02 %).", "Check the camera's exposure."};
  outcomes[2].device = "Camera \"C\"";
  outcomes[2].camera = true;
  outcomes[2].reason = "its projectors could not be auto-calibrated: its state key has no view";
  w.show_run_outcomes(outcomes);
  ASSERT_EQ(w.get_side_container()->get_item_count(), 3);
  for (int i = 0; i < 3; ++i) {
    const auto* row = dynamic_cast<oglui::widget*>(w.get_side_container()->get_item_at_index(i));
    ASSERT_NE(row, nullptr);
    const auto items = row->get_items();
    // The rows must show what describe_projector_solve gives, whose wording has its own test, so
    // only the passing on is checked here.
    const report_finding f = describe_projector_solve(outcomes[static_cast<std::size_t>(i)]);
    EXPECT_EQ(items.back()->get_label(), f.title);
    // The failures carry the error icon.
    ASSERT_EQ(items.size(), i == 0 ? 1u : 2u) << f.title;
    if (i != 0) {
      EXPECT_EQ(items[0]->get_style(), 16);
    }
    // Each row's text wraps within the 3D view's width; a reason with
    // advice keeps its lines.
    const auto* text = dynamic_cast<const oglui::label*>(items.back());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text_mode(), oglui::label::wrapped) << f.title;
    EXPECT_LE(row->get_width(), w.get_viewer()->get_width()) << f.title;
    // The reason and the two pieces of advice each start a line, so there are at least three;
    // wrapping may add more.
    if (i == 1) EXPECT_GE(text->get_text_lines().size(), 3u) << f.title;
  }
  // The camera is no projector: one of two solved.
  EXPECT_EQ(w.get_status_label()->get_label(), "Auto-Calibration");
  // The camera's outcome gets a row but is left out of the count, so of the three outcomes A and B
  // remain, and only A is solved.
  EXPECT_EQ(w.get_message_label()->get_label(), "1 of 2 projectors solved");
}

TEST_F(slac_report, the_runner_fills_the_viewer_from_its_calibration) {
  const solved_scene scene;
  multi_view_runner runner;
  runner.set_problem(scene.problem);
  runner.set_calibration(scene.driver);
  runner.set_view_names({{1, "Projector 1"}, {2, "Cam B"}});
  // Refreshing without a viewer must do nothing, and above all must not create one.
  runner.refresh(false);
  EXPECT_EQ(runner.get_report_widget(), nullptr) << "without a viewer nothing is made";

  // Passing null asks the runner to make a viewer itself, so the pointer fetched next can be used.
  runner.set_report_widget(nullptr, false);
  calibration_report_widget& w = *runner.get_report_widget();
  // The percentage is cut off and not rounded: 0.427 has to read 42%.
  runner.set_progress(0.427);
  runner.refresh(false);
  EXPECT_EQ(w.get_error_scale(), 1024.0);
  const oglui::table_widget& views = *w.get_views_table();
  ASSERT_EQ(views.get_row_count(), 3);
  // The rows start sorted by name, not by view number, so view 2, "Cam B", stands above view 1,
  // and the unnamed view 3 follows under its label.
  EXPECT_EQ(cell(views, 1, 0), "Cam B");
  EXPECT_EQ(cell(views, 1, 1), "Projector 1");
  EXPECT_EQ(cell(views, 1, 2), "View #3");
  EXPECT_EQ(cell(views, 2, 0), "0.00000");
  EXPECT_EQ(cell(views, 3, 0), "10");
  EXPECT_EQ(views.get_cell(1, 0).tooltip.rfind("Min: ", 0), 0u);
  EXPECT_EQ(views.get_cell(2, 0).tooltip, views.get_cell(1, 0).tooltip);
  EXPECT_EQ(cell(views, 2, 2), "Not calibrated");
  EXPECT_EQ(views.get_cell(2, 2).tooltip, "");
  EXPECT_FALSE(views.get_cell(0, 2).icon.is_valid());
  // The swatch of a view without error: green pixels.
  const gl::texture_rectangle swatch = views.get_cell(0, 0).icon;
  ASSERT_EQ(swatch.get_width(), 8);
  // Eight by eight texels of four bytes each. glGetTexImage writes the whole image without knowing
  // the size of the buffer, which is why the width is asserted first.
  std::vector<std::uint8_t> texels(8 * 8 * 4);
  glBindTexture(GL_TEXTURE_RECTANGLE, swatch.get_id());
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  EXPECT_EQ((std::vector<int>{texels[0], texels[1], texels[2], texels[3]}), (std::vector<int>{0, 255, 0, 255}));

  const oglui::table_widget& references = *w.get_references_table();
  ASSERT_EQ(references.get_row_count(), 2);
  EXPECT_EQ(cell(references, 1, 0), "10");
  EXPECT_EQ(cell(references, 2, 0), "50.00000 cm");
  // Three devices observe point 10, but device 3 is not calibrated and does not count.
  EXPECT_EQ(cell(references, 3, 0), "2");
  EXPECT_EQ(cell(references, 1, 1), "500");
  EXPECT_EQ(cell(references, 2, 1), "Unused");

  // Uncalibrated, far and too few references: three error rows.
  ASSERT_EQ(w.get_side_container()->get_item_count(), 3);
  const auto first = dynamic_cast<oglui::widget*>(w.get_side_container()->get_item_at_index(0))->get_items();
  EXPECT_EQ(first.back()->get_label(), "One or more views did not calibrate.");

  EXPECT_EQ(w.get_status_label()->get_label(), "42%");
  EXPECT_EQ(w.get_message_label()->get_label(), scene.driver.get_status() + " - ");

  // Two calibrated devices with 16 vertices each; the uncalibrated third has no model to draw. The
  // ten points give one vertex each and the two references a cross of six each.
  EXPECT_EQ(w.get_frustum_vertices().size(), 32u);
  EXPECT_EQ(w.get_point_vertices().size(), 10u);
  ASSERT_EQ(w.get_reference_vertices().size(), 12u);
  EXPECT_EQ(w.get_reference_vertices()[0].r, 1.0f) << "50 cm off: red";
  // The second cross starts at vertex 6, since each cross takes six.
  EXPECT_EQ(w.get_reference_vertices()[6].b, 1.0f) << "not reconstructed: blue";
  EXPECT_GT(w.get_viewer()->get_distance(), 1.0) << "framed once on the result";

  // A header click sorts by error descending: the uncalibrated view first.
  w.sort_views(2, false);
  EXPECT_EQ(cell(views, 1, 0), "View #3");

  // The boxes of the selected calibrated views only (rows are (row, column)).
  w.get_views_table()->select_cells({{0, 1}, {1, 1}, {1, 2}});
  w.build_selection_boxes();
  EXPECT_EQ(w.get_selection_vertices().size(), 24u);
}

TEST_F(slac_report, the_viewer_draws_the_device_frustum_in_its_colour) {
  const solved_scene scene;
  calibration_report_widget w("", 4000);
  const multi_view_calibration_report report(scene.problem, scene.driver, {});
  // Fills the drawing lists straight from the report, without a runner; draw_scene later draws
  // what was prepared here.
  w.build_scene_content(report, 1024.0);
  gl::test::offscreen_target target(64, 64);
  ASSERT_TRUE(target.complete());
  // Looking at the first device's frustum from above its centre.
  const vector3 centre = synthetic_projector().unproject(vector2(0.5, 0.5), 0.0);
  const vector3 ahead = synthetic_projector().unproject(vector2(0.5, 0.5), 1.0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Three units across 64 pixels, with enough depth on both sides that nothing of the frustum is
  // clipped from front to back. draw_scene is expected to draw with the matrices set here.
  glOrtho(-1.5, 1.5, -1.5, 1.5, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Halfway between the device's centre and the middle of its far outline; moving this point to
  // the origin puts the frustum in the middle of the picture.
  const vector3 middle = 0.5 * (centre + ahead);
  glTranslated(-middle[0], -middle[1], -middle[2]);
  // Counts the pixels close to pure green. The limits leave room for blended line edges, while
  // white, grey and the red or blue of other items are not counted.
  const auto green_pixels = [] {
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int green = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) green += rgba[i + 1] > 200 && rgba[i] < 60 && rgba[i + 2] < 60;
    return green;
  };
  // An empty viewer drawn first proves that the target holds no green beforehand, so the pixels
  // counted afterwards come from the filled one.
  calibration_report_widget empty("", 4100);
  empty.draw_scene();
  EXPECT_EQ(green_pixels(), 0);
  w.draw_scene();
  EXPECT_GT(green_pixels(), 40) << "the frustum lines of an exact device are green";
  // Puts both matrices back to identity, so that later drawing in this context does not inherit
  // the view.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// ---- The priors editor's row ----

TEST_F(slac_report, a_new_priors_row_shows_unknown_priors_on_the_offsets_of_its_items) {
  oglui::calibration_priors_widget priors("", 600);
  // The new row has not been added to a list, so the test owns it.
  std::unique_ptr<oglui::widget> row(priors.create_view_row());
  const auto items = row->get_items();
  ASSERT_EQ(items.size(), 11u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The ids follow the position: the editor's id plus 2 plus the index, here 602 to 612.
    // Inserting an item in the middle would shift the ids of those behind it.
    EXPECT_EQ(items[i]->get_id(), 600 + 2 + static_cast<int>(i));
    EXPECT_EQ(items[i]->get_height(), 24);
  }
  EXPECT_EQ(items[0]->get_label(), "View name");
  // Gives a readable text instead of using a null pointer when the item is no combo, so a changed
  // layout fails as a plain comparison.
  const auto selected = [&](std::size_t i) {
    auto* c = dynamic_cast<oglui::combo*>(items[i]);
    return c != nullptr ? c->get_item(c->get_selected_index())->name : std::string("not a combo");
  };
  EXPECT_EQ(selected(1), "Calibrate");
  EXPECT_EQ(selected(2), "Unknown");
  EXPECT_EQ(selected(5), "Unknown");
  EXPECT_EQ(selected(8), "Disabled");
  EXPECT_EQ(selected(9), "No Reference");
}

// ---- The viewer's events through the engine ----

TEST_F(slac_report, the_views_header_sorts_and_the_role_menu_sets_the_roles_of_the_listed_views) {
  oxel::test::slac_test_scene scene;
  structured_light_auto_calibration engine;
  // The engine keeps working with this scene, which is declared before it and therefore outlives
  // it.
  engine.set_scene_link(&scene);
  constexpr int base = 7000;
  auto* box = new oglui::widget("SLAC Options", base, true, true, true);
  ui().add_container(box);
  engine.build_settings_panel(box, 150);
  calibration_report_widget* w = engine.get_multi_view_runner().get_report_widget();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->get_id(), base + 239);
  // Gives the three views an entry with the default role 0, so that a view the event does not list
  // can be seen to stay at 0.
  for (std::int32_t id : {5, 7, 9}) scene.calibrations[id] = {};

  oglui::event sort;
  sort.id = base + 239;
  // For a header click i_value carries the column and b_value whether the order is ascending. The
  // order set here stays with the viewer and decides which row a view gets further down.
  sort.event_type = oglui::event_type::column_command;
  sort.i_value = 2;
  sort.b_value = false;
  EXPECT_TRUE(engine.on_panel_event(sort));
  EXPECT_EQ(w->get_sort_column(), 2);
  EXPECT_FALSE(w->is_sort_ascending());

  // Returns the event after handling, because the engine completes the string id of a local event
  // in place. The id is the viewer's own plus 1, the one its role entries carry.
  const auto role_event = [&](const std::string& text, bool network) {
    oglui::event e;
    e.id = base + 240;
    e.event_type = oglui::event_type::button_pressed;
    e.string_id = text;
    e.network_event = network;
    EXPECT_TRUE(engine.on_panel_event(e));
    return e;
  };
  EXPECT_EQ(role_event("2 <view_ids> 5 7 </view_ids>", true).string_id, "2 <view_ids> 5 7 </view_ids>")
      << "a network event carries its ids already";
  EXPECT_EQ(scene.calibrations[5].priors_role, 2);
  EXPECT_EQ(scene.calibrations[7].priors_role, 2);
  EXPECT_EQ(scene.calibrations[9].priors_role, 0);
  // The role 3 must not reach view 5, which keeps the 2 from the event before.
  role_event("3 <ids> 5 </view_ids>", true);
  EXPECT_EQ(scene.calibrations[5].priors_role, 2) << "a second token other than <view_ids> changes nothing";

  // A local event lists the selected rows' views for the other servers.
  bundle_adjustment_problem problem;
  for (std::uint64_t view : {7, 9}) problem.observations[view][1] = observation{0.5, 0.5, 1.0};
  w->begin_report(multi_view_calibration_report(problem, multi_view_calibration(multi_view_calibration::settings{}), {}));
  // The viewer still sorts by error, descending. Neither view has an error yet, and descending
  // reverses their order, so view 9 is in row 0 and view 7 in row 1, the row selected here.
  w->get_views_table()->select_cells({{1, 1}});
  const oglui::event sent = role_event("1", false);
  // The text has the form of the network event above, so another server can apply it without
  // knowing this one's selection.
  EXPECT_EQ(sent.string_id, "1 <view_ids> 7 </view_ids>");
  EXPECT_EQ(scene.calibrations[7].priors_role, 1);
  EXPECT_EQ(scene.calibrations[9].priors_role, 0);
}

}  // namespace
}  // namespace oxel::calibration
