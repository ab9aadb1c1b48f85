// The timeline editor's transport row, layer names, layer header and
// sequence tabs, built from the show and refreshed from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/skin_style.h"
#include "oxel/gl/ui/oglui/skin_texture.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/assert.h"
#include "oxel/picture/picture.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"

namespace oxel::show {
namespace {

constexpr int base = 6000;

using oxel::show::page_helpers::frames;
using oxel::oglui::test::ui;

// A 300-frame show whose root screen holds three layers (the first, with
// the Screen clip, is the screen's row); the editor is built inside a
// container from base 6000.
class time_line_editor : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1600, 900);
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    seq->duration = frames(300);
    root = seq->sub_sequences.front();
    for (int i = 0; i < 2; ++i) root->add_layer(false);
    timeline.ui_id_base = base;
    timeline.set_update_callback([](const type::show_update_event&) {});
    timeline.set_show_data(data.get());
    parent = new oglui::widget("Timeline", base + 50, true, true, false, oglui::vector2i(0, 0));
    parent->set_size(1400, 700);
    ui().add_container(parent);
    timeline.build_editor_window(base, parent);
  }
  void TearDown() override {
    timeline.destroy_window();
    data.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  oglui::list_item* row(int index) const { return timeline.layer_list_w->get_list_item(index); }
  // The dirty refresh that follows an edit.
  void refresh() {
    timeline.toolbar_refresh_requested = true;
    timeline.update_toolbar_oglui();
  }

  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  oglui::container* parent = nullptr;
  time_line timeline;
};

TEST_F(time_line_editor, the_transport_row_holds_its_eight_items_in_order_and_one_window_stays_after_two_builds) {
  timeline.build_editor_window(base, parent);
  int windows = 0;
  for (oglui::item* it : parent->get_items()) windows += it->get_id() == base + 1000 ? 1 : 0;
  EXPECT_EQ(windows, 1);
  oglui::item* previous_key = timeline.window->find_item(base + 1042, oglui::type_any);
  ASSERT_NE(previous_key, nullptr);
  const oglui::container* transport = previous_key->get_parent();
  std::vector<int> ids;
  std::vector<std::string> tooltips;
  for (oglui::item* it : transport->get_items()) {
    ids.push_back(it->get_id() - base);
    tooltips.push_back(it->get_tooltip());
  }
  EXPECT_EQ(ids, (std::vector<int>{288, 168, 1042, 1015, 1016, 1043, 169, 289}));
  EXPECT_EQ(tooltips, (std::vector<std::string>{"strobe backward", "previous frame", "previous key", "play", "pause",
                                                "next key", "next frame", "strobe forward"}));
  oglui::item* append = timeline.window->find_item(base + 1058, oglui::type_any);
  ASSERT_NE(append, nullptr);
  EXPECT_EQ(append->get_tooltip(), "Append Layer");
  EXPECT_EQ(append->get_label(), "");
  EXPECT_FALSE(timeline.window->has_title_bar()) << "the parent's title bar is the editor's";

  // Without a parent: one window of its own, with a title bar, at (160, 550)
  // (on a screen it fits on).
  ui().set_surface_size(1920, 1080);
  for (int build = 0; build < 2; ++build) timeline.build_editor_window(base, nullptr);
  int registered = 0;
  for (oglui::container* top : ui().get_top_containers()) registered += top->get_id() == base + 1000 ? 1 : 0;
  EXPECT_EQ(registered, 1);
  EXPECT_EQ(parent->find_item(base + 1000, oglui::type_any), nullptr) << "the first build's window went";
  EXPECT_EQ(timeline.window->get_position(), oglui::vector2i(160, 550));
  EXPECT_TRUE(timeline.window->has_title_bar());
  EXPECT_FALSE(timeline.window->has_close_button());
}

TEST_F(time_line_editor, a_sequence_of_duration_0_gives_the_current_time_a_maximum_of_0) {
  auto* current_time = dynamic_cast<oglui::slider_ltc*>(timeline.window->find_item(base + 1013, oglui::type_any));
  ASSERT_NE(current_time, nullptr);
  timeline.update_toolbar_oglui();
  EXPECT_DOUBLE_EQ(current_time->get_max_value(), 300.0);
  seq->duration = frames(0);
  timeline.update_toolbar_oglui();
  EXPECT_DOUBLE_EQ(current_time->get_max_value(), 0.0);
  EXPECT_EQ(timeline.timeline_widget->show_duration, 0);
}

