/*
 * Tests how Varelo::data writes a project as tagged text and reads it back, by building whole
 * project texts, loading them, and comparing saved text, fields, log entries and console output.
 * The helpers build expected sections with the same engine classes that write them, and
 * golden_project joins these into one text; other tests damage or extend a saved text with
 * replace_once and insert_after. Cues, mappings, configuration, undo and calibration state live in
 * process-wide singletons, so the order in which projects are created, texts are taken and
 * instances are destroyed affects what a save holds.
 */
#include "header/varelo_project_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/source/section_damage.h"
#include "tests/support/cout_capture.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Stands alone on the first and the last line of a project text. A different first line is logged
// but the rest is still read, as the first of the reader cases shows.
const std::string token = "F2939F2F-B7F6-4AAF-B9D1-DAC84C6A6696";

// The project folder is the working folder: the error copies land in its
// logs/ and config/ folders.
class project_folder {
 public:
  // folder_ is declared before previous_, so the temporary folder exists before the old working
  // folder is noted and the switch is made.
  project_folder() : previous_(std::filesystem::current_path()) {
    std::filesystem::create_directories(folder_.file("logs"));
    std::filesystem::create_directories(folder_.file("config"));
    std::filesystem::current_path(folder_.path());
  }
  // The destructor body runs before the members are destroyed, so the working folder has already
  // moved back when folder_ goes away.
  ~project_folder() { std::filesystem::current_path(previous_); }
  // Opened in binary so that CR LF pairs come back as they were written and a copy can be compared
  // byte for byte with the loaded text.
  std::string contents(const std::string& name) const {
    std::ifstream in(folder_.file(name), std::ios::binary);
    // The marker keeps a file that was never written apart from an empty one, which gives "".
    if (!in) return "<no file>";
    std::ostringstream text;
    // Streaming an empty file sets the fail bit on text, yet str() still returns an empty string,
    // so the empty case needs no branch.
    text << in.rdbuf();
    return text.str();
  }

 private:
  oxel::test::temp_folder folder_;
  std::filesystem::path previous_;
};

// save prints a duration line to std::cout; the capture lives until the return and keeps that line
// out of the test output.
std::string saved(Varelo::data& project) {
  oxel::test::cout_capture quiet;
  std::ostringstream out;
  project.save(out);
  return out.str();
}

// Passes on load's answer. False does not mean an untouched project: sections read before a cut
// stay loaded, so callers check the fields too.
bool load_text(Varelo::data& project, const std::string& text) {
  std::istringstream in(text);
  return project.load(in);
}

// Taken from the live configuration at the moment of the call, so the expected text follows
// whatever the process holds instead of fixed values.
std::string config_section() {
  std::ostringstream out;
  oxel::singleton<oxel::config_singleton>::get_instance()->write_xml(out);
  return out.str();
}

// Lists what is registered for undo at the moment of the call. Projects and the cue system must
// therefore exist before a text is built with this, or the text lacks their entries.
std::string undo_section() {
  std::ostringstream out;
  oxel::singleton<oxel::undo_manager>::get_instance()->write_xml(out);
  return out.str();
}

// Writes a newly constructed media system, so the expected section is that of a project to which
// no media was added.
std::string media_section() {
  oxel::media::media_system media;
  std::ostringstream out;
  media.write(out);
  return out.str();
}

// The mapping manager's element holding one MIDI mapping of clip 7.
std::string mappings_element() {
  // A local manager, not the shared one: a mapping found in the shared manager after a load can
  // then only have come from the text.
  oxel::mapping::mapping_manager manager;
  oxel::mapping::mapping_data m;
  m.external_device_type = "MIDI";
  m.local_event.name = "Opacity";
  m.local_event.id = 100;
  // The value itself holds words that look like tags. It has to come back as plain text, and the
  // golden test compares it again after loading.
  m.local_event.string_id = "</sid> 1 </cid> 7 ";
  manager.add_mapping(m);
  std::string text;
  manager.write_xml(text);
  return text;
}

// Looks the instance up anew for each call. Do not keep the reference across destroy_instance,
// which the golden test calls at its start and end.
oxel::mapping::mapping_manager& mappings() { return *oxel::singleton<oxel::mapping::mapping_manager>::get_instance(); }

// Wraps one station as an entry of the station map. The key is written apart from the station's
// own text, so callers pass the same name for both.
std::string map_entry(const varelo_data& station, const std::string& key) {
  std::ostringstream out;
  station.write(out);
  return "<varelo_data_map_list_iter>\n<key>\n" + key + "\n</key>\n<varelo_data>\n" + out.str() +
         "</varelo_data>\n</varelo_data_map_list_iter>\n";
}

// The station with three outputs whose ids and counter are given as the text holds them.
std::string station_b_entry(int counter, int id1, int id2, int id3) {
  varelo_data b("B-SRV");
  b.add_output().c_width = 1920;
  b.add_output().linked_output = 12;
  b.add_output();
  // Ids and counter are overwritten after the last add_output, so that call cannot change them.
  // This allows texts with duplicate or negative ids.
  b.get_output(0)->id = id1;
  b.get_output(1)->id = id2;
  b.get_output(2)->id = id3;
  b.next_generate_projector_id = counter;
  return map_entry(b, "B-SRV");
}

// The labels of the project's scene, in list order.
std::string scene_labels(Varelo::data& p) {
  // A comma is put before a label once out holds something, so a single primitive gives "A.obj"
  // without a separator.
  std::string out;
  for (const oxel::sg::primitive* prim : p.get_scene_graph().get_primitive_list())
    out += (out.empty() ? "" : ",") + prim->get_label();
  return out;
}

