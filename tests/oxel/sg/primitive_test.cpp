// The rules every primitive's setters follow.
#include "oxel/sg/primitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/singleton.h"

namespace oxel::sg {
namespace {

// Angles are reduced by a remainder that keeps the sign of the argument: 370 gives 10, -370 gives
// -10, 725 gives 725 - 720 = 5, and -30 stays as it is because it is already within one turn.
TEST(primitive, setters_clamp_reduce_or_ignore_their_values) {
  // A NaN compares false with everything, so a clamp made of plain comparisons could let it
  // through; the rows using it expect a definite 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    const char* what;
    std::function<void(object&)> set;
    std::function<bool(const object&)> holds;
  };
  const row rows[] = {
      {"rotation reduced keeping the sign", [](object& o) { o.set_rotation({370.0, -370.0, 720.0}, false); },
       [](const object& o) { return o.get_rotation() == vector3{10.0, -10.0, 0.0}; }},
      {"rotation offset reduced", [](object& o) { o.set_rotation_offset({-30.0, 400.0, 0.0}); },
       [](const object& o) { return o.get_rotation_offset() == vector3{-30.0, 40.0, 0.0}; }},
      {"axis angle reduced", [](object& o) { o.set_axis_rotation_angle(725.0, false); },
       [](const object& o) { return o.get_axis_rotation_angle() == 5.0; }},
      {"angle offset not reduced", [](object& o) { o.set_rotation_angle_offset(400.0); },
       [](const object& o) { return o.get_rotation_angle_offset() == 400.0; }},
      {"opacity above 1", [](object& o) { o.set_opacity(1.5, false); },
       [](const object& o) { return o.get_opacity() == 1.0; }},
      {"opacity not a number", [nan](object& o) { o.set_opacity(nan, false); },
       [](const object& o) { return o.get_opacity() == 0.0; }},
      {"silhouette opacity clamped", [](object& o) { o.set_silhouette_opacity(-2.0); },
       [](const object& o) { return o.get_silhouette_opacity() == 0.0; }},
      {"negative speed kept out", [](object& o) { o.set_max_speed_t(-1.0); },
       [](const object& o) { return o.get_max_speed_t() == 5.0; }},
      {"zero acceleration taken", [](object& o) { o.set_max_acc_r(0.0); },
       [](const object& o) { return o.get_max_acc_r() == 0.0; }},
      {"silhouette width below 0", [](object& o) { o.set_silhouette_pj_size(-1.0); },
       [](const object& o) { return o.get_silhouette_pj_size() == 0.0; }},
      {"silhouette width not a number", [nan](object& o) { o.set_silhouette_pj_size(nan); },
       [](const object& o) { return o.get_silhouette_pj_size() == 0.0; }},
      {"fade time below 0", [](object& o) { o.set_v_fade_time(-2.0); },
       [](const object& o) { return o.get_v_fade_time() == 0.0; }},
      {"scale without limits", [](object& o) { o.set_scale({-2.0, 0.0, 1e9}, false); },
       [](const object& o) { return o.get_scale() == vector3{-2.0, 0.0, 1e9}; }},
  };
  for (const row& r : rows) {
    // A new object for each row keeps rows independent and gives known defaults: the negative
    // speed row passes because the rejected -1 leaves the initial 5 in place.
    object o("box");
    r.set(o);
    EXPECT_TRUE(r.holds(o)) << r.what;
  }
}

// The fade runs from the object's present opacity, 1 for a new object, to the target over the
// duration set beforehand.
TEST(primitive, opacity_fades_step_and_a_set_opacity_ends_them) {
  object o("box");
  o.set_fade_duration(500);
  o.start_fade(0.0, 1000);
  // 250 of the 500 ms have passed, so the opacity is 1 + (0 - 1) * 0.5 = 0.5.
  o.step_fade(1250);
  EXPECT_DOUBLE_EQ(o.get_opacity(), 0.5);
  EXPECT_TRUE(o.is_fading());
  // At the full duration the fade reaches its target and ends itself; no other call is needed to
  // stop it.
  o.step_fade(1500);
  EXPECT_DOUBLE_EQ(o.get_opacity(), 0.0);
  EXPECT_FALSE(o.is_fading());
  // The setter corrects both values, and a corrected value must end the fade just as a plain one
  // does, or the next step would overwrite what was set.
  for (const double value : {1.5, std::numeric_limits<double>::quiet_NaN()}) {
    o.start_fade(1.0, 0);
    o.set_opacity(value, false);
    EXPECT_FALSE(o.is_fading()) << value;
  }
}

// The last argument of a pose setter asks for the value to be stored in the current key as well as
// in the object.
TEST(primitive, pose_setters_write_through_to_the_current_key_unless_locked) {
  object o("box");
  // This one pointer is read throughout, so the setters have to change the key in place and not
  // replace it.
  primitive_animation_key* key = o.get_current_key();
  ASSERT_NE(key, nullptr);
  o.set_translation({1.0, 2.0, 3.0}, true);
  // The key must receive the reduced angle, 10, and not the argument, or playing the key would
  // bring back a value the setter does not allow.
  o.set_rotation({370.0, 0.0, 0.0}, true);
  o.set_opacity(0.25, true);
  // This setter has no flag and writes to the key regardless; x and y keep their default of 1.
  o.set_uniform_z_scale(4.0);
  EXPECT_EQ(key->translate, (vector3{1.0, 2.0, 3.0}));
  EXPECT_EQ(key->rotate, (vector3{10.0, 0.0, 0.0}));
  EXPECT_DOUBLE_EQ(key->opacity, 0.25);
  EXPECT_EQ(key->scale, (vector3{1.0, 1.0, 4.0}));
  o.set_translation({9.0, 9.0, 9.0}, false);
  EXPECT_EQ(key->translate, (vector3{1.0, 2.0, 3.0})) << "without the flag";
  // The lock outranks the flag: the object still takes the new pose while the key keeps its old
  // one.
  o.get_animation_keys().auto_save_locked = true;
  o.set_translation({5.0, 5.0, 5.0}, true);
  o.set_axis_rotation_angle(30.0, true);
  EXPECT_EQ(o.get_translation(), (vector3{5.0, 5.0, 5.0}));
  EXPECT_EQ(key->translate, (vector3{1.0, 2.0, 3.0})) << "locked keys";
  // The object was given 30 degrees, but the key's angle was not written while it was unlocked
  // either, so it still has its default.
  EXPECT_DOUBLE_EQ(key->axis_rotate_angle, 0.0);
}

TEST(primitive, automation_records_keep_one_current_record) {
  object o("box");
  ASSERT_EQ(o.get_automation_data_count(), 1);
  const std::int32_t first = o.get_current_ad_id();
  // An added record becomes the current one, so after two calls the current id is that of the
  // third record.
  o.add_default_automation_data();
  o.add_default_automation_data();
  const std::int32_t third = o.get_current_ad_id();
  EXPECT_NE(first, third);
  // With the last of three records gone, the current one moves back to index 1.
  o.remove_automation_data(third);
  EXPECT_EQ(o.get_current_ad_id(), o.get_automation_data(1)->ad_id) << "the one before the removed last";
  o.remove_automation_data(-77);
  EXPECT_EQ(o.get_current_ad_id(), first) << "an unknown id makes the first current";
  o.remove_automation_data_at(0);
  // Removing the last record that remains does not leave the list empty: a default record with an
  // id other than the first one's takes its place, so there is still a current record to read.
  o.remove_automation_data_at(0);
  ASSERT_EQ(o.get_automation_data_count(), 1);
  EXPECT_NE(o.get_current_ad_id(), first);
  EXPECT_EQ(o.get_current_automation_data(), o.get_automation_data(0)) << "a new default record is current";
  EXPECT_FALSE(o.has_active_automation()) << "no record is bound to an axis";
  // The field is written directly, with no call to tell the object, so the query has to look at
  // the records themselves.
  o.get_automation_data(0)->id = 2;
  EXPECT_TRUE(o.has_active_automation());
}

TEST(primitive, a_copy_is_detached_but_keeps_keys_markers_and_pose) {
  auto parent = std::make_shared<projector>("pj");
  auto child = std::make_shared<projector>("child");
  parent->add_child(child);
  // An id other than -1 is needed here, so that the -1 found in the copy shows a reset.
  child->set_id(7);
  child->get_animation_keys().add_key("second");
  // The view is put in whichever key is current after the second was added, and is later looked up
  // through the copy's own current key.
  child->get_current_projector_key()->add_view().prim_ref_id = 3;
  ps_item marker;
  marker.tracker_id = 4;
  marker.position = {1.0, 2.0, 3.0};
  child->add_ps_item(marker);
  child->set_translation({1.0, 0.0, 0.0}, false);
  projector copy(*child);
  EXPECT_EQ(copy.get_id(), -1);
  EXPECT_EQ(copy.get_parent(), nullptr);
  EXPECT_TRUE(copy.get_children().empty());
  EXPECT_EQ(copy.get_animation_keys().get_key_count(), 2);
  // Pointers are compared, not contents: with shared keys, an edit to the copy would also change
  // the original.
  EXPECT_NE(copy.get_animation_keys().get_key(1), child->get_animation_keys().get_key(1)) << "keys are copied";
  ASSERT_NE(copy.get_current_projector_key()->get_current_view(), nullptr);
  EXPECT_EQ(copy.get_current_projector_key()->get_current_view()->prim_ref_id, 3);
  EXPECT_EQ(copy.get_ps_items().size(), 1u);
  EXPECT_EQ(copy.get_translation(), child->get_translation());
  parent->clear();
}

TEST(primitive, the_label_follows_the_model_file_name_unless_the_user_changed_it) {
  auto* models = singleton<model_library>::get_instance();
  for (const char* file : {"chair.obj", "table.obj"}) {
    auto model = std::make_shared<mesh_model>();
    // The model gets its name before it is added, since objects and the removal at the end refer
    // to it by that name.
    models->name_model(*model, file);
    models->add_model(model);
  }
  object o("chair.obj");
  EXPECT_EQ(o.get_label(), "chair.obj");
  EXPECT_TRUE(o.set_model_name("table.obj", false));
  EXPECT_EQ(o.get_label(), "table.obj");
  // The result tells whether the model was found, yet the name and the label change even when it
  // was not.
  EXPECT_FALSE(o.set_model_name("gone.obj", false));
  EXPECT_EQ(o.get_label(), "gone.obj");
  object renamed("chair.obj");
  // A label that differs from the model's name counts as the user's own, and later model changes
  // leave it alone.
  renamed.set_label("My chair");
  renamed.set_translation({1.0, 1.0, 1.0}, false);
  // The second argument asks for the pose to be reset along with the model, which clears the
  // translation set above.
  renamed.set_model_name("table.obj", true);
  EXPECT_EQ(renamed.get_label(), "My chair");
  EXPECT_EQ(renamed.get_translation(), (vector3{0.0, 0.0, 0.0})) << "reset";
  EXPECT_EQ(object("unknown").get_label(), "unknown");
  // The library is shared by the whole process, so the models are taken out again for the tests
  // that follow.
  models->remove_model("chair.obj");
  models->remove_model("table.obj");
}

TEST(primitive, camera_family_visibility_and_reference_tests) {
  projector device("pj");
  object wall("wall");
  wall.set_id(4);
  // Nothing has been listed yet, so the wall is not found, and a null pointer is answered with
  // false.
  EXPECT_FALSE(device.is_in_visibility(&wall, true));
  EXPECT_FALSE(device.is_in_visibility(nullptr, true));
  projector_animation_key* key = device.get_current_projector_key();
  // References are matched by id, which is why the wall was given the id 4 first.
  key->add_view().prim_ref_id = 4;
  EXPECT_TRUE(device.is_view_reference(&wall));
  device.get_view_control().add_visibility_id(4);
  EXPECT_TRUE(device.is_in_visibility(&wall, false));
  key->fix_presets.emplace_back("Preset 1", 1);
  key->fix_presets[0].visibility_list = {{4, true}};
  // The index selects the preset whose list then blocks the wall; passing true as the second
  // argument leaves the preset out of the decision.
  key->cur_fd = 0;
  EXPECT_FALSE(device.is_in_visibility(&wall, false)) << "a blocker of the fixture preset";
  EXPECT_TRUE(device.is_in_visibility(&wall, true));
  object plain("plain");
  // An object outside the camera family has no projector key, so callers must be ready for null.
  EXPECT_EQ(plain.get_current_projector_key(), nullptr);
}

}  // namespace
}  // namespace oxel::sg
