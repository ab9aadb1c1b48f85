// Calibration presets: copying a device's projector key to the clipboard,
// the "Paste Calibration Options" box and its replace, merge and cancel, and
// a copy that reaches another program through the display's clipboard.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/sg/calibration_preset_internal.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/undo_manager.h"
#include "oxel/singleton.h"
#include "platform/window/events.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using vec3 = math::vector<3, double>;

// Events reach the key interface as this base plus an offset. Here 34 is the list that copies and
// pastes calibrations, 32 a list that refuses the copy, and 45 the paste box's answer, so a copy
// from the device key list arrives with id 120000534.
constexpr int base = 120000500;

// Two projectors: the source with a named key of three active points on a
// wall, fixture presets and tracking settings; the target with two points.
class calibration_presets : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    // The clipboard belongs to the process, so a record from an earlier test would otherwise still
    // be there to paste.
    singleton<clipboard>::destroy_instance();
    presets().ui_id_base = base;
    wall = scene.add_primitive("Null", nullptr);
    source = scene.add_primitive("Projector", nullptr);
    target = scene.add_primitive("Projector", nullptr);
    projector_animation_key& from = *source->get_current_projector_key();
    from.name = "stage left";
    from.fix_st_enable = true;
    from.fix_target_diameter = 1.25;
    from.add_fix_data()->name = "high";
    // Only the source's view gets a reference object. The target is left without one, and the
    // merge test relies on that to see the reference taken over.
    from.get_current_view()->set_prim_ref_id(wall->get_id());
    add_points(*from.get_current_view(), {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}});
    add_points(*target->get_current_projector_key()->get_current_view(), {{5.0, 5.0, 5.0}, {6.0, 6.0, 6.0}});
    // The callback only records what the toolkit delivers. Nothing is forwarded to the presets, so
    // a test has to hand the box's answer to process_event itself.
    ui().set_event_callback([this](oglui::event& e) {
      posted.push_back(e);
      return true;
    });
  }
  void TearDown() override {
    singleton<clipboard>::destroy_instance();
    // The toolkit goes with the callback that points at this fixture.
    oglui_fixture::TearDown();
  }
  // Every point is added as active, with pixels spaced 0.1 apart in x: three points get x = 0, 0.1
  // and 0.2, all at y = 0.2.
  static void add_points(view_control& view, const std::vector<vec3>& points) {
    std::vector<vec3> pixels;
    for (std::size_t i = 0; i < points.size(); ++i) pixels.push_back({0.1 * i, 0.2, 1.0});
    view.get_calib_interface().set_correspondences(points, pixels, std::vector<bool>(points.size(), true), false,
                                                   false, false);
  }
  sg_animation_key_interface& presets() { return scene.get_scene_presets(); }
  // Copy and paste events name no device. They act on the one selected here, so this has to run
  // before either event is sent.
  void edit(primitive* device) { scene.sg_ui_.selected_sg_model = device->get_id(); }
  oglui::event list_event(int offset, int type) {
    oglui::event e;
    e.id = base + offset;
    e.event_type = type;
    return e;
  }
  // Leaves the source selected. A test that builds its own paste event must select the target
  // again first, or the paste would go to the source.
  void copy_source() {
    edit(source);
    oglui::event copy = list_event(34, oglui::event_type::copy);
    ASSERT_TRUE(presets().process_event(copy));
  }
  // Pastes onto the target and answers the box with the key.
  void paste_on_target(int key) {
    // Exactly one box may be open after the paste event, so this helper cannot follow a step that
    // left a box open. Key 13 answers with replace and 27 with cancel.
    edit(target);
    oglui::event paste = list_event(34, oglui::event_type::paste);
    presets().process_event(paste);
    ASSERT_EQ(ui().get_modal_containers().size(), 1u);
    EXPECT_EQ(ui().get_modal_containers().back()->get_label(), "Paste Calibration Options");
    // Events recorded while the box was opening are dropped, so that the front of the list after
    // the key press is the box's answer and not an older event.
    posted.clear();
    ui().on_key(key, platform::window::key_phase::first_press);
    ui().deliver_events();
    ASSERT_FALSE(posted.empty());
    oglui::event answer = posted.front();
    EXPECT_EQ(answer.id, base + 45);
    presets().process_event(answer);
  }
  // Looks the key up on each call, because a paste may change what the device holds. It
  // dereferences the result, so the target's current_id must name an existing projector key
  // whenever this or target_points() is called.
  projector_animation_key& target_key() { return *target->get_current_projector_key(); }
  std::size_t target_points() {
    return target_key().get_current_view()->get_calib_interface().get_points_3d(false).size();
  }

  scene_graph scene;
  primitive* wall = nullptr;
  primitive* source = nullptr;
  primitive* target = nullptr;
  std::vector<oglui::event> posted;
};

