// Starting cues and sending their running events to the toolkit, frame by frame.
#include <algorithm>
#include <cstdlib>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"

namespace oxel {

namespace {

// Only these types move gradually; running_value() hands out other events exactly as recorded.
bool glides(int item_type) {
  return item_type == oglui::type_slider || item_type == oglui::type_slider_ltc ||
         item_type == oglui::type_slider_2d;
}

// The delay comes before the window: a start at 1000 with a 500 ms delay and 2000 ms of execution
// runs from 1500 to 3500.
std::int64_t begin_ms(const cue_event_info& e) { return e.start_time + e.execution_delay.get_milliseconds(); }
std::int64_t end_ms(const cue_event_info& e) { return begin_ms(e) + e.execution_time.get_milliseconds(); }

// The item's value now, read from the toolkit into the value fields of `into`.
bool read_item_value(const oglui::event& recorded, oglui::event& into) {
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  switch (recorded.type) {
    case oglui::type_slider: {
      const auto [found, value] = ui->get_slider_value(recorded.id, recorded.string_id);
      into.d_value = value;
      return found;
    }
    case oglui::type_slider_ltc: {
      const auto [found, value] = ui->get_slider_ltc_value(recorded.id, recorded.string_id);
      into.d_value = value;
      return found;
    }
    // Stands for the 2D slider, since running_value() lets only gliding types through to here.
    default: {
      const auto [found, value] = ui->get_slider_2d_value(recorded.id, recorded.string_id);
      into.a_data = value.x();
      into.b_data = value.y();
      return found;
    }
  }
}

}  // namespace

// A cubic from 0 to 1 whose slopes at the two ends are 1 - ease_in and 1 - ease_out. With both at
// 0 it reduces to t itself; with both at 1 it is 3t² - 2t³, so t = 0.25 gives 0.15625. The clamp
// stops easing values outside 0..1 from overshooting.
double cue_interface::ease(double t, double ease_in, double ease_out) {
  const double s = (t * t * t - 2.0 * t * t + t) * (1.0 - ease_in) + (3.0 - 2.0 * t) * t * t +
                   (t * t * t - t * t) * (1.0 - ease_out);
  return std::clamp(s, 0.0, 1.0);
}

void cue_interface::start_cue(std::int32_t id, bool cue_triggered) {
  // Firing changes neither the cue's name nor its id.
  cue* c = cues.find_keeping_name_and_id(id);
  if (c == nullptr || c->event_list.empty()) return;
  c->cue_triggered = cue_triggered;
  const std::int64_t now = timing::get_system_time_ms_64();
  const std::size_t count = c->event_list.size();
  std::size_t first = 0;
  std::size_t last = count;
  if (c->random_mode) {
    // With 4 events and a draw of 10, first is 2 and last is 3, so the loop below runs once.
    first = static_cast<std::size_t>(std::rand()) % count;
    OXEL_ASSERT(first < count, "the random event lies in the cue's list");
    last = first + 1;
  }
  for (std::size_t i = first; i < last; ++i) {
    cue_event_info& e = c->event_list[i];
    // Must be set before begin_ms() and end_ms() are called, as both count from start_time.
    e.start_time = now;
    e.current_time = now;
    e.event.cue_trigger = cue_triggered;
    const std::int64_t start = begin_ms(e);
    const std::int64_t end = end_ms(e);
    // Taking the new timing and value keeps the running copy's item.
    cue_event_info* running = active_events.find_first(e.event, [start, end](const cue_event_info& r) {
      const std::int64_t r_start = begin_ms(r);
      const std::int64_t r_end = end_ms(r);
      // Both ends count as inside: against a running window of 1500 to 3500, a new one of 3000 to
      // 5000 matches by its start.
      return (start >= r_start && start <= r_end) || (end >= r_start && end <= r_end);
    });
    if (running != nullptr) {
      running->execution_time = e.execution_time;
      running->execution_delay = e.execution_delay;
      running->start_time = e.start_time;
      running->current_time = e.current_time;
      running->event = e.event;
      // Makes the next glide begin where the slider stands at that time, not where the earlier one
      // began.
      running->start_value_taken = false;
    } else {
      e.active = true;
      e.start_value_taken = false;
      active_events.push_back(e);
    }
  }
}

bool cue_interface::running_value(cue_event_info& running, std::int64_t now, oglui::event& out) const {
  out = running.event;
  if (!glides(running.event.type)) return true;
  const std::int64_t begin = begin_ms(running);
  const std::int64_t end = end_ms(running);
  // Read once per start, on the first frame after the delay. Reading it on each frame would pick
  // up the values this glide has itself sent and bend the curve.
  if (!running.start_value_taken) {
    running.start_value = running.event;
    if (!read_item_value(running.event, running.start_value) && value_request_callback) {
      // The callback works on a copy, so whatever it writes is dropped unless it returns true.
      oglui::event request = running.event;
      if (value_request_callback(request)) running.start_value = request;
    }
    running.start_value_taken = true;
  }
  // From the end on, `out` keeps the recorded value, so the slider lands exactly on it whatever
  // the frame timing.
  if (now >= end) return true;
  // Avoids dividing by zero for an empty window. In a window of 1500 to 3500, now = 2000 gives t =
  // 0.25; without easing, a glide from 10 to 50 then sends 20.
  const double t = begin == end ? 1.0 : static_cast<double>(now - begin) / static_cast<double>(end - begin);
  const double s = ease(t, running.ease_in, running.ease_out);
  const oglui::event& from = running.start_value;
  if (running.event.type == oglui::type_slider_2d) {
    out.a_data = from.a_data + (running.event.a_data - from.a_data) * s;
    out.b_data = from.b_data + (running.event.b_data - from.b_data) * s;
  } else {
    out.d_value = from.d_value + (running.event.d_value - from.d_value) * s;
  }
  return true;
}

void cue_interface::update() {
  // Start times are not shifted by a hold, so an active glide whose end passed meanwhile goes
  // straight to its recorded value afterwards.
  if (hold) return;
  undo_manager* undo = singleton<undo_manager>::get_instance();
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  // By index: a sent event may start a cue, which adds running events.
  // Sending changes neither copy's item: read through `listed`, written through keeping_item().
  const running_event_list& listed = active_events;
  for (std::size_t i = 0; i < active_events.size(); ++i) {
    const std::int64_t now = timing::get_system_time_ms_64();
    active_events.keeping_item(i).current_time = now;
    if (!listed[i].active || now < begin_ms(listed[i])) continue;
    oglui::event sent;
    if (running_value(active_events.keeping_item(i), now, sent)) {
      // Put back as found rather than set to true, so undo that was already off stays off.
      const bool undo_enabled = undo->is_enable_;
      undo->is_enable_ = false;
      ui->dispatch_event(std::move(sent));
      undo->is_enable_ = undo_enabled;
    }
    // Checked again because handling the sent event may have shortened the list. Clearing the flag
    // only after sending lets the final value go out even when one frame skips the whole window.
    if (i < listed.size() && now >= end_ms(listed[i])) active_events.keeping_item(i).active = false;
  }
  const std::int64_t now = timing::get_system_time_ms_64();
  // Removal waits until the loop is over, so its indexes stay valid. A copy that ended at 3500
  // goes at 13500.
  active_events.erase_if([now](const cue_event_info& e) { return now >= end_ms(e) + keep_completed_ms; });
  update_progress_view();
}

}  // namespace oxel
