// The records of the timeline's toolkit classes and the placing of a clip block.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "input_test_support.h"
#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/log_level.h"
#include "platform/window/virtual_keys.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::event_recording_fixture;
using test::fake_input;
using test::oglui_fixture;
using test::ui;

template <typename T>
std::string record_of(const T& widget) {
  std::ostringstream out;
  widget.write(out);
  return out.str();
}

class timeline_widgets : public oglui_fixture {};

// An event of the kind from the item of that id.
event kind_event(int kind, int id) {
  event e;
  e.event_type = kind;
  e.id = id;
  return e;
}

// Each object is written and then read into one built with other values. clip_back starts
// unselected and region_back selected, so those checks pass only if the record set the flag. Where
// the text is written again and compared, the fields not checked by name are covered too.
TEST_F(timeline_widgets, each_record_reads_back_into_a_fresh_object_and_writes_the_same_text) {
  layer_clip_item clip("clip", 11, true);
  clip.show_duration = 900;
  clip.in_time = 30;
  clip.out_time = 120;
  clip.next_in_time = 100;
  const std::string clip_text = record_of(clip);
  // rfind with position 0 can match at the very start alone, so this tests for a prefix and leaves
  // the rest of the record open.
  EXPECT_EQ(clip_text.rfind("<layer_clip_item>\n<sd> 900 </sd> <va> 1 </va> <it> 30 </it> <ot> 120 </ot> "
                            "<ncit> 100 </ncit> <lci> <item>",
                            0),
            0u);
  layer_clip_item clip_back("", 0, false);
  std::istringstream clip_in(clip_text);
  clip_back.read(clip_in);
  EXPECT_TRUE(clip_back.selected);
  EXPECT_EQ(clip_back.next_in_time, 100);
  EXPECT_EQ(clip_back.get_id(), 11);
  EXPECT_EQ(record_of(clip_back), clip_text);

  time_region_item region("region", 12, false);
  region.region_id = 4;
  region.action_on_mouse_down = true;
  region.out_time = 77;
  const std::string region_text = record_of(region);
  EXPECT_EQ(region_text.rfind("<time_region_item>\n<time_region_item_item> <item>", 0), 0u) << "base text first";
  time_region_item region_back("", 0, true);
  std::istringstream region_in(region_text);
  region_back.read(region_in);
  EXPECT_EQ(region_back.region_id, 4);
  EXPECT_FALSE(region_back.selected);
  EXPECT_EQ(record_of(region_back), region_text);

  timeline_widget timeline("timeline", 13);
  timeline.show_duration = 5000;
  timeline.max_clip_per_layer = 3;
  const std::string timeline_text = record_of(timeline);
  EXPECT_NE(timeline_text.find("<layers_base_oglui_id> -999999999 </layers_base_oglui_id>"), std::string::npos);
  timeline_widget timeline_back("", 0);
  std::istringstream timeline_in(timeline_text);
  timeline_back.read(timeline_in);
  EXPECT_EQ(timeline_back.show_duration, 5000);
  EXPECT_EQ(timeline_back.max_clip_per_layer, 3);

  layer_widget row("row", 14);
  row.layer_id = 6;
  layer_widget row_back("", 0);
  std::istringstream row_in(record_of(row));
  row_back.read(row_in);
  EXPECT_EQ(row_back.layer_id, 6);

  keyframe_editor_widget curves("curves", 15);
  keyframe_editor_widget curves_back("", 0);
  std::istringstream curves_in(record_of(curves));
  curves_back.read(curves_in);
  EXPECT_EQ(curves_back.get_id(), 15);
  EXPECT_EQ(record_of(curves_back), record_of(curves));
}

