#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <map>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph_module.h"
#include "oxel/log_manager.h"
#include "oxel/math/quaternion.h"
#include "oxel/config_singleton.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/notch/notch_manager.h"
#include "oxel/media/fx/notch/notch_property.h"
#include "oxel/media/fx/notch_plugin_fx.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "platform/notch/simulated_device.h"
#include "tests/oxel/media/fx/notch_test_support.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;

// A media library whose "Plugin" playlist holds the given names.
class plugin_library {
 public:
  explicit plugin_library(const std::vector<std::string>& names) {
    system.get_media_library().set_system_playlist("Plugin", [](const media&) { return true; });
    for (const std::string& name : names) system.get_media_library().add_media(media::make_named(name));
    graph::graph_module::set_media_system(&system);
  }
  ~plugin_library() { graph::graph_module::set_media_system(nullptr); }
  plugin_library(const plugin_library&) = delete;
  plugin_library& operator=(const plugin_library&) = delete;
  media_system system;
};

TEST(notch_plugin_fx_parameters, filename_lists_the_plugin_playlist_and_ranges_to_its_last_item_or_100) {
  {
    const notch_plugin_fx fx;
    EXPECT_TRUE(fx.get_parameter(notch_plugin_fx::filename_id).combo_items.empty()) << "no media library";
  }
  struct row {
    int items;
    double max;
  };
  for (const row r : {row{0, 100}, row{150, 149}, row{3, 100}}) {
    std::vector<std::string> names;
    for (int i = 0; i < r.items; ++i) names.push_back("block_" + std::to_string(1000 + i) + ".dfx");
    const plugin_library library(names);
    const notch_plugin_fx fx;
    const fx_parameter filename = fx.get_parameter(notch_plugin_fx::filename_id);
    EXPECT_EQ(filename.combo_items.size(), static_cast<std::size_t>(r.items));
    EXPECT_EQ(filename.min_value, 0);
    EXPECT_EQ(filename.max_value, r.max) << r.items << " items";
    if (r.items > 0) { EXPECT_EQ(filename.combo_items.back().id, r.items - 1); }
    EXPECT_TRUE(fx.writes_full_parameters());
    EXPECT_EQ(fx.get_parameter(notch_plugin_fx::first_slot_id + 89).name, "param 89");
  }
}

