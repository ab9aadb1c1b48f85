/*
 * Keeps a media player in line with a node's parameters and sends the current frame out as a
 * texture. Some edits leave a mark, such as file_changed_ or seek_requested_, and the rest are
 * found by comparing parameters with the player's state. process() runs update_playback() first,
 * then carries out a seek and draws. Within update_playback() the file comes first, because
 * just_opened makes later steps send their settings to the new media. The media library's callback
 * can close a locked file between steps, and clearing file_name_ is what gets it opened again.
 */
#include "oxel/graph/graph_base_module/graph_video_modules.h"

#include <cmath>

#include "oxel/assert.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"

namespace oxel::graph {

namespace {

// The order of these ids matters: the change handler treats play_mode_id to time_out_id as one
// range, and the levels and channels take sixteen consecutive ids each, 12 to 27 and 30 to 45.
constexpr int filename_id = 0;
constexpr int play_mode_id = 1;
constexpr int play_speed_id = 2;
constexpr int frame_blending_id = 3;
constexpr int time_in_id = 4;
constexpr int time_out_id = 5;
constexpr int audio_volume_id = 8;
constexpr int frame_seek_id = 9;
constexpr int audio_outputs_id = 10;
constexpr int volume_control_id = 11;
constexpr int first_level_id = 12;
constexpr int mapping_channels_id = 29;
constexpr int first_channel_id = 30;
// Tied to the id layout above: with 18 outputs the levels would take ids 12 to 29 and collide with
// mapping_channels_id.
constexpr int max_audio_outputs = 16;
// Player values closer than this to a parameter are left alone.
constexpr double tolerance = 0.01;

std::unique_ptr<auto_parameter_float> float_parameter(const char* name, int id, float v, float min, float max) {
  return std::make_unique<auto_parameter_float>(name, id, v, v, min, max);
}

}  // namespace

graph_video_module::graph_video_module(const std::string& name) : graph_module(name) {}

graph_video_module::~graph_video_module() {
  // The handle goes first, then the flag is lowered. The callback's lambdas hold their own share
  // of the flag, so they can still read it when the module itself no longer exists.
  media_callback_.reset();
  *alive_ = false;
}

void graph_video_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "(Video Stream)", true));
}

void graph_video_module::create_auto_parameters() {
  auto filename = std::make_unique<auto_parameter_text>("Filename", filename_id, "");
  filename->is_expandable = true;
  add_auto_parameter(std::move(filename));
  auto mode = std::make_unique<auto_parameter_selection>(
      "Play Mode", play_mode_id,
      std::vector<auto_parameter_selection::item>{{0, "Loop"}, {1, "Once"}, {2, "Ping Pong"}, {3, "Ping Pong Smooth"}},
      0);
  mode->is_expandable = true;
  add_auto_parameter(std::move(mode));
  add_auto_parameter(float_parameter("Play Speed", play_speed_id, 0.0f, -1.0f, 1.0f));
  // The ranges of Time In, Time Out and Frame Seek hold until update_playback knows the frame
  // count of an opened file.
  add_auto_parameter(float_parameter("Time In", time_in_id, 0.0f, 0.0f, 1.0f));
  add_auto_parameter(float_parameter("Time Out", time_out_id, 0.0f, 0.0f, 1.0f));
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Frame Blending", frame_blending_id, false));
  add_auto_parameter(float_parameter("Audio Volume", audio_volume_id, 0.0f, 0.0f, 100.0f));
  add_auto_parameter(float_parameter("Frame Seek", frame_seek_id, 0.0f, -1.0f, 1.0f));
  // As many outputs as the open audio device has channels.
  const int device_channels = singleton<audio::audio_device_manager>::get_instance()->get_playback_output_channel_count();
  add_auto_parameter(
      float_parameter("Num Audio Outputs", audio_outputs_id, static_cast<float>(device_channels), 0.0f, 16.0f));
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Volume Control", volume_control_id, false));
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Mapping Channels", mapping_channels_id, false));
  // All sixteen levels and channel choices are made at once. update_audio_outputs only shows or
  // hides them, so a new number of outputs adds and removes no parameters.
  for (int j = 0; j < max_audio_outputs; ++j)
    add_auto_parameter(float_parameter(("Output #" + std::to_string(j + 1)).c_str(), first_level_id + j, 1.0f, 0.0f,
                                       1.0f));
  // The lists of choices start empty and are filled from the player's audio channels, and output j
  // starts with the value j.
  for (int j = 0; j < max_audio_outputs; ++j)
    add_auto_parameter(std::make_unique<auto_parameter_selection>(
        "Output Channel " + std::to_string(j + 1), first_channel_id + j, std::vector<auto_parameter_selection::item>{},
        j));
  // Comes last because it looks up the parameters added above.
  update_audio_outputs();
}