// A scene section holding every primitive kind with keys, views, a
// calibration point, a fixture preset, an LED quad and presets, and a block
// that the scene does not know, which it keeps. Made once: its automation
// records take their ids from the process-wide counter.
std::string make_scene_section_text();
std::string scene_section_text() {
  // golden_project runs twice in one test and both texts must hold the same scene. Building it
  // anew would draw new automation ids and make the two differ.
  static const std::string text = make_scene_section_text();
  return text;
}
std::string make_scene_section_text() {
  // Builds the scene, writes it, reads it into a second scene and writes that one. The result is
  // thus a text that a further load and save should reproduce unchanged.
  oxel::sg::scene_graph scene;
  // The order matters: the calls below fetch the wall as primitive 1, the projector as 3 and the
  // LED processor as 6, counting from 1 in this list. Put new names at the end.
  for (const char* name : {"wall.obj", "Virtual Camera", "Projector", "Camera", "Moving Light", "LED Processor", "Null",
                           "Volumetric_FX", "Automation"})
    scene.add_primitive(name, nullptr);
  // These are made from type constants and added after the named ones, so the numbers used below
  // do not shift.
  for (const std::int32_t type : {oxel::sg::particle_system_type, oxel::sg::morvane_primitive_type})
    scene.add_primitive_tree(scene.create_primitive(type, "extra"), true);
  oxel::sg::primitive* wall = scene.get_primitive(1);
  wall->get_animation_keys().add_key("open");
  wall->set_translation({1.5, 2.0, -3.25}, true);
  oxel::sg::primitive* device = scene.get_primitive(3);
  auto* key = device->get_current_projector_key();
  key->add_view().add_visibility_id(1);
  key->add_fix_data()->pan = 0.5;
  // Refers to the view added two statements earlier. add_point comes before the two setters
  // because they act on the current point.
  oxel::calibration::calibration_3d_interface& calibration = key->get_views()[0].get_calib_interface();
  calibration.add_point();
  calibration.set_current_point_3d({0.1, 0.2, 0.3});
  calibration.set_current_point_active(true, {10.0, 20.0, 1.0});
  oxel::sg::primitive* processor = scene.get_primitive(6);
  oxel::sg::primitive_animation_key_set& led_keys = processor->get_animation_keys();
  // The static_cast below is valid only if the current key really is an LED processor key. Hence
  // the old keys are dropped and key_type is set before add_key makes the new one.
  led_keys.clear();
  led_keys.key_type = oxel::sg::key_led_processor;
  led_keys.add_key("");
  auto& led = static_cast<oxel::sg::led_processor_animation_key&>(*led_keys.get_current_key());
  // The LED key and its quad both refer to primitive 1, the wall, which is in the scene already.
  led.add_primitive_id(1);
  led.add_quad(nullptr)->prim = 1;
  scene.get_scene_presets().add_scene_preset("second look");
  scene.get_scene_presets().pfod = 1.5;
  std::ostringstream made;
  scene.write_xml(made);
  // As the program writes it after reading it (an empty texture name reads as "default").
  std::istringstream in(made.str());
  oxel::sg::scene_graph reread;
  reread.read_xml(in);
  std::ostringstream out;
  reread.write_xml(out);
  std::string sg = out.str();
  // Placed before the last closing sg tag, so inside the scene's outermost element. The block
  // bears the name of the section that encloses it, so a reader that stopped at the first closing
  // scene_graph tag would cut the section short.
  sg.insert(sg.rfind("</sg>"), "<scene_graph> x </scene_graph>\n");
  return "<scene_graph>\n" + sg + "</scene_graph>\n";
}

// The cue system's element holding one cue of that name with one recorded press.
std::string cue_element(const std::string& name) {
  // Uses a cue system of its own, so building an expected text leaves the shared one alone. The
  // fields are set on cues.cues[0], the stored cue, after new_cue has added it.
  oxel::cue_interface cues;
  oxel::cue made;
  cues.new_cue(made);
  cues.cues[0].name = name;
  // A fixed time keeps the text independent of the clock; golden_project builds this element twice
  // and the results must agree.
  cues.cues[0].creation_time = 1700000000;
  cues.cues[0].event_list.emplace_back();
  std::ostringstream out;
  cues.write(out);
  return out.str();
}

// The names of the cue system's cues, joined by blanks.
std::string cue_names() {
  // A blank follows each name, the last one too, so one cue named "golden cue" gives "golden cue "
  // and no cues give "".
  std::string names;
  for (const oxel::cue& c : oxel::singleton<oxel::cue_interface>::get_instance()->cues) names += c.name + " ";
  return names;
}

// Every section with content: the held sections with blank lines, odd
// spacing and nested tags of their own name.
// Two auto-calibration states as a file of the previous build holds them:
// the section's text as read, blank lines and an older tag included.
std::string older_slac_section() {
  // The index 1 counts from zero and selects "back". The blank lines and the inner slac tag are
  // the parts of the layout that must not survive a save.
  return "<slac_v2>\n\n\n<slac>\n<current_preset_index> 1 </current_preset_index>\n<preset_list_iter>\n"
         "<slac_preset>\n<name>\nfront\n</name>\n<pattern_mode> 2 </pattern_mode>\n<sliding_pattern> 1 </sliding_pattern>\n"
         "</slac_preset>\n\n</preset_list_iter>\n<preset_list_iter>\n<slac_preset>\n<name>\nback\n</name>\n"
         "<code_resolution> 32 </code_resolution>\n</slac_preset>\n\n</preset_list_iter>\n</slac>\n</slac_v2>\n";
}

// The same states as the engine writes them.
std::string written_slac_section() {
  // Only the name is set for "front", while the older text also gives it two pattern values. The
  // golden comparison therefore holds only if the engine, having read those values, writes the
  // same as for a new preset.
  oxel::calibration::slac_preset front;
  front.name = "front";
  oxel::calibration::slac_preset back;
  back.name = "back";
  back.code_resolution = 32;
  oxel::calibration::structured_light_auto_calibration engine;
  engine.set_presets({front, back}, 1);
  std::ostringstream out;
  out << "<slac_v2>\n";
  engine.write_xml(out);
  // The line break before the closing tag belongs to the layout that save produces around the
  // engine's element.
  out << "\n</slac_v2>\n";
  return out.str();
}

