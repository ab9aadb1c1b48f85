// The offline rendering panel's events and its output file name, on a panel
// whose id base is 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/show/sequence.h"
#include "oxel/singleton.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_panels.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// Feeds events straight into a rendering_interface, with no dialog built, and reads the results
// from the panel's fields. The show data is created after the base SetUp and handed over as a
// plain pointer, so the panel does not own it.
class rendering_events_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    data = std::make_unique<show_data>();
    panel.set_show_data(data.get());
  }
  // With an id base of 0 the offset is the whole event id. Typed numbers travel in d_value and
  // choices in i_value. The result is the callback's own: true means the panel claimed the event,
  // not that it took the value.
  bool send(int offset, double d = 0.0, int i = 0) {
    oglui::event e(0, offset);
    e.d_value = d;
    e.i_value = i;
    return panel.oglui_callback(e);
  }

  // Declared before the panel, so it is destroyed after it and the pointer given to set_show_data
  // stays valid for the panel's whole life.
  std::unique_ptr<show_data> data;
  rendering_interface panel;
};

TEST_F(rendering_events_test, sizes_rates_and_multisampling_keep_to_their_allowed_values) {
  // A width of 10 is stored as 16, while a height of 720 goes in unchanged.
  EXPECT_TRUE(send(rendering_interface::width_offset, 10.0));
  EXPECT_EQ(panel.output_width, 16);
  EXPECT_TRUE(send(rendering_interface::height_offset, 720.0));
  EXPECT_EQ(panel.output_height, 720);
  EXPECT_TRUE(send(rendering_interface::frame_rate_offset, 0.0, 25000));
  // 48000 is not taken: the event still counts as handled, but the rate stays at the 25000 set
  // just before.
  EXPECT_TRUE(send(rendering_interface::frame_rate_offset, 0.0, 48000));
  EXPECT_EQ(panel.frame_rate, 25000);
  EXPECT_TRUE(send(rendering_interface::msaa_offset, 0.0, 8));
  // Same rule as for the rate: 3 is claimed and dropped, so 8 stays.
  EXPECT_TRUE(send(rendering_interface::msaa_offset, 0.0, 3));
  EXPECT_EQ(panel.msaa, 8);
  EXPECT_TRUE(send(rendering_interface::vci_offset));
  EXPECT_EQ(panel.output_video_format, render_job::format_vci);
  EXPECT_TRUE(send(rendering_interface::sequences_offset, 0.0, 4));
  EXPECT_TRUE(send(rendering_interface::sub_sequences_offset, 0.0, 6));
  EXPECT_TRUE(send(rendering_interface::output_mode_offset, 0.0, 1));
  EXPECT_EQ(panel.sequence_id, 4);
  EXPECT_EQ(panel.sub_sequence_id, 6);
  EXPECT_EQ(panel.rendering_mode, 1);
  // 1830 belongs to no control that the panel handles, so the event is left for others.
  EXPECT_FALSE(send(1830));
}

// The out point must lie after the in point. Setting in to 100 while out is 50 moves out to 101
// instead of refusing the new in point.
TEST_F(rendering_events_test, an_in_point_not_before_the_out_point_pushes_out_one_frame_later) {
  EXPECT_TRUE(send(rendering_interface::out_offset, 50.0));
  EXPECT_TRUE(send(rendering_interface::in_offset, 100.0));
  EXPECT_EQ(panel.time_in.to_frames(), 100);
  EXPECT_EQ(panel.time_out.to_frames(), 101);
  // The buttons take the show's time (paused at frame 5).
  data->master_clock.set_play_speed(0.0);
  timing::time five;
  five.from_frames(5);
  data->master_clock.set_time_now(five);
  // Frame 5 is not after the in point at 100, so the out point still reads 101 after the button.
  EXPECT_TRUE(send(rendering_interface::out_button_offset));
  EXPECT_EQ(panel.time_out.to_frames(), 101);
  // With the in point down at 2, frame 5 is a valid out point and the same button now takes it.
  EXPECT_TRUE(send(rendering_interface::in_offset, 2.0));
  EXPECT_TRUE(send(rendering_interface::out_button_offset));
  EXPECT_EQ(panel.time_out.to_frames(), 5);
  // In and out would both be 5. Equal counts as not before, so out moves on to 6.
  EXPECT_TRUE(send(rendering_interface::in_button_offset));
  EXPECT_EQ(panel.time_in.to_frames(), 5);
  EXPECT_EQ(panel.time_out.to_frames(), 6);
}

