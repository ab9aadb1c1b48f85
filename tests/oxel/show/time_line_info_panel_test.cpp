// The timeline editor's info panel under the clip rows, its Regions
// Editing box and region bar, and its "Timeline Search" window, built from
// the show and refreshed from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_update_event.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// Widget ids here are this base plus a fixed offset. The timeline and the keyframe editor are
// built with the same base, so find_item(base + 1250) and a hand-made event with id base + 1031
// address the widgets those builds made. The lists of expected panels hold bare offsets.
constexpr int base = 6000;

using oxel::show::page_helpers::frames;
using oxel::oglui::test::ui;

// A 300-frame show with one layer of clips on its root screen; the editor
// is built inside a container from base 6000, with or without a keyframe
// editor of the same base.
class time_line_info_panel : public test_support::show_test {
 protected:
  // The order matters: the old interface singleton goes first so that the surface size and the
  // parent container land in a fresh one, and the player factory is replaced before the show data
  // and its clips exist. The sequence gets its 300 frames and its layer before a test builds the
  // editor, because the expected slider maximum and pixel scale rest on that length.
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1600, 900);
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    seq->duration = frames(300);
    root = seq->sub_sequences.front();
    row = root->add_layer(false);
    timeline.ui_id_base = base;
    // Empty callbacks stand in for the show, so update requests from either editor are dropped.
    // The search test later puts in a callback of its own to record the times requested.
    timeline.set_update_callback([](const type::show_update_event&) {});
    timeline.set_show_data(data.get());
    keyframes.set_update_callback([](const type::show_update_event&) {});
    keyframes.set_show_data(data.get());
    parent = new oglui::widget("Timeline", base + 50, true, true, false, oglui::vector2i(0, 0));
    parent->set_size(1400, 700);
    ui().add_container(parent);
  }
  // Windows go before the show data they were built from, and the data before the interface
  // singleton. The loop leaves out the parent container, which stays registered until the
  // singleton is destroyed. The player factory is reset only after the clips are gone.
  void TearDown() override {
    timeline.destroy_window();
    for (oglui::container* top : ui().get_top_containers())
      if (top != parent) ui().remove_container(top, true);
    data.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  // The keyframe editor is set, or cleared with null, before the timeline is built, since it
  // decides whether the panel gets a fourth sub panel. It is also built first, which makes its own
  // window view 0 and the info panel's view 1. A test may call this again to replace the windows.
  void build(bool with_keyframe_editor) {
    timeline.set_keyframe_editor(with_keyframe_editor ? &keyframes : nullptr);
    if (with_keyframe_editor) keyframes.build_oglui_interface(base);
    timeline.build_editor_window(base, parent);
  }
  // Gives the offsets in item order, so a comparison checks the order of the sub panels as well as
  // their presence: an item with id 7270 is reported as 1270.
  std::vector<int> sub_panels() const {
    std::vector<int> ids;
    for (oglui::item* it : timeline.clip_panel_content->get_items()) ids.push_back(it->get_id() - base);
    return ids;
  }
  // Comparing this with a one-element list checks two things at once: the expected sub panel is
  // visible and the others are hidden.
  std::vector<int> shown_sub_panels() const {
    std::vector<int> ids;
    for (oglui::item* it : timeline.clip_panel_content->get_items())
      if (it->is_visible()) ids.push_back(it->get_id() - base);
    return ids;
  }
  // With k clips already in the layer the new one starts at frame k * 50 and lasts 40, so clips
  // never overlap and the order of creation is the order by start. With five clips there, the next
  // runs from 250 to 290, the last place that fits the 300-frame show.
  std::shared_ptr<layer_container> clip(int kind) {
    auto made = row->create_container(row->id, frames(static_cast<std::int64_t>(row->containers.size()) * 50), kind);
    made->duration = frames(40);
    return made;
  }
  // Passing null clears the selection, as no clip in the layer equals it. The flags are written
  // straight into the clips and the timeline isn't told, so callers follow with
  // update_toolbar_oglui to make the panel take notice.
  void select_only(const std::shared_ptr<layer_container>& chosen) {
    for (const auto& c : row->containers) c->selected = c == chosen;
  }
  // Builds an event as if the widget at that offset had sent it. Only the id and the type are set;
  // a handler that reads a value, a text or a caller id needs the test to fill it in.
  oglui::event region_event(int offset, int event_type = oglui::event_type::button_pressed) const {
    oglui::event e;
    e.id = base + offset;
    e.event_type = event_type;
    return e;
  }

  // Owns the show. The sequence, sub sequence and layer pointers below point into it and are dead
  // once TearDown resets it.
  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
  oglui::container* parent = nullptr;
  // Declared before the timeline, which may hold a pointer to it: members are destroyed in reverse
  // order, so the timeline goes first.
  keyframe_editor keyframes;
  time_line timeline;
};

