/*
 * Produces one number per frame from periodic waves, a drawn curve or random targets. The periodic
 * and curve modules share a path: process reads the settings, picks a time, calls the virtual wave
 * and puts the result on output 0. The time unit differs between them: the periodic waves take
 * seconds already reduced to one period, while the curve takes raw milliseconds and reduces them
 * itself. The random module stands apart and advances by the frame step instead of the clock.
 * Settings are auto parameters looked up by id, so the ids in create_auto_parameters and in the
 * readers must agree.
 */
#include "oxel/graph/graph_base_module/graph_signal_generator_modules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "oxel/graph/graph_manager.h"
#include "oxel/timing/clock.h"

namespace oxel::graph {

namespace {

constexpr auto numeric = graph_data_type::numeric;

float parameter_or(const graph_module& m, int id, float fallback) {
  const auto* p = m.get_auto_parameter_float(id);
  return p != nullptr ? p->value : fallback;
}

void add_float(graph_module& m, const char* name, int id, float v, float min, float max) {
  m.add_auto_parameter(std::make_unique<auto_parameter_float>(name, id, v, v, min, max));
}

// The phase moved into one period and added, then wrapped into the period.
double wrapped_position(double t, double period, double phase) {
  // Lifts a negative phase to a positive one by adding whole periods: with period 1, a phase of
  // -2.5 gets 3 added and becomes 0.5.
  if (phase < 0.0) phase += (1.0 - std::trunc(phase / period)) * period;
  double p = t + phase;
  // Removes all whole periods at once: with period 2, t 1.5 and phase 3, p is 4.5, two periods
  // come off and 0.5 remains.
  if (std::trunc(p / period) > 0.0) p -= std::trunc(p / period) * period;
  return p;
}

// The curve set's "<ccc>" form: per curve its point count, then x and y of
// each point.
void write_curves(std::ostream& out, const color_curves& curves) {
  out << "<ccc>\n<ctrl_pts>\n";
  for (const color_curves::curve& c : curves.curves) {
    out << c.size() << ' ';
    // Non-finite coordinates go out as 0, because text such as "nan" would fail the number
    // extraction in read_curves and cost the whole set.
    for (const color_curves::point& p : c)
      out << (std::isfinite(p.x()) ? p.x() : 0.0) << ' ' << (std::isfinite(p.y()) ? p.y() : 0.0) << ' ';
  }
  out << "\n</ctrl_pts>\n\n</ccc>\n";
}

// Reads a "<ccc>" element; a count beyond the limit or a broken number stops
// the curves read so far being replaced.
void read_curves(std::istream& in, color_curves& curves) {
  std::string token;
  if (!(in >> token) || token != "<ccc>") return;
  // Work happens on a copy, so a record that breaks halfway leaves the caller's curves as they
  // were.
  color_curves read = curves;
  bool complete = false;
  while (in >> token && token != "</ccc>") {
    if (token != "<ctrl_pts>") continue;
    complete = true;
    for (color_curves::curve& c : read.curves) {
      long long count = 0;
      // The count is checked before it drives the loop, so a negative or huge one cannot make the
      // curve grow without limit. Zero is accepted and gives an empty curve.
      if (!(in >> count) || count < 0 || count > color_curves::max_points) {
        complete = false;
        break;
      }
      c.clear();
      for (long long i = 0; i < count; ++i) {
        double x = 0.0, y = 0.0;
        if (!(in >> x >> y)) {
          complete = false;
          break;
        }
        c.emplace_back(x, y);
      }
      if (!complete) break;
    }
    // A failed extraction leaves the stream in a fail state; clearing it lets the loop below skip
    // to the closing tag, so that the record after this element can still be read. At the end of
    // the input the next read fails again and the loop stops.
    in.clear();
    while (token != "</ctrl_pts>" && in >> token) {
    }
  }
  // Also taken when the element held no "<ctrl_pts>" at all.
  if (!complete) return;
  curves.curves = read.curves;
  // The flag is derived from the points, so it is recomputed after they are replaced.
  curves.update_identity_flag();
}

}  // namespace

// ---- Periodic waveforms ----

void graph_signal_generator_module::read(std::istream& in) {
  read_base(in, "graph_signal_generator_module");
}

void graph_signal_generator_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, numeric, "~", true));
}

void graph_signal_generator_module::create_auto_parameters() {
  add_float(*this, "Period (s)", 0, 1.0f, 0.0f, 100.0f);
  add_float(*this, "Phase (s)", 3, 0.0f, -100.0f, 100.0f);
  add_float(*this, "Min Value", 1, 0.0f, -100.0f, 100.0f);
  add_float(*this, "Max Value", 2, 1.0f, -100.0f, 100.0f);
}

graph_signal_generator_module::wave_settings graph_signal_generator_module::read_wave_settings() const {
  // The order follows the fields of wave_settings (period, phase, minimum, maximum), which is why
  // the ids run 0, 3, 1, 2.
  return {parameter_or(*this, 0, 1.0f), parameter_or(*this, 3, 0.0f), parameter_or(*this, 1, 0.0f),
          parameter_or(*this, 2, 1.0f)};
}