TEST(notch_parameter_layout, properties_become_named_parameters_with_ids_that_stay_aligned) {
  notch_float_property speed;
  speed.name = "Exposable Speed (m/s)";
  speed.count = 1;
  speed.values[0] = 0.25f;
  speed.maximum = 4.0f;
  notch_float_property tint;
  tint.kind_ = notch_kind_colour;
  tint.name = "Tint";
  tint.count = 3;
  tint.values = {0.1f, 0.2f, 0.3f};
  notch_float_property empty;
  empty.name = "Empty";
  notch_int_property mode;
  mode.kind_ = notch_kind_enum;
  mode.name = "Mode";
  mode.value = 1;
  mode.entries = {"soft", "hard"};
  notch_image_property image;
  image.name = "Input";
  notch_string_property title;
  title.name = "Title";
  title.value = "from the block";
  notch_int_property count;
  count.name = "Count (frames)";
  count.value = 7;
  notch_float_property pose;
  pose.kind_ = notch_kind_posquat;
  pose.name = "Exposable Pose";
  pose.count = 7;
  const std::vector<notch_property*> properties = {&speed, &tint, &empty, &mode, &image, &title, &count, &pose};

  fx_parameter kept_title("Title", 40, fx_parameter_type::text, 0, 0, 1, 0, "");
  kept_title.s_value = "typed";
  struct row {
    const char* name;
    std::vector<fx_parameter> kept;
    std::string title;
    double pose;
  };
  const std::vector<row> rows = {
      {"first build: the block's text, no pose chosen", {}, "from the block", -1},
      // Numbers start again from the block; texts and scene choices keep theirs.
      {"rebuild",
       {fx_parameter("Speed", 10, fx_parameter_type::slider, 0.9, 0, 4, 0, ""), kept_title,
        fx_parameter("Pose", 18, fx_parameter_type::combo, 5, 0, 10, 0, "")},
       "typed",
       5},
  };
  for (const row& r : rows) {
    const notch_parameter_layout layout = lay_out_notch_parameters(properties, r.kept, 10, 99, nullptr);
    std::vector<std::pair<int, std::string>> got;
    for (const fx_parameter& p : layout.parameters) got.emplace_back(p.id, p.name);
    // The empty float takes no id; the image takes one and no parameter.
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{10, "Speed"},
                                                              {11, "Tint R"},
                                                              {12, "Tint G"},
                                                              {13, "Tint B"},
                                                              {14, "Mode"},
                                                              {16, "Title"},
                                                              {17, "Count"},
                                                              {18, "Pose"}}))
        << r.name;
    EXPECT_EQ(layout.property_to_parameter,
              (std::map<int, int>{{0, 10}, {1, 11}, {3, 14}, {4, 15}, {5, 16}, {6, 17}, {7, 18}}))
        << r.name;
    EXPECT_EQ(layout.parameter_to_property.at(13), 1) << r.name;
    EXPECT_EQ(layout.parameter_to_property.at(15), 4) << r.name;
    ASSERT_EQ(layout.parameters.size(), 8u) << r.name;
    EXPECT_DOUBLE_EQ(layout.parameters[0].value, 0.25) << r.name;
    EXPECT_EQ(layout.parameters[0].max_value, 4.0) << r.name;
    EXPECT_EQ(layout.parameters[4].combo_items.size(), 2u) << r.name;
    EXPECT_EQ(layout.parameters[4].max_value, 2.0) << r.name;
    EXPECT_EQ(layout.parameters[5].s_value, r.title) << r.name;
    EXPECT_EQ(layout.parameters[6].value, 7) << r.name;
    EXPECT_EQ(layout.parameters[6].max_value, 100) << r.name;
    EXPECT_EQ(layout.parameters[7].value, r.pose) << r.name;
  }
  // Properties whose ids would pass the last one get none.
  const notch_parameter_layout short_layout = lay_out_notch_parameters(properties, {}, 10, 12, nullptr);
  EXPECT_EQ(short_layout.parameters.size(), 1u);
  EXPECT_EQ(short_layout.property_to_parameter.size(), 1u);
}

// The test block in the "Plugin" playlist, a machine with a graphics card,
// a flat input picture.
class notch_plugin_render : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<notch_manager>::destroy_instance();
    platform::notch::set_adapters({"NVIDIA Quadro"});
    library = std::make_unique<plugin_library>(std::vector<std::string>{block});
    input = std::make_unique<test::rect_texture>(4, 4, test::flat(4, 4, {0.2f, 0.4f, 0.6f, 1.0f}));
    fx = std::make_unique<notch_plugin_fx>();
  }
  void TearDown() override {
    if (fx) fx->free_gl();
    fx.reset();
    target.reset();
    input.reset();
    library.reset();
    singleton<notch_manager>::destroy_instance();
    platform::notch::set_adapters({});
    time_fx_test::TearDown();
  }
  // One frame at 8 x 4 of an input of input_size x input_size.
  void draw(int input_size = 4) {
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(8, 4);
    ASSERT_TRUE(target->complete());
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    feed(*fx, *input, input_size, input_size);
    fx->process(8, 4);
  }

  const std::string block = std::string(TEST_BLOCK_FOLDER) + "/test_block_full.so";
  std::unique_ptr<plugin_library> library;
  std::unique_ptr<test::rect_texture> input;
  std::unique_ptr<notch_plugin_fx> fx;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(notch_plugin_render, the_output_is_the_blocks_gradient_and_its_properties_become_parameters) {
  draw();
  ASSERT_NE(fx->get_instance(), nullptr);
  EXPECT_EQ(fx->get_block_file(), block);
  EXPECT_EQ(read_pixel(0, 3), (rgba{0, 0, 128, 255})) << "the block's first row at the top";
  EXPECT_EQ(read_pixel(7, 0), (rgba{255, 255, 128, 255}));
  EXPECT_EQ(read_pixel(7, 3), (rgba{255, 0, 128, 255}));

  const fx_parameter first = fx->get_parameter(notch_plugin_fx::first_slot_id);
  EXPECT_EQ(first.name, "Position X");
  EXPECT_EQ(first.value, 1);
  EXPECT_EQ(first.max_value, 10);
  EXPECT_EQ(fx->get_parameter(notch_plugin_fx::first_slot_id + 2).value, 3);
  EXPECT_EQ(fx->get_parameter(notch_plugin_fx::first_slot_id + 3).name, "Many X") << "a float takes a slot per value";
  EXPECT_EQ(fx->get_parameter_map().size(), 3u + 16u + 4u + 3u) << "position, many, tint, then one slot each";
  const fx_parameter layer = fx->get_parameter(notch_plugin_fx::layer_id);
  ASSERT_EQ(layer.combo_items.size(), 3u);
  EXPECT_EQ(layer.combo_items[1].name, "Main");
}

