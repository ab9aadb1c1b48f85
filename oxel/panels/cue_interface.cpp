#include "oxel/panels/cue_interface.h"

#include <cstdlib>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_action.h"

namespace oxel {

namespace {

// The place by which log readers know the missing-widget report.
constexpr const char* panel_check_file = "oxel/cue_interface_impl";
constexpr unsigned panel_check_line = 3063;

}  // namespace

cue_interface::cue_interface() : notifier("CUE_INTERFACE") {}

std::unique_ptr<undo_action> cue_interface::make_inverse_action(const undo_action&) { return nullptr; }

void cue_interface::apply_action(const undo_action&) {}

void cue_interface::set_panel_visible(bool visible) {
  oglui::item* w_0 =
      singleton<oglui::oglui_interface>::get_instance()->get_item(base_id + widget_offset, oglui::type_widget);
  if (!report_assertion(w_0 != 0, "w_0 != 0", panel_check_file, panel_check_line, nullptr)) return;
  w_0->set_visible(visible);
}

void cue_interface::fill_oglui(int id_base) {
  base_id = id_base;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  if (ui->get_container(base_id + widget_offset, oglui::type_widget) != nullptr) return;
  auto* window = new oglui::widget("Cue Editor", base_id + widget_offset, true, true, false);
  window->set_size(last_full_widget_width, 400);
  ui->add_container(window);
}

bool cue_interface::select_playlist(int number) {
  if (playlists.get_playlist(number) == nullptr) return false;
  playlists.set_current_playlist(number);
  return true;
}

bool cue_interface::rename_playlist(int id, const std::string& name) {
  media_playlist* playlist = playlists.find_playlist(id);
  if (playlist == nullptr) return false;
  playlist->name = name;
  return true;
}

std::vector<media_playlist> cue_interface::get_system_cue_lists() const {
  std::vector<media_playlist> lists;
  for (int number = media_playlist_interface::first_built_in_number;; ++number) {
    const media_playlist* list = playlists.get_playlist(number);
    if (list == nullptr) break;
    lists.push_back(*list);
  }
  return lists;
}

std::vector<media_playlist> cue_interface::get_user_cue_lists() const { return playlists.get_user_playlists(); }

std::vector<cue_container> cue_interface::get_cue_list_cues(int cue_list_id) const {
  std::vector<cue_container> out;
  const media_playlist* list = playlists.get_playlist(cue_list_id);
  if (list == nullptr) {
    for (const cue& c : cues) out.push_back({c.name, c.id});
    return out;
  }
  for (const media_playlist_item_param& item : list->items)
    for (const cue& c : cues)
      if (c.name == item.name) {
        out.push_back({c.name, c.id});
        break;
      }
  return out;
}

cue* cue_interface::find_cue(std::int32_t id) {
  for (cue& c : cues)
    if (c.id == id) return &c;
  return nullptr;
}

const cue* cue_interface::find_cue(std::int32_t id) const {
  return const_cast<cue_interface*>(this)->find_cue(id);
}

}  // namespace oxel

namespace oxel {

void cue_interface::start_cue(std::int32_t id, bool cue_triggered) {
  cue* c = find_cue(id);
  if (c == nullptr || c->event_list.empty()) return;
  c->cue_triggered = cue_triggered;
  const std::int64_t now = timing::get_system_time_ms_64();
  const std::size_t count = c->event_list.size();
  std::size_t first = 0;
  std::size_t last = count;
  if (c->random_mode) {
    first = static_cast<std::size_t>(std::rand()) % count;
    last = first + 1;
  }
  for (std::size_t i = first; i < last; ++i) {
    cue_event_info& e = c->event_list[i];
    e.start_time = now;
    e.current_time = now;
    e.event.cue_trigger = cue_triggered;
    const std::int64_t start = now + e.execution_delay.get_milliseconds();
    const std::int64_t end = start + e.execution_time.get_milliseconds();
    cue_event_info* running = nullptr;
    for (cue_event_info& r : active_events) {
      if (r.event.id != e.event.id || r.event.string_id != e.event.string_id) continue;
      const std::int64_t r_start = r.start_time + r.execution_delay.get_milliseconds();
      const std::int64_t r_end = r_start + r.execution_time.get_milliseconds();
      if ((start >= r_start && start <= r_end) || (end >= r_start && end <= r_end)) {
        running = &r;
        break;
      }
    }
    if (running != nullptr) {
      running->execution_time = e.execution_time;
      running->execution_delay = e.execution_delay;
      running->start_time = e.start_time;
      running->current_time = e.current_time;
      running->event = e.event;
      running->start_value_taken = false;
    } else {
      e.active = true;
      e.start_value_taken = false;
      active_events.push_back(e);
    }
  }
}

}  // namespace oxel