TEST_F(rendering_events_test, the_output_name_gets_the_extension_of_its_format) {
  // The field before is the name the panel holds when set_file_name is called. It matters when the
  // new name is empty: a held kept.mp4 survives, while an empty one gives way to default_render.
  struct row {
    const char* before;
    const char* name;
    int format;
    const char* after;
  };
  // A foreign extension is kept and the right one appended, as in clip.vci.mp4, but text after the
  // format's own extension is cut, as in clip.mp4.old. A format without an extension here, such as
  // 7, leaves the name as typed.
  const row rows[] = {
      {"", "clip", render_job::format_mp4, "clip.mp4"},
      {"", "clip.mp4", render_job::format_mp4, "clip.mp4"},
      {"", "clip.vci", render_job::format_mp4, "clip.vci.mp4"},
      {"", "clip.mp4.old", render_job::format_mp4, "clip.mp4"},
      {"", "", render_job::format_mp4, "default_render.mp4"},
      {"kept.mp4", "", render_job::format_mp4, "kept.mp4"},
      {"kept.vci", "", render_job::format_vci, "default_render.vci"},
      {"", "take.vci.vci", render_job::format_vci, "take.vci.vci"},
      {"", "any.name", 7, "any.name"},
  };
  for (const row& r : rows) {
    // Set again for each row, so that no row depends on the result of the one before.
    panel.file_name = r.before;
    panel.set_file_name(r.name, r.format);
    EXPECT_EQ(panel.file_name, r.after) << r.name;
  }
}

// Here update_oglui does the work, and it replaces an extension where set_file_name would append
// to it. The dot in renders.v2 belongs to a folder and must not be taken for the start of an
// extension, whichever slash follows it.
TEST_F(rendering_events_test, switching_the_format_swaps_the_extension_of_the_last_path_component_only) {
  struct row {
    const char* before;
    int format;
    const char* after;
  };
  const row rows[] = {
      {"shot.vci", render_job::format_mp4, "shot.mp4"},
      {"renders.v2/shot", render_job::format_mp4, "renders.v2/shot.mp4"},
      {"renders.v2\\shot", render_job::format_vci, "renders.v2\\shot.vci"},
      {"a/shot.mp4", render_job::format_mp4, "a/shot.mp4"},
      {"a/shot.mp4", render_job::format_vci, "a/shot.vci"},
  };
  for (const row& r : rows) {
    panel.file_name = r.before;
    // Written directly rather than through a format event, so that the refresh alone has to bring
    // the name into line.
    panel.output_video_format = r.format;
    panel.update_oglui();
    EXPECT_EQ(panel.file_name, r.after) << r.before;
  }
}

// The folder content/renders/ is put before a bare name. A name that brings its own folder
// replaces the whole path, and its backslash is stored as a forward slash.
TEST_F(rendering_events_test, a_typed_name_without_a_folder_stays_in_the_folder_of_the_current_file) {
  panel.file_name = "content/renders/old.mp4";
  oglui::event typed(0, rendering_interface::file_name_offset);
  typed.s_value = "new.mp4";
  EXPECT_TRUE(panel.oglui_callback(typed));
  EXPECT_EQ(panel.file_name, "content/renders/new.mp4");
  typed.s_value = "elsewhere\\other.mp4";
  EXPECT_TRUE(panel.oglui_callback(typed));
  EXPECT_EQ(panel.file_name, "elsewhere/other.mp4");
  // The current file has no folder now, so nothing is put in front of the typed name.
  panel.file_name = "plain.mp4";
  typed.s_value = "next.mp4";
  EXPECT_TRUE(panel.oglui_callback(typed));
  EXPECT_EQ(panel.file_name, "next.mp4");

  // The chooser's answer, only when confirmed and not replayed.
  oglui::event chosen(0, rendering_interface::export_dialog_offset);
  chosen.b_value = true;
  chosen.s_value = "picked/clip";
  // A replayed answer is still claimed, but the file name must not change.
  chosen.network_event = true;
  EXPECT_TRUE(panel.oglui_callback(chosen));
  EXPECT_EQ(panel.file_name, "next.mp4");
  // The same answer as a local event is taken, and the name gets the extension of the current
  // format.
  chosen.network_event = false;
  EXPECT_TRUE(panel.oglui_callback(chosen));
  EXPECT_EQ(panel.file_name, "picked/clip.mp4");
}