// Builds the panel without the keyframe editor, with it, and then twice more, to check that a
// rebuild replaces the panel's keyframe view and doesn't add another.
TEST_F(time_line_info_panel, three_sub_panels_without_a_keyframe_editor_and_four_with_its_view_inside) {
  build(false);
  ASSERT_NE(timeline.clip_panel, nullptr);
  EXPECT_EQ(timeline.clip_panel->get_id(), base + 1250);
  EXPECT_EQ(timeline.clip_panel->get_parent(), timeline.center_area_w);
  EXPECT_EQ(sub_panels(), (std::vector<int>{1270, 1253, 1254}));
  EXPECT_NE(timeline.clip_panel->find_item(base + 1251, oglui::type_any), nullptr) << "the splitter";
  // The cast checks the type together with the id, so a different widget under the same id also
  // fails the null check.
  auto* composition_time =
      dynamic_cast<oglui::slider_ltc*>(timeline.clip_panel->find_item(base + 1264, oglui::type_any));
  ASSERT_NE(composition_time, nullptr);
  EXPECT_FALSE(composition_time->is_enabled()) << "it only shows the composition's own time";
  for (int id : {1255, 1256, 1257, 1258, 1259, 1263, 1265, 1266, 1267, 1268, 1269})
    EXPECT_NE(timeline.clip_panel->find_item(base + id, oglui::type_any), nullptr) << id;

  build(true);
  // The keyframe panel goes in second place, between the wave panel 1270 and the default panel
  // 1253, and the rest keep their order.
  EXPECT_EQ(sub_panels(), (std::vector<int>{1270, 1271, 1253, 1254}));
  const std::size_t views = keyframes.views.size();
  ASSERT_EQ(views, 2u) << "the editor's own window and the panel's view";
  EXPECT_EQ(keyframes.views[1].window_id, base + 1271);
  oglui::container* panel = timeline.info_keyframe_panel_w;
  ASSERT_NE(panel, nullptr);
  // The view's window is reached by two routes, through the editor's view index and through the
  // panel's item tree, and both must give the same object. Its id is the window offset plus the
  // view index, here 1.
  EXPECT_EQ(keyframes.find_view_window(1),
            panel->find_item(base + keyframe_editor::window_offset + 1, oglui::type_any));
  EXPECT_NE(panel->find_item(base + keyframe_editor::graph_offset, oglui::type_any), nullptr) << "the curves";
  // Built again, as the show builds its windows again: the same two views.
  build(true);
  // A build that appended its view without dropping the old one would leave three here.
  EXPECT_EQ(keyframes.views.size(), views);
  EXPECT_NE(keyframes.find_view_window(1), nullptr);
  // This time the keyframe editor isn't rebuilt, so the timeline by itself has to keep the count
  // at two.
  timeline.build_editor_window(base, parent);
  EXPECT_EQ(keyframes.views.size(), views) << "the timeline alone built again";
}

