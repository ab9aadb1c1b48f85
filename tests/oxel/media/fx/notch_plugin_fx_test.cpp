#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/log_manager.h"
#include "oxel/media/fx/notch/notch_manager.h"
#include "oxel/media/fx/notch_plugin_fx.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "platform/notch/simulated_device.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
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
    if (r.items > 0) EXPECT_EQ(filename.combo_items.back().id, r.items - 1);
    EXPECT_TRUE(fx.writes_full_parameters());
    EXPECT_EQ(fx.get_parameter(notch_plugin_fx::first_slot_id + 89).name, "param 89");
  }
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
  void draw() {
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(8, 4);
    ASSERT_TRUE(target->complete());
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    feed(*fx, *input, 4, 4);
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
  EXPECT_EQ(first.name, "Position 0");
  EXPECT_EQ(first.value, 1);
  EXPECT_EQ(first.max_value, 10);
  EXPECT_EQ(fx->get_parameter(notch_plugin_fx::first_slot_id + 2).value, 3);
  EXPECT_EQ(fx->get_parameter(notch_plugin_fx::first_slot_id + 3).name, "Many 0") << "a float takes a slot per value";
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
  EXPECT_EQ(NOTCH_MANAGER->get_current_layer_index(fx->get_instance()), 1);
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
  EXPECT_EQ(restored.get_parameter(notch_plugin_fx::first_slot_id).name, "Position 0") << "full parameter blocks";
  EXPECT_EQ(restored.get_parameter_map().size(), 0u) << "the block is loaded again at its first render";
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

}  // namespace
}  // namespace oxel::media::fx