// Two screens of three layers: six names beside six clip rows, each named
// by its sub-sequence and layer ids, the screens' rows with their expand
// icon and not renamed in place, the current layer's row selected.
TEST_F(time_line_editor, two_screens_of_three_layers_give_six_named_rows_beside_six_clip_rows) {
  sub_sequence* second = seq->add_sub_sequence(7);
  ASSERT_NE(second, nullptr);
  second->name = "Screen 7";
  for (int i = 0; i < 2; ++i) second->add_layer(false);
  second->minimized = true;
  seq->set_current_layer(root->layers[2]->id);
  refresh();
  ASSERT_EQ(timeline.layer_list_w->get_row_count(), 6);
  ASSERT_EQ(timeline.timeline_widget->get_rows().size(), 6u);
  EXPECT_EQ(row(0)->get_string_id(), std::to_string(root->id) + " " + std::to_string(root->layers[0]->id));
  EXPECT_EQ(row(5)->get_string_id(), std::to_string(second->id) + " " + std::to_string(second->layers[2]->id));
  EXPECT_EQ(row(0)->get_icon_style(), 99) << "an open screen";
  EXPECT_EQ(row(3)->get_icon_style(), 98) << "a minimised screen";
  EXPECT_EQ(row(3)->get_label(), "Screen 7");
  EXPECT_FALSE(row(3)->is_editable());
  EXPECT_EQ(row(1)->get_icon_style(), 23);
  EXPECT_TRUE(row(1)->is_editable());
  EXPECT_EQ(row(1)->get_label(), root->layers[1]->name);
  EXPECT_EQ(timeline.layer_list_w->get_selected_index(), 2);
  // Each name lies level with its clip row.
  const auto rows = timeline.timeline_widget->get_rows();
  EXPECT_EQ(timeline.layer_list_w->get_position().y(), timeline.clip_canvas_area_w->get_position().y());
  EXPECT_EQ(row(4)->get_parent()->get_position().y(), rows[4]->get_position().y());
}

// The clip area takes drops from the File Manager's two media lists (the
// detail table and the thumbnail list, base + 51100023 and + 51100024).
TEST_F(time_line_editor, the_clip_area_accepts_media_dragged_from_the_file_managers_lists) {
  refresh();
  oglui::drag_data drag;
  for (const int offset : {51100023, 51100024}) {
    drag.source_id = base + offset;
    EXPECT_TRUE(timeline.timeline_widget->accepts_drop(drag, oglui::vector2i(0, 0))) << offset;
  }
  drag.source_id = base + 51100025;
  EXPECT_FALSE(timeline.timeline_widget->accepts_drop(drag, oglui::vector2i(0, 0)));
  drag.source_string_id = "files";
  EXPECT_FALSE(timeline.timeline_widget->accepts_drop(drag, oglui::vector2i(0, 0)));
}

// Zoomed in, the clip rows move left inside their view (base + 1028), which
// keeps its place right of the layer names: what lies before the view is
// cut off there instead of drawing over the names.
TEST_F(time_line_editor, a_zoomed_clip_area_scrolls_inside_its_view_beside_the_layer_names) {
  refresh();
  oglui::container* view = timeline.clip_canvas_area_w;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->get_id(), base + 1028);
  EXPECT_EQ(timeline.timeline_widget->get_parent(), view);
  const int view_x = view->get_position().x();
  const int view_width = view->get_width();
  EXPECT_EQ(timeline.timeline_widget->get_position().x(), 0);
  EXPECT_EQ(timeline.timeline_widget->get_width(), view_width);
  EXPECT_GE(view_x, timeline.layer_list_w->get_position().x() + timeline.layer_list_w->get_width());

  timeline.time_pos_min = 0.5;
  timeline.time_pos_max = 1.0;
  timeline.update_widget_sizes();
  EXPECT_EQ(view->get_position().x(), view_x);
  EXPECT_EQ(view->get_width(), view_width);
  EXPECT_EQ(timeline.timeline_widget->get_width(), 2 * view_width);
  EXPECT_EQ(timeline.timeline_widget->get_position().x(), -view_width);
}

