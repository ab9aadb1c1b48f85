// The running program under a display, driven by keys: the lock chord holds
// every other key and tints the screen, Ctrl+Q asks before quitting and Enter
// quits after saving the default project.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> lock_keys = {"Control_L", "Alt_L", "Shift_L"};

// The centre of the screen, as RGB.
std::array<int, 3> centre_colour(oxel::test::x_window_client& x) {
  const auto picture = x.capture(960, 540, 1, 1);
  if (picture.size() != 3u) return {-1, -1, -1};
  return {picture[0], picture[1], picture[2]};
}

bool blue_tinted(const std::array<int, 3>& c) { return c[2] > 80 && c[0] < 60 && c[1] < 60; }

TEST(program_keys, lock_holds_the_keys_then_ctrl_q_and_enter_quit_and_save) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  oxel::test::temp_folder folder;
  std::ofstream(folder.file("registry.txt"))
      << "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
      << "ProjectsDir=string:" << folder.path() << "\nCurrentProject=string:show\n";
  const std::vector<std::string> environment = {"OXEL_REGISTRY_FILE=" + folder.file("registry.txt"),
                                                "OXEL_INSTANCE_LOCK_DIR=" + folder.path()};
  oxel::test::child_process process(VARELO_EXECUTABLE, {VARELO_EXECUTABLE, "-no_splash"}, environment,
                                    folder.path());
  ASSERT_TRUE(process.started());
  unsigned long window = 0;
  for (int look = 0; look < 600 && window == 0; ++look) {
    if (!process.collect(100)) break;
    if (process.output().find("Singleton - light_sensor_config") == std::string::npos) continue;
    window = x.find_window(process.pid(), "Varelo Drevan");
  }
  ASSERT_NE(window, 0u) << process.output();
  const std::string saved = folder.file("show/config/default_save.vrx");
  fs::remove(saved);
  x.focus(window);
  process.collect(500);

  // Locked: the screen turns blue and Ctrl+Q with Enter does nothing.
  x.send_chord(window, lock_keys, "F11");
  bool tinted = false;
  for (int look = 0; look < 40 && !tinted; ++look) {
    process.collect(100);
    tinted = blue_tinted(centre_colour(x));
  }
  if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
    oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
  EXPECT_TRUE(tinted) << "SYSTEM LOCKED shows over a blue tint";
  x.send_chord(window, {"Control_L"}, "q");
  x.send_chord(window, {}, "Return");
  process.collect(1500);
  EXPECT_TRUE(fs::exists(folder.file("show/config")));
  EXPECT_FALSE(fs::exists(saved)) << "no quit while locked";

  // Unlocked: Ctrl+Q opens "Confirm Quit", Enter quits after the fade.
  x.send_chord(window, lock_keys, "F11");
  bool clear = false;
  for (int look = 0; look < 40 && !clear; ++look) {
    process.collect(100);
    clear = !blue_tinted(centre_colour(x));
  }
  EXPECT_TRUE(clear);
  x.send_chord(window, {"Control_L"}, "q");
  process.collect(500);
  x.send_chord(window, {}, "Return");
  const auto result = process.finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_NE(result.output.find("Varelo Drevan - quit - done"), std::string::npos);
}

}  // namespace
