/*
 * Checks the helpers and panel classes behind the show editor: timecode and id tables, picking and
 * coordinates on the preview canvas, curve placement, the effect stack, and showing, hiding and
 * refreshing panels. The plain lookups run on literal values, while the panel tests build widgets
 * by hand. Panels find many of their widgets by numbers counted from ui_id_base, so a test sets a
 * base and gives its widgets the matching ids. Windows go into one shared oglui_interface and
 * graphs into one shared graph_manager. What a test adds there must be taken out again, because
 * leftovers would change which window is in front or which graphs exist for the tests that follow.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "oxel/math/transpose.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/show_data.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/timing/time.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// The number holds two decimal digits per field, read from the right. Digits beyond the eighth are
// dropped, so 123456789 loses its leading 1, and fields such as 67 and 89 are printed as they are,
// with no carry. A negative number keeps its sign in front.
TEST(show_panel_utilities, timecode_numbers_as_text) {
  const struct {
    std::int64_t number;
    const char* text;
  } cases[] = {{1020304, "01:02:03:04"}, {123456789, "23:45:67:89"}, {0, "00:00:00:00"}, {-1020304, "-01:02:03:04"}};
  for (const auto& c : cases) EXPECT_EQ(timing::timecode_number_to_string(c.number), c.text) << c.number;
}

// Only the last two digits, the frames, are rescaled: 20 * 30000 / 25000 = 24. The result is cut,
// not rounded, and does not carry into the seconds: 29 gives 34.8 and becomes 34. Equal rates, or
// a source rate of 0 that could not be divided by, leave the number as it was.
TEST(show_panel_utilities, timecode_frames_rescale_between_rates) {
  const struct {
    std::int64_t number, from, to, expected;
  } cases[] = {{10203420, 25000, 30000, 10203424}, {10203424, 30000, 25000, 10203420},
               {10203429, 25000, 30000, 10203434}, {10203429, 25000, 25000, 10203429},
               {10203429, 0, 30000, 10203429}};
  for (const auto& c : cases)
    EXPECT_EQ(rescale_timecode_frames(c.number, c.from, c.to), c.expected) << c.number << " " << c.from;
}

TEST(show_panel_utilities, effect_graph_window_sizes) {
  const fx_graph_window_sizes sizes = get_fx_graph_window_sizes(1920, 1000, 4);
  // The picture and the graph view come out with the same height and differ in width.
  EXPECT_EQ(sizes.picture, (std::pair{1191, 429}));
  EXPECT_EQ(sizes.graph_view, (std::pair{1666, 429}));
}

TEST(show_panel_utilities, small_tables) {
  std::array<double, 4> m{1, 2, 3, 4};
  // The same array is passed for both arguments, so the result must be right even when they
  // overlap. Transposing swaps the two middle elements, 2 and 3.
  EXPECT_EQ(math::transpose_2x2(m, m), (std::array<double, 4>{1, 3, 2, 4}));

  // Indexed by type. The first and last entries stand for the values just outside the named range
  // 1 to 5.
  const char* names[] = {"Invalid", "Particle Class", "Particle Cluster", "Booster Data",
                         "CUDA Texture", "CUDA Primitive", "Invalid"};
  for (int type = 0; type <= 6; ++type) EXPECT_EQ(physics::particle::get_particle_data_type_name(type), names[type]);

  // Two parameters can share one item, as 0 and 1 do at 148 in the reverse table below. Ids
  // without an item, such as 6 and 144, give -999999999 and not 0 or -1.
  const std::pair<std::int64_t, int> offsets[] = {{0, 148},         {3, 150},         {4, 107},
                                                  {130, 50643017},  {131, 50643009},  {143, 50643046},
                                                  {6, -999999999},  {144, -999999999}};
  for (const auto& [id, offset] : offsets) EXPECT_EQ(get_parameter_item_offset(id), offset) << id;
}

// The clip properties panel's items and the parameters behind them.
TEST(show_panel_utilities, property_items_map_to_their_clip_parameters) {
  // The reverse of the table above. An item may stand for two parameters, for one, or for none,
  // and an offset that is unknown, zero or negative gives an empty list.
  const struct {
    int offset;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {148, {0, 1}},      {150, {2, 3}},       {107, {4}},      {140, {5}},  // opacity, not "pan y"
      {50643025, {140}},  {50643013, {126}},   {50643046, {143}},
      {50643012, {}},     {50643018, {}},      {149, {}},       {0, {}},     {-5, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(layer_interface::get_item_parameter_ids(c.offset), c.ids) << c.offset;
  // Every listed parameter maps back to its item.
  for (int offset : {107, 140, 148, 150, 50643004, 50643017, 50643026, 50643045})
    for (const std::int64_t id : layer_interface::get_item_parameter_ids(offset))
      EXPECT_EQ(get_parameter_item_offset(id), offset) << id;
}

// One preview window, index 0, on a fresh show. Index 1 is used in the tests as a window that does
// not exist.
class preview_canvas : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    data = std::make_unique<show_data>();
    manager.set_show_data(data.get());
    manager.add_window();
  }
  // Declared before manager, which was handed the raw pointer. Members are destroyed in reverse
  // order, so the show outlives the manager.
  std::unique_ptr<show_data> data;
  preview_window_manager manager;
};

TEST_F(preview_canvas, handle_groups_and_window_lookups) {
  preview_window& window = manager.preview_windows[0];
  // Groups start at 1000 and are 10000 ids wide: 21005 is the group at 21000 with item 5, and
  // 110999 is the last item of the last group at 101000. An id below 1000, or from 111000 on,
  // belongs to no group and gives -1 for both.
  const std::pair<int, std::pair<int, int>> cases[] = {
      {21005, {21000, 5}}, {1000, {1000, 0}}, {110999, {101000, 9999}}, {9, {-1, -1}}, {111000, {-1, -1}}};
  for (const auto& [active, expected] : cases) {
    window.active_handle_id = active;
    EXPECT_EQ(manager.get_handle_group(0), expected.first) << active;
    EXPECT_EQ(manager.get_handle_item_index(0), expected.second) << active;
  }
  EXPECT_EQ(manager.get_handle_group(1), -1);
  window.base_container_id = 77;
  window.preview_mode = 2;
  // The lookup goes from a container id to the index of the window, and an id no window has gives
  // -1.
  EXPECT_EQ(manager.find_window_index(77), 0);
  EXPECT_EQ(manager.find_window_index(78), -1);
  EXPECT_EQ(manager.get_preview_mode(0), 2);
  EXPECT_EQ(manager.get_preview_mode(-1), -1);
  EXPECT_EQ(manager.get_window(1), nullptr);
}

TEST_F(preview_canvas, picking_prefers_the_lower_id_and_respects_the_lock) {
  // Without a selected clip the gizmo is free only while the show stands still.
  data->master_clock.pause();
  // The box spans 0 to 0.1 on both axes, so its centre is at 0.05, 0.05. A pointer given as 5, 5
  // is far out of reach and keeps the other pointer argument the only one that can hit.
  const std::array<double, 2> origin{0.0, 0.0};
  const std::array<double, 2> size{0.1, 0.1};
  const std::array<double, 2> none{0.0, 0.0};
  // Between corner 2 (0, 0) and middle 6 (0.05, 0): equally close.
  EXPECT_EQ(manager.pick_canvas_handle(origin, size, none, {5, 5}, {0.025, 0.0}, 0), 2);
  // Nothing within reach.
  EXPECT_EQ(manager.pick_canvas_handle(origin, size, none, {5, 5}, {0.5, 0.5}, 0), 0);
  // The anchor is measured to the item pointer, with the centre offset.
  EXPECT_EQ(manager.pick_canvas_handle(origin, size, {0.3, 0.0}, {0.35, 0.05}, {5, 5}, 0), 9);

  manager.preview_windows[0].canvas_manipulation_tool = 3;
  // With tool 3 the handles of the box are not picked: the pointer lies right on corner 2 and
  // still gets 0. The list of items is empty at this moment, so nothing else can answer.
  EXPECT_EQ(manager.pick_canvas_handle(origin, size, none, {0.0, 0.0}, {0.0, 0.0}, 0), 0);
  canvas_item item;
  item.position = {0.5, 0.5};
  item.third_point = {0.52, 0.5};
  item.has_extra_points = 1;
  item.width = 0.2;
  item.height = 0.2;
  // Two items in the same place, so that every hit below is a tie. The first item must win, which
  // gives 1000 and not 1001.
  manager.canvas_items = {item, item};
  // Without "Ease Points" and "Size Windows" (both on in a new window) only the point is there.
  manager.preview_windows[0].show_item_points = false;
  manager.preview_windows[0].show_item_boxes = false;
  // The pointer is 0.02 from the item's position and exactly on its third point. While the points
  // are hidden, the position takes the hit.
  EXPECT_EQ(manager.pick_canvas_handle(origin, size, none, {0.52, 0.5}, {0.0, 0.0}, 0), 1000);
  manager.preview_windows[0].show_item_points = true;
  // Now that the points are shown, the nearer third point wins, although its id is higher. The
  // lower id decides only between equal distances.
  EXPECT_EQ(manager.pick_canvas_handle(origin, size, none, {0.52, 0.5}, {0.0, 0.0}, 0), 21000);
  manager.preview_windows[0].show_item_boxes = true;
  // The box reaches from 0.5 by half its width of 0.2 to 0.6, so the pointer at 0.61 is close to
  // its corner and far from the other points.
  EXPECT_EQ(manager.pick_canvas_handle(origin, size, none, {0.61, 0.61}, {0.0, 0.0}, 0), 61000);
  EXPECT_EQ(manager.pick_canvas_handle(origin, size, none, {0.5, 0.5}, {0.0, 0.0}, 1), 0);
}

TEST_F(preview_canvas, window_points_map_to_the_canvas) {
  // The arguments are the pointer in pixels, the size of the window, whether to go on into clip
  // space, and the index of the window.
  const auto centre = manager.window_to_canvas({320, 240}, 640, 480, false, 0);
  // The default zoom 0.95 keeps the centre where it is.
  EXPECT_NEAR(centre[0], 0.5, 1e-12);
  EXPECT_NEAR(centre[1], 0.5, 1e-12);
  preview_window& window = manager.preview_windows[0];
  window.zoom = 1.0;
  // At zoom 1 the canvas fills the window, so the result is the pixel divided by the size. Both y
  // axes run the same way: pixel 480 of 480 gives 1.
  const auto corner = manager.window_to_canvas({0, 480}, 640, 480, false, 0);
  EXPECT_NEAR(corner[0], 0.0, 1e-12);
  EXPECT_NEAR(corner[1], 1.0, 1e-12);
  // Panned by half the canvas (pan 1 moves by half the window).
  window.pan_x = 1.0;
  // The pointer in the middle of the window, 0.5 before, now lies on the left edge of the canvas.
  EXPECT_NEAR(manager.window_to_canvas({320, 240}, 640, 480, false, 0)[0], 0.0, 1e-12);
  // Without a selected clip the clip space is the canvas.
  window.pan_x = 0.0;
  // 160 of 640 pixels is 0.25. Clip space is asked for, but with no clip selected there is no
  // transform to undo.
  const auto clip_space = manager.window_to_canvas({160, 240}, 640, 480, true, 0);
  EXPECT_NEAR(clip_space[0], 0.25, 1e-12);
  // There is no window 5, so the pointer comes back in pixels, unconverted.
  EXPECT_EQ(manager.window_to_canvas({3, 4}, 640, 480, false, 5), (std::array<double, 2>{3, 4}));
}

TEST_F(preview_canvas, clip_rotation_is_undone_in_clip_space) {
  sequence* current = data->sequence_iface.get_current_sequence();
  layer* row = current->sub_sequences.front()->add_layer(false);
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_media);
  clip->duration = timing::time(10e6);
  // The transform is taken from the selected clip, so without this clip space would equal the
  // canvas and the angle would have no effect.
  clip->selected = true;
  clip->set_default_value(123, 90.0);  // angle
  clip->set_default_value(0, 0.0);
  clip->set_default_value(1, 0.0);
  clip->set_default_value(142, 0.5);  // the centre of the canvas
  clip->set_default_value(143, 0.5);
  clip_transform t;
  ASSERT_TRUE(manager.get_current_clip_transform(t));
  EXPECT_EQ(t.rotation[2], 90.0);
  manager.preview_windows[0].zoom = 1.0;
  // A point right of the centre, turned back by 90 degrees, lies above it.
  const auto p = manager.window_to_canvas({480, 240}, 640, 480, true, 0);
  EXPECT_NEAR(p[0], 0.5, 1e-9);
  // The turn is made in pixels, not in fractions of the canvas. The pointer is 160 pixels right of
  // the centre and ends 160 pixels above it, which is a third of the height of 480. Turning the
  // fraction 160 / 640 instead would give 0.25 and distort the clip on a canvas that is not
  // square.
  EXPECT_NEAR(p[1], 0.5 - 160.0 / 480.0, 1e-9);
}

TEST_F(preview_canvas, motion_path_has_one_item_per_keyframe_time) {
  sequence* current = data->sequence_iface.get_current_sequence();
  layer* row = current->sub_sequences.front()->add_layer(false);
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_media);
  clip->duration = timing::time(10e6);
  // Both axes have to be enabled, or no path is built; the last part of the test switches one off
  // to show it.
  clip->set_keyframes_enabled(0, true);
  clip->set_keyframes_enabled(1, true);
  clip->set_default_value(0, 0.0);
  clip->set_default_value(1, 0.0);
  // The keyframes belong to the clip, and these pointers are borrowed. x has keys at 1 s and 3 s,
  // y at 2 s and 3 s, so there are three different times.
  container_keyframe* x1 = clip->add_keyframe_at(timing::time(1e6), 0);
  container_keyframe* y2 = clip->add_keyframe_at(timing::time(2e6), 1);
  container_keyframe* x3 = clip->add_keyframe_at(timing::time(3e6), 0);
  container_keyframe* y3 = clip->add_keyframe_at(timing::time(3e6), 1);
  ASSERT_TRUE(x1 && y2 && x3 && y3);
  x1->d_value = 0.2;
  x3->d_value = 0.6;
  y2->d_value = 0.4;
  y3->d_value = 0.8;
  y3->selected = true;
  // The second part of the ease is an offset in value from the keyframe, which becomes the third
  // point of its item.
  x1->ease_out.second = 0.05;
  manager.build_canvas_items(clip.get(), {x1, x3}, {y2, y3}, {1.0, 2.0});
  ASSERT_EQ(manager.canvas_items.size(), 3u);
  // At 3 s both axes have a key, but the time gets one item, and the y keyframe stands for it. At
  // 1 s and 2 s the one key there is stands for itself.
  ASSERT_EQ(manager.canvas_keyframes, (std::vector<container_keyframe*>{x1, y2, y3}));
  const canvas_item& first = manager.canvas_items[0];
  // The last argument shifts the whole path: 0.2 + 1.0 on x, and 2.0 is added on y.
  EXPECT_DOUBLE_EQ(first.position[0], 1.2);
  // y follows the interpolated y track at 1 s: between 0 at 0 s and 0.4 at 2 s.
  double y_at_1 = 0.0;
  // Read from the clip instead of written as a number, so the check does not depend on how the
  // curve runs between its keys.
  ASSERT_TRUE(clip->get_keyframed_value(timing::time(1e6), 1, y_at_1));
  EXPECT_DOUBLE_EQ(first.position[1], 2.0 + y_at_1);
  // The position at 1.2 plus the ease of 0.05.
  EXPECT_DOUBLE_EQ(first.third_point[0], 1.25);
  EXPECT_DOUBLE_EQ(first.width, 1.0);
  EXPECT_DOUBLE_EQ(manager.canvas_items[2].position[0], 1.6);
  EXPECT_DOUBLE_EQ(manager.canvas_items[2].position[1], 2.8);
  // The selection comes from y3, the keyframe that stands for the item; x3 at the same time is not
  // selected.
  EXPECT_TRUE(manager.canvas_items[2].selected);
  EXPECT_FALSE(manager.canvas_items[1].selected);

  // Not animated on both axes: no path.
  clip->set_keyframes_enabled(1, false);
  // Both key lists are still passed in full, so it is the switched-off axis that empties the path,
  // and the items of the call before are cleared.
  manager.build_canvas_items(clip.get(), {x1, x3}, {y2, y3}, {0.0, 0.0});
  EXPECT_TRUE(manager.canvas_items.empty());
}

// Points come in as frames and values and leave as pixels, changed in place. The view is 300 by
// 100 pixels and shows 60 frames, so one frame is 5 pixels wide.
TEST(keyframe_curve_view, points_fill_the_middle_and_handles_reach_a_third) {
  keyframe_editor::curves all;
  curve_point a;
  a.x = 0;
  a.y = 0.0;
  a.has_handles = true;
  a.in_x = a.out_x = 0;
  a.in_y = a.out_y = 0.0;
  curve_point b = a;
  b.x = 30;
  b.y = 1.0;
  b.in_x = 29;  // slope -0.5 of the value per frame before b
  b.in_y = 1.5;
  b.out_x = b.out_y = 0;
  b.selected = true;
  all[0] = {a, b};
  const curve_view_geometry view{300.0, 100.0, 60.0, 0.0, 0.0, 30.0};
  keyframe_editor::place_points(all, view);
  const curve_point& pa = all[0][0];
  const curve_point& pb = all[0][1];
  // The values 0 to 1 fill the middle 90 of 100 pixels, with 5 free at the top and bottom. Pixels
  // count downward, so the value 0 lies at 95 and the value 1 at 5.
  EXPECT_DOUBLE_EQ(pa.y, 95.0);
  EXPECT_DOUBLE_EQ(pb.y, 5.0);
  EXPECT_DOUBLE_EQ(pb.x, 150.0);
  // b's in handle: a third of the way back to a, on the same slope.
  EXPECT_DOUBLE_EQ(pb.in_x, 100.0);
  // Placed: b (150, 5), its handle (145, -40): 9 pixels down per pixel.
  EXPECT_DOUBLE_EQ(pb.in_y, 5.0 - 9.0 * 50.0);
  // The raw handle is 50 pixels from b measured in a straight line, whereas in_x is 50 pixels away
  // along the x axis alone. On a slope this steep the two points are far apart.
  EXPECT_NEAR(std::hypot(pb.in_raw_x - pb.x, pb.in_raw_y - pb.y), 50.0, 1e-9);
  // a has no point before it: its in handle stays.
  EXPECT_DOUBLE_EQ(pa.in_x, 0.0);
  // The first point has a neighbour after it, so its out handle does reach a third of the way,
  // from 0 to 50.
  EXPECT_DOUBLE_EQ(pa.out_x, 50.0);

  // The points span 0 to 150 pixels, and a tenth of that, 15, is added on either side.
  const curve_view_rect reset = keyframe_editor::reset_view(view);
  EXPECT_DOUBLE_EQ(reset.x0, -15.0);
  EXPECT_DOUBLE_EQ(reset.x1, 165.0);
  const auto fractions = keyframe_editor::get_view_fractions(reset, view);
  // The edges are divided by the width of the view and held between 0 and 1: 165 / 300 = 0.55,
  // while -15 becomes 0.
  EXPECT_EQ(fractions, (std::array<double, 4>{0.0, 0.0, 0.55, 1.0}));

  // A copy of the placed points with the selection removed. With nothing to snap to, the view has
  // to stay whole instead of shrinking to an empty range.
  keyframe_editor::curves unselected = all;
  for (auto& p : unselected[0]) p.selected = false;
  const auto whole = keyframe_editor::get_view_fractions(keyframe_editor::snap_view_to_selected(unselected, view), view);
  EXPECT_NEAR(whole[0], 0.0, 1e-3);
  EXPECT_NEAR(whole[2], 1.0, 1e-3);
}

}  // namespace
}  // namespace oxel::show

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/container_state.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

TEST(show_panel_services, items_found_by_numeric_text_id) {
  oglui::container holder("holder", 1, true, false, false, oglui::vector2i(0, 0));
  auto* a = new oglui::toggle("a", 10, false);
  auto* b = new oglui::toggle("b", 11, false);
  a->set_string_id("x7");
  b->set_string_id("12a");
  holder.add_item(a);
  holder.add_item(b);
  // The lookup reads the number at the front of the text id, so "12a" matches 12, while "x7"
  // starts with a letter and does not match 7. The numeric widget ids 10 and 11 play no part.
  EXPECT_EQ(find_item_by_numeric_id(&holder, 12), b);
  EXPECT_EQ(find_item_by_numeric_id(&holder, 7), nullptr);
  oglui::container empty("empty", 2, true, false, false, oglui::vector2i(0, 0));
  // The containers are searched in turn, and one without a match does not end the search.
  EXPECT_EQ(find_item_in_containers({&empty, &holder}, 12), b);
  EXPECT_EQ(find_item_in_containers({&empty}, 12), nullptr);
}

TEST(show_panel_services, owner_names_colours_and_links) {
  EXPECT_EQ(keyframe_editor().get_name(), "Keyframe_Editor");
  EXPECT_EQ(layer_interface().get_name(), "Clip_Editor");
  EXPECT_EQ(preview_window_manager().get_name(), "Preview_Window");
  const auto colours = fx_graph_interface().get_data_type_colors();
  EXPECT_EQ(colours.size(), 9u);
  EXPECT_EQ(colours.at("Texture"), (std::array<double, 4>{0.8, 0.0, 0.8, 1.0}));
  EXPECT_EQ(colours.at("Particle Cluster"), (std::array<double, 4>{0.6, 0.0, 0.0, 1.0}));
  fx_graph_interface holder;
  // Both ids are a fixed offset plus this base, so panels with different bases do not share ids:
  // 51000000 + 100 and 50763200 + 100.
  holder.ui_id_base = 100;
  EXPECT_EQ(holder.get_editor_id_base(), 51000100);
  EXPECT_EQ(holder.get_editor_window_id(), 50763300);
  graph_link link;
  link.unlinked_sources = {20000001};
  // A link can have several sources without a connection, so it is asked about one id at a time.
  EXPECT_TRUE(link.has_unlinked_source(20000001));
  EXPECT_FALSE(link.has_unlinked_source(20000002));
}

TEST(show_panel_services, the_front_window_and_hidden_panels) {
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  layer_interface editor;
  editor.ui_id_base = 500;
  // The editor looks for its window at its base plus 4, here 504. The container added last is in
  // front, so the second window below takes that place.
  auto* panel = new oglui::widget("Clip", 504, true, false, false, oglui::vector2i(0, 0));
  auto* part = new oglui::widget("part", 600, true, false, false, oglui::vector2i(0, 0));
  auto* keep = new oglui::toggle("keep", 601, false);
  panel->add_item(part);
  panel->add_item(keep);
  ui->add_container(panel);
  EXPECT_TRUE(editor.is_in_front());
  auto* other = new oglui::widget("Other", 9999, true, false, false, oglui::vector2i(0, 0));
  ui->add_container(other);
  EXPECT_FALSE(editor.is_in_front());
  // The plain widget in the panel is hidden and the toggle beside it is left visible.
  editor.hide_panel_widgets();
  EXPECT_FALSE(part->is_visible());
  EXPECT_TRUE(keep->is_visible());
  // Both windows leave the shared interface, or they would still be in front for later tests.
  ui->remove_container(other, true);
  ui->remove_container(panel, true);
}

}  // namespace
}  // namespace oxel::show

#include "oxel/media/fx/fx_placeholder.h"
#include "oxel/media/fx/stack_fx.h"

namespace oxel::show {
namespace {

TEST(show_panel_services, effect_stack_entries_move_step_by_step) {
  media::fx::stack_fx stack;
  for (int id : {520, 620, 720, 820}) {
    media::fx::stack_fx::entry e;
    // One entry gets a name that can be told apart from the rest, so the search by name has
    // exactly one right answer.
    e.fx = std::make_shared<media::fx::fx_placeholder>(id == 720 ? "countdown_fx" : "blur_" + std::to_string(id),
                                                       "test_fx", 0);
    e.id = id;
    stack.entries.push_back(e);
  }
  // The entry passes its neighbours one at a time, so the others keep their order. A single swap
  // of places 0 and 3 would give 820, 620, 720, 520 instead.
  stack.move_entry(0, 3);
  std::vector<int> order;
  for (const auto& e : stack.entries) order.push_back(e.id);
  EXPECT_EQ(order, (std::vector<int>{620, 720, 820, 520}));
  stack.swap_entries(0, 9);  // outside: nothing
  EXPECT_EQ(stack.entries.front().id, 620);
  ASSERT_NE(stack.find_fx_by_name("countdown_fx"), nullptr);
  EXPECT_EQ(stack.find_fx_by_name("countdown_fx")->id, 720);
  // The name has to match in full; the beginning of one is not enough.
  EXPECT_EQ(stack.find_fx_by_name("countdown"), nullptr);
  EXPECT_EQ(stack.find_entry_by_id(820), &stack.entries[2]);
  stack.select_fx_by_id(520);
  EXPECT_EQ(stack.selected_index, 3);
  stack.select_fx_by_id(1);
  // An id that is not in the stack leaves the selection where it was, at the moved entry.
  EXPECT_EQ(stack.selected_index, 3);
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

TEST(show_panel_services, panels_show_and_hide_their_windows) {
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  rendering_interface rendering;
  rendering.ui_id_base = 300;
  time_code_interface codes;
  codes.ui_id_base = 400;
  // The rendering panel finds its window at its base plus 1800, here 2100. Nothing is registered
  // for the time code panel, which has to cope without one.
  auto* render_window = new oglui::widget("Rendering", 2100, true, false, false, oglui::vector2i(0, 0));
  ui->add_container(render_window);
  rendering.show_panel(false);
  EXPECT_FALSE(render_window->is_visible());
  rendering.show_panel(true);
  EXPECT_TRUE(render_window->is_visible());
  codes.show_panel(false);  // no window: nothing happens
  ui->remove_container(render_window, true);
}

}  // namespace
}  // namespace oxel::show

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/slider.h"

namespace oxel::show {
namespace {

// A preview window's container (base + 37) with its toolbar items.
class preview_toolbar : public ::testing::Test {
 protected:
  static constexpr int base = 7000;
  void SetUp() override {
    manager.ui_id_base = base;
    manager.add_window();
    window = new oglui::widget("Preview", base + 37, true, false, false, oglui::vector2i(0, 0));
    // The order of these calls fixes the index of each item in the window, counted from 0. A test
    // below removes the Checkerboard toggle by its index 3, so a new item belongs at the end.
    view_combo = add(new oglui::combo("view", base + 50643030));
    tool_combo = add(new oglui::combo("tool", base + 50643033));
    opacity = add(new oglui::slider("opacity", base + 50643035, 1.0, 0.0, 1.0));
    checker = add(new oglui::toggle("Checkerboard", base + 50643089, false));
    uv = add(new oglui::toggle("UV Preview", base + 50643090, false));
    blend = add(new oglui::slider("blend value", base + 50643091, 0.5, 0.0, 1.0));
    ui()->add_container(window);
  }
  // Takes the window out of the shared interface, so the next test can register its own under the
  // same id.
  void TearDown() override { ui()->remove_container(window, true); }
  // Hands the item back with its own type, so that a member can be set in the same statement that
  // adds it.
  template <typename T>
  T* add(T* it) {
    window->add_item(it);
    return it;
  }
  static oglui::oglui_interface* ui() { return singleton<oglui::oglui_interface>::get_instance(); }

  preview_window_manager manager;
  oglui::widget* window = nullptr;
  oglui::combo* view_combo = nullptr;
  oglui::combo* tool_combo = nullptr;
  oglui::slider* opacity = nullptr;
  oglui::toggle* checker = nullptr;
  oglui::toggle* uv = nullptr;
  oglui::slider* blend = nullptr;
};

TEST_F(preview_toolbar, the_preview_mode_shows_its_items) {
  // In mode 1 the Checkerboard toggle is the one item left visible for use. The UV items and the
  // view combo are hidden, while the tool combo and the opacity slider are merely disabled.
  manager.set_preview_mode(1, 0);
  EXPECT_EQ(manager.get_preview_mode(0), 1);
  EXPECT_TRUE(checker->is_visible());
  EXPECT_FALSE(uv->is_visible());
  EXPECT_FALSE(blend->is_visible());
  EXPECT_FALSE(view_combo->is_visible());
  EXPECT_FALSE(tool_combo->is_enabled());
  EXPECT_FALSE(opacity->is_enabled());

  // The blend slider needs mode 0 and a UV toggle that is on. Without this line it would stay
  // hidden after the switch.
  uv->set_value(true);
  manager.set_preview_mode(0, 0);
  EXPECT_FALSE(checker->is_visible());
  EXPECT_TRUE(uv->is_visible());
  EXPECT_TRUE(blend->is_visible());
  EXPECT_TRUE(view_combo->is_visible());
  EXPECT_TRUE(tool_combo->is_enabled());
  EXPECT_TRUE(opacity->is_enabled());
}

TEST_F(preview_toolbar, switches_flip_the_window_and_its_items) {
  // The switch has to change two places that must agree: the flag in the window's data and the
  // value its toggle shows.
  manager.toggle_checkerboard(0);
  EXPECT_TRUE(manager.preview_windows[0].checkerboard);
  EXPECT_TRUE(checker->get_value());
  manager.toggle_uv_preview(0);
  EXPECT_TRUE(manager.preview_windows[0].uv_preview);
  EXPECT_TRUE(uv->get_value());
  EXPECT_TRUE(blend->is_visible());
  manager.toggle_uv_preview(0);
  // The blend slider follows the UV switch, so it goes away when the preview is turned off again.
  EXPECT_FALSE(blend->is_visible());
  manager.toggle_checkerboard(1);  // no such window
  window->remove_item_at(3, true);  // the Checkerboard toggle is gone: nothing changes
  manager.toggle_checkerboard(0);
  // Still true from the first call. When the toggle cannot be found the flag is not flipped
  // either, so the data never differs from what an item shows.
  EXPECT_TRUE(manager.preview_windows[0].checkerboard);
  manager.show_windows(false, 0);
  EXPECT_FALSE(window->is_visible());
  // An index of -1 does not mean a missing window here: it reaches the window that was hidden by
  // its index just before.
  manager.show_windows(true, -1);
  EXPECT_TRUE(window->is_visible());
}

}  // namespace
}  // namespace oxel::show

#include "oxel/graph/graph_manager.h"
#include "tests/support/graph_test_module.h"

namespace oxel::show {
namespace {

class graph_registrations : public ::testing::Test {
 protected:
  // The graph manager is shared by the tests, and the ids used here must be free again for the
  // next one.
  void TearDown() override { graphs()->clear(); }
  static graph::graph_manager* graphs() { return singleton<graph::graph_manager>::get_instance(); }
};

TEST_F(graph_registrations, a_clip_token_waits_for_its_graph) {
  graph_link link;
  link.fxtid = 41;
  // No graph has the id 41 yet. The call leaves the token null instead of failing, so it can
  // simply be repeated once the graph is there.
  link.acquire_user_token();
  EXPECT_EQ(link.user_token, nullptr);
  graph::graph* g = test::add_graph_with_id(*graphs(), 41);
  link.acquire_user_token();
  ASSERT_NE(link.user_token, nullptr);
  EXPECT_EQ(link.user_token->graph_id, 41);
  link.acquire_user_token();  // once only
  // The second successful call found a token already held and did not register again. Counting
  // twice would leave a user behind after the single release below.
  EXPECT_EQ(g->get_user_count(), 1u);
  graphs()->release_user_token(41, link.user_token);
  EXPECT_EQ(g->get_user_count(), 0u);
}

TEST_F(graph_registrations, the_graph_panel_holds_one_viewer_token_while_shown) {
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  fx_graph_interface panel;
  panel.ui_id_base = 10;
  graph::graph* first = test::add_graph_with_id(*graphs(), 1);
  graph::graph* second = test::add_graph_with_id(*graphs(), 2);
  auto* window = new oglui::widget("FX Graph", panel.get_editor_window_id(), true, false, false,
                                   oglui::vector2i(0, 0));
  ui->add_container(window);
  // Counts its evaluations, which tells a refresh that really ran the graph from one that did not.
  const test::graph_test_module* counted = test::add_test_module(*first, 7);
  panel.shown_graph_id = 1;
  panel.update(timing::time(1e6));
  // Two refreshes within one step: the panel registers once, and the graph is evaluated once.
  panel.update(timing::time(1e6));
  EXPECT_EQ(first->get_user_count(), 1u);
  EXPECT_EQ(counted->processed, 1) << "the shown graph evaluates once per step";
  EXPECT_TRUE(first->is_updated_by_editor());
  // Starts the next step. Until then the graph counts as done and a further refresh would not run
  // it.
  graphs()->reset_all();
  panel.update(timing::time(1e6));
  EXPECT_EQ(counted->processed, 2) << "and again in the next step";
  EXPECT_EQ(panel.registered_graph_id, 1);
  EXPECT_DOUBLE_EQ(panel.last_evaluation_time.get_usec(), 1e6);

  // Another graph shown: the registration moves within one refresh.
  panel.shown_graph_id = 2;
  // One call both gives back the token of the old graph and takes one on the new graph, so there
  // is no refresh in which both or neither are held.
  panel.update(timing::time(1e6));
  EXPECT_EQ(first->get_user_count(), 0u);
  EXPECT_EQ(second->get_user_count(), 1u);

  // Hidden: the token goes back; shown again: one new token.
  window->set_visible(false);
  // Given a different time on purpose, so that an evaluation while hidden would show in
  // last_evaluation_time.
  panel.update(timing::time(5e6));
  EXPECT_EQ(second->get_user_count(), 0u);
  EXPECT_EQ(panel.registered_graph_id, -1);
  EXPECT_DOUBLE_EQ(panel.last_evaluation_time.get_usec(), 1e6) << "a hidden graph is not evaluated";
  window->set_visible(true);
  panel.update(timing::time(1e6));
  EXPECT_EQ(second->get_user_count(), 1u);
  ui->remove_container(window, true);
  // The window is gone without having been hidden first. The next refresh notices and returns the
  // token, so the graph is not kept in use by a closed panel.
  panel.update(timing::time(1e6));
  EXPECT_EQ(second->get_user_count(), 0u);
}

}  // namespace
}  // namespace oxel::show

#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"

namespace oxel::show {
namespace {

// A keyframe editor with two entries: the first has its panel (a widget
// holding its ruler, time-code slider and enable toggle), the second none.
class keyframe_editor_entries : public test_support::show_test {
 protected:
  static constexpr int base = 9000;
  static constexpr int panel_id = 9100;
  void SetUp() override {
    show_test::SetUp();
    data = std::make_unique<show_data>();
    data->sequence_iface.get_current_sequence()->duration = timing::time(0, 0, 10, 0);  // 300 frames
    editor.ui_id_base = base;
    editor.set_show_data(data.get());
    // Two entries, and just the first gets widget ids below. The second stands for an entry whose
    // panel has not been built.
    for (int i = 0; i < 2; ++i) editor.entries.push_back(std::make_unique<keyframe_editor::entry>());
    editor.entries[0]->container_id = panel_id;
    editor.entries[0]->ruler_id = panel_id + 1;
    panel = new oglui::widget("Keyframe Editor", panel_id, true, false, false, oglui::vector2i(0, 0));
    ruler = new oglui::time_bar_widget(panel_id + 1);
    // Starts with a range of 0 to 10, so the maximum of 300 the tests expect has to be set by the
    // editor from the length of the sequence.
    slider = new oglui::slider("time", base + 541002, 0.0, 0.0, 10.0);
    toggle = new oglui::toggle("enable", base + 541003, true);
    panel->add_item(ruler);
    panel->add_item(slider);
    panel->add_item(toggle);
    ui()->add_container(panel);
  }
  void TearDown() override {
    // Removed before the base fixture is torn down, so that no later test finds this panel in
    // front.
    ui()->remove_container(panel, true);
    show_test::TearDown();
  }
  static oglui::oglui_interface* ui() { return singleton<oglui::oglui_interface>::get_instance(); }

  std::unique_ptr<show_data> data;
  keyframe_editor editor;
  oglui::widget* panel = nullptr;
  oglui::time_bar_widget* ruler = nullptr;
  oglui::slider* slider = nullptr;
  oglui::toggle* toggle = nullptr;
};

TEST_F(keyframe_editor_entries, the_entry_time_drives_its_panel) {
  // The rows build on each other, so their order matters: the slider stays at 450 in the last two
  // because the second row put it there. The bar position is the time divided by the length: 75 /
  // 300 = 0.25, and 450 / 300 = 1.5.
  const struct {
    int index;
    timing::time t;
    std::int64_t entry_frames, slider_frames;
    double bar_position;
  } cases[] = {
      {0, timing::time(0, 0, 2, 15), 75, 75, 0.25},
      {0, timing::time(0, 0, 15, 0), 450, 450, 1.5},  // past the end: not clamped
      {1, timing::time(0, 0, 5, 0), 150, 450, 1.5},   // no panel: only the entry moves
      {7, timing::time(0, 0, 1, 0), -1, 450, 1.5},    // no such entry
  };
  for (const auto& c : cases) {
    editor.set_entry_time(c.t, c.index);
    // The value -1 marks the row without an entry, where reading entries[7] would go past the end
    // of the list.
    if (c.entry_frames >= 0) {
      EXPECT_EQ(editor.entries[c.index]->time.to_frames(), c.entry_frames) << c.index;
    }
    EXPECT_EQ(static_cast<std::int64_t>(slider->get_value()), c.slider_frames) << c.index;
    EXPECT_DOUBLE_EQ(slider->get_max_value(), 300.0) << c.index;
    EXPECT_EQ(ruler->get_current_time().to_frames(), c.slider_frames) << c.index;
    EXPECT_EQ(ruler->get_max_time_frame().to_frames(), 300) << c.index;
    EXPECT_DOUBLE_EQ(editor.entries[0]->time_bar_position, c.bar_position) << c.index;
    EXPECT_EQ(editor.entries[0]->view_time.to_frames(), c.slider_frames) << c.index;
  }
  // The entry without a panel took its new time, 150 frames, but its view time was left untouched.
  EXPECT_TRUE(editor.entries[1]->view_time.is_zero());

  // Following compositions without a selected Composition clip: time 0.
  data->sequence_iface.follow_composition = true;
  editor.set_entry_time(timing::time(0, 0, 3, 0), 0);
  // The 3 s asked for are replaced by 0 both in the entry and on the slider.
  EXPECT_EQ(editor.entries[0]->time.to_frames(), 0);
  EXPECT_EQ(slider->get_value(), 0.0);
}

TEST_F(keyframe_editor_entries, enabling_and_showing_reach_only_a_built_panel) {
  // These rows build on each other too. The toggle belongs to the first entry, so it keeps its
  // value when the second one is switched, and an index out of range changes nothing.
  const struct {
    bool enabled;
    int index;
    bool entry0, entry1, toggle_value;
  } cases[] = {
      {false, 0, false, true, false},
      {false, 1, false, false, false},
      {true, 0, true, false, true},
      {false, 5, true, false, true},  // no such entry
  };
  for (const auto& c : cases) {
    editor.set_entry_enabled(c.enabled, c.index);
    EXPECT_EQ(editor.entries[0]->enabled, c.entry0) << c.index;
    EXPECT_EQ(editor.entries[1]->enabled, c.entry1) << c.index;
    EXPECT_EQ(toggle->get_value(), c.toggle_value) << c.index;
  }
  editor.show_entry(false, 0);
  EXPECT_FALSE(panel->is_visible());
  // Neither call may bring back the panel of the first entry, which was hidden above and is
  // checked next.
  editor.show_entry(true, 1);  // no panel
  editor.show_entry(true, -1);
  EXPECT_FALSE(panel->is_visible());
  editor.show_entry(true, 0);
  EXPECT_TRUE(panel->is_visible());
}

TEST_F(keyframe_editor_entries, front_windows_of_the_editor_and_the_file_manager) {
  media_file_interface files;
  std::vector<type::show_update_event> sent;
  // Collects what the file manager reports, so the test can tell a call that sent nothing from one
  // that sent an event.
  files.set_update_callback([&](const type::show_update_event& e) { sent.push_back(e); });
  // The entry's panel was registered last: it is in front.
  const struct {
    int index;
    bool front;
  } cases[] = {{0, true}, {1, false}, {-1, false}, {2, false}};
  for (const auto& c : cases) EXPECT_EQ(editor.is_window_in_front(c.index), c.front) << c.index;
  EXPECT_FALSE(files.is_in_front());  // no window while another container is in front
  files.show_panel(true);             // no window: nothing, no event
  EXPECT_TRUE(sent.empty());

  auto* manager_window = new oglui::widget("File Manager", 9200, true, false, false, oglui::vector2i(0, 0));
  ui()->add_container(manager_window);
  // The file manager is given its window as a pointer, not found by an id as the entries' panels
  // are.
  files.window = manager_window;
  EXPECT_TRUE(files.is_in_front());
  EXPECT_FALSE(editor.is_window_in_front(0));
  files.show_panel(false);
  EXPECT_FALSE(manager_window->is_visible());
  // Hiding the window is not reported. Showing it below sends exactly one event.
  EXPECT_TRUE(sent.empty());
  files.show_panel(true);
  EXPECT_TRUE(manager_window->is_visible());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 1);
  // The event names its module as one bit, the one at the position of module_type, and no other
  // may be set.
  EXPECT_EQ(sent[0].modules.get_bits(), 1u << media_file_interface::module_type);
  ui()->remove_container(manager_window, true);
  // Cleared together with the removal, so that files does not keep a pointer to a window that has
  // left the interface.
  files.window = nullptr;
  // With the file manager's window gone, the panel registered before it is in front again.
  EXPECT_TRUE(editor.is_window_in_front(0));
}

}  // namespace
}  // namespace oxel::show
