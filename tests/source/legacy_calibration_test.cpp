#include "header/legacy_calibration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "header/varelo_project_data.h"
#include "oxel/log_level.h"
#include "oxel/sg/projector.h"
#include "tests/source/section_damage.h"
#include "tests/support/cout_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string token = "F2939F2F-B7F6-4AAF-B9D1-DAC84C6A6696";

// ---- Older project texts, built from small pieces ----

// A calibration block with `active` of its `points` correspondences active.
std::string calibration(int points, int active, int mode = 0) {
  std::string bits;
  std::string points_list;
  std::string pixels_list;
  for (int i = 0; i < points; ++i) {
    bits += i < active ? "1 " : "0 ";
    points_list += std::to_string(i) + " 0 1 ";
    pixels_list += std::to_string(10 * i) + " 20 1 ";
  }
  return "<calibration_3d_interface>\n<points_3d_size> " + std::to_string(points) +
         " </points_3d_size>\n<current_point> 0 </current_point>\n<calibration_mode> " + std::to_string(mode) +
         " </calibration_mode>\n<points_3d_list>\n" + points_list + "\n</points_3d_list>\n<pixels_list>\n" +
         pixels_list + "\n</pixels_list>\n<is_active_list>\n" + bits +
         "\n</is_active_list>\n<version> 2 </version>\n</calibration_3d_interface>\n";
}

std::string map_entry(const std::string& key, const std::string& calib) {
  return "<multi_calibration_data_map_list_iter>\n<key> " + key +
         " </key>\n<multi_calibration_data>\n<calibration_data>\n<calib_interface>\n" + calib +
         "</calib_interface>\n</calibration_data>\n</multi_calibration_data>\n"
         "</multi_calibration_data_map_list_iter>\n";
}

// One calibration set; `entries` are map_entry texts.
std::string calibration_set(const std::string& name, int id, const std::vector<std::string>& entries) {
  std::string list;
  for (const std::string& e : entries) list += e;
  return "<multi_calibration_data>\n<multi_calibration_data_name>\n" + name + "\n</multi_calibration_data_name>\n" +
         "<multi_calibration_data_id> " + std::to_string(id) + " </multi_calibration_data_id>\n" +
         "<multi_calibration_data_map_size> " + std::to_string(entries.size()) +
         " </multi_calibration_data_map_size>\n<multi_calibration_data_map_list>\n" + list +
         "</multi_calibration_data_map_list>\n<current_calibration_data_id> 0 </current_calibration_data_id>\n"
         "<multi_calibration_data_mode_flat> 0 </multi_calibration_data_mode_flat>\n"
         "<multi_calibration_data_video_render_bb> 4 0 0 0 1 1 1 1 0 </multi_calibration_data_video_render_bb>\n"
         "<mcd_view_rotation> 0 </mcd_view_rotation>\n<mcd_view_flip> 0 </mcd_view_flip>\n"
         "</multi_calibration_data>\n";
}

// One older projector entry; `extra` goes into the block (a <linked_output>, say).
std::string projector_entry(const std::string& name, int id, const std::vector<std::string>& sets,
                            const std::string& extra = "") {
  std::string list;
  for (const std::string& s : sets) list += "<projector_preset_list_iter>\n" + s + "</projector_preset_list_iter>\n";
  return "<projector_data_list_iter>\n<projector_data>\n<name>\n" + name + "\n</name>\n<id> " + std::to_string(id) +
         " </id>\n" + extra + "<projector_preset_list>\n" + list + "</projector_preset_list>\n</projector_data>\n" +
         "</projector_data_list_iter>\n";
}

// A station map entry of the older form; `projectors` are projector_entry texts.
std::string station(const std::string& key, const std::string& projectors, const std::string& after = "") {
  return "<varelo_data_map_list_iter>\n<key>\n" + key + "\n</key>\n<varelo_data>\n<varelo_data>\n" +
         "<ip_id>\n" + key + "\n</ip_id>\n<controller> 1 </controller>\n" +
         (projectors.empty() ? std::string() : "<projector_data_list>\n" + projectors + "</projector_data_list>\n") +
         after + "</varelo_data>\n</varelo_data>\n</varelo_data_map_list_iter>\n";
}

struct choice {
  std::string station;
  int projector_id;
  int set_id;
};