TEST_F(time_line_editor, a_layer_row_shows_the_first_state_that_holds) {
  layer* row_layer = root->layers[1];
  auto clip = row_layer->create_container(row_layer->id, frames(0), clip_kind_fx_stack);
  clip->duration = frames(100);
  row_layer->current_container_id = clip->id;
  struct state_case {
    double alpha;
    bool visible;
    int kind;
    bool picture;
    int style;
    const char* tooltip;
  };
  const state_case cases[] = {
      {1.0, true, clip_kind_fx_stack, true, 125, ""},
      {1.0, true, clip_kind_fx_stack, false, 18, "Media source unavailable or broken."},
      {1.0, false, clip_kind_fx_stack, true, 18, "Layer is hidden."},
      {0.0, false, clip_kind_fx_stack, true, 18, "Layer's alpha at 0%."},
      {1.0, true, clip_kind_cue, false, 125, ""},
      {1.0, true, clip_kind_empty, false, 125, ""},
  };
  for (const state_case& c : cases) {
    row_layer->alpha = c.alpha;
    row_layer->visible = c.visible;
    clip->state.mm = c.kind;
    row_layer->output_valid = c.picture;
    timeline.update_toolbar_oglui();
    EXPECT_EQ(row(1)->get_style(), c.style) << c.tooltip;
    EXPECT_EQ(row(1)->get_tooltip(), c.tooltip);
  }
  EXPECT_EQ(row(0)->get_style(), 7) << "the screen's row";
}

// An effect clip that draws nothing because the layer it takes its picture
// from is hidden says so; with the source shown again the row names the
// broken source as before.
TEST_F(time_line_editor, an_effect_row_without_a_picture_names_its_hidden_source) {
  layer* source = root->layers[1];
  layer* row_layer = root->layers[2];
  auto clip = row_layer->create_container(row_layer->id, frames(0), clip_kind_fx_stack);
  clip->duration = frames(100);
  clip->state.fs1 = source->id;
  row_layer->current_container_id = clip->id;
  row_layer->output_valid = false;
  source->visible = false;
  timeline.update_toolbar_oglui();
  EXPECT_EQ(row(2)->get_tooltip(), "Source layer is hidden.");
  EXPECT_EQ(row(2)->get_style(), 18);
  EXPECT_EQ(row(1)->get_tooltip(), "Layer is hidden.");
  source->visible = true;
  timeline.update_toolbar_oglui();
  EXPECT_EQ(row(2)->get_tooltip(), "Media source unavailable or broken.");
}

// One tab per sequence, the current one selected; a renamed sequence
// renames its tab; choosing a tab makes its sequence current.
// The timeline proper (the centre area) stands in the current sequence's tab
// page and moves with the current tab; the second area stays hidden beside it.
TEST_F(time_line_editor, the_tabs_follow_the_sequences_and_choosing_one_makes_it_current) {
  ASSERT_NE(timeline.sequences_tab_w, nullptr);
  EXPECT_EQ(timeline.sequences_tab_w->get_tab_count(), 1);
  ASSERT_NE(timeline.center_area_w, nullptr);
  EXPECT_EQ(timeline.center_area_w->get_id(), base + 1054);
  EXPECT_TRUE(timeline.center_area_w->is_visible()) << "right after the build";
  EXPECT_FALSE(timeline.secondary_area_w->is_visible());
  // Both areas: margin 4, spacing 0, both scroll bars used; the centre one
  // aligned (1, 0) and keeping the bars' room, the second one (1, 1) with
  // its minimum size.
  for (const oglui::container* area : {timeline.center_area_w, timeline.secondary_area_w}) {
    EXPECT_EQ(area->get_margin(), 4);
    EXPECT_EQ(area->get_spacing(), 0);
    EXPECT_EQ(area->get_horizontal_scroll_bar_mode(), oglui::scroll_mode::when_needed);
    EXPECT_EQ(area->get_vertical_scroll_bar_mode(), oglui::scroll_mode::when_needed);
  }
  EXPECT_EQ(timeline.center_area_w->get_layout_alignment(), oglui::vector2i(1, 0));
  EXPECT_TRUE(timeline.center_area_w->is_keeping_scroll_bar_room());
  EXPECT_EQ(timeline.secondary_area_w->get_layout_alignment(), oglui::vector2i(1, 1));
  EXPECT_EQ(timeline.secondary_area_w->get_min_size(), oglui::vector2i(1160, 240));
  EXPECT_EQ(timeline.center_area_w->get_parent(), timeline.sequences_tab_w->get_tab(0));
  EXPECT_EQ(timeline.layer_list_w->get_parent(), timeline.center_area_w);
  EXPECT_EQ(timeline.clip_canvas_area_w->get_parent(), timeline.center_area_w);
  sequence* added = data->sequence_iface.add_sequence();
  ASSERT_NE(added, nullptr);
  refresh();
  ASSERT_EQ(timeline.sequences_tab_w->get_tab_count(), 2);
  EXPECT_EQ(timeline.sequences_tab_w->get_current_tab_index(), 1);
  EXPECT_EQ(timeline.sequences_tab_w->get_tab(1)->get_label(), added->name);
  EXPECT_EQ(timeline.center_area_w->get_parent(), timeline.sequences_tab_w->get_tab(1)) << "kept through the new tabs";
  EXPECT_EQ(timeline.secondary_area_w->get_parent(), timeline.sequences_tab_w->get_tab(1));
  EXPECT_NE(timeline.window->find_item(base + 1052, oglui::type_any), nullptr) << "found in the page";
  added->name = "Finale";
  refresh();
  EXPECT_EQ(timeline.sequences_tab_w->get_tab(1)->get_label(), "Finale");

  oglui::event choose;
  choose.id = base + 1900;
  choose.type = oglui::type_tab_widget;
  choose.event_type = oglui::event_type::selection_changed;
  choose.i_value = 0;
  EXPECT_TRUE(timeline.oglui_callback(choose));
  EXPECT_EQ(data->sequence_iface.get_current_sequence(), seq);
  refresh();
  EXPECT_EQ(timeline.sequences_tab_w->get_current_tab_index(), 0);
  EXPECT_EQ(timeline.center_area_w->get_parent(), timeline.sequences_tab_w->get_tab(0));
  EXPECT_EQ(timeline.layer_list_w->get_row_count(), 3) << "the rows of the chosen sequence";
}