// A key pressed in the panel's keyframe view names that view, whose own
// ranges the step then takes; in the editor's own window, the first view.
TEST_F(time_line_info_panel, keys_in_the_panels_keyframe_view_step_with_that_views_ranges) {
  const auto animated = clip(clip_kind_fx_stack);
  select_only(animated);
  // Keyframes are enabled for index 5 before a key is added to the same index. The key lies 10
  // frames into the 40-frame clip.
  animated->set_keyframes_enabled(5, true);
  container_keyframe* key = animated->add_keyframe_at(animated->start + frames(10), 5);
  ASSERT_NE(key, nullptr);
  build(true);
  ASSERT_EQ(keyframes.views.size(), 2u);
  // View 1 now shows half of the value range while view 0 keeps the whole, so the same key press
  // has to give two different steps: 0.5 / 200 = 0.0025 against 1.0 / 200 = 0.005.
  keyframes.views[1].pan_zoom_in_y = 0.0;
  keyframes.views[1].pan_zoom_out_y = 0.5;
  std::vector<oglui::event> posted;
  // The callback keeps a copy of what the interface sends and doesn't pass it on, so the key's
  // value stays put until the test hands the event to the editor itself.
  ui().set_event_callback([&posted](oglui::event& e) {
    posted.push_back(e);
    return true;
  });
  const struct {
    const char* where;
    int view;
    double raised;
  } cases[] = {{"the info panel's view", 1, 0.5 / 200}, {"the editor's own window", 0, 1.0 / 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    oglui::container* window = keyframes.find_view_window(c.view);
    ASSERT_NE(window, nullptr);
    // The focused item decides which view receives the key. Both views use the same id for their
    // graph, so the search has to start from the view's own window.
    ui().set_focus_item(window->find_item(base + keyframe_editor::graph_offset, oglui::type_any));
    posted.clear();
    ui().on_key(38, oglui::key_phases::first_press);
    ui().on_key(38, oglui::key_phases::release);
    // The release must add no event of its own, or one press would step the value twice.
    ASSERT_EQ(posted.size(), 1u) << "Up";
    EXPECT_EQ(posted[0].id, base + 541027);
    EXPECT_EQ(posted[0].string_id, std::to_string(c.view));
    // Set back to 0.2 for both cases so that the first step doesn't carry into the second. The
    // expected values are then 0.2025 in the panel's view and 0.205 in the editor's window.
    key->d_value = 0.2;
    key->selected = true;
    EXPECT_TRUE(keyframes.oglui_callback(posted[0]));
    EXPECT_NEAR(key->d_value, 0.2 + c.raised, 1e-12);
  }
}

// Runs a table of selections against a freshly built panel, then looks closer at the composition
// panel and at folding by the splitter. The flags on the clips are the input, and
// update_toolbar_oglui turns them into the one visible sub panel.
TEST_F(time_line_info_panel, the_single_selected_clip_chooses_the_one_sub_panel_shown) {
  sequence* linked = data->sequence_iface.add_sequence(true);
  linked->duration = frames(200);
  linked->find_sub_sequence_by_screen(-1)->add_layer(false);
  // The clips under test belong to the first sequence, so it is made current again after the
  // second one has been added.
  data->sequence_iface.set_current_sequence(seq->id);
  const auto media = clip(clip_kind_media);
  const auto composition = clip(clip_kind_composition);
  composition->state.comst.id = linked->id;
  const auto broken = clip(clip_kind_composition);
  // No sequence has this id, so the composition has nothing to show and the panel must fall back
  // to 1253.
  broken->state.comst.id = 9999;
  const auto stack = clip(clip_kind_fx_stack);
  struct case_row {
    const char* what;
    std::shared_ptr<layer_container> chosen;
    bool with_keyframe_editor;
    int shown;
  };
  // The same fx stack clip comes twice, with and without the keyframe editor: it alone separates
  // 1271 from 1253. The last row has no single clip to name, so it passes null and the loop
  // selects two clips by hand.
  const case_row cases[] = {
      {"nothing selected", nullptr, true, 1253},
      {"a media clip: its wave", media, true, 1270},
      {"a composition: its inner timeline", composition, false, 1254},
      {"a composition of a missing sequence", broken, true, 1253},
      {"another clip with the keyframe editor: its keyframes", stack, true, 1271},
      {"another clip without it", stack, false, 1253},
      {"two clips", nullptr, true, 1253},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.with_keyframe_editor);
    select_only(c.chosen);
    // Has to follow select_only, which has just cleared the flags. Two selected clips count as no
    // single choice, so the result equals that of an empty selection.
    if (std::string(c.what) == "two clips") media->selected = stack->selected = true;
    timeline.update_toolbar_oglui();
    EXPECT_EQ(shown_sub_panels(), (std::vector<int>{c.shown}));
  }
  // The composition's rows and clips come with it, and its controls name it.
  build(false);
  // The rebuild made a new panel, so the selection has to be applied again through the refresh
  // before the composition timeline is read.
  select_only(composition);
  timeline.update_toolbar_oglui();
  ASSERT_NE(timeline.composition_timeline, nullptr);
  EXPECT_EQ(timeline.composition_timeline->get_rows().size(), 1u) << "the linked sequence's one layer";
  // The length is that of the linked sequence, 200 frames, and not the 300 of the sequence that
  // holds the composition clip.
  EXPECT_EQ(timeline.composition_timeline->show_duration, 200);
  oglui::item* pause = timeline.clip_panel->find_item(base + 1265, oglui::type_any);
  ASSERT_NE(pause, nullptr);
  // The control carries the outer sequence's id and the composition clip's id, separated by a
  // space, so the event it sends can tell which composition is meant.
  EXPECT_EQ(pause->get_string_id(), std::to_string(seq->id) + " " + std::to_string(composition->id));
  // The splitter's double click folds the panel to the splitter line.
  oglui::event fold = region_event(1251, oglui::event_type::mouse_double_click);
  EXPECT_TRUE(timeline.oglui_callback(fold));
  EXPECT_EQ(timeline.clip_panel->get_height(), 12);
  EXPECT_FALSE(timeline.clip_panel_content->is_visible());
}