std::string older_preset(const std::string& name, int id, const std::vector<choice>& choices) {
  std::string list;
  for (const choice& c : choices) {
    list += "<calibration_preset_list_iter>\n<calibration_preset_data>\n<calibration_preset_data_name>\n\n"
            "</calibration_preset_data_name>\n<calibration_preset_data_varelo_id>\n" +
            c.station + "\n</calibration_preset_data_varelo_id>\n<calibration_preset_data_projector_id> " +
            std::to_string(c.projector_id) + " </calibration_preset_data_projector_id>\n" +
            "<calibration_preset_data_preset_id> " + std::to_string(c.set_id) +
            " </calibration_preset_data_preset_id>\n<calibration_preset_data_cc_data>\n<color_correction_data>\n"
            "<proj_gamma> 2.0 </proj_gamma>\n</color_correction_data>\n</calibration_preset_data_cc_data>\n"
            "<calibration_preset_data_selected> 1 </calibration_preset_data_selected>\n"
            "</calibration_preset_data>\n</calibration_preset_list_iter>\n";
  }
  return "<calibration_presets_list_iter>\n<calibration_preset>\n<calibration_preset_name>\n" + name +
         "\n</calibration_preset_name>\n<calibration_preset_id> " + std::to_string(id) +
         " </calibration_preset_id>\n<calibration_preset_list_size> " + std::to_string(choices.size()) +
         " </calibration_preset_list_size>\n<calibration_preset_list>\n" + list +
         "</calibration_preset_list>\n</calibration_preset>\n</calibration_presets_list_iter>\n";
}

std::string presets_section(const std::vector<std::string>& presets) {
  std::string list;
  for (const std::string& p : presets) list += p;
  return "<calibration_presets_size> " + std::to_string(presets.size()) + " </calibration_presets_size>\n" +
         "<calibration_presets_list>\n" + list + "</calibration_presets_list>\n";
}

// A whole project text: the station map, then `middle`, a scene section when
// asked, and a few values after them.
std::string project(const std::vector<std::string>& stations, const std::string& middle, bool scene_section = true) {
  std::string map;
  for (const std::string& s : stations) map += s;
  return token + "\n<data>\n<varelo_data_map_size> " + std::to_string(stations.size()) +
         " </varelo_data_map_size>\n<varelo_data_map_list>\n" + map + "</varelo_data_map_list>\n" + middle +
         (scene_section ? "<scene_graph>\n<sg>\n</sg>\n</scene_graph>\n" : "") +
         "<morvane_master>\nM-SRV\n</morvane_master>\n<vsync_fps>\n50\n</vsync_fps>\n</data>\n" + token + "\n";
}

const std::string good4 = calibration(4, 4);   // enough points
const std::string few3 = calibration(5, 3);    // not enough: 3 active
const std::string manual = calibration(6, 6, 1);  // hand-set mode: not a point calibration

const std::string front = calibration_set("Front", 7, {map_entry("10", good4), map_entry("11", good4)});

// ---- What a load leaves, as one text ----

std::string describe_views(oxel::sg::projector_animation_key& key) {
  std::string text;
  for (const oxel::sg::view_control& v : key.get_views()) {
    text += " " + std::to_string(v.prim_ref_id) + "{";
    for (const auto& seen : v.get_visibility_list()) text += std::to_string(seen.id) + ",";
    text += "}";
    if (v.get_calib_interface().points_3d.empty()) text += "!nocalib";
  }
  return text;
}

// "outputs: ...; projectors: ...; presets: ..." with the key names standing
// for key ids, so that a case reads as the scene an operator would see.
std::string describe(Varelo::data& project) {
  oxel::sg::scene_graph& scene = project.get_scene_graph();
  std::string text = "outputs:";
  for (varelo_data* s : project.get_varelo_data_list()) {
    for (varelo_output* o : s->get_outputs()) {
      text += " " + s->ip_id + "/" + o->name + "#" + std::to_string(o->id) + "->";
      const oxel::sg::primitive* linked = scene.get_primitive(o->linked_output);
      text += linked != nullptr ? "'" + linked->get_label() + "'" : std::to_string(o->linked_output);
    }
  }
  text += "; projectors:";
  for (oxel::sg::primitive* p : scene.get_projection_primitives()) {
    text += " '" + p->get_label() + "'[";
    auto& keys = p->get_animation_keys();
    for (int i = 0; i < keys.get_key_count(); ++i) {
      auto* key = dynamic_cast<oxel::sg::projector_animation_key*>(keys.get_key(i));
      text += (i > 0 ? " " : "") + keys.get_key(i)->name + ":" + (key ? describe_views(*key) : "?");
    }
    text += "]";
  }
  text += "; presets:";
  auto& presets = scene.get_scene_presets();
  for (int i = 0; i < presets.get_scene_preset_count(); ++i) {
    oxel::sg::scene_state_key* preset = presets.get_scene_preset(i);
    text += " '" + preset->name + "'{";
    for (const auto& entry : preset->get_entries()) {
      oxel::sg::primitive* p = scene.get_primitive(entry.sg_id);
      oxel::sg::primitive_animation_key* key =
          p != nullptr ? p->get_animation_keys().find_key(entry.primitive_animation_key_id) : nullptr;
      text += (p ? p->get_label() : "?") + "=" + (key ? key->name : "?") + ",";
    }
    text += "}";
  }
  return text;
}

