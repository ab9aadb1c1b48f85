// Runs the program with the simulated audio device carrying a test tone and
// works the I/O Manager's "Audio Analysis" page the way a user does: adds an
// analyzer, reads its band levels, types its gain, saves, removes it and
// saves again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "header/varelo_model.h"
#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/gl/gl_window.h"
#include "oxel/graph/graph_base_module/graph_device_modules.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/graph_light_fx_module.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_player.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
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
constexpr int row_name = first_row + 3;
constexpr int row_gain = first_row + 5;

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

// A project whose one analyzer (the page's new one, id 1) feeds a played
// graph: its 1000 Hz band drives the red of a "solid color" effect and its
// 63 Hz band the green, shown on the station's output.
void write_band_colour_project(const std::string& project) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::graph::register_graph_module_types();
  auto* analysis = oxel::singleton<audio_analysis_interface>::get_instance();
  ASSERT_EQ(analysis->find_analyzer(1), nullptr);
  analysis->add_analyzer(analysis->make_new_analyzer());
  // Whatever fails below, the process's service ends as it was, and reports
  // no more to the host of the model made here.
  struct restored {
    audio_analysis_interface* service;
    ~restored() {
      service->remove_analyzer(1);
      service->callback = nullptr;
    }
  } restore{analysis};
  oxel::varelo_model model;
  model.get_io_module_interface().register_module(7000, analysis);
  oxel::show::show_interface show;
  model.attach_show(&show);
  varelo_data& station = model.get_local_station();
  station.add_output();
  station.auto_window_creation = true;
  station.ui.draw_canvas_view = false;
  auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
  graphs.clear();
  oxel::graph::graph* g = graphs.create_graph();
  g->set_name("Bands");
  using oxel::graph::graph_manager;
  oxel::graph::graph_module* bands = graph_manager::create_graph_module(*g, oxel::graph::graph_audio_analysis_module::type, "");
  ASSERT_NE(bands, nullptr);
  ASSERT_NE(bands->find_slot(1000), nullptr) << "the module shows the analyzer's bands";
  bands->set_position(100, 40);
  auto* colour = dynamic_cast<oxel::media::fx::graph_light_fx_module*>(
      graph_manager::create_graph_module(*g, oxel::media::fx::graph_light_fx_module::module_type, "solid color"));
  ASSERT_NE(colour, nullptr);
  colour->set_position(60, 120);
  // No blue, opaque; red and green come from the bands.
  for (const auto& [parameter, value] : {std::pair{402, 0.0f}, std::pair{403, 1.0f}}) {
    colour->get_auto_parameter_float(parameter)->value = value;
    colour->on_editable_parameter_change(parameter);
  }
  const auto shown_input = [&](int parameter) {
    oxel::graph::graph_slot* slot = colour->find_slot(oxel::graph::graph_module::parameter_slot_base + parameter);
    if (slot != nullptr) slot->visibility = true;
    return slot;
  };
  oxel::graph::graph_slot* red = shown_input(400);
  oxel::graph::graph_slot* green = shown_input(401);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(green, nullptr);
  oxel::graph::graph_module* out = graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_output_type, "");
  ASSERT_NE(out, nullptr);
  out->set_position(140, 200);
  ASSERT_NE(g->connect(bands->get_module_id(), 1000, colour->get_module_id(), red->slot_id), nullptr);
  ASSERT_NE(g->connect(bands->get_module_id(), 63, colour->get_module_id(), green->slot_id), nullptr);
  ASSERT_NE(g->connect(colour->get_module_id(), 1000001, out->get_module_id(), 0), nullptr);
  graphs.select_graph_by_id(g->get_id());
  oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
  oxel::show::layer* played = root->add_layer(false);
  auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
  clip->duration = oxel::timing::time(0);
  clip->state.fxts.fxtid = g->get_id();
  ASSERT_TRUE(model.save(project + "/config/default_save"));
  model.attach_show(nullptr);
  graphs.clear();
}

