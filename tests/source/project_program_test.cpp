// Runs the program on a project that holds every kind of section: what it
// saves when its window closes reloads with the show, the library, the I/O
// mappings, the recorded input and the sections of services not built yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "header/varelo_model.h"
#include "header/varelo_project_data.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/media.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/shadow/shadow_interface.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "header/program_folders.h"
#include "tests/source/project_framing.h"
#include "tests/source/section_damage.h"
#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/free_ports.h"
#include "tests/support/cout_capture.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The line (from 1) on which two texts first differ.
std::ptrdiff_t first_difference_line(const std::string& text, const std::string& other) {
  return 1 + std::count(text.begin(), std::mismatch(text.begin(), text.end(), other.begin(), other.end()).first, '\n');
}

// The sections of services not built yet, as the project holds them.
const std::vector<std::pair<std::string, std::string>>& held_sections() {
  static const std::vector<std::pair<std::string, std::string>> sections = {
      {"data_cc_interface", "\n<data_cc_interface>\n  <cc> 1   2 </cc>\n</data_cc_interface>\n"}};
  return sections;
}

constexpr const char* mapping_string_id = "</sid> 1 </cid> 7 ";

// An effect of an FX Stack clip saved under one of its extra names, with its
// settings block: the program makes the effect, which saves under its own name.
constexpr const char* curtain_record =
    "<stack_fx_iter_v2>\n<fx_name>\ncurtain_fx_2\n</fx_name>\n<fx_base_id>\n520\n</fx_base_id>\n"
    "<fx_active>\n1\n</fx_active>\n<curtain_fx>\n<rotation_z> -0.5 </rotation_z>  <blob_size> 0.25 </blob_size> "
    "\n</curtain_fx>\n</stack_fx_iter_v2>";
// The curtain writes its block in its own form: its sliders follow the clip's
// parameters (at their defaults here), and one cloth with its grid. Its
// gravity is the value read (-0.5) until a rendered frame has synced it to the
// clip's (0); a loaded machine can close the program before that frame.
const std::vector<std::string> curtain_settings = {"<curtain_size> 1 </curtain_size>\n",
                                                   "<rotation_z> ",
                                                   "<curtain_list_iter>\n<cloth>\n",
                                                   "<num_particles_width> 20 </num_particles_width>\n"};

// Generators of the same stack, each with its own settings block; the program
// makes them and writes their blocks in their own form. Their sliders follow
// the clip's parameters, which this project does not hold (they start at the
// sliders' defaults); their texts are the effects' own.
constexpr const char* generator_records =
    "<stack_fx_iter_v2>\n<fx_name>\nsolid color\n</fx_name>\n<fx_base_id>\n620\n</fx_base_id>\n"
    "<fx_active>\n1\n</fx_active>\n<color_source_fx>\nRed 0.25\nAlpha 0.5\n</color_source_fx>\n</stack_fx_iter_v2>\n"
    "<stack_fx_iter_v2>\n<fx_name>\ncountdown_fx\n</fx_name>\n<fx_base_id>\n720\n</fx_base_id>\n"
    "<fx_active>\n1\n</fx_active>\n<countdown_fx>\n<date>\n2040-03-04\n</date>\n<time>\n10:20:30\n</time>\n"
    "<days_offset> 44 </days_offset>\n</countdown_fx>\n</stack_fx_iter_v2>\n"
    "<stack_fx_iter_v2>\n<fx_name>\ntext engine\n</fx_name>\n<fx_base_id>\n820\n</fx_base_id>\n"
    "<fx_active>\n1\n</fx_active>\n<text_fx>\n<text>\nhello   stage\n\nworld\n</text>"
    "\n</text_fx>\n</stack_fx_iter_v2>";

