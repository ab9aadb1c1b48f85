// The Clip Editor's pages of the records inside a clip: the composer of a
// Composer clip (its sources and output) and the link of a Composition
// clip to the sequence it plays.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// The composer page's items, each range holding one item per source.
constexpr int use_source_alpha_offset = 50643052;
constexpr int use_custom_resolution_offset = 50643053;
constexpr int composer_width_offset = 50643054;
constexpr int composer_height_offset = 50643055;
constexpr int add_source_offset = 50643100;
// The per-source ranges start at least 500 ids apart, so they stay disjoint only while
// max_page_sources is at most 500. The item of source k has the id of its range's start plus k.
constexpr int source_layer_offset = 50643101;
constexpr int remove_source_offset = 50643601;
constexpr int source_row_offset = 50644101;
constexpr int source_blend_offset = 50644601;
constexpr int source_alpha_offset = 50645101;

bool in_range(int offset, int first, int last) { return offset >= first && offset <= last; }

timing::time time_of(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

// Rounds to the nearest frame, halves away from zero, so a slider value of 12.5 gives frame 13
// where a plain cast would give 12.
std::int64_t frames_of(double value) { return static_cast<std::int64_t>(std::llround(value)); }

}  // namespace

// Answers true when the composer took the event; on false, on_composer_event drops the undo action
// it prepared. The ui_id_base must be set first, since every item is recognised by its distance
// from it.
bool composer::apply_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  const std::size_t n = source_ids.size();
  // The source of an item of a per-source range, or null outside the list.
  const auto source_at = [&](int first) -> layer_parameters* {
    // The index stays signed until it is known not to be negative; cast earlier, an id below the
    // range would turn into a huge index.
    const int i = offset - first;
    return i >= 0 && static_cast<std::size_t>(i) < n ? &source_ids[static_cast<std::size_t>(i)] : nullptr;
  };
  switch (offset) {
    case use_source_alpha_offset: use_source_alpha = e.b_value; return true;
    case use_custom_resolution_offset: use_custom_resolution = e.b_value; return true;
    case composer_width_offset: width = static_cast<int>(e.d_value); return true;
    case composer_height_offset: height = static_cast<int>(e.d_value); return true;
    case add_source_offset:
      // Each item range holds one item per source: a source past them
      // would take the ids of the next range's items.
      if (n >= max_page_sources) {
        singleton<log_manager>::get_instance()->add_message(
            "composer : a composer holds at most " + std::to_string(max_page_sources) + " sources", WARNING, "");
        // Answering false here also keeps a refused source out of the undo history.
        return false;
      }
      // The -1 matches the page's "no selection" entry, and blend entries are numbered from 1, so
      // a new source starts with no layer, the first blend function and full alpha.
      source_ids.push_back({-1, 1, 1.0});
      return true;
    default: break;
  }
  if (in_range(offset, source_layer_offset, source_layer_offset + max_page_sources - 1)) {
    if (layer_parameters* s = source_at(source_layer_offset)) s->id = e.i_value;
    return true;
  }
  if (in_range(offset, remove_source_offset, remove_source_offset + max_page_sources - 1)) {
    // Offset 50643603 removes the source at index 2. Those after it move down one place, so their
    // item ids name other sources until the page is built again for the new count.
    if (source_at(remove_source_offset) != nullptr)
      source_ids.erase(source_ids.begin() + (offset - remove_source_offset));
    return true;
  }
  if (in_range(offset, source_blend_offset, source_blend_offset + max_page_sources - 1)) {
    if (layer_parameters* s = source_at(source_blend_offset)) s->blend_mode = e.i_value;
    return true;
  }
  if (in_range(offset, source_alpha_offset, source_alpha_offset + max_page_sources - 1)) {
    if (layer_parameters* s = source_at(source_alpha_offset)) {
      // A value request goes the other way: the stored alpha is written into the event for the
      // asker, and the source stays unchanged.
      if (e.event_type == oglui::event_type::value_request)
        e.d_value = s->alpha;
      else
        s->alpha = e.d_value;
    }
    return true;
  }
  // Ids of the source rows themselves end here too, since a row is only a holder for its controls.
  return false;
}

