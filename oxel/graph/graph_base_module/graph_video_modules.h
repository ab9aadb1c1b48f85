#pragma once

#include <memory>
#include <string>

#include "oxel/callback_list.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/graph_module.h"
#include "oxel/media/player_impl.h"

namespace oxel::graph {

// "Video" (53): plays the file "Filename" names (under "content/") into a
// texture on output 0, driving the player from its parameters every frame:
// play mode and speed, in and out points, frame blending, a frame to jump
// to, and the audio level and routing. While a media task holds the file (a
// conversion, a transfer) the player lets go of it, and takes it again once
// it is free.
class graph_video_module : public graph_module {
 public:
  static constexpr int type = 53;
  explicit graph_video_module(const std::string& name);
  ~graph_video_module() override;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void process(float dt) override;
  // Closes the file; the next step opens it again.
  void release() override;
  void read(std::istream& in) override { read_base(in, "graph_video_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_video_module"); }

  const std::string& get_file_name() const { return file_name_; }
  float get_seek_frame() const { return seek_frame_; }
  int get_audio_output_count() const { return audio_output_count_; }
  bool is_audio_setup_pending() const { return audio_outputs_dirty_; }
  bool has_media_callback() const { return media_callback_ != nullptr; }
  media::player& get_player() { return player_; }

  // The player brought in line with the parameters (run by every step).
  void update_playback();
  // The audio level and channel parameters shown for "Num Audio Outputs",
  // and the channel choices from the media's audio channels.
  void update_audio_outputs();

 private:

  media::player player_{true};
  gl::texture_rectangle frame_texture_;
  std::string file_name_;
  float seek_frame_ = 0.0f;
  float last_seek_frame_ = 0.0f;
  int audio_output_count_ = 0;
  bool seek_requested_ = false;
  bool file_changed_ = false;
  bool audio_outputs_dirty_ = true;
  // Work the media library's callback posts to the main thread checks it:
  // it may run after the module is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<callback_handle> media_callback_;
};

void register_video_module_types();

}  // namespace oxel::graph