// A one-frame 16 x 16 grey clip.
bool write_clip(const std::string& path) {
  oxel::video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return false;
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(1);
  encoder.set_source_size(16, 16);
  std::vector<std::uint8_t> bgr(16 * 16 * 3, 128);
  if (!encoder.write_frame(16, 16, bgr.data(), 0, false)) return false;
  encoder.close();
  return true;
}

// The library's record of a file of the project's content folder.
oxel::media::media content_item(const std::string& project, const std::string& name) {
  oxel::media::media item = oxel::media::media::make_named(name);
  item.create_property(oxel::media::media_property_directory);
  item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(folder_content));
  item.create_property(oxel::media::media_property_size);
  item.set_property_value(oxel::media::media_property_size,
                          static_cast<std::uint64_t>(fs::file_size(project + "/content/" + name)));
  return item;
}

// The editor's settings of the project, none at its default, as its record holds them.
const std::vector<std::string>& editor_settings() {
  static const std::vector<std::string> settings = {
      "<task_mode>\n2\n</task_mode>\n", "<m_bg>\n0.125 0.25 0.375\n</m_bg>\n",
      "<search_filter>\nfront  wall \n</search_filter>\n", "<sg_fvs> 500 300 </sg_fvs>\n",
      "<pss>\n<pss>\n<mode> 2 </mode>\n<lmin> 20 </lmin>\n<lmax> 400 </lmax>\n</pss>\n</pss>\n"};
  return settings;
}

// A scene with a projector that has a second key and a fixture preset, an
// object, two presets, the editor's settings, and a block of a later version
// that the scene keeps.
// A camera's auto-calibration record, away from the defaults.
oxel::calibration::slac_preset_data camera_record(const std::string& name) {
  oxel::calibration::slac_preset_data camera;
  camera.name = name;
  camera.input_li = 2;
  camera.append_calib_points = true;
  camera.output_settings.exposure = 3000;
  camera.output_id_list.push_back({"A-SRV", 21, -1, {1920, 1080}, false});
  return camera;
}

// Two auto-calibration states, the second current and holding a camera.
void fill_auto_calibration() {
  oxel::calibration::slac_preset multi_view;
  multi_view.name = "Multi-view State";
  multi_view.code_resolution = 32;
  multi_view.slac_data_iter.push_back(camera_record("  side camera "));
  oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->set_presets(
      {oxel::calibration::slac_preset(), multi_view}, 1);
}

// The project section of those states, as the engine writes it.
std::string auto_calibration_section() {
  std::ostringstream out;
  out << "<slac_v2>\n";
  oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->write_xml(out);
  out << "\n</slac_v2>\n";
  return out.str();
}

void fill_scene(oxel::sg::scene_graph& scene) {
  scene.add_primitive("screen.obj", nullptr)->set_label("main screen");
  oxel::sg::primitive* device = scene.add_primitive("Projector", nullptr);
  device->get_animation_keys().add_key("wide");
  device->get_current_projector_key()->add_fix_data()->tilt = 0.25;
  scene.get_scene_presets().add_scene_preset("finale");
  // The finale keeps a camera record for the projector's entry.
  if (oxel::sg::scene_animation_key_data* entry =
          scene.get_scene_presets().get_scene_preset(1)->find_entry(device->get_id()))
    entry->spd = camera_record("finale camera");
  scene.get_scene_presets().pfod = 2.0;
  oxel::sg::sg_ui& editor = scene.sg_ui_;
  editor.selected_sg_model = device->get_id();
  editor.task_mode = 2;
  editor.m_bg = {0.125, 0.25, 0.375};
  editor.search_filter = "front  wall ";
  editor.fvs = {500, 300};
  editor.pss = {2, 20, 400};
  std::ostringstream out;
  scene.write_xml(out);
  std::string text = out.str();
  text.insert(text.rfind("</sg>"), "<later_block> 1 <inner> 2 </inner> </later_block>\n");
  std::istringstream in(text);
  scene.read_xml(in);
}

