#include "oxel/show/ui/show_interface.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "oxel/duration_log.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_view.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/show/show_callbacks.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"

namespace oxel::show {

namespace {
std::atomic<media::media_system*> process_media_system{nullptr};
// The clip parameter of a Composition clip's play speed.
constexpr std::int64_t composition_speed_parameter = 15;
}  // namespace

show_interface::show_interface() : queued_notification_listener("MEDIA_TASK_MANAGER") {
  show_controller_.set_update_callback([this](const type::show_update_event& e) { on_update_event(e); });
  // The show's file dialogs are the toolkit's.
  set_show_file_dialog_runner(run_toolkit_file_dialog);
  show_controller_.set_show_data(&show_data_);
  show_controller_.layer_interface.set_preview_window_manager(&show_controller_.preview_window_manager);
  show_controller_.time_line.set_keyframe_editor(&show_controller_.keyframe_editor);
  save_current_layer_picture = [this] { save_layer_picture(); };
  // The order in which toolkit events are offered; the entries without a
  // handler are the panels whose events this version does not take yet.
  event_modules = {
      {"time_line", [this](oglui::event& e) { return get_time_line().oglui_callback(e); }},
      {"keyframe_editor", [this](oglui::event& e) { return get_keyframe_editor().oglui_callback(e); }},
      {"media_controller",
       [](oglui::event& e) {
         media::media_system* system = show::get_media_system();
         return system != nullptr && system->get_controller().dispatch(e);
       }},
      {"fx_graph_interface", [this](oglui::event& e) { return get_fx_tree_interface().oglui_callback(e); }},
      {"layer_interface", [this](oglui::event& e) { return get_layer_interface().oglui_callback(e); }},
      {"preview_window_manager", [this](oglui::event& e) { return get_preview_window_manager().oglui_callback(e); }},
      {"time_code_interface", [this](oglui::event& e) { return get_time_code_interface().oglui_callback(e); }},
      {"rendering_interface", [this](oglui::event& e) { return get_rendering_interface().oglui_callback(e); }},
  };
  timecode_play_callback = [this] { press_button(play_item_offset, "Play"); };
  timecode_pause_callback = [this] { press_button(pause_item_offset, "Pause"); };
}

show_interface::~show_interface() {
  duration_log report("~show_interface()");
  remove_oglui();
  media_library_callback.reset();
  // The process forgets the media system this show was given last: nothing
  // reaches it through a show that is gone.
  media::media_system* own = own_media_system_;
  if (own != nullptr) process_media_system.compare_exchange_strong(own, nullptr);
  {
    std::lock_guard lock(used_media_names_mutex);
    used_media_names.clear();
  }
  // The callbacks must not reach a show that is gone.
  timecode_play_callback = no_timecode_action;
  timecode_pause_callback = no_timecode_action;
}

void show_interface::press_button(int offset, const char* text) {
  oglui::event e(3, ui_id_base + offset);
  e.s_value = text;
  singleton<oglui::oglui_interface>::get_instance()->dispatch_event(std::move(e));
}

void show_interface::call_play_hook() {
  if (timecode_play_callback) timecode_play_callback();
}

void show_interface::call_pause_hook() {
  if (timecode_pause_callback) timecode_pause_callback();
}

void show_interface::on_update_event(const type::show_update_event& e) {
  using event = type::show_update_event;
  switch (e.kind) {
    case event::refresh_modules:
      update_requests.set_bits(update_requests.get_bits() | e.modules.get_bits());
      break;
    case event::set_show_time:
      if (const show_time_request* request = e.get_time_request()) {
        if (request->follow_composition)
          set_selected_composition_time(request->time);
        else
          set_time(request->time, request->start_stamp, request->throttle);
      }
      break;
    case event::set_play_speed:
      if (const double* speed = e.get_play_speed()) {
        // The clock first: the layers hand its speed to their players.
        show_data_.master_clock.set_play_speed(*speed);
        show_controller_.time_line.set_play_speed(*speed);
        show_controller_.layer_interface.set_layers_play_speed(*speed);
      }
      break;
    case event::refresh_clip_editor:
      show_controller_.layer_interface.refresh_selected_clips();
      break;
    case event::clips_changed:
      if (const clip_items_update* update = e.get_clip_items()) {
        show_controller_.time_line.update_clip_items_of(update->sequence_id, update->container_ids);
      } else {
        show_controller_.time_line.update_clip_items();
        show_controller_.time_line.update_composition_layer_rows();
      }
      break;
    case event::relayout:
      if (e.modules.get_bit_value(time_line::module_type))
        layout_timeline_area();
      else if (e.modules.get_bit_value(preview_window_manager::module_type))
        layout_preview_area();
      break;
    default:
      break;
  }
}

void show_interface::collect_used_media_names(std::multiset<std::string>& names) const {
  for (const sequence* s : show_data_.sequence_iface.sequences)
    for (const sub_sequence* part : s->sub_sequences)
      for (const layer* row : part->layers)
        for (const auto& clip : row->containers)
          if (clip->state.mm == clip_kind_media && !clip->state.mn2.empty()) names.insert(clip->state.mn2);
}

}  // namespace oxel::show

