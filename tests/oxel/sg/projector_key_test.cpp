// The projector key: views, fixture presets, visibility, tracking settings,
// its warp and its <pak> block.
#include "oxel/sg/projector_animation_key.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace oxel::sg {
namespace {

// Fixes the starting state the other tests build on. A cur_fd of -1 means no preset is selected,
// and get_current_fix_data() then falls back to the data inside the current view.
TEST(projector_key, a_new_key_has_one_view_no_preset_and_a_6_by_6_warp) {
  projector_animation_key key("Preset 1", 1);
  EXPECT_EQ(key.get_view_count(), 1);
  EXPECT_EQ(key.cur_vc, 0);
  EXPECT_EQ(key.cur_fd, -1);
  EXPECT_EQ(key.get_current_fix_data(), &key.get_current_view()->get_fix_data()) << "the view's own fixture data";
  EXPECT_EQ(key.get_twister().get_x_axis_control_points(), 6);
  EXPECT_EQ(key.get_twister().get_y_axis_control_points(), 6);
}

TEST(projector_key, fixture_presets_take_free_ids_and_become_current) {
  projector_animation_key key("k", 1);
  key.get_current_view()->get_fix_data().pan = 0.75;
  // With no preset selected, the copy source is the view's own data, so the pan of 0.75 carries
  // over. Once a preset is current, later additions copy that one.
  fix_data* first = key.add_fix_data();
  EXPECT_EQ(first->id, 1);
  EXPECT_DOUBLE_EQ(first->pan, 0.75) << "a copy of the view's fixture data";
  key.add_fix_data();
  key.add_fix_data();
  // get_fix_data() takes a list index, not an id. The three additions got ids 1, 2 and 3, so
  // changing index 1 frees id 2 and creates a duplicate 3.
  key.get_fix_data(1)->id = 3;  // presets 1, 3, 3
  // Index 2 was current and last, so the selection falls back to index 1. The remaining ids are 1
  // and 3.
  key.remove_fix_data(2);
  EXPECT_EQ(key.cur_fd, 1);
  key.get_fix_data(1)->pan = 0.5;
  // The new id is the lowest free one, 2, rather than the count or the highest id plus one, and
  // the default name is built from it.
  fix_data* made = key.add_fix_data();
  EXPECT_EQ(made->id, 2);
  EXPECT_EQ(made->name, "Preset 2");
  EXPECT_DOUBLE_EQ(made->pan, 0.5) << "copied from the current preset";
  EXPECT_EQ(key.cur_fd, 2);
  EXPECT_EQ(key.get_current_fix_data(), made);

  // Selection here is by id. An unknown id clears the selection instead of keeping the old one, so
  // edits go to the view's data again.
  key.set_current_fix_data_id(42);
  EXPECT_EQ(key.cur_fd, -1);
  EXPECT_EQ(key.get_current_fix_data(), &key.get_current_view()->get_fix_data());
  // The ids are now 1, 3, 2 in list order, so id 3 resolves to index 1.
  key.set_current_fix_data_id(3);
  EXPECT_EQ(key.cur_fd, 1);
  key.remove_fix_data(2);
  EXPECT_EQ(key.cur_fd, 0) << "removing a later preset still moves the index back";
  // Passing false moves an entry towards the end. The current preset is the one moved, from index
  // 0 to 1, and the index follows it. The next call returns false because index 1 is already the
  // last of two.
  EXPECT_TRUE(key.move_fix_data(0, false));
  EXPECT_EQ(key.cur_fd, 1);
  EXPECT_FALSE(key.move_fix_data(1, false));
}

TEST(projector_key, views_come_and_go) {
  projector_animation_key key("k", 1);
  key.get_current_view()->add_visibility_id(8);
  key.get_current_view()->prim_ref_id = 4;
  // Removing the only view replaces it, so callers can still dereference get_current_view()
  // afterwards. The reference id resets to -1 while the visibility id 8 survives.
  key.remove_view(0);
  ASSERT_EQ(key.get_view_count(), 1);
  EXPECT_EQ(key.get_current_view()->prim_ref_id, -1) << "a default view";
  EXPECT_EQ(key.get_current_view()->get_visibility_ids(true), (std::vector<std::int32_t>{8}))
      << "that keeps the removed view's fixture data";

  // Two views share reference 5 on purpose: the list is now -1, 5, 5, which lets the removal by
  // reference below be tested against a repeated value.
  key.add_view().prim_ref_id = 5;
  key.add_view().prim_ref_id = 5;
  EXPECT_EQ(key.cur_vc, 2);
  key.remove_view(2);
  EXPECT_EQ(key.cur_vc, 1) << "the new last view";
  EXPECT_TRUE(key.move_view(0, false));
  EXPECT_EQ(key.cur_vc, 2) << "moving a view that is not current still shifts the index";
  key.cur_vc = 1;
  // The move turned the order -1, 5 into 5, -1, so the match is at index 0.
  EXPECT_EQ(key.find_view_by_reference(5), key.get_view(0));
  key.remove_views_with_prim_ref_id(5);
  EXPECT_EQ(key.get_view_count(), 1);
  // The one view left has reference -1 and matches too, so this would empty the list; a default
  // view takes its place and becomes current.
  key.remove_views_with_prim_ref_id(-1);
  ASSERT_EQ(key.get_view_count(), 1) << "never without a view";
  EXPECT_EQ(key.cur_vc, 0);
}

TEST(projector_key, visibility_of_the_current_fixture_data) {
  projector_animation_key key("k", 1);
  // Id 3 is added twice, yet it appears once in the list expected below.
  for (const std::int32_t id : {3, 5, 7, 3}) key.add_visibility_id(id);
  key.get_current_fix_data()->find_visibility_entry(3)->blocker = true;
  // Retaining drops 5 but keeps the existing entry for 3, so its blocker flag survives. The
  // expected order is 7, 3, as in the argument.
  key.retain_visibility_ids({7, 3});
  const std::vector<visibility_entry> expected{{7, false}, {3, true}};
  EXPECT_EQ(key.get_current_fix_data()->visibility_list, expected);
  // The flag decides whether blockers are included: false leaves out 3, true returns both ids.
  EXPECT_EQ(key.get_visibility_ids(false), (std::vector<std::int32_t>{7}));
  EXPECT_EQ(key.get_visibility_ids(true), (std::vector<std::int32_t>{7, 3}));
  key.remove_visibility_id(7);
  EXPECT_EQ(key.get_visibility_ids(true), (std::vector<std::int32_t>{3}));
}

TEST(projector_key, fixture_poses_and_the_linked_fixture) {
  projector_animation_key key("k", 1);
  key.add_view();
  // Taken after add_view(), which makes the new view current, so this refers to the view whose
  // pose the calls below store and apply.
  calibration::calibration_3d_interface& calib = key.get_current_view()->get_calib_interface();
  calib.set_pose_transform(math::matrix<4, 4, double>::translation(1.0, 2.0, 3.0));
  calib.p_err = 0.5;
  fix_data* preset = key.add_fix_data();
  // Copies the pose and its error from the current view's calibration into the current preset.
  key.store_pose_in_fix_data(nullptr);
  EXPECT_EQ(preset->pe, calib.pose_transform);
  EXPECT_DOUBLE_EQ(preset->pee, 0.5);
  // Overwrites the live pose so that the next check can pass only if applying really brings the
  // stored one back.
  calib.set_pose_transform(math::matrix<4, 4, double>::identity());
  key.apply_fix_data_pose(nullptr);
  EXPECT_EQ(calib.pose_transform, preset->pe);
  // Applying a pose must refresh the inverse as well, here the negated translation.
  EXPECT_EQ(calib.pose_inv, (math::matrix<4, 4, double>::translation(-1.0, -2.0, -3.0)));
  key.reset_fix_data_pose();
  EXPECT_EQ(calib.pose_transform, (math::matrix<4, 4, double>::identity()));
  EXPECT_DOUBLE_EQ(calib.p_err, 0.0);
  // Linking reaches all the views the key has at this moment, not just the current one.
  key.set_fix_id(12);
  for (const view_control& v : key.get_views()) EXPECT_EQ(v.get_calib_interface().linked_fixture_id, 12);
}

TEST(projector_key, the_pak_block_round_trips) {
  // The double space shows that the name is kept verbatim and not split at whitespace.
  projector_animation_key key("front  left", 4);
  key.fix_track_mode = 0;
  key.fix_screen_id = 9;
  key.fix_ost_id = 3;
  key.fix_st_enable = true;
  key.fix_target_diameter = 1.5;
  key.fix_flip_quick_tilt = false;
  key.fix_flip_ease_out = 0.25;
  key.tracker_lost_fade = 2.0;
  key.fix_center = {1.0, 2.0, 3.0};
  key.fix_pt = {5.0, -5.0};
  key.fix_to = {0.0, 0.5, 0.0};
  key.fix_vc = 2;
  key.fix_rt_calib = true;
  // Called while there is only one view. The view added below therefore keeps the link -1, which
  // the checks after reading rely on.
  key.set_fix_id(6);
  key.flip_start_time = 123456;
  key.add_view().prim_ref_id = 11;
  key.add_fix_data()->tilt = 0.125;
  key.add_fix_data();
  // Adding left both indices at 1. Setting them to 0 distinguishes stored indices from ones that
  // merely follow the last entry read.
  key.cur_vc = 0;
  key.cur_fd = 0;
  key.get_twister().set_active(true);
  key.get_twister().set_point(2, 3, {0.5, 0.75});
  std::stringstream text;
  key.write(text);
  EXPECT_EQ(text.str().find("flip_start_time"), std::string::npos);

  // Built with a different name and id, so matching values afterwards must come from the block.
  projector_animation_key back("State Key", -1);
  back.read(text);
  EXPECT_EQ(back.name, "front  left");
  EXPECT_EQ(back.id, 4);
  EXPECT_EQ(back.fix_track_mode, 0);
  EXPECT_EQ(back.fix_screen_id, 9);
  EXPECT_EQ(back.fix_ost_id, 3);
  EXPECT_TRUE(back.fix_st_enable);
  EXPECT_DOUBLE_EQ(back.fix_target_diameter, 1.5);
  EXPECT_FALSE(back.fix_flip_quick_tilt);
  EXPECT_DOUBLE_EQ(back.fix_flip_ease_out, 0.25);
  EXPECT_DOUBLE_EQ(back.tracker_lost_fade, 2.0);
  // Never set above, so this checks that a default value also survives the trip.
  EXPECT_DOUBLE_EQ(back.fix_flip_fade_angle, 20.0);
  EXPECT_EQ(back.fix_center, (math::vector<3, double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(back.fix_pt, (math::vector<2, double>{5.0, -5.0}));
  EXPECT_EQ(back.fix_to, (math::vector<3, double>{0.0, 0.5, 0.0}));
  EXPECT_EQ(back.fix_vc, 2);
  EXPECT_TRUE(back.fix_rt_calib);
  EXPECT_EQ(back.fix_id, 6);
  EXPECT_EQ(back.flip_start_time, 0);
  ASSERT_EQ(back.get_view_count(), 2);
  EXPECT_EQ(back.get_view(1)->prim_ref_id, 11);
  EXPECT_EQ(back.get_view(0)->get_calib_interface().linked_fixture_id, 6) << "each view keeps its own link";
  EXPECT_EQ(back.get_view(1)->get_calib_interface().linked_fixture_id, -1);
  ASSERT_NE(back.get_fix_data(1), nullptr);
  EXPECT_EQ(back.get_fix_data(1)->id, 2);
  EXPECT_DOUBLE_EQ(back.get_fix_data(0)->tilt, 0.125);
  EXPECT_EQ(back.cur_vc, 0) << "the stored indices win over those of the lists";
  EXPECT_EQ(back.cur_fd, 0);
  EXPECT_TRUE(back.get_twister().is_active());
  EXPECT_EQ(back.get_twister().get_point(2, 3), (math::vector<2, double>{0.5, 0.75}));
  {
    // A key saved before the spline grid: its 6 x 6 interior points as "x y".
    std::string before_text = text.str();
    // str() returns the whole buffer even after the read above consumed it. The 9 is the length of
    // the opening tag, so only the text between the tags is replaced.
    const std::size_t from = before_text.find("<cp_data>") + 9;
    const std::size_t to = before_text.find("</cp_data>");
    std::string pairs;
    // Points are written row by row, x before y. The regular spacing of 0.2 runs from 0 to 1;
    // column 2, row 3 would be 0.4 0.6 but gets 0.5 0.75, which would expose swapped axes.
    for (int row = 0; row < 6; ++row)
      for (int column = 0; column < 6; ++column)
        pairs += " " + std::to_string(column == 2 && row == 3 ? 0.5 : column * 0.2) + " " +
                 std::to_string(column == 2 && row == 3 ? 0.75 : row * 0.2);
    before_text.replace(from, to - from, pairs + " ");
    std::stringstream before_in(before_text);
    projector_animation_key old("State Key", -1);
    old.read(before_in);
    EXPECT_TRUE(old.get_twister().is_active());
    EXPECT_NEAR(old.get_twister().get_point(2, 3).x(), 0.5, 1e-6);
    EXPECT_NEAR(old.get_twister().get_point(2, 3).y(), 0.75, 1e-6);
    EXPECT_NEAR(old.get_twister().get_point(5, 5).x(), 1.0, 1e-6);
    EXPECT_NEAR(old.get_twister().get_point(5, 5).y(), 1.0, 1e-6);
  }

  // The older preset tag reads the same; a block without views has none.
  std::string older = text.str();
  // Searching without the leading bracket matches opening and closing tags alike. The replacement
  // is 11 characters long, so the search resumes just behind it.
  for (std::size_t at = older.find("fd_iter>"); at != std::string::npos; at = older.find("fd_iter>", at + 11))
    older.replace(at, 8, "fd_iter_v2>");
  projector_animation_key from_older("State Key", -1);
  std::istringstream older_in(older);
  from_older.read(older_in);
  ASSERT_EQ(from_older.fix_presets.size(), 2u);
  EXPECT_DOUBLE_EQ(from_older.get_fix_data(0)->tilt, 0.125);

  // Reading replaces the view made by the constructor, so a block without views leaves none, and
  // both current getters return null.
  projector_animation_key bare("State Key", -1);
  std::istringstream bare_in("<pak>\n<id> 2 </id>\n</pak>\n");
  bare.read(bare_in);
  EXPECT_EQ(bare.get_view_count(), 0);
  EXPECT_EQ(bare.get_current_view(), nullptr);
  EXPECT_EQ(bare.get_current_fix_data(), nullptr);
  bare.remove_view(0);
  EXPECT_EQ(bare.get_view_count(), 1) << "removing from none adds a default view";
}

TEST(projector_key, the_warp_block_and_grid) {
  gl::splines::warp w;
  w.set_grid_size(1, 5, -1, -1, false);
  EXPECT_EQ(w.get_x_axis_control_points(), 3) << "below 2 by 2 is ignored";
  // Pulls the far corner of the 3 by 3 grid outwards; after resizing, the far corner (6, 6) must
  // still lie there.
  w.set_point(2, 2, {2.0, 2.0});
  w.set_grid_size(7, 7, -1, -1, false);
  EXPECT_NEAR(w.get_point(6, 6).x(), 2.0, 1e-3) << "resampled from the old grid (evaluated at 0.9999)";
  EXPECT_NEAR(w.get_point(6, 6).y(), 2.0, 1e-3);
  EXPECT_NEAR(w.get_point(0, 0).x(), 0.0, 1e-6);
  w.update_buffers(0.0);
  EXPECT_FALSE(w.is_dirty());
  // The source is clean at this point, but a copy starts dirty, so its own buffers still need an
  // update.
  const gl::splines::warp copy = w;
  EXPECT_TRUE(copy.is_dirty());
  std::istringstream other("<other>");
  // A block with another tag leaves the warp as it was and the tag unread, so the caller can still
  // parse it.
  gl::splines::warp::read(other, w);
  EXPECT_EQ(w.get_x_axis_control_points(), 7);
  std::string rest;
  other >> rest;
  EXPECT_EQ(rest, "<other>");
}

}  // namespace
}  // namespace oxel::sg
