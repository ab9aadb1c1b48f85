// Which layers render each frame, and the clip mappings that follow the play head.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using timing::time;

time seconds(double s) { return time(s * 1e6); }

// An effect with one input and no GL work.
class one_input_fx : public media::fx::light_fx {
 public:
  one_input_fx() : light_fx("probe", "probe", 1) {}
  void init_gl() override {}
  void free_gl() override {}
  void render(int, int) override {}
};

class layer_activity_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    mappings()->remove_all_mappings();
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
  }
  void TearDown() override {
    data.reset();
    mappings()->remove_all_mappings();
    set_player_factory(nullptr);
    config_singleton::reset_static_menu_states();
    show_test::TearDown();
  }
  static mapping::mapping_manager* mappings() { return singleton<mapping::mapping_manager>::get_instance(); }
  std::shared_ptr<layer_container> clip_on(layer* row, double start, double length, int kind = clip_kind_empty) {
    auto clip = row->create_container(row->id, seconds(start), kind);
    clip->duration = seconds(length);
    return clip;
  }
  int add_mapping(int clip_id) {
    mapping::mapping_data m;
    m.external_device_type = "Midi";
    m.local_event.string_id = make_mapping_reference(seq->id, root->id, clip_id);
    m.dynamic = true;
    return mappings()->add_mapping(m);
  }
  bool on(int mapping_id) const { return mappings()->find_mapping(mapping_id)->active; }
  // A screen of the scene beside the root: the root is then shown through screens.
  sub_sequence* add_screen() {
    sub_sequence* screen = seq->add_sub_sequence(77);
    return screen;
  }

  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(layer_activity_test, clip_mappings_follow_the_play_head_layer_by_layer_and_come_back_after_a_change) {
  layer* row = root->add_layer(false);
  const auto first = clip_on(row, 1.0, 2.0);
  const auto second = clip_on(row, 3.0, 1.0);
  // Under a frame long: no length of its own, so it runs on as it plays.
  const auto third = clip_on(row, 5.0, 0.01);
  const int first_mapping = add_mapping(first->id);
  const int second_mapping = add_mapping(second->id);
  const int third_mapping = add_mapping(third->id);
  const struct {
    double t;
    bool first_on, second_on, third_on;
  } frames[] = {{0.5, false, false, false}, {1.0, true, false, false},  {2.5, true, false, false},
                {3.0, false, true, false},  {3.5, false, true, false},  {4.0, false, false, false},
                {5.5, false, false, true},  {1.5, true, false, false}};
  // One application step: the layers' update, then the post-update step's
  // clearing of the manager's change flag.
  const auto step = [this](double t) {
    seq->update_container_mappings(seconds(t));
    mappings()->clear_mappings_changed();
  };
  for (const auto& f : frames) {
    step(f.t);
    EXPECT_EQ(on(first_mapping), f.first_on) << f.t;
    EXPECT_EQ(on(second_mapping), f.second_on) << f.t;
    EXPECT_EQ(on(third_mapping), f.third_on) << f.t;
  }
  EXPECT_EQ(seq->container_map.at(row->id), first->id);
  // Without a change, a clip that stays is not announced again.
  mappings()->set_dynamic_mappings_active(make_mapping_reference(-1, -1, first->id), false);
  step(1.6);
  EXPECT_FALSE(on(first_mapping));
  // After the mapping set changed every clip under the play head is announced again.
  add_mapping(second->id);
  step(1.6);
  EXPECT_TRUE(on(first_mapping));
  EXPECT_FALSE(on(second_mapping));
}

TEST_F(layer_activity_test, a_transparent_layer_renders_only_as_the_source_of_a_later_active_effect) {
  layer* source = root->add_layer(false);
  clip_on(source, 0.0, 10.0);
  source->alpha = 0.0;
  layer* effect_row = root->add_layer(false);
  const auto effect = clip_on(effect_row, 0.0, 10.0, clip_kind_fx_stack);
  effect->state.fs1 = source->id;
  seq->update_layer_activity(seconds(1.0), -1, true);
  EXPECT_FALSE(source->layer_flag) << "the effect has no input yet";
  effect->state.fxs = std::make_unique<one_input_fx>();
  seq->update_layer_activity(seconds(1.0), -1, true);
  EXPECT_TRUE(source->layer_flag);
  EXPECT_TRUE(effect_row->layer_flag);
  source->visible = false;
  seq->update_layer_activity(seconds(1.0), -1, true);
  EXPECT_FALSE(source->layer_flag) << "a hidden layer never renders";
  // Kept and forced, a visible layer renders even at alpha 0; hidden it does not.
  seq->update_layer_activity(seconds(1.0), source->id, true);
  EXPECT_FALSE(source->layer_flag);
  source->visible = true;
  effect->state.fs1 = -1;
  seq->update_layer_activity(seconds(1.0), source->id, true);
  EXPECT_TRUE(source->layer_flag);
  seq->update_layer_activity(seconds(1.0), source->id, false);
  EXPECT_FALSE(source->layer_flag) << "kept only when forced";
}