// Builds the text with the three stations A, B and C, of which B takes the given counter and ids.
// as_written selects the form that save produces: the engine's own calibration layout and no
// media_input_manager section. The configuration and undo parts are read from live state, so texts
// to be compared must be built while the same objects are registered.
std::string golden_project(int counter, int id1, int id2, int id3, bool as_written) {
  varelo_data a("A-SRV");
  // The leading blanks are deliberate: a reader that skipped white space before a name would lose
  // them and fail the comparison.
  a.add_output().set_name("  main wall");
  a.ui.projector_resolution_x = 12803;
  varelo_data c("C-SRV");
  c.canvas_width = 3840;
  c.msaa = false;
  // Sections stand in the order in which save writes them, because the text is compared byte by
  // byte. The announced map size must equal the number of entries, as a mismatch is logged as an
  // error. Repeated blanks, empty lines and nested tags with a section's own name check that held
  // sections keep their text exactly.
  return token + "\n<data>\n<version>\nVarelo-Drevan 9.1.8531\n</version>\n<data_config_singleton>\n" +
         config_section() + "</data_config_singleton>\n" +
         "<varelo_data_map_size> 3 </varelo_data_map_size>\n<varelo_data_map_list>\n" + map_entry(a, "A-SRV") +
         station_b_entry(counter, id1, id2, id3) + map_entry(c, "C-SRV") + "</varelo_data_map_list>\n" +
         "<selected_varelo>\nB-SRV\n</selected_varelo>\n" + "<media_system>\n" + media_section() +
         "\n</media_system>\n" + "<data_cc_interface>\n<data_cc_interface>\n  <cc> 1   2 </cc>\n\n</data_cc_interface>\n</data_cc_interface>\n" +
         "\n<show_interface>\n<show_interface>\n\n<sequence>   <name>\nintro\n</name>\n\n\n</sequence>\n</show_interface>\n</show_interface>\n" +
         "<data_cue_interface>\n" + cue_element("golden cue") + "\n</data_cue_interface>\n" +
         (as_written ? written_slac_section() : older_slac_section()) +
         "<mappings>\n" + mappings_element() + "\n</mappings>\n" +
         scene_section_text() +
         (as_written ? std::string()
                     : std::string("<media_input_manager>\n<input_device_manager> 2\n<media_input_manager> x "
                                   "</media_input_manager>\n</input_device_manager>\n</media_input_manager>\n")) +
         "<undo_manager>\n" +
         undo_section() + "\n</undo_manager>\n" + "<morvane_master>\n\n</morvane_master>\n" +
         "<local_network_id>\n4294967295\n</local_network_id>\n" + "<autocalib_master>\nC-SRV\n</autocalib_master>\n" +
         "<io_master>\n  io station \n</io_master>\n" + "<accurate_vsync>\n1\n</accurate_vsync>\n" +
         "<vsync_fps>\n59.94\n</vsync_fps>\n" + "</data>\n" + token + "\n";
}

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". The input must hold
// plain line feeds; an existing CR LF would get a second CR.
std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// True when the console text holds "<name> duration : <number> sec\n".
bool has_duration_line(const std::string& console, const std::string& name) {
  // For "Varelo::save duration : 0.012 sec" the part between head and end is "0.012". Only the
  // characters are checked, not the number as a whole; e and - are allowed so that a tiny time
  // such as 1.5e-05 passes.
  const std::string head = name + " duration : ";
  const auto at = console.find(head);
  if (at == std::string::npos) return false;
  const auto end = console.find(" sec\n", at);
  if (end == std::string::npos) return false;
  // If no number stands there, " sec" may match at the last blank of head. The length then wraps
  // to the largest value, number takes the rest of the console text, and the letter s makes the
  // check fail.
  const std::string number = console.substr(at + head.size(), end - at - head.size());
  return !number.empty() && number.find_first_not_of("0123456789.e-") == std::string::npos;
}

