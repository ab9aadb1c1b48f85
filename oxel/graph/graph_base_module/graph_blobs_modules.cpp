/*
 * Makes, selects, smooths, tests and draws lists of tracked light blobs as nodes of a graph. In a
 * step, process fetches its slots and parameters by id, reads the incoming list through input_list
 * and stores a newly built value in the output slot; modules that alter blobs work on a copy of
 * the list. Without an input list some modules clear their outputs while others leave the last
 * value standing. The shape tracker and the Kalman module carry filter state from step to step, so
 * their results depend on earlier input. Both renderers draw through render_into, which owns the
 * target's set-up and clean-up.
 */
#include "oxel/graph/graph_base_module/graph_blobs_modules.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "oxel/gl/camera.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/math/geom/delaunay.h"
#include "oxel/sg/view_control.h"
#include "oxel/assert.h"
#include "oxel/graph/graph_base_module/graph_3d_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/singleton.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/timing/clock.h"

namespace oxel::graph {

namespace {

using vec3 = math::vector<3, double>;
using float3 = auto_parameter_float3::components;
// Component labels shared by the blob position and both corners of the test box.
const std::array<std::string, 3> xyz{"X", "Y", "Z"};

// Starting values only. The shape tracker replaces the order and the history capacity at each step
// that has a list, while filter_blobs leaves these two as they are.
constexpr int default_model_order = 2;
constexpr double default_process_noise = 1e-4;
constexpr std::int32_t default_history_capacity = 50;

constexpr auto blobs_type = graph_data_type::blobs;
constexpr auto numeric_type = graph_data_type::numeric;

// Milliseconds, the unit the filters' time stamps are given in. The modules hold this as a
// callable member, so another time source can take its place.
std::int64_t system_clock_ms() { return static_cast<std::int64_t>(timing::get_system_time_ms()); }

// The blob list an input holds; null for no value or another kind.
const std::vector<vision::light_tracker>* input_list(const graph_slot* slot) {
  // The cast below is unchecked, so the kind has to be tested first.
  if (slot == nullptr || !slot->value || !slot->value->is_type(blobs_type)) return nullptr;
  return &static_cast<const blobs&>(*slot->value).blob_list;
}

// The camera of a Virtual Camera input, when it holds one.
sg::virtual_camera* input_camera(const graph_slot* slot) {
  // A null result stands for an empty slot and for a value of another kind alike; callers treat
  // both as "no camera".
  if (slot == nullptr || !slot->value || !slot->value->is_type(graph_data_type::virtual_camera)) return nullptr;
  return static_cast<const graph_virtual_camera_data&>(*slot->value).camera;
}

// Components are narrowed from double to float on the way out.
std::shared_ptr<graph_data> vector_value(const vec3& v) {
  auto array = std::make_shared<graph_array_data>();
  array->data_type = numeric_type;
  for (int k = 0; k < 3; ++k) array->elements.push_back(std::make_shared<graph_numeric_data>(static_cast<float>(v[k])));
  return array;
}

// Puts a new object in the slot instead of editing the old one, so whoever still holds the
// previous list does not see it change.
void put(graph_slot& slot, std::vector<vision::light_tracker> list) {
  slot.value = std::make_shared<blobs>(std::move(list));
}

double distance(const vec3& a, const vec3& b) {
  const vec3 d = a - b;
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

graph_slot blob_input(std::int32_t id) { return graph_slot::of_type(id, blobs_type, "", false); }
graph_slot camera_input(std::int32_t id) { return graph_slot::of_type(id, graph_data_type::virtual_camera, "", false); }
graph_slot blob_output(std::int32_t id, std::string label = "") {
  return graph_slot::of_type(id, blobs_type, std::move(label), true);
}
graph_slot numeric_output(std::int32_t id, std::string label) {
  return graph_slot::of_type(id, numeric_type, std::move(label), true);
}

std::unique_ptr<auto_parameter_float> float_parameter(const char* name, int id, float v, float min, float max) {
  return std::make_unique<auto_parameter_float>(name, id, v, v, min, max);
}

// Both renderers' target: a cleared texture of the camera's output size
// (1920 x 1080 without a camera, drawn in a unit orthographic view).
template <typename Draw>
void render_into(gl::texture_rectangle& target, gl::framebuffer& framebuffer, sg::virtual_camera* camera,
                 Draw&& draw) {
  // Both sides of the camera's resolution must be positive, or the default size is kept for both.
  int width = 1920;
  int height = 1080;
  if (camera != nullptr) {
    const auto [w, h] = camera->get_projector_resolution();
    if (w > 0 && h > 0) {
      width = w;
      height = h;
    }
  }
  // Runs at each call, so a changed camera resolution shows up in the next picture.
  target.allocate(width, height, GL_RGBA);
  framebuffer.bind();
  framebuffer.attach_texture(target, 0);
  framebuffer.push_viewport(0, 0, width, height);
  // Alpha is cleared to 0 too, so places where nothing is drawn stay transparent.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  // The unit view is pushed here and popped below under the same test, which keeps the matrix
  // stacks balanced. With a camera no view is set here: the draw callback has to push the camera's
  // own view and pop it again.
  if (camera == nullptr) engine.push_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  draw();
  if (camera == nullptr) {
    engine.pop_projection();
    engine.pop_modelview();
  }
  framebuffer.resolve();
  framebuffer.pop_viewport();
  framebuffer.unbind();
}

}  // namespace

// The filter starts at the origin. The Kalman module resets it once more at the blob's first
// position; the shape tracker keeps this start.
math::kalman_filter make_default_blob_filter() {
  math::kalman_filter filter;
  filter.set_order(default_model_order);
  filter.set_parameters({0.0, 0.0, default_process_noise, 0.0, default_history_capacity});
  filter.reset(0.0, default_process_noise, 0.0, vec3());
  return filter;
}

// ---- Blob (56) ----

void graph_blob_module::create_slots() { output_slots.push_back(blob_output(0)); }

void graph_blob_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_int>("ID", 0, 1, 1, 1, 65535));
  // The next id after this three-part parameter is 4, just as the box test goes from 0 to 3.
  add_auto_parameter(std::make_unique<auto_parameter_float3>("Position", 1, float3{0, 0, 0},
                                                             float3{-100, -100, -100}, float3{100, 100, 100}, xyz));
  add_auto_parameter(float_parameter("Validity", 4, 1.0f, 0.0f, 1.0f));
}

