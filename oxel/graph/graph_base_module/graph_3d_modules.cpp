/*
 * Gives node graphs two source modules that bring a scene element into the graph, one a virtual
 * camera with its calibration points, the other a scene primitive with its splitting box. Each
 * keeps a selection parameter holding a primitive id and looks that id up again in the scene
 * whenever it processes, so no pointer is kept between passes. The camera module reads from the
 * scene, while the primitive module also writes its translation, rotation, scale and opacity
 * parameters onto the chosen primitive. Scene notifications flow the other way, rebuilding the
 * choices or pulling the primitive's current values into the parameters. The registration function
 * at the end makes both types creatable and installs the camera view hook.
 */
#include "oxel/graph/graph_base_module/graph_3d_modules.h"

#include <memory>
#include <vector>

#include "oxel/graph/graph_manager.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::graph {

namespace {

// Both texts are compared whole and exactly with the incoming notification; a text that matches
// neither is ignored.
constexpr const char* dirty_message = "DIRTY_NOTIFICATION_MESSAGE";
constexpr const char* transformation_message = "scene_graph_notification_transformation_type";

using float3 = auto_parameter_float3::components;
const std::array<std::string, 3> xyz{"X", "Y", "Z"};

// The active calibration points of a projector's, camera's or moving light's
// current view; none for another camera or a device without a key or view.
std::vector<vision::light_tracker> calibration_points(sg::primitive& camera) {
  std::vector<vision::light_tracker> points;
  if (!sg::is_calibrated_device(camera)) return points;
  sg::projector_animation_key* key = camera.get_current_projector_key();
  if (key == nullptr) return points;
  sg::view_control* view = key->get_current_view();
  if (view == nullptr) return points;
  const calibration::calibration_3d_interface& calibration = view->get_calib_interface();
  // The two arrays are separate and may differ in length, so the shorter one bounds the loop: 5
  // pixels with 3 flags visits indices 0 to 2.
  const std::size_t count = std::min(calibration.pixels.size(), calibration.is_active.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!calibration.is_active[i]) continue;
    vision::light_tracker blob;
    // The id is the point's index in the calibration, not its place in the result: flags {1, 0, 1}
    // give ids 0 and 2, so a point keeps its id when another is switched off.
    blob.id = static_cast<int>(i);
    const auto& pixel = calibration.pixels[i];
    // The vertical coordinate is flipped within the range 0 to 1, so 0.25 becomes 0.75; the other
    // two pass through.
    blob.pos = {pixel[0], 1.0 - pixel[1], pixel[2]};
    blob.val = 1.0f;
    blob.mat = 1.0f;
    points.push_back(blob);
  }
  return points;
}

}  // namespace

void graph_virtual_camera_ref_module_type::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::virtual_camera, "", true));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::blobs, "(Calibration Points)", true));
}

void graph_virtual_camera_ref_module_type::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Virtual Cameras", 0, std::vector<auto_parameter_selection::item>{{-1, no_camera_name}}, -1));
  refresh_camera_list();
}

// Replaces the choices but leaves the selected value alone, so a selection survives a refresh even
// if its camera has left the list. The -1 entry comes first and stands for no camera.
void graph_virtual_camera_ref_module_type::refresh_camera_list() {
  auto* choice = get_auto_parameter_selection(0);
  sg::scene_graph* scene = get_scene_graph();
  if (choice == nullptr || scene == nullptr) return;
  std::vector<auto_parameter_selection::item> items{{-1, no_camera_name}};
  for (sg::primitive* p : scene->get_primitives_of_type(sg::virtual_camera_type))
    items.push_back({p->get_id(), p->get_label()});
  choice->items = std::move(items);
}

void graph_virtual_camera_ref_module_type::update_editable_parameter(int parameter_id) {
  if (parameter_id == 0) refresh_camera_list();
}

void graph_virtual_camera_ref_module_type::on_notification(const notifier* /*sender*/, const std::string& text) {
  if (text != dirty_message) return;
  auto* choice = get_auto_parameter_selection(0);
  if (choice == nullptr) return;
  refresh_camera_list();
  choice->refresh_state = auto_parameter::refresh_value;
}