namespace oxel::show {

void show_interface::set_media_system(media::media_system* system) {
  const bool changed = process_media_system != system;
  // With no media system, the File Manager's window goes while its system is
  // still the current one, so that the view forgets the widgets the window
  // takes with it: a task's note queued for the main thread may still reach
  // its panels.
  media_file_interface& files = get_media_file_interface();
  if (changed && system == nullptr) files.remove_window();
  process_media_system = system;
  own_media_system_ = system;
  watch_media_locks();
  // A File Manager window built for another media system shows this one's view.
  if (changed && files.window != nullptr) files.build_oglui_interface(ui_id_base);
  // Playlist clips step through the media system's playlists.
  if (system == nullptr) {
    layer::set_playlist_source(nullptr);
    return;
  }
  layer::set_playlist_source([system](const std::string& playlist_name) {
    std::vector<media::media> items;
    system->get_view().get_playlist_medias(playlist_name, items, "");
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const media::media& item : items) names.push_back(item.get_name());
    return names;
  });
}

media::media_system* get_media_system() { return process_media_system; }

media::media_system* show_interface::get_media_system() { return show::get_media_system(); }

void show_interface::watch_media_locks() {
  // The old registration goes first, so at most one callback reaches this show.
  media_library_callback.reset();
  media::media_system* system = get_media_system();
  if (system == nullptr) return;
  media_library_callback = system->get_media_library().register_callback([this](const std::string&) {
    threading::main_thread_dispatcher::get_instance().invoke_and_wait([this] {
      if (media::media_system* current = get_media_system())
        show_data_.sequence_iface.release_locked_media(current->get_media_library());
    });
  });
}

void show_interface::process_notification_object(const notifier*,
                                                 const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media::media_task_notification::type_name) return;
  const auto* news = dynamic_cast<const media::media_task_notification*>(payload.get());
  if (news == nullptr) return;
  std::uint32_t bits = update_requests.get_bits();
  bits |= 1u << layer_interface::module_type;
  bits |= 1u << time_line::module_type;
  update_requests.set_bits(bits);

  const std::shared_ptr<media::media_task>& task = news->get_task();
  if (news->get_code() == media::media_task_notification::code_done && task) {
    if (refresh_used_media_list(*task)) return;
    assign_double_clicked_media(*task);
  }
  if (!news->is_finished() || !task || task->get_type() != media_select_task_type) return;
  if (!task->get_show_refresh_flag()) return;
  sequence* current = show_data_.sequence_iface.get_current_sequence();
  if (current == nullptr) return;
  bool any = false;
  for (sub_sequence* part : current->sub_sequences)
    for (layer* row : part->layers)
      for (const auto& clip : row->containers)
        if (clip->selected && clip->state.mm == clip_kind_media) {
          // Reopened from the library at the next frame.
          clip->changed = true;
          any = true;
        }
  if (any) show_controller_.layer_interface.refresh_selected_clips();
}

void show_interface::set_selected_composition_time(const timing::time& t) {
  sequence* current = show_data_.sequence_iface.get_current_sequence();
  if (current == nullptr) return;
  const auto clip = current->get_single_selected_container();
  if (!clip || clip->state.mm != clip_kind_composition) return;
  const sequence* played = show_data_.sequence_iface.find_sequence(clip->state.comst.id);
  layer* row = current->find_layer_of_container(clip);
  if (played == nullptr || row == nullptr) return;
  // The time is one of the played sequence: the clip's layer re-bases its
  // own clock from the clip's in point at the clip's speed.
  const double speed = clip->get_default_value(composition_speed_parameter);
  const double in_ms = static_cast<double>(clip->state.os.get_milliseconds());
  const double out_ms = static_cast<double>(clip->state.oe.get_milliseconds());
  const double t_ms = static_cast<double>(t.get_milliseconds());
  double c = 0.0;
  if (speed >= 0.0)
    c = t_ms - in_ms;
  else
    c = out_ms != in_ms ? out_ms - t_ms : static_cast<double>(played->duration.get_milliseconds()) - t_ms;
  if (c < 0.0) c = in_ms;
  if (speed != 0.0) c /= std::abs(speed);
  row->seek_composition(static_cast<std::int64_t>(c));
}

}  // namespace oxel::show
