// The project's sections on a save and a load: the show, the media library,
// the I/O mappings and the recorded input reach their services; the sections
// of services not built yet are written back as they were read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "header/program_folders.h"
#include "header/varelo_model.h"
#include "header/varelo_project_data.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/io/artnet.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "oxel/io/network_switch/network_switch_interface.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_names.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/undo_manager.h"
#include "tests/source/project_framing.h"
#include "tests/source/saved_text_differences.h"
#include "tests/support/cout_capture.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_calendar.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using oxel::varelo_model;
using oxel::show::show_interface;
using oxel::test::differences_but;
using oxel::test::without_undo_section;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

oxel::mapping::mapping_manager& mappings() { return *oxel::singleton<oxel::mapping::mapping_manager>::get_instance(); }
oxel::shadow::shadow_manager& shadows() { return *oxel::singleton<oxel::shadow::shadow_manager>::get_instance(); }
oxel::calibration::structured_light_auto_calibration& slac() {
  return *oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance();
}
oxel::cue_interface& cues() { return *oxel::singleton<oxel::cue_interface>::get_instance(); }

oxel::mapping::mapping_data opacity_mapping(const std::string& device, int clip_id) {
  oxel::mapping::mapping_data m;
  m.external_device_type = device;
  m.local_event.name = "Opacity";
  m.local_event.id = 100;
  m.local_event.string_id = "</sid> 1 </cid> " + std::to_string(clip_id) + " ";
  return m;
}

// A project folder whose config folder the model knows (the recorded input
// lives in its Shadow folder), a model and the show it fills.
class project_sections_test : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder.file("config"));
    registry().set_folder(folder_config, folder.file("config") + "/");
    fresh_services();
    model = std::make_unique<varelo_model>();
    show = std::make_unique<show_interface>();
    model->attach_show(show.get());
    // A loaded show always has a time-code input: so has this one.
    show->get_time_code_interface().keep_a_time_code_input();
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
  // The process-wide services a project fills, as a new program run has them.
  static void fresh_services() {
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    oxel::singleton<oxel::shadow::shadow_manager>::destroy_instance();
    oxel::singleton<oxel::cue_interface>::destroy_instance();
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::destroy_instance();
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
  }
  // A new model and show, as the next program run would have them.
  void restart() {
    model->attach_show(nullptr);
    model.reset();
    show.reset();
    fresh_services();
    oxel::timing::set_frame_rate_milli(30000);
    model = std::make_unique<varelo_model>();
    show = std::make_unique<show_interface>();
    model->attach_show(show.get());
  }
  std::string base() const { return folder.file("config/proj"); }

  // The dated folder names of the recorded input come from this clock, which
  // stands 100 ms before a second turns until a test moves it.
  oxel::test::fake_calendar calendar{1798865491, 900};
  oxel::test::temp_folder folder;
  std::unique_ptr<varelo_model> model;
  std::unique_ptr<show_interface> show;
};

TEST_F(project_sections_test, a_save_then_a_load_keeps_every_section) {
  // The show at 25 frames per second with a named sequence.
  oxel::show::set_show_frame_rate(*show, 25000);
  show->get_sequence_interface().get_current_sequence()->name = "intro";
  // A library item, a mapping made in this session, a custom recorded-input
  // shadow and an engine setting.
  model->get_data().get_media_system().get_media_library().add_media(oxel::media::media::make_named("clip.vci"));
  mappings().add_mapping(opacity_mapping("MIDI", 7));
  shadows().add_new_shadow().lbl = "rehearsal";
  model->get_shadow_interface().get_engine().set_tracker_id_offset(12);
  cues().add_new_cue();
  cues().cues[0].name = "opening";
  cues().cues[0].event_list.emplace_back();
  // Sections whose services are not built yet.
  Varelo::data& data = model->get_data();
  const std::pair<const char*, std::string> held[] = {
      {"data_cc_interface", "\n<data_cc_interface>\n  <cc> 1   2 </cc>\n</data_cc_interface>\n"}};
  // Two auto-calibration states, the second current.
  {
    oxel::calibration::slac_preset second;
    second.name = "Multi-view State";
    second.code_resolution = 32;
    second.slac_data_iter.emplace_back();
    second.slac_data_iter[0].output_id_list.push_back({"A-SRV", 3, -1, {1920, 1080}, true});
    slac().set_presets({oxel::calibration::slac_preset(), second}, 1);
  }
  for (const auto& [tag, text] : held) data.get_section(tag).set_text(text);
  // The scene, with a second preset.
  data.get_scene_graph().add_primitive("Projector", nullptr)->set_label("left projector");
  data.get_scene_graph().get_scene_presets().add_scene_preset("finale");

  oxel::test::cout_capture quiet;
  ASSERT_TRUE(model->save(base()));
  const std::string saved = read_file(base() + ".vrx");
  EXPECT_TRUE(fs::exists(folder.file("config/Shadow/save.shadow")));

  restart();
  ASSERT_TRUE(model->load(base() + ".vrx"));
  EXPECT_EQ(show->get_show_data().master_clock.get_frame_rate(), 25000);
  EXPECT_EQ(show->get_sequence_interface().get_current_sequence()->name, "intro");
  EXPECT_EQ(model->get_data().get_media_system().get_media_library().get_media("clip.vci").get_name(), "clip.vci");
  ASSERT_EQ(mappings().get_mapping_count(), 1u);
  EXPECT_EQ(mappings().get_mappings().at("MIDI").front().local_event.string_id, "</sid> 1 </cid> 7 ");
  ASSERT_EQ(shadows().get_session_count(oxel::shadow::shadow_manager::custom_key), 2);
  EXPECT_EQ(shadows().get_shadow(1, oxel::shadow::shadow_manager::custom_key)->lbl, "rehearsal");
  EXPECT_EQ(model->get_shadow_interface().get_engine().get_tracker_id_offset(), 12);
  ASSERT_EQ(cues().cues.size(), 1u);
  EXPECT_EQ(cues().cues[0].name, "opening");
  EXPECT_EQ(cues().cues[0].event_list.size(), 1u);
  for (const auto& [tag, text] : held) EXPECT_EQ(model->get_data().get_section(tag).get_text(), text) << tag;
  ASSERT_EQ(slac().get_preset_count(), 2u);
  EXPECT_EQ(slac().get_current_preset_index(), 1);
  EXPECT_EQ(slac().get_current_preset().name, "Multi-view State");
  ASSERT_EQ(slac().get_current_preset().slac_data_iter.size(), 1u);
  EXPECT_EQ(slac().get_current_preset().slac_data_iter[0].output_id_list.at(0).varelo_id, "A-SRV");
  oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
  ASSERT_EQ(scene.get_projection_primitives().size(), 1u);
  EXPECT_EQ(scene.get_projection_primitives()[0]->get_label(), "left projector");
  ASSERT_EQ(scene.get_scene_presets().get_scene_preset_count(), 2);
  EXPECT_EQ(scene.get_scene_presets().get_scene_preset(1)->name, "finale");

  // Saved again, the project text is the same: nothing was lost on the way.
  ASSERT_TRUE(model->save(folder.file("config/again")));
  EXPECT_EQ(without_undo_section(read_file(folder.file("config/again.vrx"))), without_undo_section(saved));
}