// A loaded skin without the composition picture is reported once in the
// process; until the picture is there the tabs stay as they were. (Run in
// a process of its own: the report is given once per process.)
TEST_F(time_line_editor, a_skin_without_the_composition_icon_is_reported_once_and_the_tabs_wait_for_it) {
  ui().get_skin().set_texture(oglui::make_picture_skin_texture(picture<4>(2, 2)), 50, oglui::skin_state_free, 0);
  data->sequence_iface.add_sequence()->name = "Finale";
  {
    const oxel::test::expect_assertions expected;
    const std::uint64_t before = reported_assertion_count();
    refresh();
    EXPECT_EQ(reported_assertion_count() - before, 1u);
    seq->name = "Opening";
    refresh();
    EXPECT_EQ(reported_assertion_count() - before, 1u) << "once";
  }
  EXPECT_EQ(timeline.sequences_tab_w->get_tab_count(), 1) << "left as it was";
  EXPECT_NE(timeline.sequences_tab_w->get_tab(0)->get_label(), "Opening");
  EXPECT_EQ(timeline.center_area_w->get_parent(), timeline.sequences_tab_w->get_tab(0)) << "the timeline still shows";

  ui().get_skin().set_texture(oglui::make_picture_skin_texture(picture<4>(2, 2)), 118, oglui::skin_state_free, 0);
  refresh();
  ASSERT_EQ(timeline.sequences_tab_w->get_tab_count(), 2);
  EXPECT_EQ(timeline.sequences_tab_w->get_tab(0)->get_label(), "Opening");
  EXPECT_EQ(timeline.sequences_tab_w->get_tab(1)->get_label(), "Finale");
}

// The time-code choice lists the show's inputs; when the chosen one goes,
// the first entry is chosen and the timeline follows it, and with no input
// left nothing is chosen (-1). While the show follows time code the
// "Time Code" box's toggles show the chase's settings.
TEST_F(time_line_editor, the_time_code_choice_follows_the_inputs_and_a_removed_input_gives_way_to_the_first) {
  auto* choice = dynamic_cast<oglui::combo*>(timeline.window->find_item(base + 1228, oglui::type_any));
  ASSERT_NE(choice, nullptr);
  time_code_list& inputs = data->time_codes;
  const int first = inputs.create_time_code()->id;
  const int second = inputs.create_time_code()->id;
  timeline.tc_id = second;
  timeline.update_toolbar_oglui();
  ASSERT_EQ(choice->get_item_count(), 2);
  EXPECT_EQ(choice->get_item(1)->name, "Time Code " + std::to_string(second));
  EXPECT_EQ(choice->get_selected_id(), second);
  inputs.time_codes.erase(second);
  timeline.update_toolbar_oglui();
  EXPECT_EQ(choice->get_item_count(), 1);
  EXPECT_EQ(choice->get_selected_id(), first);
  EXPECT_EQ(timeline.tc_id, first);
  inputs.time_codes.clear();
  timeline.update_toolbar_oglui();
  EXPECT_EQ(choice->get_item_count(), 0);
  EXPECT_EQ(timeline.tc_id, -1);

  auto* enable = dynamic_cast<oglui::toggle*>(timeline.window->find_item(base + 1017, oglui::type_toggle));
  auto* auto_play = dynamic_cast<oglui::toggle*>(timeline.window->find_item(base + 1229, oglui::type_toggle));
  ASSERT_NE(enable, nullptr);
  ASSERT_NE(auto_play, nullptr);
  timeline.ltc_running = true;
  timeline.tc_auto = true;
  timeline.update_toolbar_oglui();
  EXPECT_FALSE(enable->get_value()) << "the show does not follow time code";
  timeline.time_code_enabled = true;
  timeline.update_toolbar_oglui();
  EXPECT_TRUE(enable->get_value());
  EXPECT_TRUE(auto_play->get_value());
}