TEST_F(calibration_presets, only_the_device_key_list_copies_a_calibration_preset_record) {
  edit(source);
  // A known text goes in first, so a refused copy shows as that text still being there.
  singleton<clipboard>::get_instance()->write(make_text_record("before"));
  oglui::event plain = list_event(32, oglui::event_type::copy);
  EXPECT_FALSE(presets().process_event(plain));
  EXPECT_EQ(singleton<clipboard>::get_instance()->get_data().get_text(), "before");
  oglui::event from_network = list_event(34, oglui::event_type::copy);
  // Same list and same type as the copy that succeeds below; the network flag alone makes the
  // difference.
  from_network.network_event = true;
  EXPECT_FALSE(presets().process_event(from_network));
  copy_source();
  const clipboard_data& record = singleton<clipboard>::get_instance()->get_data();
  EXPECT_EQ(record.get_type_name(), "calibration preset");
  ASSERT_NE(record.get_content(), nullptr);
  // The values start at -1, so a field that was not read cannot pass for a real id or type.
  int p_id = -1, pak_id = -1, pak_type = -1;
  EXPECT_TRUE(record.get_content()->get_value("p_id", p_id));
  EXPECT_TRUE(record.get_content()->get_value("pak_id", pak_id));
  EXPECT_TRUE(record.get_content()->get_value("pak_type", pak_type));
  EXPECT_EQ(p_id, source->get_id());
  EXPECT_EQ(pak_id, source->get_current_projector_key()->id);
  EXPECT_EQ(pak_type, 1);
}

TEST_F(calibration_presets, another_kind_of_record_opens_no_box) {
  clipboard_data other("timeline containers");
  other.set_content(xml_stream::create("root"));
  singleton<clipboard>::get_instance()->write(other);
  edit(target);
  oglui::event paste = list_event(34, oglui::event_type::paste);
  EXPECT_FALSE(presets().process_event(paste));
  EXPECT_TRUE(ui().get_modal_containers().empty());
}

TEST_F(calibration_presets, replace_takes_the_copied_key_but_keeps_the_targets_id) {
  // The device finds its current key through current_id, so both numbers change together. Had the
  // paste brought the source's id along, the key would no longer answer to 7.
  target_key().id = 7;
  target->get_animation_keys().current_id = 7;
  copy_source();
  paste_on_target(13);
  ASSERT_EQ(target->get_current_projector_key(), &target_key());
  EXPECT_EQ(target_key().id, 7);
  EXPECT_EQ(target_key().name, "stage left");
  EXPECT_TRUE(target_key().fix_st_enable);
  EXPECT_DOUBLE_EQ(target_key().fix_target_diameter, 1.25);
  ASSERT_EQ(target_key().fix_presets.size(), 1u);
  EXPECT_EQ(target_key().fix_presets[0].name, "high");
  EXPECT_EQ(target_key().get_current_view()->get_prim_ref_id(), wall->get_id());
  EXPECT_EQ(target_points(), 3u);
}