// The Regions Editing box holds its rows and its list, and the transport
// column around it holds the box's content beside the column's scroll bar
// (the column scrolls when the window is lower than its boxes).
TEST_F(time_line_info_panel, the_transport_column_holds_the_regions_box_and_the_box_its_rows) {
  // Positions are compared relative to the box or the column, so the test doesn't depend on where
  // the editor places them in the window.
  build(false);
  oglui::container* box = timeline.regions_panel_w;
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->get_parent(), nullptr);
  const oglui::container& column = *box->get_parent();
  ASSERT_EQ(box->get_items().size(), 5u);
  const int box_left = box->get_absolute_position().x();
  // The rows of sized items and the list; the icon buttons' row (the fourth)
  // takes its sizes from the skin, which this test has none of.
  for (const std::size_t index : {0u, 1u, 2u, 4u}) {
    const oglui::item* it = box->get_items()[index];
    SCOPED_TRACE(index);
    // Both edges are checked: the item starts at or after the left margin and its right edge ends
    // at or before the right one, so a row that is too wide fails even when it starts in the right
    // place.
    EXPECT_GE(it->get_absolute_position().x() - box_left, box->get_margin());
    EXPECT_LE(it->get_absolute_position().x() - box_left + it->get_width(), box->get_width() - box->get_margin());
  }
  // The box's content ends left of where the column's scroll bar stands.
  EXPECT_LE(box_left - column.get_absolute_position().x() + box->get_width() - box->get_margin(),
            column.get_width() - column.get_scroll_bar_size());
}

