/*
 * Tests an effect that hands its work to a shared library. Small test plug-ins, one per kind of
 * failure, are loaded from a build folder, and each notes the calls it receives in a journal. Most
 * tests open the same library a second time to read that journal, which works because the loader
 * keeps one copy per file and counts the handles. They clear the journal after building the
 * effect, act on it, and compare the lines in order. Others look at the loader itself, to see that
 * a library is freed when it should be.
 */
#include <GL/glew.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/plugin_fx.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

std::string plugin_path(const std::string& variant) {
  return std::string(OXEL_TEST_PLUGIN_FOLDER) + "/" + variant + ".pfx";
}

// Keeps one test plug-in loaded beside the effects and reads its call journal.
class plugin_journal {
 public:
  // Opening a library that an effect already uses returns the same copy, so this object and the
  // effect share one journal. The handle also keeps the library loaded after the effect is gone.
  explicit plugin_journal(const std::string& variant) : handle_(::dlopen(plugin_path(variant).c_str(), RTLD_NOW)) {
    if (handle_ == nullptr) return;
    read_ = reinterpret_cast<const char* (*)()>(::dlsym(handle_, "test_plugin_journal"));
    clear_ = reinterpret_cast<void (*)()>(::dlsym(handle_, "test_plugin_clear_journal"));
    // Drops whatever earlier users of the same copy have left behind.
    clear();
  }
  ~plugin_journal() {
    // Gives back only this object's reference; the library goes when the last handle is closed.
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  // A copy would close the same handle twice and take away a reference that belongs to an effect.
  plugin_journal(const plugin_journal&) = delete;
  plugin_journal& operator=(const plugin_journal&) = delete;

  // False if the library did not load or lacks either function. Tests assert it first, because
  // lines() would otherwise return an empty list that looks like a silent plug-in.
  bool ready() const { return read_ != nullptr && clear_ != nullptr; }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(read_ != nullptr ? read_() : "");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  void clear() {
    if (clear_ != nullptr) clear_();
  }

 private:
  void* handle_ = nullptr;
  const char* (*read_)() = nullptr;
  void (*clear_)() = nullptr;
};

bool is_loaded(const std::string& path) {
  // RTLD_NOLOAD loads nothing and gives a handle only if the library is already in memory. That
  // handle counts as a reference, so it has to be closed again or the library would stay loaded.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

class plugin_fx_test : public test::time_fx_test {};

TEST(plugin_fx_registration, a_plug_in_registers_under_its_file_name_also_from_a_sub_folder_and_the_later_wins) {
  const oxel::test::temp_folder folder;
  const std::filesystem::path root = folder.path();
  namespace fs = std::filesystem;
  fs::create_directories(root / "deep" / "er");
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  fs::copy_file(plugin_path("complete"), root / "deep" / "er" / "glow_plug.pfx");
  // The twin in a lacks an entry point and the one in b is complete, so a bound effect shows that
  // b won, besides the path itself.
  fs::copy_file(plugin_path("no_render"), root / "a" / "twin.pfx");
  fs::copy_file(plugin_path("complete"), root / "b" / "twin.pfx");
  light_fx_factory factory;
  factory.register_all("", {}, root.string());

  const auto glow = std::dynamic_pointer_cast<plugin_fx>(factory.create_fx("glow_plug"));
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->is_bound());
  EXPECT_EQ(glow->get_name(), "glow_plug");
  EXPECT_EQ(glow->get_parameters()->size(), 3u);
  const auto twin = std::dynamic_pointer_cast<plugin_fx>(factory.create_fx("twin"));
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(fs::path(twin->get_path()), root / "b" / "twin.pfx");
  EXPECT_TRUE(twin->is_bound());
}

TEST_F(plugin_fx_test, a_library_binds_only_with_all_ten_entry_points_and_an_instance) {
  struct row {
    std::string variant;
    bool bound;
    std::string log_part;  // of the WARNING that tells why
  };
  const std::vector<row> rows = {
      {"complete", true, ""},
      {"no_render", false, "lacks the entry points: render"},
      {"no_instance", false, "made no instance"},
  };
  for (const row& r : rows) {
    // The warnings come from the constructor, so the capture has to be in place before the effect
    // is built.
    const oxel::test::log_capture log;
    {
      plugin_fx fx(plugin_path(r.variant));
      EXPECT_EQ(fx.is_bound(), r.bound) << r.variant;
      // Only a bound effect takes the name of its file; otherwise the general name stays and the
      // parameter list is empty.
      EXPECT_EQ(fx.get_name(), r.bound ? r.variant : "plugin_fx");
      EXPECT_EQ(fx.get_parameters()->size(), r.bound ? 3u : 0u) << r.variant;
      // An unbound library is freed again at once.
      EXPECT_EQ(is_loaded(plugin_path(r.variant)), r.bound) << r.variant;
      if (!r.log_part.empty()) {
        EXPECT_EQ(log.count(WARNING, r.log_part), 1) << r.variant;
      }

      const rect_texture input(2, 2, test::flat(2, 2, {1, 0, 0, 1}));
      fx.set_input(0, test::external_texture(input.name(), 2, 2));
      shader_target target(2, 2, false);
      // On a blue background, an effect that draws nothing can be told from one that draws black.
      glClearColor(0, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      fx.process(2, 2);
      // The complete plug-in clears to the grey of its gain (0.5); an unbound one draws nothing.
      EXPECT_EQ(target.read()[0], r.bound ? (rgba_f{128, 128, 128, 255}) : (rgba_f{0, 0, 255, 255})) << r.variant;
      fx.release_gl_resources();
    }
    // The effect held the only handle, so the library must be out of memory after the block. A
    // plugin_journal in this test would keep it loaded and break the check.
    EXPECT_FALSE(is_loaded(plugin_path(r.variant))) << r.variant;
  }
  // A file that does not load: the loader's assertion, and an unbound effect.
  const oxel::test::expect_assertions no_file;
  // The assertion is raised while this object is built, so no_file has to be alive before it.
  plugin_fx missing(plugin_path("not_there"));
  EXPECT_FALSE(missing.is_bound());
  EXPECT_EQ(missing.get_name(), "plugin_fx");
}

TEST_F(plugin_fx_test, a_failed_parameter_is_left_out_and_the_others_close_up) {
  // The plug-in fails on its second parameter, the one at index 1, so only the ids 10 and 12
  // arrive.
  plugin_fx fx(plugin_path("failing_second"));
  ASSERT_TRUE(fx.is_bound());
  const std::vector<fx_parameter>& list = *fx.get_parameters();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "gain");
  EXPECT_EQ(list[0].id, 10);
  EXPECT_EQ(list[0].tooltip, "Output level");
  EXPECT_EQ(list[1].name, "caption");
  EXPECT_EQ(list[1].id, 12);
  EXPECT_EQ(list[1].type, fx_parameter_type::text);
  EXPECT_EQ(list[1].s_value, "hello");
  // Positions are indices from now on: the caption goes to the plug-in as index 1.
  plugin_journal journal("failing_second");
  ASSERT_TRUE(journal.ready());
  fx.set_parameter_string(12, "bye", true);
  // A text parameter is announced with its numeric value, which is 0 here.
  EXPECT_EQ(journal.lines(), std::vector<std::string>{"set_fx_param 1 0.000000"});
}

TEST_F(plugin_fx_test, a_reported_size_beyond_the_buffer_is_cut_to_the_buffer_and_logged_once) {
  const oxel::test::log_capture log;
  plugin_fx fx(plugin_path("oversized_text"));
  ASSERT_TRUE(fx.is_bound());
  ASSERT_EQ(fx.get_parameters()->size(), 3u);
  EXPECT_EQ((*fx.get_parameters())[0].name, "gain");
  EXPECT_EQ(log.count(WARNING, "only 4096 are read"), 1);

  bool oversized = false;
  // The buffer is full to its last byte and has no terminating zero, so the reader must stop at
  // the buffer's size whatever the plug-in claims. The text is no parameter description, hence the
  // id -1 and the empty name.
  const std::string text(plugin_parameter_text_size, 'x');
  const fx_parameter p = parameter_from_plugin_text(text.data(), 1u << 30, oversized);
  EXPECT_TRUE(oversized);
  EXPECT_EQ(p.id, -1);
  EXPECT_EQ(p.name, "");
  // A size equal to the buffer is still allowed, and the call also resets the flag left true by
  // the one before.
  parameter_from_plugin_text(text.data(), plugin_parameter_text_size, oversized);
  EXPECT_FALSE(oversized);
}

TEST_F(plugin_fx_test, valid_inputs_go_to_the_plug_in_before_each_render) {
  plugin_journal journal("complete");
  ASSERT_TRUE(journal.ready());
  const rect_texture first(2, 2, test::flat(2, 2, {1, 0, 0, 1}));
  // The two textures differ in size, so a journal line with the wrong texture or the wrong
  // dimensions stands out.
  const rect_texture second(3, 1, test::flat(3, 1, {0, 1, 0, 1}));
  struct row {
    bool second_valid;
    std::vector<std::string> expected;
    // Last in the struct and with a default, so that the rows with a valid first input can leave
    // it out.
    bool first_valid = true;
  };
  const std::string a = std::to_string(first.name());
  const std::string b = std::to_string(second.name());
  const std::vector<row> rows = {
      {false, {"initialize", "set_tex_source 0 " + a + " 2x2x1", "render 4x3", "release"}},
      {true,
       {"initialize", "set_tex_source 0 " + a + " 2x2x1", "set_tex_source 1 " + b + " 3x1x1", "render 4x3",
        "release"}},
      // Only the second input valid: the plug-in hears of index 1 only.
      {true, {"initialize", "set_tex_source 1 " + b + " 3x1x1", "render 4x3", "release"}, false},
  };
  for (const row& r : rows) {
    plugin_fx fx(plugin_path("complete"));
    // Removes the calls of this constructor and of the previous row's destructor, which ran after
    // that row was compared.
    journal.clear();
    if (r.first_valid) fx.set_input(0, test::external_texture(first.name(), 2, 2));
    if (r.second_valid) fx.set_input(1, test::external_texture(second.name(), 3, 1));
    shader_target target(4, 3, false);
    fx.process(4, 3);
    // The expected lists hold a single render, so this call must leave no trace, not even the
    // sources.
    fx.process(0, 3);  // nothing for an empty size
    fx.release_gl_resources();
    EXPECT_EQ(journal.lines(), r.expected);
  }
}

TEST_F(plugin_fx_test, changes_buttons_and_panel_edits_reach_the_plug_in) {
  plugin_journal journal("complete");
  ASSERT_TRUE(journal.ready());
  plugin_fx fx(plugin_path("complete"));
  journal.clear();
  // The plug-in is addressed by position and not by id: 10, 11 and 12 become 0, 1 and 2. The
  // journal prints values with six decimals.
  fx.set_parameter_value(10, 0.25, true);
  fx.set_parameter_value(99, 0.5, true);        // no such parameter
  fx.set_parameter_string(10, "text", true);    // not a text parameter
  fx.set_parameter_string(12, "caption", true);
  fx.set_parameter_value(12, 1, false);         // a text parameter's value, without notify
  fx.on_button(7);
  fx.set_ui_id_base(500);
  // A control's id is the base plus the parameter's id, so 511 with the base 500 means parameter
  // 11, which the plug-in sees as index 1.
  oglui::event e(oglui::event_type::value_changed, 511, 0);
  std::vector<fx_parameter*> changed;
  EXPECT_TRUE(fx.on_panel_event(e, changed));
  // The unknown id 99 and the string for the numeric parameter 10 leave no line. The change made
  // without notify does reach the plug-in, so that flag does not hold back the transfer.
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"set_fx_param 0 0.250000", "set_fx_param 2 0.000000",
                                                        "set_fx_param 2 1.000000", "on_button_param_event 7",
                                                        "set_fx_param 1 0.000000"}));
  EXPECT_EQ(fx.get_parameter(12).value, 1.0);
  // The plug-in draws with the value it was sent.
  shader_target target(2, 2, false);
  fx.process(2, 2);
  // The gain of 0.25 gives 63.75, stored as 64.
  EXPECT_EQ(target.read()[0], (rgba_f{64, 64, 64, 255}));
  fx.release_gl_resources();
}