float graph_signal_generator_module::wave(double t, double period, double phase, double minimum, double maximum) {
  double s = 0.0;
  switch (type_) {
    case square_type:
      // The first half of the period, its midpoint included, gives the maximum and the rest the
      // minimum.
      return static_cast<float>(wrapped_position(t, period, phase) > period / 2.0 ? minimum : maximum);
    case triangle_type: {
      const double p = wrapped_position(t, period, phase);
      // The triangle is built from quarters: s climbs 0 to 1, falls through 0 to -1, and returns
      // to 0. With period 4, q is 1, so p 0.5 and 1.5 both give 0.5, while 2.5 and 3.5 both give
      // -0.5.
      const double q = period / 4.0;
      if (p < q)
        s = p / q;
      else if (p < 2.0 * q)
        s = 1.0 - (p - q) / q;
      else if (p < 3.0 * q)
        s = -(p - 2.0 * q) / q;
      else
        s = -(1.0 - (p - 3.0 * q) / q);
      break;
    }
    case cosine_type:
      s = std::cos(2.0 * t / period * std::numbers::pi + phase);
      break;
    default:
      s = std::sin(2.0 * t / period * std::numbers::pi + phase);
      break;
  }
  // Maps s from -1..1 onto minimum..maximum: s 0.5 with a range of 0 to 10 gives 7.5. A minimum
  // above the maximum turns the wave upside down.
  return static_cast<float>((s + 1.0) / 2.0 * (maximum - minimum) + minimum);
}

void graph_signal_generator_module::process(float /*dt*/) {
  const wave_settings w = read_wave_settings();
  graph_slot* out = find_slot(0);
  if (out == nullptr) return;
  // "Period (s)" may be 0; the floor of one millisecond keeps period_ms at 1 or more, so the
  // remainder below has no zero divisor.
  const double period = std::max(w.period, 0.001);
  const auto period_ms = static_cast<std::int64_t>(std::trunc(period * 1000.0));
  const std::int64_t now = timing::get_system_time_ms_64();
  // The remainder is taken in whole milliseconds and then turned into seconds: a period of 1.5 and
  // a clock of 10000 give 1000, so t is 1.0.
  const double t = static_cast<double>(now % period_ms) * 0.001;
  out->value = std::make_shared<graph_numeric_data>(wave(t, period, w.phase, w.minimum, w.maximum));
}

// ---- The curve generator ----

graph_curve_generator_module::graph_curve_generator_module(std::string name)
    : graph_signal_generator_module(std::move(name), type), start_time_ms_(timing::get_system_time_ms_64()) {
  // Goes through reset_curve so that a new generator has points to evaluate and starts with the
  // curve marked as changed.
  reset_curve();
}

void graph_curve_generator_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(6, numeric, "Time", false));
  graph_signal_generator_module::create_slots();
}

void graph_curve_generator_module::create_auto_parameters() {
  graph_signal_generator_module::create_auto_parameters();
  add_auto_parameter(std::make_unique<auto_parameter_button>("Reset Internal Time", 8));
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Play Mode", 5, std::vector<auto_parameter_selection::item>{{loop, "Loop"}, {ping_pong, "Ping Pong"}, {once, "Once"}},
      play_mode_));
  add_auto_parameter(std::make_unique<auto_parameter_button>("Reset Curve", 7));
}

void graph_curve_generator_module::on_editable_parameter_change(int parameter_id) {
  // A new play mode restarts the clock too, so "Once" plays from its beginning instead of sitting
  // at its end. play_mode_ itself is picked up in process.
  if (parameter_id == 5 || parameter_id == 8)
    start_time_ms_ = timing::get_system_time_ms_64();
  else if (parameter_id == 7)
    reset_curve();
}

void graph_curve_generator_module::set_curve_points(const color_curves::curve& points) {
  // All curves get the same points, although wave evaluates just the master one.
  for (color_curves::curve& c : curves_.curves)
    c = points.empty() ? color_curves::curve{{0.0, 0.0}, {1.0, 1.0}} : points;
  curves_.update_identity_flag();
}

void graph_curve_generator_module::reset_curve() {
  set_curve_points({{0.0, 0.5}, {1.0, 0.5}});
  curve_changed_ = true;
}

