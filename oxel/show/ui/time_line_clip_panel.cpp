// The timeline's per-frame refresh: toolbar values, pending scrolling and
// the composition part of the clip panel below the timeline.
#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"

namespace oxel::show {

namespace {

// These numbers are added to ui_id_base to find a widget, and the event handlers subtract the same
// base from an event's id. A number changed here has to change there as well, or the widget
// refreshed and the widget handled part ways.
constexpr int cross_fade_time_offset = 1248;
constexpr int cross_fade_enable_offset = 1249;
constexpr int free_run_offset = 178;
constexpr int wave_channel_offset = 1268;
constexpr int lock_source_offset = 1269;
constexpr int composition_time_offset = 1264;
constexpr int composition_pause_offset = 1265;
constexpr int composition_free_run_offset = 1266;
constexpr int free_run_parameter = 9;

// Answers null when the interface does not exist, when no item has the id and when the item is not
// a T, because dynamic_cast turns a null or mismatched pointer into null. Callers test the result,
// so a widget that is absent is simply not refreshed.
template <typename T>
T* find_ui(int id) {
  if (!singleton<oglui::oglui_interface>::exists()) return nullptr;
  return dynamic_cast<T*>(singleton<oglui::oglui_interface>::get_instance()->get_item(id, 0));
}

}  // namespace

void time_line::update() {
  {
    monitoring::profiler_scope section("time_line::update_oglui()");
  }
  show_data* data = get_show_data();
  if (data != nullptr) {
    if (auto* fade = find_ui<oglui::slider>(ui_id_base + cross_fade_time_offset))
      fade->set_value(data->sequence_iface.cft, true);
    if (auto* fade_on = find_ui<oglui::toggle>(ui_id_base + cross_fade_enable_offset))
      fade_on->set_value(data->sequence_iface.cfe);
    if (auto* free_run = find_ui<oglui::toggle>(ui_id_base + free_run_offset))
      free_run->set_value(data->global_free_run);
  }

  const bool scroll_x = pending_scroll_x != 0.0;
  // Vertical scrolling goes through the window's scroll bar and is left out without a window;
  // horizontal scrolling needs just the view range. Both ends of that range are moved by the same
  // amount, which pans without asking for another zoom.
  const bool scroll_y = pending_scroll_y != 0 && window != nullptr;
  if (scroll_x) set_view_range(time_pos_min + pending_scroll_x, time_pos_max + pending_scroll_x);
  if (scroll_y)
    window->set_vertical_scroll(window->get_vertical_scroll_bar().get_value() + pending_scroll_y);
  // One layout pass serves both directions, so it has to come after both scrolls.
  if (scroll_x || scroll_y) {
    monitoring::profiler_scope section("time_line::resize_update()");
    update_widget_sizes();
  }

  if (auto* channel = find_ui<oglui::combo>(ui_id_base + wave_channel_offset)) channel->set_selected_index(wave_channel);
  if (auto* source = find_ui<oglui::toggle>(ui_id_base + lock_source_offset)) source->set_value(lock_source);

  // The editor's own values every frame (its rebuilds only when asked).
  update_toolbar_oglui();

  // The composition part.
  composition = composition_display{};
  // The composition state was reset just above. An early return from here on therefore leaves it
  // at its defaults instead of showing values of a clip selected before.
  if (data == nullptr) return;
  const sequence* current = data->sequence_iface.get_current_sequence();
  if (current == nullptr) return;
  const auto clip = current->get_single_selected_container();
  const sub_sequence* part = current->get_current_sub_sequence();
  const layer* row = part != nullptr ? part->find_layer(part->current_layer_id) : nullptr;
  if (!clip || row == nullptr || clip->state.mm != clip_kind_composition) return;
  composition.active = true;

  // A missing link leaves frames at 0, and that is what allows the block for frames >= 1 to use
  // linked without testing it again.
  const sequence* linked = data->sequence_iface.find_sequence(clip->state.comst.id);
  const std::int64_t frames = linked != nullptr ? linked->duration.to_frames() : 0;
  const bool free_run = clip->get_default_value(free_run_parameter) > 0.5;
  composition.slider_enabled = free_run;
  composition.paused = row->clock_paused;
  composition.pause_enabled = free_run;
  // The toggle shows the opposite of the parameter: 0.0 is on, 1.0 is off, matching the handler
  // that stores 0.0 when it is switched on. At exactly 0.5 both free_run and the toggle are false.
  composition.free_run_toggle = !(clip->get_default_value(free_run_parameter) >= 0.5);
  // A linked sequence without a whole frame places nothing: as if missing.
  if (frames >= 1) {
    // Markers are fractions of the linked length while the slider counts frames: with 120 frames,
    // an in point at frame 30 gives a marker of 0.25.
    const double d = static_cast<double>(frames);
    composition.markers_visible = true;
    composition.in_frame = clip->state.os.to_frames();
    composition.out_frame = clip->state.oe.to_frames();
    composition.in_marker = static_cast<double>(composition.in_frame) / d;
    composition.out_marker = static_cast<double>(composition.out_frame) / d;
    timing::time t;
    row->get_composition_time(t, time_current, linked->duration);
    composition.time = t;
    composition.time_marker = static_cast<double>(t.to_frames()) / d;
    composition.slider_max = d;
    // The slider rests at 0 until the master clock reaches the clip, and a negative composition
    // time is also shown as 0. The time and its marker keep the unclamped value.
    const bool before_clip = data->master_clock.get_current_time() < clip->start;
    composition.slider_value = before_clip ? 0.0 : static_cast<double>(std::max<std::int64_t>(t.to_frames(), 0));
  }

  if (auto* slider = find_ui<oglui::slider>(ui_id_base + composition_time_offset)) {
    slider->set_value(composition.slider_value, true);
    slider->set_enabled(composition.slider_enabled);
  }
  if (auto* pause = find_ui<oglui::toggle>(ui_id_base + composition_pause_offset)) {
    pause->set_value(composition.paused);
    pause->set_enabled(composition.pause_enabled);
  }
  if (auto* free_run_toggle = find_ui<oglui::toggle>(ui_id_base + composition_free_run_offset))
    free_run_toggle->set_value(composition.free_run_toggle);
}

}  // namespace oxel::show