void graph_virtual_camera_ref_module_type::process(float /*dt*/) {
  graph_slot* camera_out = find_slot(0);
  graph_slot* points_out = find_slot(1);
  if (camera_out == nullptr || points_out == nullptr) return;
  sg::virtual_camera* camera = nullptr;
  std::vector<vision::light_tracker> points;
  sg::scene_graph* scene = get_scene_graph();
  const auto* choice = get_auto_parameter_selection(0);
  if (scene != nullptr && choice != nullptr) {
    sg::primitive* p = scene->get_primitive(choice->value);
    // The stored id may name a primitive of another type; this check is what makes the static_cast
    // below valid.
    if (p != nullptr && p->is_type_of(sg::virtual_camera_type)) {
      camera = static_cast<sg::virtual_camera*>(p);
      points = calibration_points(*camera);
    }
  }
  // Both outputs are replaced on each pass that gets here, so a selection that finds no camera
  // sends a null camera and an empty point list instead of the previous ones.
  camera_out->value = std::make_shared<graph_virtual_camera_data>(camera);
  points_out->value = std::make_shared<blobs>(std::move(points));
}

void graph_virtual_camera_ref_module_type::read(std::istream& in) {
  read_base(in, "graph_virtual_camera_ref_module_type");
}

void graph_virtual_camera_ref_module_type::write(std::ostream& out) const {
  write_base(out, "graph_virtual_camera_ref_module_type");
}

void graph_primitive_ref_module_type::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::primitive, "", true));
  // The id is 2, not the position 1. Links name slots by id and process looks this one up by 2, so
  // renumbering it would break both.
  output_slots.push_back(graph_slot::of_type(2, graph_data_type::numeric, "(Splitting Bounding Box)", true));
}

void graph_primitive_ref_module_type::create_auto_parameters() {
  // Without a scene graph no parameter is created; the other methods therefore check each
  // parameter lookup for null.
  if (get_scene_graph() == nullptr) return;
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Primitives", 0, std::vector<auto_parameter_selection::item>{{-1, no_primitive_name}}, -1));
  const float3 low{-100, -100, -100};
  const float3 high{100, 100, 100};
  add_auto_parameter(std::make_unique<auto_parameter_float3>("Translation", 2, float3{0, 0, 0}, low, high, xyz));
  add_auto_parameter(std::make_unique<auto_parameter_float3>("Rotation", 5, float3{0, 0, 0}, low, high, xyz));
  add_auto_parameter(std::make_unique<auto_parameter_float3>("Scale", 8, float3{1, 1, 1}, low, high, xyz));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Opacity", 11, 1.0f, 1.0f, 0.0f, 1.0f));
  refresh_primitive_list();
}

void graph_primitive_ref_module_type::refresh_primitive_list() {
  auto* choice = get_auto_parameter_selection(0);
  sg::scene_graph* scene = get_scene_graph();
  if (choice == nullptr || scene == nullptr) return;
  std::vector<auto_parameter_selection::item> items{{-1, no_primitive_name}};
  for (sg::primitive* p : scene->get_primitive_list()) items.push_back({p->get_id(), p->get_label()});
  choice->items = std::move(items);
}

// Copies the chosen primitive's state into parameters 2, 5, 8 and 11, narrowing to float, and
// flags each for a value refresh. When the selection finds no primitive, the parameters keep their
// values.
void graph_primitive_ref_module_type::pull_primitive_values() {
  const auto* choice = get_auto_parameter_selection(0);
  sg::scene_graph* scene = get_scene_graph();
  sg::primitive* p = scene != nullptr && choice != nullptr ? scene->get_primitive(choice->value) : nullptr;
  if (p == nullptr) return;
  const std::pair<int, sg::vector3> fields[] = {{2, p->get_translation()}, {5, p->get_rotation()}, {8, p->get_scale()}};
  for (const auto& [id, v] : fields)
    if (auto* f = get_auto_parameter_float3(id)) {
      f->value = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
      f->refresh_state = auto_parameter::refresh_value;
    }
  if (auto* opacity = get_auto_parameter_float(11)) {
    opacity->value = static_cast<float>(p->get_opacity());
    opacity->refresh_state = auto_parameter::refresh_value;
  }
}

void graph_primitive_ref_module_type::on_editable_parameter_change(int parameter_id) {
  // Another primitive was picked: the parameters start from where it is.
  if (parameter_id == 0) pull_primitive_values();
}