TEST(project_data, golden_project_round_trips_byte_identical) {
  project_folder folder;
  // Drops mappings left by earlier tests, which would otherwise add to the count checked below and
  // to the saved mappings section.
  oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
  // The program's cue system exists from its start and takes part in undo, so
  // the expected undo section names it whichever cases ran before this one.
  oxel::singleton<oxel::cue_interface>::get_instance();
  // The project's scene editor takes part in undo: the undo section names it.
  Varelo::data first;
  // Station B starts with ids 3, 3, -1 and counter 0. Loading keeps the first 3, gives the
  // duplicate 4 and the negative one 5, and leaves the counter at 6, as the next line expects.
  // Both texts are built after first exists, so that the undo section fits.
  const std::string golden = golden_project(0, 3, 3, -1, false);
  const std::string repaired = golden_project(6, 3, 4, 5, true);
  ASSERT_NE(golden.find("<type_id>\n3D_Scene\n</type_id>"), std::string::npos);
  // Starts after the texts are built, so the counts below cover the load and not the preparation.
  oxel::test::log_capture log;

  ASSERT_TRUE(load_text(first, golden));
  // Repairing ids and reading the older calibration layout are normal work for the loader and must
  // not be logged as errors or warnings.
  EXPECT_EQ(log.count(oxel::ERROR), 0);
  EXPECT_EQ(log.count(oxel::WARNING), 0);
  const std::string written = saved(first);
  EXPECT_EQ(written, repaired) << "only the station's repaired output ids and the engine's own layout differ";
  const auto& engine = *oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance();
  ASSERT_EQ(engine.get_preset_count(), 2u) << "no state of the older file is lost";
  EXPECT_EQ(engine.get_current_preset().name, "back");

  // A second project registers its own editor: both texts then list both.
  Varelo::data second;
  ASSERT_TRUE(load_text(second, written));
  // first is saved again instead of using written, because that text was made while only one scene
  // editor was registered.
  EXPECT_EQ(saved(second), saved(first));

  // The largest unsigned 32-bit value, which would not fit if the id passed through a signed
  // 32-bit integer.
  EXPECT_EQ(first.local_network_id, 4294967295u);
  EXPECT_TRUE(first.accurate_vsync);
  EXPECT_DOUBLE_EQ(first.vsync_fps, 59.94);
  EXPECT_EQ(first.get_morvane_master(), "");
  // Blanks at both ends of a one-line value belong to the value and are kept.
  EXPECT_EQ(first.get_io_master(), "  io station ");
  EXPECT_EQ(first.get_selected_varelo(), "B-SRV");
  EXPECT_EQ(first.get_station_keys(), (std::vector<std::string>{"A-SRV", "B-SRV", "C-SRV"}));
  // One past the highest repaired id, 5, so the next output gets an id that is not in use.
  EXPECT_EQ(first.find_varelo_data("B-SRV")->next_generate_projector_id, 6);
  EXPECT_EQ(cue_names(), "golden cue ") << "the cue section reached the cue system";
  // The mapping reached the mapping manager; the older input devices' section
  // is held as it was read (for the input devices), and not written again.
  ASSERT_EQ(mappings().get_mapping_count(), 1u);
  EXPECT_EQ(mappings().get_mappings().at("MIDI").front().local_event.string_id, "</sid> 1 </cid> 7 ");
  EXPECT_EQ(first.get_section("media_input_manager").get_text(),
            "\n<input_device_manager> 2\n<media_input_manager> x </media_input_manager>\n</input_device_manager>\n");

  // The same text with CR LF line ends loads into equal data.
  Varelo::data from_crlf;
  // Loads the unrepaired text, so the id repair runs again here on CR LF input. Both saves on the
  // next line then list the same three editors.
  EXPECT_TRUE(load_text(from_crlf, with_crlf(golden)));
  EXPECT_EQ(saved(from_crlf), saved(first));
  // A text with the right token on both ends leaves no error copy in either folder.
  EXPECT_EQ(folder.contents("logs/network_error.log"), "<no file>");
  EXPECT_EQ(folder.contents("config/network_error.log"), "<no file>");
  // Removes the loaded MIDI mapping again, so that it does not appear in projects that later tests
  // save.
  oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
}

TEST(project_data, fresh_project_round_trips) {
  Varelo::data fresh;
  fresh.set_local_station("SRV");
  const std::string text = saved(fresh);
  // The match includes the closing data tag and the token, so it also fixes that vsync_fps is the
  // last section and that nothing stands between the end tag and the token.
  EXPECT_NE(text.find("<vsync_fps>\n60\n</vsync_fps>\n</data>\n" + token + "\n"), std::string::npos);
  EXPECT_NE(text.find("<local_network_id>\n0\n</local_network_id>\n"), std::string::npos);
  EXPECT_NE(text.find("<media_system>\n<media_system>"), std::string::npos);
  // An empty show element inside the show section; the mapping manager's element; no input devices' section.
  EXPECT_NE(text.find("</data_cc_interface>\n\n<show_interface>\n<show_interface>\n\n</show_interface>\n\n"
                      "</show_interface>\n<data_cue_interface>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<mappings>\n<mapping_manager>\n"), std::string::npos);
  // Searches the bare name, so neither an opening nor a closing tag of that section may appear.
  EXPECT_EQ(text.find("media_input_manager"), std::string::npos);
  Varelo::data again;
  again.set_local_station("SRV");
  ASSERT_TRUE(load_text(again, text));
  EXPECT_EQ(saved(again), saved(fresh)) << "each project's scene editor is listed in both";
}

TEST(project_data, save_load_and_destruction_print_their_durations) {
  // Declared outside the inner block, so it still captures when the project's destructor prints
  // its line at the end of that block.
  oxel::test::cout_capture console;
  {
    Varelo::data project;
    std::ostringstream out;
    // Calls save directly, since the helper saved() would capture the duration line for itself.
    project.save(out);
    std::istringstream in(out.str());
    project.load(in);
  }
  const std::string text = console.text();
  EXPECT_TRUE(has_duration_line(text, "Varelo::save")) << text;
  EXPECT_TRUE(has_duration_line(text, "Varelo::load")) << text;
  EXPECT_TRUE(has_duration_line(text, "~data()")) << text;
  // The three lines must appear in the order of the calls. Each was found above, so neither
  // position is npos.
  EXPECT_LT(text.find("Varelo::save"), text.find("Varelo::load"));
  EXPECT_LT(text.find("Varelo::load"), text.find("~data()"));
}

// A base text with two stations, a local one, and a few values to look at.
std::string base_text() {
  // Stations "SRV" and "B" give a map size of 2, which one reader case raises to 3. B, not the
  // local station, is selected, so a fallback to the local one can be told from a correct read.
  Varelo::data project;
  project.set_local_station("SRV");
  project.add_station("B");
  project.set_selected_varelo("B");
  project.set_io_master("io");
  project.set_morvane_master("morvane");
  return saved(project);
}

std::string insert_after(const std::string& text, const std::string& anchor, const std::string& inserted) {
  const auto at = text.find(anchor);
  // A missing anchor returns a short marker instead of the unchanged text. A case whose anchor no
  // longer matches the saved layout then fails instead of passing undamaged.
  if (at == std::string::npos) return "<anchor " + anchor + " missing>";
  return text.substr(0, at + anchor.size()) + inserted + text.substr(at + anchor.size());
}

// Changes the first match only; an empty "to" deletes it. A missing match gives a marker text, as
// in insert_after.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) return "<" + from + " missing>";
  return text.replace(at, from.size(), to);
}

