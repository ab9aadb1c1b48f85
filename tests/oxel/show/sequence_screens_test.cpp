// A sequence keeps one sub-sequence per screen of its scene: created for a
// new screen, following its name and flags, dropped (with its clips' I/O
// mappings) when the screen becomes a kind that shows no content, and only
// hidden while the screen is missing from the scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// A scene with two screen objects and a projector, and a sequence on it.
class sequence_screens : public test_support::show_test {
 public:
  void SetUp() override {
    show_test::SetUp();
    singleton<mapping::mapping_manager>::destroy_instance();
    wall = scene.add_primitive("Left wall", nullptr)->get_id();
    floor = scene.add_primitive("Floor", nullptr)->get_id();
    projector = scene.add_primitive("Projector", nullptr)->get_id();
    seq = std::make_unique<sequence>("S", 1, &data, &scene, false);
    seq->update_screens();
  }
  void TearDown() override {
    seq.reset();
    singleton<mapping::mapping_manager>::destroy_instance();
    show_test::TearDown();
  }
  sg::object& object(int id) { return *scene.get_object_primitive(id); }
  sub_sequence* part(int screen) { return seq->find_sub_sequence_by_screen(screen); }
  // The primitive of that id becomes one of another kind, keeping its id.
  void turn_into(int id, const std::string& kind) {
    scene.remove_primitive(id);
    const auto made = scene.create_primitive_by_name(kind);
    scene.add_primitive_tree(made, false);
    made->set_id(id);
  }
  // A clip on a new row of the screen, with one I/O mapping naming it.
  int mapped_clip(sub_sequence& screen) {
    layer* row = screen.add_layer(false);
    const auto clip = row->create_container(row->id, timing::time(0), clip_kind_media);
    mapping::mapping_data m;
    m.external_device_type = "MIDI";
    m.local_event.string_id = "</sid> 1 </ssid> " + std::to_string(screen.id) + " </cid> " + std::to_string(clip->id) + " ";
    singleton<mapping::mapping_manager>::get_instance()->add_mapping(m);
    return clip->id;
  }
  std::size_t mappings() { return singleton<mapping::mapping_manager>::get_instance()->get_mapping_count(); }

  sg::scene_graph scene;
  show_data data;
  std::unique_ptr<sequence> seq;
  int wall = -1;
  int floor = -1;
  int projector = -1;
};

TEST_F(sequence_screens, each_screen_gets_one_sub_sequence_and_a_composition_keeps_its_own) {
  ASSERT_NE(part(wall), nullptr);
  ASSERT_NE(part(floor), nullptr);
  EXPECT_EQ(part(projector), nullptr) << "a projector shows no content";
  EXPECT_EQ(part(wall)->name, "Left wall");
  EXPECT_EQ(seq->get_sub_sequences().size(), 3u);
  EXPECT_FALSE(seq->update_screens()) << "a second pass changes nothing";
  EXPECT_EQ(seq->get_sub_sequences().size(), 3u);
  // A volumetric model is a screen too.
  const int volume = scene.add_primitive("Volumetric_FX", nullptr)->get_id();
  EXPECT_TRUE(seq->update_screens());
  EXPECT_NE(part(volume), nullptr);

  sequence composition("C", 2, &data, &scene, true);
  EXPECT_FALSE(composition.update_screens());
  ASSERT_EQ(composition.get_sub_sequences().size(), 1u);
  EXPECT_EQ(composition.get_sub_sequences().front()->name, "Composition");
}

TEST_F(sequence_screens, names_flags_and_resolutions_follow_the_screen_objects) {
  // The name, on the next pass; the root keeps its own.
  object(wall).set_label("Right wall");
  EXPECT_TRUE(seq->update_screens());
  EXPECT_EQ(part(wall)->name, "Right wall");
  EXPECT_EQ(part(-1)->name, "Root");
  // The surface flag: off for blockers and decorative objects.
  EXPECT_TRUE(part(wall)->surface_flag);
  struct flag_case {
    std::uint32_t blend_mode;
    std::uint32_t display_mode;
    bool surface;
  };
  for (const flag_case& c : {flag_case{sg::blending_blocker, sg::display_projection_surface, false},
                             flag_case{sg::blending_blender, sg::display_projection_surface, true},
                             flag_case{sg::blending_use_in_blending, sg::display_decorative, false},
                             flag_case{sg::blending_use_in_blending, sg::display_led_surface, true}}) {
    SCOPED_TRACE(std::to_string(c.blend_mode) + " " + std::to_string(c.display_mode));
    object(floor).blend_mode = c.blend_mode;
    object(floor).display_mode = c.display_mode;
    EXPECT_TRUE(seq->update_screens());
    EXPECT_EQ(part(floor)->surface_flag, c.surface);
    EXPECT_TRUE(part(floor)->visible);
  }
  // Opacity 0 keeps the sub-sequence but stops its rendering for the frame.
  object(wall).set_opacity(0.0, false);
  seq->update_screens();
  ASSERT_NE(part(wall), nullptr);
  EXPECT_FALSE(part(wall)->render_flag);
  EXPECT_TRUE(part(floor)->render_flag);
  // The resolution is stored per screen.
  const auto size = seq->get_screen_resolution(wall);
  EXPECT_EQ(size.first, object(wall).get_pix_res_x());
  EXPECT_EQ(size.second, object(wall).get_pix_res_y());
}

