#include "header/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "header/program_folders.h"
#include "oxel/show/clip_kind.h"
#include "header/varelo_model.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/gl/nvapi_wrapper.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/io/htc_vive.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "oxel/io/midi_interface.h"
#include "oxel/io/network_switch/network_switch_interface.h"
#include "oxel/io/oculus_rift.h"
#include "oxel/io/projector/projector_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/mapping/keyboard_mapping_source.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/clock.h"
#include "oxel/io/kalvex/ostrel_manager.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A clock that moves on by `step_us` at every reading, as time passes while
// a loop polls it.
class ticking_clock {
 public:
  explicit ticking_clock(double step_us) : step_us_(step_us) {
    oxel::timing::set_time_source([this] { return clock_.now_us() + (reads_++ * step_us_); });
  }
  ~ticking_clock() { oxel::timing::set_time_source({}); }
  ticking_clock(const ticking_clock&) = delete;
  ticking_clock& operator=(const ticking_clock&) = delete;

 private:
  oxel::test::fake_clock clock_;
  double step_us_;
  // Every thread of the process reads this clock.
  std::atomic<long> reads_ = 0;
};

const oxel::monitoring::profiler_row* find_row(const oxel::monitoring::profiler_row& row,
                                               const std::string& name) {
  if (row.name == name) return &row;
  for (const auto& child : row.children)
    if (const auto* found = find_row(child, name)) return found;
  return nullptr;
}

}  // namespace

TEST(frame_limiter, paces_steps_by_the_rate_taken_as_at_least_one) {
  const ticking_clock clock(50.0);
  struct rate_case {
    double rate;
    double period_us;
  };
  for (const rate_case c : {rate_case{60.0, 1e6 / 60.0}, rate_case{0.5, 1e6}, rate_case{240, 1e6 / 240}}) {
    frame_limiter limiter;
    limiter.wait(true, c.rate);  // the first limited frame does not wait
    const double first = limiter.get_previous_us();
    limiter.wait(true, c.rate);
    const double second = limiter.get_previous_us();
    EXPECT_GE(second - first, c.period_us) << c.rate;
    EXPECT_LT(second - first, c.period_us + 200.0) << c.rate;
  }
  // Switched off, the limiter neither waits nor moves its time.
  frame_limiter off;
  off.wait(false, 60.0);
  EXPECT_EQ(off.get_previous_us(), 0.0);
}

TEST(temporary_folder, is_deleted_only_inside_a_project_folder_of_its_own) {
  oxel::test::temp_folder project;
  const std::string tmp = project.file("tmp");
  fs::create_directories(tmp + "/inner");
  std::ofstream(tmp + "/inner/file.bin") << "x";

  EXPECT_FALSE(delete_temporary_folder("", project.path()));
  EXPECT_FALSE(delete_temporary_folder(tmp, ""));
  EXPECT_FALSE(delete_temporary_folder(tmp, "/"));
  EXPECT_FALSE(delete_temporary_folder(tmp, "//"));
  EXPECT_TRUE(fs::exists(tmp + "/inner/file.bin"));
  EXPECT_TRUE(delete_temporary_folder(tmp + "/", project.path() + "/"));
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_TRUE(fs::exists(project.path()));
}

class running_application : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
    for (const auto& [id, name] : std::vector<std::pair<program_folder, std::string>>{
             {folder_skin, "skin"}, {folder_fonts, "fonts"}, {folder_fx, "fx"},
             {folder_plugins, "plugins"}, {folder_project, ""}, {folder_tmp, "tmp"}}) {
      const std::string path = folder_.path() + "/" + name + (name.empty() ? "" : "/");
      fs::create_directories(path);
      previous_folders_.emplace_back(id, registry->get_folder(id));
      registry->set_folder(id, path);
    }
    // The project folder is the working folder while the program runs: the
    // default project is loaded from and saved into it.
    previous_folder_ = fs::current_path();
    fs::current_path(folder_.path());
    app_ = new application;
    app = app_;
  }
  void TearDown() override {
    delete app_;
    app = nullptr;
    fs::current_path(previous_folder_);
    // The temporary folder goes with the case: a later case of the process
    // must not find its folders pointing there.
    auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
    for (const auto& [id, path] : previous_folders_) {
      if (path.empty())
        registry->unregister_folder(id);
      else
        registry->set_folder(id, path);
    }
  }

  oxel::test::temp_folder folder_;
  fs::path previous_folder_;
  std::vector<std::pair<program_folder, std::string>> previous_folders_;
  application* app_ = nullptr;
};

