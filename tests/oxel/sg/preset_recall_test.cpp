// Recalling scene presets: devices fade through black, other primitives
// move smoothly, and the current preset follows the edits.
#include <gtest/gtest.h>

#include "oxel/io/artnet.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

// Stands in for the library's time source, so a test samples a fade at exact moments without
// sleeping. The installed lambda captures this, so an instance must stay where it was built; the
// destructor swaps in an empty source so that the captured pointer does not outlive it.
class fake_clock {
 public:
  fake_clock() {
    // now_ms counts milliseconds and the source returns a thousand times that, so microseconds:
    // advance(2.5) adds 2500 here and 2,500,000 to what the library reads.
    timing::set_time_source([this] { return now_ms * 1000.0; });
  }
  ~fake_clock() { timing::set_time_source({}); }
  void advance(double seconds) { now_ms += seconds * 1000.0; }
  double now_ms = 500000.0;
};

// A scene with one projector of contrast 0.8 holding keys 1 and 2; the
// second preset names key 2.
struct recall_scene {
  recall_scene() {
    device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
    device->contrast = 0.8;
    second_key = device->get_animation_keys().add_key("");
    // Set explicitly, so that the starting key does not depend on what add_key leaves selected.
    device->get_animation_keys().current_id = 1;
    sg_animation_key_interface& presets = scene.get_scene_presets();
    presets.pfod = 2.0;
    presets.pbd = 1.0;
    presets.pfid = 2.0;
    presets.add_scene_preset("");
    presets.get_current_scene_preset()->find_entry(device->get_id())->primitive_animation_key_id = second_key;
    // Writing cur directly moves the selection back to the first preset without a recall, so no
    // transition is running when a test begins.
    presets.cur = 0;
  }
  // Declared before the scene, so the clock is in place while the scene is built and is destroyed
  // after it.
  fake_clock clock;
  scene_graph scene;
  projector* device = nullptr;
  std::int32_t second_key = -1;
};

// The three times 2, 1 and 2 seconds make a cycle of 5 seconds: down until 2.0, black until 3.0,
// up until 5.0. The key is still 1 straight after the recall because the switch waits for an
// update in the black part.
TEST(preset_recall, a_projector_fades_out_switches_while_black_and_fades_in) {
  recall_scene s;
  s.scene.get_scene_presets().apply_scene_preset(1);
  EXPECT_EQ(s.scene.get_scene_presets().cur, 1);
  EXPECT_EQ(s.device->get_animation_keys().current_id, 1) << "the key switches only while black";
  struct step {
    double at;  // seconds since the recall
    double contrast;
    std::int32_t key;
  };
  // One second into either two-second fade is half-way, so 0.8 * 0.5 = 0.4. The row at 5.5 lies
  // past the end and must give the full 0.8 again.
  const step steps[] = {{1.0, 0.4, 1}, {2.0, 0.0, 2}, {2.5, 0.0, 2}, {3.0, 0.0, 2}, {4.0, 0.4, 2}, {5.5, 0.8, 2}};
  double now = 0.0;
  for (const step& st : steps) {
    // The clock takes a difference while the rows hold times since the recall, so the rows must
    // stay in ascending order.
    s.clock.advance(st.at - now);
    now = st.at;
    s.scene.update();
    EXPECT_NEAR(s.device->contrast, st.contrast, 1e-9) << st.at;
    EXPECT_EQ(s.device->get_animation_keys().current_id, st.key) << st.at;
  }
  EXPECT_TRUE(s.scene.get_scene_presets().get_transitions().get_transitions().empty());
}

// The second recall finds the device at 0.4, an intermediate level. It has to fade down from
// there, yet remember 0.8 as the level to come back to; taking 0.4 as the target would leave the
// projector dimmed for good.
TEST(preset_recall, a_recall_during_a_fade_returns_to_the_level_from_before) {
  recall_scene s;
  sg_animation_key_interface& presets = s.scene.get_scene_presets();
  presets.apply_scene_preset(1);
  s.clock.advance(1.0);
  s.scene.update();
  EXPECT_NEAR(s.device->contrast, 0.4, 1e-9);
  // Preset 1 is already current, but the device still holds key 1 as it has not reached black, so
  // this recall has work to do.
  presets.apply_scene_preset(1);
  ASSERT_EQ(presets.get_transitions().get_transitions().size(), 1u) << "restarted, not added";
  s.clock.advance(1.0);
  s.scene.update();
  // One second is half of the two-second fade out, now starting from 0.4: 0.4 * 0.5 = 0.2.
  EXPECT_NEAR(s.device->contrast, 0.2, 1e-9) << "fading from the level at the restart";
  // Six seconds since the restart, beyond the full cycle of five.
  s.clock.advance(5.0);
  s.scene.update();
  EXPECT_NEAR(s.device->contrast, 0.8, 1e-9);
  EXPECT_EQ(s.device->get_animation_keys().current_id, s.second_key);
}

