#pragma once
// Projects the tests that run the program start it on, made with the
// program's own model and saved where it looks for its project.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "header/varelo_model.h"
#include "oxel/gl/gl_window.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_player.h"
#include "oxel/show/ui/show_interface.h"
#include "platform/window/window.h"

namespace oxel::test {

// A project of one output whose show stands still (or plays at
// `play_speed`), saved as the default save after `fill` put its clips into
// the current sequence.
inline void write_paused_project(const std::string& project,
                                 const std::function<void(varelo_model&, show::sequence&)>& fill,
                                 double play_speed = 0.0) {
  std::filesystem::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  show::set_player_factory([](int option) { return std::make_unique<show::null_player>(option); });
  {
    varelo_model model;
    show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    fill(model, *show.get_sequence_interface().get_current_sequence());
    if (::testing::Test::HasFatalFailure()) return;
    double speed = play_speed;
    show::type::show_update_event still;
    still.kind = show::type::show_update_event::set_play_speed;
    still.data = &speed;
    show.on_update_event(still);
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  show::set_player_factory(nullptr);
}

}  // namespace oxel::test