TEST_F(layer_activity_test, pass_only_proxies_offline_layers_and_the_root_of_a_show_with_screens) {
  layer* row = root->add_layer(false);
  const auto proxy = clip_on(row, 0.0, 10.0, clip_kind_proxy);
  proxy->state.pd = true;
  seq->update_layer_activity(seconds(1.0), -1, true);
  EXPECT_FALSE(row->layer_flag) << "a proxy drawn only inside a composer";
  proxy->state.pd = false;
  seq->update_layer_activity(seconds(1.0), -1, true);
  EXPECT_TRUE(row->layer_flag);

  row->offline_render = true;
  seq->update_layer_activity(seconds(1.0), -1, false);
  EXPECT_FALSE(row->layer_flag) << "offline rendering layers only while forced";
  seq->update_layer_activity(seconds(1.0), -1, true);
  EXPECT_TRUE(row->layer_flag);
  row->offline_render = false;

  // A show without screens shows its root itself; once it has a screen the
  // root renders only when forced or reached through a linked screen.
  seq->update_layer_activity(seconds(1.0), -1, false);
  EXPECT_TRUE(row->layer_flag);
  sub_sequence* screen = add_screen();
  layer* on_screen = screen->add_layer(false);
  clip_on(on_screen, 0.0, 10.0);
  seq->update_layer_activity(seconds(1.0), -1, false);
  EXPECT_FALSE(row->layer_flag);
  EXPECT_TRUE(on_screen->layer_flag);
  seq->update_layer_activity(seconds(1.0), -1, true);
  EXPECT_TRUE(row->layer_flag);
  screen->linked_id = root->id;
  seq->set_screen_active(77, true);
  seq->update_layer_activity(seconds(1.0), -1, false);
  EXPECT_TRUE(row->layer_flag) << "reached through the linked screen";
  // A screen that is not shown stops its layers.
  seq->set_screen_active(77, false);
  seq->update_layer_activity(seconds(1.0), -1, true);
  EXPECT_FALSE(on_screen->layer_flag);
}

// The screens the frame names active decide whether the root is shown
// through them: a timeline of a screen the scene does not show (read from a
// file before its object, or of a removed object) leaves the root playing.
TEST_F(layer_activity_test, the_root_plays_until_a_screen_the_scene_shows_takes_it_over) {
  layer* row = root->add_layer(false);
  clip_on(row, 0.0, 10.0);
  sub_sequence* screen = add_screen();
  layer* on_screen = screen->add_layer(false);
  clip_on(on_screen, 0.0, 10.0);
  const struct {
    const char* what;
    std::vector<int> shown;
    bool hidden_by_scene;
    bool root_plays, screen_plays;
  } cases[] = {
      {"no screen shown", {}, false, true, false},
      {"another screen shown", {12}, false, true, false},
      {"the screen shown", {77}, false, false, true},
      {"the screen shown but its object gone", {77}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    screen->hidden_by_scene = c.hidden_by_scene;
    data->sequence_iface.set_active_screens(c.shown);
    seq->update_layer_activity(seconds(1.0), -1, false);
    EXPECT_EQ(row->layer_flag, c.root_plays);
    EXPECT_EQ(on_screen->layer_flag, c.screen_plays);
  }
  // A screen linked to the root shows it again.
  screen->hidden_by_scene = false;
  screen->linked_id = root->id;
  data->sequence_iface.set_active_screens({77});
  seq->update_layer_activity(seconds(1.0), -1, false);
  EXPECT_TRUE(row->layer_flag);
  EXPECT_TRUE(on_screen->layer_flag);
}

TEST_F(layer_activity_test, a_root_particle_system_renders_while_its_system_is_placed_on_an_active_screen) {
  sg::scene_graph scene;
  data->sequence_iface.set_scene_graph(&scene);
  scene.add_primitive_tree(scene.create_primitive(sg::particle_system_type, "particles"), false);
  const std::vector<sg::primitive*> placed = scene.get_primitives_of_type(sg::particle_system_type);
  ASSERT_EQ(placed.size(), 1u);
  auto* particles = dynamic_cast<sg::particle_system_primitive*>(placed.front());
  ASSERT_NE(particles, nullptr);
  particles->graph_id = 5;
  layer* row = root->add_layer(false);
  const auto clip = clip_on(row, 0.0, 10.0, clip_kind_particle_system);
  clip->state.pss.psid = 5;
  seq->add_sub_sequence(particles->get_id());
  seq->update_layer_activity(seconds(1.0), -1, false);
  EXPECT_TRUE(row->layer_flag);
  clip->state.pss.psid = 6;
  seq->update_layer_activity(seconds(1.0), -1, false);
  EXPECT_FALSE(row->layer_flag);
  data->sequence_iface.set_scene_graph(nullptr);
}

TEST_F(layer_activity_test, a_play_change_restarts_the_current_clip) {
  layer* row = root->add_layer(false);
  const auto clip = clip_on(row, 0.0, 10.0);
  seq->update_layer_activity(seconds(1.0), -1, true);
  row->output_valid = true;
  row->free_run_seek_container_id = clip->id;
  seq->update_layer_activity(seconds(1.1), -1, true);
  EXPECT_TRUE(row->output_valid) << "nothing to restart";
  EXPECT_EQ(row->free_run_seek_container_id, -1) << "the pending start is used up";
  clip->changed = true;
  seq->update_layer_activity(seconds(1.2), -1, true);
  EXPECT_FALSE(row->output_valid);
  EXPECT_FALSE(clip->changed);
  EXPECT_TRUE(row->layer_flag);
  seq->update_layer_activity(seconds(20.0), -1, true);
  EXPECT_FALSE(row->layer_flag) << "its clip has ended";
}

}  // namespace
}  // namespace oxel::show