bool layer_interface::on_composer_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  // The upper bound is the last id of the alpha range, 50645101 + 499. The span also covers the
  // row ids, which apply_event then turns down.
  const bool item_range = offset == use_source_alpha_offset || offset == use_custom_resolution_offset ||
                          offset == composer_width_offset || offset == composer_height_offset ||
                          offset == add_source_offset || in_range(offset, source_layer_offset, 50645600);
  if (!item_range) return false;
  // The item's string id carries the selection that update_composer_properties_w encoded, so the
  // edit reaches the clip the page was showing.
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return false;
  layer_container& clip = *item.containers.front();
  // Prepared before the change, kept only when the composer took the event;
  // a value request reads and records nothing.
  std::unique_ptr<undo_action> prepared;
  if (!e.network_event && e.event_type != oglui::event_type::value_request)
    prepared = push_modify_containers_action(item.seq->id, multiple_selection_item_id, {clip.id}, e.event_name, false);
  // Set before apply_event, which subtracts it from the event id; a composer whose page was not
  // yet refreshed may not hold the current base.
  clip.composer_.ui_id_base = ui_id_base;
  if (!clip.composer_.apply_event(e)) return false;
  if (prepared) singleton<undo_manager>::get_instance()->push_action(std::move(prepared));
  call_update_callback(1);
  return true;
}

// The Composition page.

void layer_interface::go_to_composition_region(const selection_item& item) {
  // The item must have a sequence and at least one container, which on_composition_event checks
  // before it calls this.
  layer_container& clip = *item.containers.front();
  const container_state& s = clip.state;
  const sequence* linked = data_->sequence_iface.find_sequence(s.comst.id);
  const sub_sequence* part = linked != nullptr ? linked->find_sub_sequence_by_screen(-1) : nullptr;
  if (part == nullptr) return;
  const time_region* region = nullptr;
  for (const time_region& r : part->regions)
    if (r.id == s.comst.region) region = &r;
  if (region == nullptr) return;
  timing::time t = region->start;
  // Turns the region's start into a time on the layer's clock. At speed 2 with the in point at
  // 100, a region at 300 gives (300 - 100) / 2 = frame 100. At speed -0.5 with the out point at
  // 500 it gives (500 - 300) / 0.5 = frame 400.
  const double speed = clip.get_default_value(15);
  if (speed >= 0.0)
    t = t - s.os;
  else if (static_cast<std::int64_t>(s.oe.get_usec()) != static_cast<std::int64_t>(s.os.get_usec()))
    t = s.oe - t;
  else
    t = item.seq->duration - t;
  // Speed 0 skips the division and leaves the distance unscaled.
  if (speed != 0.0) t = time_of(static_cast<std::int64_t>(static_cast<double>(t.to_frames()) / std::fabs(speed)));
  if (layer* row = item.seq->find_layer_of_container(item.containers.front()))
    row->seek_composition(t.get_milliseconds());
}

void layer_interface::capture_composition_point(const selection_item& item, bool out_point) {
  const std::shared_ptr<layer_container>& clip = item.containers.front();
  const timing::time now = data_->master_clock.get_current_time();
  const timing::time end = clip->start + clip->duration;
  std::int64_t g = 0;
  layer* row = item.seq->find_layer_of_container(clip);
  // A clip of zero duration has no end here, so any time from its start on counts as inside it.
  if (row != nullptr && now >= clip->start && (now < end || clip->duration.to_frames() == 0)) {
    const sequence* linked = data_->sequence_iface.find_sequence(clip->state.comst.id);
    timing::time played;
    row->get_composition_time(played, now, linked != nullptr ? linked->duration : timing::time());
    // The played position was read on the line before; the seek to 0 has to come after that
    // reading.
    row->seek_composition(0);
    g = played.to_frames();
  }
  if (now < clip->start || g < 0) g = 0;
  // A set lop keeps the out point as it is, and lip does the same for the in point below.
  if (out_point && !clip->state.lop) clip->state.oe = time_of(g);
  if (!out_point && !clip->state.lip) clip->state.os = time_of(g);
}

