#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/splines/color_curves.h"
#include "oxel/graph/graph_curve_holder.h"
#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// The periodic generators on the wall clock: 18 square, 19 triangle, 20 sine,
// 21 cosine. Output 0 "~" follows "Period (s)" (0), "Phase (s)" (3), "Min
// Value" (1) and "Max Value" (2); generators of one period run in step
// whenever they were made.
class graph_signal_generator_module : public graph_module {
 public:
  static constexpr int square_type = 18;
  static constexpr int triangle_type = 19;
  static constexpr int sine_type = 20;
  static constexpr int cosine_type = 21;

  graph_signal_generator_module(std::string name, int type) : graph_module(std::move(name)), type_(type) {}
  int get_type() const override { return type_; }
  bool is_type(int type_id) const override { return type_id == type_ || type_id == 0; }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override { write_base(out, "graph_signal_generator_module"); }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  // The value at time t (seconds into the period) of period T; the phase is
  // in seconds for square and triangle, in radians for sine and cosine.
  virtual float wave(double t, double period, double phase, double minimum, double maximum);

 protected:
  struct wave_settings {
    double period = 1.0;
    double phase = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
  };
  // The waveform parameters, with their defaults where one is missing.
  wave_settings read_wave_settings() const;

 private:
  int type_;
};

// "Curve~" (23): the fourth curve of its curve set played over the period,
// in "Loop", "Ping Pong" or "Once" ("Play Mode", 5), on its own clock or on
// the seconds linked into "Time" (6).
class graph_curve_generator_module : public graph_signal_generator_module, public graph_curve_holder {
 public:
  static constexpr int type = 23;
  enum play_mode : std::int32_t { loop = 0, ping_pong = 1, once = 2 };

  // Ping-pong, its clock started now, the curve flat at half height.
  explicit graph_curve_generator_module(std::string name);
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void process(float dt) override;
  // `t` in milliseconds; stores the position reached.
  float wave(double t, double period, double phase, double minimum, double maximum) override;

  // Every curve of the set takes the points; none gives the straight line.
  void set_curve_points(const color_curves::curve& points);
  // A flat line at half height; marks the curve changed.
  void reset_curve();
  const color_curves& get_curves() const override { return curves_; }
  void set_curve(int index, color_curves::curve points) override {
    if (index >= 0 && index < color_curves::count) curves_.curves[static_cast<std::size_t>(index)] = std::move(points);
  }
  // The last position in the period, 0..1.
  float get_position() const override { return position_; }
  bool is_curve_changed() const override { return curve_changed_; }
  void clear_curve_changed() override { curve_changed_ = false; }

 private:
  std::int32_t play_mode_ = ping_pong;
  float position_ = 0.0f;
  std::int64_t start_time_ms_ = 0;
  color_curves curves_;
  bool curve_changed_ = false;
};

// "Rand~" (22): glides along a straight line from one random target to the
// next, drawing a new one every 1 / "Frequency" seconds of frame steps.
class graph_rand_generator_module : public graph_module {
 public:
  static constexpr int type = 22;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override { write_base(out, "graph_rand_generator_module"); }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

 private:
  float elapsed_ = 0.0f;
  float previous_ = 0.0f;
  float next_ = 0.0f;
};

void register_signal_generator_module_types();

}  // namespace oxel::graph