// Follows the box from its items to the model: build it twice, add two regions, pick one, trim it,
// delete it and undo. The later steps depend on the earlier ones, since picking decides which
// region "Out" and delete act on.
TEST_F(time_line_info_panel, the_regions_box_is_built_once_and_its_items_add_pick_set_and_delete_regions) {
  build(false);
  oglui::container* box = timeline.regions_panel_w;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_id(), base + 1002);
  EXPECT_EQ(box->get_label(), "Regions Editing");
  // The box was already filled by the build. A second call must find that out and leave the five
  // items alone.
  timeline.build_regions_panel(*box);
  ASSERT_EQ(box->get_items().size(), 5u) << "four rows and the list, once";
  for (int id : {1026, 1027, 1031, 1032, 1034, 1035, 1037, 1038, 1039, 50643042, 50643043}) {
    // Counts the matches because find_item returns a single pointer and so can't reveal a
    // duplicate. The search covers the box's own items and one level below, where the rows keep
    // their buttons.
    int found = 0;
    for (oglui::item* it : box->get_items()) {
      if (it->get_id() == base + id) ++found;
      if (auto* line = dynamic_cast<oglui::container*>(it))
        for (oglui::item* inner : line->get_items()) found += inner->get_id() == base + id ? 1 : 0;
    }
    EXPECT_EQ(found, 1) << id;
  }
  // Without a current sequence the box stays as it was.
  const int current = data->sequence_iface.current_sequence_id;
  // An id that matches no sequence makes the current one impossible to find. The real id is put
  // back afterwards, as the region steps need it.
  data->sequence_iface.current_sequence_id = -12345;
  timeline.build_regions_panel(*box);
  EXPECT_EQ(box->get_items().size(), 5u);
  data->sequence_iface.current_sequence_id = current;

  undo_manager& undo = *singleton<undo_manager>::get_instance();
  // Starts from an empty history, so the undo further down can only take back edits made in this
  // test.
  undo.clear();
  // A new region starts at the master clock's time, so the two lie at frames 30 and 200 and stand
  // in the list in that order.
  data->master_clock.set_time(frames(30));
  oglui::event add = region_event(1031);
  ASSERT_TRUE(timeline.oglui_callback(add));
  data->master_clock.set_time(frames(200));
  ASSERT_TRUE(timeline.oglui_callback(add));
  ASSERT_EQ(root->regions.size(), 2u);
  timeline.update_toolbar_oglui();
  auto* regions = dynamic_cast<oglui::list*>(timeline.window->find_item(base + 1039, oglui::type_any));
  ASSERT_NE(regions, nullptr);
  ASSERT_EQ(regions->get_row_count(), 2);
  EXPECT_EQ(regions->get_list_item(1)->get_label(), root->regions[1].name);
  EXPECT_EQ(regions->get_selected_index(), 1) << "the region added last is current";

  // Picking the first row makes its region current by its id and puts the show at its start.
  regions->select_item(0);
  oglui::event pick = region_event(1039, oglui::event_type::selection_changed);
  // The event names the region by the custom id of its list row; the row number travels beside it
  // in i_value.
  pick.caller_id = regions->get_list_item(0)->get_custom_id();
  pick.i_value = 0;
  ASSERT_TRUE(timeline.oglui_callback(pick));
  EXPECT_EQ(root->current_region_id, root->regions[0].id);
  timeline.update_toolbar_oglui();
  auto* in_time = dynamic_cast<oglui::slider_ltc*>(timeline.window->find_item(base + 1035, oglui::type_any));
  ASSERT_NE(in_time, nullptr);
  // The slider follows the region now current, which starts at frame 30, and its upper limit is
  // the length of the sequence.
  EXPECT_DOUBLE_EQ(in_time->get_value(), 30.0);
  EXPECT_DOUBLE_EQ(in_time->get_max_value(), 300.0);

  // "Out" at frame 100 ends it there; the delete button takes it away; each undoes.
  timeline.time_current = frames(100);
  oglui::event out = region_event(1037);
  ASSERT_TRUE(timeline.oglui_callback(out));
  EXPECT_EQ((root->regions[0].start + root->regions[0].duration).to_frames(), 100);
  oglui::event remove = region_event(1032);
  ASSERT_TRUE(timeline.oglui_callback(remove));
  ASSERT_EQ(root->regions.size(), 1u);
  timeline.update_toolbar_oglui();
  EXPECT_EQ(regions->get_row_count(), 1);
  // One undo takes back only the deletion: the region returns to the first place with its out
  // point still at 100, so the trim before it was a step of its own.
  undo.undo();
  ASSERT_EQ(root->regions.size(), 2u);
  EXPECT_EQ((root->regions[0].start + root->regions[0].duration).to_frames(), 100);

  // Re-centring puts the play head at a fifth of the view, or the view's
  // end at the show's end when the play head is near it.
  timeline.set_view_range(0.0, 0.5);
  timeline.zoom_slider->set_range(0.0, 0.5);
  timeline.zoom_slider->set_cursor_value(0.9);
  timeline.recenter_view(0.2);
  EXPECT_DOUBLE_EQ(timeline.time_pos_max, 1.0);
  EXPECT_DOUBLE_EQ(timeline.time_pos_min, 0.5);
  timeline.zoom_slider->set_cursor_value(0.4);
  timeline.recenter_view(0.2);
  EXPECT_NEAR(timeline.time_pos_min, 0.3, 1e-9);
  EXPECT_NEAR(timeline.time_pos_max, 0.8, 1e-9);

  // "display" shows and hides the region bar.
  oglui::event display = region_event(1026, oglui::event_type::value_changed);
  display.b_value = true;
  ASSERT_TRUE(timeline.oglui_callback(display));
  EXPECT_TRUE(timeline.region_row->is_visible());
  display.b_value = false;
  ASSERT_TRUE(timeline.oglui_callback(display));
  EXPECT_FALSE(timeline.region_row->is_visible());
}

