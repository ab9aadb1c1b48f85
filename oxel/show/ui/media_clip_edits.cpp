// The edits of the Media page: in and out points and the length between
// them, size and length taken from the file, the media file and playlist
// choices, and the routing of the page's items to them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// The library's item of a media name; an empty item without a library.
media::media find_media(const std::string& name) {
  media::media_system* system = show_interface::get_media_system();
  return system != nullptr ? system->get_media_library().get_media(name) : media::media();
}

timing::time frames_to_time(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

// A time slider's value as a whole frame count.
std::int64_t event_frames(const oglui::event& e) { return static_cast<std::int64_t>(e.d_value); }

}  // namespace

namespace {

// One undo step for one clip, before it changes; a replayed event records nothing.
void record_one(layer_interface& editor, const layer_interface::selection_item& item, const layer_container& clip,
                const oglui::event& e) {
  if (e.network_event) return;
  if (auto action =
          editor.push_modify_containers_action(item.seq->id, editor.multiple_selection_item_id, {clip.id},
                                               e.event_name, false))
    singleton<undo_manager>::get_instance()->push_action(std::move(action));
}

// The row of the event's clip when that clip is the one it plays at the
// show time, else null.
layer* playing_layer(const layer_interface::selection_item& item, const timing::time& now) {
  if (item.seq == nullptr || item.containers.empty()) return nullptr;
  const std::shared_ptr<layer_container>& clip = item.containers.front();
  layer* row = item.seq->find_layer_of_container(clip);
  if (row == nullptr) return nullptr;
  // The row ends where playback ends it.
  const timing::time show_end = row->data != nullptr ? row->data->max_show_time : timing::time();
  const std::shared_ptr<layer_container> current = row->find_container_at(now, show_end);
  return current && current->id == clip->id ? row : nullptr;
}

// The items that steer the player and the clock of the clip's row: they act
// on the playback only and record no undo step.
void steer_playback(const layer_interface::selection_item& item, int offset, const oglui::event& e,
                    const timing::time& now) {
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  // "Free Run" switched on: the row's clock starts from the clip's own time.
  if (offset == 179) {
    if (!e.b_value) return;
    if (layer* row = item.seq->find_layer_of_container(item.containers.front()))
      row->seek_composition((now - clip.start).get_milliseconds());
    return;
  }
  layer* row = playing_layer(item, now);
  if (row == nullptr || clip.state.mm != clip_kind_media) return;
  // Without an open file there is no shown picture to cut at.
  const std::int64_t shown_ms = row->get_media_position_ms(false);
  switch (offset) {
    case 243:  // the play position inside the in and out points
      if (clip.values.free_run) row->seek_media(event_frames(e) - clip.state.os.to_frames());
      break;
    case 282: {  // holds or lets go of the row's clock, the picture staying put
      if (!(clip.get_default_value(9) > 0.5)) break;
      const std::int64_t frame = row->get_media_frame(false);
      if (e.b_value)
        row->pause_clock();
      else
        row->resume_clock();
      row->seek_media(frame);
      break;
    }
    case 283:  // the in point at the shown picture
      if (shown_ms < 0) break;
      if (!clip.state.lip) clip.state.os.from_milliseconds(static_cast<double>(shown_ms));
      row->seek_media(0);
      break;
    case 284: {  // the out point just after the shown picture
      if (shown_ms < 0) break;
      timing::time out;
      out.from_milliseconds(static_cast<double>(shown_ms));
      const std::int64_t out_frames = std::max(out.to_frames() + 1, clip.state.os.to_frames() + 1);
      if (!clip.state.lop) clip.state.oe = frames_to_time(out_frames);
      row->seek_media(clip.state.oe.to_frames() - clip.state.os.to_frames());
      break;
    }
    default: break;
  }
}

}  // namespace

void layer_interface::on_media_in_point_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  if (e.b_value) record_one(*this, item, clip, e);
  const std::int64_t in = std::min(event_frames(e), clip.state.oe.to_frames() - 1);
  if (!clip.state.lip) clip.state.os = frames_to_time(in);
}

void layer_interface::on_media_out_point_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  if (e.b_value) record_one(*this, item, clip, e);
  const std::int64_t out = std::max(event_frames(e), clip.state.os.to_frames() + 1);
  if (!clip.state.lop) clip.state.oe = frames_to_time(out);
}

void layer_interface::on_media_duration_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  if (clip.state.mm != clip_kind_media) return;
  const media::media file = find_media(clip.state.mn2);
  if (!file.has_property(media::media_property_duration)) return;
  if (e.b_value) record_one(*this, item, clip, e);
  const std::int64_t out = std::min(clip.state.os.to_frames() + event_frames(e), file.get_duration().to_frames());
  if (!clip.state.lop) clip.state.oe = frames_to_time(out);
}

void layer_interface::on_media_file_set_original_length_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr) return;
  for (const auto& clip : item.containers) {
    if (clip->state.mm != clip_kind_media) continue;
    const media::media file = find_media(clip->state.mn2);
    if (!file.has_property(media::media_property_duration)) continue;
    record_one(*this, item, *clip, e);
    const timing::time length = file.get_duration();
    clip->duration = length;
    if (!clip->state.lip) clip->state.os = timing::time();
    if (!clip->state.lop) clip->state.oe = length;
  }
}