TEST_F(notch_plugin_render, the_layer_parameter_chooses_the_blocks_layer_and_an_unknown_one_is_set_back) {
  draw();
  ASSERT_NE(fx->get_instance(), nullptr);
  fx->set_parameter_value(notch_plugin_fx::layer_id, 1, false);
  draw();
  EXPECT_EQ(NOTCH_MANAGER->get_layer(fx->get_instance()), 1);
  EXPECT_EQ(fx->get_parameter_map().size(), 3u) << "layer 1 shows the position only";
  const oxel::test::log_capture log;
  fx->set_parameter_value(notch_plugin_fx::layer_id, 7, false);
  draw();
  EXPECT_EQ(log.count(INFO, "Notch : Unable to set layer : 7"), 1);
  EXPECT_EQ(fx->get_parameter(notch_plugin_fx::layer_id).value, 1);
  EXPECT_EQ(read_pixel(7, 0), (rgba{255, 255, 128, 255})) << "still drawing";
}

TEST_F(notch_plugin_render, a_saved_effect_read_back_selects_the_same_playlist_position_and_block) {
  fx.reset();
  library.reset();
  library = std::make_unique<plugin_library>(std::vector<std::string>{"!first.dfx", block});
  fx = std::make_unique<notch_plugin_fx>();
  ASSERT_EQ(notch_plugin_fx::get_block_file_name(1), block);
  fx->set_parameter_value(notch_plugin_fx::filename_id, 1, false);
  draw();
  ASSERT_NE(fx->get_instance(), nullptr);
  std::ostringstream saved;
  fx->write(saved);
  notch_plugin_fx restored;
  std::istringstream in(saved.str());
  restored.read(in);
  EXPECT_EQ(restored.get_parameter(notch_plugin_fx::filename_id).value, 1);
  EXPECT_EQ(restored.get_parameter(notch_plugin_fx::first_slot_id).name, "Position X") << "full parameter blocks";
  EXPECT_EQ(restored.get_parameter_map().size(), 0u) << "the block is loaded again at its first render";
}

TEST_F(notch_plugin_render, after_a_gl_release_the_text_and_the_layer_are_kept_and_persistent_memory_is_off) {
  draw();
  ASSERT_NE(fx->get_instance(), nullptr);
  // position 10-12, many 13-28, tint 29-32, mode 33, input 34, title 35.
  const int title = 35;
  ASSERT_EQ(fx->get_parameter(title).name, "Title");
  EXPECT_EQ(fx->get_parameter(title).s_value, "hello") << "the block's own text at first";
  fx->set_parameter_string(title, "edited", false);
  fx->set_parameter_value(notch_plugin_fx::persistent_memory_id, 1, false);
  fx->free_gl();
  draw();
  ASSERT_NE(fx->get_instance(), nullptr);
  EXPECT_EQ(fx->get_parameter(title).s_value, "edited");
  EXPECT_EQ(fx->get_parameter(notch_plugin_fx::persistent_memory_id).value, 0);
  // The layer chosen before the release is chosen again.
  fx->set_parameter_value(notch_plugin_fx::layer_id, 2, false);
  draw();
  fx->free_gl();
  draw();
  ASSERT_NE(fx->get_instance(), nullptr);
  EXPECT_EQ(fx->get_parameter(notch_plugin_fx::layer_id).value, 2);
  EXPECT_EQ(NOTCH_MANAGER->get_layer(fx->get_instance()), 2);
}