void graph_video_module::on_editable_parameter_change(int parameter_id) {
  // An id inside a composite parameter is first brought to the id of the parameter covering it. An
  // id that nothing covers becomes -1 and ends in the assertion.
  const auto_parameter* covering = find_auto_parameter(parameter_id);
  const int id = covering != nullptr ? covering->id : -1;
  if (id == filename_id) {
    // Tells an edited name from a reopening: with the flag set, Time In and Time Out are reset for
    // the new file, while a file reopened after a lock or release() keeps its points.
    file_changed_ = true;
  } else if ((id >= play_mode_id && id <= time_out_id) || id == audio_volume_id) {
    // Read by update_playback every frame.
  } else if (id == frame_seek_id) {
    if (const auto* seek = get_auto_parameter_float(frame_seek_id)) {
      // The seek is only noted here. process() carries it out after update_playback has dealt with
      // the file.
      seek_requested_ = true;
      seek_frame_ = seek->value;
    }
  } else if (id == audio_outputs_id) {
    const auto* count = get_auto_parameter_float(audio_outputs_id);
    // Cut to a whole number before comparing, so a move from 2.1 to 2.8 stays at two outputs and
    // causes no new routing.
    if (count != nullptr && static_cast<int>(count->value) != audio_output_count_) {
      audio_outputs_dirty_ = true;
      update_audio_outputs();
    }
  } else if (id == volume_control_id || id == mapping_channels_id) {
    audio_outputs_dirty_ = true;
    update_audio_outputs();
  } else if ((id >= first_level_id && id < first_level_id + max_audio_outputs) ||
             (id >= first_channel_id && id < first_channel_id + max_audio_outputs)) {
    // A level or channel edit does not change which parameters are visible, so marking the routing
    // for the next step is enough.
    audio_outputs_dirty_ = true;
  } else {
    OXEL_ASSERT(false, "on_auto_parameter_change : invalid parameter id");
  }
}

void graph_video_module::update_audio_outputs() {
  const auto* count = get_auto_parameter_float(audio_outputs_id);
  audio_output_count_ = count != nullptr ? static_cast<int>(count->value) : 0;
  std::vector<auto_parameter_selection::item> channels;
  const int media_channels = std::min(player_.get_audio_channel_count(), max_audio_outputs);
  // Values count from 0 and names from 1: value 0 is "Media Channel 1".
  for (int n = 1; n <= media_channels; ++n) channels.push_back({n - 1, "Media Channel " + std::to_string(n)});
  const auto* volume_control = get_auto_parameter_bool(volume_control_id);
  const auto* mapping = get_auto_parameter_bool(mapping_channels_id);
  for (int j = 0; j < max_audio_outputs; ++j) {
    // With Volume Control on and two outputs, the levels with ids 12 and 13 are visible and the
    // other fourteen are hidden.
    if (auto* level = get_auto_parameter_float(first_level_id + j))
      level->is_visible = volume_control != nullptr && volume_control->value && j < audio_output_count_;
    if (auto* channel = get_auto_parameter_selection(first_channel_id + j)) {
      channel->items = channels;
      // Cleared first, so that a channel the present media lacks shows no stale name. The chosen
      // value itself is kept, and its name comes back with media that has the channel.
      channel->selected_name.clear();
      for (const auto& item : channels)
        if (item.value == channel->value) channel->selected_name = item.name;
      channel->is_visible = mapping != nullptr && mapping->value && j < audio_output_count_;
    }
  }
  layout_changed = true;
}