// A load makes the project's scene editor anew: it takes the place of the
// editor it replaces among the undoable objects, and gets the saved flag, so
// the undo list a save writes is the one the load read. A file that lists the
// editor elsewhere (as loads once left it) is written in the program's order
// from its first save on, every flag as it was. A reset keeps the order too,
// and turns every flag on, as a new project has them.
TEST_F(project_sections_test, a_load_and_a_reset_keep_the_order_of_the_undo_list) {
  oxel::test::cout_capture quiet;
  const auto* undo = oxel::singleton<oxel::undo_manager>::get_instance();
  const auto editor = [this]() -> oxel::sg::sg_ui& { return model->get_data().get_scene_graph().sg_ui_; };
  // The program's cue system and toolkit exist from its start and take part in undo.
  cues();
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  editor().set_undo_enabled(false);
  ASSERT_TRUE(model->save(base()));
  const std::string saved = read_file(base() + ".vrx");
  const std::vector<std::string> order = undo->get_object_names();
  ASSERT_GE(order.size(), 3u);
  ASSERT_NE(order.back(), "3D_Scene") << "objects made after the editor show where a load puts it";

  const std::string scene_entry =
      "<undoable_obj_iter>\n<type_id>\n3D_Scene\n</type_id>\n<is_enabled>\n0\n</is_enabled>\n\n"
      "</undoable_obj_iter>\n";
  std::string older = saved;
  ASSERT_NE(older.find(scene_entry), std::string::npos) << saved;
  older.erase(older.find(scene_entry), scene_entry.size());
  older.insert(older.find("</undo_manager>\n"), scene_entry);
  std::ofstream(folder.file("config/older.vrx"), std::ios::binary) << older;
  fs::copy_file(base() + ".io", folder.file("config/older.io"));

  for (const std::string& loaded : {base() + ".vrx", folder.file("config/older.vrx"), base() + ".vrx"}) {
    SCOPED_TRACE(loaded);
    ASSERT_TRUE(model->load(loaded));
    EXPECT_EQ(undo->get_object_names(), order);
    EXPECT_FALSE(editor().is_undo_enabled()) << "the loaded editor has the saved flag";
    ASSERT_TRUE(model->save(folder.file("config/again")));
    EXPECT_EQ(differences_but(saved, read_file(folder.file("config/again.vrx")), {}), std::vector<std::string>{});
  }
  // Every object turned off, as an old project's file may leave them: the
  // reset's objects record again, as a new project's do.
  for (const std::string& name : order) undo->get_object(name)->set_undo_enabled(false);
  model->reset_project();
  EXPECT_EQ(undo->get_object_names(), order);
  for (const std::string& name : order) EXPECT_TRUE(undo->get_object(name)->is_undo_enabled()) << name;
}

// An older project kept the input slots in its own section: loaded, they
// fill the slots, and the project written again holds them in its I/O file
// only.
TEST_F(project_sections_test, an_older_projects_input_slots_fill_the_manager_and_move_to_the_io_file) {
  oxel::test::cout_capture quiet;
  auto& inputs = oxel::input_device::input_device_manager::instance();
  inputs.clear();
  // The host of this model knows the input devices as the program's does.
  oxel::io::io_module_interface& host = model->get_io_module_interface();
  if (host.get_module_by_type(2) == nullptr) host.register_module(5000, &inputs);
  ASSERT_TRUE(model->save(base()));
  std::string text = read_file(base() + ".vrx");
  const std::size_t undo = text.find("<undo_manager>");
  ASSERT_NE(undo, std::string::npos);
  text.insert(undo,
              "<media_input_manager>\n<input_device_manager>\n<input_device>\n\t<index> 3 </index>\n"
              "\t<type> 0 </type>\n<name>\nNo Device\n</name>\n</input_device>\n"
              "\t<next_generate_slot_id> 4 </next_generate_slot_id>\n</input_device_manager>\n</media_input_manager>\n");
  std::ofstream(base() + ".vrx", std::ios::binary) << text;
  std::filesystem::remove(base() + ".io");
  ASSERT_TRUE(model->load(base() + ".vrx"));
  EXPECT_EQ(inputs.get_input_devices().size(), 1u);
  EXPECT_NE(inputs.get_input_device(3), nullptr);
  ASSERT_TRUE(model->save(base()));
  EXPECT_EQ(read_file(base() + ".vrx").find("media_input_manager"), std::string::npos);
  EXPECT_NE(read_file(base() + ".io").find("<input_device>\n\t<index> 3 </index>\n"), std::string::npos);
  // A project with a newer I/O file: the I/O file's slots win.
  text.replace(text.find("<index> 3 </index>"), 18, "<index> 5 </index>");
  std::ofstream(base() + ".vrx", std::ios::binary) << text;
  ASSERT_TRUE(model->load(base() + ".vrx"));
  EXPECT_NE(inputs.get_input_device(3), nullptr);
  EXPECT_EQ(inputs.get_input_device(5), nullptr);
  inputs.clear();
}