// The panel refresh shows what the block reports for the properties it
// writes: the first component of "Position" (the test block's one readable
// property) follows the block's value text, the others and the properties it
// does not write keep their values.
TEST_F(notch_plugin_render, the_panel_refresh_shows_the_first_value_the_block_reports_for_its_readable_property) {
  EXPECT_EQ(notch_plugin_fx::parse_float("1.5,2,3"), 1.5f);
  EXPECT_EQ(notch_plugin_fx::parse_float("  -2.25"), -2.25f);
  EXPECT_EQ(notch_plugin_fx::parse_float("7 apples"), 7.0f);
  EXPECT_EQ(notch_plugin_fx::parse_float("abc"), 0.0f);
  EXPECT_EQ(notch_plugin_fx::parse_float(""), 0.0f);
  draw();
  ASSERT_NE(fx->get_instance(), nullptr);
  oglui::widget panel{"panel", 1, true, false, true};
  fx->refresh_panel(panel);  // the first refresh after a load builds the panel
  const int x = notch_plugin_fx::first_slot_id;
  const int many = x + 3;
  fx->set_parameter_value(many, 6, false);
  struct row {
    const char* reported;
    float shown;
  };
  for (const row& r : {row{"4.5,8,9", 4.5f}, row{"", 0.0f}, row{"-1", -1.0f}, row{"none", 0.0f}}) {
    SCOPED_TRACE(r.reported);
    test::set_block_value(block, "position", r.reported);
    test::set_block_value(block, "many", "3");
    fx->refresh_panel(panel);
    EXPECT_FLOAT_EQ(fx->get_parameter(x).value, r.shown);
    EXPECT_EQ(fx->get_parameter(x + 1).value, 2) << "only the first component follows the block";
    EXPECT_EQ(fx->get_parameter(many).value, 6) << "a property the block does not write";
  }
  // The block is shared by the process's later tests: its own values again.
  test::set_block_value(block, "position", "1,2,3");
  test::set_block_value(block, "many", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
}

TEST_F(notch_plugin_render, the_block_steps_by_the_effects_time_and_a_new_input_size_remakes_the_surfaces) {
  struct row {
    double from_ms;
    double to_ms;
    const char* expected;  // the block's journal line for the second frame
  };
  // A jump back or of more than a second is no step.
  for (const row& r : {row{1000, 1040, "time 1.040 0.040"}, row{1000, 900, "time 0.900 0.000"},
                       row{1000, 2500, "time 2.500 0.000"}, row{1000, 2000, "time 2.000 1.000"}}) {
    fx->time.from_milliseconds(r.from_ms);
    draw();
    ASSERT_NE(fx->get_instance(), nullptr);
    test::clear_journal(block);
    fx->time.from_milliseconds(r.to_ms);
    draw();
    EXPECT_NE(test::journal_of(block).find(r.expected), std::string::npos) << r.expected << "\n"
                                                                             << test::journal_of(block);
  }
  // Only the input's size changes: both surfaces are made again, the block stays.
  const oxel::test::log_capture log;
  notch_instance* loaded = fx->get_instance();
  input = std::make_unique<test::rect_texture>(2, 2, test::flat(2, 2, {0.2f, 0.4f, 0.6f, 1.0f}));
  draw(2);
  EXPECT_EQ(log.count(INFO, "Notch FX - resetting render resolution : 8x4"), 1);
  EXPECT_EQ(fx->get_instance(), loaded);
  draw(2);
  EXPECT_EQ(log.count(INFO, "Notch FX - resetting render resolution"), 1);
}

TEST_F(notch_plugin_render, two_effects_share_the_block_and_a_choice_past_the_playlist_keeps_it) {
  draw();
  notch_instance* first = fx->get_instance();
  ASSERT_NE(first, nullptr);
  {
    // Position 5 of a playlist of one: the block stays, and the log says so
    // once, however many frames are drawn.
    const oxel::test::log_capture log;
    fx->set_parameter_value(notch_plugin_fx::filename_id, 5, false);
    for (int frame = 0; frame < 3; ++frame) draw();
    EXPECT_EQ(log.count(WARNING, "no file at position 5"), 1);
    EXPECT_EQ(log.count(ERROR), 0);
  }
  EXPECT_EQ(fx->get_instance(), first);
  EXPECT_EQ(fx->get_block_file(), block);
  fx->set_parameter_value(notch_plugin_fx::filename_id, 0, false);

  auto second = std::make_unique<notch_plugin_fx>();
  second->set_input(0, test::external_texture(input->name(), 4, 4));
  second->process(8, 4);
  ASSERT_NE(second->get_instance(), nullptr);
  EXPECT_NE(second->get_instance(), first);
  ASSERT_EQ(NOTCH_MANAGER->get_libraries().size(), 1u) << "one library, two instances";
  EXPECT_EQ(NOTCH_MANAGER->get_libraries()[0]->get_instances().size(), 2u);
  // Released without "Persistent Memory": the library stays while the first effect lives.
  second->free_gl();
  second.reset();
  ASSERT_EQ(NOTCH_MANAGER->get_libraries().size(), 1u);
  EXPECT_EQ(NOTCH_MANAGER->get_libraries()[0]->get_instances().size(), 1u);
  draw();
  EXPECT_EQ(fx->get_instance(), first);
  EXPECT_EQ(read_pixel(7, 0), (rgba{255, 255, 128, 255})) << "still drawing";
}

TEST_F(notch_plugin_render, a_block_file_the_device_cannot_load_is_logged_with_its_path) {
  fx.reset();
  library.reset();
  const std::string other = std::string(TEST_BLOCK_FOLDER) + "/no_such_block.dfx";
  library = std::make_unique<plugin_library>(std::vector<std::string>{other});
  fx = std::make_unique<notch_plugin_fx>();
  const oxel::test::log_capture log;
  {
    const oxel::test::expect_assertions expected;
    draw();
  }
  EXPECT_EQ(fx->get_instance(), nullptr);
  EXPECT_EQ(log.count(ERROR, " Notch FX - failed to load plugin: " + other), 1);
  EXPECT_EQ(read_pixel(4, 2), (rgba{128, 128, 128, 128})) << "nothing drawn";
}

TEST_F(notch_plugin_render, without_a_device_nothing_is_drawn_and_free_gl_lets_the_next_render_load_again) {
  draw();
  notch_instance* loaded = fx->get_instance();
  ASSERT_NE(loaded, nullptr);
  fx->free_gl();
  EXPECT_EQ(fx->get_instance(), nullptr);
  EXPECT_TRUE(NOTCH_MANAGER->get_libraries().empty()) << "not persistent: the library goes";
  draw();
  EXPECT_NE(fx->get_instance(), nullptr) << "loaded again";
  fx->set_parameter_value(notch_plugin_fx::persistent_memory_id, 1, false);
  fx->free_gl();
  EXPECT_EQ(NOTCH_MANAGER->get_libraries().size(), 1u) << "persistent: the library stays loaded";
  draw();
  EXPECT_NE(fx->get_instance(), nullptr);

  fx->free_gl();
  singleton<notch_manager>::destroy_instance();
  platform::notch::set_adapters({});
  const oxel::test::log_capture log;
  draw();
  draw();
  EXPECT_EQ(fx->get_instance(), nullptr);
  EXPECT_EQ(read_pixel(4, 2), (rgba{128, 128, 128, 128})) << "nothing drawn";
  EXPECT_EQ(log.count(WARNING, "no rendering device"), 1);
}

// The block with a pose and a camera property, and the factory's scene with
// an object and a virtual camera they can follow.
class notch_scene_render : public notch_plugin_render {
 protected:
  void SetUp() override {
    notch_plugin_render::SetUp();
    if (HasFatalFailure()) return;
    library.reset();
    library = std::make_unique<plugin_library>(std::vector<std::string>{scene_block});
    object = scene.add_primitive("Null", nullptr);
    camera = dynamic_cast<sg::virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
    ASSERT_NE(object, nullptr);
    ASSERT_NE(camera, nullptr);
    singleton<light_fx_factory>::get_instance()->scene = &scene;
  }
  void TearDown() override {
    singleton<light_fx_factory>::get_instance()->scene = nullptr;
    notch_plugin_render::TearDown();
  }
  int id_of(const std::string& name) {
    for (const fx_parameter& p : *fx->get_parameters())
      if (p.name == name) return p.id;
    ADD_FAILURE() << "no parameter " << name;
    return -1;
  }
  // The values of the last line "set <property> = a, b, ..." of the block's journal.
  std::vector<double> last_sent(const std::string& property) const {
    const std::string journal = test::journal_of(scene_block);
    const std::string head = "set " + property + " = ";
    const auto at = journal.rfind(head);
    if (at == std::string::npos) return {};
    std::istringstream line(journal.substr(at + head.size(), journal.find('\n', at) - at - head.size()));
    std::vector<double> values;
    for (double v = 0; line >> v;) {
      values.push_back(v);
      line.ignore(1, ',');
    }
    return values;
  }

  const std::string scene_block = std::string(TEST_BLOCK_FOLDER) + "/test_block_scene.so";
  sg::scene_graph scene;
  sg::primitive* object = nullptr;
  sg::virtual_camera* camera = nullptr;
};

TEST_F(notch_scene_render, pose_and_camera_properties_follow_the_chosen_primitive_of_the_scene) {
  object->set_translation({1, 2, 3}, false);
  object->set_scale({2, 3, 4}, false);
  sg::view_control& view = camera->get_current_view_control();
  view.set_position({4, 5, 6});
  view.set_frame_rotation_euler(0, 0, 0);
  view.set_pan_tilt(0, 0);
  view.capture_gl_matrices(sg::matrix4::identity());
  draw();
  ASSERT_NE(fx->get_instance(), nullptr);
  const int pose = id_of("Pose");
  const int lens = id_of("View");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(fx->get_parameter(lens).combo_items.size(), 1u) << "the camera property lists the cameras only";

  // Nothing chosen: nothing sent.
  fx->set_parameter_value(pose, -1, false);
  fx->set_parameter_value(lens, -1, false);
  test::clear_journal(scene_block);
  draw();
  EXPECT_TRUE(last_sent("pose").empty()) << test::journal_of(scene_block);
  EXPECT_TRUE(last_sent("view").empty());

  fx->set_parameter_value(pose, object->get_id(), false);
  fx->set_parameter_value(lens, camera->get_id(), false);
  draw();
  // The world position, and the rotation without the scale.
  const std::vector<double> sent_pose = last_sent("pose");
  EXPECT_EQ(sent_pose, (std::vector<double>{1, 2, 3, 0, 0, 0, 1})) << test::journal_of(scene_block);
  const std::vector<double> sent_view = last_sent("view");
  ASSERT_EQ(sent_view.size(), 13u) << test::journal_of(scene_block);
  EXPECT_EQ(std::vector<double>(sent_view.begin(), sent_view.begin() + 3), (std::vector<double>{4, 5, 6}));
  // An unturned view: the block's camera looks the other way, half a turn round the up axis.
  EXPECT_NEAR(std::abs(sent_view[4]), 1.0, 1e-4);
  EXPECT_NEAR(std::abs(sent_view[3]) + std::abs(sent_view[5]) + std::abs(sent_view[6]), 0.0, 1e-4);
  const std::array<double, 16>& projection = view.get_gl_projection();
  ASSERT_NE(projection[0], 0.0) << "the view's projection was captured";
  const config_singleton* config = singleton<config_singleton>::get_instance();
  const std::vector<double> lens_values = {-projection[0], projection[5], config->get_gl_near_plane(),
                                           config->get_gl_far_plane(), projection[8], projection[9]};
  for (std::size_t i = 0; i < lens_values.size(); ++i) EXPECT_NEAR(sent_view[7 + i], lens_values[i], 1e-4) << i;

  // The object moves: the next frame sends where it is now.
  object->set_translation({-1, 0.5, 7}, false);
  draw();
  EXPECT_EQ(last_sent("pose"), (std::vector<double>{-1, 0.5, 7, 0, 0, 0, 1}));

  // The camera property on a primitive that is no camera: reported, nothing sent.
  test::clear_journal(scene_block);
  fx->set_parameter_value(lens, object->get_id(), false);
  {
    const oxel::test::expect_assertions reported;
    draw();
  }
  EXPECT_TRUE(last_sent("view").empty()) << test::journal_of(scene_block);
  EXPECT_FALSE(last_sent("pose").empty());
}

}  // namespace
}  // namespace oxel::media::fx