TEST_F(calibration_presets, a_replace_is_undone_and_redone_on_the_device) {
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  // The undo manager is shared by the whole process. Clearing it lets the count of 1 below mean
  // that the paste recorded a single step.
  undo.clear();
  const std::string name = target_key().name;
  copy_source();
  paste_on_target(13);
  ASSERT_EQ(target_key().name, "stage left");
  ASSERT_EQ(undo.get_undo_count(), 1u);
  EXPECT_EQ(undo.get_last_undo_action()->get_name(), "primitive_undo_action");
  undo.undo();
  EXPECT_EQ(target_key().name, name);
  EXPECT_EQ(target_points(), 2u);
  EXPECT_EQ(source->get_current_projector_key()->name, "stage left") << "the source is left alone";
  undo.redo();
  EXPECT_EQ(target_key().name, "stage left");
  EXPECT_EQ(target_points(), 3u);
  // The manager outlives this fixture's scene, so the step recorded for its device is dropped
  // before the scene goes.
  undo.clear();
}

TEST_F(calibration_presets, merge_appends_the_copied_points_and_takes_the_reference_when_it_has_none) {
  copy_source();
  edit(target);
  oglui::event paste = list_event(34, oglui::event_type::paste);
  presets().process_event(paste);
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  // "Merge Points" has no key: its event is the box's second.
  oglui::event merge = list_event(45, 0);
  // The answer is built by hand: i_value chooses the branch and s_data carries the preset as text,
  // so the paste works from the event and not from the clipboard record.
  merge.i_value = sg_animation_key_interface::paste_merge;
  merge.s_data = detail::calibration_preset_clipboard_text(singleton<clipboard>::get_instance()->get_data());
  const std::string name = target_key().name;
  EXPECT_TRUE(presets().process_event(merge));
  const calibration::calibration_3d_interface& merged = target_key().get_current_view()->get_calib_interface();
  // The target's 2 points stay in front and the source's 3 follow: index 1 is still the target's
  // (6, 6, 6), and index 4 is the last copied point.
  ASSERT_EQ(merged.get_points_3d(false).size(), 5u);
  EXPECT_EQ(merged.get_points_3d(false)[1], (vec3{6.0, 6.0, 6.0}));
  EXPECT_EQ(merged.get_points_3d(false)[4], (vec3{0.0, 0.0, 1.0}));
  EXPECT_EQ(merged.get_active_point_count(), 5);
  EXPECT_EQ(merged.used_point_count, 5) << "the merged points are solved again";
  EXPECT_EQ(target_key().get_current_view()->get_prim_ref_id(), wall->get_id());
  EXPECT_EQ(target_key().name, name) << "merging keeps the key";
}

TEST_F(calibration_presets, cancel_and_a_device_without_projector_key_change_nothing) {
  copy_source();
  const std::string name = target_key().name;
  paste_on_target(27);
  EXPECT_EQ(target_key().name, name);
  EXPECT_EQ(target_points(), 2u);
  // A device whose current key is not a projector key is left alone.
  oglui::event replace = list_event(45, 0);
  replace.i_value = sg_animation_key_interface::paste_replace;
  replace.s_data = detail::calibration_preset_clipboard_text(singleton<clipboard>::get_instance()->get_data());
  // The id is saved before current_id changes, because target_key() cannot be used while 999 is
  // current.
  const std::int32_t own = target_key().id;
  target->get_animation_keys().current_id = 999;
  EXPECT_FALSE(presets().process_event(replace));
  // Restored before the points are counted, since target_points() goes through the current key;
  // the last paste below needs it as well.
  target->get_animation_keys().current_id = own;
  EXPECT_EQ(target_points(), 2u);
  // An empty text does nothing either.
  const std::string text = replace.s_data;
  replace.s_data.clear();
  EXPECT_FALSE(presets().process_event(replace));
  // A tree under another root is logged, and the paste goes on.
  replace.s_data = "<other>" + text.substr(text.find('\n'));
  // The opening line was swapped above. rfind takes the last closing tag, 7 characters long, so
  // both ends of the tree carry the new name and still match.
  replace.s_data.replace(replace.s_data.rfind("</root>"), 7, "</other>");
  EXPECT_TRUE(presets().process_event(replace));
  EXPECT_EQ(target_key().name, "stage left");
}