void graph_blob_module::process(float /*dt*/) {
  const auto* id = get_auto_parameter_int(0);
  const auto* position = get_auto_parameter_float3(1);
  const auto* validity = get_auto_parameter_float(4);
  graph_slot* out = find_slot(0);
  if (id == nullptr || position == nullptr || validity == nullptr || out == nullptr) return;
  // A blob is put out whatever its validity: at 0 the list still holds one entry, with val 0.
  vision::light_tracker blob;
  blob.pos = {position->value[0], position->value[1], position->value[2]};
  blob.val = validity->value;
  blob.mat = 1.0f;
  blob.id = id->value;
  put(*out, {blob});
}

// ---- Morvane (57) ----

void graph_morvane_module::create_slots() { output_slots.push_back(blob_output(0)); }

void graph_morvane_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Passive Markers", 0, false));
}

void graph_morvane_module::process(float /*dt*/) {
  // The fixture's markers would arrive here; the output stays as it is.
  static_cast<void>(find_slot(0));
}

// ---- Blob Info (58) ----

void graph_blob_info_module::create_slots() {
  // Slots are found by id, not by place: validity is pushed first among the outputs yet has id 3.
  input_slots.push_back(blob_input(0));
  output_slots.push_back(numeric_output(3, "Float Validity"));
  output_slots.push_back(numeric_output(1, "Vec3 Position"));
  output_slots.push_back(numeric_output(2, "Vec3 Speed"));
}

void graph_blob_info_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_int>("Blob ID", 0, 1, 1, 0, 2048));
}

void graph_blob_info_module::process(float /*dt*/) {
  const auto* id_parameter = get_auto_parameter_int(0);
  // Without the parameter the id is -1, below the 0 to 2048 the parameter allows.
  const int id = id_parameter != nullptr ? id_parameter->value : -1;
  graph_slot* in = find_slot(0);
  graph_slot* validity = find_slot(3);
  graph_slot* position = find_slot(1);
  graph_slot* speed = find_slot(2);
  if (in == nullptr || validity == nullptr || position == nullptr || speed == nullptr) return;
  // Set before the search, so each later exit without a match reports 0. When a list is there but
  // lacks the id, position and speed keep their last values, and validity is what tells them from
  // fresh ones.
  validity->value = std::make_shared<graph_numeric_data>(0.0f);
  const auto* list = input_list(in);
  if (list == nullptr) {
    position->value.reset();
    speed->value.reset();
    return;
  }
  for (const vision::light_tracker& blob : *list) {
    // The first blob with the id wins; later ones with the same id are not looked at.
    if (blob.id != id) continue;
    validity->value = std::make_shared<graph_numeric_data>(blob.val);
    position->value = vector_value(blob.pos);
    speed->value = vector_value(blob.dir);
    return;
  }
}

// ---- Blob Projector (59) ----

void graph_blob_projector_module::create_slots() {
  input_slots.push_back(blob_input(0));
  input_slots.push_back(camera_input(1));
  output_slots.push_back(blob_output(2));
}

