// The Screen Mixer: its matrix of screens on their own clocks against the
// regions of the current sequence, and what its cells do.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_cell_widgets.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_region.h"
#include "oxel/show/ui/screen_mixer.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

timing::time mixer_frames(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

// Regions A [0, 100), B [100, 150) and an empty one C at 200 on the root;
// two screens on their own clocks (the channels) and one that follows the
// show. Mixer ids from 7000.
class screen_mixer_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1024, 768);
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    for (const auto& [name, start, length] : {std::tuple{"A", 0, 100}, std::tuple{"B", 100, 50}, std::tuple{"C", 200, 0}}) {
      time_region region;
      region.name = name;
      region.start = mixer_frames(start);
      region.duration = mixer_frames(length);
      ids.push_back(root->add_time_region(region, true).id);
    }
    left = seq->add_sub_sequence(3);
    right = seq->add_sub_sequence(4);
    follower = seq->add_sub_sequence(5);
    left->name = "Left";
    right->name = "Right";
    for (sub_sequence* channel : {left, right}) channel->ite = true;
    left->get_time_engine().set_time(mixer_frames(50), 0);
    left->get_time_engine().set_play_speed(1.0);
    right->get_time_engine().set_time(mixer_frames(100), 0);  // exactly at A's end
    right->get_time_engine().set_play_speed(0.0);
    mixer.sequences = &data->sequence_iface;
    mixer.find_icon = [this](int style) -> const gl::texture_rectangle* {
      return style == 28 ? &playing : style == 25 ? &paused : nullptr;
    };
  }
  void TearDown() override {
    mixer.destroy_oglui();
    data.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    show_test::TearDown();
  }
  static oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }
  oglui::container* window() { return ui().get_container(7001, oglui::type_widget); }
  oglui::table_widget* table() {
    return dynamic_cast<oglui::table_widget*>(ui().get_item(7002, oglui::type_any));
  }
  bool click(const std::string& keys, int type = oglui::event_type::selection_changed, bool external = false) {
    oglui::event e;
    e.id = 7002;
    e.event_type = type;
    e.string_id = keys;
    e.external_trigger = external;
    return mixer.oglui_callback(e);
  }
  static std::int64_t clock_frame(sub_sequence* part) { return part->get_time_engine().get_current_time().to_frames(); }
  std::string pair(const sub_sequence* part, int region) const {
    return " " + std::to_string(part->id) + " " + std::to_string(region);
  }

  gl::texture_rectangle playing{GL_RGBA, 28, 1, 1, 1};
  gl::texture_rectangle paused{GL_RGBA, 25, 1, 1, 1};
  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  sub_sequence* left = nullptr;
  sub_sequence* right = nullptr;
  sub_sequence* follower = nullptr;
  std::vector<int> ids;
  screen_mixer mixer;
};

TEST_F(screen_mixer_test, the_hidden_window_waits_and_the_shown_one_lights_the_cell_of_each_clock) {
  mixer.build_oglui(7000, nullptr);
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(window()->get_label(), "Screen Mixer");
  EXPECT_FALSE(window()->is_visible());
  EXPECT_EQ(window()->get_position(), oglui::vector2i(100, 100));
  EXPECT_EQ(table(), nullptr) << "no refresh while hidden";
  mixer.update_oglui();
  EXPECT_EQ(table(), nullptr);

  window()->set_visible(true);
  mixer.update_oglui();
  oglui::table_widget* matrix = table();
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->get_mode(), 5);
  EXPECT_EQ(matrix->get_row_count(), 3) << "the corner row and the two channels, not the screen following the show";
  EXPECT_EQ(matrix->get_column_count(), 4);
  EXPECT_EQ(matrix->get_string_id(), std::to_string(seq->id));
  const auto key = [&](int column, int row) { return matrix->get_cell(column, row).id_text; };
  const auto icon = [&](int column, int row) -> unsigned {
    const gl::texture_rectangle& shown = matrix->get_cell(column, row).icon;
    return shown.is_valid() ? shown.get_id() : 0u;
  };
  const auto lit = [&](int column, int row) { return matrix->get_cell(column, row).color[0] > 1.0; };
  EXPECT_EQ(matrix->get_cell(1, 0).text, "A");
  EXPECT_EQ(key(2, 0), "-1 " + std::to_string(ids[1]));
  EXPECT_EQ(matrix->get_cell(0, 1).text, "Left");
  EXPECT_EQ(key(0, 2), std::to_string(right->id) + " -1");
  EXPECT_EQ(key(2, 1), std::to_string(left->id) + " " + std::to_string(ids[1]));
  EXPECT_DOUBLE_EQ(matrix->get_cell(0, 0).color[0], 0.2);
  // Left plays at 50, inside A; Right stands at 100, A's end: in B, not A.
  EXPECT_EQ(icon(0, 1), 28u);
  EXPECT_TRUE(lit(1, 1));
  EXPECT_EQ(icon(1, 1), 28u);
  EXPECT_FALSE(lit(2, 1));
  EXPECT_EQ(icon(2, 1), 0u);
  EXPECT_EQ(icon(0, 2), 25u) << "a clock at speed 0 shows the paused icon";
  EXPECT_FALSE(lit(1, 2)) << "a clock at a region's end is outside it";
  EXPECT_TRUE(lit(2, 2));
  EXPECT_EQ(icon(2, 2), 25u);
  EXPECT_DOUBLE_EQ(matrix->get_cell(1, 2).color[0], 0.8);
  // The lit cell's progress bar: Left is half way through A (its clock runs:
  // a frame more at most), a column 80 wide.
  EXPECT_NEAR(matrix->get_cell(1, 1).value, 40.0, 0.8);
  EXPECT_DOUBLE_EQ(matrix->get_cell(2, 1).value, 0.0) << "an unlit cell has none";
  EXPECT_DOUBLE_EQ(matrix->get_cell(2, 2).value, 0.0) << "Right stands at B's start";
  matrix->rebuild();
  const auto* row = oglui::as_container(matrix->get_body_widget()->get_item_at_index(1));
  ASSERT_NE(row, nullptr);
  const auto* cell = dynamic_cast<const oglui::table_cell_widget*>(row->get_item_at_index(1));
  ASSERT_NE(cell, nullptr);
  EXPECT_DOUBLE_EQ(cell->get_progress(), matrix->get_cell(1, 1).value) << "the cell draws the bar";
  // A region of no length never holds a clock.
  right->get_time_engine().set_time(mixer_frames(200), 0);
  mixer.update_oglui();
  EXPECT_FALSE(lit(3, 2));

  const auto note = [&]() -> std::string {
    const oglui::item* line = ui().get_item(7003, oglui::type_label);
    return line != nullptr && line->is_visible() ? line->get_label() : std::string();
  };
  EXPECT_EQ(note(), "") << "a matrix with rows and columns needs no word";
  EXPECT_TRUE(matrix->is_visible());
  for (sub_sequence* channel : {left, right}) channel->ite = false;
  mixer.update_oglui();
  EXPECT_EQ(note(), "No screen of this sequence runs a clock of its own.");
  EXPECT_FALSE(matrix->is_visible());
  for (sub_sequence* channel : {left, right}) channel->ite = true;
  mixer.update_oglui();
  EXPECT_EQ(note(), "");
  EXPECT_TRUE(matrix->is_visible());

  // A sequence without regions or channels: only the corner cell, and a
  // line in its place that says why.
  data->sequence_iface.add_sequence();
  mixer.update_oglui();
  EXPECT_EQ(table(), matrix) << "made once";
  EXPECT_EQ(matrix->get_row_count(), 1);
  EXPECT_EQ(matrix->get_column_count(), 1);
  EXPECT_FALSE(matrix->is_visible());
  EXPECT_EQ(note(), "No screen of this sequence runs a clock of its own, and the sequence has no regions.");
  mixer.destroy_oglui();
  EXPECT_EQ(window(), nullptr);
}