bool load_text(Varelo::data& data, const std::string& text) {
  oxel::test::cout_capture quiet;
  std::istringstream in(text);
  return data.load(in);
}

struct conversion_case {
  const char* name;
  std::string text;
  std::string expected;
  bool converted;
};

class older_calibration_load : public testing::TestWithParam<conversion_case> {};

TEST_P(older_calibration_load, converts_into_outputs_projectors_and_presets) {
  const conversion_case& c = GetParam();
  Varelo::data data;
  data.set_local_station("SRV");
  oxel::test::log_capture log;
  EXPECT_TRUE(load_text(data, c.text));
  EXPECT_EQ(describe(data), c.expected);
  EXPECT_EQ(data.has_converted_older_calibration(), c.converted);
  EXPECT_EQ(log.count(oxel::ERROR), 0) << (log.texts(oxel::ERROR).empty() ? "" : log.texts(oxel::ERROR)[0]);
  // The values after the older sections are read.
  EXPECT_EQ(data.get_morvane_master(), "M-SRV");
  EXPECT_EQ(data.vsync_fps, 50.0);
}

const conversion_case conversion_cases[] = {
    {"one_projector_one_set",
     project({station("SRV", projector_entry("P1", 2, {front}))}, ""),
     "outputs: SRV/P1#2->'P1'; projectors: 'P1'[Front: 10{10,} 11{11,}]; presets: 'Scene Preset 0'{P1=Front,}", true},
    {"linked_output_makes_no_projector",
     project({station("SRV", projector_entry("P1", 2, {front}, "<linked_output> 5 </linked_output>\n"))}, ""),
     "outputs: SRV/P1#2->5; projectors:; presets: 'Scene Preset 0'{}", false},
    // The preset names set 7 of projector 2: its key, not the last one made,
    // also when a set without calibrations stands before it.
    {"older_preset_selects_its_set",
     project({station("SRV", projector_entry("P1", 2,
                                             {calibration_set("Empty", 3, {}), front,
                                              calibration_set("Back", 8, {map_entry("12", good4)})}))},
             presets_section({older_preset("Show A", 0, {{"SRV", 2, 7}}), older_preset("Show B", 1, {{"SRV", 2, 8}}),
                              older_preset("Other", 2, {{"SRV", 9, 7}, {"NONE", 2, 7}, {"SRV", 2, 99}})})),
     "outputs: SRV/P1#2->'P1'; projectors: 'P1'[Front: 10{10,} 11{11,} Back: 12{12,}]; "
     "presets: 'Show A'{P1=Front,} 'Show B'{P1=Back,} 'Other'{P1=Back,}",
     true},
    // Presets before the station map and no scene section: still one projector.
    {"presets_first_without_scene_section",
     token + "\n<data>\n" + presets_section({older_preset("Show A", 0, {{"SRV", 2, 7}})}) +
         project({station("SRV", projector_entry("P1", 2, {front}))}, "", false).substr(token.size() + 8),
     "outputs: SRV/P1#2->'P1'; projectors: 'P1'[Front: 10{10,} 11{11,}]; presets: 'Show A'{P1=Front,}", true},
    // Calibrations without enough points list their object in the view made
    // before them, or in none.
    {"calibrations_without_enough_points",
     project({station("SRV", projector_entry("P1", 2,
                                             {calibration_set("S", 4,
                                                              {map_entry("3", few3), map_entry("10", good4),
                                                               map_entry("11", few3), map_entry("12", manual)})}))},
             ""),
     "outputs: SRV/P1#2->'P1'; projectors: 'P1'[S: 10{10,11,12,}]; presets: 'Scene Preset 0'{P1=S,}", true},
    // A key of -1 is dropped; a key met twice keeps the later calibration.
    {"map_keys_negative_and_repeated",
     project({station("SRV", projector_entry("P1", 2,
                                             {calibration_set("S", 4,
                                                              {map_entry("-1", good4), map_entry("10", few3),
                                                               map_entry("10", good4), map_entry("x", good4)})}))},
             ""),
     "outputs: SRV/P1#2->'P1'; projectors: 'P1'[S: 10{10,}]; presets: 'Scene Preset 0'{P1=S,}", true},
    // Two stations, each with its projector; an unnamed entry takes its label.
    {"two_stations",
     project({station("A-SRV", projector_entry("no_name", 0, {front})),
              station("B-SRV", projector_entry("Left", 0, {front}) + projector_entry("Right", 1, {front}))},
             presets_section({older_preset("All", 0, {{"B-SRV", 1, 7}, {"A-SRV", 0, 7}})})),
     "outputs: A-SRV/#0->'A-SRV 01' B-SRV/Left#0->'Left' B-SRV/Right#1->'Right'; "
     "projectors: 'A-SRV 01'[Front: 10{10,} 11{11,}] 'Left'[Front: 10{10,} 11{11,}] 'Right'[Front: 10{10,} 11{11,}]; "
     "presets: 'All'{A-SRV 01=Front,Left=Front,Right=Front,}",
     true},
    {"current_file_changes_no_scene",
     project({"<varelo_data_map_list_iter>\n<key>\nSRV\n</key>\n<varelo_data>\n<varelo_data>\n<outputs>\n"
              "<output_iter>\n<varelo_output>\n<name>\nO1\n</name>\n<id>\n4\n</id>\n<linked_output>\n9\n"
              "</linked_output>\n</varelo_output>\n</output_iter>\n</outputs>\n</varelo_data>\n</varelo_data>\n"
              "</varelo_data_map_list_iter>\n"},
             ""),
     "outputs: SRV/O1#4->9; projectors:; presets: 'Scene Preset 0'{}", false},
};

