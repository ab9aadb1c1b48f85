/*
 * Runs a structured-light scan from two layers of the same effect that share one pattern counter.
 * The projecting layer draws the pattern the counter selects and then advances it; the analysing
 * layer copies its camera input into a ring slot worked out from that counter, decodes the ring
 * into stripe codes with a fragment program and may filter the result. When reconstruction is on,
 * the codes are read back, thinned out and intersected with the projector's stripe planes to fill
 * a library model. Capture comes before decoding, which yields nothing until each slot it reads
 * has been filled.
 */
#include "oxel/media/fx/rt_slac_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// Shared by every instance: the projector side advances it, the camera side
// reads it to know which pattern its input shows. Main thread only.
int pattern_counter = 0;

// With 256 stripes a code runs from 0 to 255 and fits one byte of the red channel, which carries
// it from the decode program to the plane lookup in triangulate.
constexpr int slac_resolution = 256;
// The decode program reads eight patterns, each followed by its inverse.
constexpr int slac_decode_samplers = 16;
constexpr double slac_degrees_to_radians = 0.017453292519943295;

// The world point of normalised device coordinates through an inverse view projection.
rt_slac_fx::vector3 slac_unproject(const math::matrix<4, 4, double>& inverse, double x, double y, double z) {
  const math::vector<4, double> p = inverse.transform(math::vector<4, double>{x, y, z, 1.0});
  // A zero fourth coordinate is a point at infinity, so it is returned undivided instead of
  // dividing by zero.
  if (p[3] == 0) return {p[0], p[1], p[2]};
  return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

// A copy of the view a camera or projector primitive looks through, with its
// matrices captured for its parent's world matrix (the scene's own views keep
// what they captured); empty for another primitive.
std::optional<sg::view_control> slac_captured_view(sg::primitive* p) {
  auto* device = dynamic_cast<sg::virtual_camera*>(p);
  if (device == nullptr) return std::nullopt;
  sg::view_control view = device->get_current_view_control();
  view.capture_gl_matrices(device->get_parent_world_matrix());
  return view;
}

// A parameter's value within its declared range, rounded: the values that
// size the ring come from shows and mappings too.
int slac_rounded(const fx_parameter& parameter) {
  return detail::to_int(std::floor(detail::bounded(parameter, parameter.value) + 0.5));
}

// Clears the bound target to opaque black, keeping the clear colour.
void slac_clear_black() {
  GLfloat clear[4] = {0, 0, 0, 0};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

// Draws `texture` over the bound target in opaque white, blending off.
void slac_draw_opaque(gl::texture& texture) {
  const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  detail::draw_full(texture);
  if (blending) glEnable(GL_BLEND);
}

}  // namespace

rt_slac_fx::rt_slac_fx() : light_fx(get_display_name(), "rt_slac_fx", 1) {
  code_.resolution_ = slac_resolution;
  code_.max_iteration_ = structured_light::binary_code::bit_count_for(slac_resolution);
  // Gray codes of neighbouring stripes differ in one bit, so a pixel misread on a stripe border
  // lands on the adjoining code and not far away.
  code_.pattern_mode_ = structured_light::binary_code::gray_inverted;
  code_.total_resolution_ = slac_resolution;
  code_.both_axes_ = false;
  code_.option_ = 3;
  using T = fx_parameter;
  add_parameter(T("threshold", threshold_id, fx_parameter_type::slider, 0.1, 0, 1, 0.1, ""));
  add_parameter(T("frame_skip", frame_skip_id, fx_parameter_type::slider, 1, 1, 20, 1, ""));
  add_parameter(T("latency", latency_id, fx_parameter_type::slider, 1, 1, 20, 1, ""));
  add_parameter(T("Analysis", analysis_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("Filtering Window (pix)", filtering_window_id, fx_parameter_type::slider, 0, 0, 5, 0, ""));
  add_parameter(T("Reconstruction", reconstruction_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("Decimation", decimation_id, fx_parameter_type::slider, 4, 1, 10, 4, ""));
  add_parameter(T("Min Angle (deg)", min_angle_id, fx_parameter_type::slider, 15, 1, 180, 15, ""));
}

int rt_slac_fx::get_pattern_counter() { return pattern_counter; }

void rt_slac_fx::free_gl() {
  framebuffer_.destroy();
  filter_texture_.reset();
  pattern_counter = 0;
}

// Follows the Möller-Trumbore scheme: u and v are the hit's barycentric coordinates along e1 and
// e2, each tested before the next value is computed, and t is measured in lengths of direction,
// which need not be a unit vector.
float rt_slac_fx::intersect_ray_triangle(const vector3& origin, const vector3& direction, const vector3& v0,
                                         const vector3& v1, const vector3& v2, float min_angle) {
  constexpr double epsilon = 1e-5;
  const vector3 e1 = v1 - v0;
  const vector3 e2 = v2 - v0;
  const vector3 n = math::cross(e1, e2);
  const double n_length = math::length(n);
  const double d_length = math::length(direction);
  if (n_length <= epsilon || d_length <= epsilon) return 0;
  // Rays closer than the minimum angle to the normal are rejected.
  const double c = std::abs(math::dot(n / n_length, direction)) / d_length;
  // Both sides are cosines, which fall as the angle grows: with a minimum of 15 degrees the bound
  // is about 0.966, so a ray at 10 degrees to the normal (0.985) is refused and one at 20 degrees
  // (0.940) goes on.
  if (c > std::cos(static_cast<double>(min_angle))) return 0;
  const vector3 p = math::cross(direction, e2);
  const auto det = static_cast<float>(math::dot(e1, p));
  if (det > -epsilon && det < epsilon) return 0;
  const vector3 s = origin - v0;
  const auto u = static_cast<float>(math::dot(s, p) / det);
  if (u < 0 || u > 1) return 0;
  const vector3 q = math::cross(s, e1);
  const auto v = static_cast<float>(math::dot(direction, q) / det);
  if (v < 0 || u + v > 1) return 0;
  const auto t = static_cast<float>(math::dot(e2, q) / det);
  // The sign is kept, so a hit behind the origin comes back as a negative t; 0 is reserved for no
  // hit.
  return std::abs(t) > epsilon ? t : 0.0f;
}

void rt_slac_fx::render(int width, int height) {
  if (width < 1 || height < 1) return;
  detail::depth_test_off depth;
  const int skip = std::max(1, slac_rounded(get_parameter(frame_skip_id)));
  if (get_parameter(analysis_id).value < 0.5)
    render_patterns(width, height, skip);
  else
    render_analysis(width, height, skip);
}

void rt_slac_fx::render_patterns(int width, int height, int skip) {
  const int per_axis = code_.get_frame_count_per_axis();
  slac_clear_black();
  // White stripes on black.
  glColor4f(1, 1, 1, 1);
  // Integer division holds each pattern for skip renders and the remainder wraps the sequence:
  // with skip 2 and 16 patterns, counts 6 and 7 both show pattern 3, and count 32 starts again at
  // pattern 0.
  if (per_axis > 0) code_.draw_pattern((pattern_counter / skip) % per_axis, width, height);
  // Advanced after drawing, so when the analysis side reads the counter it stands one past the
  // count last drawn; a latency of 1 therefore points at that very frame.
  ++pattern_counter;
}

void rt_slac_fx::render_analysis(int width, int height, int skip) {
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (input == nullptr) return;
  const int per_axis = code_.get_frame_count_per_axis();
  // One slot for each render of the whole sequence, so pattern p owns the slots from p * skip up
  // to p * skip + skip - 1.
  const auto ring_length = static_cast<std::size_t>(skip * per_axis);
  if (ring_length == 0) return;
  // Pictures of another size belong to another sequence.
  if (width != ring_width_ || height != ring_height_) {
    // Emptying the slots makes decode refuse until all the patterns it reads have come in at the
    // new size.
    for (gl::texture_rectangle& slot : frame_ring_) slot.reset();
    ring_width_ = width;
    ring_height_ = height;
  }
  while (frame_ring_.size() > ring_length) frame_ring_.erase(frame_ring_.begin());
  while (frame_ring_.size() < ring_length) frame_ring_.emplace_back();

  const int latency = slac_rounded(get_parameter(latency_id));
  // Turns the counter back by latency to find the render whose light this input shows: with skip
  // 2, 16 patterns, latency 3 and a counter of 40, (40 - 3) % 32 = 5, the second frame of pattern
  // 2. Until the counter has passed latency the difference is not positive, and slot 0 is used.
  const int slot = pattern_counter > latency ? (pattern_counter - latency) % static_cast<int>(ring_length) : 0;
  last_slot_ = slot;
  gl::texture_rectangle frame = *input;
  capture(frame, slot, width, height);
  decoded_ = decode(width, height, skip);

  gl::texture_rectangle* result = &decode_texture_;
  const int window = slac_rounded(get_parameter(filtering_window_id));
  if (decoded_ && window >= 1) {
    filter(width, height, window);
    result = &filter_texture_;
  }
  // filter returns without touching its texture when its program is not loaded, so the chosen
  // result may still be empty here.
  if (!decoded_ || !result->is_valid()) {
    // Nothing decoded yet: the output stays black.
    slac_clear_black();
    return;
  }
  slac_draw_opaque(*result);
  if (get_parameter(reconstruction_id).value >= 0.5) reconstruct(*result, width, height);
}

void rt_slac_fx::capture(const gl::texture_rectangle& input, int slot, int width, int height) {
  gl::texture_rectangle& target = frame_ring_[static_cast<std::size_t>(slot)];
  target.allocate(width, height, GL_RGB);
  gl::texture_rectangle picture = input;
  framebuffer_.bind();
  framebuffer_.attach_texture(target, 0);
  framebuffer_.push_viewport(0, 0, width, height);
  slac_draw_opaque(picture);
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
}

bool rt_slac_fx::decode(int width, int height, int skip) {
  // Slot p * skip is the first frame of pattern p's hold; later frames of the hold are stored but
  // not decoded. The index stays inside the ring because render_analysis has just sized it to skip
  // * per_axis.
  const int patterns = std::min(code_.get_frame_count_per_axis(), slac_decode_samplers);
  // Every pattern of the sequence must have been captured once.
  for (int p = 0; p < patterns; ++p)
    if (!frame_ring_[static_cast<std::size_t>(p * skip)].is_valid()) return false;
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "gray_inverted_fp");
  if (program == nullptr || !program->is_loaded()) return false;
  const float threshold =
      static_cast<float>(detail::bounded(get_parameter(threshold_id), get_parameter(threshold_id).value));
  run_pass(*program, decode_texture_, width, height, [&] {
    program->set_parameter_2f(0, static_cast<float>(width), static_cast<float>(height));
    program->set_parameter_4f(1, threshold, 0, static_cast<float>(code_.max_iteration_), 0);
    for (int p = 0; p < patterns; ++p)
      program->set_texture_parameter(p + 2, frame_ring_[static_cast<std::size_t>(p * skip)].get_id());
  });
  return true;
}

void rt_slac_fx::filter(int width, int height, int window) {
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "filtering_fp");
  if (program == nullptr || !program->is_loaded()) return;
  // The filter writes to a texture of its own, because sampling the texture that is attached as
  // the render target is undefined in GL.
  run_pass(*program, filter_texture_, width, height, [&] {
    program->set_texture_parameter(0, decode_texture_.get_id());
    program->set_parameter_2f(1, static_cast<float>(width), static_cast<float>(height));
    program->set_parameter_4f(2, static_cast<float>(window), 0, 0, 0);
  });
}

void rt_slac_fx::run_pass(gl::cg::fragment_program& program, gl::texture_rectangle& target, int width, int height,
                          const std::function<void()>& set_parameters) {
  target.allocate(width, height, GL_RGB);
  framebuffer_.bind();
  framebuffer_.attach_texture(target, 0);
  framebuffer_.push_viewport(0, 0, width, height);
  program.bind();
  set_parameters();
  glColor4f(1, 1, 1, 1);
  const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
  glDisable(GL_BLEND);
  gl::draw_quad(0, 0, 1, 1, GL_QUADS, true, false);
  if (blending) glEnable(GL_BLEND);
  program.unbind();
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
}

void rt_slac_fx::reconstruct(gl::texture_rectangle& result, int width, int height) {
  const int decimation = std::max(1, slac_rounded(get_parameter(decimation_id)));
  // At least one pixel each way, even if the picture is smaller than the step; 640 pixels with a
  // step of 4 give 160, the last one read from column 636.
  const int w = std::max(1, width / decimation);
  const int h = std::max(1, height / decimation);
  // Every decimation-th pixel of the result, as blue-green-red bytes.
  std::vector<std::uint8_t> full(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  // glGetTexImage writes the whole texture, and full holds rows with no padding: a 5 pixel row is
  // 15 bytes, which the default alignment of 4 would stretch to 16 and so run past the buffer. The
  // default is put back afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  result.bind();
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGR, GL_UNSIGNED_BYTE, full.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  readback_.resize(w, h);
  std::uint8_t* out = readback_.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y * decimation) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x * decimation)) *
                               3;
      const std::size_t to =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
      std::copy_n(full.data() + from, 3, out + to);
    }
  triangulate(get_parameter(min_angle_id).value * slac_degrees_to_radians);
}