class audio_analysis_program : public oxel::test::item_tree_program_fixture {
 protected:
  void SetUp() override {
    item_tree_program_fixture::SetUp();
    environment_.push_back("OXEL_SIMULATED_AUDIO_CHANNELS=2");
    environment_.push_back("OXEL_SIMULATED_AUDIO_TONE=1000");
  }
  std::string io_file() const { return project() + "/config/default_save.io"; }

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

};

// The section the page's new analyzer leaves in the I/O file.
const std::string saved_analyzer =
    "<Audio_Analysis>\n<audio_analysis>\n<active> 1 </active>\n<analyzer>\n<id> 1 </id>\n<name>\nAnalyzer 1\n"
    "</name>\n<enabled> 1 </enabled>\n<channel> 0 </channel>\n<db_gain> 2 </db_gain>\n"
    "<bands> 8 42 84 83 167 167 333 333 667 667 1333 1333 2667 2667 5333 5333 10667 </bands>\n</analyzer>\n"
    "</audio_analysis>\n";
const std::string saved_without_analyzer = "<Audio_Analysis>\n<audio_analysis>\n<active> 1 </active>\n</audio_analysis>\n";

TEST_F(audio_analysis_program, an_analyzer_added_on_its_page_hears_the_test_tone_in_its_band_takes_a_typed_gain_and_is_saved_until_removed) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  process_ = start({"-no_splash"});
  const unsigned long window =
      oxel::test::wait_for_window(*process_, x_, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process_->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x_, *process_, window)) << process_->output();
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
      [](const item_tree& t) { return t.find(row_name, "Analyzer 1") != nullptr; });
  ASSERT_NE(tree.find(row_name, "Analyzer 1"), nullptr) << "\"Add Analyzer\" added no row";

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
  if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
    x_.write_ppm(std::string(folder) + "/audio_analysis_page.ppm", x_.capture(0, 0, 1920, 1080), 1920, 1080);

  // A gain of 2 typed into the row's slider doubles the tone's level to full scale.
  const auto doubled = [](const item_tree& t) {
    const shown_item* levels = t.find(row_levels);
    if (levels == nullptr) return false;
    for (const auto& [centre, value] : band_levels(levels->label))
      if (centre == 1000 ? value < 0.9 : value > 0.2) return false;
    return true;
  };
  for (int attempt = 0; attempt < 3 && !doubled(tree); ++attempt) {
    const shown_item* gain = tree.find(row_gain);
    ASSERT_NE(gain, nullptr) << "the row has no gain slider";
    x_.send_double_click(window, gain->area.centre_x(), gain->area.centre_y());
    oxel::test::wait_for_input_taken(*process_);
    x_.send_chord(window, {"Control_L"}, "a");
    x_.send_chord(window, {}, "2");
    x_.send_chord(window, {}, "Return");
    tree = wait_for_tree(doubled);
  }
  EXPECT_TRUE(doubled(tree)) << tree.find(row_levels)->label;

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

// The output's middle shows the band levels: the tone's band, at half of
// full scale, gives the effect half red; the 63 Hz band, silent, no green.
TEST_F(audio_analysis_program, the_tones_band_drives_an_effect_in_a_played_graph) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_band_colour_project(project());
  if (HasFatalFailure()) return;
  ASSERT_NE(oxel::test::read_file(io_file()).find("<name>\nAnalyzer 1\n</name>"), std::string::npos);
  process_ = start({"-no_splash"});
  const unsigned long window =
      oxel::test::wait_for_window(*process_, x_, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process_->output();
  x_.focus(window);
  std::vector<std::uint8_t> middle;
  const auto half_red = [&] {
    x_.raise(window);
    middle = x_.capture(960, 540, 1, 1);
    return middle.size() == 3u && middle[0] >= 110 && middle[0] <= 145 && middle[1] < 20 && middle[2] < 20;
  };
  bool seen = half_red();
  for (int look = 0; look < 80 && !seen; ++look) {
    process_->collect(250);
    seen = half_red();
  }
  ASSERT_EQ(middle.size(), 3u);
  EXPECT_TRUE(seen) << "the output's middle is " << int(middle[0]) << ", " << int(middle[1]) << ", " << int(middle[2]);
  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

}  // namespace audio_analysis_program_support