TEST_F(project_sections_test, mappings_follow_the_manager_and_a_damaged_file_leaves_them) {
  oxel::test::cout_capture quiet;
  mappings().add_mapping(opacity_mapping("MIDI", 7));
  ASSERT_TRUE(model->save(base()));
  // Made after the first save: in the next one.
  mappings().add_mapping(opacity_mapping("ArtNet", 9));
  ASSERT_TRUE(model->save(folder.file("config/second")));
  const std::string second = read_file(folder.file("config/second.vrx"));
  EXPECT_NE(second.find("</sid> 1 </cid> 9 "), std::string::npos);

  // Loading replaces the manager's mappings by the file's.
  ASSERT_TRUE(model->load(base() + ".vrx"));
  EXPECT_EQ(mappings().get_mapping_count(), 1u);

  // A file cut after its two mappings: the open project's three stay.
  mappings().add_mapping(opacity_mapping("ArtNet", 9));
  mappings().add_mapping(opacity_mapping("DMX", 11));
  const std::string cut = folder.file("config/cut.vrx");
  std::ofstream(cut, std::ios::binary) << second.substr(0, second.find("</mappings>") + 12);
  oxel::test::log_capture log;
  EXPECT_FALSE(model->load(cut));
  EXPECT_EQ(mappings().get_mapping_count(), 3u);
  EXPECT_NE(mappings().get_mappings().count("DMX"), 0u);
  EXPECT_EQ(log.count(oxel::ERROR, cut), 1);
}

TEST_F(project_sections_test, cues_follow_the_cue_system_and_a_damaged_file_leaves_them) {
  oxel::test::cout_capture quiet;
  cues().add_new_cue();
  ASSERT_TRUE(model->save(base()));
  cues().add_new_cue();
  ASSERT_TRUE(model->save(folder.file("config/second")));
  const std::string second = read_file(folder.file("config/second.vrx"));
  EXPECT_NE(second.find("<cue_name>\nnew cue (2)\n</cue_name>"), std::string::npos);

  // Loading replaces the cues by the file's.
  ASSERT_TRUE(model->load(base() + ".vrx"));
  EXPECT_EQ(cues().cues.size(), 1u);

  // A file cut inside its cue section: the open project's cues stay.
  cues().add_new_cue();
  cues().add_new_cue();
  const std::string cut = folder.file("config/cut.vrx");
  std::ofstream(cut, std::ios::binary) << second.substr(0, second.find("</cue_interface_container>"));
  EXPECT_FALSE(model->load(cut));
  EXPECT_EQ(cues().cues.size(), 3u);

  // A new project has no cues.
  model->reset_project();
  EXPECT_TRUE(cues().cues.empty());
}

// Reset Project leaves every service a project fills as a new program run
// has it.
TEST_F(project_sections_test, reset_project_empties_every_service_of_the_project) {
  oxel::test::cout_capture quiet;
  auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
  graphs.clear();
  graphs.create_graph();
  graphs.create_graph();
  cues().add_new_cue();
  mappings().add_mapping(opacity_mapping("MIDI", 7));
  oxel::calibration::slac_preset second;
  second.name = "Multi-view State";
  slac().set_presets({oxel::calibration::slac_preset(), second}, 1);
  model->get_data().get_scene_graph().add_primitive("Projector", nullptr);
  model->get_data().get_scene_graph().get_scene_presets().add_scene_preset("finale");
  model->get_data().set_io_master("io station");
  model->reset_project();
  EXPECT_EQ(graphs.get_graph_count(), 0);
  EXPECT_TRUE(cues().cues.empty());
  EXPECT_EQ(mappings().get_mapping_count(), 0u);
  ASSERT_EQ(slac().get_preset_count(), 1u);
  EXPECT_EQ(slac().get_current_preset().name, oxel::calibration::slac_preset().name);
  oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
  EXPECT_TRUE(scene.get_projection_primitives().empty());
  EXPECT_EQ(scene.get_scene_presets().get_scene_preset_count(), 1);
  EXPECT_EQ(model->get_data().get_io_master(), "");
}

// A custom shadow with one session whose recording lies on disk; the
// recording's path.
std::string record_a_session() {
  oxel::shadow::shadow& rehearsal = shadows().add_new_shadow();
  rehearsal.lbl = "rehearsal";
  const std::int32_t id = rehearsal.new_session(oxel::shadow::shadow_manager::custom_key, true).id;
  const std::string path = shadows().get_session_path(id);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << "recorded input";
  return path;
}

// The custom shadows are the start-up catalogue again: "Shadow 1" alone,
// selected, without sessions.
void expect_fresh_shadow_catalogue() {
  using oxel::shadow::shadow_manager;
  ASSERT_EQ(shadows().get_session_count(shadow_manager::custom_key), 1);
  const oxel::shadow::shadow* only = shadows().get_shadow(0, shadow_manager::custom_key);
  EXPECT_EQ(only->lbl, "Shadow 1");
  EXPECT_TRUE(only->sessions.empty());
  EXPECT_EQ(shadows().get_current_key(), shadow_manager::custom_key);
  EXPECT_EQ(shadows().get_current_shadow(), only);
}