TEST_F(sequence_screens, a_screen_turned_into_a_kind_without_content_loses_its_timeline_and_mappings) {
  for (const std::string kind : {"Null", "Virtual Camera", "Automation"}) {
    SCOPED_TRACE(kind);
    const int screen = scene.add_primitive("Screen", nullptr)->get_id();
    seq->update_screens();
    ASSERT_NE(part(screen), nullptr);
    const int kept_clip = mapped_clip(*part(floor));
    mapped_clip(*part(screen));
    mapped_clip(*part(screen));
    seq->current_screen_id = screen;
    const std::size_t before = mappings();
    turn_into(screen, kind);
    EXPECT_TRUE(seq->update_screens());
    EXPECT_EQ(part(screen), nullptr);
    EXPECT_EQ(seq->current_screen_id, -1) << "the root becomes current";
    EXPECT_EQ(mappings(), before - 2) << "only the removed clips' mappings go";
    EXPECT_NE(seq->find_container(kept_clip), nullptr);
    EXPECT_EQ(seq->resolutions.count(screen), 0u);
  }
  // A current screen that stays keeps being current.
  seq->current_screen_id = wall;
  turn_into(floor, "Null");
  seq->update_screens();
  EXPECT_EQ(seq->current_screen_id, wall);
}

// A scene not loaded yet, a failed load or a screen deleted from the scene
// must not wipe the screen's timeline: it is hidden, kept in the show and
// shown again when its screen returns.
TEST_F(sequence_screens, a_screen_missing_from_the_scene_keeps_its_hidden_timeline) {
  const int clip = mapped_clip(*part(wall));
  scene.remove_primitive(wall);
  EXPECT_TRUE(seq->update_screens());
  ASSERT_NE(part(wall), nullptr);
  EXPECT_FALSE(part(wall)->visible);
  EXPECT_NE(seq->find_container(clip), nullptr);
  EXPECT_EQ(mappings(), 1u);
  EXPECT_FALSE(seq->update_screens());
  // The whole scene gone keeps every timeline too.
  scene.clear();
  seq->update_screens();
  EXPECT_EQ(seq->get_sub_sequences().size(), 3u);
  // The object back under its id: shown again.
  const auto back = scene.create_primitive_by_name("Left wall");
  scene.add_primitive_tree(back, false);
  back->set_id(wall);
  EXPECT_TRUE(seq->update_screens());
  EXPECT_TRUE(part(wall)->visible);
  EXPECT_NE(seq->find_container(clip), nullptr);
  // Without a scene nothing changes.
  sequence alone("T", 3, &data, nullptr, false);
  EXPECT_FALSE(alone.update_screens());
  EXPECT_EQ(alone.get_sub_sequences().size(), 1u);
}

TEST_F(sequence_screens, sub_sequence_ids_keep_growing_and_stay_positive) {
  const int last = part(floor)->id;
  EXPECT_GT(last, part(wall)->id);
  sequence other("U", 4, &data, &scene, false);
  other.update_screens();
  EXPECT_GT(other.find_sub_sequence_by_screen(-1)->id, last);
  EXPECT_GT(other.find_sub_sequence_by_screen(wall)->id, other.find_sub_sequence_by_screen(-1)->id);
  next_generate_sub_sequence_id = -5;
  const int screen = scene.add_primitive("Ceiling", nullptr)->get_id();
  seq->update_screens();
  EXPECT_EQ(part(screen)->id, 5);
  EXPECT_EQ(next_generate_sub_sequence_id, -4);
}

}  // namespace
}  // namespace oxel::show
