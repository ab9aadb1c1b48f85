/*
 * Runs the curve editor's import and export against real files in a temporary folder, first by
 * direct calls and events, then through the file dialog. A test writes a file or sets points,
 * triggers the transfer, and compares the stored points, the value range, the widget's points and
 * the log. Import sorts the points by x, stretches them to the unit square and keeps the original
 * span as the range; a refused file must leave points and range as they were. Several tests
 * replace the curve between export and import, so that a match can come only from the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/log_level.h"
#include "oxel/system/win32/program_folders.h"
#include "tests/oxel/gl/curve_editor_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::gl::splines {
namespace {

using test::curve_id;
using test::curve_point;

// A file that cannot be opened gives an empty string, so a missing export appears as a text
// mismatch. Text mode turns Windows line ends back into \n, which the expected strings use.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before an import opens it.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class curve_file_test : public test::curve_editor_fixture {
 protected:
  // Same order as the arguments of set_range: both x limits, then both y limits.
  std::vector<double> range() const {
    return {editor_->min_x, editor_->max_x, editor_->min_y, editor_->max_y};
  }
  oxel::test::temp_folder folder_;
};

TEST_F(curve_file_test, a_basic_file_is_normalised_with_straight_handles) {
  const std::string path = folder_.file("ramp.crv");
  // The basic form lists bare x y pairs, here out of order. Sorted, they are (0, 10), (5, 20) and
  // (10, 10); x is divided by 10 and y becomes (y - 10) / 10, giving (0, 0), (0.5, 1) and (1, 0).
  write_text(path, "<curve>\n<type>\nbasic\n</type>\n10 10\n0 10\n5 20\n</curve>\n");
  editor_->on_import(path);

  EXPECT_EQ(range(), (std::vector<double>{0.0, 10.0, 10.0, 20.0}));
  const std::vector<control_point> points = stored_points();
  ASSERT_EQ(points.size(), 3u);
  const vector2d expected[] = {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(points[i].position, expected[i]) << i;
    EXPECT_EQ(points[i].interpolation, 1);
  }
  // A third of each interval along the straight line to the neighbour.
  EXPECT_NEAR(points[0].ease_out.x(), 1.0 / 6.0, 1e-12);
  // From (0, 0) to (0.5, 1) a third of the way is (1/6, 1/3).
  EXPECT_NEAR(points[0].ease_out.y(), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(points[1].ease_in.x(), 0.5 - 1.0 / 6.0, 1e-12);
  EXPECT_NEAR(points[1].ease_in.y(), 1.0 - 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(points[1].ease_out.x(), 0.5 + 1.0 / 6.0, 1e-12);
  EXPECT_NEAR(points[2].ease_in.y(), 1.0 / 3.0, 1e-12);
  // The import must reach the widget as well as the stored curve.
  EXPECT_EQ(widget_points().size(), 3u);
}

TEST_F(curve_file_test, export_writes_the_xml_form) {
  std::vector<control_point> points = {curve_point(0.0, 0.25), curve_point(1.0, 0.75)};
  points[0].ease_out = vector2d(1.0 / 3.0, 0.5);
  points[1].ease_in = vector2d(0.5, 2.0 / 3.0);
  editor_->set_control_points(points);
  const std::string path = folder_.file("out.crv");
  editor_->export_curve(path);
  // Numbers carry six significant digits, so 1/3 is saved as 0.333333 and 2/3 as 0.666667. The two
  // handles not set above are written at their points' own positions.
  EXPECT_EQ(read_text(path),
            "<curve>\n<type> xml </type>\n"
            "\n<point>\n<position> 0 0.25 </position>\n<ease_in> 0 0.25 </ease_in>\n"
            "<ease_out> 0.333333 0.5 </ease_out>\n</point>\n"
            "\n<point>\n<position> 1 0.75 </position>\n<ease_in> 0.5 0.666667 </ease_in>\n"
            "<ease_out> 1 0.75 </ease_out>\n</point>\n"
            "\n</curve>\n");
}

struct export_path_case {
  const char* given;
  const char* written;
};

TEST_F(curve_file_test, export_adds_the_extension_only_when_the_path_lacks_it) {
  // kept.crv.bak stays as it is although .crv is not at its end. A different extension is added
  // to, not replaced: other.txt becomes other.txt.crv.
  const export_path_case cases[] = {{"plain", "plain.crv"},
                                    {"with.crv", "with.crv"},
                                    {"kept.crv.bak", "kept.crv.bak"},
                                    {"other.txt", "other.txt.crv"}};
  for (const export_path_case& c : cases) {
    SCOPED_TRACE(c.given);
    editor_->export_curve(folder_.file(c.given));
    EXPECT_TRUE(std::filesystem::exists(folder_.file(c.written)));
  }
}

TEST_F(curve_file_test, an_exported_curve_comes_back_with_the_same_shape) {
  // A curve that does not span the unit square in y: the import stretches it
  // to the square and keeps the span as the value range; its handles go with it.
  std::vector<control_point> points = {curve_point(0.0, 0.2), curve_point(0.4, 0.7), curve_point(1.0, 0.8)};
  points[0].ease_out = vector2d(0.1, 0.6);
  points[1].ease_in = vector2d(0.3, 0.72);
  points[1].ease_out = vector2d(0.6, 0.65);
  points[2].ease_in = vector2d(0.8, 0.8);
  for (control_point& p : points) p.interpolation = 0;
  editor_->set_control_points(points);
  // A copy, taken before the reset and the import change the editor's curve.
  const curve_interface before = editor_->get_curve(curve_id);
  // Stored paths may use either separator.
  std::string path = folder_.file("shape.crv");
  editor_->export_curve(path);
  std::replace(path.begin(), path.end(), '/', '\\');

  // Puts another curve in place first; otherwise an import that did nothing would still leave the
  // right shape behind.
  editor_->process_event(panel_event(curve_editor_interface::reset_curve_offset, 0));
  editor_->on_import(path);
  EXPECT_EQ(range(), (std::vector<double>{0.0, 1.0, 0.2, 0.8}));
  const curve_interface after = editor_->get_curve(curve_id);
  ASSERT_EQ(after.control_points.size(), 3u);
  for (double x = 0.0; x < 1.0; x += 0.05) {
    const vector2d was = before.evaluate(x);
    const vector2d is = after.evaluate(x);
    // Undoes the stretch: y ran from 0.2 to 0.8, so a stored y of 0.8333 stands for 0.2 + 0.6 *
    // 0.8333 = 0.7. Both curves are asked for the same x, which lets the tolerance be tight.
    EXPECT_NEAR(0.2 + 0.6 * is.y(), was.y(), 1e-4) << x;
  }
}

struct refused_file_case {
  const char* name;
  const char* text;  // null: the file does not exist
  const char* warning;
};

TEST_F(curve_file_test, a_file_that_cannot_be_read_whole_is_refused_and_the_curve_kept) {
  // The cases fail at different stages: opening, the outer tag, the type, a point's tags, its
  // numbers, and finally a well-formed file without points, which has its own message. In the
  // basic form, three numbers leave an x without its y, and 1e999 is too large for a double.
  const refused_file_case cases[] = {
      {"missing", nullptr, "failted to open curve file"},
      {"not_a_curve", "<points> 0 0 </points>", "invalid curve file format"},
      {"empty", "", "invalid curve file format"},
      {"letters_for_numbers",
       "<curve> <type> xml </type> <point> <position> 0.5 abc </position> </point> </curve>",
       "invalid curve file format"},
      {"wrong_closing_tag", "<curve> <type> xml </type> <point> <position> 0 1 </ease_in> </point> </curve>",
       "invalid curve file format"},
      {"truncated", "<curve> <type> xml </type> <point> <position> 0 1 </position> </point>",
       "invalid curve file format"},
      {"unclosed_point", "<curve> <type> xml </type> <point> <position> 0 1 </position> </curve>",
       "invalid curve file format"},
      {"odd_basic_numbers", "<curve> <type> basic </type> 0 1 2 </curve>", "invalid curve file format"},
      {"unclosed_type", "<curve> <type> basic 0 1 </curve>", "invalid curve file format"},
      {"infinite_value", "<curve> <type> basic </type> 0 1 1e999 2 </curve>", "invalid curve file format"},
      {"no_points", "<curve> <type> xml </type> </curve>", "empty curve file"},
  };
  // Four different limits, so an import that resets, swaps or partly writes the range before
  // refusing the file is noticed.
  editor_->set_range(1.0, 2.0, 3.0, 4.0);
  const std::vector<control_point> kept = stored_points();
  for (const refused_file_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.file(std::string(c.name) + ".crv");
    if (c.text) write_text(path, c.text);
    // A new capture for each case, so the count of one cannot include a warning from an earlier
    // file.
    oxel::test::log_capture log;
    editor_->on_import(path);
    EXPECT_EQ(log.count(WARNING, std::string("curve_editor_interface::on_import : ") + c.warning), 1);
    EXPECT_EQ(stored_points(), kept);
    EXPECT_EQ(range(), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(widget_points().size(), kept.size());
  }
}

TEST_F(curve_file_test, files_without_a_type_are_xml_and_keep_their_first_point) {
  const std::string path = folder_.file("untyped.crv");
  // The first <point> stands where a type would be, and looking for the type must not swallow it.
  // The stray <comment> has no closing tag and is passed over. Sorted, the points are (0, 2), (2,
  // 3) and (4, 1); with x / 4 and (y - 1) / 2 they become (0, 0.5), (0.5, 1) and (1, 0).
  write_text(path,
             "<curve>\n<point> <position> 4 1 </position> </point>\n"
             "<point> <comment> <position> 2 3 </position> </point>\n"
             "<point> <position> 0 2 </position> </point>\n</curve>\n");
  editor_->on_import(path);
  const std::vector<control_point> points = stored_points();
  ASSERT_EQ(points.size(), 3u);
  // Sorted by x and normalised; no handle was read, so they are straight.
  EXPECT_EQ(points[0].position, vector2d(0.0, 0.5));
  EXPECT_EQ(points[1].position, vector2d(0.5, 1.0));
  EXPECT_EQ(points[2].position, vector2d(1.0, 0.0));
  EXPECT_NEAR(points[2].ease_in.x(), 1.0 - 1.0 / 6.0, 1e-12);
}

TEST_F(curve_file_test, an_unwritable_export_says_so_on_the_console) {
  // Export does not create missing folders, so opening this path fails.
  const std::string path = folder_.file("no_such_folder/out.crv");
  oxel::test::log_capture log;
  ::testing::internal::CaptureStdout();
  editor_->export_curve(path);
  // Fetching the text also ends the capture of standard output, which has to happen before another
  // one can start. The console names the full path; the log is checked for the message alone.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: \nunable to open curve file : " + path + "\n");
  EXPECT_EQ(log.count(WARNING, "unable to open curve file"), 1);
}

TEST_F(curve_file_test, dialog_results_import_and_export_unless_cancelled_or_remote) {
  const std::string path = folder_.file("result.crv");
  // The result event carries the path in s_value and the confirmation in b_value. The same event
  // is reused below with one thing changed at a time, so each check isolates one condition.
  oxel::oglui::event e = panel_event(curve_editor_interface::export_result_offset, 0);
  e.s_value = path;
  e.b_value = true;
  e.network_event = true;
  // An event from the network is reported as handled, yet writes no file on this machine.
  EXPECT_TRUE(editor_->process_event(e));
  EXPECT_FALSE(std::filesystem::exists(path));
  e.network_event = false;
  e.b_value = false;
  editor_->process_event(e);
  EXPECT_FALSE(std::filesystem::exists(path));
  e.b_value = true;
  editor_->process_event(e);
  ASSERT_TRUE(std::filesystem::exists(path));

  // Two points replace the exported three, so finding three again proves that the file was read.
  editor_->set_control_points({curve_point(0.0, 1.0), curve_point(1.0, 0.0)});
  // Event ids are the panel's base id plus an offset; the path and the confirmation stay those of
  // the export.
  e.id = test::base_id + curve_editor_interface::import_result_offset;
  editor_->process_event(e);
  ASSERT_EQ(stored_points().size(), 3u);
  EXPECT_EQ(stored_points()[1].position, vector2d(0.5, 0.5));
}

// The panel's buttons run the toolkit's file dialog in the working folder.
class curve_file_dialog_test : public curve_file_test {
 protected:
  void SetUp() override {
    curve_file_test::SetUp();
    oglui::test::ui().set_surface_size(800, 600);
    // Fails the test at once if the folder cannot be entered, as the dialog would otherwise work
    // in a foreign folder.
    ASSERT_TRUE(win32::change_directory(folder_.path()));
  }
  void TearDown() override {
    // Leaves the folder before it is removed with the fixture: Windows does not delete the current
    // directory of a running process.
    win32::change_directory(working_folder_);
    curve_file_test::TearDown();
  }
  // Null when no modal container is open, and also when the last one is not a file dialog.
  oglui::file_dialog* top_dialog() {
    const auto& modal = oglui::test::ui().get_modal_containers();
    return modal.empty() ? nullptr : dynamic_cast<oglui::file_dialog*>(modal.back());
  }
  // Types the name into the dialog's focused name field and confirms.
  void choose(oglui::file_dialog& dialog, const std::string& name) {
    // As the keyboard does: each character between the press and the release of its key.
    for (const char c : name) {
      // Key codes for letters are those of the capitals, and the full stop has its own code, 190.
      // The cast matters because toupper is undefined for negative char values.
      const int key = c == '.' ? 190 : std::toupper(static_cast<unsigned char>(c));
      oglui::test::ui().on_key(key, 1);
      oglui::test::ui().on_char(static_cast<unsigned char>(c));
      oglui::test::ui().on_key(key, 3);
    }
    oglui::test::ui().on_key(13, 1);
    oglui::test::ui().on_key(13, 3);
    dialog.on_button_1(oglui::event());
    // Hands out the waiting events, so the dialog's result has reached the editor before the
    // caller looks at files or points.
    oglui::test::ui().deliver_events();
  }
  // Read while the fixture is constructed, before SetUp changes the folder; setting it any later
  // would store the temporary folder instead.
  std::string working_folder_ = win32::get_current_directory();
};

TEST_F(curve_file_dialog_test, export_and_import_go_through_the_dialog) {
  EXPECT_TRUE(editor_->process_event(panel_event(curve_editor_interface::export_offset, 0)));
  oglui::file_dialog* save = top_dialog();
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->get_title(), "Export curve");
  EXPECT_EQ(save->get_mode(), oglui::file_dialog::save_file);
  EXPECT_EQ(save->get_buttons()[0].label, "Export");
  // The dialog starts in the current directory, which SetUp has moved to the temporary folder.
  EXPECT_EQ(save->get_current_folder()->get_path(), folder_.path());
  // Typed without an extension; the file appears as saved.crv.
  choose(*save, "saved");
  ASSERT_TRUE(std::filesystem::exists(folder_.file("saved.crv")));

  editor_->set_control_points({curve_point(0.0, 1.0), curve_point(1.0, 0.0)});
  // Compared with the count before the event rather than with zero, so the test does not depend on
  // whether the save dialog is still listed.
  const size_t open_dialogs = oglui::test::ui().get_modal_containers().size();
  oglui::event remote = panel_event(curve_editor_interface::import_offset, 0);
  remote.network_event = true;
  // A remote click counts as handled but must not open a dialog here.
  EXPECT_TRUE(editor_->process_event(remote));
  EXPECT_EQ(oglui::test::ui().get_modal_containers().size(), open_dialogs);

  EXPECT_TRUE(editor_->process_event(panel_event(curve_editor_interface::import_offset, 0)));
  oglui::file_dialog* open = top_dialog();
  ASSERT_NE(open, nullptr);
  // Import needs a dialog of its own; finding the save dialog again would make the checks below
  // meaningless.
  ASSERT_NE(open, save);
  EXPECT_EQ(open->get_title(), "Import curve");
  EXPECT_EQ(open->get_mode(), oglui::file_dialog::open_file);
  EXPECT_EQ(open->get_buttons()[0].label, "Import");
  choose(*open, "saved.crv");
  ASSERT_EQ(stored_points().size(), 3u);
  EXPECT_EQ(stored_points()[1].position, vector2d(0.5, 0.5));
}

}  // namespace
}  // namespace oxel::gl::splines
