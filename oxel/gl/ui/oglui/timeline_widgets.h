#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// The toolkit classes the timeline panel draws the show with, as far as
// their saved records reach: the members each record carries, their readers
// and writers, and the placing of a clip block on its row. Their drawing and
// pointer handling come with the timeline panel.

// The keyframe curve editor.
class keyframe_editor_widget : public item {
 public:
  keyframe_editor_widget(const std::string& name, int id) : item(name, id) {}
  int get_type() const override { return type_custom_item; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
};

// One clip on a layer row: spans its in to its out frame, up to the next
// clip's in frame.
class layer_clip_item : public item {
 public:
  layer_clip_item(const std::string& name, int id, bool selected);
  int get_type() const override { return type_custom_item; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Places the block on its row from the frames: left edge at in / row
  // duration of the row's width, right edge at the smaller of next in and
  // out over the row duration (the whole row when in equals out). A clip
  // whose out frame lies before its in frame runs past the row's end: it
  // spans to the end of the row (or the next clip's in frame) and its out
  // frame becomes row duration + out - in. Nothing while the row duration
  // is below 1 or the item has no row.
  void update_placement();

  std::int64_t show_duration = 0;  // `sd`
  bool selected = false;           // `va`
  std::int64_t in_time = 0;        // `it`
  std::int64_t out_time = 0;       // `ot`
  std::int64_t next_in_time = 0;   // `ncit`
};

// One layer row of the timeline.
class layer_widget : public container {
 public:
  layer_widget(const std::string& name, int id);
  int get_type() const override { return type_any; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  int layer_id = -1;               // `li`
  std::int64_t show_duration = 0;  // `sd`
};

// One time region on the region bar.
class time_region_item : public item {
 public:
  time_region_item(const std::string& name, int id, bool selected);
  int get_type() const override { return type_custom_item; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  bool value = false;
  bool action_on_mouse_down = false;
  int region_id = -1;
  std::int64_t in_time = 0;
  std::int64_t out_time = 0;
};

// The bar of time regions.
class time_regions_widget : public container {
 public:
  time_regions_widget(const std::string& name, int id);
  int get_type() const override { return type_any; }
  void write(std::ostream& out) const override;
  // Empties the bar before it reads its record.
  void read(std::istream& in) override;

  std::int64_t show_duration = 0;
  int regions_base_oglui_id = 0;
};

// The whole timeline.
class timeline_widget : public container {
 public:
  timeline_widget(const std::string& name, int id);
  int get_type() const override { return type_any; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  std::int64_t show_duration = 0;
  int layers_base_oglui_id = -999999999;
  int max_clip_per_layer = 0;
};

}  // namespace oxel::oglui
