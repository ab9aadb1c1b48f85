// A damaged record or section costs only itself, and what is kept of it as
// text can never close or open another: a project holding every kind of list
// is damaged in turn (an item's closing tag, an unknown block that never
// closes, a stray closing tag in a section kept as read), loaded, saved,
// loaded and saved again. The two saves are the same, and every item but the
// damaged one is still there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "header/varelo_model.h"
#include "header/varelo_project_data.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/primitive.h"
#include "oxel/show/sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/undo_manager.h"
#include "header/program_folders.h"
#include "tests/source/section_damage.h"
#include "tests/support/cout_capture.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using oxel::varelo_model;
using oxel::show::show_interface;
using oxel::test::section_damage::find_section;
using oxel::test::section_damage::without_undo_list;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The names the project's items carry, with the section that holds them.
struct named_item {
  const char* section;
  const char* name;
};
const named_item items[] = {
    {"show_interface", "layer one"},     {"show_interface", "layer two"},   {"show_interface", "clip one"},
    {"show_interface", "clip two"},      {"show_interface", "stack clip"},  {"show_interface", "region one"},
    {"show_interface", "region two"},    {"show_interface", "ascii"},       {"show_interface", "blur_gauss"},
    {"show_interface", "module one"},    {"show_interface", "module two"},  {"data_cue_interface", "cue one"},
    {"data_cue_interface", "cue two"},   {"scene_graph", "projector one"},  {"scene_graph", "projector two"},
    {"morvane_master", "morvane"},       {"io_master", "io station"},
};

// The project's sections, in the order a save writes them.
const std::vector<std::string> sections = {
    "version",       "data_config_singleton", "varelo_data_map_size", "varelo_data_map_list", "selected_varelo",
    "media_system",  "data_cc_interface",     "show_interface",       "data_cue_interface",   "slac_v2",
    "mappings",      "scene_graph",           "undo_manager",         "morvane_master",       "local_network_id",
    "autocalib_master", "io_master",          "accurate_vsync",       "vsync_fps"};

// The opening tags of the list items, each counted in the saved project.
const char* const item_tags[] = {"<sequence_layer_list_iter>", "<container_list_iter>", "<region_list_iter>",
                                 "<stack_fx_iter_v2>",         "<child_iter>",          "<module_iter>",
                                 "<cue_list_iter>"};

// A project folder whose config folder the model knows, a model and its
// show, and a project with two items in each kind of list.
class kept_text_round_trip : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder.file("config"));
    registry().set_folder(folder_config, folder.file("config") + "/");
    fresh_services();
    auto* effects = oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance();
    if (!effects->is_registered()) effects->register_all("", {}, "");
    oxel::graph::register_graph_module_types();
    model = std::make_unique<varelo_model>();
    show = std::make_unique<show_interface>();
    model->attach_show(show.get());
    fill_project();
    oxel::test::cout_capture quiet;
    ASSERT_TRUE(model->save(folder.file("config/proj")));
    saved = read_file(folder.file("config/proj.vrx"));
  }
  void TearDown() override {
    model->attach_show(nullptr);
    model.reset();
    show.reset();
    fresh_services();
    oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
    registry().unregister_folder(folder_config);
    oxel::timing::set_frame_rate_milli(30000);
  }
  static oxel::system::folder_registry& registry() {
    return *oxel::singleton<oxel::system::folder_registry>::get_instance();
  }
  static void fresh_services() {
    oxel::singleton<oxel::graph::graph_manager>::destroy_instance();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    oxel::singleton<oxel::cue_interface>::destroy_instance();
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::destroy_instance();
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
  }
  void fill_project() {
    oxel::show::sequence* current = show->get_sequence_interface().get_current_sequence();
    current->name = "intro";
    oxel::show::sub_sequence* root = current->sub_sequences.front();
    oxel::show::layer* one = root->add_layer(false);
    one->name = "layer one";
    oxel::show::layer* two = root->add_layer(false);
    two->name = "layer two";
    one->create_container(one->id, oxel::timing::time(0.0), oxel::show::clip_kind_media)->name = "clip one";
    one->create_container(one->id, oxel::timing::time(5e6), oxel::show::clip_kind_media)->name = "clip two";
    auto stack_clip = two->create_container(two->id, oxel::timing::time(0.0), oxel::show::clip_kind_fx_stack);
    stack_clip->name = "stack clip";
    auto& stack = dynamic_cast<oxel::media::fx::stack_fx&>(*stack_clip->state.fxs);
    ASSERT_NE(stack.add_fx("ascii"), nullptr);
    ASSERT_NE(stack.add_fx("blur_gauss"), nullptr);
    root->add_time_region(oxel::show::time_region{"region one", oxel::timing::time(0.0), oxel::timing::time(4e6), -1},
                          true);
    root->add_time_region(oxel::show::time_region{"region two", oxel::timing::time(5e6), oxel::timing::time(2e6), -1},
                          true);
    oxel::graph::graph* graph = oxel::singleton<oxel::graph::graph_manager>::get_instance()->create_graph();
    graph->set_name("pulse");
    for (const char* name : {"module one", "module two"})
      oxel::graph::graph_manager::create_graph_module(*graph, oxel::graph::graph_module::texture_source_type, "")
          ->set_module_name(name);
    auto& cues = *oxel::singleton<oxel::cue_interface>::get_instance();
    cues.add_new_cue();
    cues.add_new_cue();
    cues.cues[0].name = "cue one";
    cues.cues[1].name = "cue two";
    oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
    scene.add_primitive("Projector", nullptr)->set_label("projector one");
    scene.add_primitive("Projector", nullptr)->set_label("projector two");
    model->get_data().set_morvane_master("morvane");
    model->get_data().set_io_master("io station");
  }

  // Loads the damaged text, saves, loads that save and saves again: the
  // two saves, and every item but those of `damaged_section` still in them.
  // The project as it was is loaded again after.
  void expect_round_trip(const std::string& damaged, const std::string& damaged_section = "") {
    struct reload {
      kept_text_round_trip& test;
      ~reload() { EXPECT_TRUE(test.model->load(test.folder.file("config/proj.vrx"))); }
    } afterwards{*this};
    const std::string path = folder.file("config/damaged.vrx");
    write_file(path, damaged);
    oxel::test::cout_capture quiet;
    // Some readers assert on what follows a closing tag they cannot read.
    const oxel::test::expect_assertions damaged_reading;
    ASSERT_TRUE(model->load(path)) << "the project loads without what was damaged";
    ASSERT_TRUE(model->save(folder.file("config/first")));
    const std::string first = read_file(folder.file("config/first.vrx"));
    ASSERT_TRUE(model->load(folder.file("config/first.vrx")));
    ASSERT_TRUE(model->save(folder.file("config/second")));
    const std::string second = read_file(folder.file("config/second.vrx"));
    EXPECT_TRUE(without_undo_list(first) == without_undo_list(second)) << "the second save is the first";
    for (const named_item& item : items) {
      if (item.section == damaged_section) continue;
      EXPECT_NE(second.find(item.name), std::string::npos) << item.name << " is still there";
    }
    if (damaged_section == "show_interface" || damaged_section == "data_cue_interface" ||
        damaged_section == "scene_graph")
      return;
    for (const char* tag : item_tags) EXPECT_EQ(count_of(second, tag), count_of(saved, tag)) << tag;
  }

  oxel::test::temp_folder folder;
  std::unique_ptr<varelo_model> model;
  std::unique_ptr<show_interface> show;
  std::string saved;
};