// A section without its closing tag is kept up to the next section and
// written back as it was: byte for byte, save after save, wherever it stands
// and whatever blank lines follow it.
TEST(project_data, a_section_kept_without_its_closing_tag_is_written_back_unchanged_save_after_save) {
  using oxel::test::section_damage::without_undo_list;
  Varelo::data fresh;
  fresh.set_local_station("SRV");
  const std::string text = saved(fresh);
  // Each case replaces "from" in a saved text by "to", which removes a closing tag. The last one
  // removes the tag right before the end of the data block, so there the end tag has to close the
  // open section.
  const struct {
    const char* name;
    std::string from;
    std::string to;
  } cases[] = {
      // Before the show section, which a save starts on a line of its own.
      {"before_the_show_section", "</data_cc_interface>\n", ""},
      {"before_blank_lines", "</morvane_master>\n", "\n\n"},
      {"the_show_section_itself", "\n</show_interface>\n<data_cue_interface>", "\n<data_cue_interface>"},
      {"the_last_before_the_end", "</vsync_fps>\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The undo section lists the editors of all living projects. fresh alone was alive when text
    // was saved, while the project of a round joins it later, so both sides go through
    // without_undo_list.
    const std::string damaged = without_undo_list(replace_once(text, c.from, c.to));
    std::string written = damaged;
    // Each round loads what the previous one saved but compares with the first damaged text. A
    // blank line gained or lost per save would therefore show up.
    for (int round = 0; round < 3; ++round) {
      Varelo::data project;
      project.set_local_station("SRV");
      oxel::test::log_capture log;
      load_text(project, written);
      // One error in each round also proves that the written text still lacks the tag and was not
      // quietly completed.
      EXPECT_EQ(log.count(oxel::ERROR, "no closing tag"), 1);
      written = without_undo_list(saved(project));
      EXPECT_EQ(written, damaged) << "round " << round;
    }
  }
}

// One altered text and what loading it must lead to. make_text derives the text from the base
// text; check runs after load and gets the project, that text, the folder, the log and the
// captured console output.
struct reader_case {
  const char* name;
  std::function<std::string(const std::string&)> make_text;
  bool whole;  // what load answers
  std::function<void(Varelo::data&, const std::string& text, const project_folder&,
                     const oxel::test::log_capture&, const std::string& console)>
      check;
};

TEST(project_data, reader_cases) {
  // Made once and shared. The project behind it no longer exists when the cases run, and each case
  // changes a copy.
  const std::string base = base_text();
  const reader_case cases[] = {
      {"another GUID first loads completely",
       [](const std::string& t) { return replace_once(t, token + "\n", "11111111-2222\n"); }, true,
       [](Varelo::data& p, const std::string& text, const project_folder& f, const auto& log, const std::string& out) {
         EXPECT_EQ(p.get_io_master(), "io");
         EXPECT_NE(p.find_varelo_data("B"), nullptr);
         // For a wrong first line the copy of the input goes to logs/, while the cut text further
         // down is copied to config/.
         EXPECT_EQ(f.contents("logs/network_error.log"), text);
         // The end marks follow the two tokens directly, so a stray blank or line end in the token
         // read would be visible in the output.
         EXPECT_NE(out.find("magic token begin error:\ntoken1:11111111-2222end1\ntoken2:" + token + "end2\n"),
                   std::string::npos);
         EXPECT_EQ(log.count(oxel::ERROR, "first line is not the project token"), 1);
       }},
      {"first token not <data> changes nothing",
       [](const std::string& t) { return replace_once(t, "<data>\n", "<project>\n"); }, false,
       [](Varelo::data& p, const std::string&, const project_folder& f, const auto& log, const std::string&) {
         // Refusal happens before anything is stored: the values set before the load are all still
         // there, and neither an error nor a copy in config/ is made.
         EXPECT_EQ(p.get_io_master(), "before");
         EXPECT_EQ(p.find_varelo_data("B"), nullptr);
         EXPECT_EQ(p.get_section("show_interface").get_text(), "\n<kept/>\n");
         EXPECT_EQ(log.count(oxel::ERROR), 0);
         EXPECT_EQ(f.contents("config/network_error.log"), "<no file>");
       }},
      {"cut after <morvane_master>",
       [](const std::string& t) { return t.substr(0, t.find("<morvane_master>") + 16); }, false,
       [](Varelo::data& p, const std::string& text, const project_folder& f, const auto& log, const std::string&) {
         // The text stops right behind the opening tag. That value has been started and becomes
         // empty, whereas io_master comes later in the text and keeps its old value. Three errors
         // follow: for the section, for the data block and for the final token.
         EXPECT_EQ(p.get_morvane_master(), "");
         EXPECT_EQ(p.get_io_master(), "before");
         EXPECT_NE(p.find_varelo_data("B"), nullptr) << "what was read stays";
         EXPECT_EQ(log.count(oxel::ERROR, "</morvane_master>"), 1);
         EXPECT_EQ(log.count(oxel::ERROR, "</data>"), 1);
         EXPECT_EQ(log.count(oxel::ERROR, "last line is not the project token"), 1);
         EXPECT_EQ(f.contents("config/network_error.log"), text);
       }},
      {"nested data block does not end reading",
       [](const std::string& t) {
         // The inner closing data tag must be matched with the inner opening one. Taken as the end
         // of the project, it would leave the io and morvane values below unread.
         return insert_after(t, "</selected_varelo>\n", "<data>\n<old> 1 2 </old>\n</data>\n");
       },
       true,
       [](Varelo::data& p, const std::string&, const project_folder&, const auto& log, const std::string&) {
         EXPECT_EQ(p.get_io_master(), "io");
         EXPECT_EQ(p.get_morvane_master(), "morvane");
         EXPECT_EQ(log.count(oxel::ERROR), 0);
       }},
      {"unknown section between known ones is skipped",
       [](const std::string& t) {
         return insert_after(t, "</morvane_master>\n", "<future_section>\n1 2.5 three\n</future_section>\n");
       },
       true,
       [](Varelo::data& p, const std::string&, const project_folder&, const auto& log, const std::string&) {
         // The values on both sides of the unknown section are checked, which shows that reading
         // resumes at the right place.
         EXPECT_EQ(p.get_morvane_master(), "morvane");
         EXPECT_EQ(p.get_io_master(), "io");
         EXPECT_EQ(log.count(oxel::ERROR), 0);
       }},
      {"automatic_window_creation 0",
       [](const std::string& t) {
         return insert_after(t, "</selected_varelo>\n", "<automatic_window_creation>\n0\n</automatic_window_creation>\n");
       },
       true,
       [](Varelo::data& p, const std::string&, const project_folder&, const auto&, const std::string&) {
         // The tag stands outside the station map and applies to the local station; B keeps its
         // value of true.
         EXPECT_FALSE(p.find_varelo_data("SRV")->auto_window_creation);
         EXPECT_TRUE(p.find_varelo_data("B")->auto_window_creation);
       }},
      {"map announcing 3 and holding 2 keeps both",
       [](const std::string& t) { return replace_once(t, "<varelo_data_map_size> 2 ", "<varelo_data_map_size> 3 "); },
       true,
       [](Varelo::data& p, const std::string&, const project_folder&, const auto& log, const std::string&) {
         // The announced size is only compared with the number of entries read. The mismatch is
         // logged, both stations stay, and load still answers true.
         EXPECT_EQ(p.get_station_keys(), (std::vector<std::string>{"B", "SRV"}));
         EXPECT_EQ(log.count(oxel::ERROR, "data_map_size == iter"), 1);
       }},
      {"cut inside a held section keeps its previous text",
       [](const std::string& t) {
         // First fills the empty show section, then cuts right before the inner tag. The text thus
         // ends inside an open section, and its partial content must not replace the text held
         // before.
         const std::string with_show = replace_once(t, "<show_interface>\n\n</show_interface>",
                                                    "<show_interface>\n<show_interface> 1 </show_interface>\n</show_interface>");
         return with_show.substr(0, with_show.find("<show_interface> 1"));
       },
       false,
       [](Varelo::data& p, const std::string&, const project_folder&, const auto& log, const std::string&) {
         EXPECT_EQ(p.get_section("show_interface").get_text(), "\n<kept/>\n");
         EXPECT_EQ(log.count(oxel::ERROR, "<show_interface> ends without its closing tag"), 1);
         EXPECT_NE(p.find_varelo_data("B"), nullptr) << "the sections before it were read";
       }},
      {"selected station missing becomes the local one",
       [](const std::string& t) { return replace_once(t, "<selected_varelo>\nB\n", "<selected_varelo>\nNOPE\n"); },
       true,
       [](Varelo::data& p, const std::string&, const project_folder&, const auto&, const std::string&) {
         // "NOPE" names no station in the map, so the selection falls back to the key given to
         // set_local_station.
         EXPECT_EQ(p.get_selected_varelo(), "SRV");
       }},
      {"older calibration data without calibration sets gives an output and no projector",
       [](const std::string& t) {
         const std::string with_presets = insert_after(
             t, "</selected_varelo>\n",
             "<calibration_presets_size> 1 </calibration_presets_size>\n<calibration_presets_list>\n"
             "<calibration_preset> <calibration_preset_name>\nP\n</calibration_preset_name> </calibration_preset>\n"
             "</calibration_presets_list>\n");
         // The anchor includes the value B, so the projector data lands in station B and not in
         // the entry of SRV.
         return insert_after(with_presets, "<ip_id>\nB\n</ip_id>\n",
                             "<projector_data_list>\n<projector_data_list_iter>\n<projector_data>\n<id> 1 </id>\n"
                             "</projector_data>\n</projector_data_list_iter>\n</projector_data_list>\n");
       },
       true,
       [](Varelo::data& p, const std::string&, const project_folder&, const auto& log, const std::string&) {
         EXPECT_EQ(p.get_io_master(), "io");
         // The old projector entry becomes an output with its id of 1. No primitive is made for
         // it, which is why linked_output is -1 and the scene has no projection primitives.
         ASSERT_EQ(p.find_varelo_data("B")->get_output_count(), 1);
         EXPECT_EQ(p.find_varelo_data("B")->get_output(0)->id, 1);
         EXPECT_EQ(p.find_varelo_data("B")->get_output(0)->linked_output, -1);
         EXPECT_TRUE(p.get_scene_graph().get_projection_primitives().empty());
         EXPECT_FALSE(p.has_converted_older_calibration());
         // The preset stands outside an iteration tag: the announced entry stays empty.
         ASSERT_EQ(p.calibration_presets.size(), 1u);
         EXPECT_EQ(p.calibration_presets[0].name, "");
         EXPECT_EQ(log.count(oxel::ERROR, "calibration_presets_size == iter"), 1);
         EXPECT_EQ(log.count(oxel::WARNING), 0);
       }},
  };
  for (const reader_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the project, so it is destroyed after it: the project still lives in its
    // temporary working folder until its own destructor has finished.
    project_folder folder;
    Varelo::data project;
    project.set_local_station("SRV");
    // These old values differ from those in the base text, so a check can tell a value that was
    // read from one that was left alone.
    project.set_io_master("before");
    project.set_morvane_master("before");
    project.get_section("show_interface").set_text("\n<kept/>\n");
    const std::string text = c.make_text(base);
    // Capturing starts after the setup, so the counts and the printed text belong to this one
    // load.
    oxel::test::log_capture log;
    oxel::test::cout_capture console;
    std::istringstream in(text);
    const bool whole = project.load(in);
    const std::string printed = console.text();
    EXPECT_EQ(whole, c.whole);
    c.check(project, text, folder, log, printed);
  }
}

TEST(project_data, one_line_values_cannot_break_the_text) {
  Varelo::data project;
  // The name is also the station's key. The line break becomes a blank, so the lookups below use
  // "S R".
  project.set_local_station("S\nR");
  project.set_morvane_master("line1\nline2");
  project.set_io_master("a\r\nb");
  project.find_varelo_data("S R")->add_output().name = "out\nname";
  project.find_varelo_data("S R")->ip_id = "ip\nid";
  Varelo::data back;
  ASSERT_TRUE(load_text(back, saved(project)));
  EXPECT_EQ(back.get_morvane_master(), "line1 line2");
  // Each line break character becomes its own blank, so CR LF leaves two.
  EXPECT_EQ(back.get_io_master(), "a  b");
  // Stops the test here if the station is missing, since the lines below use the pointer.
  ASSERT_NE(back.find_varelo_data("S R"), nullptr);
  // Set directly, past the setters: written escaped, read back whole.
  EXPECT_EQ(back.find_varelo_data("S R")->get_output(0)->name, "out\nname");
  EXPECT_EQ(back.find_varelo_data("S R")->ip_id, "ip\nid");
}

TEST(project_data, reading_one_station_leaves_the_others) {
  Varelo::data source;
  source.add_station("B").add_output();
  source.find_varelo_data("B")->add_output();
  source.find_varelo_data("B")->canvas_width = 640;
  std::ostringstream map_text;
  // Writes the station map alone, without token or data block, as read_varelo_data_map expects the
  // caller to handle what surrounds it.
  source.write_varelo_data_map(map_text);

  Varelo::data target;
  target.add_station("A").canvas_width = 111;
  varelo_data& b = target.add_station("B");
  // Five outputs against two in the text: the count of 2 below shows that reading replaces the
  // list and neither appends nor merges.
  for (int i = 0; i < 5; ++i) b.add_output();
  b.canvas_height = 77;
  std::istringstream in(map_text.str());
  std::string first;
  in >> first;  // the size tag and its count are the project reader's
  in >> first >> first >> first;
  // The four reads take the size tag, the count 1, the closing size tag and the opening list tag.
  // The function is thus entered with the list tag in first and the stream right behind it, and
  // the last argument is the announced count.
  ASSERT_TRUE(target.read_varelo_data_map(first, in, 1));
  // A is not in the text, so it keeps its width; reading the map does not clear it first.
  EXPECT_EQ(target.find_varelo_data("A")->canvas_width, 111);
  EXPECT_EQ(target.find_varelo_data("B")->get_output_count(), 2);
  EXPECT_EQ(target.find_varelo_data("B")->canvas_width, 640);
  EXPECT_EQ(target.find_varelo_data("B")->canvas_height, 1024) << "the text holds the height too";

  std::istringstream other("<something>\n");
  // A first tag that does not open the station list is refused with false.
  EXPECT_FALSE(target.read_varelo_data_map("<something>", other, 0));
}

TEST(project_data, station_operations) {
  Varelo::data project;
  project.set_local_station("B");
  project.add_station("A");
  project.add_station("C");
  // The keys come out in sorted order, not in the order in which stations were added. The checks
  // on the next selection after a removal depend on this.
  project.update_station_keys();
  EXPECT_EQ(project.get_station_keys(), (std::vector<std::string>{"A", "B", "C"}));

  project.remove_station("B");  // the local station stays
  EXPECT_NE(project.find_varelo_data("B"), nullptr);
  // An unknown key is ignored, and the map still has its three stations.
  project.remove_station("nothing");
  EXPECT_EQ(project.get_varelo_data_list().size(), 3u);

  project.set_selected_varelo("A");
  project.remove_station("A");
  EXPECT_EQ(project.get_selected_varelo(), "B") << "the selection moves to the next key";
  EXPECT_EQ(project.get_station_keys(), (std::vector<std::string>{"B", "C"}));

  project.set_selected_varelo("C");
  project.remove_station("C");
  EXPECT_EQ(project.get_selected_varelo(), "C") << "no key follows: the selection names the removed station";
  EXPECT_EQ(project.get_selected_varelo_data(), nullptr);

  project.add_station("D");
  // With false the width goes to the selected station alone. The selection still names the removed
  // C, so nothing changes, and the local station is not used in its place.
  project.set_canvas_width(1000, false);  // the selected key names no station
  EXPECT_EQ(project.find_varelo_data("B")->canvas_width, 1280);
  project.set_selected_varelo("D");
  project.set_canvas_width(1000, false);
  EXPECT_EQ(project.find_varelo_data("D")->canvas_width, 1000);
  EXPECT_EQ(project.find_varelo_data("B")->canvas_width, 1280);
  // With true the size goes to the local station and to the others, whichever one is selected.
  project.set_canvas_width(1920, true);
  project.set_canvas_height(1200, true);
  EXPECT_EQ(project.find_varelo_data("B")->canvas_width, 1920);
  EXPECT_EQ(project.find_varelo_data("D")->canvas_height, 1200);

  ui_options options;
  options.projector_resolution_x = 1280;
  project.set_selected_ui_options(options);
  EXPECT_EQ(project.find_varelo_data("D")->ui.projector_resolution_x, 1280);
  project.set_local_ui_options(options);
  EXPECT_EQ(project.find_varelo_data("B")->ui.projector_resolution_x, 1280);

  // Drops all stations but the local one, so D disappears although it is selected.
  project.reset_stations();
  EXPECT_EQ(project.get_station_keys(), (std::vector<std::string>{"B"}));

  Varelo::data without_local;
  // Asking for the local station when none was set trips an assertion. This object must exist
  // before that call, so that the assertion counts as expected and the null result can be checked.
  oxel::test::expect_assertions expected;
  oxel::test::log_capture log;
  EXPECT_EQ(without_local.get_local_varelo_data(), nullptr);
  EXPECT_EQ(log.count(oxel::ERROR, "local_varelo_data != 0"), 1);
}

}  // namespace