// The region bar through real pointer messages, its events going to the
// timeline's chain: a right click on a region makes it current before its
// menu opens; a drag moves the current region, a drag from its end trims it;
// each is one undo step.
TEST_F(time_line_info_panel, the_region_bar_makes_a_right_clicked_region_current_and_moves_and_trims_with_the_pointer) {
  build(false);
  const int first = root->add_time_region_between(frames(30), frames(90));
  const int second = root->add_time_region_between(frames(200), frames(260));
  // The second region is made current so that the right click on the first has something to
  // change.
  root->set_current_region(second);
  oglui::event display = region_event(1026, oglui::event_type::value_changed);
  display.b_value = true;
  ASSERT_TRUE(timeline.oglui_callback(display));
  timeline.rebuild_rows();
  // Events now take the real route from the widgets to the timeline, in place of being made by
  // hand and passed to its callback.
  ui().set_event_callback([this](oglui::event& e) { return timeline.oglui_callback(e); });
  // Looks the block up by region id at the time of the call. The bar rebuilds its blocks after an
  // edit, so a pointer from before the edit must not be used again.
  const auto block_of = [this](int region_id) -> oglui::time_region_item* {
    for (oglui::item* it : timeline.region_row->get_items())
      if (auto* block = dynamic_cast<oglui::time_region_item*>(it); block != nullptr && block->region_id == region_id)
        return block;
    return nullptr;
  };
  // Delivers the waiting events after each pointer message, so the timeline has handled one
  // message before the test checks its effect or sends the next.
  const auto send = [](oglui::vector2i at, int button, int action) {
    ui().on_mouse_button(at.x(), at.y(), button, action);
    ui().deliver_events();
  };
  oglui::time_region_item* block = block_of(first);
  ASSERT_NE(block, nullptr);
  // A block wider than 40 pixels puts its middle at least 20 pixels from either end, which keeps
  // the later drag a move and not a trim.
  ASSERT_GT(block->get_width(), 40);
  const oglui::vector2i middle = block->get_absolute_position() + oglui::vector2i(block->get_width() / 2, 8);
  send(middle, oglui::mouse_button::right, oglui::mouse_action::press);
  EXPECT_EQ(root->current_region_id, first) << "current on the press, before the menu";
  EXPECT_TRUE(block->selected);
  EXPECT_FALSE(block_of(second)->selected);
  send(middle, oglui::mouse_button::right, oglui::mouse_action::release);
  EXPECT_EQ(ui().get_popup(), timeline.region_menu.get());
  // Closes the menu so that the left press that follows reaches the region bar.
  ui().set_popup(nullptr);

  undo_manager& undo = *singleton<undo_manager>::get_instance();
  undo.clear();
  // The whole show is in view, so the row's width stands for 300 frames. On a row 1200 pixels wide
  // a pixel would be 0.25 frames: the drag of 40 pixels moves the region by 10 frames and the
  // later one of 20 pixels lengthens it by 5.
  const double frames_per_pixel = 300.0 / timeline.region_row->get_width();
  send(middle, oglui::mouse_button::left, oglui::mouse_action::press);
  send(middle + oglui::vector2i(40, 0), -1, oglui::mouse_action::drag);
  // During the drag the bar shows a ghost region; the result is read from the model after the
  // release.
  ASSERT_NE(timeline.region_row->get_ghost_region(), nullptr);
  send(middle + oglui::vector2i(40, 0), oglui::mouse_button::left, oglui::mouse_action::release);
  const time_region* moved = root->find_region(first);
  ASSERT_NE(moved, nullptr);
  // The cast drops the fraction, so the expected shift is rounded down to whole frames. The
  // duration must stay at 60, which tells a move from a trim.
  const std::int64_t shift = static_cast<std::int64_t>(40 * frames_per_pixel);
  EXPECT_EQ(moved->start.to_frames(), 30 + shift);
  EXPECT_EQ(moved->duration.to_frames(), 60);

  // The rebuilt block's last pixel trims the out point.
  block = block_of(first);
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(block->selected);
  const oglui::vector2i end = block->get_absolute_position() + oglui::vector2i(block->get_width() - 1, 8);
  send(end, oglui::mouse_button::left, oglui::mouse_action::press);
  send(end + oglui::vector2i(20, 0), -1, oglui::mouse_action::drag);
  send(end + oglui::vector2i(20, 0), oglui::mouse_button::left, oglui::mouse_action::release);
  // Fetched again by id after each edit, since a pointer into the regions may not outlive a change
  // to them.
  moved = root->find_region(first);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->start.to_frames(), 30 + shift);
  EXPECT_EQ(moved->duration.to_frames(), 60 + static_cast<std::int64_t>(20 * frames_per_pixel));
  // The first undo takes back the trim and the second the move. If either drag had left more than
  // one step, the region wouldn't be back at 30 with 60 frames.
  undo.undo();
  undo.undo();
  moved = root->find_region(first);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->start.to_frames(), 30);
  EXPECT_EQ(moved->duration.to_frames(), 60);
}