// The first `tag` after the first `after` in the text.
std::size_t after(const std::string& text, const std::string& after_text, const std::string& tag) {
  const std::size_t from = text.find(after_text);
  return from == std::string::npos ? from : text.find(tag, from);
}

}  // namespace

TEST_F(kept_text_round_trip, a_damaged_closing_tag_of_an_item_costs_no_other_item) {
  // Each list's item whose record's closing tag loses its last letter to a
  // form feed ("</laye\f>").
  const struct {
    const char* list;
    const char* after_text;  // a text of the item, before the closing tag
    const char* closing;
  } cases[] = {
      {"layers", "layer one", "</layer>"},
      {"clips", "clip one", "</lc_v4>"},
      {"clips, the item's own tag", "clip one", "</container_list_iter>"},
      {"regions", "region one", "</time_region>"},
      {"effects", "<fx_name>\nascii", "</stack_fx_iter_v2>"},
      {"primitives", "projector one", "</primitive>"},
      {"modules", "module one", "</graph_module>"},
      {"cues", "cue one", "</cue_list_iter>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const std::size_t at = after(saved, c.after_text, c.closing);
    ASSERT_NE(at, std::string::npos);
    std::string damaged = saved;
    const std::size_t last_letter = at + std::string(c.closing).size() - 2;
    damaged.replace(last_letter, 1, "\f");
    expect_round_trip(damaged);
  }
}

TEST_F(kept_text_round_trip, an_unknown_block_that_never_closes_ends_where_its_section_goes_on) {
  // Each project section, and inside the show's and the scene's own elements
  // and the show's layers, the unknown block right after the opening tag.
  std::vector<std::pair<std::string, std::string>> places;
  for (const std::string& tag : sections) places.emplace_back(tag, "\n<" + tag + ">");
  places.emplace_back("show_interface", "<show_interface>\n<show_interface>");
  places.emplace_back("show_interface", "<time_line>\n<time_line>");
  places.emplace_back("show_interface", "<sequence_layer_list_iter>\n<layer>");
  places.emplace_back("scene_graph", "<sg>");
  for (const auto& [section, opening] : places) {
    SCOPED_TRACE(opening);
    const std::size_t at = saved.find(opening);
    ASSERT_NE(at, std::string::npos);
    std::string damaged = saved;
    damaged.insert(at + opening.size(), "\n<unknown_block>\n1 2");
    expect_round_trip(damaged, section);
  }
}

TEST_F(kept_text_round_trip, a_stray_closing_tag_in_a_kept_section_closes_no_other_section) {
  // Each section kept as read (its first number a word, or its closing tag
  // gone), with a stray closing tag of the station map, which the save
  // writes first, just before its own closing tag. The station map and its
  // size hold it themselves; the section of a service not built yet is held
  // as text, never read.
  for (const std::string& tag : sections) {
    if (tag == "varelo_data_map_size" || tag == "varelo_data_map_list" || tag == "data_cc_interface") continue;
    SCOPED_TRACE(tag);
    const oxel::test::section_damage::damage d = oxel::test::section_damage::damage_section(saved, tag);
    ASSERT_TRUE(d.ok);
    const oxel::test::section_damage::place section = find_section(d.text, tag);
    std::string damaged = d.text;
    const std::size_t close = section.to == std::string::npos ? damaged.find("\n<", d.text.find("<" + tag + ">") + 1)
                                                              : section.to - tag.size() - 3;
    ASSERT_NE(close, std::string::npos);
    damaged.insert(close, "</varelo_data_map_list>\n");
    expect_round_trip(damaged, tag);
  }
}
