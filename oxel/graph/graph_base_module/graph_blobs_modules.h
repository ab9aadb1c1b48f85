#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/graph_module.h"
#include "oxel/math/kalman_filter.h"
#include "oxel/vision/light_tracker.h"

namespace oxel::graph {

// The filter a blob id starts with: model order 2, look-ahead 0, measurement
// noise 0, process noise 1e-4, a history of 50, reset at the origin.
math::kalman_filter make_default_blob_filter();

// The family's common part: its type id, and the element its class name
// wraps around the module base in a saved graph (none: the base's own form).
template <int Type>
class blob_family_module : public graph_module {
 public:
  static constexpr int type = Type;
  using graph_module::graph_module;
  int get_type() const override { return Type; }
  bool is_type(int type_id) const override { return type_id == Type || type_id == 0; }
  void read(std::istream& in) override {
    if (const char* tag = element_tag()) read_base(in, tag); else graph_module::read(in);
  }
  void write(std::ostream& out) const override {
    if (const char* tag = element_tag()) write_base(out, tag); else graph_module::write(out);
  }

 protected:
  virtual const char* element_tag() const { return nullptr; }
};

// "Blob" (56): a list of one blob made of "ID", "Position" and "Validity".
class graph_blob_module : public blob_family_module<56> {
 public:
  using blob_family_module::blob_family_module;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
};

// "Morvane" (57): the tracked moving-light fixture's module; nothing fills
// its output here.
class graph_morvane_module : public blob_family_module<57> {
 public:
  using blob_family_module::blob_family_module;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

 protected:
  const char* element_tag() const override { return "graph_morvane_module"; }
};

// "Blob Info" (58): validity, position and speed of the first blob of an id.
class graph_blob_info_module : public blob_family_module<58> {
 public:
  using blob_family_module::blob_family_module;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

 protected:
  const char* element_tag() const override { return "graph_blob_info_module"; }
};

// "Blob Projector" (59): blob positions as window x, y (0..1) and depth in
// the camera's view; without a camera they pass unchanged.
class graph_blob_projector_module : public blob_family_module<59> {
 public:
  using blob_family_module::blob_family_module;
  void create_slots() override;
  void process(float dt) override;

 protected:
  const char* element_tag() const override { return "graph_blob_projector_module"; }
};

// "Blob Renderer" (60): the blobs as white points in a texture of the
// camera's output size (1920 x 1080 and x, y in 0..1 without a camera).
class graph_blob_renderer_module : public blob_family_module<60> {
 public:
  using blob_family_module::blob_family_module;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  const gl::texture_rectangle& get_render_texture() const { return render_texture_; }

 protected:
  const char* element_tag() const override { return "graph_blob_renderer_module"; }

 private:
  gl::texture_rectangle render_texture_;
  gl::framebuffer framebuffer_;
};

// "Blob Filter" (61): the blobs whose ids the text lists, then every other
// blob nearer than the distance to one of them; each record once.
class graph_blob_filter_module : public blob_family_module<61> {
 public:
  using blob_family_module::blob_family_module;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

 protected:
  const char* element_tag() const override { return "graph_blob_filter_module"; }
};

// "Blob Shape Tracker" (62): a two-point shape (a sword: three points on a
// ray at two lengths; a ball: points with enough neighbours at one length)
// among the blobs of one id, smoothed by two filters.
class graph_blob_shape_module : public blob_family_module<62> {
 public:
  graph_blob_shape_module(const std::string& name);
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  // The clock of the filters (system milliseconds unless a test sets one).
  std::function<std::int64_t()> clock;

 protected:
  const char* element_tag() const override { return "graph_blob_shape_module"; }

 private:
  math::kalman_filter first_filter_;
  math::kalman_filter second_filter_;
};

// "Blob Shape Renderer" (63): a surface over the blobs drawn through the
// camera into a texture of its output size: triangles of the blobs' picture
// positions textured with input 2 (a window on it that glides toward the
// blobs' extent), or lines between near blobs.
class graph_blob_shape_renderer_module : public blob_family_module<63> {
 public:
  using uv = math::vector<2, double>;
  using blob_family_module::blob_family_module;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  const gl::texture_rectangle& get_render_texture() const { return render_texture_; }
  // The texture window's low and high corners (u, v).
  const uv& get_window_low() const { return window_low_; }
  const uv& get_window_high() const { return window_high_; }
  // The blobs the last step used (enough neighbours), in list order.
  const std::vector<math::vector<3, double>>& get_used_points() const { return used_points_; }

 protected:
  const char* element_tag() const override { return "graph_blob_shape_renderer_module"; }

 private:
  void draw(const std::vector<vision::light_tracker>& list, sg::virtual_camera& camera,
            const gl::texture_rectangle& source);

  gl::texture_rectangle render_texture_;
  gl::framebuffer framebuffer_;
  uv window_low_;
  uv window_high_;
  std::vector<math::vector<3, double>> used_points_;
};

// "Blob Kalman Filter" (64): smooths and extrapolates every blob with one
// filter per blob id; filters of ids no longer seen stay for the module's life.
class graph_blob_kalman_filter_module : public blob_family_module<64> {
 public:
  // The three parameters: the filters' measurement noise ("Smoothness"),
  // process noise ("Responsiveness") and look-ahead in seconds
  // ("Extrapolation time"). All 0: positions pass unchanged.
  struct settings {
    double smoothness = 0.0;
    double responsiveness = 0.0;
    double extrapolation_time = 0.0;
  };

  graph_blob_kalman_filter_module(const std::string& name = "");
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

  void set_settings(const settings& s) { settings_ = s; }
  const settings& get_settings() const { return settings_; }
  // The filter of the blob id; a new id gets the default filter, reset with
  // the current settings at `position`.
  math::kalman_filter& get_filter(std::int32_t blob_id, const math::vector<3, double>& position);
  // One step at the clock time `time_stamp_ms`: each blob's filter takes the
  // current settings, predicts to the time and takes the blob's position;
  // the blob gets the filtered position extrapolated by the look-ahead, the
  // filter's velocity and the time stamp.
  void filter_blobs(std::vector<vision::light_tracker>& blobs, std::int64_t time_stamp_ms);
  const std::map<std::int32_t, math::kalman_filter>& get_filters() const { return filters_; }
  // The clock of a step (system milliseconds unless a test sets one).
  std::function<std::int64_t()> clock;

 protected:
  const char* element_tag() const override { return "graph_blob_kalman_filter_module"; }

 private:
  settings settings_;
  std::map<std::int32_t, math::kalman_filter> filters_;
};

// "Blob Bounding Box Test" (65): the blobs inside the box (bounds included)
// and the others.
class graph_blob_bounding_box_test_module_type : public blob_family_module<65> {
 public:
  using blob_family_module::blob_family_module;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

 protected:
  const char* element_tag() const override { return "graph_blob_bounding_box_test_module_type"; }
};

void register_blob_module_types();

}  // namespace oxel::graph