INSTANTIATE_TEST_SUITE_P(cases, older_calibration_load, testing::ValuesIn(conversion_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Broken or cut older records ----

struct broken_case {
  const char* name;
  std::string text;
  const char* error;        // part of the entry that names the fault
  std::string outputs;      // the stations' outputs afterwards
  int level = oxel::ERROR;  // of that entry: a record's closing-tag fault is a warning
};

class older_calibration_broken : public testing::TestWithParam<broken_case> {};

TEST_P(older_calibration_broken, logs_and_keeps_the_rest_of_the_project) {
  const broken_case& c = GetParam();
  Varelo::data data;
  data.set_local_station("SRV");
  oxel::test::log_capture log;
  load_text(data, c.text);
  EXPECT_GE(log.count(c.level, c.error), 1);
  const std::string all = describe(data);
  EXPECT_EQ(all.substr(0, all.find(';')), c.outputs);
  // Whatever followed the broken record is read.
  EXPECT_EQ(data.get_morvane_master(), "M-SRV");
  EXPECT_EQ(data.vsync_fps, 50.0);
  ASSERT_NE(data.find_varelo_data("Z-SRV"), nullptr);
  EXPECT_EQ(data.find_varelo_data("Z-SRV")->canvas_width, 640);
}

const std::string z_station = station("Z-SRV", "", "<canvas_width>\n640\n</canvas_width>\n");
const std::string cut_presets = "<calibration_presets_size> 1 </calibration_presets_size>\n<calibration_presets_list>\n" +
                                older_preset("Show A", 0, {{"SRV", 2, 7}}).substr(0, 120);

const broken_case broken_cases[] = {
    {"presets_list_without_closing_tag",
     project({station("SRV", projector_entry("P1", 2, {front})), z_station}, cut_presets),
     "<calibration_presets_list> have no closing tag", "outputs: SRV/P1#2->'P1'"},
    {"presets_list_with_bad_number",
     project({station("SRV", projector_entry("P1", 2, {front})), z_station},
             "<calibration_presets_size> 1 </calibration_presets_size>\n<calibration_presets_list>\n"
             "<calibration_presets_list_iter>\n<calibration_preset>\n<calibration_preset_id> x </calibration_preset_id>\n"
             "</calibration_preset>\n</calibration_presets_list_iter>\n</calibration_presets_list>\n"),
     "calibration_preset", "outputs: SRV/P1#2->'P1'"},
    // The second entry is broken: the first stays converted, the rest of the
    // station record and the next station are read.
    {"projector_entry_without_block",
     project({station("SRV", projector_entry("P1", 2, {front}) + "<projector_data_list_iter>\n<junk>\n",
                      "<canvas_height>\n480\n</canvas_height>\n"),
              z_station},
             ""),
     "holds no <projector_data>", "outputs: SRV/P1#2->'P1'"},
    // A set cut in its calibration map: the entry's closing tags are missing
    // inside the station record, whose end bounds the damage.
    {"set_cut_in_its_map",
     project({station("SRV", projector_entry("P1", 2, {front.substr(0, front.find("<key> 11"))})), z_station}, ""),
     "expected", "outputs: SRV/P1#2->'P1'"},
    {"calibration_block_cut",
     project({station("SRV", projector_entry("P1", 2,
                                             {calibration_set("S", 4, {map_entry("10", good4.substr(0, 60))})})),
              z_station},
             ""),
     "calibration record <calibration_3d_interface>", "outputs: SRV/P1#2->'P1'", oxel::WARNING},
};

INSTANTIATE_TEST_SUITE_P(cases, older_calibration_broken, testing::ValuesIn(broken_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An older project with both the older projector records and a scene
// section keeps the scene's projectors and the converted ones, with distinct ids.
TEST(older_calibration_load, a_scene_section_read_after_the_older_projectors_keeps_both) {
  std::string scene_text;
  {
    oxel::sg::scene_graph made;
    made.add_primitive("Projector", nullptr)->set_label("Stage");
    made.get_scene_presets().get_scene_preset(0)->name = "Saved";
    std::ostringstream out;
    made.write_xml(out);
    scene_text = "<scene_graph>\n" + out.str() + "</scene_graph>\n";
  }
  const std::string text =
      project({station("SRV", projector_entry("P1", 2, {front}))},
              presets_section({older_preset("Show A", 0, {{"SRV", 2, 7}})}) + scene_text, false);
  Varelo::data data;
  data.set_local_station("SRV");
  oxel::test::log_capture log;
  ASSERT_TRUE(load_text(data, text));
  EXPECT_EQ(log.count(oxel::ERROR), 0);
  oxel::sg::scene_graph& scene = data.get_scene_graph();
  const std::vector<oxel::sg::primitive*> devices = scene.get_projection_primitives();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]->get_label(), "Stage");
  EXPECT_EQ(devices[1]->get_label(), "P1");
  EXPECT_NE(devices[0]->get_id(), devices[1]->get_id());
  EXPECT_EQ(data.find_varelo_data("SRV")->get_output(0)->linked_output, devices[1]->get_id());
  oxel::sg::sg_animation_key_interface& presets = scene.get_scene_presets();
  ASSERT_EQ(presets.get_scene_preset_count(), 2) << "the scene's presets, then the converted ones";
  EXPECT_EQ(presets.get_scene_preset(0)->name, "Saved");
  EXPECT_EQ(presets.get_scene_preset(1)->name, "Show A");
  const oxel::sg::scene_animation_key_data* entry = presets.get_scene_preset(1)->find_entry(devices[1]->get_id());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(devices[1]->get_animation_keys().find_key(entry->primitive_animation_key_id)->name, "Front");

  // Saved and read again, both stay.
  std::ostringstream saved;
  {
    oxel::test::cout_capture quiet;
    data.save(saved);
  }
  Varelo::data again;
  again.set_local_station("SRV");
  ASSERT_TRUE(load_text(again, saved.str()));
  EXPECT_EQ(again.get_scene_graph().get_projection_primitives().size(), 2u);
}

// A station whose older projector entry is read only on the first pass keeps
// the output made then; the next output it makes takes a free id.
TEST(older_calibration_load, next_output_id_stays_free_when_the_second_reading_stops_early) {
  const std::string text =
      "\n<data>\n<varelo_data_map_list>\n<varelo_data_map_list_iter>\n<key>\nS\n<\n<varelo_data>\n<varelo_data>\n<\n"
      "<projector_data_list>\n<projector_data_list_iter>\n<projector_data>\n<\n<projector_preset_list>\n"
      "<projector_preset_list_iter>\n<multi_calibration_data>\n</varelo_data>\n/v\n" +
      std::string(1, '\0') +
      "\n</varelo_data_map_list>\n<varelo_data_map_list>\n</varelo_data_map_list>\n\n</data>\n"
      "F2939F2F-B7F6-4AAF-B9D1-DAC84C6A6696\n";
  Varelo::data data;
  data.set_local_station("SRV");
  oxel::test::log_capture log;
  load_text(data, text);
  varelo_data* station = data.find_varelo_data("S");
  ASSERT_NE(station, nullptr);
  ASSERT_FALSE(station->outputs.empty());
  std::set<int> ids;
  for (const auto& output : station->outputs) {
    EXPECT_LT(output.id, station->next_generate_projector_id);
    ids.insert(output.id);
  }
  EXPECT_EQ(ids.count(station->add_output().id), 0u);
}

// ---- Single records ----

TEST(older_calibration_records, colour_correction_gammas) {
  struct gamma_case {
    const char* text;
    double proj_gamma;
    double alpha_gamma;
  };
  const gamma_case cases[] = {
      {"<proj_gamma> 2.0 </proj_gamma>", 0.5, 2.2},
      {"<proj_gamma_new> 2.0 </proj_gamma_new>", 2.0, 2.2},
      {"<proj_gamma> 0 </proj_gamma>", 1.0, 2.2},
      {"<proj_gamma> -3 </proj_gamma>", 1.0, 2.2},
      {"<gamma> 4 </gamma>", 1.0, 0.25},
      {"<alpha_gamma> 2 </gamma>", 1.0, 0.5},
      {"<alpha_gamma_new> 1.8 </alpha_gamma_new>", 1.0, 1.8},
  };
  for (const gamma_case& c : cases) {
    oxel::test::log_capture log;
    color_correction_data cc;
    std::istringstream in(std::string("<color_correction_data> ") + c.text + " </color_correction_data> next");
    EXPECT_TRUE(cc.read(in)) << c.text;
    EXPECT_DOUBLE_EQ(cc.proj_gamma, c.proj_gamma) << c.text;
    EXPECT_DOUBLE_EQ(cc.alpha_gamma, c.alpha_gamma) << c.text;
    EXPECT_EQ(cc.black_level_gamma, 2.2);
    EXPECT_EQ(log.count(oxel::ERROR), 0) << c.text;
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "next") << c.text;
  }
}

TEST(older_calibration_records, other_opening_tag_leaves_the_stream) {
  std::istringstream in("<calibration_preset> x");
  multi_calibration_data set;
  EXPECT_FALSE(set.read(in));
  color_correction_data cc;
  EXPECT_FALSE(cc.read(in));
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<calibration_preset>");
}

TEST(older_calibration_records, preset_list_sizes) {
  // Announced 3, holds 2 iterations: both read, a third default entry, and the
  // mismatch logged; a huge announced size is cut instead of exhausting memory.
  oxel::test::log_capture log;
  std::istringstream in(
      "<calibration_preset> <calibration_preset_list_size> 3 </calibration_preset_list_size> <calibration_preset_list> "
      "<calibration_preset_list_iter> <calibration_preset_data> <calibration_preset_data_id> 5 "
      "</calibration_preset_data_id> </calibration_preset_data> </calibration_preset_list_iter> "
      "<calibration_preset_list_iter> <calibration_preset_data> <calibration_preset_data_projector_id> 6 "
      "</calibration_preset_data_projector_id> </calibration_preset_data> </calibration_preset_list_iter> "
      "</calibration_preset_list> </calibration_preset>");
  calibration_preset preset;
  ASSERT_TRUE(preset.read(in));
  ASSERT_EQ(preset.preset_list.size(), 3u);
  EXPECT_EQ(preset.preset_list[0].id, 5);
  EXPECT_EQ(preset.preset_list[1].projector_id, 6);
  EXPECT_EQ(preset.preset_list[2].projector_id, -1);
  EXPECT_EQ(log.count(oxel::ERROR, "preset_list_size == iter"), 1);

  std::istringstream huge(
      "<calibration_preset> <calibration_preset_list_size> 2000000000 </calibration_preset_list_size> "
      "<calibration_preset_list> </calibration_preset_list> </calibration_preset>");
  calibration_preset big;
  ASSERT_TRUE(big.read(huge));
  EXPECT_LE(big.preset_list.size(), 512u);
  EXPECT_EQ(log.count(oxel::ERROR, "only the first 512"), 1);
}

TEST(older_calibration_records, render_quad_with_wrong_count_is_passed_over) {
  oxel::test::log_capture log;
  std::istringstream in(
      "<multi_calibration_data> <multi_calibration_data_video_render_bb> 3 0 0 1 1 2 2 "
      "</multi_calibration_data_video_render_bb> <mcd_view_flip> 1 </mcd_view_flip> </multi_calibration_data>");
  multi_calibration_data set;
  ASSERT_TRUE(set.read(in));
  EXPECT_EQ(set.view_flip, 1);
  EXPECT_EQ(set.video_render_bb.get_vertex(2)[0], 1.0);  // the unit square stays
  EXPECT_EQ(log.count(oxel::ERROR, "corner count 3"), 1);
}

// ---- The backup before the first save over a converted file ----

TEST(older_calibration_backup, copied_once_before_saving_over_a_converted_file) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("show.vrx");
  const std::string older = project({station("SRV", projector_entry("P1", 2, {front}))}, "");
  { std::ofstream(path, std::ios::binary) << older; }

  Varelo::data current;
  current.set_local_station("SRV");
  ASSERT_TRUE(load_text(current, project({station("SRV", "")}, "")));
  EXPECT_TRUE(Varelo::keep_legacy_backup(current, path));
  EXPECT_FALSE(std::filesystem::exists(path + ".legacy_backup"));

  Varelo::data converted;
  converted.set_local_station("SRV");
  ASSERT_TRUE(load_text(converted, older));
  oxel::test::log_capture log;
  EXPECT_TRUE(Varelo::keep_legacy_backup(converted, path));
  EXPECT_EQ(log.count(oxel::WARNING, ".legacy_backup"), 1);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << "saved over"; }
  EXPECT_TRUE(Varelo::keep_legacy_backup(converted, path));  // the first copy stays
  std::ifstream backup(path + ".legacy_backup", std::ios::binary);
  std::ostringstream kept;
  kept << backup.rdbuf();
  EXPECT_EQ(kept.str(), older);
  EXPECT_EQ(log.count(oxel::WARNING, ".legacy_backup"), 1);
}