TEST_F(running_application, init_wires_the_parts_and_hides_the_interface_when_asked) {
  app_->init(true, 0x0A000000u);
  ASSERT_GT(app_->get_window_count(), 0) << "no display for this test (run it under xvfb-run)";
  EXPECT_EQ(app_->get_model().get_views(), app_);
  EXPECT_EQ(app_->get_controller().get_model(), &app_->get_model());
  EXPECT_EQ(app_->get_controller().get_view(), app_);
  EXPECT_EQ(app_->get_model().get_subnet(), 0x0A000000u);
  EXPECT_TRUE(app_->get_controller().is_initialized());
  EXPECT_EQ(app_->get_model().get_project_requests(),
            (std::vector<std::string>{"load config/default_save.vrx"}));
  auto* ui = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  EXPECT_FALSE(ui->is_ui_visible());
  EXPECT_FALSE(ui->is_initializing());
  // No grid_color.png in this skin folder: start-up went on without the texture.
  EXPECT_EQ(app_->get_grid_color_texture(), 0u);
}

TEST_F(running_application, each_step_runs_the_model_inside_the_named_sections) {
  app_->init(false, 0);
  ASSERT_GT(app_->get_window_count(), 0) << "no display for this test (run it under xvfb-run)";
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  profiler->reset();
  for (int i = 0; i < 3; ++i) app_->step();
  EXPECT_EQ(app_->get_model().get_frame_calls(),
            (std::vector<std::string>{"pre_update", "timer_update", "post_update",
                                      "update_profiler_state"}));
  const auto snapshot = profiler->take_snapshot();
  const oxel::monitoring::profiler_row* anti_timer = nullptr;
  for (const char* name : {"application - execute actions", "application - pre update",
                           "application - timer update win32", "application - view update",
                           "application - post update"}) {
    const oxel::monitoring::profiler_row* row = nullptr;
    for (const auto& [thread, tree] : snapshot)
      if ((row = find_row(tree, name)) != nullptr) break;
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->call_count, 3) << name;
  }
  for (const auto& [thread, tree] : snapshot)
    if ((anti_timer = find_row(tree, "application - anti-timer update")) != nullptr) break;
  ASSERT_NE(anti_timer, nullptr);
  // Measured between the steps: closed twice, open again after the last step.
  EXPECT_EQ(anti_timer->call_count, 2);
  EXPECT_TRUE(anti_timer->active);

  // The loop timer's callback records its own section.
  loop_timer_callback();
  bool timer_seen = false;
  for (const auto& [thread, tree] : profiler->take_snapshot())
    timer_seen = timer_seen || find_row(tree, "timer_update_sync") != nullptr;
  EXPECT_TRUE(timer_seen);
  profiler->set_enabled(false);

  // A fault inside the model's update leaves the step as an exception.
  app_->get_model().set_timer_update_hook([] { throw std::runtime_error("step fault"); });
  EXPECT_THROW(app_->step(), std::runtime_error);
}