void graph_blob_projector_module::process(float /*dt*/) {
  graph_slot* in = find_slot(0);
  graph_slot* camera_in = find_slot(1);
  graph_slot* out = find_slot(2);
  if (in == nullptr || camera_in == nullptr || out == nullptr) return;
  const auto* list = input_list(in);
  // The output keeps its last list when the input has none.
  if (list == nullptr) return;
  // Works on a copy because the positions are overwritten below. Without a camera this copy goes
  // out unprojected; with one, id, validity and speed still keep their input values.
  std::vector<vision::light_tracker> projected = *list;
  if (sg::virtual_camera* camera = input_camera(camera_in)) {
    // The engine hands out its current matrices, so the camera's view must be pushed before they
    // are read, and popped once the loop is done.
    camera->push_gl_view(camera_view_aspect(*camera));
    gl::engine& engine = *singleton<gl::engine>::get_instance();
    double modelview[16];
    double projection[16];
    engine.get_modelview_matrix(modelview);
    engine.get_projection_matrix(projection);
    // A viewport of 1 by 1 yields fractions of the picture instead of pixels: a point in the
    // middle of the view comes out at (0.5, 0.5).
    const int viewport[4] = {0, 0, 1, 1};
    for (vision::light_tracker& blob : projected)
      gl::project_point(blob.pos[0], blob.pos[1], blob.pos[2], modelview, projection, viewport, &blob.pos[0],
                        &blob.pos[1], &blob.pos[2]);
    camera->pop_gl_view();
  }
  put(*out, std::move(projected));
}

// ---- Blob Renderer (60) ----

void graph_blob_renderer_module::create_slots() {
  input_slots.push_back(blob_input(0));
  input_slots.push_back(camera_input(1));
  output_slots.push_back(graph_slot::of_type(2, graph_data_type::texture, "", true));
}

void graph_blob_renderer_module::create_auto_parameters() {
  add_auto_parameter(float_parameter("Blob Size", 0, 20.0f, 0.0f, 100.0f));
}

void graph_blob_renderer_module::process(float /*dt*/) {
  graph_slot* in = find_slot(0);
  graph_slot* camera_in = find_slot(1);
  graph_slot* out = find_slot(2);
  // The blob list is required but the camera is not: without one the blobs are drawn in the unit
  // view of render_into. Without a list the last picture stays on the output.
  if (in == nullptr || camera_in == nullptr || out == nullptr || input_list(in) == nullptr) return;
  sg::virtual_camera* camera = input_camera(camera_in);
  render_into(render_texture_, framebuffer_, camera, [&] { draw_slot_blobs(camera); });
  out->value = std::make_shared<graph_texture_data>(render_texture_);
}

// ---- Blob Filter (61) ----

void graph_blob_filter_module::create_slots() {
  input_slots.push_back(blob_input(0));
  output_slots.push_back(blob_output(1));
}

void graph_blob_filter_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_text>("Filter IDs (separated by space)", 0, ""));
  add_auto_parameter(float_parameter("Filter distance", 1, 0.0f, 0.0f, 10.0f));
}

void graph_blob_filter_module::process(float /*dt*/) {
  std::vector<int> ids;
  if (const auto* text = get_auto_parameter_text(0)) {
    std::istringstream pieces(text->text);
    std::string piece;
    // Splits at any white space, so repeated blanks, tabs and line breaks add no empty ids.
    while (pieces >> piece) {
      int id = 0;
      // Leading digits count and a piece without a number yields 0: "3 7x abc" selects the ids 3,
      // 7 and 0.
      std::istringstream(piece) >> id;
      ids.push_back(id);
    }
  }
  const auto* distance_parameter = get_auto_parameter_float(1);
  // A distance of 0, also used when the parameter is absent, turns the neighbour search off.
  const double limit = distance_parameter != nullptr ? distance_parameter->value : 0.0;
  graph_slot* in = find_slot(0);
  graph_slot* out = find_slot(1);
  if (in == nullptr || out == nullptr) return;
  const auto* list = input_list(in);
  if (list == nullptr) {
    // Cleared, unlike the case of a list without a match, which puts out an empty list.
    out->value.reset();
    return;
  }
  // Each input record is output at most once: first the chosen ids, then
  // their neighbours (a blob near several chosen ones is still one blob).
  std::vector<bool> taken(list->size(), false);
  std::vector<vision::light_tracker> selected;
  for (std::size_t i = 0; i < list->size(); ++i)
    if (std::find(ids.begin(), ids.end(), (*list)[i].id) != ids.end()) {
      taken[i] = true;
      selected.push_back((*list)[i]);
    }
  if (limit > 0.0) {
    // The count is fixed before neighbours are appended, so a neighbour does not bring in its own
    // neighbours. With a distance of 1 and the chosen blob at x = 0, a blob at 0.8 is added but
    // one at 1.6 is not. Chosen blobs come first in the output, then neighbours, both in input
    // order.
    const std::size_t chosen = selected.size();
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (taken[i]) continue;
      for (std::size_t k = 0; k < chosen; ++k)
        if (distance((*list)[i].pos, selected[k].pos) < limit) {
          selected.push_back((*list)[i]);
          break;
        }
    }
  }
  put(*out, std::move(selected));
}