// ---- Saved again and again ----

std::string saved_text(Varelo::data& project) {
  oxel::test::cout_capture quiet;
  std::ostringstream out;
  project.save(out);
  return out.str();
}

// The scene as an operator would list it: every primitive's id, type and
// label, and the id the next one takes.
std::string scene_primitives(Varelo::data& project) {
  oxel::sg::scene_graph& scene = project.get_scene_graph();
  std::string text;
  for (std::int32_t id = 0; id < scene.get_next_primitive_id(); ++id)
    if (const oxel::sg::primitive* p = scene.get_primitive(id))
      text += std::to_string(id) + ":" + std::to_string(p->type()) + "'" + p->get_label() + "' ";
  return text + "next " + std::to_string(scene.get_next_primitive_id());
}

std::string without(std::string text, const std::string& part) {
  const std::size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part;
  if (at != std::string::npos) text.erase(at, part.size());
  return text;
}

// The project with a scene section of one screen whose first number is a word.
std::string unreadable_scene_section(const std::string& project_text) {
  oxel::sg::scene_graph made;
  made.add_primitive("Object", nullptr)->set_label("Screen");
  std::ostringstream scene;
  made.write_xml(scene);
  const std::string empty_scene = "<scene_graph>\n<sg>\n</sg>\n</scene_graph>\n";
  std::string text = project_text;
  text.replace(text.find(empty_scene), empty_scene.size(), "<scene_graph>\n" + scene.str() + "</scene_graph>\n");
  const oxel::test::section_damage::damage damaged =
      oxel::test::section_damage::damage_section(text, "scene_graph", true);
  EXPECT_TRUE(damaged.ok);
  return damaged.text;
}

