// Runs the program with the simulated audio device carrying a test tone and
// works the I/O Manager's "Audio Analysis" page the way a user does: adds an
// analyzer, reads its band levels, saves, removes it and saves again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source/item_tree.h"
#include "tests/source/program_run.h"
#include "tests/source/x_window_client.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

// Named, not anonymous: the test sources are compiled in batches.
namespace audio_analysis_program_support {

using oxel::test::item_tree;
using oxel::test::shown_item;

// The I/O Manager's items are numbered from its base, each module's page
// from the base plus the module's offset (the audio analysis: 7000).
constexpr int analysis_page = 10147000 + 7000;
constexpr int add_button = analysis_page + 1;
constexpr int first_row = analysis_page + 100;
constexpr int row_levels = first_row + 1;
constexpr int row_remove = first_row + 2;

// The centre and value of each band as the row's levels text gives them
// ("63Hz 0.00  125Hz 0.01 ...").
std::vector<std::pair<int, double>> band_levels(const std::string& text) {
  std::vector<std::pair<int, double>> levels;
  std::istringstream in(text);
  std::string band;
  double value = 0.0;
  while (in >> band >> value) levels.emplace_back(std::atoi(band.c_str()), value);
  return levels;
}

class audio_analysis_program : public oxel::test::program_fixture {
 protected:
  void SetUp() override {
    program_fixture::SetUp();
    environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file());
    environment_.push_back("OXEL_SIMULATED_AUDIO_CHANNELS=2");
    environment_.push_back("OXEL_SIMULATED_AUDIO_TONE=1000");
  }
  std::string tree_file() const { return folder_.file("items.txt"); }
  std::string io_file() const { return project() + "/config/default_save.io"; }

  // Waits (bounded: 80 looks of at most 250 ms) until the tree passes `done`.
  item_tree wait_for_tree(const std::function<bool(const item_tree&)>& done) {
    item_tree tree = item_tree::read(tree_file());
    for (int look = 0; look < 80 && !done(tree); ++look) {
      process_->collect(250);
      tree = item_tree::read(tree_file());
    }
    return tree;
  }
  // Clicks what `pick` finds until the tree passes `done` (three clicks at most).
  item_tree click_until(unsigned long window, const std::function<const shown_item*(const item_tree&)>& pick,
                        const std::function<bool(const item_tree&)>& done) {
    item_tree tree;
    for (int attempt = 0; attempt < 3; ++attempt) {
      tree = wait_for_tree([&](const item_tree& t) { return pick(t) != nullptr || done(t); });
      if (done(tree)) return tree;
      const shown_item* it = pick(tree);
      if (it == nullptr) continue;
      x_.send_pointer(window, it->area.centre_x(), it->area.centre_y(), 1, 0);
      x_.send_pointer(window, it->area.centre_x(), it->area.centre_y(), 1, 2);
      tree = wait_for_tree(done);
      if (done(tree)) return tree;
    }
    return tree;
  }
  // Saves (Ctrl+S) until the I/O file passes `check` (bounded: five saves);
  // the last text read.
  std::string save_until(unsigned long window, const std::function<bool(const std::string&)>& check) {
    std::string text;
    for (int attempt = 0; attempt < 5; ++attempt) {
      fs::remove(io_file());
      x_.send_chord(window, {"Control_L"}, "s");
      for (int look = 0; look < 40 && !fs::exists(io_file()); ++look) process_->collect(250);
      process_->collect(250);
      text = oxel::test::read_file(io_file());
      if (check(text)) return text;
    }
    return text;
  }

  oxel::test::x_window_client x_;
  std::unique_ptr<oxel::test::child_process> process_;
};

// The section the page's new analyzer leaves in the I/O file.
const std::string saved_analyzer =
    "<Audio_Analysis>\n<audio_analysis>\n<active> 1 </active>\n<analyzer>\n<id> 1 </id>\n<name>\nAnalyzer 1\n"
    "</name>\n<enabled> 1 </enabled>\n<channel> 0 </channel>\n<db_gain> 1 </db_gain>\n"
    "<bands> 8 42 84 83 167 167 333 333 667 667 1333 1333 2667 2667 5333 5333 10667 </bands>\n</analyzer>\n"
    "</audio_analysis>\n";
const std::string saved_without_analyzer = "<Audio_Analysis>\n<audio_analysis>\n<active> 1 </active>\n</audio_analysis>\n";

TEST_F(audio_analysis_program, an_analyzer_added_on_its_page_hears_the_test_tone_in_its_band_and_is_saved_until_removed) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  process_ = start({"-no_splash"});
  const unsigned long window =
      oxel::test::wait_for_window(*process_, x_, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process_->output();
  x_.focus(window);
  x_.raise(window);

  x_.send_chord(window, {"Alt_L"}, "i");
  item_tree tree = click_until(
      window,
      [](const item_tree& t) {
        const shown_item* tab = t.find_label("Audio Analysis");
        return tab != nullptr && tab->id != analysis_page ? tab : nullptr;
      },
      [](const item_tree& t) { return t.find(add_button) != nullptr; });
  ASSERT_NE(tree.find(add_button, "Add Analyzer"), nullptr) << "the I/O Manager shows no Audio Analysis page";
  EXPECT_EQ(tree.find(first_row), nullptr) << "a new project has no analyzer";

  tree = click_until(
      window, [](const item_tree& t) { return t.find(add_button); },
      [](const item_tree& t) { return t.find(first_row, "Analyzer 1") != nullptr; });
  ASSERT_NE(tree.find(first_row, "Analyzer 1"), nullptr) << "\"Add Analyzer\" added no row";

  // The 1000 Hz band stands above every other band of the new analyzer.
  const auto tone_heard = [](const item_tree& t) {
    const shown_item* levels = t.find(row_levels);
    if (levels == nullptr) return false;
    const std::vector<std::pair<int, double>> bands = band_levels(levels->label);
    if (bands.size() != 8) return false;
    for (const auto& [centre, value] : bands)
      if (centre == 1000 ? value < 0.3 : value > 0.1) return false;
    return true;
  };
  tree = wait_for_tree(tone_heard);
  const shown_item* levels = tree.find(row_levels);
  ASSERT_NE(levels, nullptr);
  EXPECT_TRUE(tone_heard(tree)) << levels->label;

  std::string saved = save_until(window, [](const std::string& text) {
    return text.find(saved_analyzer) != std::string::npos;
  });
  EXPECT_NE(saved.find(saved_analyzer), std::string::npos) << saved;

  tree = click_until(
      window, [](const item_tree& t) { return t.find(row_remove, "Remove"); },
      [](const item_tree& t) { return t.find(add_button) != nullptr && t.find(first_row) == nullptr; });
  EXPECT_EQ(tree.find(first_row), nullptr) << "\"Remove\" left the row";
  saved = save_until(window, [](const std::string& text) {
    return text.find(saved_without_analyzer) != std::string::npos;
  });
  EXPECT_NE(saved.find(saved_without_analyzer), std::string::npos) << saved;

  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

}  // namespace audio_analysis_program_support
