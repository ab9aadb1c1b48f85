#include <GL/glew.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/media/fx/notch/notch_manager.h"
#include "platform/notch/simulated_device.h"
#include "tests/oxel/media/fx/notch_test_support.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

const std::string full_block = std::string(TEST_BLOCK_FOLDER) + "/test_block_full.so";
const std::string bare_block = std::string(TEST_BLOCK_FOLDER) + "/test_block_bare.so";

using test::clear_journal;
using test::journal_of;

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A fresh manager on a machine with the given adapters, GL current.
class notch_manager_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<notch_manager>::destroy_instance();
    platform::notch::set_adapters({"Software Renderer", "NVIDIA GeForce RTX 4000"});
  }
  void TearDown() override {
    singleton<notch_manager>::destroy_instance();
    platform::notch::set_adapters({});
    platform::notch::set_device_creation_fails(false);
    time_fx_test::TearDown();
  }
  notch_instance* load(const std::string& block) {
    const int position = NOTCH_MANAGER->load_block(block, {"+logfile 0", "+debug 0"});
    return NOTCH_MANAGER->get_instance(position);
  }
  static notch_property* property(notch_instance& instance, const std::string& id) {
    for (const auto& p : instance.properties)
      if (p->id == id) return p.get();
    return nullptr;
  }
};

TEST_F(notch_manager_test, the_device_goes_on_the_first_graphics_card_else_on_adapter_0) {
  struct row {
    std::vector<std::string> adapters;
    int chosen;
  };
  const row rows[] = {
      {{"Software Renderer", "NVIDIA GeForce RTX 4000"}, 1},
      {{"llvmpipe (LLVM 15.0.6, 256 bits)", "Intel(R) UHD Graphics", "AMD Radeon Pro"}, 2},
      {{"llvmpipe (LLVM 15.0.6, 256 bits)", "Intel(R) UHD Graphics"}, 0},
  };
  for (const row& r : rows) {
    singleton<notch_manager>::destroy_instance();
    platform::notch::set_adapters(r.adapters);
    EXPECT_TRUE(NOTCH_MANAGER->init_d3d_gl());
    EXPECT_TRUE(NOTCH_MANAGER->is_ready());
    EXPECT_EQ(platform::notch::get_adapter_index(NOTCH_MANAGER->get_d3d_device()->device), r.chosen) << r.adapters[0];
  }
}

TEST_F(notch_manager_test, without_a_device_it_says_so_once_and_every_device_operation_fails) {
  for (const bool no_adapter : {true, false}) {
    singleton<notch_manager>::destroy_instance();
    platform::notch::set_adapters(no_adapter ? std::vector<std::string>{} : std::vector<std::string>{"NVIDIA"});
    platform::notch::set_device_creation_fails(!no_adapter);
    const oxel::test::log_capture log;
    EXPECT_FALSE(NOTCH_MANAGER->init_d3d_gl());
    EXPECT_FALSE(NOTCH_MANAGER->init_d3d_gl());
    EXPECT_TRUE(NOTCH_MANAGER->is_ready()) << "not made again every frame";
    EXPECT_EQ(log.count(WARNING, "no rendering device"), 1) << "one line, no adapter: " << no_adapter;
    EXPECT_EQ(NOTCH_MANAGER->load_block(full_block, {}), -1);
    EXPECT_EQ(NOTCH_MANAGER->get_gl_device()->create_shared_texture(4, 4, 28, *NOTCH_MANAGER->get_d3d_device()),
              nullptr);
  }
}

TEST_F(notch_manager_test, two_loads_of_one_file_share_the_library_and_a_reload_after_unloading_creates_it_again) {
  NOTCH_MANAGER->init_d3d_gl();
  notch_instance* first = load(full_block);
  clear_journal(full_block);
  notch_instance* second = load(full_block);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first->document_handle, second->document_handle);
  EXPECT_EQ(NOTCH_MANAGER->get_libraries().size(), 1u);
  EXPECT_EQ(count_of(journal_of(full_block), "create "), 0) << "the engine is made once";

  NOTCH_MANAGER->release_block(first, true);
  EXPECT_EQ(NOTCH_MANAGER->get_libraries().size(), 1u) << "an instance is left";
  NOTCH_MANAGER->release_block(second, true);
  EXPECT_TRUE(NOTCH_MANAGER->get_libraries().empty());
  const std::string released = journal_of(full_block);
  EXPECT_EQ(count_of(released, "purge"), 2);
  EXPECT_EQ(count_of(released, "release"), 1);
  clear_journal(full_block);
  ASSERT_NE(load(full_block), nullptr);
  const std::string again = journal_of(full_block);
  EXPECT_EQ(count_of(again, "create +document test.dfx +nopassword +exposecoloursascolours 1 +logfile 0 +debug 0 "), 1)
      << again;
  EXPECT_EQ(NOTCH_MANAGER->load_block(std::string(TEST_BLOCK_FOLDER) + "/missing.so", {}), -1);
}

