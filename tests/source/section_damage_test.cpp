// One value that cannot be read costs only its own section: each section of
// a full project (and each module's section of a full I/O record) is damaged
// in turn; the load reads every other section, says which one it could not
// read and where, and the next save writes the damaged one back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "header/varelo_controller.h"
#include "header/varelo_model.h"
#include "header/varelo_project_data.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/undo_manager.h"
#include "header/program_folders.h"
#include "tests/source/section_damage.h"
#include "tests/support/cout_capture.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using oxel::varelo_model;
using oxel::show::show_interface;
using namespace oxel::test::section_damage;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

oxel::calibration::structured_light_auto_calibration& slac() {
  return *oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance();
}

// A project folder whose config folder the model knows, a model and its show.
class section_damage : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder.file("config"));
    registry().set_folder(folder_config, folder.file("config") + "/");
    fresh_services();
    model = std::make_unique<varelo_model>();
    show = std::make_unique<show_interface>();
    model->attach_show(show.get());
    show->get_time_code_interface().add_time_code_parameters();
  }
  void TearDown() override {
    model->attach_show(nullptr);
    model.reset();
    show.reset();
    fresh_services();
    registry().unregister_folder(folder_config);
    oxel::timing::set_frame_rate_milli(30000);
  }
  static oxel::system::folder_registry& registry() {
    return *oxel::singleton<oxel::system::folder_registry>::get_instance();
  }
  static void fresh_services() {
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    oxel::singleton<oxel::cue_interface>::destroy_instance();
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::destroy_instance();
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
  }
  // Every section with content of its own.
  void fill_project() {
    oxel::show::set_show_frame_rate(*show, 25000);
    show->get_sequence_interface().get_current_sequence()->name = "intro";
    model->get_data().get_media_system().get_media_library().add_media(oxel::media::media::make_named("clip.vci"));
    oxel::mapping::mapping_data m;
    m.external_device_type = "MIDI";
    m.local_event.name = "Opacity";
    m.local_event.id = 100;
    m.local_event.string_id = "</sid> 1 </cid> 7 ";
    oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->add_mapping(m);
    auto& cues = *oxel::singleton<oxel::cue_interface>::get_instance();
    cues.add_new_cue();
    cues.cues[0].name = "opening";
    oxel::calibration::slac_preset second;
    second.name = "Multi-view State";
    second.code_resolution = 32;
    slac().set_presets({oxel::calibration::slac_preset(), second}, 1);
    model->get_data().get_section("data_cc_interface").set_text("\n<data_cc_interface>\n  <cc> 1   2 </cc>\n</data_cc_interface>\n");
    model->get_data().get_scene_graph().add_primitive("Projector", nullptr)->set_label("left projector");
    model->get_data().get_scene_graph().get_scene_presets().add_scene_preset("finale");
    model->get_data().set_morvane_master("morvane");
    model->get_data().set_io_master("io station");
  }
  std::string base() const { return folder.file("config/proj"); }

  oxel::test::temp_folder folder;
  std::unique_ptr<varelo_model> model;
  std::unique_ptr<show_interface> show;
};

}  // namespace

TEST_F(section_damage, each_damaged_project_section_costs_only_itself_and_is_written_back_as_read) {
  fill_project();
  oxel::test::cout_capture quiet;
  ASSERT_TRUE(model->save(base()));
  const std::string saved = read_file(base() + ".vrx");
  // Without damage a load and a save give the same text: the table below
  // compares whole files.
  ASSERT_TRUE(model->load(base() + ".vrx"));
  ASSERT_TRUE(model->save(folder.file("config/again")));
  ASSERT_EQ(without_undo_list(read_file(folder.file("config/again.vrx"))), without_undo_list(saved));

  const std::vector<std::string> tags = {
      "version",       "data_config_singleton", "varelo_data_map_size", "varelo_data_map_list", "selected_varelo",
      "media_system",  "data_cc_interface",     "show_interface",       "data_cue_interface",   "slac_v2",
      "mappings",      "scene_graph",           "undo_manager",         "morvane_master",       "local_network_id",
      "autocalib_master", "io_master",          "accurate_vsync",       "vsync_fps"};
  const std::string damaged_path = folder.file("config/damaged.vrx");
  const std::string resaved = folder.file("config/resaved");
  for (const std::string& tag : tags) {
    SCOPED_TRACE(tag);
    const damage d = damage_section(saved, tag);
    ASSERT_TRUE(d.ok);
    write_file(damaged_path, d.text);
    // The section of a service not built yet is held as text: nothing in it is read.
    const bool held = tag == "data_cc_interface";
    // The show reads each of its blocks alone: the one damaged is kept, not the section.
    const bool read_by_blocks = tag == "show_interface";
    {
      oxel::test::log_capture log;
      ASSERT_TRUE(model->load(damaged_path)) << "the project is loaded without the one section";
      if (held) {
        EXPECT_EQ(log.count(oxel::ERROR), 0);
        EXPECT_TRUE(model->get_data().unreadable_sections().empty());
        ASSERT_TRUE(model->save(resaved));
        EXPECT_EQ(without_undo_list(read_file(resaved + ".vrx")), without_undo_list(d.text));
        continue;
      }
      EXPECT_EQ(log.count(oxel::ERROR, damaged_path + (read_by_blocks ? ": in the section <show_interface>, the block <"
                                                                      : ": the section <" + tag + "> could not be read")),
                1);
      EXPECT_EQ(log.count(oxel::ERROR, "on line " + std::to_string(d.line) + ")"), 1) << d.line;
      EXPECT_EQ(log.count(oxel::ERROR, damaged_path), 1) << "one line names the file";
    }
    // The sections after the damaged one were read too.
    EXPECT_EQ(show->get_sequence_interface().get_current_sequence()->name, "intro");
    if (tag != "io_master") { EXPECT_EQ(model->get_data().get_io_master(), "io station"); }
    EXPECT_EQ(model->get_data().unreadable_sections(),
              read_by_blocks ? std::vector<std::string>{} : std::vector<std::string>{tag});
    const auto same_as_damaged = [&](const std::string& written) {
      // The undo list is compared only where it was damaged.
      if (tag != "undo_manager") return without_undo_list(written) == without_undo_list(d.text);
      return written == d.text;
    };
    ASSERT_TRUE(model->save(resaved));
    EXPECT_TRUE(same_as_damaged(read_file(resaved + ".vrx"))) << "every section as it was, the damaged one included";
    // Saved once more, still the same.
    ASSERT_TRUE(model->save(resaved));
    EXPECT_TRUE(same_as_damaged(read_file(resaved + ".vrx")));
    ASSERT_TRUE(model->load(base() + ".vrx"));
  }
}