// Preset 0 names key 1, which the device already holds, so the recall must not start a needless
// trip through black.
TEST(preset_recall, a_projector_already_in_the_state_does_not_fade) {
  recall_scene s;
  s.scene.get_scene_presets().apply_scene_preset(0);
  EXPECT_TRUE(s.scene.get_scene_presets().get_transitions().get_transitions().empty());
  EXPECT_DOUBLE_EQ(s.device->contrast, 0.8);
}

TEST(preset_recall, a_camera_switches_at_once) {
  fake_clock clock;
  scene_graph scene;
  auto* camera = dynamic_cast<projector*>(scene.add_primitive("Camera", nullptr));
  const std::int32_t second = camera->get_animation_keys().add_key("");
  camera->get_animation_keys().current_id = 1;
  sg_animation_key_interface& presets = scene.get_scene_presets();
  presets.pfod = presets.pbd = presets.pfid = 3.0;
  presets.add_scene_preset("");
  presets.get_current_scene_preset()->find_entry(camera->get_id())->primitive_animation_key_id = second;
  presets.apply_scene_preset(0);
  presets.apply_scene_preset(1);
  scene.update();
  EXPECT_EQ(camera->get_animation_keys().current_id, second);
  EXPECT_DOUBLE_EQ(camera->contrast, 0.0) << "black for the first frame";
  clock.advance(0.02);
  scene.update();
  EXPECT_DOUBLE_EQ(camera->contrast, 1.0);
  EXPECT_TRUE(presets.get_transitions().get_transitions().empty());
}

// The pose travels from the scene preset's entry through the key to the fixture: the entry names
// the fixture preset by id, the key names fixture 12. The update at 2.5 seconds falls in the black
// part, from 2.0 to 3.0.
TEST(preset_recall, the_switch_sends_pan_and_tilt_to_the_fixture) {
  recall_scene s;
  auto* fixtures = &singleton<io::artnet>::get_instance()->get_fixture_manager();
  // The fixture manager belongs to a singleton that outlives the test, so it is emptied here and
  // again at the end.
  fixtures->clear();
  io::dmx::artnet_fixture fixture = test::dmx_fixture(12, {{3, 0, 0, 255}, {4, 1, 0, 255}});
  test::add_fixture(*fixtures, fixture);
  auto* key = dynamic_cast<projector_animation_key*>(s.device->get_animation_keys().find_key(s.second_key));
  ASSERT_NE(key, nullptr);
  key->fix_id = 12;
  fix_data* preset = key->add_fix_data();
  preset->pan = 0.25;
  preset->tilt = 0.75;
  // With no fixture preset selected in the key beforehand, the selection checked below must come
  // from the recall.
  key->cur_fd = -1;
  s.scene.get_scene_presets().get_scene_preset(1)->find_entry(s.device->get_id())->fix_preset_id = preset->id;
  s.scene.get_scene_presets().apply_scene_preset(1);
  s.clock.advance(2.5);
  s.scene.update();
  const std::shared_ptr<io::dmx::artnet_fixture> sent = singleton<io::artnet>::get_instance()->get_fixture_clone(12);
  ASSERT_NE(sent, nullptr);
  EXPECT_DOUBLE_EQ(sent->get_pan(), 0.25);
  EXPECT_DOUBLE_EQ(sent->get_tilt(), 0.75);
  EXPECT_EQ(key->get_current_fix_data()->id, preset->id);
  EXPECT_TRUE(s.device->mask_stale);
  fixtures->clear();
}