// ---- Blob Shape Tracker (62) ----

graph_blob_shape_module::graph_blob_shape_module(const std::string& name)
    : blob_family_module(name),
      clock(system_clock_ms),
      first_filter_(make_default_blob_filter()),
      second_filter_(make_default_blob_filter()) {}

void graph_blob_shape_module::create_slots() {
  input_slots.push_back(blob_input(0));
  output_slots.push_back(numeric_output(4, "Bool Valid"));
  output_slots.push_back(numeric_output(1, "Vec3 Position"));
  output_slots.push_back(numeric_output(2, "Vec3 Position 2"));
  output_slots.push_back(numeric_output(3, "Vec3 Speed"));
}

void graph_blob_shape_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_int>("Blob ID", 0, 1, 1, 0, 2048));
  add_auto_parameter(float_parameter("length_1", 1, 0.36f, 0.0f, 2.0f));
  // Has two meanings: a distance for the sword shape, but the least number of neighbours for the
  // ball shape. There 0.9 asks for one neighbour and 1.5 for two.
  add_auto_parameter(float_parameter("length_2", 2, 0.9f, 0.0f, 2.0f));
  add_auto_parameter(float_parameter("tolerance", 3, 0.05f, 0.0f, 2.0f));
  add_auto_parameter(std::make_unique<auto_parameter_bool>("filtering", 4, true));
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Tracking Shape", 5, std::vector<auto_parameter_selection::item>{{0, "Sword Shape"}, {1, "Ball Shape"}}, 0));
  add_auto_parameter(float_parameter("Smoothness", 6, 0.28f, 0.0f, 5.0f));
}

void graph_blob_shape_module::process(float /*dt*/) {
  // These two helpers let the step run with a fallback when a parameter is absent.
  const auto int_or = [this](int id, int fallback) {
    const auto* p = get_auto_parameter_int(id);
    return p != nullptr ? p->value : fallback;
  };
  const auto float_or = [this](int id, double fallback) {
    const auto* p = get_auto_parameter_float(id);
    return p != nullptr ? static_cast<double>(p->value) : fallback;
  };
  const int id = int_or(0, -1);
  const double length_1 = float_or(1, 0.36);
  const double length_2 = float_or(2, 0.9);
  const double tolerance = float_or(3, 0.05);
  const auto* filtering_parameter = get_auto_parameter_bool(4);
  // An absent parameter means no filtering, although the parameter itself is created as true.
  const bool filtering = filtering_parameter != nullptr && filtering_parameter->value;
  const auto* shape_parameter = get_auto_parameter_selection(5);
  const int shape = shape_parameter != nullptr ? shape_parameter->value : 0;
  const double smoothness = float_or(6, 0.28);

  graph_slot* in = find_slot(0);
  graph_slot* valid_out = find_slot(4);
  graph_slot* first_out = find_slot(1);
  graph_slot* second_out = find_slot(2);
  graph_slot* speed_out = find_slot(3);
  if (in == nullptr || valid_out == nullptr || first_out == nullptr || second_out == nullptr || speed_out == nullptr)
    return;
  // Written before the list is checked, so the exit without input already reports "not valid".
  valid_out->value = std::make_shared<graph_numeric_data>(0.0f);
  const auto* list = input_list(in);
  if (list == nullptr) {
    first_out->value.reset();
    second_out->value.reset();
    speed_out->value.reset();
    return;
  }

  // The markers of one object share one id, so a shape is looked for among all blobs with the
  // chosen id.
  std::vector<vec3> points;
  for (const vision::light_tracker& blob : *list)
    if (blob.id == id) points.push_back(blob.pos);
  vec3 p1;
  vec3 p2;
  bool found = false;
  const std::size_t n = points.size();
  if (shape == 0) {
    // Tries ordered triples, since any marker may be the end i; j must lie length_1 from it and k
    // length_2. With 0.36 and 0.9 and markers at 0, 0.36 and 0.9 on a line, i = 0 fits. Starting
    // at 0.9 fails: the middle marker is 0.54 away, 0.18 off and beyond the tolerance of 0.05.
    // Fewer than three markers match nothing.
    for (std::size_t i = 0; i < n && !found; ++i)
      for (std::size_t j = 0; j < n && !found; ++j)
        for (std::size_t k = 0; k < n && !found; ++k) {
          if (j == i || k == i || k == j) continue;
          if (std::abs(distance(points[i], points[j]) - length_1) >= tolerance) continue;
          if (std::abs(distance(points[i], points[k]) - length_2) >= tolerance) continue;
          const vec3 u = points[j] - points[i];
          const vec3 v = points[k] - points[i];
          const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
          const double norms = distance(points[j], points[i]) * distance(points[k], points[i]);
          // The cosine of the angle between the two arms must be within 0.01 of 1, about 8
          // degrees. Written as a negated "less than", the test also rejects the NaN that
          // coinciding points give through a zero norm.
          if (dot < 0.0 || !(std::abs(dot / norms - 1.0) < 0.01)) continue;
          // The end and the far marker are reported; the middle one just confirms the shape.
          p1 = points[i];
          p2 = points[k];
          found = true;
        }
  } else if (shape == 1) {
    vec3 sum;
    int qualified = 0;
    for (std::size_t i = 0; i < n; ++i) {
      int neighbours = 0;
      for (std::size_t k = 0; k < n; ++k)
        if (k != i && std::abs(distance(points[i], points[k]) - length_1) < tolerance) ++neighbours;
      // Compared as a double because length_2 may be fractional.
      if (static_cast<double>(neighbours) >= length_2) {
        sum += points[i];
        ++qualified;
      }
    }
    if (qualified >= 2) {
      // Both outputs get the mean of the qualified markers. Two markers at x = 0 and x = 0.36 are
      // one neighbour each for the other, so with the default lengths both qualify and the centre
      // is 0.18.
      p1 = p2 = sum * (1.0 / qualified);
      found = true;
    }
  }

  // Applied at each step so that an edit of "Smoothness" reaches filters already running. The
  // order is set just when it differs.
  for (math::kalman_filter* filter : {&first_filter_, &second_filter_}) {
    math::kalman_filter::settings s = filter->get_settings();
    s.look_ahead = 0.091;
    s.measurement_noise = smoothness;
    s.process_noise = 2.76;
    s.history_capacity = 3;
    filter->set_parameters(s);
    if (filter->get_order() != 3) filter->set_order(3);
  }
  if (found) {
    // One reading serves both filters, so the two points are corrected for the same moment. In a
    // step without a match neither filter is fed.
    const std::int64_t t = clock();
    first_filter_.predict(t);
    first_filter_.correct(p1, t);
    second_filter_.predict(t);
    second_filter_.correct(p2, t);
  }
  // The speed is that of the second point and comes from the filter even when "filtering" is off.
  const vec3 speed = second_filter_.get_velocity();
  // Replaces the measured points also when no shape was found, so the outputs go on from the
  // filters' last state; "Bool Valid" tells the two cases apart. The filters are fed with this
  // switch off too, and therefore have a history when it is turned on.
  if (filtering) {
    p1 = first_filter_.predict_position(0.091);
    p2 = second_filter_.predict_position(0.091);
  }
  valid_out->value = std::make_shared<graph_numeric_data>(found ? 1.0f : 0.0f);
  first_out->value = vector_value(p1);
  second_out->value = vector_value(p2);
  speed_out->value = vector_value(speed);
}

