/*
 * Supplies what the show section tests share: a fixture, a richly filled show and a text
 * comparison. SetUp and TearDown throw away process-wide objects so that one test's graphs do not
 * show up in the next. build_golden_show sets values through the show's own interfaces, write
 * turns a show into section text, and first_difference explains a mismatch between two such texts.
 */
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "oxel/graph/graph_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show::test_support {

class show_section_test : public show_test {
 protected:
  // The show's graph block writes the process's graph manager: each test starts with a fresh one.
  void SetUp() override {
    show_test::SetUp();
    singleton<graph::graph_manager>::destroy_instance();
  }
  // Undoes SetUp in reverse: the singletons go first, the base fixture last. The colour correction
  // instance goes here too, in case the test created one.
  void TearDown() override {
    singleton<graph::graph_manager>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }

  static std::string write(show_interface& show) {
    std::ostringstream out;
    write_show_section(out, show);
    return out.str();
  }

  // The show the golden text describes: two sequences (the second a
  // composition), screens -1, 3 and 7, three layers on screen -1, two time
  // regions, two time-code inputs, two preview windows and rendering
  // settings that are not the defaults.
  static void build_golden_show(show_interface& show) {
    show_data& data = show.get_show_data();
    sequence_interface& owner = show.get_sequence_interface();
    // front() here and below relies on a new show holding one sequence, and that sequence one
    // screen with one layer; root therefore ends with three layers.
    sequence* first = owner.sequences.front();
    // The doubled and trailing spaces are part of the test: a reader that split the name into
    // words would lose them.
    first->name = "Opening  act ";
    sub_sequence* root = first->sub_sequences.front();
    first->add_sub_sequence(3);
    first->add_sub_sequence(7)->visible = false;
    layer* second = root->add_layer(false);
    second->lock = true;
    second->alpha = 0.25;
    layer* third = root->add_layer(false);
    third->name = "  lead-in";
    third->offline_render = true;
    third->create_container(third->id, timing::time(0.0), clip_kind_media);
    // Times are in microseconds, so this region lasts 4 seconds; the next starts at 5 seconds and
    // lasts 1.5.
    root->add_time_region(time_region{"Intro", timing::time(0.0), timing::time(4e6), -1}, true);
    root->add_time_region(time_region{" spaced ", timing::time(5e6), timing::time(1.5e6), -1}, true);
    root->itc_id = 2;
    root->itc_enable = true;
    root->ite = true;
    first->resolutions[-1] = {3840, 1080};
    first->auto_loop = true;
    sequence* compo = owner.add_sequence(true);
    compo->duration = timing::time(9e6);
    // Set after add_sequence, so that the first sequence is current whatever adding one selects.
    owner.current_sequence_id = first->id;
    owner.cft = 1.5;
    owner.cfe = true;

    time_code_interface& codes = show.get_time_code_interface();
    codes.add_time_code_parameters();
    time_code_parameters* midi = codes.add_time_code_parameters();
    midi->mode = 1;
    midi->midi = 2;
    midi->offset = -40;
    midi->offset_op = 1;
    midi->enable = false;

    preview_window_manager& previews = show.get_preview_window_manager();
    previews.add_window();
    previews.add_window();
    // Filled by position, so the order of the members matters: the last value, 7, is read back as
    // base_container_id.
    previews.preview_windows[1] = preview_window{800.0, 600.0, 1.25, 0.125, -0.5, 2, 3, 0.75, 1, 7};

    rendering_interface& render = show.get_rendering_interface();
    render.output_width = 1920;
    render.output_height = 1080;
    render.time_in = timing::time(1e6);
    render.time_out = timing::time(61e6);
    render.output_video_format = 3;
    render.sequence_id = first->id;
    render.sub_sequence_id = root->id;
    render.rendering_mode = 1;
    render.frame_rate = 25000;
    render.msaa = 8;
    render.file_name = "renders/opening take.vci";

    time_line& timeline = show.get_time_line();
    timeline.search_filter = "intro  take";
    timeline.time_current = timing::time(2.5e6);
    timeline.time_pos_min = 0.2;
    timeline.time_pos_max = 0.6;
    timeline.play_speed = 1.0;
    timeline.show_current_region = true;
    timeline.tc_auto = true;
    timeline.tc_id = 1;
    keyframe_editor& keyframes = show.get_keyframe_editor();
    keyframes.views.resize(2);
    keyframes.views[1].pan_zoom_in_x = 0.25;
    keyframes.views[1].pan_zoom_out_x = 0.5;
    keyframes.views[1].pan_zoom_out_y = 0.75;
    keyframes.views[1].grid_subdivisions = 4;
    keyframes.views[1].sync_with_timeline = false;

    data.master_clock.set_network_sync_max_frame_offset(0.75);
    data.master_clock.set_network_sync_max_system_time_frame_offset(3);
    show.si_super_widget_size = {1600, 900};
    data.si_layer_height = 18;
    data.default_clips_color[1] = clip_color{1.0, 0.5, 0.0, 1.0};
    data.region_show_time = timing::time(90e6);
    data.global_free_run = true;
    data.audio_sync_max_frame_offset = 1.5;
    data.is_current_sequence_selection_locked = true;
  }
};

// The first line on which two texts differ, both versions, for a failure message.
inline std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream left(a);
  std::istringstream right(b);
  std::string l;
  std::string r;
  for (int line = 1;; ++line) {
    const bool more_left = static_cast<bool>(std::getline(left, l));
    const bool more_right = static_cast<bool>(std::getline(right, r));
    // Texts that differ only in a final line break also end here, so callers compare the strings
    // themselves and use this for the message.
    if (!more_left && !more_right) return "no difference";
    if (!more_left || !more_right || l != r) return "line " + std::to_string(line) + ": [" + l + "] [" + r + "]";
  }
}

}  // namespace oxel::show::test_support