// The <scene_graph> section of a project text, tags included; empty when absent.
std::string scene_section_of(const std::string& text) {
  const auto from = text.find("<scene_graph>");
  const auto to = text.find("</scene_graph>\n", from);
  if (from == std::string::npos || to == std::string::npos) return "";
  return text.substr(from, to + 15 - from);
}

// Writes "config/default_save" of the project folder: a 25 fps show with a
// named sequence, one library item, one I/O mapping and the held sections;
// and its recorded input, one custom shadow, with a line after its end that
// the program's own writer does not write.
void write_project(const std::string& project) {
  fs::create_directories(project + "/config/Shadow");
  fs::create_directories(project + "/content");
  ASSERT_TRUE(write_clip(project + "/content/clip.vci"));
  oxel::test::cout_capture quiet;
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    oxel::show::set_show_frame_rate(show, 25000);
    show.get_sequence_interface().get_current_sequence()->name = "saved show";
    {
      // Here no effect can be made: the stack keeps the record as it reads it.
      oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
      oxel::show::sequence* sequence = show.get_sequence_interface().get_current_sequence();
      oxel::show::layer* row = sequence->sub_sequences.front()->add_layer(false);
      auto clip = row->create_container(row->id, oxel::timing::time(0.0), oxel::show::clip_kind_fx_stack);
      auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
      ASSERT_NE(stack, nullptr);
      std::istringstream record(std::string("<stack_fx>\n") + curtain_record + "\n" + generator_records +
                                "\n</stack_fx>\n");
      stack->read(record);
      ASSERT_EQ(stack->entries.size(), 4u);
      oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
    }
    show.get_time_code_interface().add_time_code_parameters();
    model.get_data().get_media_system().get_media_library().add_media(content_item(project, "clip.vci"));
    oxel::mapping::mapping_data mapping;
    mapping.external_device_type = "MIDI";
    mapping.local_event.name = "Opacity";
    mapping.local_event.id = 100;
    mapping.local_event.string_id = mapping_string_id;
    oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->add_mapping(mapping);
    for (const auto& [tag, text] : held_sections()) model.get_data().get_section(tag).set_text(text);
    oxel::cue made;
    oxel::singleton<oxel::cue_interface>::get_instance()->new_cue(made);
    oxel::singleton<oxel::cue_interface>::get_instance()->find_cue(made.id)->name = "program cue";
    fill_scene(model.get_data().get_scene_graph());
    fill_auto_calibration();
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
  oxel::singleton<oxel::cue_interface>::destroy_instance();
  oxel::timing::set_frame_rate_milli(30000);

  oxel::singleton<oxel::shadow::shadow_manager>::destroy_instance();
  oxel::shadow::shadow_interface recorder;
  recorder.set_folder(project + "/config/Shadow");
  oxel::singleton<oxel::shadow::shadow_manager>::get_instance()->add_new_shadow().lbl = "rehearsal";
  ASSERT_TRUE(recorder.write_shadow_file(""));
  oxel::singleton<oxel::shadow::shadow_manager>::destroy_instance();
  std::ofstream(project + "/config/Shadow/save.shadow", std::ios::app) << "<written_by_the_test/>\n";
}

// Waits (bounded: 600 looks of at most 100 ms of output) for the process's
// main window once its start-up is through; 0 when it never comes.
unsigned long wait_for_main_window(oxel::test::child_process& process, oxel::test::x_window_client& x) {
  for (int look = 0; look < 600; ++look) {
    if (!process.collect(100)) return 0;
    if (process.output().find("Singleton - light_sensor_config") == std::string::npos) continue;
    if (const unsigned long window = x.find_window(process.pid(), "Varelo Drevan")) return window;
  }
  return 0;
}