std::string older_one() { return project({station("SRV", projector_entry("P1", 2, {front}))}, ""); }

struct round_trip_case {
  const char* name;
  std::string (*text)();  // built in the test: a scene cannot be made before the program starts
  bool station_map_kept;  // the station map's older text goes back as read
};

class older_calibration_saved : public testing::TestWithParam<round_trip_case> {};

// An older project converted once: saved, loaded and saved five times over,
// the scene keeps the same primitives (the one converted projector) and the
// text stays the same; the older station map goes back as read only beside a
// scene written back as read, which the next load converts the same way.
TEST_P(older_calibration_saved, converts_once_and_saves_the_same_scene_five_times) {
  const round_trip_case& c = GetParam();
  Varelo::data first;
  first.set_local_station("SRV");
  oxel::test::log_capture log;
  load_text(first, c.text());
  ASSERT_TRUE(first.has_converted_older_calibration());
  const std::string scene = scene_primitives(first);
  std::string text = oxel::test::section_damage::without_undo_list(saved_text(first));
  EXPECT_EQ(text.find("<projector_preset_list>") != std::string::npos, c.station_map_kept) << text;
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Varelo::data again;
    again.set_local_station("SRV");
    load_text(again, text);
    EXPECT_EQ(scene_primitives(again), scene);
    EXPECT_EQ(again.get_scene_graph().get_projection_primitives().size(), 1u);
    const std::string next = oxel::test::section_damage::without_undo_list(saved_text(again));
    EXPECT_EQ(next, text);
    text = next;
  }
}