void graph_video_module::update_playback() {
  // 1. The media library's callback.
  media::media_system* system = get_media_system();
  // Registered in the first update that finds a media system, and once only, as the handle is then
  // set. The lambdas keep a reference to the library, which must therefore outlive them.
  if (!media_callback_ && system != nullptr) {
    media::media_library& library = system->get_media_library();
    media_callback_ = library.register_callback([this, alive = alive_, &library](const std::string&) {
      // Whatever item changed, the module checks its own file, on the main thread.
      threading::main_thread_dispatcher::get_instance().invoke_and_wait([this, alive, &library] {
        // The flag must be tested before file_name_, which is a member and is gone when the flag
        // is false.
        if (!*alive || !library.is_media_locked(file_name_)) return;
        player_.close();
        // With the name cleared, step 2 sees a difference from the parameter and opens the file
        // once the lock is lifted.
        file_name_.clear();
      });
    });
  }
  // 2. The file.
  bool just_opened = false;
  const auto* filename = get_auto_parameter_text(filename_id);
  const std::string name = filename != nullptr ? filename->text : std::string();
  // For a locked file file_name_ stays as it was, so the difference remains and each update tries
  // again.
  if (name != file_name_ && !(system != nullptr && system->get_media_library().is_media_locked(name))) {
    // Stored before opening, so a file that fails to open is not tried again in every step, but
    // only after the name has changed or been cleared.
    file_name_ = name;
    if (name.empty()) {
      player_.close();
    } else {
      // "clip.mp4" becomes "content/clip.mp4", while a name that contains "content/" anywhere is
      // used as it is.
      const std::string path = name.find("content/") == std::string::npos ? "content/" + name : name;
      // Two names can lead to one path, as with "clip.mp4" and "content/clip.mp4". The open file
      // then plays on and just_opened stays false.
      if (!(player_.is_open() && player_.get_file_name(false) == path)) {
        just_opened = player_.open(path, false, true);
        log_info.begin_message("graph") << "graph_video file open :" << path << " - "
                                        << (just_opened ? "success" : "failed") << log_end;
      }
    }
  }
  // 3. The audio level.
  bool audio_switched_on = false;
  if (const auto* volume = get_auto_parameter_float(audio_volume_id)) {
    // Read before set_volume, so that a rise from exactly 0 is noticed. Step 4 then sends the
    // audio setup again, even if nothing marked it as changed.
    const double before = player_.get_volume();
    if (just_opened || std::abs(before - volume->value) > tolerance) {
      player_.set_volume(volume->value);
      audio_switched_on = before == 0.0 && volume->value > 0.0f;
    }
  }
  // 4. The audio routing.
  if (audio_outputs_dirty_ || audio_switched_on) {
    audio_outputs_dirty_ = false;
    video::audio_channel_gains levels;
    const auto* volume_control = get_auto_parameter_bool(volume_control_id);
    if (volume_control != nullptr && volume_control->value)
      for (int i = 0; i < audio_output_count_ && i < max_audio_outputs; ++i)
        if (const auto* level = get_auto_parameter_float(first_level_id + i)) levels[i] = level->value;
    player_.set_output_volumes(levels);
    video::audio_channel_routing routing;
    const auto* mapping = get_auto_parameter_bool(mapping_channels_id);
    if (mapping != nullptr && mapping->value)
      for (int i = 0; i < max_audio_outputs; ++i)
        if (const auto* channel = get_auto_parameter_selection(first_channel_id + i)) routing[i] = channel->value;
    // With Mapping Channels off the loop adds nothing, and this one entry is sent in place of an
    // empty routing.
    if (routing.empty()) routing[-1] = 1;
    player_.set_channel_map(routing);
    if (just_opened || audio_switched_on) update_audio_outputs();
  }
  // 5. The play mode.
  int mode = 0;
  if (const auto* play_mode = get_auto_parameter_selection(play_mode_id)) {
    mode = play_mode->value;
    if (just_opened || play_mode->value != player_.get_loop_mode()) player_.set_loop_mode(play_mode->value);
  }
  // 6. The play speed: "Once" at its end starts over forwards, at its start
  // backwards from the end.
  if (const auto* speed = get_auto_parameter_float(play_speed_id)) {
    if (just_opened || std::abs(player_.get_play_speed() - speed->value) > tolerance) {
      if (mode == 1) {
        // Position 0.0 is the start and 1.0 the end. A speed of 0.5 set at position 1.0 moves the
        // player to 0.0 first and then sets the speed. This runs only when a speed is sent, not in
        // every step.
        const double position = player_.get_position();
        if (speed->value > 0.0f && position >= 1.0) player_.set_position(0.0);
        if (speed->value < 0.0f && position <= 0.0) player_.set_position(1.0);
      }
      player_.set_play_speed(speed->value);
    }
  }
  // 7. Frame blending.
  if (const auto* blending = get_auto_parameter_bool(frame_blending_id))
    if (just_opened || blending->value != player_.get_frame_blending()) player_.set_frame_blending(blending->value);
  // Read after the file step, so it is the length of the file now open. The ranges below come from
  // it.
  const int frame_count = player_.get_duration_in_frame();
  // 8. Time In.
  if (auto* in = get_auto_parameter_float(time_in_id)) {
    in->min_value = 0.0f;
    in->max_value = static_cast<float>(frame_count);
    const int v = static_cast<int>(in->value);
    if (just_opened || v != player_.get_in_point()) {
      if (file_changed_) {
        in->value = 0.0f;
        in->refresh_state = auto_parameter::refresh_value;
      }
      // Points outside the media are not sent: with 300 frames Time In may be 0 to 299 and Time
      // Out 1 to 300.
      if (v >= 0 && v < frame_count) player_.set_in_point(v);
    }
  }
  // 9. Time Out.
  if (auto* out = get_auto_parameter_float(time_out_id)) {
    const int v = static_cast<int>(out->value);
    if (just_opened || v != player_.get_out_point()) {
      if (frame_count > 0 && static_cast<float>(frame_count) != out->max_value) {
        out->min_value = 1.0f;
        out->max_value = static_cast<float>(frame_count);
        out->refresh_state = auto_parameter::refresh_value;
      }
      // A Time Out of 0 means none has been chosen, so it becomes the whole length. `v` still
      // holds the earlier value: with 300 frames and a value of 0, this step shows 300 and sends
      // nothing, and the next one sends 300 if the player's out point differs.
      if (!(out->value > 0.0f) || file_changed_) {
        out->value = static_cast<float>(frame_count);
        out->refresh_state = auto_parameter::refresh_value;
      }
      if (v > 0 && v <= frame_count) player_.set_out_point(v);
    }
  }
  // 10. Frame Seek shows the frame being played.
  if (auto* seek = get_auto_parameter_float(frame_seek_id)) {
    if (just_opened) {
      seek->min_value = 0.0f;
      seek->max_value = static_cast<float>(frame_count);
      seek->refresh_state = auto_parameter::refresh_value;
    }
    if (player_.is_ready()) {
      const auto current = static_cast<float>(player_.get_current_frame(false));
      // Assigned directly, without the change handler, so showing the current frame does not
      // request a seek. The comparison avoids a refresh while the frame stays the same.
      if (seek->value != current) {
        seek->value = current;
        seek->refresh_state = auto_parameter::refresh_value;
      }
    }
  }
  // 11.
  file_changed_ = false;
}

