// The main view's per-frame call of the show.
#include <gtest/gtest.h>

#include <memory>

#include "header/views.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/show_player.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace {

class views_show_test : public oxel::gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window = oxel::gl::test::make_current_window();
    oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  }
  void TearDown() override {
    oxel::show::set_player_factory(nullptr);
    oxel::singleton<oxel::color_correction_interface>::destroy_instance();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    oxel::singleton<oxel::monitoring::profiler_repository>::destroy_instance();
  }
  std::unique_ptr<oxel::gl::gl_window> window;
};

TEST_F(views_show_test, each_frame_renders_the_show_once_inside_its_section) {
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  views view;
  oxel::show::show_interface show;
  int pictures = 0;
  show.save_current_layer_picture = [&] { ++pictures; };
  view.render_show();  // no show yet: nothing happens
  view.set_show(&show);
  show.save_picture_requested = true;
  view.render_show();
  view.render_show();
  EXPECT_EQ(pictures, 1);
  EXPECT_TRUE(show.get_sequence_interface().first_clear_done);
  const auto snapshot = profiler->take_snapshot();
  ASSERT_EQ(snapshot.size(), 1u);
  const auto& rows = snapshot.begin()->second.children;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().name, "show_interface::render");
  EXPECT_EQ(rows.front().call_count, 2);
  view.set_show(nullptr);
}

}  // namespace