bool layer_interface::on_composition_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  // The two excluded ids take no input here; 50643073 is the label of the absolute play time.
  if (!in_range(offset, 50643067, 50643087) || offset == 50643073 || offset == 50643082) return false;
  // The play mode, free run and speed items go through the parameter writers.
  if (in_range(offset, 50643070, 50643072)) {
    // The distance from the first id is the mode's number: 50643070 stores 0 for loop, 50643071
    // stores 1 for once and 50643072 stores 2 for ping.
    set_integer_parameter(e, 18, offset - 50643070);
    return true;
  }
  if (offset == 50643075) {
    set_bool_parameter(e, 9, e.b_value);
    return true;
  }
  if (offset == 50643076) {
    set_real_parameter(e, 15, e.d_value);
    return true;
  }
  const selection_item item = decode_selection_item(e.string_id);
  // The id belongs to this page even when no clip can be found, so the event still counts as
  // handled.
  if (item.seq == nullptr || item.containers.empty() || data_ == nullptr) return true;
  const std::shared_ptr<layer_container>& clip = item.containers.front();
  container_state& s = clip->state;
  // Buttons and combos record on every event; sliders and the time buttons
  // once, on the event that starts the edit.
  const bool continuous = in_range(offset, 50643068, 50643069) || offset == 50643074 || offset == 50643078 ||
                          offset == 50643079 || offset == 50643086 || offset == 50643087;
  // The clock toggle 50643085 is left out because it pauses or resumes the layer's clock and
  // changes nothing in the clip. For the continuous items, b_value marks the event that starts the
  // edit, so a drag gives one record.
  if (offset != 50643085 && (!continuous || e.b_value)) {
    selection_item first = item;
    // Only the first container is changed below, so only that one is recorded.
    first.containers.resize(1);
    record_clip_edit(first, e);
  }
  switch (offset) {
    case 50643067:
      s.comst.id = e.i_value;
      request_time_line_update();
      break;
    case 50643068: {
      const timing::time t = time_of(frames_of(e.d_value));
      if (!s.lip) s.os = t;
      // An in point moved past the out point takes it along: with points 10 and 50, dragging in to
      // 80 sets both to 80, unless lop holds the out point.
      if (t > s.oe && !s.lop) s.oe = t;
      break;
    }
    case 50643069: {
      const timing::time t = time_of(frames_of(e.d_value));
      if (!s.lop) s.oe = t;
      // The mirror case: with points 100 and 200, dragging out to 60 brings the in point down to
      // 60 as well, unless lip holds it.
      if (t < s.os && !s.lip) s.os = t;
      break;
    }
    // Nothing is stored in the clip for the internal time; the new time is only handed to the
    // update callback.
    case 50643074: call_update_callback_time(time_of(frames_of(e.d_value)), 0, true, false); break;
    case 50643077: s.comst.custom = e.b_value; break;
    case 50643078: s.comst.w = static_cast<int>(e.d_value); break;
    case 50643079: s.comst.h = static_cast<int>(e.d_value); break;
    case 50643080: s.comst.region = e.i_value; break;
    case 50643081: go_to_composition_region(item); break;
    case 50643083: s.comst.tc_id = e.i_value; break;
    case 50643084: s.comst.tc_enable = e.b_value; break;
    case 50643085:
      if (clip->values.free_run)
        if (layer* row = item.seq->find_layer_of_container(clip)) {
          if (e.b_value)
            row->pause_clock();
          else
            row->resume_clock();
        }
      break;
    case 50643086: capture_composition_point(item, false); break;
    case 50643087: capture_composition_point(item, true); break;
    default: break;
  }
  return true;
}

}  // namespace oxel::show