TEST_F(running_application, accurate_vsync_spaces_the_steps) {
  app_->init(false, 0);
  ASSERT_GT(app_->get_window_count(), 0) << "no display for this test (run it under xvfb-run)";
  Varelo::data& data = app_->get_model().get_data();
  data.accurate_vsync = true;
  data.vsync_fps = 60.0;
  std::vector<double> starts;
  {
    const ticking_clock clock(1.0);
    app_->get_model().set_timer_update_hook(
        [&starts] { starts.push_back(oxel::timing::get_precise_time_us()); });
    for (int i = 0; i < 3; ++i) app_->step();
  }
  ASSERT_EQ(starts.size(), 3u);
  // The limiter's own wake-ups are a period apart; the hook reads the clock
  // some reads later, and every read (other threads' too) moves this clock by
  // 1 us, so the hook's stamps may come some reads short of a period: on a
  // loaded machine the program's other threads read it several hundred times
  // in between. Unpaced, a step's few hundred reads put them well under 1 ms
  // apart, far below the bound.
  const double slack_us = 4000.0;
  EXPECT_GE(starts[1] - starts[0], 1e6 / 60.0 - slack_us);
  EXPECT_GE(starts[2] - starts[1], 1e6 / 60.0 - slack_us);
}

// The threads of this process.
int thread_count() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// Runs in a process of its own (OXEL_TEST_OWN_PROCESS in tests/CMakeLists.txt),
// so what the process holds now is what its globals did before main.
TEST(application_globals, the_globals_are_built_before_main_without_a_thread_a_log_line_or_a_service) {
  EXPECT_EQ(thread_count(), 1) << "no global starts a thread";
  EXPECT_FALSE(oxel::singleton<oxel::log_manager>::exists()) << "so no log line was written either";
  EXPECT_FALSE(oxel::singleton<oxel::oglui::oglui_interface>::exists());
  EXPECT_FALSE(oxel::singleton<oxel::io::kalvex::ostrel_manager>::exists());
  EXPECT_FALSE(oxel::singleton<htc_vive>::exists());
  EXPECT_FALSE(oxel::singleton<oculus_rift>::exists());
  EXPECT_FALSE(oxel::singleton<oxel::io::network_switch_interface>::exists());
  EXPECT_FALSE(oxel::singleton<oxel::io::matrix_switcher::matrix_switcher_device_manager>::exists());
  EXPECT_FALSE(oxel::singleton<oxel::io::projector::projector_device_manager>::exists());
  EXPECT_FALSE(oxel::singleton<keyboard_mapping_source>::exists());
  EXPECT_FALSE(oxel::singleton<oxel::gl::nvapi_wrapper>::exists());
  EXPECT_FALSE(oxel::singleton<oxel::audio::audio_device_manager>::exists());
  EXPECT_FALSE(oxel::singleton<oxel::io::midi_interface>::exists());
  // Yet every global is there, with its text, and the timer waits.
  EXPECT_FALSE(main_timer.is_running());
  EXPECT_EQ(oxel::recipients_key, "recipients");
  EXPECT_EQ(oxel::server_name_key, "server_name");
  EXPECT_EQ(oxel::remove_server_from_ring_key, "remove_server_from_ring");
  ASSERT_EQ(oxel::oglui::global_key_shortcuts.size(), 18u);
  EXPECT_EQ(oxel::oglui::global_key_shortcuts.front().action, "Delete");
  EXPECT_EQ(oxel::oglui::global_key_shortcuts.back().action, "Down");
  EXPECT_EQ(oxel::show::get_clip_kind_name(21), "Shadow Session");
  EXPECT_EQ(thread_count(), 1) << "reading them starts nothing";
}

TEST(application_globals, the_loop_timer_waits_idle_and_the_clip_kind_names_end_at_kind_21) {
  // Built before main: a 5 ms timer thread named "timer", not started; the
  // message loop starts and stops it.
  EXPECT_EQ(main_timer.get_name(), "timer");
  EXPECT_EQ(main_timer.get_period(), 5);
  EXPECT_FALSE(main_timer.is_running());
  EXPECT_EQ(oxel::show::get_clip_kind_name(21), "Shadow Session");
  EXPECT_EQ(oxel::show::get_clip_kind_name(20), "Composition");
  EXPECT_EQ(oxel::show::get_clip_kind_name(22), "");
  EXPECT_EQ(oxel::show::get_clip_kind_name(-1), "");
}