TEST(project_data, show_import_names_the_line_of_the_show_section_it_took) {
  // An import from a stream needs neither token nor data block: it searches the lines for the
  // sections it takes. line counts from 1, and 0 means that no show section was found.
  struct import_case {
    const char* name;
    std::string text;
    std::string show;  // the show section's text afterwards
    int line;
  };
  const import_case cases[] = {
      {"the_last_of_two", "first\n<data_cc_interface> a </data_cc_interface>\n\n<show_interface>\n x \n</show_interface>\n"
                          "<show_interface> y </show_interface>\n",
       " y ", 7},
      {"crlf_lines", "\r\n\r\n<show_interface>\r\n z\r\n</show_interface>\r\n", "\n z\n", 3},
      {"none", "<data_cc_interface> b </data_cc_interface>\n", "\n\n", 0},
  };
  for (const import_case& c : cases) {
    SCOPED_TRACE(c.name);
    Varelo::data project;
    project.set_local_station("SRV");
    std::istringstream in(c.text);
    project.import_show_data(in);
    EXPECT_EQ(project.get_section("show_interface").get_text(), c.show);
    EXPECT_EQ(project.imported_show_line(), c.line);
  }
}

TEST(project_data, show_import_takes_only_the_show_cues_and_colour_corrections) {
  oxel::test::temp_folder folder;
  // Joins five parts with bars: show, cues, colour corrections, scene labels and current
  // calibration preset. Cues and preset come from the shared singletons, so they tell what the
  // process holds and not what p holds.
  const auto texts = [](Varelo::data& p) {
    return p.get_section("show_interface").get_text() + "|" + cue_names() + "|" +
           p.get_section("data_cc_interface").get_text() + "|" + scene_labels(p) + "|" +
           oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()
               ->get_current_preset()
               .name;
  };
  // Marks all five parts with one name, so the joined text shows where each came from. Reading
  // cues replaces the shared list: after filling with "A", no "B" cue is left from an earlier
  // import.
  const auto fill = [](Varelo::data& p, const std::string& who) {
    p.get_section("show_interface").set_text("\n<show_interface>\n" + who + " show\n</show_interface>\n");
    std::istringstream cues(cue_element(who));
    oxel::singleton<oxel::cue_interface>::get_instance()->read(cues);
    p.get_section("data_cc_interface").set_text("\n<cc> " + who + " </cc>\n");
    p.get_scene_graph().add_primitive(who + ".obj", nullptr);
    oxel::calibration::slac_preset state;
    state.name = who;
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->set_presets({state}, 0);
  };
  Varelo::data b;
  b.set_local_station("B-SRV");
  fill(b, "B");
  // Must be saved before fill runs for another project, as that overwrites the cues and the
  // calibration state that b's text should hold.
  const std::string b_text = saved(b);
  const std::string b_path = folder.file("b.vrx");
  // The temporary stream closes at the end of the statement, so the file is complete before an
  // import opens it.
  std::ofstream(b_path) << b_text;
  const std::string no_show_path = folder.file("no_show.vrx");
  {
    // Cuts from the line break before the outer opening tag to behind the outer closing tag. The
    // 36 is the length of the two closing tags with their line ends, 18 characters each.
    const auto from = b_text.find("\n<show_interface>");
    const auto to = b_text.find("</show_interface>\n</show_interface>\n");
    ASSERT_NE(to, std::string::npos);
    std::ofstream(no_show_path) << b_text.substr(0, from) << b_text.substr(to + 36);
  }

  struct import_case {
    const char* name;
    std::string path;
    std::string expected;  // the five section texts afterwards
    std::string error_output;
  };
  const std::string a_texts = "\n<show_interface>\nA show\n</show_interface>\n|A |"
                              "\n<cc> A </cc>\n|A.obj|A";
  // After a full import, show, cues and colour corrections read B, while scene and calibration
  // stay A. Without a show section in the file, the show stays A and the other two are still
  // taken.
  const import_case cases[] = {
      {"whole_file", b_path,
       "\n<show_interface>\nB show\n</show_interface>\n|B |\n<cc> B </cc>\n|"
       "A.obj|A",
       ""},
      {"no_show_section", no_show_path,
       "\n<show_interface>\nA show\n</show_interface>\n|B |\n<cc> B </cc>\n|"
       "A.obj|A",
       ""},
      {"cancelled_dialog", "", a_texts, ""},
      {"missing_file", folder.file("gone.vrx"), a_texts, "error: \nunable to find file : " + folder.file("gone.vrx") + "\n"},
  };
  for (const import_case& c : cases) {
    SCOPED_TRACE(c.name);
    Varelo::data a;
    a.set_local_station("SRV");
    a.add_station("OTHER");
    a.set_selected_varelo("OTHER");
    // Resets the shared cues and calibration state for each case, since an earlier import may have
    // left B's cues there.
    fill(a, "A");
    std::ostringstream errors;
    // Sends std::cerr to a local stream to compare the message. It is switched back before errors
    // goes out of scope, or later output would reach a destroyed buffer.
    std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
    a.import_show_data(c.path);
    std::cerr.rdbuf(previous);
    EXPECT_EQ(texts(a), c.expected);
    EXPECT_EQ(errors.str(), c.error_output);
    // The stations and the selection are not imported either: B-SRV from the file does not appear
    // in the map.
    EXPECT_EQ(a.varelo_data_map.size(), 2u);
    EXPECT_NE(a.find_varelo_data("OTHER"), nullptr);
    EXPECT_EQ(a.get_selected_varelo(), "OTHER");
  }
}