void layer_interface::on_all_media_file_set_original_size_event(oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr) return;
  const auto warn = [] {
    singleton<log_manager>::get_instance()->add_message(
        "layer_interface::on_all_media_file_set_original_size_event() : invalid original resolution", WARNING, "");
  };
  for (const auto& clip : item.containers) {
    if (clip->state.mm != clip_kind_media) continue;
    // 1. The file's own resolution: the source resolution first.
    const media::media file = find_media(clip->state.mn2);
    math::vector<2, int> size{0, 0};
    if (file.has_property(media::media_property_source_resolution))
      size = file.get_property_value<math::vector<2, int>>(media::media_property_source_resolution);
    else if (file.has_property(media::media_property_resolution))
      size = file.get_property_value<math::vector<2, int>>(media::media_property_resolution);
    if (size[0] == 0 || size[1] == 0) {
      warn();
      continue;
    }
    // 3. The screen's resolution; a screen the sequence knows no size of
    // gives no ratio, so the clip keeps its size.
    const int screen_id = item.sub != nullptr ? item.sub->screen_id : -1;
    const std::pair<int, int> screen = item.seq->get_screen_resolution(screen_id);
    if (screen.first <= 0 || screen.second <= 0) {
      warn();
      continue;
    }
    // 2. and 4.
    record_one(*this, item, *clip, e);
    clip->set_default_value(2, static_cast<double>(size[0]) / screen.first);
    clip->set_default_value(3, static_cast<double>(size[1]) / screen.second);
  }
}

void layer_interface::on_container_media_file_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  record_one(*this, item, clip, e);
  item.seq->set_container_media_name(clip.id, e.s_data, true);
  // An audio file on a silent clip is made audible.
  const media::media file = find_media(e.s_data);
  if (!file.empty() && file.get_media_type() == 3 && clip.has_default_keyframe(14) &&
      clip.get_default_value(14) <= 0.0)
    clip.set_default_value(14, 10.0);
}

void layer_interface::on_container_playlist_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  record_one(*this, item, clip, e);
  clip.state.pname = e.s_value;
}

bool layer_interface::on_media_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  switch (offset) {
    case 158:
      if (shown_clip_kind() != clip_kind_media) return false;
      on_all_media_file_set_original_size_event(e);
      return true;
    case 174:
    case 175:
      if (offset == 174)
        select_previous_media(e);
      else
        select_next_media(e);
      call_update_callback_ids(1, 6u);
      return true;
    case 157: set_real_parameter(e, 14, e.d_value); return true;
    case 192: set_real_parameter(e, 15, e.d_value); return true;
    case 179:
      set_bool_parameter(e, 9, e.b_value);
      if (data_ != nullptr)
        steer_playback(decode_selection_item(e.string_id), offset, e, data_->master_clock.get_current_time());
      return true;
    case 180: set_bool_parameter(e, 10, e.b_value); return true;
    case 184: set_bool_parameter(e, 11, e.b_value); return true;
    case 293: set_bool_parameter(e, 146, e.b_value); return true;
    case 221:
    case 222:
    case 223:
    case 224: set_integer_parameter(e, 18, offset - 221); return true;
    case 181:
      on_media_in_point_event(e);
      request_time_line_update();
      return true;
    case 185:
      on_media_out_point_event(e);
      request_time_line_update();
      return true;
    case 277:
      on_media_duration_event(e);
      request_time_line_update();
      return true;
    case 276:
      on_media_file_set_original_length_event(e);
      call_update_callback_ids(1, 2u);
      return true;
    case 285:
    case 286: {
      const selection_item item = decode_selection_item(e.string_id);
      if (item.seq == nullptr || item.containers.empty()) return true;
      (offset == 285 ? item.containers.front()->state.lip : item.containers.front()->state.lop) = e.b_value;
      return true;
    }
    case 24000:
      if (!e.network_event) e.s_data = e.s_value;
      on_container_media_file_event(e);
      call_update_callback_ids(1, 6u);
      return true;
    case 50643065:
      on_container_playlist_event(e);
      update_media_file_list_w();
      call_update_callback_ids(1, 6u);
      return true;
    case 30144:
    case 30146:
      media_search_text = e.s_value;
      update_media_file_list_w();
      return true;
    case 3000001:
      if (e.event_type != oglui::event_type::close) return false;
      on_audio_config_close_event(e);
      return true;
    case 3000002: show_audio_config_w(); return true;
    case 3000003: on_audio_config_close_event(e); return true;
    case 3000004: on_audio_auto_assign_event(e); return true;
    case 3000005: on_audio_device_event(e); return true;
    case 3000006: on_audio_channel_event(e); return true;
    case 207:
    case 208: {
      // Parameters 16 and 17 are written only to the clips that hold them.
      const selection_item item = decode_selection_item(e.string_id);
      const std::int64_t parameter = offset == 207 ? 16 : 17;
      if (item.seq != nullptr && !item.containers.empty() &&
          item.containers.front()->find_parameter_state(parameter) != nullptr)
        set_real_parameter(e, parameter, e.d_value);
      return true;
    }
    case 242: return true;  // a label
    case 243:
    case 282:
    case 283:
    case 284:
      if (data_ != nullptr)
        steer_playback(decode_selection_item(e.string_id), offset, e, data_->master_clock.get_current_time());
      if (offset == 283 || offset == 284) request_time_line_update();
      return true;
    default: return false;
  }
}

}  // namespace oxel::show