// The "Timeline Search" window: its items, the search by text, kind and
// screen, "Go to Next" / "Go to Previous" with their wrap, and a pick in the
// result table.
TEST_F(time_line_info_panel, the_search_window_lists_filters_and_steps_through_the_clips_found) {
  // The four clips start at frames 0, 50, 100 and 150, which fixes the order of the results. Only
  // two get a name with "take" in it, so the text filter can tell them from the others.
  const auto alpha = clip(clip_kind_media);
  alpha->name = "alpha take";
  const auto cue = clip(clip_kind_cue);
  const auto beta = clip(clip_kind_media);
  beta->name = "beta take";
  const auto last = clip(clip_kind_empty);
  build(false);
  std::vector<timing::time> times;
  // Keeps only the updates that ask for a time. The last entry shows where the show was sent, and
  // the count shows whether it was sent at all.
  timeline.set_update_callback([&times](const type::show_update_event& e) {
    if (const auto* request = e.get_time_request()) times.push_back(request->time);
  });
  timeline.open_search_window();
  ASSERT_NE(timeline.search_window, nullptr);
  auto* table = dynamic_cast<oglui::table_widget*>(timeline.search_window->find_item(base + 51200007, oglui::type_any));
  auto* kinds = dynamic_cast<oglui::combo*>(timeline.search_window->find_item(base + 51200004, oglui::type_any));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(kinds, nullptr);
  ASSERT_NE(timeline.search_window->find_item(base + 51200002, oglui::type_any), nullptr);
  ASSERT_NE(timeline.search_window->find_item(base + 51200005, oglui::type_any), nullptr);
  ASSERT_NE(timeline.search_window->find_item(base + 51200006, oglui::type_any), nullptr);
  ASSERT_EQ(table->get_column_count(), 4);
  EXPECT_EQ(table->get_column(0).title, "#");
  EXPECT_EQ(table->get_column(0).width, 40);
  EXPECT_EQ(table->get_column(3).title, "In");
  EXPECT_EQ(table->get_column(3).width, 200) << "as wide as Name and Screen";
  ASSERT_EQ(kinds->get_item_count(), 12);
  EXPECT_EQ(kinds->get_item(0)->name, "All Types");
  EXPECT_EQ(kinds->get_selected_id(), -1);
  EXPECT_EQ(kinds->get_item(4)->id, clip_kind_fx_graph);

  // The text field reports its input as a rename event with the text in s_value, while the kind
  // and screen combos report a selection change with the id in i_value. A filter stays in force
  // until it is set again, so the steps below reset one before they test another.
  const auto find = [this](int offset, int i_value, const std::string& text) {
    oglui::event e = region_event(offset, offset == 51200002 ? oglui::event_type::rename
                                                              : oglui::event_type::selection_changed);
    e.i_value = i_value;
    e.s_value = text;
    return timeline.oglui_callback(e);
  };
  ASSERT_TRUE(find(51200002, 0, ""));
  EXPECT_EQ(timeline.search_results, (std::vector<int>{alpha->id, cue->id, beta->id, last->id}))
      << "an empty text with All Types lists every clip but the screen's master clip, by start";
  EXPECT_EQ(table->get_cell(1, 0).text, "alpha take");

  // One clip that will be found and one that won't are selected beforehand, so the filter has to
  // clear one flag and keep the other.
  beta->selected = true;
  cue->selected = true;
  ASSERT_TRUE(find(51200004, clip_kind_cue, ""));
  EXPECT_EQ(timeline.search_results, (std::vector<int>{cue->id}));
  EXPECT_FALSE(beta->selected) << "the selection keeps only the clips found";
  EXPECT_TRUE(cue->selected);
  ASSERT_TRUE(find(51200004, -1, ""));
  ASSERT_TRUE(find(51200002, 0, "TAKE"));
  EXPECT_EQ(timeline.search_results, (std::vector<int>{alpha->id, beta->id})) << "words match in any case";
  // The words are matched one by one and in any order: "alpha take" holds both "take" and "al",
  // while "beta take" lacks "al".
  ASSERT_TRUE(find(51200002, 0, "take al"));
  EXPECT_EQ(timeline.search_results, (std::vector<int>{alpha->id})) << "every word must occur";
  ASSERT_TRUE(find(51200002, 0, ""));
  ASSERT_TRUE(find(51200003, 424242, ""));
  EXPECT_EQ(timeline.search_results.size(), 4u) << "a screen that does not exist filters nothing";
  ASSERT_TRUE(find(51200003, root->id, ""));
  EXPECT_EQ(timeline.search_results.size(), 4u);

  // With nothing selected "Go to Next" takes the first hit, then steps and
  // wraps after the last; "Go to Previous" from the first wraps to the last.
  for (const auto& c : row->containers) c->selected = false;
  std::vector<int> visited;
  // Four steps visit the four hits and the fifth shows the wrap. After a step exactly one clip is
  // selected, and the next step starts from it.
  for (int step = 0; step < 5; ++step) {
    oglui::event next = region_event(51200005);
    ASSERT_TRUE(timeline.oglui_callback(next));
    const std::vector<int> selected = seq->get_selected_container_ids();
    ASSERT_EQ(selected.size(), 1u);
    visited.push_back(selected.front());
  }
  EXPECT_EQ(visited, (std::vector<int>{alpha->id, cue->id, beta->id, last->id, alpha->id}));
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times.back(), alpha->start) << "the show goes to the clip's start";
  // The loop ended on the first hit, so one step back has to wrap to the last clip, which starts
  // at frame 150.
  oglui::event previous = region_event(51200006);
  ASSERT_TRUE(timeline.oglui_callback(previous));
  EXPECT_EQ(seq->get_selected_container_ids(), (std::vector<int>{last->id}));
  EXPECT_EQ(times.back(), last->start);
  for (const auto& c : row->containers) c->selected = false;
  ASSERT_TRUE(timeline.oglui_callback(previous));
  EXPECT_EQ(seq->get_selected_container_ids(), (std::vector<int>{last->id})) << "none selected: the last hit";

  // A double click in the table selects its rows' clips and goes to the single one.
  oglui::event pick = region_event(51200007, 5);
  // The table passes the picked clips' ids as text in s_data; with several rows they are joined by
  // "|", as in the second pick below.
  pick.s_data = std::to_string(beta->id);
  ASSERT_TRUE(timeline.oglui_callback(pick));
  EXPECT_EQ(seq->get_selected_container_ids(), (std::vector<int>{beta->id}));
  EXPECT_EQ(times.back(), beta->start);
  pick.event_type = oglui::event_type::selection_changed;
  pick.s_data = std::to_string(alpha->id) + "|" + std::to_string(cue->id);
  // Taken before the plain pick, so an unchanged count shows that the selection changed without a
  // time request.
  const std::size_t sent = times.size();
  ASSERT_TRUE(timeline.oglui_callback(pick));
  EXPECT_EQ(seq->get_selected_container_ids(), (std::vector<int>{alpha->id, cue->id}));
  EXPECT_EQ(times.size(), sent) << "a plain pick does not move the show";
}

// The time-code preview shows a frame count as hh:mm:ss:ff on its button,
// and nothing breaks without the button.
TEST_F(time_line_info_panel, the_time_code_preview_shows_a_frame_count_on_its_button) {
  build(false);
  oglui::event preview = region_event(1019);
  // At 30 frames a second, one hour, one minute and one second make 3661 * 30 = 109830 frames, and
  // three more give 109833, which reads 01:01:01:03.
  preview.d_value = 30.0 * (3600 + 60 + 1) + 3;
  EXPECT_TRUE(timeline.oglui_callback(preview));
  // The first call ran without this button. It is added now under offset 1018, where the preview
  // event, sent from offset 1019, writes its text.
  auto* text = new oglui::button("", base + 1018);
  timeline.window->add_item(text);
  EXPECT_TRUE(timeline.oglui_callback(preview));
  EXPECT_EQ(text->get_label(), "01:01:01:03");
}

}  // namespace
}  // namespace oxel::show