TEST(calibration_preset_text, text_from_another_program_holds_a_preset_only_with_its_tree) {
  struct row {
    const char* text;
    bool preset;
  };
  // The rows take the conditions apart: the second has the pak_stream under a wrong root, the
  // fourth the right root with no pak_stream, and both give an empty text.
  for (const row& r : {row{"<root>\n<pak_stream>\n<pak_type>1</pak_type>\n</pak_stream>\n</root>\n", true},
                       row{"<other>\n<pak_stream>\n</pak_stream>\n</other>\n", false},
                       row{"just text", false}, row{"<root>\n</root>\n", false}}) {
    EXPECT_EQ(!detail::calibration_preset_clipboard_text(make_text_record(r.text)).empty(), r.preset) << r.text;
  }
  EXPECT_FALSE(detail::parse_calibration_preset("<root>\n<pak_stream>\n<data>\n</data>\n</pak_stream>\n</root>\n"))
      << "no key in the data";
}

// The copy's text reaches the display's clipboard, where other programs
// read it (xclip) and from where it comes back into a process that has no
// record of its own: the paste then works from the text alone.
class calibration_desktop_clipboard : public calibration_presets {
 protected:
  void SetUp() override {
    // Video has to be up before the display's clipboard can be used. If it fails, the assertion
    // returns before the base SetUp and the test body does not run.
    ASSERT_TRUE(platform::window::init_video()) << "run under xvfb-run: " << platform::window::last_error();
    calibration_presets::SetUp();
  }
  // Runs a command while this process serves the display's clipboard.
  static std::string run_serving(const std::string& command, const std::string& input) {
    // The command runs on its own thread because xclip may be asking this very process for the
    // clipboard. If this thread blocked on the pipe, nobody would answer the request and both
    // would wait.
    std::future<std::string> done = std::async(std::launch::async, [command, input] {
      std::string out;
      // An empty input means the command's output is read and returned; otherwise the input is
      // written to the command and the result is an empty string.
      FILE* pipe = popen(command.c_str(), input.empty() ? "r" : "w");
      if (pipe == nullptr) return std::string("<no xclip>");
      if (input.empty()) {
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
      } else {
        std::fwrite(input.data(), 1, input.size(), pipe);
      }
      pclose(pipe);
      return out;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
      // The events themselves are of no interest; polling is what lets the window system's
      // clipboard requests be answered while the command waits.
      platform::window::event ignored;
      while (platform::window::poll_event(ignored)) {
      }
    }
    // The marker text contains no pak_stream, so a caller that searches for it fails and prints
    // the marker as the reason.
    if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return "<no answer>";
    return done.get();
  }
};

TEST_F(calibration_desktop_clipboard, a_calibration_copied_here_is_pasted_from_another_programs_clipboard) {
  copy_source();
  // Error output is joined to the text, so a failing xclip shows its own message in the assertion
  // below.
  const std::string text = run_serving("xclip -selection clipboard -o 2>&1", "");
  ASSERT_NE(text.find("<pak_stream>"), std::string::npos) << text;
  // Another program takes the clipboard with that text; this process forgets its record.
  run_serving("xclip -selection clipboard -i >/dev/null 2>&1", text);
  singleton<clipboard>::destroy_instance();
  target_key().id = 4;
  target->get_animation_keys().current_id = 4;
  paste_on_target(13);
  EXPECT_EQ(target_key().name, "stage left");
  EXPECT_EQ(target_key().id, 4);
  EXPECT_EQ(target_points(), 3u);
  // Taking the clipboard back ends the other program.
  singleton<clipboard>::get_instance()->write(make_text_record("pasted"));
}

}  // namespace
}  // namespace oxel::sg
