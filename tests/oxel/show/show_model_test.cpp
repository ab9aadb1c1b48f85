/*
 * Checks what a new show contains and the rules by which its parts get ids, names, places and
 * defaults. Most tests build a show_data and walk down from its sequence interface through
 * sequences, sub-sequences and layers to the clips. The id counters for sub-sequences, layers and
 * clips are process-wide and outlive a show, so a test that expects exact ids sets the counter
 * first, after the show has taken its own. The later groups cover the playlist task, names taken
 * from a scene, the order of time regions and the transitions of a proxy.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "oxel/log_level.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using show_model = test_support::show_test;

TEST_F(show_model, new_show_holds_one_sequence_with_its_root_and_master_clip) {
  show_data data;
  const auto& sequences = data.sequence_iface.sequences;
  ASSERT_EQ(sequences.size(), 1u);
  const sequence* first = sequences.front();
  EXPECT_EQ(first->name, "Sequence 1");
  EXPECT_EQ(first->id, 1);
  EXPECT_EQ(data.sequence_iface.current_sequence_id, first->id);
  EXPECT_EQ(data.sequence_iface.get_current_sequence(), first);
  // The key is a screen id, and -1 stands for the root, as it does in its screen_id below.
  EXPECT_EQ(first->resolutions, (std::map<int, std::pair<int, int>>{{-1, {1920, 1080}}}));
  // Times count microseconds: two hours are 7.2e9, more than a 32-bit int can hold, so the product
  // is formed in doubles.
  EXPECT_EQ(first->duration, timing::time(2.0 * 3600.0 * 1e6));

  ASSERT_EQ(first->sub_sequences.size(), 1u);
  const sub_sequence* root = first->sub_sequences.front();
  EXPECT_EQ(root->name, "Root");
  EXPECT_EQ(root->screen_id, -1);
  ASSERT_EQ(root->layers.size(), 1u);
  const layer* master = root->layers.front();
  EXPECT_EQ(master->name, "Root");
  EXPECT_EQ(master->data, &data);
  ASSERT_EQ(master->containers.size(), 1u);
  EXPECT_EQ(master->containers.front()->state.mm, clip_kind_master);
  EXPECT_TRUE(master->containers.front()->start.is_zero());
  EXPECT_EQ(master->containers.front()->name, "");
}

// The flag changes the length and the name of the first part, but not the numbering: a composition
// takes the next sequence number like any other.
TEST_F(show_model, a_composition_lasts_five_minutes_and_names_its_part_composition) {
  show_data data;
  sequence* compo = data.sequence_iface.add_sequence(true);
  ASSERT_NE(compo, nullptr);
  EXPECT_EQ(compo->duration, timing::time(5.0 * 60.0 * 1e6));
  EXPECT_EQ(compo->sub_sequences.front()->name, "Composition");
  EXPECT_EQ(data.sequence_iface.current_sequence_id, compo->id);
  EXPECT_EQ(compo->name, "Sequence 2");
}

TEST_F(show_model, a_hundredth_sequence_is_refused) {
  show_data data;
  // Counting starts at 1 because the new show already holds one sequence, so 98 adds fill it to
  // 99.
  for (int i = 1; i < sequence_interface::max_sequences; ++i)
    ASSERT_NE(data.sequence_iface.add_sequence(), nullptr) << "sequence " << i + 1;
  EXPECT_EQ(data.sequence_iface.sequences.size(), 99u);
  const int current = data.sequence_iface.current_sequence_id;
  EXPECT_EQ(data.sequence_iface.add_sequence(), nullptr);
  EXPECT_EQ(data.sequence_iface.sequences.size(), 99u);
  EXPECT_EQ(data.sequence_iface.current_sequence_id, current);
}

// A negative counter moves towards zero, so the ids it gives fall: -5 gives 5 and then -4 gives 4.
// INT_MAX - 1 is the last value that can be used and still moved up by one.
TEST_F(show_model, a_new_id_is_the_counters_absolute_value_and_the_counter_moves_up) {
  struct case_t {
    int counter;
    int id;
    int after;
  };
  const case_t cases[] = {{-5, 5, -4}, {0, 0, 1}, {7, 7, 8}, {-1, 1, 0}, {INT_MAX - 1, INT_MAX - 1, INT_MAX}};
  for (const auto& c : cases) {
    int counter = c.counter;
    // The expected ids follow from the counter alone, so the callback can return a fixed 0.
    EXPECT_EQ(take_generated_id(counter, "test", [] { return 0; }), c.id) << c.counter;
    EXPECT_EQ(counter, c.after) << c.counter;
  }
}

TEST_F(show_model, objects_take_their_ids_from_the_process_wide_counters) {
  show_data data;
  sub_sequence* root = data.sequence_iface.sequences.front()->sub_sequences.front();
  // The counters are set only now, because building the show takes ids for its own root, layer and
  // clip. Each kind of object has its own counter, so the same start gives the id 5 three times
  // over.
  next_generate_layer_id = -5;
  next_generate_container_id = -5;
  layer* row = root->add_layer(false);
  EXPECT_EQ(row->id, 5);
  EXPECT_EQ(next_generate_layer_id, -4);
  EXPECT_EQ(row->create_container(row->id, timing::time(0.0), clip_kind_media)->id, 5);
  EXPECT_EQ(next_generate_container_id, -4);
  next_generate_sub_sequence_id = -5;
  EXPECT_EQ(data.sequence_iface.sequences.front()->add_sub_sequence(3)->id, 5);
  EXPECT_EQ(next_generate_sub_sequence_id, -4);
}

// Neither end can follow the usual rule: INT_MIN has no absolute value in an int, and INT_MAX
// cannot be moved up without overflow.
TEST_F(show_model, a_counter_at_either_end_of_the_int_range_restarts_above_the_largest_id_in_use) {
  for (const int broken : {INT_MIN, INT_MAX}) {
    // The previous round leaves the counter at 43, so each round starts it afresh.
    next_generate_layer_id = 1;
    show_data data;
    sub_sequence* root = data.sequence_iface.sequences.front()->sub_sequences.front();
    // The id is written past the counter, which knows nothing of it. The repair has to look at the
    // layers themselves: the largest id is 40, so the new layer gets 41 and the counter goes to
    // 42.
    root->add_layer(false)->id = 40;  // an id read from a file
    // The capture begins after the set-up and lasts one round, so the count of one belongs to this
    // round's repair.
    const test::log_capture log;
    next_generate_layer_id = broken;
    layer* row = root->add_layer(false);
    EXPECT_EQ(row->id, 41) << broken;
    EXPECT_EQ(next_generate_layer_id, 42) << broken;
    EXPECT_EQ(log.count(WARNING, "next_generate_layer_id"), 1) << broken;
    // The repaired counter goes on by the usual rule, without further reports.
    EXPECT_EQ(root->add_layer(false)->id, 42);
    EXPECT_EQ(log.count(WARNING, "next_generate_layer_id"), 1);
  }
}

TEST_F(show_model, layers_are_added_after_the_current_one_and_removed_except_the_master) {
  show_data data;
  sub_sequence* root = data.sequence_iface.sequences.front()->sub_sequences.front();
  layer* a = root->add_layer(false);
  layer* b = root->add_layer(false);
  EXPECT_EQ(a->name, "layer " + std::to_string(a->id));
  EXPECT_EQ(root->current_layer_id, b->id);
  // With the current layer set back to the one at index 1, the new layer goes in at index 2, ahead
  // of b. The order is then master, a, c, b.
  root->current_layer_id = a->id;
  layer* c = root->add_layer(true);
  ASSERT_EQ(root->layers.size(), 4u);
  EXPECT_EQ(root->layers[2], c);
  EXPECT_EQ(root->current_layer_id, c->id);

  root->remove_layer(0);  // the master layer stays
  EXPECT_EQ(root->layers.size(), 4u);
  root->remove_layer(3);  // the last: the one before becomes current
  EXPECT_EQ(root->current_layer_id, c->id);
  // This removes a, and c slides from index 2 to index 1.
  root->remove_layer(1);  // the one now at that index becomes current
  EXPECT_EQ(root->current_layer_id, c->id);
  EXPECT_EQ(root->layers.size(), 2u);
  root->remove_layer(5);
  EXPECT_EQ(root->layers.size(), 2u);
}

// A null name is allowed and gives the text below. The id stays -1 because a layer built directly
// takes none from the counter.
TEST_F(show_model, a_layer_without_a_name_starts_with_the_defaults) {
  layer row(nullptr);
  EXPECT_EQ(row.name, "no name");
  EXPECT_EQ(row.alpha, 1.0);
  EXPECT_EQ(row.render_factor, 1.0);
  EXPECT_EQ(row.play_speed, 0.0);
  EXPECT_EQ(row.id, -1);
  // A layer has a player from the start, so callers need no null check. This one is closed and
  // refuses to open anything.
  ASSERT_NE(row.player, nullptr);
  EXPECT_FALSE(row.player->is_open());
  EXPECT_FALSE(row.player->open("clip.mov", 0, false));
}

// The sub-sequence keeps no flag of its own: it reads and writes the one in the master clip.
// Without that clip a read gives false and a write is dropped.
TEST_F(show_model, the_master_layer_pass_is_the_flag_of_the_first_clip_of_the_first_layer) {
  show_data data;
  sub_sequence* root = data.sequence_iface.sequences.front()->sub_sequences.front();
  EXPECT_FALSE(root->has_master_layer_pass());
  root->set_master_layer_pass(true);
  EXPECT_TRUE(root->layers.front()->containers.front()->state.mlp);
  EXPECT_TRUE(root->has_master_layer_pass());
  root->layers.front()->containers.clear();
  EXPECT_FALSE(root->has_master_layer_pass());
  root->set_master_layer_pass(true);  // nothing to write to
  EXPECT_FALSE(root->has_master_layer_pass());
}

TEST_F(show_model, show_data_defaults) {
  show_data data;
  EXPECT_EQ(data.max_show_time, timing::time(30.0 * 3600.0 * 1e6));
  EXPECT_EQ(data.region_show_time, timing::time(120.0 * 1e6));
  EXPECT_EQ(data.default_window_width, 1680);
  EXPECT_EQ(data.default_window_height, 1050);
  EXPECT_EQ(data.default_clips_color[0], (clip_color{0.3, 0.3, 0.3, 1.0}));
  // Colour parts run from 0 to 1, so an 8-bit value is divided by 255: 189 becomes about 0.741.
  EXPECT_EQ(data.default_clips_color[1], (clip_color{189 / 255.0, 0.0, 16 / 255.0, 1.0}));
  EXPECT_EQ(data.master_clock.get_frame_rate(), 30000);
  EXPECT_TRUE(data.master_clock.has_network_sync());
  EXPECT_EQ(data.sequence_iface.transition_proxy.sub_sequences.size(), 0u);
  EXPECT_FALSE(data.sequence_iface.transition_proxy.publish_to_screens);
}

TEST(time_region, equality_ignores_the_id) {
  time_region a{"intro", timing::time(1e6), timing::time(2e6), 1};
  time_region b = a;
  b.id = 9;
  EXPECT_EQ(a, b);
  // The start is now one microsecond later, which is enough to make the regions differ, as there
  // is no tolerance.
  b.start = timing::time(1e6 + 1.0);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace oxel::show

#include <type_traits>

#include "oxel/show/create_playlist_task.h"

namespace oxel::show {
namespace {

TEST(create_playlist_task, is_the_libraries_create_playlist_task_and_keeps_a_copy_of_the_names) {
  // Both names must mean one type, as the test uses them for the same object.
  static_assert(std::is_same_v<media::create_playlist_task, media::media_task_create_playlist>);
  std::set<std::string> names = {"a.mov", "b.mov"};
  const std::shared_ptr<media::create_playlist_task> task = media::make_create_playlist_task("show media", names);
  // Emptying the caller's set shows that the task holds its own copy and not a reference.
  names.clear();
  EXPECT_EQ(task->get_name(), "Create Playlist");
  EXPECT_EQ(task->get_type(), media::media_task_create_playlist::type);
  EXPECT_EQ(task->get_playlist_name(), "show media");
  EXPECT_EQ(task->get_media_names(), (std::set<std::string>{"a.mov", "b.mov"}));
  const auto other = media::make_create_playlist_task("x", {});
  EXPECT_NE(task->get_id(), other->get_id());
  // The media library rebuilds it from its message.
  const auto rebuilt = std::dynamic_pointer_cast<media::create_playlist_task>(media::create_media_task(
      media::media_task_create_playlist::type, *xml_stream::make_shared(media::make_task_message(*task)->to_string(), true)));
  // The cast gives null if another kind of task was built, so this has to hold before the fields
  // are read.
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->get_playlist_name(), "show media");
  EXPECT_EQ(rebuilt->get_media_names(), task->get_media_names());
}

}  // namespace
}  // namespace oxel::show

#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

TEST_F(show_model, a_screens_sub_sequence_takes_the_name_of_its_scene_object) {
  // A scene with one screen object named "Left wall" and a camera.
  sg::scene_graph scene;
  const int wall = scene.add_primitive("Left wall", nullptr)->get_id();
  const int camera = scene.add_primitive("Camera", nullptr)->get_id();
  show_data data;
  // The last argument marks a composition. It decides the fallback name of a part with no screen
  // object in the scene: "Root" here, "Composition" for the sequence further down.
  sequence with_scene("S", 50, &data, &scene, false);
  EXPECT_EQ(with_scene.add_sub_sequence(wall)->name, "Left wall");
  EXPECT_EQ(with_scene.add_sub_sequence(camera)->name, "Root") << "a camera is no screen object";
  // The scene has no object with this id, which is treated like an object that is no screen.
  EXPECT_EQ(with_scene.add_sub_sequence(wall + 100)->name, "Root");
  EXPECT_EQ(with_scene.find_sub_sequence_by_screen(wall)->screen_id, wall);
  sequence without_scene("T", 51, &data, nullptr, true);
  EXPECT_EQ(without_scene.add_sub_sequence(7)->name, "Composition");
}

TEST_F(show_model, assigning_the_scene_hands_it_to_the_effect_factory) {
  sg::scene_graph scene;
  show_data data;
  sequence_interface sequences(&data, nullptr);
  sequences.set_scene_graph(&scene);
  EXPECT_EQ(singleton<media::fx::light_fx_factory>::get_instance()->scene, &scene);
  // Null is handed on as well. Otherwise the factory would keep a pointer to a scene that ends
  // with this test.
  sequences.set_scene_graph(nullptr);
  EXPECT_EQ(singleton<media::fx::light_fx_factory>::get_instance()->scene, nullptr);
  // The factory is shared by the whole process, so it is removed and the next user starts with a
  // new one.
  singleton<media::fx::light_fx_factory>::destroy_instance();
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

// Asked for a new id, the region loses the 9 it came with and gets 1; not asked, it keeps its 9
// and the counter stays put. Two ids were asked for, so the counter ends at 3.
TEST_F(show_model, time_regions_are_kept_in_start_order_and_take_new_ids_when_asked) {
  sub_sequence part("Root", 1, -1, nullptr);
  part.add_time_region({"b", timing::time(5e6), timing::time(1e6), 9}, false);
  const time_region& a = part.add_time_region({"a", timing::time(1e6), timing::time(1e6), 9}, true);
  EXPECT_EQ(a.id, 1);
  // This region starts at 5 s like b. With equal starts the one added later goes behind.
  part.add_time_region({"c", timing::time(5e6), timing::time(2e6), -1}, true);
  ASSERT_EQ(part.regions.size(), 3u);
  EXPECT_EQ(part.regions[0].name, "a");
  EXPECT_EQ(part.regions[1].name, "b");
  EXPECT_EQ(part.regions[1].id, 9);
  EXPECT_EQ(part.regions[2].name, "c");
  EXPECT_EQ(part.regions[2].id, 2);
  EXPECT_EQ(part.next_generate_region_id, 3);
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

TEST_F(show_model, a_proxy_starts_empty_and_its_screens_carry_transitions) {
  sequence_proxy proxy;
  EXPECT_TRUE(proxy.sub_sequences.empty());
  EXPECT_FALSE(proxy.publish_to_screens);
  EXPECT_TRUE(proxy.proxy_time.is_zero());
  sub_sequence* part = proxy.add_sub_sequence(-1);
  // The call returns a base pointer, and this check is what makes the static_cast below valid.
  ASSERT_NE(dynamic_cast<sub_sequence_proxy*>(part), nullptr);
  EXPECT_FALSE(proxy.is_transition_running());
  auto* fading = static_cast<sub_sequence_proxy*>(part);
  // The start is in milliseconds of system time, while the duration is a time in microseconds,
  // here one second. The question comes right after, well inside that second, so the transition
  // counts as running.
  fading->transition_start_ms = timing::get_system_time_ms_64();
  fading->transition_duration = timing::time(1e6);
  fading->transition_active = true;
  EXPECT_TRUE(proxy.is_transition_running());
}

}  // namespace
}  // namespace oxel::show