TEST_F(notch_manager_test, the_blocks_properties_and_layers_are_read_by_kind) {
  NOTCH_MANAGER->init_d3d_gl();
  clear_journal(full_block);
  notch_instance* instance = load(full_block);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(instance->properties.size(), 6u) << "the layer list and the unknown type are not properties";
  auto* position = dynamic_cast<notch_float_property*>(property(*instance, "position"));
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->kind(), notch_kind_float);
  EXPECT_EQ(position->count, 3);
  EXPECT_EQ(position->values[2], 3.0f);
  EXPECT_EQ(position->maximum, 10.0f);
  EXPECT_EQ(position->dmx_offset, 7);
  EXPECT_EQ(position->readable, 1);
  EXPECT_EQ(dynamic_cast<notch_float_property*>(property(*instance, "many"))->count, 16) << "20 numbers keep 16";
  EXPECT_EQ(property(*instance, "tint")->kind(), notch_kind_colour);
  EXPECT_EQ(property(*instance, "mode")->kind(), notch_kind_int) << "an enum without entries";
  EXPECT_EQ(property(*instance, "input")->kind(), notch_kind_image);
  EXPECT_EQ(dynamic_cast<notch_string_property*>(property(*instance, "title"))->value, "hello");

  ASSERT_EQ(instance->layers.size(), 3u);
  const char* names[] = {"Intro", "Main", "Outro"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(instance->layers[static_cast<std::size_t>(i)]->name, names[i]);
    EXPECT_EQ(instance->layers[static_cast<std::size_t>(i)]->index, i);
  }
  EXPECT_EQ(instance->current_layer, instance->layers[0].get());
  EXPECT_NE(journal_of(full_block).find("set layerlayerlayer = 0"), std::string::npos);
  EXPECT_EQ(NOTCH_MANAGER->get_current_properties(instance).size(), 6u);
  EXPECT_TRUE(NOTCH_MANAGER->set_layer(instance, 1));
  EXPECT_EQ(NOTCH_MANAGER->get_layer(instance), 1);
  EXPECT_EQ(NOTCH_MANAGER->get_current_properties(instance).size(), 1u) << "layer 1 shows the position only";
  EXPECT_FALSE(NOTCH_MANAGER->set_layer(instance, 3));
  instance->layer_list->value = 7;
  EXPECT_EQ(NOTCH_MANAGER->get_layer(instance), 0);
}

TEST_F(notch_manager_test, values_go_through_the_float_setter_or_as_text_and_a_bare_block_serves_every_call) {
  NOTCH_MANAGER->init_d3d_gl();
  const float values[] = {1, 2, 3};
  notch_instance* full = load(full_block);
  notch_instance* bare = load(bare_block);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(bare, nullptr);
  clear_journal(full_block);
  clear_journal(bare_block);
  EXPECT_TRUE(full->set_float_value(property(*full, "position"), values, 3));
  EXPECT_TRUE(bare->set_float_value(property(*bare, "position"), values, 3));
  EXPECT_NE(journal_of(full_block).find("setf position = 1.0000"), std::string::npos);
  const std::string bare_journal = journal_of(bare_block);
  EXPECT_NE(bare_journal.find("set position = 1.0000, 2.0000, 3.0000"), std::string::npos) << bare_journal;
  EXPECT_EQ(count_of(bare_journal, "document"), 0);
  EXPECT_EQ(count_of(journal_of(full_block), "document "), 1) << "the full block switches documents";

  const float four[] = {1, 0, 0, 1};
  EXPECT_TRUE(full->set_float_value(property(*full, "tint"), four, 4));
  EXPECT_NE(journal_of(full_block).find("set tint = 1.0000, 0.0000, 0.0000, 1.0000"), std::string::npos)
      << "a colour keeps the count it is given";
  for (const auto& layer : bare->layers) EXPECT_EQ(layer->active_properties.size(), 6u);
  EXPECT_TRUE(NOTCH_MANAGER->set_layer(bare, 2));
  EXPECT_TRUE(bare->set_time(1.5, 0.04));
  EXPECT_NE(journal_of(bare_block).find("time 1.500 0.040"), std::string::npos);
  bare->read_value(property(*bare, "position"));
  EXPECT_EQ(property(*bare, "position")->value_text, "1.0000, 2.0000, 3.0000") << "read back from the block";
}

TEST_F(notch_manager_test, shared_textures_need_a_size_and_carry_the_blocks_picture_to_gl) {
  NOTCH_MANAGER->init_d3d_gl();
  notch_gl_device& gl_side = *NOTCH_MANAGER->get_gl_device();
  notch_d3d_device& d3d = *NOTCH_MANAGER->get_d3d_device();
  EXPECT_EQ(gl_side.create_shared_texture(0, 4, 28, d3d), nullptr);
  EXPECT_EQ(gl_side.create_shared_texture(4, 0, 28, d3d), nullptr);
  notch_shared_texture* output = gl_side.create_shared_texture(4, 2, 28, d3d);
  ASSERT_NE(output, nullptr);
  notch_instance* instance = load(full_block);
  ASSERT_NE(instance, nullptr);
  NOTCH_MANAGER->render_block(instance, nullptr, output->render_target.get(), 0.5, 0.0);
  platform::notch::copy_texture(output->shared_texture, output->render_target->texture);
  const gl::test::offscreen_target target(4, 2);
  ASSERT_TRUE(target.complete());
  gl_side.draw_shared_texture(*output);
  EXPECT_EQ(gl::test::read_pixel(0, 1), (gl::test::rgba{0, 0, 128, 255})) << "the block's top row on top";
  EXPECT_EQ(gl::test::read_pixel(3, 0), (gl::test::rgba{255, 255, 128, 255}));
  output->release();
  delete output;
}

}  // namespace
}  // namespace oxel::media::fx
