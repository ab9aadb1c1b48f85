#pragma once

#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/graph/scene_graph_listener.h"

namespace oxel::graph {

// "Virtual Camera Ref" (93): hands the chosen camera of the scene to other
// modules (output 0) and the active calibration points of its current view
// as blobs (output 1: id = point index, position (x, 1 - y, z) of the pixel).
// The choice list follows the scene on its dirty notification.
class graph_virtual_camera_ref_module_type : public graph_module, public scene_graph_listener {
 public:
  static constexpr int type = 93;
  static constexpr const char* no_camera_name = "No Virtual Camera";
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void update_editable_parameter(int parameter_id) override;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void on_notification(const notifier* sender, const std::string& text) override;

  // (-1, "No Virtual Camera") and every virtual camera of the current scene
  // (projectors, cameras and moving lights included), in scene order; the
  // selected value stays. Nothing without a scene.
  void refresh_camera_list();
};

// "Primitive Ref" (92): drives the chosen primitive's translation, rotation,
// scale and opacity from its parameters and hands the primitive on, with a
// 3D object's splitting box (origin x, y, width, height) on output 2. Edits
// made in the scene are pulled back into the parameters.
class graph_primitive_ref_module_type : public graph_module, public scene_graph_listener {
 public:
  static constexpr int type = 92;
  static constexpr const char* no_primitive_name = "No Primitive";
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void on_editable_parameter_change(int parameter_id) override;
  void create_slots() override;
  // None at all while the graphs have no scene.
  void create_auto_parameters() override;
  void process(float dt) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void on_notification(const notifier* sender, const std::string& text) override;

  void refresh_primitive_list();
  // The chosen primitive's translation, rotation, scale and opacity into the
  // parameters (each marked for the editors to redraw).
  void pull_primitive_values();
};

// The aspect a camera's GL view is pushed with: its output resolution's,
// 1920 x 1080 when it has none.
double camera_view_aspect(const sg::virtual_camera& camera);

// Registers both types and lets the modules' blob drawing look through a
// scene camera (its GL view, at the camera's output aspect).
void register_3d_module_types();

}  // namespace oxel::graph
