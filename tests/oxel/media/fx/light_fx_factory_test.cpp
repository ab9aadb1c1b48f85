/*
 * Exercises the registry that turns effect names into effect objects, using a table of the
 * built-in names as the expected result. The factory is a singleton, so the fixture destroys it
 * around each test and a test starts with nothing registered until it calls register_all. After
 * that, effects are made by name and checked for type, name and inputs, and the name list is
 * checked for content and order. Plug-ins are covered with dummy files in a temporary folder,
 * which join the same name list as the built-ins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/plugin_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/string_utils.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media::fx {
namespace {

class light_fx_factory_test : public ::testing::Test {
 protected:
  // Destroying before as well as after guards against an instance left behind by some other test
  // in the same program.
  void SetUp() override { singleton<light_fx_factory>::destroy_instance(); }
  void TearDown() override { singleton<light_fx_factory>::destroy_instance(); }
  // Fetches the instance anew on each call instead of keeping a reference, which would dangle once
  // the singleton is destroyed. The first call after SetUp relies on get_instance to make a fresh
  // one.
  light_fx_factory& factory() { return *singleton<light_fx_factory>::get_instance(); }
  // The argument is the folder to search for plug-ins; left empty, only the built-ins are
  // registered.
  void register_all(const std::string& plugins = "") { factory().register_all("", {}, plugins); }
};

// Every built-in name with its class name and input count, in registration order.
struct builtin {
  // Matched exactly, with its capitals, spaces and underscores.
  const char* name;
  // Cannot be derived from the name: "twister" makes a warp_fx and "noise_gradient" a
  // perlin_noise.
  const char* class_name;
  // Counts picture inputs only; a blob list is not included. For "stack fx" it gives the holders,
  // while the input count of an empty stack is 0.
  int inputs;
};
// A new built-in needs its row here, and the totals in the tests below have to grow with it: 78
// twice, and 80 where two plug-ins are added. No test checks the order of the rows.
constexpr builtin builtins[] = {
    {"blur_gauss", "blur_gauss_fx", 1}, {"camera", "camera_fx", 0}, {"3D", "model_3d_fx", 1},
    {"ascii", "ascii_fx", 1}, {"audio wave", "wave_fx", 1}, {"blob_tracking", "blob_tracking_fx", 1},
    {"camera_keystone", "camera_keystone_fx", 0}, {"circular_gradient", "circular_gradient_fx", 0},
    {"Color Keying", "chroma_keying_fx", 1}, {"solid color", "color_source_fx", 0}, {"clone", "clone_fx", 1},
    {"curtain_fx", "curtain_fx", 2}, {"reveal_video", "reveal_video_fx", 1}, {"countdown_fx", "countdown_fx", 1},
    {"defocus", "defocus_fx", 2}, {"delay analyzer", "delay_analyzer_fx", 1}, {"echo", "echo_fx", 1},
    {"equalize", "equalize_fx", 1}, {"feedback", "feedback_fx", 2}, {"feedback_float", "feedback_float_fx", 1},
    {"freeze_frame", "freeze_frame_fx", 1}, {"glass", "glass_fx", 1}, {"Gpgpu_Fluid FX", "Gpgpu_Fluid_fx", 2},
    {"halftoning", "halftoning_fx", 1}, {"Keyer", "keyer_fx", 1}, {"keystone", "keystone_fx", 1},
    {"Kinect_3D_Render", "kinect_fx", 2}, {"kynetic_screen", "kynetic_screen_fx", 2},
    {"light point tracker", "light_point_tracker_fx", 1}, {"lightning", "lightning_fx", 1},
    {"linear_gradient", "linear_gradient_fx", 0}, {"liquid_paint", "liquid_paint_fx", 1},
    {"metaballs", "metaballs_fx", 0}, {"movement analyzer", "movement_analyzer_fx", 1},
    {"ndi_out", "ndi_source_fx", 1}, {"noise_gradient", "perlin_noise", 1}, {"notch", "notch_plugin_fx", 1},
    {"stype", "stype_fx", 0}, {"particle_generative", "particle_gen_fx", 2},
    {"Pattern Detector", "pattern_detector_fx", 1}, {"picture_buffer_fx", "picture_buffer_fx", 1},
    {"pixelize", "pixelize_fx", 1}, {"quad_transfer", "quad_transfer_fx", 1}, {"rescale", "rescale_fx", 1},
    {"retinal", "retinal_fx", 2}, {"Rutt-Etra-izer", "rutt_etra_izer_fx", 2}, {"rt_slac", "rt_slac_fx", 1},
    {"seek_frame_fx", "seek_frame_fx", 0}, {"lighting_multicam", "lighting_multicam_fx", 0},
    {"lighting silhouette", "lighting_silhouette_fx", 1}, {"lighting renderer", "lighting_renderer_fx", 1},
    {"relighting", "relighting_fx", 2}, {"Shadow Enhancer", "shadow_enhancer_fx", 2},
    {"shape_ripple", "shape_ripple_fx", 0}, {"skip_frame", "skip_frame_fx", 1}, {"Smoke FX", "Smoke_fx", 1},
    {"Spot tracker FX", "Spot_tracker_fx", 2}, {"stack fx", "stack_fx", 2}, {"storyboard", "storyboard_fx", 1},
    {"strobe", "strobe_fx", 1}, {"Stroboscope FX", "stroboscope_fx", 0}, {"stutter fx", "stutter_fx", 0},
    {"Sword_tracking", "sword_fx", 0}, {"Zephrin", "zephrin_fx", 1}, {"test pattern", "test_pattern_fx", 0},
    {"text engine", "text_fx", 0}, {"tile", "tile_fx", 2}, {"time_displacement", "time_displacement_fx", 2},
    {"toon shader", "toon_shader_fx", 1}, {"transform_3D", "transform_fx", 1}, {"uv_transfer", "uv_transfer_fx", 1},
    {"VCI Recorder", "vci_recorder_fx", 1}, {"VCI Recorder V2", "vci_recorder_v2_fx", 1},
    {"vector_flow", "vector_flow_fx", 1}, {"vquantize", "vquantize_fx", 2}, {"warp map", "warp_map_fx", 2},
    {"twister", "warp_fx", 1}, {"wave ripple", "wave_ripple_fx", 1},
};

TEST_F(light_fx_factory_test, every_built_in_name_makes_its_class_with_its_inputs_and_holders) {
  register_all();
  // Stops the test early if a row was dropped or added without the total being changed.
  ASSERT_EQ(std::size(builtins), 78u);
  for (const builtin& b : builtins) {
    // Adds the effect's name to any failure in this pass of the loop, since the checks below do
    // not print it themselves.
    SCOPED_TRACE(b.name);
    const std::shared_ptr<light_fx> fx = factory().create_fx(b.name);
    // Has to be an ASSERT, as the following lines dereference the pointer; a name that cannot be
    // made ends the test there.
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->get_name(), b.name);
    EXPECT_EQ(fx->get_class_name(), b.class_name);
    // init ran: one picture holder per declared input, and a blob list
    // after them for the effects that follow blobs.
    const bool follows_blobs = fx->get_kind() == 5;
    // "curtain_fx" has two inputs and follows blobs, so it must hold 2 + 1 = 3 entries;
    // "shape_ripple" has no inputs and holds just the blob list.
    EXPECT_EQ(fx->get_input_data().size(), static_cast<std::size_t>(b.inputs + (follows_blobs ? 1 : 0)));
    EXPECT_NE(fx->get_output_data(), nullptr);
    // A stack takes the inputs of its first effect; an empty one needs none.
    EXPECT_EQ(fx->get_input_count(), b.class_name == std::string("stack_fx") ? 0 : b.inputs);
  }
  // The loop compared class names, which are only strings; the cast checks the real C++ type.
  EXPECT_NE(std::dynamic_pointer_cast<stack_fx>(factory().create_fx("stack fx")), nullptr);
  // The loop takes the kind from the effect itself, so a wrong kind would shift its expectation
  // too. These three are pinned by name to prevent that.
  for (const char* follower : {"curtain_fx", "shape_ripple", "vquantize"})
    EXPECT_EQ(factory().create_fx(follower)->get_kind(), 5) << follower;
}

TEST_F(light_fx_factory_test, extra_names_make_the_effect_of_their_main_name) {
  register_all();
  // The extra names follow no single pattern: the number may sit at the end or before "_fx", and
  // "movement analyser 2" is spelled differently from its main name. Each one therefore needs its
  // own entry.
  const std::pair<const char*, const char*> extra[] = {
      {"blob_tracking_2", "blob_tracking"},
      {"curtain_fx_1", "curtain_fx"},
      {"curtain_fx_2", "curtain_fx"},
      {"movement analyser 2", "movement analyzer"},
      {"particle_generative_1", "particle_generative"},
      {"particle_generative_2", "particle_generative"},
      {"seek_frame_1_fx", "seek_frame_fx"},
      {"seek_frame_4_fx", "seek_frame_fx"},
      {"seek_frame_6_fx", "seek_frame_fx"},
      {"vci_recorder_2_fx", "VCI Recorder"},
      {"VCI Recorder 2", "VCI Recorder"},
      {"VCI Recorder V2 2", "VCI Recorder V2"},
      {"vci_recorder_v2_2_fx", "VCI Recorder V2"},
      {"vquantize_2", "vquantize"},
  };
  for (const auto& [alias, main_name] : extra) {
    SCOPED_TRACE(alias);
    const std::shared_ptr<light_fx> fx = factory().create_fx(alias);
    ASSERT_NE(fx, nullptr);
    // The effect reports its main name, so the alias it was asked for cannot be read back from it.
    EXPECT_EQ(fx->get_name(), main_name);
  }
  EXPECT_NE(std::dynamic_pointer_cast<blob_tracking_fx>(factory().create_fx("blob_tracking_2")), nullptr);
}

TEST_F(light_fx_factory_test, an_unknown_name_gives_null_and_one_warning_with_the_name_as_passed) {
  register_all();
  // Capturing starts after registration, so that messages logged while registering cannot upset
  // the count below.
  const oxel::test::log_capture log;
  // Differs from "blur_gauss" only in its capitals, which shows that the lookup does not ignore
  // case.
  EXPECT_EQ(factory().create_fx("Blur_Gauss"), nullptr);
  EXPECT_EQ(factory().create_fx(""), nullptr);
  const std::vector<log_manager::message> lines = log.messages();
  // Two failed calls, one line each. The ASSERT also protects the indexing below from an empty
  // list.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, WARNING);
  EXPECT_EQ(lines[0].text, "Cannot create fx with name : Blur_Gauss. It is not a valid fx name.");
  EXPECT_EQ(lines[0].channel, "global.fx");
}

TEST_F(light_fx_factory_test, names_are_sorted_by_their_lower_case_forms_without_extra_names) {
  register_all();
  const std::vector<std::string> names = factory().get_names();
  ASSERT_EQ(names.size(), 78u);
  // Sorting by raw character codes would put "Color Keying" second, because capitals come before
  // small letters; ignoring case puts "ascii" there.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{"3D", "ascii", "audio wave", "blob_tracking", "blur_gauss"}));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return string_utils::to_lower(a) < string_utils::to_lower(b);
  }));
  // Aliases can be created but are not listed, which is why the total stays at 78.
  for (const char* extra : {"vquantize_2", "curtain_fx_1", "seek_frame_4_fx", "VCI Recorder 2"})
    EXPECT_EQ(std::count(names.begin(), names.end(), extra), 0) << extra;
}

TEST_F(light_fx_factory_test, plug_in_files_register_under_their_name_and_built_ins_win) {
  const oxel::test::temp_folder folder;
  const std::filesystem::path root = folder.path();
  std::filesystem::create_directories(root / "sub" / "deeper");
  // One file for each case: a wrong last extension, one and two folders down, a clash with a
  // built-in, and an unrelated type. Each stream is a temporary that closes at the end of its
  // statement, so the files are complete before registration looks for them.
  for (const char* file : {"a.pfx.bak", "sub/b.pfx", "sub/deeper/c.pfx", "tile.pfx", "notes.txt"})
    std::ofstream(root / file) << "library";
  register_all(root.string());

  const std::vector<std::string> names = factory().get_names();
  // 78 built-ins plus "b" and "c"; "tile" is already taken and adds nothing.
  EXPECT_EQ(names.size(), 80u);
  // "a" and "a.pfx" are what would appear if a.pfx.bak were accepted and its extensions cut off.
  for (const char* absent : {"a", "a.pfx", "notes"})
    EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;
  // The files are no libraries: the effects are made but stay unbound, under the name "plugin_fx".
  const oxel::test::expect_assertions not_libraries;
  const auto b = std::dynamic_pointer_cast<plugin_fx>(factory().create_fx("b"));
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->is_bound());
  EXPECT_EQ(b->get_name(), "plugin_fx");
  // Compared as paths, not strings, so a different but equivalent separator does not count as a
  // difference.
  EXPECT_EQ(std::filesystem::path(b->get_path()), root / "sub" / "b.pfx");
  EXPECT_NE(std::dynamic_pointer_cast<plugin_fx>(factory().create_fx("c")), nullptr);
  // A plug-in that takes a built-in's name gives way to the built-in.
  EXPECT_EQ(factory().create_fx("tile")->get_class_name(), "tile_fx");
}

TEST_F(light_fx_factory_test, registering_again_keeps_one_entry_per_name) {
  const oxel::test::temp_folder folder;
  std::ofstream(std::filesystem::path(folder.path()) / "b.pfx") << "library";
  register_all(folder.path());
  const std::vector<std::string> once = factory().get_names();
  // The same instance is used again with no reset in between, so entries from the first call are
  // still there.
  register_all(folder.path());
  EXPECT_EQ(factory().get_names(), once);
  // Equality with the earlier list would not reveal duplicates already present after the first
  // call; a set drops them, so equal sizes prove there are none.
  EXPECT_EQ(std::set<std::string>(once.begin(), once.end()).size(), once.size());
  EXPECT_TRUE(factory().is_registered());
}

TEST_F(light_fx_factory_test, render_context_starts_empty) {
  // Nothing is registered here, so these are the values of a newly made instance. The fields
  // belong to the singleton, and without the reset in SetUp a value set elsewhere would show up.
  EXPECT_EQ(factory().scene, nullptr);
  EXPECT_EQ(factory().render_primitive_id, -1);
  EXPECT_EQ(factory().view_primitive_id, -1);
}

}  // namespace
}  // namespace oxel::media::fx