TEST_F(screen_mixer_test, cells_send_clocks_to_regions_or_toggle_them) {
  mixer.base_id = 7000;
  const std::string s = std::to_string(seq->id);
  oglui::event other;
  other.id = 7001;
  other.string_id = s + pair(left, -1);
  EXPECT_FALSE(mixer.oglui_callback(other)) << "another id";

  // A region header: every screen goes to the region's start.
  EXPECT_TRUE(click(s + " -1 " + std::to_string(ids[1])));
  for (sub_sequence* part : seq->sub_sequences) {
    EXPECT_EQ(part->current_region_id, ids[1]);
    EXPECT_EQ(clock_frame(part), 100);
  }
  // A channel header toggles its clock.
  EXPECT_TRUE(click(s + pair(left, -1)));
  EXPECT_EQ(left->get_time_engine().get_play_speed(), 0.0);
  EXPECT_TRUE(click(s + pair(left, -1)));
  EXPECT_EQ(left->get_time_engine().get_play_speed(), 1.0);

  // A body cell: outside the region the clock jumps to its start, inside
  // it toggles; a double click (type 7) or an external trigger inside
  // restarts it instead.
  left->get_time_engine().set_time(mixer_frames(20), 0);
  EXPECT_TRUE(click(s + pair(left, ids[1])));
  EXPECT_EQ(clock_frame(left), 100);
  EXPECT_EQ(left->get_time_engine().get_play_speed(), 1.0);
  EXPECT_TRUE(click(s + pair(left, ids[1])));
  EXPECT_EQ(left->get_time_engine().get_play_speed(), 0.0);
  left->get_time_engine().set_time(mixer_frames(120), 0);
  EXPECT_TRUE(click(s + pair(left, ids[1]), oglui::event_type::rename));
  EXPECT_EQ(clock_frame(left), 100);
  EXPECT_EQ(left->get_time_engine().get_play_speed(), 0.0) << "restarted, not toggled";
  left->get_time_engine().set_time(mixer_frames(120), 0);
  EXPECT_TRUE(click(s + pair(left, ids[1]), oglui::event_type::selection_changed, true));
  EXPECT_EQ(clock_frame(left), 100);

  // A pair naming an unknown region changes nothing; the next pair applies;
  // a trailing single value is ignored.
  right->get_time_engine().set_time(mixer_frames(130), 0);
  EXPECT_TRUE(click(s + pair(right, 999) + pair(left, ids[0]) + " " + std::to_string(right->id)));
  EXPECT_EQ(clock_frame(right), 130);
  EXPECT_EQ(right->current_region_id, ids[1]);
  EXPECT_EQ(clock_frame(left), 0);
  EXPECT_EQ(left->current_region_id, ids[0]);
  EXPECT_EQ(right->get_time_engine().get_play_speed(), 0.0);

  // An unknown sequence: nothing happens, the event is still the mixer's.
  EXPECT_TRUE(click(std::to_string(seq->id + 50) + pair(left, -1)));
  EXPECT_EQ(left->get_time_engine().get_play_speed(), 0.0);
  mixer.sequences = nullptr;
  EXPECT_FALSE(click(s + pair(left, -1))) << "nothing is claimed without the show";
}

}  // namespace
}  // namespace oxel::show
