#pragma once

namespace oxel::sg {
class scene_graph;
}
namespace oxel::media {
class media_system;
}

namespace oxel::graph {

// A module of a node graph as the panels reach it: its type id and the
// value the operator sets on it.
class graph_module {
 public:
  // Module types that take a value from the panel.
  static constexpr int blob_renderer_type = 60;
  static constexpr int weighted_value_type = 104;

  explicit graph_module(int type) : type_(type) {}
  virtual ~graph_module() = default;
  int get_module_type() const { return type_; }
  virtual void set_value(double v) { value = v; }
  virtual void set_value(double v, double w) {
    value = v;
    weight = w;
  }

  double value = 0.0;
  double weight = 0.0;

  // The scene and the media of the process, which the modules read (null
  // until the application gives them).
  static void set_scene_graph(sg::scene_graph* scene) { scene_graph_ = scene; }
  static sg::scene_graph* get_scene_graph() { return scene_graph_; }
  static void set_media_system(media::media_system* system) { media_system_ = system; }
  static media::media_system* get_media_system() { return media_system_; }

 private:
  inline static sg::scene_graph* scene_graph_ = nullptr;
  inline static media::media_system* media_system_ = nullptr;
  int type_;
};

}  // namespace oxel::graph