class project_program : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.file("registry.txt"))
        << "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
        << "ProjectsDir=string:" << folder_.path() << "\nCurrentProject=string:show\n";
    ASSERT_NE(oxel::test::give_private_network_ports(project()), 0);
  }
  std::string project() const { return folder_.file("show"); }
  // Runs the program on the project until its window is closed; its output.
  std::string run_once(oxel::test::x_window_client& x) {
    // The media helpers' ports: ten free ones of its own.
    std::set<int> taken;
    const int helpers = oxel::test::free_port_run(10, taken);
    EXPECT_NE(helpers, 0);
    const std::vector<std::string> arguments = {VARELO_EXECUTABLE, "-no_splash", "-no_gui", "-helper_port",
                                                std::to_string(helpers)};
    oxel::test::child_process process(VARELO_EXECUTABLE, arguments, environment_, folder_.path());
    EXPECT_TRUE(process.started());
    const unsigned long window = wait_for_main_window(process, x);
    EXPECT_NE(window, 0u) << process.output();
    if (window == 0) return process.output();
    x.request_close(window);
    const auto result = process.finish(60000);
    EXPECT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    return result.output;
  }

  oxel::test::temp_folder folder_;
  std::vector<std::string> environment_ = {"OXEL_REGISTRY_FILE=" + folder_.file("registry.txt"),
                                           "OXEL_INSTANCE_LOCK_DIR=" + folder_.path()};
};

}  // namespace

TEST_F(project_program, the_project_it_saves_on_close_reloads_with_every_section) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_project(project());
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save";
  const std::string shadow_file = project() + "/config/Shadow/save.shadow";
  const std::string written_scene = scene_section_of(file_text(saved + ".vrx"));
  ASSERT_NE(written_scene.find("<later_block> 1 <inner> 2 </inner> </later_block>"), std::string::npos);
  ASSERT_NE(written_scene.find("finale"), std::string::npos);
  ASSERT_NE(written_scene.find("<name>\nfinale camera\n</name>"), std::string::npos);
  const std::string written_auto_calibration = auto_calibration_section();
  ASSERT_NE(written_auto_calibration.find("<name>\n  side camera \n</name>"), std::string::npos);

  // The first run loads the test's project, the second the one the first saved.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run, on the saved project");
    fs::remove(saved + ".uuc");
    const std::string output = run_once(x);
    if (HasFailure()) return;
    EXPECT_EQ(output.find(" - ERROR - "), std::string::npos) << output;
    ASSERT_TRUE(fs::exists(saved + ".uuc")) << "the project was saved on close";

    const std::string text = file_text(saved + ".vrx");
    // The show, found by a reader that knows only the file's framing.
    {
      oxel::test::cout_capture quiet;
      oxel::show::show_interface show;
      std::istringstream in(text);
      EXPECT_TRUE(oxel::test::read_show_as_framed(in, show));
      EXPECT_EQ(show.get_show_data().master_clock.get_frame_rate(), 25000);
      EXPECT_EQ(show.get_sequence_interface().get_current_sequence()->name, "saved show");
      oxel::timing::set_frame_rate_milli(30000);
    }
    // The library item, the mapping as the mapping manager writes it, and the held sections unchanged.
    const auto library = text.find("<media_system>");
    EXPECT_NE(text.find("clip.vci", library), std::string::npos);
    const auto mappings = text.find("<mappings>\n<mapping_manager>\n");
    ASSERT_NE(mappings, std::string::npos);
    EXPECT_LT(text.find(mapping_string_id, mappings), text.find("</mappings>", mappings));
    for (const auto& [tag, held] : held_sections())
      EXPECT_NE(text.find("<" + tag + ">" + held + "</" + tag + ">\n"), std::string::npos) << tag;
    // The auto-calibration engine read its two states and wrote them again
    // as it writes them.
    EXPECT_NE(text.find(written_auto_calibration), std::string::npos);
    // The cue system read its section and wrote it again.
    EXPECT_NE(text.find("<data_cue_interface>\n<cue_interface>\n"), std::string::npos);
    EXPECT_NE(text.find("<cue_name>\nprogram cue\n</cue_name>"), std::string::npos);
    // The program read the scene and wrote it again as it was, the block it
    // does not know and the editor's settings included.
    EXPECT_EQ(scene_section_of(text), written_scene);
    const auto editor_data = text.find("<sg_ui_data>\n");
    ASSERT_NE(editor_data, std::string::npos);
    for (const std::string& setting : editor_settings())
      EXPECT_LT(text.find(setting, editor_data), text.find("</sg_ui_data>", editor_data)) << setting;
    // The stacked effect was made by its extra name, saved under its own, with its settings as read.
    EXPECT_NE(text.find(std::string("<fx_name>\ncurtain_fx\n</fx_name>")), std::string::npos);
    EXPECT_EQ(text.find("curtain_fx_2"), std::string::npos);
    const auto curtain = text.find("<curtain_fx>\n");
    ASSERT_NE(curtain, std::string::npos);
    for (const std::string& setting : curtain_settings)
      EXPECT_LT(text.find(setting, curtain), text.find("</curtain_fx>", curtain)) << setting;
    // The generators were made, read their texts and wrote their blocks in their own form.
    EXPECT_NE(text.find("<color_source_fx>\nRed "), std::string::npos);
    EXPECT_NE(text.find("\nAlpha "), std::string::npos);
    EXPECT_NE(text.find("<countdown_fx>\n<date>\n2040-03-04\n</date>\n<time>\n10:20:30\n</time>\n<pos_x> 0 </pos_x> "),
              std::string::npos);
    EXPECT_NE(text.find("<text_fx>\n<text>\nhello stage world\n</text>\n<scale> 1 </scale> "), std::string::npos);
    // The recorded input was read and written again by the program.
    const std::string shadows = file_text(shadow_file);
    EXPECT_NE(shadows.find("rehearsal"), std::string::npos) << shadows;
    EXPECT_EQ(shadows.find("<written_by_the_test/>"), std::string::npos) << shadows;
  }
}