TEST_F(section_damage, a_damaged_section_that_the_user_then_changes_is_written_from_its_service) {
  fill_project();
  oxel::test::cout_capture quiet;
  ASSERT_TRUE(model->save(base()));
  const damage d = damage_section(read_file(base() + ".vrx"), "slac_v2", true);
  ASSERT_TRUE(d.ok);
  const std::string damaged_path = folder.file("config/damaged.vrx");
  write_file(damaged_path, d.text);
  ASSERT_TRUE(model->load(damaged_path));
  EXPECT_EQ(model->get_data().unreadable_sections(), std::vector<std::string>{"slac_v2"});
  // The user makes one state of the engine's: its own section is written.
  oxel::calibration::slac_preset made;
  made.name = "made after the load";
  slac().set_presets({made}, 0);
  std::ostringstream own;
  own << "<slac_v2>\n";
  slac().write_xml(own);
  own << "\n</slac_v2>\n";
  ASSERT_TRUE(model->save(folder.file("config/edited")));
  const std::string edited = read_file(folder.file("config/edited.vrx"));
  EXPECT_NE(edited.find(own.str()), std::string::npos);
  EXPECT_EQ(edited.find(bad_word), std::string::npos) << "the damaged text is gone";
  // Everything else as the damaged file had it.
  const place mine = find_section(edited, "slac_v2");
  const place theirs = find_section(d.text, "slac_v2");
  ASSERT_NE(mine.to, std::string::npos);
  ASSERT_NE(theirs.to, std::string::npos);
  EXPECT_EQ(edited.substr(0, mine.from), d.text.substr(0, theirs.from));
  EXPECT_EQ(without_undo_list(edited.substr(mine.to)), without_undo_list(d.text.substr(theirs.to)));
  // A new project drops what was kept.
  ASSERT_TRUE(model->load(damaged_path));
  model->reset_project();
  EXPECT_TRUE(model->get_data().unreadable_sections().empty());
}

// The program's I/O modules, as its start-up registers them.
TEST_F(section_damage, each_damaged_module_section_costs_only_itself_and_is_written_back_as_read) {
  varelo_controller controller;
  controller.set_model(model.get());
  controller.register_io_modules();
  oxel::io::io_module_interface& host = model->get_io_module_interface();
  ASSERT_GE(host.get_modules().size(), 10u);
  const std::string path = folder.file("config/proj.io");
  ASSERT_TRUE(host.save(path));
  const std::string saved = read_file(path);
  ASSERT_TRUE(host.load(path));
  ASSERT_TRUE(host.save(path));
  ASSERT_EQ(read_file(path), saved);

  std::vector<std::string> damaged_tags;
  const std::string damaged_path = folder.file("config/damaged.io");
  for (const auto& [offset, module] : host.get_modules()) {
    const std::string tag = oxel::io::io_module_interface::get_section_tag(*module);
    SCOPED_TRACE(tag);
    const damage d = damage_section(saved, tag, true);
    if (!d.ok) continue;  // nothing in it that could be damaged
    damaged_tags.push_back(tag);
    write_file(damaged_path, d.text);
    {
      // Some modules' readers assert on what follows a value they could not read.
      const oxel::test::expect_assertions damaged_reading;
      oxel::test::log_capture log;
      ASSERT_TRUE(host.load(damaged_path));
      EXPECT_EQ(log.count(oxel::ERROR, damaged_path + ": the section <" + tag + "> could not be read"), 1);
      EXPECT_EQ(log.count(oxel::ERROR, "on line " + std::to_string(d.line) + ")"), 1) << d.line;
    }
    ASSERT_TRUE(host.save(damaged_path + ".again"));
    EXPECT_EQ(read_file(damaged_path + ".again"), d.text) << "every section as it was, the damaged one included";
    ASSERT_TRUE(host.load(path));
  }
  // The modules with saved numbers, Art-Net among them.
  EXPECT_GE(damaged_tags.size(), 5u);
  EXPECT_NE(std::find(damaged_tags.begin(), damaged_tags.end(), "Art-Net"), damaged_tags.end());
}