// ---- Blob Shape Renderer (63) ----

void graph_blob_shape_renderer_module::create_slots() {
  input_slots.push_back(blob_input(0));
  input_slots.push_back(camera_input(1));
  input_slots.push_back(graph_slot::of_type(2, graph_data_type::texture, "", false));
  output_slots.push_back(graph_slot::of_type(3, graph_data_type::texture, "", true));
}

void graph_blob_shape_renderer_module::create_auto_parameters() {
  add_auto_parameter(float_parameter("Max Edge Length", 0, 0.2f, 0.0f, 10.0f));
  add_auto_parameter(float_parameter("Tex Filtering", 1, 0.8f, 0.0f, 1.0f));
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Line Mode", 2, false));
  add_auto_parameter(float_parameter("Blob Size", 3, 10.0f, 1.0f, 20.0f));
  add_auto_parameter(float_parameter("Blob min neighbour", 4, 2.0f, 1.0f, 10.0f));
  add_auto_parameter(float_parameter("Blob min dist", 5, 0.05f, 0.0f, 1.0f));
}

void graph_blob_shape_renderer_module::process(float /*dt*/) {
  graph_slot* in = find_slot(0);
  graph_slot* camera_in = find_slot(1);
  graph_slot* texture_in = find_slot(2);
  graph_slot* out = find_slot(3);
  if (in == nullptr || camera_in == nullptr || texture_in == nullptr || out == nullptr) return;
  const auto* list = input_list(in);
  if (list == nullptr) return;
  sg::virtual_camera* camera = input_camera(camera_in);
  const graph_texture_data* source = nullptr;
  if (texture_in->value && texture_in->value->is_type(graph_data_type::texture))
    source = static_cast<const graph_texture_data*>(texture_in->value.get());
  // Emptied before drawing, so a step in which draw is not called leaves no points of an earlier
  // one.
  used_points_.clear();
  // The target is cleared and handed on even when draw is skipped, which gives an empty picture,
  // not the last one. Four blobs are the least that draw accepts.
  render_into(render_texture_, framebuffer_, camera, [&] {
    if (camera != nullptr && source != nullptr && source->texture.is_valid() && list->size() > 3)
      draw(*list, *camera, source->texture);
  });
  out->value = std::make_shared<graph_texture_data>(render_texture_);
}

