// The records of the timeline's toolkit classes and the placing of a clip block.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;

template <typename T>
std::string record_of(const T& widget) {
  std::ostringstream out;
  widget.write(out);
  return out.str();
}

class timeline_widgets : public oglui_fixture {};

TEST_F(timeline_widgets, each_record_reads_back_into_a_fresh_object_and_writes_the_same_text) {
  layer_clip_item clip("clip", 11, true);
  clip.show_duration = 900;
  clip.in_time = 30;
  clip.out_time = 120;
  clip.next_in_time = 100;
  const std::string clip_text = record_of(clip);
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
  EXPECT_FALSE(region_back.value);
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
  std::istringstream reordered("<layer_clip_item>\n<ncit> 9 </ncit> <unknown> 3 </unknown> <it> 2 </it> "
                               "</layer_clip_item>\nnext");
  clip.read(reordered);
  EXPECT_EQ(clip.next_in_time, 9);
  EXPECT_EQ(clip.in_time, 2);
  std::string next;
  reordered >> next;
  EXPECT_EQ(next, "next");

  std::istringstream absent("<layer_widget>\n");
  clip.read(absent);
  absent >> next;
  EXPECT_EQ(next, "<layer_widget>") << "another record is left in place";

  const oxel::test::log_capture log;
  std::istringstream cut("<layer_clip_item>\n<sd> 4 </sd>");
  clip.read(cut);
  EXPECT_EQ(clip.show_duration, 4);
  EXPECT_EQ(log.count(ERROR, "</layer_clip_item>"), 1);
}

TEST_F(timeline_widgets, the_region_bar_drops_its_items_before_reading) {
  time_regions_widget bar("bar", 20);
  bar.regions_base_oglui_id = 300;
  const std::string text = record_of(bar);
  bar.add_item(new label("old region", 21));
  ASSERT_EQ(bar.get_items().size(), 1u);
  std::istringstream in(text);
  bar.read(in);
  EXPECT_TRUE(bar.get_items().empty());
  EXPECT_EQ(bar.regions_base_oglui_id, 300);
}

TEST_F(timeline_widgets, a_clip_block_spans_its_frames_on_its_row) {
  struct placement_case {
    const char* what;
    std::int64_t duration, in, out, next_in;
    int x, width;
    std::int64_t stored_out;
  };
  const placement_case cases[] = {
      {"up to its out frame", 1000, 100, 300, 500, 40, 80, 300},
      {"cut at the next clip", 1000, 100, 300, 200, 40, 40, 300},
      {"in equals out: to the row's end", 1000, 250, 250, 250, 100, 300, 250},
      {"out before in runs to the row's end", 1000, 800, 100, 2000, 320, 80, 300},
      {"out before in, cut at the next clip", 1000, 800, 100, 900, 320, 40, 300},
  };
  for (const placement_case& c : cases) {
    SCOPED_TRACE(c.what);
    timeline_widget timeline("timeline", 30);
    auto* row = new layer_widget("row", 31);
    timeline.add_item(row);
    row->set_size(400, 20);
    auto* block = new layer_clip_item("clip", 32, false);
    row->add_item(block);
    block->show_duration = c.duration;
    block->in_time = c.in;
    block->out_time = c.out;
    block->next_in_time = c.next_in;
    block->update_placement();
    EXPECT_EQ(block->get_position().x(), c.x);
    EXPECT_EQ(block->get_width(), c.width);
    EXPECT_EQ(block->out_time, c.stored_out);
  }

  layer_clip_item alone("clip", 33, false);  // no row: nothing is placed
  alone.show_duration = 100;
  alone.out_time = 50;
  alone.update_placement();
  EXPECT_EQ(alone.get_position().x(), 0);
}

}  // namespace
}  // namespace oxel::oglui