const round_trip_case round_trip_cases[] = {
    {"station_map_read_whole", older_one, false},
    {"station_map_without_closing_tag", [] { return without(older_one(), "</varelo_data_map_list>\n"); }, false},
    {"station_map_with_a_bad_value",
     [] {
       return project(
           {station("SRV", projector_entry("P1", 2, {front}), "<canvas_width>\nwide\n</canvas_width>\n")}, "");
     },
     false},
    // The station map ends before the older presets, whose text holds a
    // station entry, and goes back as read beside a scene section kept as
    // read: the second reading stops where the map ended, as the first did,
    // and makes no station of that entry.
    {"station_map_cut_before_a_station_entry_of_the_next_section",
     [] {
       return unreadable_scene_section(
           without(project({station("SRV", projector_entry("P1", 2, {front}))},
                           presets_section({older_preset("Show A", 0, {{"SRV", 2, 7}}) + station("B-SRV", "")})),
                   "</varelo_data_map_list>\n"));
     },
     true},
    // The scene section cannot be read: it goes back as read, without the
    // converted projector, and so does the older station map.
    {"scene_section_kept", [] { return unreadable_scene_section(older_one()); }, true},
};

INSTANTIATE_TEST_SUITE_P(cases, older_calibration_saved, testing::ValuesIn(round_trip_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The scene parts the conversion builds on ----

TEST(scene_stand_ins, key_ids_copies_and_lookups) {
  oxel::sg::projector p("P");
  auto& keys = p.get_animation_keys();
  ASSERT_EQ(keys.get_key_count(), 1);
  EXPECT_EQ(keys.get_key(0)->name, "Preset 1");
  auto* first = dynamic_cast<oxel::sg::projector_animation_key*>(keys.get_key(0));
  ASSERT_NE(first, nullptr);
  first->add_view().prim_ref_id = 4;
  // A new key copies the current one's views; ids fill the first gap.
  EXPECT_EQ(keys.add_key("B"), 2);
  auto* second = dynamic_cast<oxel::sg::projector_animation_key*>(keys.find_key(2));
  ASSERT_NE(second, nullptr);
  // A key starts with its default view; the added one is the second.
  ASSERT_EQ(second->get_views().size(), 2u);
  EXPECT_EQ(second->get_views()[1].prim_ref_id, 4);
  keys.get_key(0)->id = 3;
  EXPECT_EQ(keys.add_key(""), 1);
  EXPECT_EQ(keys.find_key(1)->name, "Preset 1");
  EXPECT_EQ(keys.get_key(3), nullptr);
  EXPECT_EQ(keys.get_key(-1), nullptr);
  keys.clear();
  EXPECT_EQ(keys.get_key_count(), 0);
  EXPECT_EQ(keys.add_key(""), 1);

  oxel::sg::view_control view;
  view.add_visibility_id(3);
  view.add_visibility_id(3);
  view.add_visibility_id(5);
  EXPECT_EQ(view.get_visibility_list().size(), 2u);
}

TEST(scene_stand_ins, primitives_and_presets) {
  oxel::sg::scene_graph scene;
  auto& presets = scene.get_scene_presets();
  ASSERT_EQ(presets.get_scene_preset_count(), 1);
  EXPECT_EQ(presets.get_scene_preset(0)->name, "Scene Preset 0");
  oxel::sg::primitive* a = scene.add_primitive("Projector", nullptr);
  oxel::sg::primitive* b = scene.add_primitive("Projector", nullptr);
  EXPECT_NE(a->get_id(), b->get_id());
  EXPECT_TRUE(a->is_type_of(oxel::sg::projector_type));
  // Every preset lists each primitive once, with its current key.
  ASSERT_EQ(presets.get_scene_preset(0)->get_entries().size(), 2u);
  EXPECT_EQ(presets.get_scene_preset(0)->find_entry(b->get_id())->primitive_animation_key_id, 1);
  presets.get_scene_preset(0)->add_entry(oxel::sg::scene_animation_key_data(a->get_id(), 9, -1));
  EXPECT_EQ(presets.get_scene_preset(0)->find_entry(a->get_id())->primitive_animation_key_id, 1);
  // A copy gets a new id, the record's name and its entries.
  oxel::sg::scene_state_key& copy = presets.add_scene_preset_copy(*presets.get_scene_preset(0));
  EXPECT_EQ(copy.id, 1);
  EXPECT_EQ(copy.name, "Scene Preset 0");
  EXPECT_EQ(copy.get_entries().size(), 2u);
  EXPECT_EQ(presets.cur, 1);
  const int a_id = a->get_id();
  scene.remove_primitive(a_id);
  EXPECT_EQ(scene.get_primitive(a_id), nullptr);
  EXPECT_EQ(presets.get_scene_preset(1)->get_entries().size(), 1u);
  EXPECT_EQ(scene.get_projection_primitives().size(), 1u);
}

}  // namespace
