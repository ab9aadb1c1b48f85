/*
 * Checks how a show section is read and written: exact bytes, older record forms, broken or cut
 * text, and ids that clash. The small builder functions nest record text from a layer up to a
 * whole section; the tests feed it to a reader and then look at the show, the captured log and the
 * place where the stream stopped. Many of them save, load and save again, and require the second
 * text to equal the first. The id counters and the frame rate are shared by the whole process, so
 * some tests set them before reading.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/text_section.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/show/show_section_golden.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/show/show_section_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using test_support::golden_show_section;

// TEST_F builds a class name from its first argument, so that argument has to be a plain
// identifier; this class brings the shared fixture into this namespace under one.
class show_section_test : public test_support::show_section_test {};

// Records of the structure, as small as a reader takes them.
std::string section(const std::string& body) { return "<show_interface>\n" + body + "</show_interface>\n"; }

// The name stands on a line of its own, which lets callers pass an empty name or one with spaces.
// layer_record("a", 5) gives a layer with name a and id 5 and nothing else, so the reader's
// defaults fill the rest.
std::string layer_record(const std::string& name, int id) {
  return "<layer>\n<name>\n" + name + "\n</name>\n<id>\n" + std::to_string(id) + "\n</id>\n</layer>\n";
}

std::string sub_sequence_record(int id, const std::string& layers, const std::string& extra = "") {
  return "<sequence>\n<sequence_id>\n" + std::to_string(id) + "\n</sequence_id>\n" + extra +
         "<sequence_layer_list_v2>\n" + layers + "</sequence_layer_list_v2>\n</sequence>\n";
}

std::string layer_item(const std::string& name, int id) {
  return "<sequence_layer_list_iter>\n" + layer_record(name, id) + "</sequence_layer_list_iter>\n";
}

// The number of screens is written as given and not counted from the text: callers pass 1 with one
// screen_item and 0 with an empty string, and a new call has to keep the two in step.
std::string sequence_record(int id, const std::string& name, const std::string& screens, int screen_count) {
  return "<ssd>\n<ssd_id> " + std::to_string(id) + " </ssd_id>\n<ssd_name>\n" + name + "\n</ssd_name>\n<ssd_size>\n" +
         std::to_string(screen_count) + "\n</ssd_size>\n" + screens + "</ssd>\n";
}

// The screen number stands bare ahead of its record. Screen -1 is the one the tests look up as the
// sequence's root.
std::string screen_item(int screen, const std::string& sub_sequence) {
  return "<ssd_map_iter>\n" + std::to_string(screen) + "\n" + sub_sequence + "</ssd_map_iter>\n";
}

// The marker decides what becomes of the ids: with it the reader keeps the ids it finds, apart
// from those it must repair, and without it numbers them again from 0. Text passed as counters
// lands ahead of the list, so the reader meets saved counters before the ids they have to stay
// above.
std::string owner_record(int current, const std::vector<std::string>& sequences, bool marker = true,
                         const std::string& counters = "") {
  std::string text = "<sequence_interface>\n<current_sequence_id> " + std::to_string(current) +
                     " </current_sequence_id>\n" + counters + "<ssd_list>\n";
  for (const std::string& s : sequences) text += "<ssd_list_iter>\n" + s + "</ssd_list_iter>\n";
  text += "</ssd_list>\n";
  if (marker) text += "</new_id_generation_v2>\n";
  return text + "</sequence_interface>\n";
}

std::string in_show(const std::string& owner) {
  return section("<show_sequence_interface>\n" + owner + "</show_sequence_interface>\n");
}

// Flattens the layers of all screens into one list, screen by screen, so a test can compare
// numbering across the whole sequence at once.
std::vector<int> layer_ids(const sequence& s) {
  std::vector<int> ids;
  for (const sub_sequence* part : s.sub_sequences)
    for (const layer* row : part->layers) ids.push_back(row->id);
  return ids;
}

// Comparing with a fixed text catches a change made alike in writer and reader, which a round trip
// alone would pass. The checks on the loaded show are needed as well, because text the reader does
// not understand can be kept and written back, so equal bytes do not prove that a value was read.
TEST_F(show_section_test, the_golden_show_is_written_byte_for_byte_and_survives_a_read_and_a_second_write) {
  show_interface show;
  build_golden_show(show);
  const std::string first = write(show);
  EXPECT_EQ(first, golden_show_section);

  show_interface loaded;
  // The keyframe editor restores the views of the panels open when reading.
  loaded.get_keyframe_editor().views.resize(2);
  std::istringstream in(first);
  const test::log_capture log;
  read_show_section(in, loaded);
  EXPECT_TRUE(static_cast<bool>(in));
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(write(loaded), first);

  // What the reader rebuilt, beyond the bytes.
  const sequence_interface& owner = loaded.get_sequence_interface();
  ASSERT_EQ(owner.sequences.size(), 2u);
  EXPECT_EQ(owner.sequences[0]->name, "Opening  act ");
  EXPECT_TRUE(owner.sequences[1]->is_compo);
  EXPECT_EQ(owner.get_current_sequence(), owner.sequences[0]);
  const sub_sequence* root = owner.sequences[0]->sub_sequences[0];
  ASSERT_EQ(root->layers.size(), 3u);
  EXPECT_EQ(root->layers[2]->name, "  lead-in");
  EXPECT_DOUBLE_EQ(root->layers[1]->alpha, 0.25);
  ASSERT_EQ(root->regions.size(), 2u);
  EXPECT_EQ(root->regions[1].name, " spaced ");
  EXPECT_EQ(root->regions[1].duration, timing::time(1.5e6));
  EXPECT_EQ(loaded.get_time_code_interface().decoders.size(), 2u);
  EXPECT_EQ(loaded.get_show_data().time_codes.find_time_code(2)->midi, 2);
  EXPECT_EQ(loaded.get_preview_window_manager().preview_windows[1].base_container_id, 7);
  EXPECT_EQ(loaded.get_rendering_interface().file_name, "renders/opening take.vci");
  EXPECT_EQ(loaded.get_show_data().default_clips_color[1], (clip_color{1.0, 0.5, 0.0, 1.0}));
  EXPECT_EQ(next_generate_layer_id, 8);
  EXPECT_EQ(loaded.get_time_line().search_filter, "intro  take");
  EXPECT_EQ(loaded.get_time_line().tc_id, 1);
  EXPECT_DOUBLE_EQ(loaded.get_keyframe_editor().views[1].pan_zoom_in_x, 0.25);
}

TEST_F(show_section_test, blocks_the_editor_records_do_not_know_keep_their_text_through_a_load_and_a_save) {
  std::string text = golden_show_section;
  // Inserts ahead of the first place where the anchor text occurs. The anchors are chosen so that
  // the new text lands inside a record: before the timeline record's closing tag, before the end
  // of the first of two views, and before the editor's own closing tag.
  const auto put = [&text](const std::string& before, const std::string& inserted) {
    const std::size_t at = text.find(before);
    ASSERT_NE(at, std::string::npos) << before;
    text.insert(at, inserted);
  };
  put("</time_line>\n</time_line>\n", "<future_flag>\n1\n</future_flag>\n");
  put("</key_data_iter>\n<key_data_iter>\n", "<curve_colour>\n0.5 0.5\n</curve_colour>\n");
  put("</keyframe_editor>\n", "<layout_v2>\n<a>\n1\n</a>\n</layout_v2>\n");

  show_interface loaded;
  // Views have to exist before reading, as the reader fills open ones and creates none; without
  // this the kept text of view 0 would have nowhere to go.
  loaded.get_keyframe_editor().views.resize(2);
  std::istringstream in(text);
  const test::log_capture log;
  read_show_section(in, loaded);
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(write(loaded), text);
  // Each of these unknown blocks is held by the record it stood in, which is how it returns to the
  // same place on writing.
  EXPECT_EQ(loaded.get_time_line().kept_record_text, "<future_flag>\n1\n</future_flag>\n");
  EXPECT_EQ(loaded.get_keyframe_editor().views[0].kept_text, "<curve_colour>\n0.5 0.5\n</curve_colour>\n");
}

// A token that only ends with a closing tag is the same thing to the
// timeline's reader and to the section's block scanner: a word of the record,
// or a number the record's closing tag follows.
TEST_F(show_section_test, a_token_that_ends_with_a_closing_tag_is_read_as_the_block_scanner_reads_it) {
  // The first four tokens count as words and are kept whole. In the last, reading the number stops
  // at the "<", so the tag stuck to it closes the record at once and just -1.5 is kept.
  const struct {
    const char* token;
    const char* kept;  // what the record keeps of it
  } cases[] = {
      {"></time_line>", "></time_line>\n"}, {"x</time_line>", "x</time_line>\n"},
      {"</time_line>x", "</time_line>x\n"}, {"<a</time_line>", "<a</time_line>\n"},
      {"-1.5</time_line>", "-1.5\n"},
  };
  const text_section::end_rule block = text_section::block_rule({"time_line"}, "<show_interface>", {"framerate"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    const std::string field = "<tc_id>\n1\n</tc_id>\n";
    const std::string record = "<time_line>\n" + field + c.token + "\n</time_line>\nrest\n";
    std::istringstream scanned(record);
    // The scanner starts inside the record, 11 characters in, just past the opening tag, while
    // read_time_line is given the stream at the tag and takes it itself.
    scanned.seekg(static_cast<std::streamoff>(std::string("<time_line>").size()));
    const text_section::stream_span extent = text_section::find_end(scanned, block);
    ASSERT_TRUE(extent.closed);
    // Declared ahead of the timeline, which is handed its address, and so destroyed after it.
    show_data data;
    time_line timeline;
    timeline.set_show_data(&data);
    std::istringstream in(record);
    ASSERT_TRUE(read_time_line(in, timeline));
    EXPECT_EQ(in.tellg(), extent.end) << "the reader and the scanner end the record at the same place";
    EXPECT_EQ(timeline.kept_record_text, c.kept);

    // Within a section, and in a section cut after it, the second save is the first.
    const std::string whole = "<show_interface>\n<time_line>\n<time_line>\n" + field + c.token +
                              "\n</time_line>\n</time_line>\n</show_interface>\n";
    // Stops right after the token. For the first four tokens the text thus ends within the record;
    // for the last, the tag in the token still closes the record, but the block and the section
    // stay open.
    const std::string cut = std::string("<show_interface>\n<time_line>\n<time_line>\n") + c.token;
    for (const bool is_whole : {true, false}) {
      const std::string& text = is_whole ? whole : cut;
      show_interface loaded;
      std::istringstream section(text);
      const test::log_capture log;
      read_show_section(section, loaded);
      // The first save need not equal the text read, least of all the cut one. What has to hold is
      // that it is stable: loading it and saving again changes nothing.
      const std::string first = write(loaded);
      show_interface again;
      std::istringstream second(first);
      read_show_section(second, again);
      const std::string saved_again = write(again);
      EXPECT_TRUE(saved_again == first) << (is_whole ? "whole: " : "cut: ")
                                        << test_support::first_difference(saved_again, first);
      if (is_whole) {
        EXPECT_TRUE(loaded.kept_blocks.empty()) << "the timeline block reads";
        // The kept text has to follow tc_id and stand directly before the two closing tags.
        EXPECT_NE(first.find(field + c.kept + "</time_line>\n</time_line>\n"), std::string::npos)
            << "what the record keeps of it is written back where it stood";
      }
    }
  }
}

TEST_F(show_section_test, the_timeline_record_takes_an_older_frame_rate_reports_its_speed_and_sets_its_view) {
  show_data data;
  time_line timeline;
  timeline.set_show_data(&data);
  // A speed that the record does not hold, so the later check for 2.0 can pass only if the
  // callback ran.
  double reported_speed = -1.0;
  timeline.set_update_callback([&reported_speed](const type::show_update_event& e) {
    if (const double* speed = e.get_play_speed()) reported_speed = *speed;
  });
  const std::string record =
      "<time_line>\n<search_filter>\n\n</search_filter>\n<play_speed>\n2\n</play_speed>\n<time_pos_min>\n0.2\n"
      "</time_pos_min>\n<time_pos_max>\n0.6\n</time_pos_max>\n<frame_rate>\n25000\n</frame_rate>\n"
      "<time_line_size>\n800\n300\n</time_line_size>\n</time_line>\nrest\n";
  // Set beforehand so that the empty filter in the record must overwrite something; a reader that
  // skipped empty values would leave "old" here.
  timeline.search_filter = "old";
  std::istringstream in(record);
  const test::log_capture log;
  ASSERT_TRUE(read_time_line(in, timeline));
  std::string next;
  in >> next;
  EXPECT_EQ(next, "rest");
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(timeline.search_filter, "");
  EXPECT_DOUBLE_EQ(reported_speed, 2.0);
  // The rate from the record has to reach both places that hold one, the process-wide setting and
  // the show's master clock.
  EXPECT_EQ(timing::get_frame_rate_milli(), 25000);
  EXPECT_EQ(data.master_clock.get_frame_rate(), 25000);
  EXPECT_DOUBLE_EQ(timeline.view_min, 0.2);
  EXPECT_DOUBLE_EQ(timeline.view_max, 0.6);
  EXPECT_TRUE(timeline.full_refresh);
  EXPECT_FALSE(timeline.window_size) << "a closed window keeps its size";

  std::ostringstream out;
  write_time_line(out, timeline);
  EXPECT_NE(out.str().find("<search_filter>\n\n</search_filter>\n"), std::string::npos);
  EXPECT_EQ(out.str().find("frame_rate"), std::string::npos) << "the older frame rate is never written";
  EXPECT_EQ(out.str().find("time_line_size"), std::string::npos);

  // An open window is one with a size. The same record that left a closed one alone now replaces
  // 100 by 50 with 800 by 300, and from then on the size is written.
  timeline.window_size = std::make_pair(100, 50);
  std::istringstream again(record);
  read_time_line(again, timeline);
  EXPECT_EQ(timeline.window_size, std::make_pair(800, 300));
  std::ostringstream sized;
  write_time_line(sized, timeline);
  EXPECT_NE(sized.str().find("<time_line_size>\n800\n300\n</time_line_size>\n</time_line>\n"), std::string::npos);

  // A stream that begins with another tag gives false, and the tag is still there to be read, so a
  // caller can try the next reader on it.
  std::istringstream absent("<time_code_interface>\n");
  EXPECT_FALSE(read_time_line(absent, timeline));
  absent >> next;
  EXPECT_EQ(next, "<time_code_interface>");
}

TEST_F(show_section_test, keyframe_editor_blocks_fill_the_open_views_in_order_and_lay_their_panels_out) {
  keyframe_editor editor;
  std::ostringstream empty;
  write_keyframe_editor(empty, editor);
  EXPECT_EQ(empty.str(), "<keyframe_editor>\n</keyframe_editor>\n");

  editor.views.resize(1);
  // The border and lower_view_y are inputs of the layout that do not come from the record; the
  // record gives the size, 500 by 320.
  auto panel = std::make_shared<keyframe_editor_panel>();
  panel->border = 10;
  panel->lower_view_y = 100;
  editor.views[0].panel = panel;
  const auto block = [](double in_x, double out_x, double in_y, double out_y, int grid, int sync) {
    std::ostringstream b;
    b << "<key_data_iter>\n<pan_zoom_in_x>\n" << in_x << "\n</pan_zoom_in_x>\n<pan_zoom_out_x>\n" << out_x
      << "\n</pan_zoom_out_x>\n<pan_zoom_in_y>\n" << in_y << "\n</pan_zoom_in_y>\n<pan_zoom_out_y>\n" << out_y
      << "\n</pan_zoom_out_y>\n<grid_subdivisions>\n" << grid << "\n</grid_subdivisions>\n<sync_with_timeline>\n"
      << sync << "\n</sync_with_timeline>\n<keyframe_editor_size>\n500\n320\n</keyframe_editor_size>\n"
      << "</key_data_iter>\n";
    return b.str();
  };
  // Two blocks meet one open view. The second has different numbers in each range and setting, so
  // if it were written over the first view, the checks below would show it.
  std::istringstream in("<keyframe_editor>\n" + block(0.25, 0.75, 0.0, 0.5, 8, 0) + block(0.1, 0.2, 0.3, 0.4, 3, 1) +
                        "</keyframe_editor>\n");
  const test::log_capture log;
  ASSERT_TRUE(read_keyframe_editor(in, editor));
  EXPECT_EQ(log.count(ERROR), 0);
  ASSERT_EQ(editor.views.size(), 1u) << "blocks beyond the open views are skipped";
  const keyframe_editor_view& view = editor.views[0];
  EXPECT_DOUBLE_EQ(view.pan_zoom_out_x, 0.75);
  EXPECT_EQ(view.grid_subdivisions, 8);
  EXPECT_FALSE(view.sync_with_timeline);
  EXPECT_FALSE(panel->sync_toggle);
  EXPECT_EQ(panel->width, 500);
  // 480 usable pixels show half of the time range, 210 half of the values.
  EXPECT_EQ(panel->slider_width, 480);
  EXPECT_DOUBLE_EQ(panel->slider_low, 0.25);
  // The usable width is 500 - 2 * 10 = 480. It shows 0.75 - 0.25 = 0.5 of the time range, so the
  // full bar is 480 / 0.5 = 960 wide and starts at -0.25 * 960 = -240.
  EXPECT_EQ(panel->time_bar_width, 960);
  EXPECT_EQ(panel->time_bar_x, -240);
  // Below lower_view_y, 320 - 100 - 10 = 210 is left after the border, and with half of the values
  // in view the whole curve is 210 / 0.5 = 420 high.
  EXPECT_EQ(panel->lower_view_height, 210);
  EXPECT_EQ(panel->curve_height, 420);
  EXPECT_EQ(panel->shown_grid_subdivisions, 8);
  // The surplus block is dropped, not held as unknown text; keeping it would write a second
  // key_data_iter back although one view is open.
  EXPECT_TRUE(editor.kept_record_text.empty());

  std::istringstream cut("<keyframe_editor>\n<key_data_iter>\n<pan_zoom_in_x>\n0.5\n");
  read_keyframe_editor(cut, editor);
  EXPECT_GT(log.count(ERROR), 0) << "a cut record reports its missing closing tags";
}

TEST_F(show_section_test, degenerate_keyframe_ranges_are_widened_before_the_layout_divides) {
  struct range_case {
    double in_x, out_x, in_y, out_y;
  };
  // Equal ends would make the layout divide by zero. The cases put them in the middle, at the top
  // and at the bottom of 0 to 1, so widening has to move whichever end still has room. The range
  // 0.2 to 0.25 is not empty but would stretch the curve 20 times, past the limit of ten.
  for (const range_case c : {range_case{0.5, 0.5, 0.0, 1.0}, range_case{0.0, 1.0, 0.3, 0.3},
                             range_case{0.0, 1.0, 0.2, 0.25}, range_case{1.0, 1.0, 1.0, 1.0},
                             range_case{0.0, 0.0, 0.0, 0.0}}) {
    SCOPED_TRACE(std::to_string(c.in_x) + " " + std::to_string(c.out_x) + " " + std::to_string(c.in_y) + " " +
                 std::to_string(c.out_y));
    keyframe_editor_view view;
    view.pan_zoom_in_x = c.in_x;
    view.pan_zoom_out_x = c.out_x;
    view.pan_zoom_in_y = c.in_y;
    view.pan_zoom_out_y = c.out_y;
    view.panel = std::make_shared<keyframe_editor_panel>();
    view.panel->width = 420;
    view.panel->height = 320;
    view.panel->lower_view_y = 100;
    layout_keyframe_editor_panel(view);
    const keyframe_editor_panel& p = *view.panel;
    EXPECT_LT(p.slider_low, p.slider_high);
    EXPECT_GE(p.slider_low, 0.0);
    EXPECT_LE(p.slider_high, 1.0);
    EXPECT_GT(p.curve_width, 0);
    EXPECT_GT(p.curve_height, 0);
    // The view's height is at most 320 - 100 = 220, hence 2200.
    EXPECT_LE(p.curve_height, 2200) << "at most ten times the view's height";
    EXPECT_EQ(p.shown_grid_subdivisions, 10);
    EXPECT_DOUBLE_EQ(view.pan_zoom_in_y, c.in_y) << "the stored range stays as read";
  }
}

TEST_F(show_section_test, an_older_effect_graph_block_ends_with_its_own_closing_tag) {
  fx_graph_interface holder;
  int reports = 0;
  holder.set_update_callback([&reports](const type::show_update_event&) { ++reports; });
  std::istringstream own(
      "<fx_tree_interface>\n<fx_graphs_manager>\n<fx_graphs_manager>\n<fx_graphs>\n<fx_graph_iter>\n<root>\n"
      "<graph_manager>\n<name>\nolder\n</name>\n</graph_manager>\n</root>\n</fx_graph_iter>\n</fx_graphs>\n"
      "</fx_graphs_manager>\n</fx_graphs_manager>\n</fx_tree_interface>\nnext\n");
  const test::log_capture log;
  ASSERT_TRUE(read_fx_graph_interface(own, holder));
  EXPECT_EQ(log.count(ERROR), 0);
  // The manager was dropped in SetUp, so graphs from earlier tests cannot add to the count.
  auto* graphs = singleton<graph::graph_manager>::get_instance();
  ASSERT_EQ(graphs->get_graph_count(), 1) << "the older block holds the manager's older element";
  EXPECT_EQ(graphs->get_graph_by_index(0)->get_name(), "older");
  EXPECT_EQ(reports, 1);
  std::string next;
  own >> next;
  EXPECT_EQ(next, "next");

  // The opening tag decides which closing tag is expected. Here an older opening is paired with
  // the current closing tag, which is logged as one failed check.
  std::istringstream other("<fx_tree_interface>\n</fx_graph_interface>\n");
  read_fx_graph_interface(other, holder);
  EXPECT_EQ(log.count(ERROR, "token == close_token"), 1);
  std::ostringstream out;
  write_fx_graph_interface(out, holder);
  const std::string text = out.str();
  // rfind with position 0 tests the start of the text. The block read under its older tag is
  // written under the current one.
  EXPECT_EQ(text.rfind("<fx_graph_interface>\n<graph_manager>\n<graph_manager>\n<graph_collection>\n", 0), 0u);
  EXPECT_NE(text.find("</graph_manager>\n\n</graph_manager>\n<graph_interface>\n<graph_size>\n320 320\n"
                      "</graph_size>\n\n</graph_interface>\n</fx_graph_interface>\n"),
            std::string::npos);
}

// One section text and what must hold after reading it. check receives the loaded show, the stream
// as reading left it and the log, and is run by the reader_cases test below.
struct reader_case {
  const char* name;
  std::string text;
  // Whether reading may log errors (a broken value unwinds the section).
  bool errors_expected;
  std::function<void(show_interface&, std::istream&, const test::log_capture&)> check;
};

// The first component of each triple is its number from 1, so a check can tell which triple ended
// up in which slot. A triple holds three values; the fourth of a clip_color comes from the reader
// as 1.0.
std::string colour_table(int count) {
  std::string text = "<default_clips_color>\n" + std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) text += std::to_string(i + 1) + " 0.25 0.125 ";
  return text + "\n</default_clips_color>\n";
}

// Where a case adds si_layer_height 20 after the text under test, that setting is a probe: reading
// it back as 20 shows that the reader found its place again.
std::vector<reader_case> reader_cases() {
  return {
      {"two frame rates: the later one wins",
       section("<framerate>\n30000\n</framerate>\n<framerate>\n25000\n</framerate>\n"), false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         EXPECT_EQ(show.get_show_data().master_clock.get_frame_rate(), 25000);
         EXPECT_EQ(timing::get_frame_rate_milli(), 25000);
       }},
      {"a word as frame rate applies 29970, is kept as its text and the settings after it read",
       section("<framerate>\nfast\n</framerate>\n<si_layer_height>\n20</si_layer_height>\n"), true,
       [](show_interface& show, std::istream& in, const test::log_capture& log) {
         EXPECT_EQ(show.get_show_data().master_clock.get_frame_rate(), 29970);
         // The failed number conversion set the stream's fail state; it has to be cleared, or the
         // settings after it could not be read.
         EXPECT_FALSE(in.fail());
         EXPECT_EQ(show.get_show_data().si_layer_height, 20);
         EXPECT_EQ(log.count(ERROR, "the block <framerate> on line 2 could not be read (a value that cannot be "
                                    "read on line 3)"),
                   1);
         EXPECT_EQ(log.count(ERROR, "</show_interface>"), 0);
         std::ostringstream out;
         write_show_section(out, show);
         // The word goes back where the frame rate stands, in place of the 29970 applied, so
         // saving does not replace a value the reader could not take.
         EXPECT_EQ(out.str().rfind("<show_interface>\n<framerate>\nfast\n</framerate>\n<network_sync", 0), 0u);
       }},
      {"a time given in frames",
       section("<sequence_show_time>\n<time>\n<time_frame> 60 </time_frame>\n</time>\n</sequence_show_time>\n"), false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         // The rate is set to 30000, in thousandths of a frame per second, before each case: 60
         // frames at 30 per second are 2 seconds, or 2000000 microseconds.
         EXPECT_EQ(show.get_show_data().sequence_show_time, timing::time(2000000.0));
       }},
      {"a colour table of 30 sets 22 colours and consumes every triple",
       section(colour_table(30) + "<si_layer_height>\n20</si_layer_height>\n"), false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         const auto& colours = show.get_show_data().default_clips_color;
         // With 30 triples and 22 slots, slot 0 gets 1 and slot 21 gets 22, and the last eight
         // triples are read and dropped. Left in the stream, they would stand before the next
         // setting.
         for (std::size_t i = 0; i < colours.size(); ++i)
           EXPECT_EQ(colours[i], (clip_color{double(i + 1), 0.25, 0.125, 1.0})) << i;
         EXPECT_EQ(show.get_show_data().si_layer_height, 20);
       }},
      {"a colour table of 3 changes the first three colours only", section(colour_table(3)), false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         const auto& colours = show.get_show_data().default_clips_color;
         EXPECT_EQ(colours[2], (clip_color{3.0, 0.25, 0.125, 1.0}));
         // Slot 3 is the first beyond the count and keeps its default.
         EXPECT_EQ(colours[3], get_default_clip_colors()[3]);
       }},
      {"a colour table whose count is far beyond its values stops at the first value missing and is kept",
       section("<default_clips_color>\n2147483647\n0.5 0.5 0.5\n</default_clips_color>\n"), true,
       [](show_interface& show, std::istream& in, const test::log_capture&) {
         // The triple that is there is applied even though the block as a whole fails; its text is
         // then kept as read, huge count included.
         EXPECT_EQ(show.get_show_data().default_clips_color[0], (clip_color{0.5, 0.5, 0.5, 1.0}));
         EXPECT_FALSE(in.fail());
         ASSERT_EQ(show.kept_blocks.size(), 1u);
         EXPECT_EQ(show.kept_blocks[0].text, "<default_clips_color>\n2147483647\n0.5 0.5 0.5\n</default_clips_color>");
       }},
      {"a setting inside an unknown block is read",
       section("<panel_layout>\n<si_layer_height>\n20</si_layer_height>\n</panel_layout>\n"), false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         // Unknown block tags do not hide what is in them: the reader goes through them and still
         // finds settings it knows.
         EXPECT_EQ(show.get_show_data().si_layer_height, 20);
       }},
      {"empty sequence and layer names read as their defaults",
       in_show(owner_record(4, {sequence_record(4, "", screen_item(-1, sub_sequence_record(9, layer_item("", 1))), 1)})),
       false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         // The two defaults differ by one character, an underscore for sequences and a space for
         // layers.
         const sequence& s = *show.get_sequence_interface().sequences.at(0);
         EXPECT_EQ(s.name, "no_name");
         EXPECT_EQ(s.sub_sequences.at(0)->layers.at(0)->name, "no name");
         EXPECT_EQ(s.resolutions.at(-1), (std::pair<int, int>{1920, 1080}));
       }},
      {"a repeated layer id takes a new id and the counter ends above every id",
       in_show(owner_record(
           4, {sequence_record(4, "S", screen_item(-1, sub_sequence_record(9, layer_item("a", 5) + layer_item("b", 5))),
                               1)},
           true, "<next_generate_layer_id>\n2\n</next_generate_layer_id>\n")),
       false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         // The first layer with id 5 keeps it and the second gets another. The saved counter, 2,
         // lies below both ids, so it has to be raised; otherwise layers added later would sooner
         // or later get an id in use.
         const std::vector<int> ids = layer_ids(*show.get_sequence_interface().sequences.at(0));
         ASSERT_EQ(ids.size(), 2u);
         EXPECT_EQ(ids[0], 5);
         EXPECT_NE(ids[1], 5);
         EXPECT_GT(next_generate_layer_id, std::max(ids[0], ids[1]));
       }},
      {"without the id marker every id is numbered again from 0",
       in_show(owner_record(
           7,
           {sequence_record(7, "A", screen_item(-1, sub_sequence_record(30, layer_item("a", 40) + layer_item("b", 41))), 1),
            sequence_record(8, "B", screen_item(-1, sub_sequence_record(31, layer_item("c", 42))), 1)},
           false)),
       false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         const auto& sequences = show.get_sequence_interface().sequences;
         ASSERT_EQ(sequences.size(), 2u);
         // Each kind of id is numbered by itself in reading order: sequences 7 and 8 become 0 and
         // 1, screens 30 and 31 likewise, and layers 40, 41 and 42 become 0, 1 and 2 across both
         // sequences. The counters checked end one above the last id given.
         EXPECT_EQ(sequences[0]->id, 0);
         EXPECT_EQ(sequences[1]->id, 1);
         EXPECT_EQ(sequences[0]->sub_sequences[0]->id, 0);
         EXPECT_EQ(sequences[1]->sub_sequences[0]->id, 1);
         EXPECT_EQ(layer_ids(*sequences[0]), (std::vector<int>{0, 1}));
         EXPECT_EQ(layer_ids(*sequences[1]), (std::vector<int>{2}));
         EXPECT_EQ(show.get_sequence_interface().next_generate_sequence_id, 2);
         EXPECT_EQ(next_generate_layer_id, 3);
       }},
      {"a current sequence id naming nothing makes the first one current",
       in_show(owner_record(99, {sequence_record(4, "A", "", 0), sequence_record(6, "B", "", 0)})), true,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         // 99 matches neither 4 nor 6, so the first sequence in the list takes over, and its id is
         // stored in place of 99.
         EXPECT_EQ(show.get_sequence_interface().current_sequence_id, 4);
       }},
      {"a preview block opened as canvas and closed as show_pwm",
       section("<canvas>\n<pwm>\n<pwm_data_iter>\n<view_zoom>\n2\n</view_zoom>\n</pwm_data_iter>\n</pwm>\n</show_pwm>\n"
               "<si_layer_height>\n20</si_layer_height>\n"),
       false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         const auto& windows = show.get_preview_window_manager().preview_windows;
         ASSERT_EQ(windows.size(), 1u);
         EXPECT_EQ(windows[0].zoom, 2.0);
         EXPECT_EQ(show.get_show_data().si_layer_height, 20);
       }},
      {"an output video format of 0 is stored as 2",
       section("<show_rendering_interface>\n<rendering_interface>\n<output_video_format>\n0\n</output_video_format>\n"
               "<file_name>\n\n</file_name>\n</rendering_interface>\n</show_rendering_interface>\n"),
       false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         EXPECT_EQ(show.get_rendering_interface().output_video_format, 2);
         EXPECT_EQ(show.get_rendering_interface().file_name, "");
       }},
      {"a second time-code input with the same id is refused",
       section("<time_code_interface>\n<time_code_interface_v2>\n<time_code_list>\n"
               "<time_code_iter>\n<name>\nA\n</name>\n<id>\n4\n</id>\n</time_code_iter>\n"
               "<time_code_iter>\n<name>\nB\n</name>\n<id>\n4\n</id>\n</time_code_iter>\n"
               "<time_code_iter>\n<id>\n-1\n</id>\n</time_code_iter>\n"
               "</time_code_list>\n</time_code_interface_v2>\n</time_code_interface>\n"),
       false,
       [](show_interface& show, std::istream&, const test::log_capture& log) {
         const time_code_list& list = show.get_show_data().time_codes;
         ASSERT_EQ(list.time_codes.size(), 1u);
         EXPECT_EQ(list.find_time_code(4)->name, "A");
         // One warning for B, whose id 4 is taken, and one for the input with id -1. Refused
         // inputs get no decoder either, which leaves one of each.
         EXPECT_EQ(log.count(WARNING, "Time Code Data Load : failed to load time code parameters"), 2);
         EXPECT_EQ(show.get_time_code_interface().decoders.size(), 1u);
       }},
      {"an empty time-code list leaves one default input, selected",
       section("<time_code_interface>\n<time_code_interface_v2>\n<time_code_list>\n</time_code_list>\n"
               "</time_code_interface_v2>\n</time_code_interface>\n"),
       false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         const time_code_list& list = show.get_show_data().time_codes;
         ASSERT_EQ(list.time_codes.size(), 1u);
         // The id is not fixed here; name, selection and decoder all have to agree with whichever
         // one was given.
         const time_code_parameters& input = *list.time_codes.begin()->second;
         EXPECT_EQ(input.name, "Time Code " + std::to_string(input.id));
         EXPECT_EQ(show.get_time_code_interface().selected_id, input.id);
         EXPECT_EQ(show.get_time_code_interface().decoders.count(input.id), 1u);
       }},
      {"the older single time-code record",
       section("<time_code_interface>\n<time_code_interface>\n<fps>\n25000\n</fps>\n<audio_channel>\n3\n"
               "</audio_channel>\n</time_code_interface>\n</time_code_interface>\n"),
       false,
       [](show_interface& show, std::istream&, const test::log_capture&) {
         const time_code_list& list = show.get_show_data().time_codes;
         ASSERT_EQ(list.time_codes.size(), 1u);
         EXPECT_EQ(list.time_codes.begin()->second->fps, 25000);
         EXPECT_EQ(list.time_codes.begin()->second->channel, 3);
       }},
  };
}

TEST_F(show_section_test, reader_cases) {
  for (const reader_case& c : reader_cases()) {
    SCOPED_TRACE(c.name);
    // The rate outlives a case, and some cases leave 25000 or 29970 behind. The case with a time
    // in frames needs 30000, so it is set anew each time.
    timing::set_frame_rate_milli(30000);
    show_interface show;
    std::istringstream in(c.text);
    const test::log_capture log;
    read_show_section(in, show);
    // errors_expected lifts this check and no more; a case that wants a certain error counts it in
    // its own check.
    if (!c.errors_expected) {
      EXPECT_EQ(log.count(ERROR), 0);
    }
    c.check(show, in, log);
  }
}

TEST_F(show_section_test, a_sequence_record_alone_repairs_its_layer_ids_from_the_layer_counter) {
  show_interface show;
  sequence& s = *show.get_sequence_interface().sequences.at(0);
  // Set below the ids in the record, to show that new ids start above those read: the highest is
  // 5, so the repeated 5 becomes 6, the -1 becomes 7, and the counter ends at 8.
  next_generate_layer_id = 3;
  std::istringstream in(sequence_record(
      4, "S", screen_item(-1, sub_sequence_record(9, layer_item("a", 5) + layer_item("b", 5) + layer_item("c", -1))), 1));
  read_sequence(in, s);
  EXPECT_EQ(layer_ids(s), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(next_generate_layer_id, 8);
}

// A closing tag out of place in a sequence, in its own fields or in a
// screen's layer within it, is the sequence's one warning, and what follows
// still reads; so is a text that ends inside it.
TEST_F(show_section_test, a_closing_tag_out_of_place_is_one_warning_naming_the_sequence) {
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    bool whole_interface;  // read as the sequences record, else as a sequence record alone
    std::string loaded;
  };
  // Changes the first match. The text to replace has to occur, as std::string::replace throws when
  // find returns npos.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string two_layers =
      sequence_record(4, "S", screen_item(-1, sub_sequence_record(9, layer_item("a", 5) + layer_item("b", 6))), 1);
  // A warning names the sequence as far as it has been read. In the first row the wrong tag comes
  // after the id and before the name, so the new id 4 stands beside the name the show gave. In the
  // last row the screen is incomplete, so its layers are not taken and the show's own Root stays.
  const row rows[] = {
      {"the sequence's own field", replaced(two_layers, "</ssd_id>", "</ssd_idd>"),
       "sequence \"Sequence 1\" (id 4): the saved record has \"</ssd_idd>\" where </ssd_id> belongs", false, "4 S a b"},
      {"a layer of one of its screens", replaced(two_layers, "\n</name>\n<id>\n5", "\n</nam>\n<id>\n5"),
       "sequence \"S\" (id 4): the saved record has \"</nam>\" where </name> belongs", false, "4 S a b"},
      {"a layer of a sequence of the sequences record",
       owner_record(4, {replaced(two_layers, "\n</name>\n<id>\n6", "\n</nam>\n<id>\n6")}),
       "sequence \"S\" (id 4): the saved record has \"</nam>\" where </name> belongs", true, "4 S a b"},
      {"a sequence whose text ends inside a layer", two_layers.substr(0, two_layers.find("<id>\n6")),
       "sequence \"S\" (id 4): the saved record ends before </ssd>", false, "4 S Root"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    show_interface show;
    sequence_interface& owner = show.get_sequence_interface();
    const test::log_capture log;
    // Nothing may follow the cut text, because a probe added there would be read as the next tag
    // and hide the end of the text.
    const bool cut_short = r.warning.find("ends before") != std::string::npos;
    std::istringstream in(cut_short ? r.text : r.text + "<after>");
    if (r.whole_interface) read_sequence_interface(in, owner);
    else read_sequence(in, *owner.sequences.at(0));
    const sequence& s = *owner.sequences.at(0);
    std::string loaded = std::to_string(s.id) + " " + s.name;
    for (const sub_sequence* part : s.sub_sequences)
      for (const layer* row : part->layers) loaded += " " + row->name;
    EXPECT_EQ(loaded, r.loaded);
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The count above looks for the exact warning; this one makes sure that it is alone, so one
    // wrong tag does not set off a row of messages.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    if (cut_short) continue;
    // Even past a wrong tag, reading goes on to the end of the record and no further.
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "<after>");
  }
}

TEST_F(show_section_test, a_missing_section_leaves_the_show_and_the_stream_as_they_were) {
  show_interface show;
  show.get_show_data().si_layer_height = 33;
  const std::string before = write(show);
  std::istringstream in("<scene_graph>\n<si_layer_height>\n20</si_layer_height>\n");
  read_show_section(in, show);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<scene_graph>");
  EXPECT_EQ(write(show), before);
}

TEST_F(show_section_test, two_sequences_read_into_a_show_of_three_leave_two_updated) {
  show_interface show;
  sequence_interface& owner = show.get_sequence_interface();
  owner.add_sequence();
  owner.add_sequence();
  ASSERT_EQ(owner.sequences.size(), 3u);
  // The address is remembered to show that the first sequence is updated in place and not rebuilt,
  // so a pointer to it stays good across the load. The third sequence has no record and is
  // removed.
  const sequence* kept = owner.sequences[0];
  std::istringstream in(in_show(owner_record(11, {sequence_record(10, "A", "", 0), sequence_record(11, "B", "", 0)})));
  read_show_section(in, show);
  ASSERT_EQ(owner.sequences.size(), 2u);
  EXPECT_EQ(owner.sequences[0], kept);
  EXPECT_EQ(owner.sequences[0]->name, "A");
  EXPECT_EQ(owner.sequences[1]->name, "B");
  EXPECT_EQ(owner.current_sequence_id, 11);
}

TEST_F(show_section_test, an_older_show_loads_its_layers_and_regions_into_the_first_screen_with_fresh_ids) {
  // Both layers carry id 1 and both regions below carry id 9, so the loader cannot keep the ids as
  // they stand.
  const std::string older_layers = "<layer_interface>\n<layer_interface>\n<layer_list>\n<layer_list_iter>\n" +
                                   layer_record("old one", 1) + "</layer_list_iter>\n<layer_list_iter>\n" +
                                   layer_record("old two", 1) +
                                   "</layer_list_iter>\n</layer_list>\n</layer_interface>\n</layer_interface>\n";
  const std::string older_regions =
      "<time_line>\n<time_line>\n<region_list>\n<region_list_iter>\n<time_region>\n<name>\nlate\n</name>\n<id>\n9\n"
      "</id>\n<start>\n<time>\n<usec> 8000000 </usec>\n</time>\n</start>\n</time_region>\n</region_list_iter>\n"
      "<region_list_iter>\n<time_region>\n<name>\nearly\n</name>\n<id>\n9\n</id>\n<start>\n<time>\n<usec> 1000000 "
      "</usec>\n</time>\n</start>\n</time_region>\n</region_list_iter>\n</region_list>\n</time_line>\n</time_line>\n";
  show_interface show;
  // The older layers are first given ids from the counter, the last one made
  // the screen's current layer, then renumbered.
  next_generate_layer_id = 5;
  std::istringstream in(section(older_regions + older_layers) + "<next_section>\n");
  read_show_section(in, show);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<next_section>");

  const sequence& s = *show.get_sequence_interface().get_current_sequence();
  const sub_sequence& root = *s.find_sub_sequence_by_screen(-1);
  ASSERT_EQ(root.layers.size(), 3u);
  EXPECT_EQ(root.layers[1]->name, "old one");
  EXPECT_EQ(root.layers[2]->name, "old two");
  // Renumbered in list order from 0; the current layer follows its layer.
  EXPECT_EQ(layer_ids(s), (std::vector<int>{0, 1, 2}));
  ASSERT_NE(root.get_current_layer(), nullptr);
  EXPECT_EQ(root.get_current_layer()->name, "old two");
  EXPECT_EQ(s.id, 0);
  ASSERT_EQ(root.regions.size(), 2u);
  // Sorted by start: 1000000 comes before 8000000, against the order in the text.
  EXPECT_EQ(root.regions[0].name, "early");
  EXPECT_NE(root.regions[0].id, root.regions[1].id);
  // The regions moved to the screen; a second load does not add them again.
  EXPECT_EQ(show.get_time_line().kept_record_text.find("<region_list>"), std::string::npos);
}

// A section cut short after an older region list: the load that meets the
// list converts it, and what it writes holds the region in the current form
// only, so that the next load converts nothing again.
TEST_F(show_section_test, an_older_region_list_in_a_cut_section_is_converted_by_the_load_that_meets_it) {
  // Ends right after the list: the record, the block and the section all lack their closing tags,
  // and conversion must not wait for them.
  const std::string cut =
      "<show_interface>\n<time_line>\n<time_line>\n<region_list>\n<region_list_iter>\n<time_region>\n<name>\nlate\n"
      "</name>\n<id>\n9\n</id>\n</time_region>\n</region_list_iter>\n</region_list>\n";
  show_interface show;
  std::istringstream in(cut);
  read_show_section(in, show);
  const sub_sequence& root = *show.get_sequence_interface().get_current_sequence()->find_sub_sequence_by_screen(-1);
  ASSERT_EQ(root.regions.size(), 1u);
  EXPECT_EQ(root.regions[0].name, "late");
  const std::string first = write(show);
  EXPECT_EQ(show.get_time_line().kept_record_text.find("<region_list>"), std::string::npos) << "no older list is kept";
  const std::size_t region = first.find("<name>\nlate\n</name>");
  ASSERT_NE(region, std::string::npos);
  EXPECT_EQ(first.find("<name>\nlate\n</name>", region + 1), std::string::npos) << "the region is written once";
  show_interface again;
  std::istringstream back(first);
  read_show_section(back, again);
  EXPECT_EQ(again.get_sequence_interface().get_current_sequence()->find_sub_sequence_by_screen(-1)->regions.size(), 1u);
  EXPECT_TRUE(write(again) == first) << "the second save is the first";
}

// Every region gets id 9, so the converter meets clashes within a list and between lists. Starts
// are in microseconds: 8e6 is 8 seconds.
std::string older_region_list(const std::vector<std::pair<std::string, double>>& regions) {
  std::string text = "<region_list>\n";
  for (const auto& [name, start] : regions)
    text += "<region_list_iter>\n<time_region>\n<name>\n" + name + "\n</name>\n<id>\n9\n</id>\n<start>\n<time>\n<usec> " +
            std::to_string(start) + " </usec>\n</time>\n</start>\n</time_region>\n</region_list_iter>\n";
  return text + "</region_list>\n";
}

// Every older region list a timeline block holds moves to the first screen,
// in the record the timeline writes and in an older block without one; the
// save holds each region once, so the next load converts nothing again.
TEST_F(show_section_test, every_older_region_list_of_a_timeline_block_is_converted_once) {
  const std::string first_list = older_region_list({{"late", 8e6}, {"early", 1e6}});
  const std::string second_list = older_region_list({{"middle", 4e6}});
  const std::string setting = "<search_filter>\nkept\n</search_filter>\n";
  struct block_case {
    const char* where;
    std::string block;
    int errors;  // a block without the record fails the check of its closing tag
  };
  // The nested case cuts the first list before its closing tag, puts the second list there and
  // then closes the first. Both lists must still be found, and the inner one once.
  const std::vector<block_case> blocks = {
      {"in the timeline's record",
       "<time_line>\n<time_line>\n" + first_list + setting + second_list + "</time_line>\n</time_line>\n", 0},
      {"side by side in the record",
       "<time_line>\n<time_line>\n" + first_list + second_list + "</time_line>\n</time_line>\n", 0},
      {"in an older block without a record", "<time_line>\n" + setting + first_list + second_list + "</time_line>\n", 1},
      // Scanned token by token, such a block also names the inner list.
      {"one inside the other in an older block",
       "<time_line>\n" + setting + first_list.substr(0, first_list.rfind("</region_list>")) + second_list +
           "</region_list>\n</time_line>\n",
       1},
  };
  for (const auto& [where, block, errors] : blocks) {
    SCOPED_TRACE(where);
    show_interface show;
    std::istringstream in(section(block) + "<next_section>\n");
    const test::log_capture log;
    read_show_section(in, show);
    EXPECT_EQ(log.count(ERROR), errors);
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<next_section>");
    const auto names = [](show_interface& s) {
      std::vector<std::string> found;
      for (const time_region& r : s.get_sequence_interface().get_current_sequence()->find_sub_sequence_by_screen(-1)->regions)
        found.push_back(r.name);
      return found;
    };
    // The lists give late, early, middle; the starts 1e6, 4e6 and 8e6 decide the order.
    EXPECT_EQ(names(show), (std::vector<std::string>{"early", "middle", "late"}));
    const std::string saved = write(show);
    for (const char* name : {"early", "middle", "late"}) {
      const std::string record = std::string("<name>\n") + name + "\n</name>";
      const std::size_t at = saved.find(record);
      EXPECT_NE(at, std::string::npos) << name << " is written";
      if (at != std::string::npos)
        EXPECT_EQ(saved.find(record, at + 1), std::string::npos) << name << " is written once";
    }
    show_interface again;
    std::istringstream back(saved);
    read_show_section(back, again);
    EXPECT_EQ(names(again), (std::vector<std::string>{"early", "middle", "late"}));
    EXPECT_EQ(write(again), saved) << "the second save is the first";
  }
}

std::string older_layer_list(const std::vector<std::string>& names) {
  std::string text = "<layer_list>\n";
  for (const std::string& name : names) text += "<layer_list_iter>\n" + layer_record(name, 1) + "</layer_list_iter>\n";
  return text + "</layer_list>\n";
}

// Every older layer list a layer block holds moves to the first screen, in
// the section's order, whether one block holds them side by side or each
// its own; the save holds each layer once, so the next load converts
// nothing again.
TEST_F(show_section_test, every_older_layer_list_of_a_layer_block_is_converted_once) {
  const std::string first_list = older_layer_list({"a", "b"});
  const std::string second_list = older_layer_list({"c"});
  const auto block = [](const std::string& lists) {
    return "<layer_interface>\n<layer_interface>\n" + lists + "</layer_interface>\n</layer_interface>\n";
  };
  const struct {
    const char* where;
    std::string blocks;
  } cases[] = {
      {"side by side in one block", block(first_list + second_list)},
      {"with a setting between them", block(first_list + "<layer_height>\n20\n</layer_height>\n" + second_list)},
      {"each in a block of its own", block(first_list) + block(second_list)},
      // Scanned token by token, the block also names the inner list.
      {"one inside the other",
       block(first_list.substr(0, first_list.rfind("</layer_list>")) + second_list + "</layer_list>\n")},
  };
  const std::vector<std::string> converted = {"a", "b", "c"};
  const auto names = [](show_interface& s) {
    std::vector<std::string> found;
    for (const layer* row : s.get_sequence_interface().get_current_sequence()->find_sub_sequence_by_screen(-1)->layers)
      found.push_back(row->name);
    // Leaves out the first layer, which is the screen's own. The test for an empty list keeps
    // begin() + 1 from going past the end.
    return std::vector<std::string>(found.begin() + (found.empty() ? 0 : 1), found.end());
  };
  for (const auto& [where, blocks] : cases) {
    SCOPED_TRACE(where);
    show_interface show;
    std::istringstream in(section(blocks) + "<next_section>\n");
    const test::log_capture log;
    read_show_section(in, show);
    EXPECT_EQ(log.count(ERROR), 0);
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<next_section>");
    EXPECT_EQ(names(show), converted) << "after the screen's own layer, each older layer once, in order";
    const sub_sequence& root = *show.get_sequence_interface().get_current_sequence()->find_sub_sequence_by_screen(-1);
    // The screen's own layer has 0 and the three converted ones follow in list order.
    EXPECT_EQ(layer_ids(*show.get_sequence_interface().get_current_sequence()), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_NE(root.get_current_layer(), nullptr);
    EXPECT_EQ(root.get_current_layer()->name, "c") << "the last layer converted is the current one";
    const std::string saved = write(show);
    for (const std::string& name : converted) {
      const std::string record = "<name>\n" + name + "\n</name>";
      const std::size_t at = saved.find(record);
      EXPECT_NE(at, std::string::npos) << name << " is written";
      if (at != std::string::npos)
        EXPECT_EQ(saved.find(record, at + 1), std::string::npos) << name << " is written once";
    }
    show_interface again;
    std::istringstream back(saved);
    read_show_section(back, again);
    EXPECT_EQ(names(again), converted);
    EXPECT_EQ(write(again), saved) << "the second save is the first";
  }
}

// Numbers without a decimal form and names with line breaks are the two kinds of value that could
// spoil the text for a reader. The ordinary setting si_layer_height 25 shows that the rest still
// reads.
TEST_F(show_section_test, values_no_reader_could_take_back_are_written_so_that_the_text_still_reads) {
  show_interface show;
  sub_sequence* root = show.get_sequence_interface().sequences[0]->sub_sequences[0];
  root->layers[0]->alpha = std::numeric_limits<double>::quiet_NaN();
  show.get_sequence_interface().cft = std::numeric_limits<double>::infinity();
  show.get_show_data().master_clock.set_network_sync_max_frame_offset(-std::numeric_limits<double>::infinity());
  show.get_preview_window_manager().add_window();
  show.get_preview_window_manager().preview_windows[0].zoom = std::numeric_limits<double>::quiet_NaN();
  show.get_preview_window_manager().preview_windows[0].width = std::numeric_limits<double>::infinity();
  // Names holding line breaks stay on their line, and read back whole.
  show.get_sequence_interface().sequences[0]->name = "two\nlines\r";
  root->layers[0]->name = "a\nb";
  show.get_rendering_interface().file_name = "out\r\nput.vci";
  show.get_show_data().si_layer_height = 25;

  const std::string text = write(show);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  // A name is read as one line, so a raw break would cut it short. The breaks are written as
  // numeric character references, 10 and 13, and turned back on reading.
  EXPECT_NE(text.find("<ssd_name>\ntwo&#10;lines&#13;\n</ssd_name>\n"), std::string::npos);
  EXPECT_NE(text.find("<file_name>\nout&#13;&#10;put.vci\n</file_name>\n"), std::string::npos);

  show_interface loaded;
  std::istringstream in(text);
  const test::log_capture log;
  read_show_section(in, loaded);
  EXPECT_TRUE(static_cast<bool>(in));
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(loaded.get_show_data().si_layer_height, 25);
  // An alpha of NaN is not brought back; the text holds a number the reader accepts, and the
  // result is 0.
  EXPECT_EQ(loaded.get_sequence_interface().sequences[0]->sub_sequences[0]->layers[0]->alpha, 0.0);
  EXPECT_EQ(loaded.get_sequence_interface().sequences[0]->sub_sequences[0]->layers[0]->name, "a\nb");
  EXPECT_EQ(loaded.get_sequence_interface().sequences[0]->name, "two\nlines\r");
  EXPECT_EQ(loaded.get_rendering_interface().file_name, "out\r\nput.vci");
}

TEST_F(show_section_test, id_counters_at_the_ends_of_the_range_are_repaired_after_reading) {
  show_interface show;
  // The saved counters are the smallest and the largest int. Counting on from 2147483647 would
  // overflow, so these values are not taken as they stand but worked out again from the ids in
  // use.
  const std::string counters = "<next_generate_sub_sequence_id> -2147483648 </next_generate_sub_sequence_id>\n"
                               "<next_generate_layer_id>\n2147483647\n</next_generate_layer_id>\n"
                               "<next_generate_container_id>\n2147483647\n</next_generate_container_id>\n";
  std::istringstream in(in_show(owner_record(
      4, {sequence_record(4, "S", screen_item(-1, sub_sequence_record(9, layer_item("a", 5) + layer_item("b", 12))), 1)},
      true, counters + "<next_generate_sequence_id> 2147483647 </next_generate_sequence_id>\n")));
  read_show_section(in, show);
  // One above the highest id in the record: screen 9 gives 10, layers 5 and 12 give 13, and
  // sequence 4 gives 5.
  EXPECT_EQ(next_generate_sub_sequence_id, 10);
  EXPECT_EQ(next_generate_layer_id, 13);
  // The record read here names no clip ids, so the test checks bounds only: positive, and below
  // INT_MAX so that one more id can be given.
  EXPECT_GT(next_generate_container_id, 0);
  EXPECT_LT(next_generate_container_id, INT_MAX);
  EXPECT_EQ(show.get_sequence_interface().next_generate_sequence_id, 5);
  sub_sequence* root = show.get_sequence_interface().sequences[0]->sub_sequences[0];
  // The repaired counter is also the one used: the next layer gets 13 and does not clash with a
  // loaded one.
  EXPECT_EQ(root->add_layer(false)->id, 13);
}

// A sequence item that holds nothing leaves the show's sequence as it was,
// clips included: the clip counter ends above their ids too, so that the
// next load, which reads those clips, gives the same counter.
TEST_F(show_section_test, an_empty_sequence_item_leaves_the_clip_counter_above_the_clips_the_sequence_keeps) {
  show_interface fresh;
  std::string text = write(fresh);
  const std::size_t item = text.find("<ssd_list_iter>\n");
  ASSERT_NE(item, std::string::npos);
  // The added tag closes the first item at once, so the item is empty and the sequence record that
  // was in it stands after it.
  text.insert(item + std::string("<ssd_list_iter>").size(), " </ssd_list_iter>");
  show_interface show;
  std::istringstream in(text);
  read_show_section(in, show);
  for (const sub_sequence* part : show.get_sequence_interface().sequences.at(0)->sub_sequences)
    for (const layer* row : part->layers)
      for (const auto& clip : row->containers) EXPECT_GT(next_generate_container_id, clip->id);
  const std::string first = write(show);
  show_interface again;
  std::istringstream back(first);
  read_show_section(back, again);
  const std::string second = write(again);
  EXPECT_TRUE(second == first) << test_support::first_difference(second, first);
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

TEST_F(show_section_test, older_sequence_screen_and_layer_records_still_read) {
  show_interface show;
  // A layer in an older form: no name, clips in a keyframe_list, and the layer's values in
  // container_state. That block holds both 0.5 and 0.9, and the alpha check below expects 0.5.
  const std::string older_layer =
      "<layer>\n<id>\n8\n</id>\n<keyframe_list_size> 2 </keyframe_list_size>\n<keyframe_list>\n"
      "<keyframe_list_iter>\n<lc_v4>\n<na>\none\n</na>\n</lc_v4>\n</keyframe_list_iter>\n"
      "<keyframe_list_iter>\n<lc_v4>\n<ti> 3 </ti> <na>\ntwo\n</na>\n</lc_v4>\n</keyframe_list_iter>\n</keyframe_list>\n"
      "<container_state>\n<mm>\n1\n</mm>\n<la>\n0.5\n</la>\n<alpha>\n0.9\n</alpha>\n</container_state>\n</layer>\n";
  const std::string text = in_show(
      "<sequence_interface>\n<sequence_list>\n<sequence_list_iter>\n<sequence>\n<sequence_name>\nold root\n"
      "</sequence_name>\n<sequence_layer_list>\n<sequence_layer_list_iter>\n" +
      older_layer +
      "</sequence_layer_list_iter>\n</sequence_layer_list>\n</sequence>\n</sequence_list_iter>\n</sequence_list>\n"
      "</new_id_generation_v2>\n</sequence_interface>\n");
  std::istringstream in(text);
  const test::log_capture log;
  read_show_section(in, show);
  EXPECT_EQ(log.count(ERROR), 0);
  const auto& sequences = show.get_sequence_interface().sequences;
  ASSERT_EQ(sequences.size(), 1u);
  EXPECT_EQ(sequences[0]->name, "old root");
  const sub_sequence& root = *sequences[0]->sub_sequences.at(0);
  ASSERT_EQ(root.layers.size(), 2u);
  // The first layer stays and takes the screen's name; the older list starts after it.
  EXPECT_EQ(root.layers[0]->name, "old root");
  EXPECT_DOUBLE_EQ(root.layers[1]->alpha, 0.5);
  ASSERT_EQ(root.layers[1]->containers.size(), 2u);
  EXPECT_EQ(root.layers[1]->containers[0]->name, "one");
  EXPECT_EQ(root.layers[1]->containers[1]->name, "two");
  // The record gives this start as 3 frames; held as a time and asked for in frames again, it must
  // still be 3.
  EXPECT_EQ(root.layers[1]->containers[1]->start.to_frames(), 3);

  // The older screen size tags of a screen item.
  sequence& s = *sequences[0];
  // The older width and height tags stand between the screen number and the screen's record; an
  // item without any size gets 1920 by 1080 instead.
  std::istringstream screen(sequence_record(
      s.id, "S", screen_item(-1, "<seq_width> 640 </seq_width>\n<seq_height> 480 </seq_height>\n" +
                                     sub_sequence_record(root.id, layer_item("m", 1))),
      1));
  read_sequence(screen, s);
  EXPECT_EQ(s.resolutions.at(-1), (std::pair<int, int>{640, 480}));
  EXPECT_EQ(s.duration, show.get_show_data().max_show_time);
}

TEST_F(show_section_test, a_preview_record_replaces_the_windows_and_an_older_one_updates_the_first) {
  show_interface show;
  preview_window_manager& manager = show.get_preview_window_manager();
  manager.add_window();
  std::istringstream three("<pwm>\n<pwm_data_iter>\n</pwm_data_iter>\n<pwm_data_iter>\n</pwm_data_iter>\n"
                           "<pwm_data_iter>\n<preview_mode>\n2\n</preview_mode>\n</pwm_data_iter>\n</pwm>\n");
  read_preview_windows(three, manager);
  ASSERT_EQ(manager.preview_windows.size(), 3u);
  EXPECT_EQ(manager.preview_windows[2].preview_mode, 2);
  // A canvas record describes one window, so it changes the first and leaves the number of windows
  // at three.
  std::istringstream older("<canvas>\n<view_zoom>\n3\n</view_zoom>\n</canvas>\n");
  read_preview_windows(older, manager);
  ASSERT_EQ(manager.preview_windows.size(), 3u);
  EXPECT_EQ(manager.preview_windows[0].zoom, 3.0);
}

// The panels are built before the project's show is read: a window built
// beyond the records read (the Clip Editor's, for a show that holds only the
// free-standing window's) keeps its own record, an unbuilt one does not.
TEST_F(show_section_test, a_preview_record_keeps_the_records_of_windows_built_beyond_it) {
  show_interface show;
  preview_window_manager& manager = show.get_preview_window_manager();
  // The first two containers mark windows that are built; -1 marks one that is not.
  for (const int container : {20000037, 20000321, -1}) {
    manager.add_window();
    manager.preview_windows.back().base_container_id = container;
  }
  std::istringstream one("<pwm>\n<pwm_data_iter>\n<preview_mode>\n1\n</preview_mode>\n</pwm_data_iter>\n</pwm>\n");
  read_preview_windows(one, manager);
  // One window from the record plus one kept. The first window had a container too, but the record
  // covers it and names none, so it falls back to -1; the third lies beyond the record and is not
  // built, so it goes.
  ASSERT_EQ(manager.preview_windows.size(), 2u);
  EXPECT_EQ(manager.preview_windows[0].preview_mode, 1);
  EXPECT_EQ(manager.preview_windows[0].base_container_id, -1) << "the record read";
  EXPECT_EQ(manager.preview_windows[1].base_container_id, 20000321);
}

}  // namespace
}  // namespace oxel::show