void graph_blob_shape_renderer_module::draw(const std::vector<vision::light_tracker>& list,
                                            sg::virtual_camera& camera, const gl::texture_rectangle& source) {
  const auto float_or = [this](int id, double fallback) {
    const auto* p = get_auto_parameter_float(id);
    return p != nullptr ? static_cast<double>(p->value) : fallback;
  };
  const double max_edge = float_or(0, 1.0);
  const double filtering = float_or(1, 0.0);
  const auto* line_parameter = get_auto_parameter_bool(2);
  const bool line_mode = line_parameter != nullptr && line_parameter->value;
  const double blob_size = float_or(3, 10.0);
  const int min_neighbours = static_cast<int>(float_or(4, 1.0));
  const double min_distance = float_or(5, 0.05);

  // These objects live until the function returns and so span the changes of colour, culling and
  // line width below; they have to stay named locals.
  const gl::state_keeper keep_colour(gl::graphic_state::current_color);
  const gl::state_keeper keep_culling(gl::graphic_state::cull_face);
  const gl::state_keeper keep_line_width(gl::graphic_state::line_width);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

  // The blobs with enough neighbours, and where the camera's calibration
  // sees them (v counted from the bottom).
  const calibration::calibration_3d_interface& calibration = camera.get_current_view_control().get_calib_interface();
  std::vector<math::vector<2, double>> points_2d;
  // Both start at the opposite end of 0..1, so the first point inside that range sets them: points
  // at 0.2 and 0.7 give a lowest of 0.2 and a highest of 0.7.
  uv lowest(1.0, 1.0);
  uv highest(0.0, 0.0);
  for (const vision::light_tracker& k : list) {
    int neighbours = 0;
    for (const vision::light_tracker& r : list) {
      // Compares addresses, not ids or positions, so two blobs with equal contents are still two
      // blobs.
      if (&r == &k) continue;
      const double d = distance(k.pos, r.pos);
      // Both limits are exclusive: a blob at exactly "Blob min dist" is no neighbour.
      if (min_distance < d && d < max_edge) ++neighbours;
    }
    if (neighbours < min_neighbours) continue;
    // This list and points_2d grow together, so one index means the same blob in both. The edges
    // and triangles below rely on that.
    used_points_.push_back(k.pos);
    const vec3 seen = calibration.project_point(k.pos, false, false);
    const math::vector<2, double> p(seen[0], 1.0 - seen[1]);
    points_2d.push_back(p);
    for (int c = 0; c < 2; ++c) {
      lowest[c] = std::min(lowest[c], p[c]);
      highest[c] = std::max(highest[c], p[c]);
    }
  }

  std::vector<std::pair<int, int>> edges;
  std::vector<math::vector<3, int>> triangles;
  if (line_mode) {
    // Starting j after i yields each pair once and no point joined to itself.
    for (std::size_t i = 0; i < used_points_.size(); ++i)
      for (std::size_t j = i + 1; j < used_points_.size(); ++j) {
        const double d = distance(used_points_[i], used_points_[j]);
        if (min_distance <= d && d <= max_edge) edges.emplace_back(static_cast<int>(i), static_cast<int>(j));
      }
  } else {
    // The mesh is formed from the positions the camera sees but drawn with the 3D points, so
    // another camera can connect the same blobs differently.
    math::delaunay_triangulate(points_2d, triangles);
  }

  // No return stands between this push and the pop at the end; an early exit added here would
  // leave the view on the stack.
  camera.push_gl_view(camera_view_aspect(camera));
  // Blends the old texture window with this step's extent so that the picture does not jump with
  // the blobs. With a filtering of 0.8, an edge at 0.2 and a new extent at 0.7 give 0.16 + 0.14 =
  // 0.30. At 0 the window follows at once, at 1 it stays put.
  window_low_ = window_low_ * filtering + lowest * (1.0 - filtering);
  window_high_ = window_high_ * filtering + highest * (1.0 - filtering);
  const std::vector<vec3>& points_3d = used_points_;
  const auto too_long = [&](int a, int b) {
    // Lengths are measured in 3D, and an edge of exactly max_edge counts as too long.
    return max_edge > 0.0 && distance(points_3d[static_cast<std::size_t>(a)], points_3d[static_cast<std::size_t>(b)]) >= max_edge;
  };
  const auto vertex = [](const vec3& p) {
    glVertex3f(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
  };
  if (line_mode) {
    glColor3f(1.0f, 1.0f, 1.0f);
    // "Blob Size" acts as the line width in this mode.
    glLineWidth(static_cast<float>(blob_size));
    glBegin(GL_LINES);
    for (const auto& [a, b] : edges) {
      if (too_long(a, b)) continue;
      vertex(points_3d[static_cast<std::size_t>(a)]);
      vertex(points_3d[static_cast<std::size_t>(b)]);
    }
    glEnd();
  } else {
    // A window of no width or height (right after construction with a
    // filtering of 1) would divide by zero: this step's blob extent stands
    // in for it until it has a size.
    uv low = window_low_;
    uv high = window_high_;
    for (int c = 0; c < 2; ++c)
      if (!(high[c] - low[c] != 0.0)) {
        low[c] = lowest[c];
        high[c] = highest[c];
      }
    // A rectangle texture is addressed in texels, not in 0..1, hence the scaling by its size.
    const double size[2] = {static_cast<double>(source.get_width()), static_cast<double>(source.get_height())};
    gl::texture_rectangle texture = source;
    // Texture and culling state must be settled before glBegin, as OpenGL does not allow such
    // changes until glEnd. Culling is off because a triangle may face either way.
    texture.enable();
    texture.bind();
    glDisable(GL_CULL_FACE);
    glBegin(GL_TRIANGLES);
    const int n = static_cast<int>(points_3d.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      // The corners index the point lists directly, so a triangle with a corner outside them is
      // dropped before it is used.
      if (!OXEL_ASSERT(triangles[i].x() >= 0 && triangles[i].x() < (int)points_3d.size() && triangles[i].y() >= 0 &&
                       triangles[i].y() < (int)points_3d.size() && triangles[i].z() >= 0 &&
                       triangles[i].z() < (int)points_3d.size()))
        continue;
      const math::vector<3, int>& t = triangles[i];
      // One long side drops the whole triangle, which leaves a gap between groups of blobs that
      // lie far apart.
      if (too_long(t[0], t[1]) || too_long(t[1], t[2]) || too_long(t[2], t[0])) continue;
      for (int corner = 0; corner < 3; ++corner) {
        const int index = t[corner];
        if (index >= n) continue;
        const math::vector<2, double>& p = points_2d[static_cast<std::size_t>(index)];
        double coordinate[2] = {0.0, 0.0};
        for (int c = 0; c < 2; ++c) {
          const double span = high[c] - low[c];
          // Maps the window onto the full texture: with a window from 0.2 to 0.7 and a width of
          // 1000, a point at 0.45 gets 0.25 / 0.5 * 1000 = 500.
          coordinate[c] = span != 0.0 ? (p[c] - low[c]) / span * size[c] : 0.0;
        }
        glTexCoord2d(coordinate[0], coordinate[1]);
        vertex(points_3d[static_cast<std::size_t>(index)]);
      }
    }
    glEnd();
    texture.disable();
  }
  camera.pop_gl_view();
}

// ---- Blob Kalman Filter (64) ----

graph_blob_kalman_filter_module::graph_blob_kalman_filter_module(const std::string& name)
    : blob_family_module(name), clock(system_clock_ms) {}

void graph_blob_kalman_filter_module::create_slots() {
  input_slots.push_back(blob_input(0));
  output_slots.push_back(blob_output(1));
}

void graph_blob_kalman_filter_module::create_auto_parameters() {
  add_auto_parameter(float_parameter("Smoothness", 0, 0.0f, 0.0f, 10.0f));
  add_auto_parameter(float_parameter("Responsiveness", 1, 0.0f, 0.0f, 10.0f));
  add_auto_parameter(float_parameter("Extrapolation time", 2, 0.0f, 0.0f, 1.0f));
}

void graph_blob_kalman_filter_module::process(float /*dt*/) {
  const auto* smoothness = get_auto_parameter_float(0);
  const auto* responsiveness = get_auto_parameter_float(1);
  const auto* extrapolation = get_auto_parameter_float(2);
  graph_slot* in = find_slot(0);
  graph_slot* out = find_slot(1);
  if (smoothness == nullptr || responsiveness == nullptr || extrapolation == nullptr || in == nullptr ||
      out == nullptr)
    return;
  const auto* list = input_list(in);
  // The filters are not touched in a step without a list, and the output keeps its last one.
  if (list == nullptr) return;
  // Has to come before filter_blobs, which takes its values from the stored settings and not from
  // the parameters.
  set_settings({smoothness->value, responsiveness->value, extrapolation->value});
  std::vector<vision::light_tracker> filtered = *list;
  filter_blobs(filtered, clock());
  put(*out, std::move(filtered));
}

// Keeps one filter per blob id. Ids should therefore be unique in a list: two blobs with the same
// id would feed the same filter in turn.
math::kalman_filter& graph_blob_kalman_filter_module::get_filter(std::int32_t blob_id, const vec3& position) {
  // Built only for a new blob: this runs for every blob of every frame.
  auto entry = filters_.find(blob_id);
  if (entry == filters_.end()) {
    entry = filters_.emplace(blob_id, make_default_blob_filter()).first;
    // Starts the filter at the blob's first position, so its track does not have to travel there
    // from the origin.
    entry->second.reset(settings_.smoothness, settings_.responsiveness, settings_.extrapolation_time, position);
  }
  return entry->second;
}

void graph_blob_kalman_filter_module::filter_blobs(std::vector<vision::light_tracker>& list,
                                                   std::int64_t time_stamp_ms) {
  for (vision::light_tracker& blob : list) {
    math::kalman_filter& filter = get_filter(blob.id, blob.pos);
    // Begins with the filter's own settings so that the history capacity survives; the other three
    // are renewed for each blob, which carries parameter edits to filters that already exist.
    math::kalman_filter::settings s = filter.get_settings();
    s.look_ahead = settings_.extrapolation_time;
    s.measurement_noise = settings_.smoothness;
    s.process_noise = settings_.responsiveness;
    filter.set_parameters(s);
    // The filter is first moved on to this time and then corrected with the measured position;
    // both calls take the same stamp.
    filter.predict(time_stamp_ms);
    filter.correct(blob.pos, time_stamp_ms);
    // Overwrites the measurement with the filtered position, carried ahead by the extrapolation
    // time. The raw position is gone after this, so the correction has to come first.
    blob.pos = filter.predict_position(settings_.extrapolation_time);
    blob.dir = filter.get_velocity();
    blob.last_seen_ms = time_stamp_ms;
  }
}

// ---- Blob Bounding Box Test (65) ----

void graph_blob_bounding_box_test_module_type::create_slots() {
  input_slots.push_back(blob_input(0));
  output_slots.push_back(blob_output(1, "(Inside)"));
  output_slots.push_back(blob_output(2, "(Outside)"));
}

void graph_blob_bounding_box_test_module_type::create_auto_parameters() {
  // Both corners start at the origin, so until they are edited just a blob exactly at (0, 0, 0) is
  // inside.
  add_auto_parameter(std::make_unique<auto_parameter_float3>("Box Minimum", 0, float3{0, 0, 0},
                                                             float3{-10, -10, -10}, float3{10, 10, 10}, xyz));
  add_auto_parameter(std::make_unique<auto_parameter_float3>("Box Maximum", 3, float3{0, 0, 0},
                                                             float3{-10, -10, -10}, float3{10, 10, 10}, xyz));
}

void graph_blob_bounding_box_test_module_type::process(float /*dt*/) {
  const auto* minimum = get_auto_parameter_float3(0);
  const auto* maximum = get_auto_parameter_float3(3);
  graph_slot* in = find_slot(0);
  graph_slot* inside_out = find_slot(1);
  graph_slot* outside_out = find_slot(2);
  if (minimum == nullptr || maximum == nullptr || in == nullptr || inside_out == nullptr || outside_out == nullptr)
    return;
  const auto* list = input_list(in);
  if (list == nullptr) return;
  std::vector<vision::light_tracker> inside;
  std::vector<vision::light_tracker> outside;
  for (const vision::light_tracker& blob : *list) {
    // The faces belong to the box: with a minimum of 0 and a maximum of 1, a coordinate of 1 is
    // inside. If the minimum exceeds the maximum on one axis, no blob can pass and the whole list
    // goes to "(Outside)".
    bool in_box = true;
    for (int k = 0; k < 3; ++k)
      in_box = in_box && minimum->value[k] <= blob.pos[k] && blob.pos[k] <= maximum->value[k];
    (in_box ? inside : outside).push_back(blob);
  }
  // Both outputs are written even when one side got no blobs, so the next module sees an empty
  // list and not an old one.
  put(*inside_out, std::move(inside));
  put(*outside_out, std::move(outside));
}

namespace {

// A module fits here if it has a static type number and a constructor that takes the name.
template <typename Module>
void register_blob_type() {
  graph_manager::register_module_creator(Module::type,
                                         [](const std::string& name) { return std::make_unique<Module>(name); });
}

}  // namespace

// A blob module added to this family must be listed here too, or no creator is registered for its
// type number.
void register_blob_module_types() {
  register_blob_type<graph_blob_module>();
  register_blob_type<graph_morvane_module>();
  register_blob_type<graph_blob_info_module>();
  register_blob_type<graph_blob_projector_module>();
  register_blob_type<graph_blob_renderer_module>();
  register_blob_type<graph_blob_filter_module>();
  register_blob_type<graph_blob_shape_module>();
  register_blob_type<graph_blob_shape_renderer_module>();
  register_blob_type<graph_blob_kalman_filter_module>();
  register_blob_type<graph_blob_bounding_box_test_module_type>();
}

}  // namespace oxel::graph