// The active flag and the progress are set by hand, so no real render runs. The percentage is cut,
// not rounded: 42.7 shows as 42.
TEST_F(rendering_events_test, during_a_render_only_the_record_button_acts_and_it_cancels) {
  panel.rendering_active = true;
  panel.progress = 42.7;
  panel.update_oglui();
  EXPECT_EQ(panel.status_text, "Recording 42%");
  EXPECT_FALSE(send(rendering_interface::width_offset, 640.0));
  // 320 is the width the panel starts with; the refused event has left it alone.
  EXPECT_EQ(panel.output_width, 320);
  EXPECT_FALSE(send(rendering_interface::mp4_offset));
  EXPECT_TRUE(send(rendering_interface::record_offset));
  EXPECT_FALSE(panel.is_rendering_active());
  EXPECT_EQ(panel.status_text, "Cancelled ");
  EXPECT_EQ(panel.status_index, rendering_interface::status_cancelled);
  // Recording again with no sequence to render ends in the error status.
  EXPECT_TRUE(send(rendering_interface::record_offset));
  EXPECT_FALSE(panel.is_rendering_active());
  EXPECT_EQ(panel.status_text, "An error occurred ");
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

// The dialog under the toolkit, on a show of two sequences.
class rendering_window_test : public rendering_events_test {
 protected:
  // The toolkit must exist before build_oglui, because the dialog is later looked up in it.
  void SetUp() override {
    singleton<oglui::oglui_interface>::get_instance();
    rendering_events_test::SetUp();
    panel.build_oglui(0);
  }
  // Takes the dialog out while the toolkit is still there, then destroys the toolkit, and only
  // then lets the base class clean up. The check covers a test whose dialog was not found.
  void TearDown() override {
    if (auto* top = dialog()) singleton<oglui::oglui_interface>::get_instance()->remove_container(top, true);
    singleton<oglui::oglui_interface>::destroy_instance();
    rendering_events_test::TearDown();
  }
  // Gives null when the toolkit has no such widget or when it is not a container, so tests assert
  // on it before using item().
  oglui::container* dialog() {
    return dynamic_cast<oglui::container*>(singleton<oglui::oglui_interface>::get_instance()->get_item(
        rendering_interface::rendering_window_offset, oglui::type_widget));
  }
  // Uses dialog() without a check, so it may only be called while the dialog exists.
  oglui::item* item(int offset) { return dialog()->find_item(offset, oglui::type_any); }
};

TEST_F(rendering_window_test, the_dialog_shows_the_settings_the_file_name_and_the_sequences) {
  ASSERT_NE(dialog(), nullptr);
  // Has a folder and no extension, so the refresh must add .mp4 and the field must show only the
  // last component, shot.mp4.
  panel.file_name = "renders.v2/shot";
  panel.output_video_format = render_job::format_mp4;
  panel.frame_rate = 25000;
  sequence* current = data->sequence_iface.get_current_sequence();
  ASSERT_NE(current, nullptr);
  panel.sequence_id = current->id;
  panel.update_oglui();
  EXPECT_EQ(item(rendering_interface::file_name_offset)->get_label(), "shot.mp4");
  EXPECT_EQ(dynamic_cast<oglui::combo*>(item(rendering_interface::frame_rate_offset))->get_selected_id(), 25000);
  EXPECT_TRUE(dynamic_cast<oglui::toggle*>(item(rendering_interface::mp4_offset))->get_value());
  EXPECT_FALSE(dynamic_cast<oglui::toggle*>(item(rendering_interface::vci_offset))->get_value());
  auto* sequences = dynamic_cast<oglui::combo*>(item(rendering_interface::sequences_offset));
  ASSERT_EQ(sequences->get_item_count(), static_cast<int>(data->sequence_iface.get_sequences().size()));
  EXPECT_EQ(sequences->get_selected_id(), current->id);
  EXPECT_EQ(dynamic_cast<oglui::combo*>(item(rendering_interface::sub_sequences_offset))->get_item_count(),
            static_cast<int>(current->sub_sequences.size()));
  EXPECT_EQ(item(rendering_interface::record_offset)->get_style(), 86);
}

// Each box of the dialog grows to hold what it holds: none spills over the
// boxes below it, which then take no click meant for them.
TEST_F(rendering_window_test, every_box_holds_its_items_and_the_boxes_follow_each_other) {
  oglui::container* top = dialog();
  ASSERT_NE(top, nullptr);
  top->set_visible(true);
  panel.update_oglui();
  int previous_bottom = 0;
  // The ids are listed from top to bottom, not in numeric order: each box must start at or below
  // the bottom of the one before it.
  for (const int box_id : {1808, 1801, 1802, 1804, 1805, 1806}) {
    SCOPED_TRACE(box_id);
    auto* box = dynamic_cast<oglui::container*>(item(box_id));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_width(), 180);
    const oglui::vector2i at = box->get_absolute_position();
    EXPECT_GE(at.y(), previous_bottom);
    // From here on this is the current box's own bottom edge, which the loop over its items uses
    // as their limit; the next box is then measured against it.
    previous_bottom = at.y() + box->get_height();
    for (int i = 0; i < box->get_item_count(); ++i) {
      const oglui::item* inner = box->get_item_at_index(i);
      const oglui::vector2i in = inner->get_absolute_position();
      EXPECT_LE(in.y() + inner->get_height(), previous_bottom) << inner->get_label();
      EXPECT_LE(in.x() + inner->get_width(), at.x() + box->get_width()) << inner->get_label();
    }
  }
}

}  // namespace
}  // namespace oxel::show