TEST_F(project_sections_test, reset_project_forgets_the_shadow_sessions_and_keeps_their_recordings) {
  oxel::test::cout_capture quiet;
  const std::string recording = record_a_session();
  ASSERT_FALSE(recording.empty());
  ASSERT_EQ(shadows().get_session_count(oxel::shadow::shadow_manager::custom_key), 2);
  model->reset_project();
  expect_fresh_shadow_catalogue();
  EXPECT_TRUE(fs::is_regular_file(recording)) << "the user's recording stays on disk";
  // Saved, the project's shadow file holds the fresh catalogue only.
  ASSERT_TRUE(model->save(base()));
  EXPECT_EQ(read_file(folder.file("config/Shadow/save.shadow")).find("rehearsal"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(recording));
}

// What a save writes: the project text (without the undo list, which names
// the undoable objects alive in the process), the I/O file and the recorded
// input's catalogue.
struct saved_project {
  std::string text;
  std::string io;
  std::string shadows;
};

// Reset Project leaves every service as a new project has it: saved after
// a reset, a project that held one of everything writes the files a new
// project writes. A reset keeps the local station (its key names the
// station map's entry and the selected station) and the project's lock
// state, which do not differ here, and the id counters that go on across
// it so that no new id names an old record: the show's process-wide
// sub-sequence, layer and clip counters and its sequence counter (so the
// new project's sequence, "Sequence <id>", and its screen, layer and clips
// take the next ids), the scene's automation record counter, the graph
// counter and the fixture counter. The router slots stay, emptied. The
// show's time goes to 0 and runs on from there (the show's clock runs here).
// The views the file saves (the Timeline's part of the show and its
// filter, the FX Graph's closed Minimap) are a new project's again.
// The new project is the one a start without a project file has: its show
// read no section, and holds one time-code input (named after the input
// counter, which goes on across the reset).
TEST_F(project_sections_test, a_reset_project_saves_the_files_of_a_new_project) {
  oxel::test::cout_capture quiet;
  oxel::io::io_module_interface& host = model->get_io_module_interface();
  auto* artnet = oxel::singleton<oxel::io::artnet>::get_instance();
  auto* switches = oxel::singleton<oxel::io::network_switch_interface>::get_instance();
  auto* routers = oxel::singleton<oxel::io::matrix_switcher::matrix_switcher_device_manager>::get_instance();
  host.register_module(3000, artnet);
  host.register_module(8000, switches);
  host.register_module(9000, routers);
  const auto saved_as = [&](const std::string& name) {
    EXPECT_TRUE(model->save(folder.file("config/" + name)));
    return saved_project{without_undo_section(read_file(folder.file("config/" + name + ".vrx"))),
                         read_file(folder.file("config/" + name + ".io")),
                         read_file(folder.file("config/Shadow/save.shadow"))};
  };
  const saved_project fresh = saved_as("new");
  ASSERT_FALSE(fresh.text.empty());
  ASSERT_NE(fresh.text.find("<time_code_iter>"), std::string::npos) << "a new project's time-code input";

  // One of each: a show with a named sequence and a layer, a graph, a cue, a
  // mapping, colour corrections, an auto-calibration state, the scene's
  // objects and presets, a recorded-input session, the masters, a fixture,
  // a switch and a router.
  show->get_sequence_interface().get_current_sequence()->name = "intro";
  show->get_sequence_interface().get_current_sequence()->sub_sequences.front()->add_layer(false)->name = "stage";
  show->get_time_code_interface().add_time_code_parameters()->name = "backstage";
  oxel::singleton<oxel::graph::graph_manager>::get_instance()->create_graph()->set_name("pulse");
  cues().add_new_cue();
  mappings().add_mapping(opacity_mapping("MIDI", 7));
  mappings().create_preset();
  oxel::calibration::slac_preset second;
  second.name = "Multi-view State";
  slac().set_presets({oxel::calibration::slac_preset(), second}, 1);
  Varelo::data& data = model->get_data();
  data.get_section("data_cc_interface").set_text("\n<data_cc_interface>\n<cc> warm </cc>\n</data_cc_interface>\n");
  data.get_scene_graph().add_primitive("Projector", nullptr)->set_label("left projector");
  data.get_scene_graph().get_scene_presets().add_scene_preset("finale");
  data.get_media_system().get_media_library().add_media(oxel::media::media::make_named("clip.vci"));
  data.set_io_master("io station");
  data.set_morvane_master("morvane");
  data.set_autocalib_master("calibration station");
  record_a_session();
  artnet->get_fixture_manager().create_fixture("barco_dml_1200", "spot");
  switches->add_switch()->name = "core switch";
  // The saved views as an operator leaves them: the Timeline zoomed in on a
  // part of the show and filtered, the FX Graph's Minimap closed.
  show->get_time_line().set_view_range(0.25, 0.5);
  show->get_time_line().search_filter = "stage";
  show->get_fx_tree_interface().minimap_closed = true;
  const saved_project filled = saved_as("filled");
  for (const char* view : {"<time_pos_min>\n0.25\n", "<search_filter>\nstage\n", "<minimap_closed>\n1\n"})
    EXPECT_NE(filled.text.find(view), std::string::npos) << view;
  for (const char* made : {"intro", "stage", "backstage", "pulse", "warm", "Multi-view State", "left projector",
                           "finale", "clip.vci", "io station"})
    EXPECT_NE(filled.text.find(made), std::string::npos) << made;
  EXPECT_NE(filled.io.find("spot"), std::string::npos);
  EXPECT_NE(filled.io.find("core switch"), std::string::npos);
  EXPECT_NE(filled.shadows.find("rehearsal"), std::string::npos);

  // The reset comes in the next second: its "Shadow 1" is named after the
  // reset's moment, the fresh project's after the program's start.
  const std::string started = oxel::shadow::make_dated_name("Shadow 1", calendar.local()) + "/";
  calendar.advance_ms(200);
  const std::string reset_at = oxel::shadow::make_dated_name("Shadow 1", calendar.local()) + "/";
  ASSERT_NE(started, reset_at);
  ASSERT_NE(fresh.shadows.find("<dn>\n" + started + "\n</dn>"), std::string::npos) << fresh.shadows;
  model->reset_project();
  const saved_project reset = saved_as("reset");
  // The counters, and the ids and the name taken from them; the show's time.
  const std::set<std::string> counted = {
      "next_generate_sequence_id", "next_generate_sub_sequence_id", "next_generate_layer_id",
      "next_generate_container_id", "current_sequence_id", "ssd_id", "ssd_name", "sequence_id", "id", "ad_id",
      "current_ad_id", "next_ad_id", "next_graph_id", "usec"};
  EXPECT_EQ(differences_but(fresh.text, reset.text, counted, {"name"}), std::vector<std::string>{});
  EXPECT_NE(reset.text.find("<time_code_iter>"), std::string::npos) << "the new project's time-code input";
  EXPECT_EQ(differences_but(fresh.io, reset.io, {"next_generate_fixture_id"}), std::vector<std::string>{});
  std::string fresh_at_reset = fresh.shadows;
  fresh_at_reset.replace(fresh_at_reset.find(started), started.size(), reset_at);
  EXPECT_EQ(reset.shadows, fresh_at_reset);
  // The host goes before the modules it names; the next test has neither.
  model->attach_show(nullptr);
  model = std::make_unique<varelo_model>();
  model->attach_show(show.get());
  oxel::singleton<oxel::io::artnet>::destroy_instance();
  oxel::singleton<oxel::io::network_switch_interface>::destroy_instance();
  oxel::singleton<oxel::io::matrix_switcher::matrix_switcher_device_manager>::destroy_instance();
}

TEST_F(project_sections_test, a_load_replaces_the_shadow_sessions_and_keeps_every_recording) {
  oxel::test::cout_capture quiet;
  shadows().add_new_shadow().lbl = "saved";
  ASSERT_TRUE(model->save(base()));
  const std::string recording = record_a_session();
  ASSERT_FALSE(recording.empty());
  // With its shadow file, the load takes the saved catalogue.
  ASSERT_TRUE(model->load(base() + ".vrx"));
  ASSERT_EQ(shadows().get_session_count(oxel::shadow::shadow_manager::custom_key), 2);
  EXPECT_EQ(shadows().get_shadow(1, oxel::shadow::shadow_manager::custom_key)->lbl, "saved");
  // Without one, the project has no sessions.
  record_a_session();
  fs::remove(folder.file("config/Shadow/save.shadow"));
  ASSERT_TRUE(model->load(base() + ".vrx"));
  expect_fresh_shadow_catalogue();
  EXPECT_TRUE(fs::is_regular_file(recording));
  // A load that keeps the open project (the file is cut short) keeps its sessions too.
  record_a_session();
  const std::string whole = read_file(base() + ".vrx");
  std::ofstream(folder.file("config/cut.vrx"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  EXPECT_FALSE(model->load(folder.file("config/cut.vrx")));
  EXPECT_EQ(shadows().get_session_count(oxel::shadow::shadow_manager::custom_key), 2);
}

// The saved project's graph block replaced by `graphs`, the block inside the
// show's graph editor record.
std::string with_graph_block(const std::string& saved, const std::string& graphs) {
  const std::string open = "<fx_graph_interface>\n<graph_manager>\n";
  const std::string close = "</graph_manager>\n\n</graph_manager>\n";
  const std::size_t from = saved.find(open);
  const std::size_t to = saved.find(close, from);
  if (from == std::string::npos || to == std::string::npos) return {};
  return saved.substr(0, from + std::string("<fx_graph_interface>\n").size()) + graphs +
         saved.substr(to + close.size());
}

// An older effect graph list of one graph named `name`.
std::string older_graph_list(const std::string& name) {
  return "<fx_graphs_manager>\n<fx_graphs_manager>\n<fx_graphs>\n<fx_graph_iter>\n<root>\n<graph_manager>\n<name>\n" +
         name + "\n</name>\n</graph_manager>\n</root>\n</fx_graph_iter>\n</fx_graphs>\n</fx_graphs_manager>\n"
                "</fx_graphs_manager>\n";
}

std::vector<std::string> graph_names() {
  const auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
  std::vector<std::string> names;
  for (int i = 0; i < graphs.get_graph_count(); ++i) names.push_back(graphs.get_graph_by_index(i)->get_name());
  return names;
}

struct graph_form {
  const char* form;
  std::string text;
  std::vector<std::string> loaded;
};

// The project `saved` (whose one graph is "saved") with its graphs in each
// form a show has kept them in.
std::vector<graph_form> graph_forms(const std::string& saved) {
  // An older show kept its particle graphs in a record of their own, after the effect graphs'.
  const std::string older_particles =
      "\n</show_fx_tree_interface>\n<show_particle_system_interface>\n<particle_system_interface>\n"
      "<manager>\n<particle_system_manager>\n<particle_system_iter>\n<root>\n<graph_manager>\n<name>\nparticles\n"
      "</name>\n</graph_manager>\n</root>\n</particle_system_iter>\n</particle_system_manager>\n</manager>\n"
      "</particle_system_interface>\n</show_particle_system_interface>\n";
  std::string both = with_graph_block(saved, older_graph_list("effects"));
  const std::size_t record_end = both.find("\n</show_fx_graph_interface>\n");
  if (record_end == std::string::npos) return {};
  both.replace(record_end, std::string("\n</show_fx_graph_interface>\n").size(), older_particles);
  both.replace(both.rfind("<show_fx_graph_interface>", record_end), std::string("<show_fx_graph_interface>").size(),
               "<show_fx_tree_interface>");
  return {
      {"the graph manager's own element", saved, {"saved"}},
      {"an older effect graph list", with_graph_block(saved, older_graph_list("older")), {"older"}},
      {"older effect and particle records, both kept", both, {"effects", "particles"}},
  };
}

TEST_F(project_sections_test, a_load_replaces_the_open_graphs_in_every_form_of_the_show) {
  oxel::test::cout_capture quiet;
  auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
  graphs.clear();
  graphs.create_graph()->set_name("saved");
  ASSERT_TRUE(model->save(base()));
  const std::string saved = read_file(base() + ".vrx");
  const std::vector<graph_form> forms = graph_forms(saved);
  ASSERT_EQ(forms.size(), 3u);
  for (const auto& c : forms) {
    SCOPED_TRACE(c.form);
    ASSERT_FALSE(c.text.empty());
    std::ofstream(folder.file("config/form.vrx"), std::ios::binary) << c.text;
    graphs.create_graph()->set_name("opened since");
    ASSERT_TRUE(model->load(folder.file("config/form.vrx")));
    EXPECT_EQ(graph_names(), c.loaded);
    // Loaded again, the file's graphs are there once.
    ASSERT_TRUE(model->load(folder.file("config/form.vrx")));
    EXPECT_EQ(graph_names(), c.loaded);
  }
}

TEST_F(project_sections_test, a_show_data_import_replaces_the_open_graphs_and_a_file_without_a_show_keeps_them) {
  oxel::test::cout_capture quiet;
  auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
  graphs.clear();
  graphs.create_graph()->set_name("saved");
  ASSERT_TRUE(model->save(base()));
  const std::string saved = read_file(base() + ".vrx");
  const std::vector<graph_form> forms = graph_forms(saved);
  ASSERT_EQ(forms.size(), 3u);
  for (const auto& c : forms) {
    SCOPED_TRACE(c.form);
    ASSERT_FALSE(c.text.empty());
    std::ofstream(folder.file("config/form.vrx"), std::ios::binary) << c.text;
    graphs.clear();
    graphs.create_graph()->set_name("open");
    model->import_show_only(folder.file("config/form.vrx"));
    EXPECT_EQ(graph_names(), c.loaded) << "the imported show's graphs, as a load gives";
    model->import_show_only(folder.file("config/form.vrx"));
    EXPECT_EQ(graph_names(), c.loaded) << "imported again, once";
  }
  // A file holding no show changes neither the show nor its graphs.
  const std::size_t show_at = saved.find("<show_interface>");
  const std::size_t show_end = saved.find("</show_interface>");
  ASSERT_NE(show_end, std::string::npos);
  std::ofstream(folder.file("config/no_show.vrx"), std::ios::binary)
      << saved.substr(0, show_at) + saved.substr(show_end + std::string("</show_interface>\n").size());
  graphs.clear();
  graphs.create_graph()->set_name("open");
  model->import_show_only(folder.file("config/no_show.vrx"));
  EXPECT_EQ(graph_names(), std::vector<std::string>{"open"});
}

TEST_F(project_sections_test, each_show_block_sequence_and_screen_damaged_in_turn_costs_only_itself) {
  // A show with a second sequence, a second screen and a clip on a layer of its own.
  oxel::show::sequence_interface& owner = show->get_sequence_interface();
  oxel::show::sequence* first = owner.get_current_sequence();
  first->add_sub_sequence(3);
  oxel::show::layer* row = first->sub_sequences.front()->add_layer(false);
  row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
  const int first_id = first->id;
  owner.add_sequence(true);
  owner.current_sequence_id = first_id;
  show->get_preview_window_manager().add_window();
  show->get_keyframe_editor().views.resize(1);
  oxel::test::cout_capture quiet;
  ASSERT_TRUE(model->save(base()));
  const std::string whole = read_file(base() + ".vrx");
  const std::size_t show_at = whole.find("<show_interface>");
  ASSERT_NE(show_at, std::string::npos);
  const struct {
    const char* anchor;  // the damage is made after its occurrence in the show
    int occurrence;
    const char* field;  // the field after it whose value becomes a word
    const char* what;   // as the ERROR names the record
    bool asserts;       // the record's reader reports the bad value as an assertion too
  } cases[] = {
      {"<framerate>", 1, "<framerate>", "block <framerate>", false},
      {"<time_line>", 1, "<tc_id>", "block <time_line>", false},
      {"<time_code_interface>", 1, "<fps>", "block <time_code_interface>", false},
      {"<show_pwm>", 1, "<set_view_type>", "block <show_pwm>", false},
      {"<show_rendering_interface>", 1, "<msaa>", "block <show_rendering_interface>", false},
      {"<show_keyframe_editor>", 1, "<grid_subdivisions>", "block <show_keyframe_editor>", false},
      {"<show_fx_graph_interface>", 1, "<selected_graph_index>", "block <show_fx_graph_interface>", true},
      {"<next_generate_container_id>", 1, "<next_generate_container_id>", "setting <next_generate_container_id>",
       false},
      {"<global_free_run>", 1, "<global_free_run>", "block <global_free_run>", false},
      {"<ssd_list_iter>", 2, "<ssd_id>", "sequence", false},
      {"<ssd_list_iter>", 1, "<auto_loop>", "sequence", false},
      {"<ssd_map_iter>", 2, "<sequence_visible>", "screen", false},
      {"<ssd_map_iter>", 3, "<sequence_id>", "screen", false},
  };
  const std::string path = folder.file("config/damaged.vrx");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " after " + c.anchor);
    std::size_t anchor = show_at;
    for (int k = 0; k < c.occurrence && anchor != std::string::npos; ++k) anchor = whole.find(c.anchor, anchor + 1);
    ASSERT_NE(anchor, std::string::npos);
    const std::size_t field = whole.find(c.field, anchor);
    ASSERT_NE(field, std::string::npos);
    std::size_t value = field + std::string(c.field).size();
    while (std::isspace(static_cast<unsigned char>(whole[value])) != 0) ++value;
    std::size_t end = value;
    while (std::isspace(static_cast<unsigned char>(whole[end])) == 0 && whole[end] != '<') ++end;
    std::string damaged = whole;
    damaged.replace(value, end - value, "eleven");
    const auto line_of = [&damaged](std::size_t at) {
      return 1 + static_cast<int>(std::count(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    };
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    restart();
    // The keyframe editor reads its record into the views its window made.
    show->get_keyframe_editor().views.resize(1);
    {
      oxel::test::log_capture log;
      std::optional<oxel::test::expect_assertions> reader_asserts;
      if (c.asserts) reader_asserts.emplace();
      ASSERT_TRUE(model->load(path));
      EXPECT_EQ(log.count(oxel::ERROR, path + ": in the section <show_interface>, the " + c.what + " on line " +
                                           std::to_string(line_of(anchor)) +
                                           " could not be read (a value that cannot be read on line " +
                                           std::to_string(line_of(value)) + ")"),
                1);
      EXPECT_EQ(log.count(oxel::ERROR, path), 1) << "one line names the file";
    }
    EXPECT_TRUE(model->get_data().unreadable_sections().empty()) << "the show section itself was read";
    EXPECT_NE(show->get_sequence_interface().get_current_sequence(), nullptr);
    ASSERT_TRUE(model->save(folder.file("config/resaved")));
    const std::string resaved = without_undo_section(read_file(folder.file("config/resaved.vrx")));
    const std::string expected = without_undo_section(damaged);
    EXPECT_TRUE(resaved == expected)
        << "every other block as it was, the damaged one written back; first difference on line "
        << 1 + std::count(resaved.begin(), std::mismatch(resaved.begin(), resaved.end(), expected.begin(), expected.end()).first, '\n');
  }
}

TEST_F(project_sections_test, reset_project_drops_the_show_records_kept_from_the_file) {
  oxel::show::sequence_interface& owner = show->get_sequence_interface();
  owner.add_sequence(true);
  owner.current_sequence_id = owner.sequences.front()->id;
  oxel::test::cout_capture quiet;
  ASSERT_TRUE(model->save(base()));
  std::string damaged = read_file(base() + ".vrx");
  // A rendering value and the composition's id become words.
  const std::size_t msaa = damaged.find("<msaa>\n", damaged.find("<show_rendering_interface>"));
  ASSERT_NE(msaa, std::string::npos);
  damaged.insert(msaa + std::string("<msaa>\n").size(), "x");
  const std::size_t second = damaged.find("<ssd_id> ", damaged.find("</ssd_list_iter>"));
  ASSERT_NE(second, std::string::npos);
  damaged.insert(second + std::string("<ssd_id> ").size(), "x");
  const std::string path = folder.file("config/damaged.vrx");
  std::ofstream(path, std::ios::binary) << damaged;
  restart();
  {
    oxel::test::log_capture log;
    ASSERT_TRUE(model->load(path));
    EXPECT_EQ(log.count(oxel::ERROR, "could not be read"), 2);
  }
  ASSERT_EQ(show->kept_blocks.size(), 1u);
  ASSERT_EQ(show->get_sequence_interface().kept_sequences.size(), 1u);
  model->reset_project();
  EXPECT_TRUE(show->kept_blocks.empty());
  EXPECT_TRUE(show->get_sequence_interface().kept_sequences.empty());
  ASSERT_TRUE(model->save(folder.file("config/after_reset")));
  const std::string after = read_file(folder.file("config/after_reset.vrx"));
  EXPECT_EQ(after.find("<msaa>\nx"), std::string::npos);
  EXPECT_EQ(after.find("<ssd_id> x"), std::string::npos);
}

TEST_F(project_sections_test, a_damaged_clip_costs_only_itself_and_its_error_names_the_file_and_line) {
  oxel::show::sub_sequence* root = show->get_sequence_interface().get_current_sequence()->sub_sequences.front();
  oxel::show::layer* row = root->add_layer(false);
  row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
  row->create_container(row->id, oxel::timing::time(4e6), oxel::show::clip_kind_media);
  oxel::test::cout_capture quiet;
  ASSERT_TRUE(model->save(base()));
  std::string damaged = read_file(base() + ".vrx");
  // The second clip's flag "vrs" becomes a word.
  const std::size_t second = damaged.find("<container_list_iter>", damaged.find("<container_list_iter>") + 1);
  ASSERT_NE(second, std::string::npos);
  const std::size_t flag = damaged.find("<vrs>\n", second) + std::string("<vrs>\n").size();
  damaged.replace(flag, 1, "yes");
  const auto line_of = [&damaged](std::size_t at) {
    return 1 + static_cast<int>(std::count(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  };
  const std::string path = folder.file("config/damaged.vrx");
  std::ofstream(path, std::ios::binary) << damaged;
  restart();
  {
    oxel::test::log_capture log;
    ASSERT_TRUE(model->load(path));
    EXPECT_EQ(log.count(oxel::ERROR, path + ": in the section <show_interface>, the clip on line " +
                                         std::to_string(line_of(second)) +
                                         " could not be read (a value that cannot be read on line " +
                                         std::to_string(line_of(flag)) + ")"),
              1);
    EXPECT_EQ(log.count(oxel::ERROR, path), 1) << "one line names the file";
  }
  EXPECT_TRUE(model->get_data().unreadable_sections().empty()) << "the show section itself was read";
  const oxel::show::sub_sequence* loaded = show->get_sequence_interface().get_current_sequence()->sub_sequences.front();
  ASSERT_EQ(loaded->layers.size(), 2u);
  EXPECT_EQ(loaded->layers[1]->containers.size(), 1u) << "the first clip was read";
  ASSERT_EQ(loaded->layers[1]->kept_clips.size(), 1u);
  ASSERT_TRUE(model->save(folder.file("config/resaved")));
  EXPECT_TRUE(without_undo_section(read_file(folder.file("config/resaved.vrx"))) == without_undo_section(damaged))
      << "the kept clip is written back where it stood";
}

TEST_F(project_sections_test, the_show_section_nests_the_show_element_and_reads_both_forms) {
  oxel::show::set_show_frame_rate(*show, 25000);
  show->get_sequence_interface().get_current_sequence()->name = "nested";
  oxel::test::cout_capture quiet;
  ASSERT_TRUE(model->save(base()));
  const std::string saved = read_file(base() + ".vrx");
  EXPECT_NE(saved.find("\n<show_interface>\n<show_interface>\n<framerate>\n25000\n</framerate>\n"), std::string::npos);

  // A reader that knows only the file's framing finds the show in it.
  oxel::timing::set_frame_rate_milli(30000);
  {
    show_interface framed;
    std::istringstream in(saved);
    ASSERT_TRUE(oxel::test::read_show_as_framed(in, framed));
    EXPECT_EQ(framed.get_show_data().master_clock.get_frame_rate(), 25000);
    EXPECT_EQ(framed.get_sequence_interface().get_current_sequence()->name, "nested");
  }

  // The same file with one level, as saved before: it loads, and is saved nested.
  const std::string outer = "\n<show_interface>\n<show_interface>\n";
  const auto at = saved.find(outer);
  ASSERT_NE(at, std::string::npos);
  const auto inner_end = saved.find("</show_interface>\n\n</show_interface>\n", at);
  ASSERT_NE(inner_end, std::string::npos);
  std::string one_level = saved;
  one_level.erase(inner_end, std::string("</show_interface>\n\n").size());
  one_level.erase(at + 1, std::string("<show_interface>\n").size());
  ASSERT_EQ(one_level.find("<show_interface>\n<show_interface>"), std::string::npos);
  std::ofstream(folder.file("config/old.vrx"), std::ios::binary) << one_level;
  restart();
  ASSERT_TRUE(model->load(folder.file("config/old.vrx")));
  EXPECT_EQ(show->get_show_data().master_clock.get_frame_rate(), 25000);
  EXPECT_EQ(show->get_sequence_interface().get_current_sequence()->name, "nested");
  ASSERT_TRUE(model->save(folder.file("config/resaved")));
  EXPECT_EQ(without_undo_section(read_file(folder.file("config/resaved.vrx"))), without_undo_section(saved));
}

TEST_F(project_sections_test, a_held_one_level_show_section_is_written_nested) {
  // Without a show the section's text is written as it was read, nested.
  Varelo::data project;
  project.set_local_station("SRV");
  project.get_section("show_interface").set_text("\n<framerate>\n25000\n</framerate>\n");
  std::ostringstream out;
  {
    oxel::test::cout_capture quiet;
    project.save(out);
  }
  EXPECT_NE(out.str().find("\n<show_interface>\n<show_interface>\n<framerate>\n25000\n</framerate>\n"
                           "</show_interface>\n\n</show_interface>\n"),
            std::string::npos)
      << out.str();
}

TEST_F(project_sections_test, the_show_takes_the_canvas_and_the_clock_limits_once) {
  // A project at 25 frames per second, its local station's canvas 1920 x 1200,
  // and the two clock limits in its configuration section.
  oxel::show::set_show_frame_rate(*show, 25000);
  model->get_local_station().canvas_width = 1920;
  model->get_local_station().canvas_height = 1200;
  oxel::test::cout_capture quiet;
  ASSERT_TRUE(model->save(base()));
  std::string text = read_file(base() + ".vrx");
  const auto config = text.find("<config_singleton>\n");
  ASSERT_NE(config, std::string::npos);
  text.insert(config + 19,
              "<max_sync_frame_diff>\n0.25\n</max_sync_frame_diff>\n"
              "<max_audio_seek_time_offset>\n2\n</max_audio_seek_time_offset>\n");
  std::ofstream(folder.file("config/limits.vrx"), std::ios::binary) << text;

  // The show section carries both values too; the configuration's come after it.
  struct limits_case {
    const char* name;
    std::string file;
    double sync;   // the clock's network sync offset after the load
    double audio;  // the show's audio offset in frames
  };
  const limits_case cases[] = {
      {"with the limits: 2 s of audio at 25 frames per second", folder.file("config/limits.vrx"), 0.25, 50.0},
      {"without them the show section's values stand", base() + ".vrx", 0.5, 2.0},
  };
  for (const limits_case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    oxel::show::show_data& values = show->get_show_data();
    values.master_clock.set_network_sync_max_frame_offset(7.0);
    values.audio_sync_max_frame_offset = 9.0;
    ASSERT_TRUE(model->load(c.file));
    EXPECT_EQ(show->canvas_width, 1920);
    EXPECT_EQ(show->canvas_height, 1200);
    EXPECT_DOUBLE_EQ(values.master_clock.get_network_sync_max_frame_offset(), c.sync);
    EXPECT_DOUBLE_EQ(values.audio_sync_max_frame_offset, c.audio);
    // Handed over once: attaching the show again changes nothing.
    values.audio_sync_max_frame_offset = 1.0;
    model->attach_show(show.get());
    EXPECT_DOUBLE_EQ(values.audio_sync_max_frame_offset, 1.0);
  }
}

TEST_F(project_sections_test, without_a_config_folder_no_recorded_input_is_read_or_written) {
  restart();
  registry().unregister_folder(folder_config);
  auto bare = std::make_unique<varelo_model>();
  EXPECT_EQ(bare->get_shadow_interface().get_folder(), "");
  oxel::test::cout_capture console;
  ASSERT_TRUE(bare->save(folder.file("bare")));
  EXPECT_FALSE(fs::exists(folder.file("save.shadow")));
  EXPECT_TRUE(bare->load(folder.file("bare.vrx")));
  EXPECT_EQ(console.text().find("save.shadow"), std::string::npos);
  bare.reset();
  registry().set_folder(folder_config, folder.file("config") + "/");
}

}  // namespace
