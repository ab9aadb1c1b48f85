#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/date_time.h"

namespace oxel::gl {
class texture;
}
namespace oxel::sg {
class scene_graph;
}

namespace oxel::media::fx {

// An effect that renders into its own output texture. The effects themselves
// come with the effects subsystem; what the show calls while it renders is
// here, and an effect without its own renderer draws nothing.
class light_fx {
 public:
  explicit light_fx(std::string name = {}) : name_(std::move(name)) {}
  virtual ~light_fx() = default;

  // A copy of the display name (such as "countdown_fx").
  std::string get_name() const { return name_; }
  // An equal new effect owned by the caller.
  virtual std::unique_ptr<light_fx> clone() const { return std::make_unique<light_fx>(*this); }
  // The ids of the effect's parameters, in their order.
  virtual std::vector<int> get_parameter_ids() const { return {}; }
  // The effect's own saved settings; an effect without settings saves nothing.
  virtual void write(std::ostream& /*out*/) const {}
  virtual void read(std::istream& /*in*/) {}

  // How many input pictures the effect needs (0, 1 or 2).
  virtual int get_input_count() const { return 0; }
  // Input `index` for the next process; null for none. Not owned.
  virtual void set_input(int /*index*/, gl::texture* /*texture*/) {}
  // The effect's own output size; 0 when it renders at the size it is given.
  virtual int get_width() const { return 0; }
  virtual int get_height() const { return 0; }
  // Advances the effect's animation by `delta_ms` milliseconds.
  virtual void update(double /*delta_ms*/) {}
  // The clip's time in milliseconds, for effects that follow it.
  virtual void set_clip_time(double /*time_ms*/) {}
  // Renders into the effect's output at width x height.
  virtual void process(int /*width*/, int /*height*/) {}
  // The last output; null before a process or for an effect that draws nothing.
  virtual gl::texture* get_output() { return nullptr; }
  // Frees the effect's GL objects; the next process makes them again.
  virtual void release_gl_resources() {}
  // The date a countdown effect counts to.
  virtual void set_countdown_date_time(const date_time& /*date*/) {}
  // What the virtual projector renders: the screen, the camera, two
  // switches and the camera's two values.
  virtual void set_virtual_camera(int /*screen_id*/, int /*camera_id*/, bool /*first*/, bool /*second*/,
                                  bool /*camera_flag*/, double /*camera_value*/) {}

 private:
  std::string name_;
};

// Makes effects by name. No effect is available yet: every request gives none.
class light_fx_factory {
 public:
  std::shared_ptr<light_fx> create_fx(const std::string& /*name*/) { return nullptr; }
  // Registers every effect: the built-in ones, the effect descriptor files of
  // the fx folder and the plug-in effect lists, adding their names to `names`.
  // None exists yet, so the list stays as it is.
  void register_all(const std::string& fx_folder, std::vector<std::string>& /*names*/,
                    const std::string& plugin_folder) {
    fx_folder_ = fx_folder;
    plugin_folder_ = plugin_folder;
    registered_ = true;
  }
  bool is_registered() const { return registered_; }
  int get_current_screen_id() const { return current_screen_id_; }
  void set_current_screen_id(int id) { current_screen_id_ = id; }
  int get_current_output_id() const { return current_output_id_; }
  void set_current_output_id(int id) { current_output_id_ = id; }
  // The scene the effects draw into (null until the application gives it).
  void set_scene_graph(sg::scene_graph* scene) { scene_graph_ = scene; }
  sg::scene_graph* get_scene_graph() const { return scene_graph_; }

 private:
  sg::scene_graph* scene_graph_ = nullptr;
  int current_screen_id_ = -1;
  std::string fx_folder_;
  std::string plugin_folder_;
  bool registered_ = false;
  int current_output_id_ = -1;
};

}  // namespace oxel::media::fx