// The filter field's text is the timeline's filter; an edit in it marks the
// screens of the current sequence, and the show's filter refresh after a
// load does the same with the filter read.
TEST_F(time_line_editor, the_filter_field_shows_the_filter_and_an_edit_marks_the_matching_screens) {
  sg::scene_graph scene;
  sg::primitive* dome = scene.add_primitive("dome.obj", nullptr);
  dome->set_label("North");
  data->sequence_iface.set_scene_graph(&scene);
  if (seq->find_sub_sequence_by_screen(dome->get_id()) == nullptr) seq->add_sub_sequence(dome->get_id());
  oglui::item* field = timeline.window->find_item(base + 50863200, oglui::type_any);
  ASSERT_NE(field, nullptr);
  timeline.search_filter = "north";
  timeline.update_toolbar_oglui();
  EXPECT_EQ(field->get_label(), "north");

  oglui::event typed;
  typed.id = base + 50863200;
  typed.type = oglui::type_label;
  typed.event_type = oglui::event_type::rename;
  typed.s_value = "south";
  EXPECT_TRUE(timeline.oglui_callback(typed));
  EXPECT_EQ(timeline.search_filter, "south");
  EXPECT_FALSE(dome->get_filter_flag());
  timeline.search_filter = "DOME";
  timeline.update_screen_filter();
  EXPECT_TRUE(dome->get_filter_flag());
  data->sequence_iface.set_scene_graph(nullptr);
}

// Beside each layer name its lock and hide toggles and its alpha slider,
// named like the row, showing the layer; the clip rows start after them. A
// click on a row's toggle locks that layer; switching the alpha column off
// takes the sliders and the header's away and the rows move left.
TEST_F(time_line_editor, each_row_has_its_lock_hide_and_alpha_and_the_columns_can_be_switched_off) {
  layer* row_layer = root->layers[1];
  row_layer->visible = false;
  row_layer->alpha = 0.25;
  refresh();
  const std::string row_id = std::to_string(root->id) + " " + std::to_string(row_layer->id);
  std::vector<oglui::item*> found;
  for (oglui::item* line : timeline.layer_columns_w->get_items())
    if (line->get_string_id() == row_id) found = static_cast<oglui::container*>(line)->get_items();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0]->get_id(), base + 1098);
  EXPECT_FALSE(static_cast<oglui::toggle*>(found[0])->get_value());
  EXPECT_EQ(found[1]->get_id(), base + 1099);
  EXPECT_FALSE(static_cast<oglui::toggle*>(found[1])->get_value()) << "the layer is hidden";
  EXPECT_EQ(found[2]->get_id(), base + 1100);
  EXPECT_DOUBLE_EQ(static_cast<oglui::slider*>(found[2])->get_value(), 0.25);
  EXPECT_EQ(found[0]->get_string_id(), row_id);
  ASSERT_NE(timeline.window->find_item(base + 1092, oglui::type_any), nullptr) << "the header's alpha for all";
  const int rows_x = timeline.clip_canvas_area_w->get_position().x();

  oglui::event lock;
  lock.id = base + 1098;
  lock.type = oglui::type_toggle;
  lock.event_type = oglui::event_type::value_changed;
  lock.b_value = true;
  lock.string_id = row_id;
  EXPECT_TRUE(timeline.oglui_callback(lock));
  EXPECT_TRUE(row_layer->lock);

  oglui::event columns;
  columns.id = base + 1097;
  columns.type = oglui::type_button;
  columns.event_type = oglui::event_type::button_pressed;
  EXPECT_TRUE(timeline.oglui_callback(columns));
  EXPECT_EQ(timeline.window->find_item(base + 1092, oglui::type_any), nullptr);
  EXPECT_EQ(timeline.window->find_item(base + 1100, oglui::type_any), nullptr);
  EXPECT_NE(timeline.window->find_item(base + 1098, oglui::type_any), nullptr);
  EXPECT_EQ(timeline.clip_canvas_area_w->get_position().x(), rows_x - 82 - 2);
}

}  // namespace
}  // namespace oxel::show