float graph_curve_generator_module::wave(double t, double period, double phase, double minimum, double maximum) {
  std::int64_t frames = static_cast<std::int64_t>(std::trunc(period * 1000.0));
  if (frames < 1) frames = 1;
  // t is in milliseconds here while phase and period are in seconds, hence the factor of 1000 on
  // those two alone.
  const auto at = static_cast<std::int64_t>(std::trunc(phase * 1000.0 + t));
  std::int64_t m = at;
  switch (play_mode_) {
    case loop:
      m = at % frames;
      break;
    case ping_pong:
      m = at % frames;
      // Odd passes run backwards: with a period of 2 seconds, 2500 ms is 500 ms into pass 1, so m
      // becomes 1500 and the position 0.75.
      if ((at / frames) % 2 != 0) m = frames - m;
      break;
    case once:
      // Past the end the position stays at 1, which holds the curve's last value.
      m = at > frames ? frames : at;
      break;
    default:
      break;
  }
  position_ = static_cast<float>(static_cast<double>(m) / static_cast<double>(frames));
  // Where the curve yields no value, r is 0 and the output falls to the minimum.
  const double r = color_curves::evaluate(curves_.curves[color_curves::master], position_).value_or(0.0);
  return static_cast<float>((maximum - minimum) * r + minimum);
}

void graph_curve_generator_module::process(float /*dt*/) {
  const wave_settings w = read_wave_settings();
  // Copied before wave runs, since wave chooses its branch by play_mode_ and not by the parameter.
  if (const auto* mode = get_auto_parameter_selection(5)) play_mode_ = mode->value;
  graph_slot* out = find_slot(0);
  if (out == nullptr) return;
  const std::vector<float> linked = get_slot_numbers(find_slot(6));
  // Exactly one linked number counts as the time, in seconds; none or several fall back to the
  // module's own clock.
  const double t = linked.size() == 1 ? linked.front() * 1000.0
                                      : static_cast<double>(timing::get_system_time_ms_64() - start_time_ms_);
  out->value =
      std::make_shared<graph_numeric_data>(wave(t, std::max(w.period, 0.001), w.phase, w.minimum, w.maximum));
}

void graph_curve_generator_module::write(std::ostream& out) const {
  write_base(out, "graph_curve_generator_module", [this](std::ostream& o) {
    o << "<curve>\n";
    write_curves(o, curves_);
    o << "\n</curve>\n";
  });
}

void graph_curve_generator_module::read(std::istream& in) {
  read_base(in, "graph_curve_generator_module", [this](std::istream& i, const std::string& token) {
    // Other tokens are left alone. read_curves stops after "</ccc>", so the closing "</curve>" is
    // the next token expected.
    if (token != "<curve>") return;
    read_curves(i, curves_);
    expect_record_token(i, "</curve>", *this);
  });
}

// ---- The random generator ----

void graph_rand_generator_module::read(std::istream& in) {
  read_base(in, "graph_rand_generator_module");
}

void graph_rand_generator_module::create_slots() { output_slots.push_back(graph_slot::of_type(0, numeric, "", true)); }

void graph_rand_generator_module::create_auto_parameters() {
  add_float(*this, "Min Value", 0, 0.0f, -100.0f, 100.0f);
  add_float(*this, "Max Value", 1, 1.0f, -100.0f, 100.0f);
  add_float(*this, "Frequency", 2, 1.0f, 0.0f, 60.0f);
}

void graph_rand_generator_module::process(float dt) {
  elapsed_ += dt;
  const float minimum = parameter_or(*this, 0, 0.0f);
  const float maximum = parameter_or(*this, 1, 1.0f);
  const float frequency = parameter_or(*this, 2, 1.0f);
  graph_slot* out = find_slot(0);
  if (out == nullptr) return;
  // A frequency of 0 makes the interval infinite: no new target is drawn and the output rests on
  // previous_.
  const float interval = 1.0f / frequency;
  if (!(interval > elapsed_)) {
    // The old target becomes the new start, so the line continues without a jump. Both ends begin
    // at 0, so the output stays 0 until the first draw, whatever the minimum is.
    previous_ = next_;
    elapsed_ = 0.0f;
    // The process-wide generator, 0 to 32767 whatever RAND_MAX is.
    const float r = static_cast<float>(std::rand() & 0x7fff) / 32767.0f;
    next_ = r * (maximum - minimum) + minimum;
  }
  // Linear glide: at frequency 2 the interval is 0.5, so 0.125 seconds after a draw the output is
  // a quarter of the way, 0.2 between 0 and 0.8.
  out->value = std::make_shared<graph_numeric_data>((next_ - previous_) * (elapsed_ / interval) + previous_);
}

void register_signal_generator_module_types() {
  // Relies on the four type ids being consecutive. Each creator captures its own copy of type, as
  // the loop variable is gone when it runs.
  for (int type = graph_signal_generator_module::square_type; type <= graph_signal_generator_module::cosine_type;
       ++type)
    graph_manager::register_module_creator(type, [type](const std::string& name) {
      return std::make_unique<graph_signal_generator_module>(name, type);
    });
  graph_manager::register_module_creator(graph_rand_generator_module::type, [](const std::string& name) {
    return std::make_unique<graph_rand_generator_module>(name);
  });
  graph_manager::register_module_creator(graph_curve_generator_module::type, [](const std::string& name) {
    return std::make_unique<graph_curve_generator_module>(name);
  });
}

}  // namespace oxel::graph