void rt_slac_fx::triangulate(double min_angle) {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  const std::vector<sg::primitive*> cameras = scene->get_camera_primitives();
  const std::vector<sg::primitive*> projectors = scene->get_projection_primitives();
  if (cameras.empty() || projectors.empty()) return;
  const std::optional<sg::view_control> camera = slac_captured_view(cameras.front());
  const std::optional<sg::view_control> projector = slac_captured_view(projectors.front());
  if (!camera || !projector) return;
  auto* library = singleton<sg::model_library>::get_instance();
  sg::mesh_model* found = library->find_model(reconstruction_model);
  if (found == nullptr) {
    auto created = std::make_shared<sg::mesh_model>();
    created->name = reconstruction_model;
    created->file_name = reconstruction_model;
    library->add_model(created);
    found = library->find_model(reconstruction_model);
  }
  if (found == nullptr) return;
  sg::mesh_model& model = *found;
  const auto& to_camera = camera->get_inverse_view_projection();
  const auto& to_projector = projector->get_inverse_view_projection();
  // The view's position is relative to its parent, so the parent's world matrix takes it into
  // world space, where the unprojected points are too.
  const vector3 lens = cameras.front()->get_parent_world_matrix().transform_point(camera->get_position());
  const vector3 source = projectors.front()->get_parent_world_matrix().transform_point(projector->get_position());
  // Each stripe code's plane: the projector and the far ends of the stripe's centre line.
  const int positions = code_.resolution();
  std::vector<std::array<vector3, 2>> planes(static_cast<std::size_t>(positions));
  for (int c = 0; c < positions; ++c) {
    // The half puts the line through the middle of the stripe: code 0 gives about -0.996 and code
    // 128 about 0.004, in device coordinates from -1 to 1.
    const double x = 2.0 * (c + 0.5) / positions - 1.0;
    planes[static_cast<std::size_t>(c)] = {slac_unproject(to_projector, x, -1, 1),
                                           slac_unproject(to_projector, x, 1, 1)};
  }
  // Cleared only now, so each early return above leaves the last point cloud in place.
  model.clear();
  const int w = readback_.width();
  const int h = readback_.height();
  const std::uint8_t* bytes = readback_.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* bgr =
          bytes + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
      // Decoded pixels only: green 0.5 and blue 0 (marked and rejected ones
      // have blue); red 0 is taken for no code, as a cleared picture reads.
      if (bgr[0] >= 128 || bgr[1] < 64 || bgr[2] == 0 || bgr[2] >= positions) continue;
      // The pixel's centre in the thinned picture is mapped to the near plane; with 160 columns,
      // column 0 lies at about -0.994.
      const vector3 near_point = slac_unproject(to_camera, 2.0 * (x + 0.5) / w - 1.0, 2.0 * (y + 0.5) / h - 1.0, -1);
      const vector3 ray = near_point - lens;
      const auto& plane = planes[bgr[2]];
      // The triangle spans the lit sheet from the projector to its far plane, so hits outside the
      // projector's field or beyond its reach are dropped.
      const float t = intersect_ray_triangle(lens, ray, source, plane[0], plane[1], static_cast<float>(min_angle));
      if (t != 0) model.add_vertex(lens + static_cast<double>(t) * ray);
    }
  model.compute_bounding_box();
  model.set_dirty();
}

}  // namespace oxel::media::fx