// A dirty scene only renews the list of choices. A moved primitive needs the pull, because process
// writes the parameters back and would otherwise return it to its old place.
void graph_primitive_ref_module_type::on_notification(const notifier* /*sender*/, const std::string& text) {
  auto* choice = get_auto_parameter_selection(0);
  if (choice == nullptr) return;
  if (text == dirty_message) {
    if (get_scene_graph() == nullptr) return;
    refresh_primitive_list();
    choice->refresh_state = auto_parameter::refresh_value;
  } else if (text == transformation_message) {
    // The primitive was moved in the scene: the parameters show where it is now.
    pull_primitive_values();
  }
}

void graph_primitive_ref_module_type::process(float /*dt*/) {
  graph_slot* out = find_slot(0);
  if (out == nullptr) return;
  const auto* choice = get_auto_parameter_selection(0);
  sg::scene_graph* scene = get_scene_graph();
  sg::primitive* p = scene != nullptr && choice != nullptr ? scene->get_primitive(choice->value) : nullptr;
  // Set before the null check, so that a selection without a primitive replaces the earlier output
  // with a null one.
  out->value = std::make_shared<graph_primitive_data>(p);
  if (p == nullptr) return;
  const auto vec = [](const auto_parameter_float3& f) { return sg::vector3{f.value[0], f.value[1], f.value[2]}; };
  // From here the parameters overrule the primitive: whatever they hold is written to it on each
  // pass. This is why picking another primitive first pulls its values; otherwise it would take on
  // the placement of the one before.
  if (const auto* t = get_auto_parameter_float3(2)) p->set_translation(vec(*t), false);
  if (const auto* r = get_auto_parameter_float3(5)) p->set_rotation(vec(*r), false);
  if (const auto* s = get_auto_parameter_float3(8)) p->set_scale(vec(*s), false);
  if (const auto* o = get_auto_parameter_float(11)) p->set_opacity(o->value, false);
  graph_slot* box_out = find_slot(2);
  const auto* object = p->is_type_of(sg::default_object_type) ? dynamic_cast<const sg::object*>(p) : nullptr;
  if (box_out == nullptr || object == nullptr) return;
  const math::quad& box = object->get_splitting_quad();
  const auto origin = box.get_origin();
  const auto size = box.get_size();
  // A fresh array per pass leaves one that a receiver still holds unchanged. The order is origin
  // x, origin y, width, height: a box at (0.25, 0) sized 0.5 by 1 gives 0.25, 0, 0.5, 1.
  auto array = std::make_shared<graph_array_data>();
  array->data_type = graph_data_type::numeric;
  for (const double v : {origin[0], origin[1], size[0], size[1]})
    array->elements.push_back(std::make_shared<graph_numeric_data>(static_cast<float>(v)));
  box_out->value = std::move(array);
}

void graph_primitive_ref_module_type::read(std::istream& in) { read_base(in, "graph_primitive_ref_module_type"); }

void graph_primitive_ref_module_type::write(std::ostream& out) const {
  write_base(out, "graph_primitive_ref_module_type");
}

// Width over height, so 1280 by 800 gives 1.6. A zero or negative side falls back to 1920 / 1080,
// about 1.78, which also keeps the division away from zero.
double camera_view_aspect(const sg::virtual_camera& camera) {
  const auto [width, height] = camera.get_projector_resolution();
  return width > 0 && height > 0 ? static_cast<double>(width) / height : 1920.0 / 1080.0;
}

// Has to run before a graph with these modules is read, since reading leaves out modules of
// unknown types.
void register_3d_module_types() {
  graph_manager::register_module_creator(graph_virtual_camera_ref_module_type::type, [](const std::string& name) {
    return std::make_unique<graph_virtual_camera_ref_module_type>(name);
  });
  graph_manager::register_module_creator(graph_primitive_ref_module_type::type, [](const std::string& name) {
    return std::make_unique<graph_primitive_ref_module_type>(name);
  });
  // The two callbacks are a pair: a view pushed on a camera is undone by the pop on that same
  // camera. The aspect is worked out at each push, so a changed resolution counts from the next
  // one.
  graph_module::set_camera_view_hook(
      {[](sg::virtual_camera& camera) { camera.push_gl_view(camera_view_aspect(camera)); },
       [](sg::virtual_camera& camera) { camera.pop_gl_view(); }});
}

}  // namespace oxel::graph
