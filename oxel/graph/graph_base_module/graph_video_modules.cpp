#include "oxel/graph/graph_base_module/graph_video_modules.h"

#include <cmath>

#include "oxel/assert.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/threading/main_thread_dispatcher.h"

namespace oxel::graph {

namespace {

constexpr int filename_id = 0;
constexpr int frame_seek_id = 9;
constexpr int audio_outputs_id = 10;

}  // namespace

graph_video_module::graph_video_module(const std::string& name) : graph_module(name) {}

graph_video_module::~graph_video_module() {
  media_callback_.reset();
  *alive_ = false;
}

void graph_video_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "(Video Stream)", true));
}

void graph_video_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_text>("Filename", filename_id, ""));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Frame Seek", frame_seek_id, 0.0f, 0.0f, -1.0f, 1.0f));
  add_auto_parameter(
      std::make_unique<auto_parameter_float>("Num Audio Outputs", audio_outputs_id, 0.0f, 0.0f, 0.0f, 16.0f));
}

void graph_video_module::on_editable_parameter_change(int parameter_id) {
  switch (parameter_id) {
    case filename_id: file_changed_ = true; break;
    case frame_seek_id:
      if (const auto* seek = get_auto_parameter_float(frame_seek_id)) {
        seek_requested_ = true;
        seek_frame_ = seek->value;
      }
      break;
    case audio_outputs_id: audio_outputs_dirty_ = true; break;
    default: OXEL_ASSERT(false, "on_auto_parameter_change : invalid parameter id");
  }
}

void graph_video_module::update_audio_outputs() {
  const auto* count = get_auto_parameter_float(audio_outputs_id);
  audio_output_count_ = count != nullptr ? static_cast<int>(count->value) : 0;
  audio_outputs_dirty_ = false;
}

void graph_video_module::update_playback() {
  media::media_system* system = get_media_system();
  if (!media_callback_ && system != nullptr) {
    media::media_library& library = system->get_media_library();
    media_callback_ = library.register_callback([this, alive = alive_, &library](const std::string&) {
      // Whatever item changed, the module checks its own file, on the main thread.
      threading::main_thread_dispatcher::get_instance().invoke_and_wait([this, alive, &library] {
        if (!*alive || !library.is_media_locked(file_name_)) return;
        player_.close();
        file_name_.clear();
      });
    });
  }
  const auto* filename = get_auto_parameter_text(filename_id);
  const std::string name = filename != nullptr ? filename->text : std::string();
  if (name != file_name_ && !(system != nullptr && system->get_media_library().is_media_locked(name))) {
    file_name_ = name;
    if (name.empty()) {
      player_.close();
    } else {
      const std::string path = name.find("content/") == std::string::npos ? "content/" + name : name;
      if (!(player_.is_open() && player_.get_file_name(false) == path)) {
        const bool opened = player_.open(path, false, true);
        log_info.begin_message("graph") << "graph_video file open :" << path << " - "
                                        << (opened ? "success" : "failed") << log_end;
      }
    }
  }
  if (audio_outputs_dirty_) update_audio_outputs();
  file_changed_ = false;
}

void graph_video_module::process(float /*dt*/) {
  graph_slot* out = find_slot(0);
  update_playback();
  if (out == nullptr) return;
  if (seek_requested_) {
    player_.seek(static_cast<std::int64_t>(seek_frame_), false);
    seek_requested_ = false;
  }
  if (!player_.is_open()) return;
  bool drawn = false;
  if (seek_frame_ != last_seek_frame_) {
    const int frame = static_cast<int>(seek_frame_);
    drawn = player_.draw_blended(frame_texture_, frame, std::abs(seek_frame_ - static_cast<float>(frame)));
    last_seek_frame_ = seek_frame_;
  } else {
    drawn = player_.draw(frame_texture_);
  }
  if (drawn) out->value = std::make_shared<graph_texture_data>(frame_texture_);
}

void register_video_module_types() {
  graph_manager::register_module_creator(graph_video_module::type, [](const std::string& name) {
    return std::make_unique<graph_video_module>(name);
  });
}

}  // namespace oxel::graph