// Each property runs on its own time, and a transition stays listed until its slowest property
// arrives. Here the translation takes 0 or 2 seconds and the opacity 3.
TEST(preset_recall, plain_primitives_move_by_smooth_step_until_their_opacity_arrives) {
  fake_clock clock;
  scene_graph scene;
  primitive* quick = scene.add_primitive("a.obj", nullptr);
  primitive* slow = scene.add_primitive("b.obj", nullptr);
  quick->set_max_speed_t(0.0);
  slow->set_max_speed_t(2.0);
  for (primitive* p : {quick, slow}) {
    // Zero times for the other two properties keep them from prolonging the transition.
    p->set_max_speed_r(0.0);
    p->set_max_speed_s(0.0);
    const std::int32_t target = p->get_animation_keys().add_key("");
    primitive_animation_key* key = p->get_animation_keys().find_key(target);
    key->translate = {4.0, 0.0, 0.0};
    key->opacity = 0.0;
    key->opacity_dur = 3.0;
    p->get_animation_keys().current_id = 1;
  }
  sg_animation_key_interface& presets = scene.get_scene_presets();
  presets.add_scene_preset("");
  // The literal 2 relies on add_key giving 2 as the first id after a new primitive's key 1.
  for (primitive* p : {quick, slow}) presets.get_current_scene_preset()->find_entry(p->get_id())->primitive_animation_key_id = 2;
  presets.apply_scene_preset(1);
  EXPECT_EQ(quick->get_animation_keys().current_id, 2) << "objects take their key at once";
  scene.update();
  EXPECT_DOUBLE_EQ(quick->get_translation()[0], 4.0) << "no time to take";
  clock.advance(1.0);
  scene.update();
  // At t = 0.5 the curve gives 3 * 0.25 - 2 * 0.125 = 0.5, and 0.5 * 4.0 = 2.0.
  EXPECT_NEAR(slow->get_translation()[0], 2.0, 1e-9) << "half-way by smooth step at half time";
  clock.advance(1.5);
  scene.update();
  EXPECT_DOUBLE_EQ(slow->get_translation()[0], 4.0);
  EXPECT_EQ(presets.get_transitions().get_transitions().size(), 2u) << "the opacity is still moving";
  EXPECT_GT(quick->get_opacity(), 0.0);
  clock.advance(0.5);
  scene.update();
  EXPECT_DOUBLE_EQ(quick->get_opacity(), 0.0);
  EXPECT_TRUE(presets.get_transitions().get_transitions().empty());
}

// The update after the removal must drop the running transition instead of driving a primitive the
// scene no longer has. Nothing is read through s.device once it is removed.
TEST(preset_recall, a_deleted_primitive_loses_its_transition) {
  recall_scene s;
  s.scene.get_scene_presets().apply_scene_preset(1);
  s.scene.remove_primitive(s.device->get_id());
  s.scene.update();
  EXPECT_TRUE(s.scene.get_scene_presets().get_transitions().get_transitions().empty());
}

TEST(preset_recall, saving_follows_the_keys_unless_locked) {
  recall_scene s;
  sg_animation_key_interface& presets = s.scene.get_scene_presets();
  const std::int32_t gone = s.scene.add_primitive("Null", nullptr)->get_id();
  // Going through the root bypasses the scene's own removal, which is how a stale entry comes
  // about; the unlocked save below must prune it.
  s.scene.get_root().remove_child_by_id(gone);  // leaves the presets' entries behind
  s.device->get_animation_keys().current_id = s.second_key;
  ASSERT_NE(presets.get_current_scene_preset()->find_entry(gone), nullptr);
  presets.auto_save_locked = true;
  presets.save_current_scene_preset();
  EXPECT_EQ(presets.get_current_scene_preset()->find_entry(s.device->get_id())->primitive_animation_key_id, 1);
  presets.auto_save_locked = false;
  presets.save_current_scene_preset();
  EXPECT_EQ(presets.get_current_scene_preset()->find_entry(s.device->get_id())->primitive_animation_key_id,
            s.second_key);
  EXPECT_EQ(presets.get_current_scene_preset()->find_entry(gone), nullptr);
}

// The first move reaches the current key; once the key set is locked, the same call leaves the key
// at the earlier value.
TEST(preset_recall, a_locked_key_set_keeps_its_key_while_the_primitive_moves) {
  scene_graph scene;
  primitive* p = scene.add_primitive("a.obj", nullptr);
  p->set_translation({1.0, 2.0, 3.0}, true);
  EXPECT_EQ(p->get_current_key()->translate, (vector3{1.0, 2.0, 3.0}));
  p->get_animation_keys().auto_save_locked = true;
  p->set_translation({5.0, 5.0, 5.0}, true);
  EXPECT_EQ(p->get_current_key()->translate, (vector3{1.0, 2.0, 3.0}));
}

TEST(preset_recall, smooth_step_eases_and_clamps) {
  EXPECT_DOUBLE_EQ(smooth_step(0, 10, 5, 0, 0), 0.5);
  // t = 2.5 / 10 = 0.25, so 3t^2 - 2t^3 = 0.15625, below the linear 0.25: the start is eased.
  EXPECT_DOUBLE_EQ(smooth_step(0, 10, 2.5, 0, 0), 3 * 0.0625 - 2 * 0.015625);
  EXPECT_DOUBLE_EQ(smooth_step(0, 10, 10, 0, 0), 1.0);
  EXPECT_DOUBLE_EQ(smooth_step(0, 10, 0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(smooth_step(0, 10, 5, 1, 0), 0.5 + 0.125) << "a start tangent adds (t^3 - 2t^2 + t) m0";
  // An empty range counts as finished, even for a time before it. That avoids dividing by zero and
  // lets a move of no duration arrive at once.
  EXPECT_DOUBLE_EQ(smooth_step(3, 3, 0, 0, 0), 1.0);
}

}  // namespace
}  // namespace oxel::sg
