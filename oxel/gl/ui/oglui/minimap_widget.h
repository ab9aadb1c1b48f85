#pragma once

#include <string>

#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

class tree_graph;

// A small overview of a graph canvas: its boxes scaled down, the part the
// graph shows, and a click or drag that moves the graph's view there. Laid
// over the graph, it is see-through: where a box, a slot or a link of the
// graph shows through it, the pointer is the graph's.
class minimap_widget : public container {
 public:
  // The graph is not owned and must outlive the minimap.
  minimap_widget(const std::string& name, int id, tree_graph* graph);

  int get_type() const override;
  void set_size(int width, int height) override;
  void set_size_pair(const vector2i& size) override;
  bool on_mouse(mouse_state& mouse) override;
  bool hit_test(const vector2i& point) override;
  bool lets_pointer_through(const vector2i& point) override;
  void draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) override;

  bool is_view_changed() const { return view_changed_; }
  void set_view_changed(bool changed) { view_changed_ = changed; }

 private:
  tree_graph* graph_;
  bool view_changed_ = false;
};

}  // namespace oxel::oglui