TEST_F(plugin_fx_test, a_loaded_show_pushes_every_parameter_after_its_values_are_read) {
  plugin_journal journal("complete");
  ASSERT_TRUE(journal.ready());
  std::ostringstream saved;
  {
    plugin_fx fx(plugin_path("complete"));
    // Both values are set to something the reading effect must take from the stream; the gain, for
    // one, starts at 0.5.
    fx.set_parameter_value(10, 0.75, false);
    fx.set_parameter_value(11, 0, false);
    write_fx(saved, &fx);
  }
  plugin_fx loaded(plugin_path("complete"));
  // Clears what the saving effect, its destruction and the new constructor have written, so that
  // only the loading is left to compare.
  journal.clear();
  std::istringstream in(saved.str());
  read_fx(in, &loaded);
  // One line per parameter, in order and with the loaded values. A push before the values were
  // read would show the old ones, and a push per value read would add lines.
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"set_fx_param 0 0.750000", "set_fx_param 1 0.000000",
                                                        "set_fx_param 2 0.000000"}));
  EXPECT_EQ(loaded.get_parameter(10).value, 0.75);
  journal.clear();
}

TEST_F(plugin_fx_test, destroying_the_effect_destroys_the_instance_and_frees_the_library) {
  plugin_journal journal("complete");
  ASSERT_TRUE(journal.ready());
  {
    // The effect lives only in this block. The journal's own handle keeps the library loaded past
    // the end of it; without that handle the last call could no longer be read.
    plugin_fx fx(plugin_path("complete"));
    journal.clear();
  }
  EXPECT_EQ(journal.lines(), std::vector<std::string>{"destroy_instance"});
}

}  // namespace
}  // namespace oxel::media::fx