void graph_video_module::process(float /*dt*/) {
  graph_slot* out = find_slot(0);
  // Runs before the test of the slot, so the player follows its parameters even without an output.
  update_playback();
  if (out == nullptr) return;
  if (seek_requested_) {
    player_.seek(static_cast<std::int64_t>(seek_frame_), false);
    seek_requested_ = false;
  }
  // With no file open the slot keeps the value it had.
  if (!player_.is_open()) return;
  // A changed seek position is drawn directly, with its fraction as the blend: 10.25 draws frame
  // 10 with 0.25. The position is noted even if drawing fails, so it gets one attempt and the next
  // step returns to normal playback.
  if (seek_frame_ != last_seek_frame_) {
    const int frame = static_cast<int>(seek_frame_);
    if (player_.draw_blended(frame_texture_, frame, std::abs(seek_frame_ - static_cast<float>(frame))))
      out->value = std::make_shared<graph_texture_data>(frame_texture_);
    last_seek_frame_ = seek_frame_;
  } else if (player_.is_ready() && player_.draw(frame_texture_)) {
    out->value = std::make_shared<graph_texture_data>(frame_texture_);
  }
}

void graph_video_module::release() {
  // The next step opens the file again.
  player_.close();
  // An empty name differs from the Filename parameter, which is what makes update_playback open
  // the file again.
  file_name_.clear();
  graph_module::release();
}

void register_video_module_types() {
  graph_manager::register_module_creator(graph_video_module::type, [](const std::string& name) {
    return std::make_unique<graph_video_module>(name);
  });
}

}  // namespace oxel::graph