// One damaged value in the project and one in the I/O record, as a hand edit
// leaves them: the program starts with every other section, says which
// sections it could not read, and the project it saves on close holds the
// damaged sections as they were and every other section as before.
TEST_F(project_program, a_damaged_section_costs_only_itself_through_start_up_and_close) {
  using namespace oxel::test::section_damage;
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_project(project());
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save";
  // The program's own files first: its I/O record holds every module.
  run_once(x);
  if (HasFailure()) return;
  const std::string project_text = file_text(saved + ".vrx");
  const std::string io_text = file_text(saved + ".io");
  ASSERT_NE(io_text.find("\n<Art-Net>\n"), std::string::npos) << io_text;

  const damage project_damage = damage_section(project_text, "slac_v2", true);
  const damage io_damage = damage_section(io_text, "Art-Net", true);
  ASSERT_TRUE(project_damage.ok);
  ASSERT_TRUE(io_damage.ok);
  std::ofstream(saved + ".vrx", std::ios::binary) << project_damage.text;
  std::ofstream(saved + ".io", std::ios::binary) << io_damage.text;

  const std::string output = run_once(x);
  if (HasFailure()) return;
  const auto lines_with = [&output](const std::string& part) {
    int count = 0;
    for (std::size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(lines_with("default_save.vrx: the section <slac_v2> could not be read (a value that cannot be read on line " +
                       std::to_string(project_damage.line) + ")"),
            1)
      << output;
  EXPECT_EQ(lines_with("default_save.io: the section <Art-Net> could not be read (a value that cannot be read on line " +
                       std::to_string(io_damage.line) + ")"),
            1)
      << output;
  EXPECT_EQ(lines_with("could not be read ("), 2) << "no other section is reported";

  // Saved on close: the damaged sections as they were, the others as the
  // program wrote them before (the show, the library, the scene among them).
  EXPECT_EQ(file_text(saved + ".vrx"), project_damage.text);
  EXPECT_EQ(file_text(saved + ".io"), io_damage.text);
}

// A block of the show and a sequence that do not read, as a hand edit leaves
// them: the program starts with the rest of the show, names each in one
// line, and the project it saves on close holds both as they were.
TEST_F(project_program, a_damaged_show_block_and_sequence_cost_only_themselves_through_start_up_and_close) {
  using namespace oxel::test::section_damage;
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_project(project());
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save";
  // The program's own form of the project first.
  run_once(x);
  if (HasFailure()) return;
  std::string damaged = file_text(saved + ".vrx");
  // The rendering settings' anti-aliasing becomes a word.
  const std::size_t rendering = damaged.find("<show_rendering_interface>");
  ASSERT_NE(rendering, std::string::npos);
  const std::size_t msaa = damaged.find("<msaa>\n", rendering);
  ASSERT_NE(msaa, std::string::npos);
  const std::size_t msaa_value = msaa + std::string("<msaa>\n").size();
  damaged.replace(msaa_value, damaged.find('\n', msaa_value) - msaa_value, "eight");
  // A second sequence, a copy of the first whose id is a word.
  const std::string item_open = "<ssd_list_iter>\n";
  const std::string item_close = "</ssd_list_iter>\n";
  const std::size_t first = damaged.find(item_open);
  ASSERT_NE(first, std::string::npos);
  const std::size_t first_end = damaged.find(item_close, first) + item_close.size();
  std::string copy = damaged.substr(first, first_end - first);
  const std::size_t id = copy.find("<ssd_id> ");
  ASSERT_NE(id, std::string::npos);
  copy.replace(id, copy.find(" </ssd_id>") - id, "<ssd_id> second");
  damaged.insert(first_end, copy);
  std::ofstream(saved + ".vrx", std::ios::binary | std::ios::trunc) << damaged;

  const std::string output = run_once(x);
  if (HasFailure()) return;
  const auto lines_with = [&output](const std::string& part) {
    int count = 0;
    for (std::size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1)) ++count;
    return count;
  };
  const std::string in_show = "default_save.vrx: in the section <show_interface>, the ";
  EXPECT_EQ(lines_with(in_show + "block <show_rendering_interface> on line " +
                       std::to_string(line_of(damaged, rendering)) +
                       " could not be read (a value that cannot be read on line " +
                       std::to_string(line_of(damaged, msaa_value)) + ")"),
            1)
      << output;
  EXPECT_EQ(lines_with(in_show + "sequence on line " + std::to_string(line_of(damaged, first_end)) +
                       " could not be read (a value that cannot be read on line " +
                       std::to_string(line_of(damaged, first_end + id)) + ")"),
            1)
      << output;
  EXPECT_EQ(lines_with("could not be read ("), 2) << "nothing else is reported";
  // Saved on close: both as they were, every other record as the program wrote it before.
  const std::string resaved = file_text(saved + ".vrx");
  const std::string expected = damaged;
  EXPECT_TRUE(resaved == expected) << "first difference on line " << first_difference_line(resaved, expected);
}

// A new project, as a first start makes it: what the program saves on close
// holds the new show's time-code input, and the program saves the same file
// again once it has loaded that save.
TEST_F(project_program, a_new_project_saves_the_same_file_before_and_after_its_first_load) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::string saved = project() + "/config/default_save";
  ASSERT_FALSE(fs::exists(saved + ".vrx")) << "no project yet";
  run_once(x);
  if (HasFailure()) return;
  const std::string first = file_text(saved + ".vrx");
  EXPECT_NE(first.find("<name>\nTime Code 1\n</name>"), std::string::npos) << first;
  run_once(x);
  if (HasFailure()) return;
  const std::string second = file_text(saved + ".vrx");
  EXPECT_TRUE(second == first) << "first difference on line " << first_difference_line(second, first);
}