TEST_F(timeline_widgets, readers_take_tags_in_any_order_and_report_a_cut_record) {
  layer_clip_item clip("clip", 1, false);
  // The unknown tag is skipped together with its value. After the closing tag the stream stands at
  // the text that follows, so records can be read one after another.
  std::istringstream reordered("<layer_clip_item>\n<ncit> 9 </ncit> <unknown> 3 </unknown> <it> 2 </it> "
                               "</layer_clip_item>\nnext");
  clip.read(reordered);
  EXPECT_EQ(clip.next_in_time, 9);
  EXPECT_EQ(clip.in_time, 2);
  std::string next;
  reordered >> next;
  EXPECT_EQ(next, "next");

  // The first tag belongs to another class, so the reader takes nothing from the stream and the
  // matching reader could still read the record.
  std::istringstream absent("<layer_widget>\n");
  clip.read(absent);
  absent >> next;
  EXPECT_EQ(next, "<layer_widget>") << "another record is left in place";

  // Created before the read so that the warning is caught. Fields read before the text breaks off
  // are kept, and the loss is one warning naming the item by its label, not an error.
  const oxel::test::log_capture log;
  std::istringstream cut("<layer_clip_item>\n<sd> 4 </sd>");
  clip.read(cut);
  EXPECT_EQ(clip.show_duration, 4);
  EXPECT_EQ(log.count(WARNING, "toolkit item record <layer_clip_item> \"clip\": the saved record ends before "
                               "</layer_clip_item>"),
            1);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST_F(timeline_widgets, the_region_bar_drops_its_items_before_reading) {
  time_regions_widget bar("bar", 20);
  bar.regions_base_oglui_id = 300;
  // Taken before the label is added, so the record holds no items, and an item found after the
  // read could only be the old one.
  const std::string text = record_of(bar);
  bar.add_item(new label("old region", 21));
  ASSERT_EQ(bar.get_items().size(), 1u);
  std::istringstream in(text);
  bar.read(in);
  EXPECT_TRUE(bar.get_items().empty());
  EXPECT_EQ(bar.regions_base_oglui_id, 300);
}

TEST_F(timeline_widgets, a_clip_block_spans_its_frames_on_its_row) {
  // Row 400 pixels wide; x = trunc(in / D x W), width = min(right, limit edge) - x.
  struct placement_case {
    const char* what;
    std::int64_t duration, in, out, limit;
    int x, width;
    std::int64_t stored_out;
  };
  // With 1000 frames on 400 pixels, in 100 is x 40 and out 300 is x 120, a width of 80; a limit of
  // 200 cuts it at x 80, a width of 40. An out frame before the in frame is stored as out +
  // (duration - in): 100 + 200 = 300 and 10 + 10 = 20. In the last case 133.3 and 266.7 are cut to
  // 133 and 266 before the width is taken.
  const placement_case cases[] = {
      {"up to its out frame", 1000, 100, 300, 500, 40, 80, 300},
      {"cut at the limit", 1000, 100, 300, 200, 40, 40, 300},
      {"in equals out: to the row's end", 1000, 250, 250, 1000, 100, 300, 250},
      {"in equals out, cut at the limit", 1000, 250, 250, 500, 100, 100, 250},
      {"out before in runs to the row's end", 1000, 800, 100, 2000, 320, 80, 300},
      {"out before in, cut at the limit", 1000, 800, 100, 900, 320, 40, 300},
      {"in 90, out 10 of 100 frames", 100, 90, 10, 100, 360, 40, 20},
      {"fractions are cut", 3, 1, 2, 3, 133, 133, 2},
  };
  for (const placement_case& c : cases) {
    SCOPED_TRACE(c.what);
    timeline_widget timeline("timeline", 30);
    auto* row = new layer_widget("row", 31);
    timeline.add_item(row);
    // Set after add_item, since joining the timeline gives the row the timeline's width.
    row->set_size(400, 20);
    auto* block = new layer_clip_item("clip", 32, false);
    row->add_item(block);
    // Duration and limit come first, because set_time_range() places the block at once from the
    // values it finds.
    block->show_duration = c.duration;
    block->next_in_time = c.limit;
    block->set_time_range(c.in, c.out);
    EXPECT_EQ(block->get_position().x(), c.x);
    EXPECT_EQ(block->get_width(), c.width);
    EXPECT_EQ(block->get_height(), 20) << "the row's height";
    EXPECT_EQ(block->out_time, c.stored_out);
  }

  layer_clip_item alone("clip", 33, false);  // no row: the frames are kept, nothing is placed
  alone.show_duration = 100;
  alone.set_time_range(40, 50);
  EXPECT_EQ(alone.get_position().x(), 0);
  EXPECT_EQ(alone.in_time, 40);

  layer_widget row("row", 34);  // an empty show: nothing is placed
  row.set_size(400, 20);
  auto* block = new layer_clip_item("clip", 35, false);
  block->set_time_range(10, 20);
  row.add_item(block);
  const vector2i before = block->get_position();
  block->set_time_range(50, 60);
  EXPECT_EQ(block->get_position(), before);
  EXPECT_EQ(block->in_time, 50);
  // The row's duration reaches its blocks, which are placed again.
  block->next_in_time = 100;
  // Frame 50 of 100 on 400 pixels is x 200 and frame 60 is x 240, hence the width of 40. The block
  // itself needs no further call.
  row.set_duration(100);
  EXPECT_EQ(block->show_duration, 100);
  EXPECT_EQ(block->get_position().x(), 200);
  EXPECT_EQ(block->get_width(), 40);
}

// A row never scrolls: its content is the row itself, even with a block past
// its end; and when the row changes size its blocks are placed again.
TEST_F(timeline_widgets, a_row_never_scrolls_and_places_its_blocks_again_when_resized) {
  timeline_widget timeline("timeline", 36);
  timeline.show_duration = 100;
  auto* row = new layer_widget("row", 37);
  timeline.add_item(row);
  row->set_size(200, 20);
  const auto add = [&](int id, std::int64_t in, std::int64_t out) {
    auto* block = new layer_clip_item("clip", id, false);
    block->next_in_time = 1000;
    block->in_time = in;
    block->out_time = out;
    row->add_item(block);
    return block;
  };
  layer_clip_item* inside = add(38, 50, 75);
  add(39, 150, 160);  // past the show's end: placed beyond the row
  EXPECT_EQ(inside->get_position().x(), 100);
  // The second block starts at 150 / 100 x 200 = 300, outside the row's 200 pixels. Counted as
  // content it would make the row scrollable.
  EXPECT_EQ(row->get_content_size(), row->get_size());
  EXPECT_EQ(row->get_scroll_offset(), vector2d(0.0, 0.0));

  row->set_size(400, 30);
  // Frame 50 is now at x 200 instead of 100, and the block's 25 frames take 100 pixels.
  EXPECT_EQ(inside->get_position().x(), 200);
  EXPECT_EQ(inside->get_width(), 100);
  EXPECT_EQ(inside->get_height(), 30);
  EXPECT_EQ(row->get_content_size(), row->get_size());
}

TEST_F(timeline_widgets, a_region_block_is_placed_on_its_bar_and_hit_along_its_top) {
  time_regions_widget bar("bar", 40);
  bar.set_size(500, 24);
  bar.show_duration = 50;
  auto* region = new time_region_item("region", 41, false);
  bar.add_item(region);
  // Adding the region links it to its bar, which gives the scale: 500 pixels for 50 frames is 10 a
  // frame, so frames 10 to 20 span x 100 to 200.
  EXPECT_EQ(region->row, &bar);
  region->set_time_range(10, 20);
  EXPECT_EQ(region->get_position().x(), 100);
  EXPECT_EQ(region->get_width(), 100);

  struct hit_case {
    vector2i point;
    bool hit;
  };
  // x plays no part, so points far to either side hit as well. y decides: 18 still hits, while 19
  // lies in the body and lets the pointer through.
  for (const hit_case& c : {hit_case{{5, 10}, true}, hit_case{{100000, 10}, true}, hit_case{{-50, 0}, true},
                            hit_case{{5, 18}, true}, hit_case{{5, 19}, false}}) {
    EXPECT_EQ(region->hit_test(c.point), c.hit) << c.point.x() << ", " << c.point.y();
  }
}

TEST_F(timeline_widgets, rows_are_twenty_pixels_high_and_take_the_timeline_width) {
  layer_widget row("row", 50);
  EXPECT_EQ(row.get_height(), 20);
  EXPECT_EQ(row.get_margin(), 0);

  timeline_widget timeline("timeline", 51);
  timeline.set_size(600, 200);
  timeline.show_duration = 250;
  auto* first = new layer_widget("a", 52);
  auto* second = new layer_widget("b", 53);
  // The rows bring no string id, so the timeline numbers them "0" and "1" in the order they are
  // added, and hands on its width and duration.
  timeline.add_item(first);
  timeline.add_item(second);
  EXPECT_EQ(first->get_string_id(), "0");
  EXPECT_EQ(second->get_string_id(), "1");
  EXPECT_EQ(second->get_width(), 600);
  EXPECT_EQ(second->show_duration, 250);
  EXPECT_EQ(timeline.get_rows().size(), 2u);

  // A block's selected state follows the events addressed to it.
  layer_clip_item clip("clip", 54, false);
  event select = kind_event(event_type::selection_changed, 54);
  select.b_value = true;
  clip.apply_event(select);
  EXPECT_TRUE(clip.selected);
  clip.apply_event(kind_event(event_type::selection_changed, 99));
  EXPECT_TRUE(clip.selected);
}

// A timeline window with one row holding one clip block "Intro" (string ids
// "0" and "5"); the application records what reaches it.
class timeline_editing : public event_recording_fixture {
 protected:
  // The clip gets its frames before it has a row, so it is placed when it is added: frame 10 of
  // 100 on 400 pixels is x 40. The row brings no string id and becomes "0", which with the clip's
  // "5" makes the "0 5" that events carry.
  void SetUp() override {
    event_recording_fixture::SetUp();
    timeline = new timeline_widget("timeline", 60);
    timeline->set_size(400, 100);
    timeline->show_duration = 100;
    ui().add_container(timeline);
    row = new layer_widget("row", 61);
    timeline->add_item(row);
    clip = new layer_clip_item("Intro", 62, false);
    clip->set_string_id("5");
    clip->next_in_time = 100;
    clip->set_time_range(10, 60);
    row->add_item(clip);
    events.clear();
  }
  // Posted events wait in the interface, so a test that calls a widget directly finds them in
  // `events` only after this.
  void deliver() { ui().deliver_events(); }

  fake_input keyboard;
  timeline_widget* timeline = nullptr;
  layer_widget* row = nullptr;
  layer_clip_item* clip = nullptr;
};

TEST_F(timeline_editing, f2_opens_the_rename_editor_without_consuming_the_key_and_not_with_a_modifier) {
  EXPECT_EQ(clip->get_position().x(), 40) << "placed when added to the row";
  keyboard.hold(false, false, true);
  // on_key() tells whether the key is consumed, and for F2 that is false even when the editor
  // opens. The test therefore looks at get_label_editor() and not at the result alone.
  EXPECT_FALSE(clip->on_key(platform::window::vk::f2, platform::window::key_phase::first_press));
  EXPECT_EQ(clip->get_label_editor(), nullptr) << "shift held";
  keyboard.hold(false, false, false);
  EXPECT_FALSE(clip->on_key(platform::window::vk::f2, platform::window::key_phase::release));
  EXPECT_EQ(clip->get_label_editor(), nullptr) << "a release opens nothing";

  // The interface sends keys to the item with the focus, so the clip needs it first.
  ui().set_focus_item(clip);
  ui().on_key(platform::window::vk::f2, platform::window::key_phase::first_press);
  ASSERT_NE(clip->get_label_editor(), nullptr);
  EXPECT_TRUE(clip->is_editing());
  EXPECT_EQ(ui().get_popup(), clip->get_label_editor());
  EXPECT_GE(clip->get_label_editor()->get_position().x(), clip->get_absolute_position().x() + 2);
  // A second F2 keeps the one editor.
  container* editor = clip->get_label_editor();
  EXPECT_FALSE(clip->on_key(platform::window::vk::f2, platform::window::key_phase::first_press));
  EXPECT_EQ(clip->get_label_editor(), editor);
}

TEST_F(timeline_editing, an_entered_name_renames_the_block_and_reaches_the_timeline_a_closed_editor_posts_nothing) {
  clip->start_label_edit();
  // The block learns from the event's kind how the editor ended: hide drops the text, rename
  // brings the new name in s_value. Both close the editor; value_changed leaves it open.
  const event closed = kind_event(event_type::hide, invalid_id);
  clip->on_label_edit_event(closed);
  EXPECT_EQ(clip->get_label_editor(), nullptr);
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(clip->is_editing());
  EXPECT_EQ(clip->get_label(), "Intro");
  deliver();
  EXPECT_TRUE(events.empty());

  clip->start_label_edit();
  const event other = kind_event(event_type::value_changed, invalid_id);
  clip->on_label_edit_event(other);
  EXPECT_TRUE(clip->is_editing()) << "other events are ignored";

  event entered = kind_event(event_type::rename, invalid_id);
  entered.s_value = "Outro";
  clip->on_label_edit_event(entered);
  EXPECT_EQ(clip->get_label(), "Outro");
  EXPECT_EQ(clip->get_label_editor(), nullptr);
  EXPECT_EQ(ui().get_focus_item(), clip);
  deliver();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::rename);
  EXPECT_EQ(events[0].id, 60) << "the timeline's own event";
  EXPECT_EQ(events[0].s_value, "Outro");
  EXPECT_EQ(events[0].string_id, "0 5") << "row and block numbers";
}

