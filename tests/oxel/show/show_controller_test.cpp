/*
 * Builds whole shows and checks what passes between their parts. Reports from a panel travel
 * through its callback to the show, which turns them into request bits, a speed, a time or a
 * refresh. Colour correction settings travel from the color_correction_interface singleton into
 * the default keyframes of the clips. That singleton and the play hooks belong to the process
 * rather than to one show, so cases must leave nothing behind in them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/panels/color_correction_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/show_callbacks.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

class show_controller_test : public test_support::show_test {
 protected:
  // Exposed parameters and target clips live in the singleton, so they would reach the next case
  // if it survived. The show is a local of the test body and is already gone when this runs.
  void TearDown() override {
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
};

// The names of the duration lines, in the order they were printed.
std::vector<std::string> duration_line_names(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Cuts the text at line breaks. A last line without a break ends at the text's size, which puts
  // `start` one past it and ends the loop.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t mark = line.find(" duration : ");
    // A line such as "~show_data() duration : 0.1 sec" yields "~show_data()". The length check
    // comes before the subtraction because `line.size() - 4` would wrap around for a shorter line.
    if (mark != std::string::npos && line.size() >= 4 && line.compare(line.size() - 4, 4, " sec") == 0)
      names.push_back(line.substr(0, mark));
    start = end + 1;
  }
  return names;
}

TEST_F(show_controller_test, destroying_the_show_prints_the_duration_lines_in_order) {
  auto show = std::make_unique<show_interface>();
  // Capturing starts after construction, so the text holds what the destruction prints.
  const test::cout_capture out;
  show.reset();
  // The order reflects ownership: a destructor's body runs before the members are destroyed, so
  // the show's data reports before the sequence interface it contains.
  EXPECT_EQ(duration_line_names(out.text()),
            (std::vector<std::string>{"~show_interface()", "~show_controller()", "~layer_interface()",
                                      "~show_data()", "~sequence_interface()"}));
}

TEST_F(show_controller_test, every_panel_reports_its_module_type_and_is_wired_to_the_show) {
  show_interface show;
  std::vector<int> types;
  for (show_controller_module* module : show.get_show_controller().get_modules()) {
    types.push_back(module->get_module_type());
    EXPECT_EQ(module->get_show_data(), &show.get_show_data());
    EXPECT_TRUE(module->has_update_callback());
  }
  // The numbers are compared in the order the controller lists its modules, not sorted, so moving
  // a panel in that list fails the case.
  EXPECT_EQ(types, (std::vector<int>{2, 1, 4, 3, 0, 5, 7, 9}));
  // Addresses are compared here, which proves that the panels work on the show's own objects and
  // not on copies.
  EXPECT_EQ(show.get_layer_interface().get_preview_window_manager(), &show.get_preview_window_manager());
  EXPECT_EQ(show.get_time_line().get_keyframe_editor(), &show.get_keyframe_editor());
  EXPECT_EQ(show.get_rendering_interface().get_sequence_interface(), &show.get_sequence_interface());
  EXPECT_EQ(show.get_time_line().wave.data, &show.get_show_data());
}

TEST_F(show_controller_test, the_undo_participants_carry_their_owner_names) {
  show_interface show;
  // The names are compared in full, so the underscore in "Clip_Editor" and the space in "FX Graph"
  // both count.
  EXPECT_EQ(show.get_layer_interface().get_name(), "Clip_Editor");
  EXPECT_EQ(show.get_time_line().get_name(), "Timeline");
  EXPECT_EQ(show.get_keyframe_editor().get_name(), "Keyframe_Editor");
  EXPECT_EQ(show.get_preview_window_manager().get_name(), "Preview_Window");
  EXPECT_EQ(show.get_fx_tree_interface().get_name(), "FX Graph");
}

TEST_F(show_controller_test, a_new_show_renders_with_the_default_settings) {
  show_interface show;
  const rendering_interface& r = show.get_rendering_interface();
  EXPECT_EQ(r.output_width, 320);
  EXPECT_EQ(r.output_height, 240);
  EXPECT_EQ(r.frame_rate, 30000);
  EXPECT_TRUE(r.time_in.is_zero());
  EXPECT_EQ(r.time_out, timing::time(300e6));
  EXPECT_EQ(r.file_name, "content/default_render.vci");
  EXPECT_EQ(r.msaa, 4);
  // An exact match needs a clock that stands still between building the show and this call.
  EXPECT_EQ(r.status_time_ms, timing::get_system_time_ms_64());
  EXPECT_EQ(show.get_time_line().time_pos_max, 1.0);
  // Building a show must not leave update requests behind.
  EXPECT_EQ(show.update_requests.get_bits(), 0u);
}

TEST_F(show_controller_test, an_invalid_exposable_event_is_reported_and_changes_nothing) {
  show_interface show;
  const auto& clip = show.get_sequence_interface().sequences.front()->sub_sequences.front()->layers.front()->containers.front();
  // The size is taken before the event, since an unwanted parameter would show up as an extra
  // default keyframe.
  const auto before = clip->default_keyframes.size();
  const color_exposable_parameter parameter{4, "gain", 1.0};
  const test::log_capture log;
  // The handler reports the invalid kind through its assertion.
  const oxel::test::expect_assertions expected_assertions;
  // Kind 3 is not a valid event, while kind 0 is accepted in a later case. The call goes to the
  // singleton, yet the layer interface logs the error, so the show had subscribed to it when it
  // was built.
  singleton<color_correction_interface>::get_instance()->notify_exposable_parameter(&parameter, 3);
  EXPECT_EQ(log.count(ERROR, "layer_interface::on_color_exposable_parameter_callback : invalid exposable event"), 1);
  EXPECT_EQ(clip->default_keyframes.size(), before);
  EXPECT_EQ(show.get_layer_interface().get_selected_clips_refresh_count(), 0);
  // A null parameter is ignored whatever the kind.
  show.get_layer_interface().on_color_exposable_parameter_callback(nullptr, 3);
  // The total still includes the error from the first call, so 1 means that the null call logged
  // nothing.
  EXPECT_EQ(log.count(ERROR), 1);
}

TEST_F(show_controller_test, exposed_parameters_reach_every_clip_of_the_show) {
  show_interface show;
  // The second sequence exists before the parameter is exposed, so the new setting has to reach
  // clips outside the current sequence too.
  sequence* second = show.get_sequence_interface().add_sequence();
  auto* cc = singleton<color_correction_interface>::get_instance();
  cc->add_exposable_parameter({4, "gain", 0.75});
  // A clip stores an exposed setting under the base plus its number, here base + 4.
  const std::int64_t id = color_correction_parameter_base + 4;
  for (const sequence* s : show.get_sequence_interface().sequences) {
    const auto& clip = s->sub_sequences.front()->layers.front()->containers.front();
    ASSERT_EQ(clip->default_keyframes.count(id), 1u) << s->name;
    EXPECT_EQ(clip->default_keyframes.at(id).default_keyframe.d_value, 0.75);
  }
  // The reference is read again after the parameter is withdrawn, so this relies on the entry
  // staying in the map with just its animation switched off.
  auto& entry = second->sub_sequences.front()->layers.front()->containers.front()->default_keyframes.at(id);
  entry.keyframes_enabled = true;
  cc->remove_exposable_parameter(4);
  EXPECT_FALSE(entry.keyframes_enabled);
  const color_exposable_parameter changed{5, "lift", 0.0};
  cc->notify_exposable_parameter(&changed, 0);
  // The total of 1 also covers the exposing and withdrawing above.
  EXPECT_EQ(show.get_layer_interface().get_selected_clips_refresh_count(), 1);
}

// The clip's own record and the correction edited by the panel are separate objects joined by
// their owner id. Exposing "brightness" copies 0.4 from the record with id 7 to the target with id
// 7, and the target with id 8 keeps 0.0.
TEST_F(show_controller_test, exposing_a_setting_passes_a_clips_own_correction_value_to_the_correction_of_its_id) {
  show_interface show;
  layer* row = show.get_sequence_interface().get_current_sequence(true)->sub_sequences.front()->layers.front();
  auto clip = row->create_container(row->id, timing::time(), clip_kind_media);
  auto* cc = singleton<color_correction_interface>::get_instance();
  clip->state.ccs = cc->make_clip_correction();
  color_correction_interface::set_correction_owner(*clip->state.ccs, 7);
  clip->state.ccs->brightness = 0.4;
  // The correction the panel edits under that id, and one of another id.
  auto same_id = cc->make_clip_correction();
  color_correction_interface::set_correction_owner(*same_id, 7);
  auto other_id = cc->make_clip_correction();
  color_correction_interface::set_correction_owner(*other_id, 8);
  cc->set_current_target(1);
  // The targets must be in place before the parameter is exposed, because the value is handed over
  // during that call.
  cc->set_target_clips(1, {same_id, other_id});
  cc->add_exposable_parameter({3, "brightness", 0.0});
  EXPECT_DOUBLE_EQ(same_id->brightness, 0.4);
  EXPECT_DOUBLE_EQ(other_id->brightness, 0.0);
  EXPECT_DOUBLE_EQ(clip->state.ccs->brightness, 0.4) << "the record keeps its value";
  cc->remove_exposable_parameter(3);
  // The target list lives in the singleton and shares ownership of the corrections, so it is
  // emptied before the show goes.
  cc->set_target_clips(1, {});
}

TEST_F(show_controller_test, exposed_components_are_written_into_unanimated_selected_clips_only) {
  show_interface show;
  show.get_sequence_interface().add_sequence();
  sequence* current = show.get_sequence_interface().get_current_sequence(true);
  // Which of the two is current after adding one is not assumed, so the other is found by
  // comparison.
  sequence* other = show.get_sequence_interface().sequences.front() == current
                        ? show.get_sequence_interface().sequences.back()
                        : show.get_sequence_interface().sequences.front();
  ASSERT_NE(current, other);
  layer* row = current->sub_sequences.front()->layers.front();
  auto selected = row->create_container(row->id, timing::time(), clip_kind_media);
  selected->selected = true;
  auto unselected = row->create_container(row->id, timing::time(1e6), clip_kind_media);
  const auto& far = other->sub_sequences.front()->layers.front()->containers.front();
  auto* cc = singleton<color_correction_interface>::get_instance();
  cc->add_exposable_parameter({6, "lift", 0.0, "auto_parameter_float3", {0.1, 0.2, 0.3}});
  // The numbers 20 and 30 keep clear of 6 to 8, so a missing keyframe here cannot be confused with
  // a component of "lift".
  cc->add_exposable_parameter({20, "steps", 2.0, "auto_parameter_int"});
  cc->add_exposable_parameter({30, "mode", 1.0, "auto_parameter_selection"});
  const std::int64_t lift = color_correction_parameter_base + 6;
  for (const auto& clip : {selected, unselected, far}) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(clip->has_default_keyframe(lift + k)) << "component " << k;
      EXPECT_DOUBLE_EQ(clip->get_default_value(lift + k), 0.1 * (k + 1));
    }
    EXPECT_FALSE(clip->has_default_keyframe(color_correction_parameter_base + 20)) << "an int is not taken";
    EXPECT_FALSE(clip->has_default_keyframe(color_correction_parameter_base + 30)) << "a selection gets none";
  }
  // A change: the selected clip's unanimated components of the current sequence.
  selected->add_keyframe_at(timing::time(0.5e6), lift + 1);
  // With a keyframe and the animation switched on, the middle component counts as animated, so the
  // 0.8 sent next must not replace its default of 0.2.
  selected->set_keyframes_enabled(lift + 1, true);
  EXPECT_TRUE(cc->set_exposable_parameter_values(6, {0.7, 0.8, 0.9}));
  EXPECT_DOUBLE_EQ(selected->get_default_value(lift), 0.7);
  EXPECT_DOUBLE_EQ(selected->get_default_value(lift + 1), 0.2) << "animated: kept";
  EXPECT_DOUBLE_EQ(selected->get_default_value(lift + 2), 0.9);
  EXPECT_DOUBLE_EQ(unselected->get_default_value(lift), 0.1);
  EXPECT_DOUBLE_EQ(far->get_default_value(lift), 0.1);
  // No parameter 99 was exposed, and the return value tells the caller so.
  EXPECT_FALSE(cc->set_exposable_parameter_values(99, {1.0}));
  // Withdrawn: the animation stops, the keyframes stay.
  cc->remove_exposable_parameter(6);
  EXPECT_FALSE(selected->is_keyframes_enabled(lift + 1));
  // Withdrawing switches the animation off but keeps the keyframe list, so the user's work is not
  // lost.
  EXPECT_EQ(selected->keyframe_lists[lift + 1].size(), 1u);
  EXPECT_TRUE(selected->has_default_keyframe(lift + 2));
  cc->remove_exposable_parameter(20);
  cc->remove_exposable_parameter(30);
}

// Report 1 sets bit 1 of the requests, and the second argument of the ids form is merged in as a
// ready mask, which gives (1 << 1) | (1 << 20).
TEST_F(show_controller_test, panel_reports_reach_the_show) {
  show_interface show;
  show.get_time_line().call_update_callback(1);
  show.get_keyframe_editor().call_update_callback_ids(1, 1u << 20);
  EXPECT_EQ(show.update_requests.get_bits(), (1u << 1) | (1u << 20));

  // A speed sent by the time line comes back to it through the show and also reaches the master
  // clock and the layers. The negative value must arrive with its sign.
  show.get_time_line().call_update_callback_speed(-2.0);
  EXPECT_EQ(show.get_show_data().master_clock.get_play_speed(), -2.0);
  EXPECT_EQ(show.get_time_line().play_speed, -2.0);
  for (const layer* row : show.get_sequence_interface().get_current_sequence()->sub_sequences.front()->layers)
    EXPECT_EQ(row->play_speed, -2.0);

  show.get_time_line().call_update_callback_time(timing::time(7e6));
  EXPECT_EQ(show.get_show_data().master_clock.get_current_time(), timing::time(7e6));
  // Report 4 refreshes the selected clips and report 6 rebuilds the clip items, so the report
  // number alone picks the action.
  show.get_time_line().call_update_callback(4);
  EXPECT_EQ(show.get_layer_interface().get_selected_clips_refresh_count(), 1);
  show.get_time_line().call_update_callback(6);
  EXPECT_EQ(show.get_time_line().get_clip_items_rebuild_count(), 1);
}

TEST_F(show_controller_test, a_module_without_callback_reports_and_sends_nothing) {
  // This panel stands alone and belongs to no show, so nothing has given it a callback.
  time_line panel;
  const test::log_capture log;
  const oxel::test::expect_assertions expected_assertions;
  panel.call_update_callback(1);
  EXPECT_EQ(log.count(ERROR, "show_controller_modulecall_update_callback : callback not valid"), 1);
}

TEST_F(show_controller_test, used_media_names_keep_duplicates_of_media_clips_only) {
  show_interface show;
  layer* row = show.get_sequence_interface().sequences.front()->sub_sequences.front()->add_layer(false);
  const char* names[] = {"a.mov", "a.mov", "", "b.mov"};
  double at = 0.0;
  for (const char* name : names) {
    // The start time grows inside the call, so the clips start at 1e6, 2e6, 3e6 and 4e6 and no two
    // share a place.
    row->create_container(row->id, timing::time(at += 1e6), clip_kind_media)->state.mn2 = name;
  }
  row->create_container(row->id, timing::time(at += 1e6), clip_kind_fx_stack)->state.mn2 = "c.mov";
  std::multiset<std::string> used;
  show.collect_used_media_names(used);
  // The multiset keeps "a.mov" twice, once per clip. The empty name is dropped, and so is "c.mov",
  // because its clip is an fx stack even though the name is filled in.
  EXPECT_EQ(used, (std::multiset<std::string>{"a.mov", "a.mov", "b.mov"}));
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

TEST_F(show_controller_test, the_play_hooks_press_the_shows_play_and_pause_buttons) {
  // A fresh interface carries no callback from earlier cases, so the list below holds just the
  // presses made here.
  singleton<oglui::oglui_interface>::destroy_instance();
  std::vector<oglui::event> pressed;
  singleton<oglui::oglui_interface>::get_instance()->set_event_callback([&pressed](oglui::event& e) {
    // The event arrives by reference, so a copy is stored for the checks at the end.
    pressed.push_back(e);
    return true;
  });
  // Before the show exists both callbacks hold the do-nothing callable.
  ASSERT_TRUE(timecode_play_callback);
  ASSERT_TRUE(timecode_pause_callback);
  // Calling them without a show must be harmless, so callers need no check of their own.
  timecode_play_callback();
  timecode_pause_callback();
  EXPECT_TRUE(pressed.empty());
  {
    show_interface show;
    // Button ids are offsets from this base, so Play arrives as 5000 + 1242 = 6242 and Pause as
    // 6243.
    show.ui_id_base = 5000;
    show_interface::call_play_hook();
    show_interface::call_pause_hook();
  }
  show_interface::call_play_hook();  // the show is gone: nothing happens
  timecode_pause_callback();
  // The callback refers to `pressed`, a local, so the interface is destroyed before that vector
  // goes out of scope.
  singleton<oglui::oglui_interface>::destroy_instance();
  // Two presses are expected in total, so the calls before and after the show's lifetime added
  // none. The size is asserted first because the next lines index the vector.
  ASSERT_EQ(pressed.size(), 2u);
  EXPECT_EQ(pressed[0].id, 5000 + 1242);
  EXPECT_EQ(pressed[0].s_value, "Play");
  EXPECT_EQ(pressed[0].type, 3);
  EXPECT_EQ(pressed[1].id, 5000 + 1243);
  EXPECT_EQ(pressed[1].s_value, "Pause");
}

}  // namespace
}  // namespace oxel::show