TEST_F(timeline_editing, a_copied_block_never_shares_the_editor_of_its_source) {
  clip->start_label_edit();
  ASSERT_NE(clip->get_label_editor(), nullptr);
  // The copy takes over the label and the frames but no editor. With a shared pointer, deleting
  // both blocks would delete the editor twice.
  auto* copy = new layer_clip_item(*clip);
  EXPECT_EQ(copy->get_label_editor(), nullptr);
  EXPECT_EQ(copy->in_time, 10);
  EXPECT_EQ(copy->get_label(), "Intro");
  row->add_item(copy);
  // Deleting both deletes each editor at most once (checked by the address sanitizer).
  delete clip;
  // Deleting a block closes its open editor and also takes the block off its row, which leaves the
  // row empty at the end.
  EXPECT_EQ(ui().get_popup(), nullptr);
  delete copy;
  EXPECT_TRUE(row->get_items().empty());
}

TEST_F(timeline_editing, escape_ends_any_interaction_and_is_consumed) {
  EXPECT_TRUE(timeline->on_key(platform::window::vk::escape, platform::window::key_phase::first_press))
      << "consumed also with no drag";
  EXPECT_FALSE(timeline->on_key(platform::window::vk::escape, platform::window::key_phase::release));

  // begin_drag() remembers the place and the frames as they are now, so it has to come before the
  // changes below. Those are made by hand, and Escape brings back x 40 and frame 10.
  timeline->begin_drag({clip});
  clip->set_position(200, 0);
  clip->in_time = 50;
  timeline->pending_drag = true;
  ui().set_focus_item(timeline);
  ui().on_key(platform::window::vk::escape, platform::window::key_phase::first_press);
  EXPECT_FALSE(timeline->drag_in_progress);
  EXPECT_FALSE(timeline->pending_drag);
  EXPECT_EQ(clip->get_position().x(), 40) << "put back";
  EXPECT_EQ(clip->in_time, 10);

  // Losing the focus ends a drag likewise.
  timeline->begin_drag({clip});
  clip->set_position(300, 0);
  timeline->on_focus_lost(nullptr);
  EXPECT_EQ(clip->get_position().x(), 40);
}

TEST_F(timeline_editing, block_events_come_through_the_row_as_timeline_events) {
  // A press on an unselected block asks for a selection; Ctrl adds to it.
  keyboard.hold(true, false, false);
  // value_changed with b_value set is how a block tells of a press. The timeline turns it into a
  // selection_changed of its own, and the application sees that one event and not the block's.
  event pressed = kind_event(event_type::value_changed, 62);
  pressed.b_value = true;
  clip->post_event(pressed);
  deliver();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::selection_changed);
  EXPECT_EQ(events[0].a_data, 1.0);
  EXPECT_EQ(events[0].string_id, "0 5");
  EXPECT_EQ(timeline->remembered_clip, clip);
  EXPECT_TRUE(clip->is_pressed());

  // A drop reports its pixel position as a frame of the show.
  events.clear();
  event dropped = kind_event(event_type::drop, 62);
  dropped.i_value = 7;
  // The pixels count from the row's start and not from the block's at x 40: 100 / 400 x 100 frames
  // = 25. i_value passes through unchanged, and the caller's string id arrives in s_data.
  dropped.a_data = 100.0;
  dropped.caller_string_id = "media";
  clip->post_event(dropped);
  deliver();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::drop);
  EXPECT_EQ(events[0].i_value, 7);
  EXPECT_DOUBLE_EQ(events[0].c_data, 25.0);
  EXPECT_EQ(events[0].s_data, "media");

  // An event naming no known block is dropped.
  events.clear();
  event stray = kind_event(event_type::rename, 62);
  // Row "0" exists but has no block "9". The string id decides, although the widget id 62 is that
  // of a real block.
  stray.string_id = "0 9";
  timeline->on_layer_event(stray);
  deliver();
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace oxel::oglui
