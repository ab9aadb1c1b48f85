/*
 * Turns input numbers into output numbers for the graph's constant, element-wise, comparison,
 * rescale, count, smoothing and geometry modules. create_slots gives a module its slots under
 * fixed ids and process finds them again by those ids, so the two have to change together;
 * parameter ids work the same way. Inputs are typically read as lists of floats, and results go
 * into the output slot as a newly made number or array. Smooth and delay also keep time-stamped
 * samples from one call to the next. The registration at the end ties each type id to a creator,
 * and in the shared classes that id then picks the switch case.
 */
#include "oxel/graph/graph_base_module/graph_numeric_modules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "oxel/graph/graph_manager.h"
#include "oxel/sg/primitive.h"
#include "oxel/timing/clock.h"

namespace oxel::graph {

namespace {

constexpr auto numeric = graph_data_type::numeric;

// Builds a new array on every call, so a value put out by an earlier process call is not altered
// by a later one. An empty list gives an array without elements, not a null value, so a module
// with nothing to compute still replaces its old output.
std::shared_ptr<graph_array_data> numeric_vector(const std::vector<float>& values) {
  auto vector = std::make_shared<graph_array_data>();
  vector->data_type = numeric;
  for (float v : values) vector->elements.push_back(std::make_shared<graph_numeric_data>(v));
  return vector;
}

// Ignores a null slot, which lets callers pass the result of find_slot straight in.
void put_number(graph_slot* slot, float v) {
  if (slot != nullptr) slot->value = std::make_shared<graph_numeric_data>(v);
}

std::vector<float> numbers_of(const graph_module& m, std::int32_t slot_id) { return get_slot_numbers(m.find_slot(slot_id)); }

// A point from the first three numbers; missing components are 0.
std::array<double, 3> point_of(const std::vector<float>& values) {
  std::array<double, 3> p{};
  for (std::size_t i = 0; i < 3 && i < values.size(); ++i) p[i] = values[i];
  return p;
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<double, 3> minus(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::array<double, 3> along(const std::array<double, 3>& from, const std::array<double, 3>& direction, double k) {
  return {from[0] + k * direction[0], from[1] + k * direction[1], from[2] + k * direction[2]};
}

// How far a segment parameter lies outside 0..1.
double outside(double k) { return k > 1.0 ? k - 1.0 : k < 0.0 ? -k : 0.0; }

}  // namespace

// ---- Constants ----

int graph_numeric_value_module::get_component_count() const {
  return type_ == vec2_type ? 2 : type_ == vec3_type ? 3 : type_ == vec4_type ? 4 : 0;
}

void graph_numeric_value_module::create_slots() {
  static const char* const labels[] = {"(X)", "(Y)", "(Z)", "(W)"};
  switch (type_) {
    case int_type:
      output_slots.push_back(graph_slot::of_type(0, numeric, "(int)", true));
      break;
    case bool_type:
      output_slots.push_back(graph_slot::of_type(0, numeric, "(bool)", true));
      break;
    case float_type:
      output_slots.push_back(graph_slot::of_type(0, numeric, "(float)", true));
      break;
    // The vector types: output 0 is the whole vector and outputs 1..n its components, so id k
    // takes labels[k - 1]. For vec2 that adds ids 1 and 2 with "(X)" and "(Y)".
    default:
      output_slots.push_back(graph_slot::of_type(0, numeric, "(Vec)", true));
      for (int k = 1; k <= get_component_count(); ++k)
        output_slots.push_back(graph_slot::of_type(k, numeric, labels[k - 1], true));
      break;
  }
}

// Whatever the type, the one parameter has id 0, and its class has to match the typed getter that
// process calls for that type. Float is handled by the default branch.
void graph_numeric_value_module::create_auto_parameters() {
  switch (type_) {
    case int_type:
      add_auto_parameter(std::make_unique<auto_parameter_int>("Int", 0, 0, 0, 0, 100));
      break;
    case bool_type:
      add_auto_parameter(std::make_unique<auto_parameter_bool>("Bool", 0, false));
      break;
    case vec2_type:
      add_auto_parameter(std::make_unique<auto_parameter_float2>("Vec", 0, auto_parameter_float2::components{0, 0},
                                                                 auto_parameter_float2::components{0, 0},
                                                                 auto_parameter_float2::components{1, 1},
                                                                 std::array<std::string, 2>{"X", "Y"}));
      break;
    case vec3_type:
      add_auto_parameter(std::make_unique<auto_parameter_float3>(
          "Vec", 0, auto_parameter_float3::components{0, 0, 0}, auto_parameter_float3::components{0, 0, 0},
          auto_parameter_float3::components{1, 1, 1}, std::array<std::string, 3>{"X", "Y", "Z"}));
      break;
    case vec4_type:
      add_auto_parameter(std::make_unique<auto_parameter_float4>(
          "Vec", 0, auto_parameter_float4::components{0, 0, 0, 0}, auto_parameter_float4::components{0, 0, 0, 0},
          auto_parameter_float4::components{1, 1, 1, 1}, std::array<std::string, 4>{"X", "Y", "Z", "W"}));
      break;
    default:
      add_auto_parameter(std::make_unique<auto_parameter_float>("Float", 0, 0.0f, 0.0f, -100.0f, 100.0f));
      break;
  }
}

// Single numbers are written and returned from inside the switch; the vector types only collect
// their components there and share the code after it. When output 0 or parameter 0 is missing
// nothing is written, so the outputs keep their previous values.
void graph_numeric_value_module::process(float /*dt*/) {
  graph_slot* out = find_slot(0);
  if (out == nullptr || find_auto_parameter(0) == nullptr) return;
  std::vector<float> components;
  switch (type_) {
    case int_type:
      if (const auto* p = get_auto_parameter_int(0)) put_number(out, static_cast<float>(p->value));
      return;
    case bool_type:
      if (const auto* p = get_auto_parameter_bool(0)) put_number(out, p->value ? 1.0f : 0.0f);
      return;
    case float_type:
      if (const auto* p = get_auto_parameter_float(0)) put_number(out, p->value);
      return;
    case vec2_type:
      if (const auto* p = get_auto_parameter_float2(0)) components.assign(p->value.begin(), p->value.end());
      break;
    case vec3_type:
      if (const auto* p = get_auto_parameter_float3(0)) components.assign(p->value.begin(), p->value.end());
      break;
    case vec4_type:
      if (const auto* p = get_auto_parameter_float4(0)) components.assign(p->value.begin(), p->value.end());
      break;
    default:
      return;
  }
  const int n = get_component_count();
  // A typed getter that gave null leaves components empty, and the call ends here. Past this line
  // components, parts and the new array all have n entries, which the indexing below depends on.
  if (static_cast<int>(components.size()) != n) return;
  std::vector<graph_slot*> parts;
  // All component slots are looked up before anything is written, so a missing one leaves the
  // vector and its components unchanged together.
  for (int k = 1; k <= n; ++k) {
    graph_slot* slot = find_slot(k);
    if (slot == nullptr) return;
    parts.push_back(slot);
  }
  const std::shared_ptr<graph_array_data> vector = numeric_vector(components);
  out->value = vector;
  // The component outputs carry the vector's own elements.
  for (int k = 0; k < n; ++k) parts[static_cast<std::size_t>(k)]->value = vector->elements[static_cast<std::size_t>(k)];
}

// ---- Element-wise functions ----

graph_trigo_module::graph_trigo_module(std::string name, int type) : graph_module(std::move(name)), type_(type) {
  // The number of names sets the number of inputs in create_slots and in process. Only arctan gets
  // two, so only its case in evaluate may read index 1.
  if (type_ == arctan_type)
    input_names_ = {"(x)", "(y)"};
  else
    input_names_ = {""};
}

void graph_trigo_module::create_slots() {
  for (std::size_t i = 0; i < input_names_.size(); ++i) {
    // Id 1 belongs to the output, so the inputs after the first start at 100: i = 1 gives 99 + 1 =
    // 100. process repeats this formula to find the same slots.
    const auto id = static_cast<std::int32_t>(i == 0 ? 0 : 99 + i);
    input_slots.push_back(graph_slot::of_type(id, numeric, input_names_[i], false));
  }
  output_slots.push_back(graph_slot::of_type(1, numeric, "(Result)", true));
}

// Expects one value per input, as process passes them; at() throws std::out_of_range when the list
// is shorter than the type needs. Angles are in radians.
float graph_trigo_module::evaluate(const std::vector<float>& values) const {
  switch (type_) {
    case cos_type:
      return std::cos(values.at(0));
    case tan_type:
      return std::tan(values.at(0));
    case arctan_type:
      // atan2 takes y first, while input 0 is x and input 100 is y. x = 0 and y = 1 give about
      // 1.571, and the signs of both decide the quadrant.
      return std::atan2(values.at(1), values.at(0));
    default:
      return std::sin(values.at(0));
  }
}

void graph_trigo_module::process(float /*dt*/) {
  graph_slot* out = find_slot(1);
  if (out == nullptr) return;
  std::vector<std::vector<float>> inputs;
  std::size_t count = 0;
  for (std::size_t i = 0; i < input_names_.size(); ++i) {
    const graph_slot* in = find_slot(static_cast<std::int32_t>(i == 0 ? 0 : 99 + i));
    if (in == nullptr) return;
    inputs.push_back(get_slot_numbers(in));
    // The first input sets the count and later ones can only lower it; taking the minimum with the
    // initial 0 would always leave 0. Lengths 4 and 3 give 3, so index k below stays inside every
    // input.
    count = i == 0 ? inputs.back().size() : std::min(count, inputs.back().size());
  }
  std::vector<float> results;
  // One buffer, overwritten for each index, with the values in the input order evaluate expects.
  std::vector<float> at(inputs.size());
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t i = 0; i < inputs.size(); ++i) at[i] = inputs[i][k];
    results.push_back(evaluate(at));
  }
  out->value = numeric_vector(results);
}

// ---- Arithmetic ----

void graph_math_operator_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, numeric, "(Left Operand)", false));
  input_slots.push_back(graph_slot::of_type(1, numeric, "(Right Operand)", false));
  output_slots.push_back(graph_slot::of_type(2, numeric, "(Result)", true));
}

float graph_math_operator_module::apply(float left, float right) const {
  switch (type_) {
    case minus_type:
      return left - right;
    case multiply_type:
      return left * right;
    case divide_type:
      return left / right;
    default:
      return left + right;
  }
}

// Each pair goes through the virtual apply, so a subclass can replace the operation and keep the
// pairing. Numbers past the end of the shorter operand are dropped: {1, 2, 3} plus {10} gives
// {11}, and an operand without numbers gives an empty array.
void graph_math_operator_module::process(float /*dt*/) {
  graph_slot* out = find_slot(2);
  if (out == nullptr) return;
  const std::vector<float> left = numbers_of(*this, 0);
  const std::vector<float> right = numbers_of(*this, 1);
  std::vector<float> results;
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) results.push_back(apply(left[i], right[i]));
  out->value = numeric_vector(results);
}

// ---- Comparisons ----

void graph_comparison_operator_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, numeric, "(Left Operand)", false));
  input_slots.push_back(graph_slot::of_type(1, numeric, "(Right Operand)", false));
  output_slots.push_back(graph_slot::of_type(2, numeric, "(BOOL)", true));
}

// A NaN on either side fails every one of these tests except !=, which it passes.
bool graph_comparison_operator_module::compare(float left, float right) const {
  switch (type_) {
    case not_equal_type:
      return left != right;
    case lesser_type:
      return left < right;
    case lesser_or_equal_type:
      return left <= right;
    case greater_type:
      return left > right;
    case greater_or_equal_type:
      return left >= right;
    default:
      return left == right;
  }
}

void graph_comparison_operator_module::process(float /*dt*/) {
  graph_slot* out = find_slot(2);
  if (out == nullptr) return;
  const std::vector<float> left = numbers_of(*this, 0);
  const std::vector<float> right = numbers_of(*this, 1);
  // The pairs are joined by "and" for every type, so != is not the opposite of ==: {1, 2} against
  // {1, 3} gives 0 for both, because the first pair fails != and the second fails ==. compare
  // stands before the &&, so it runs for each pair even after one has failed.
  bool result = true;
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i)
    result = compare(left[i], right[i]) && result;
  put_number(out, result ? 1.0f : 0.0f);
}

// ---- Length, rescale, count ----

void graph_vec_length_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, numeric, "", true));
  output_slots.push_back(graph_slot::of_type(1, numeric, "(Length)", true));
}

void graph_vec_length_module::process(float /*dt*/) {
  graph_slot* out = find_slot(1);
  if (out == nullptr) return;
  // {3, 4} sums to 25 and gives 5. Without any numbers the sum stays 0, and so does the length.
  float sum = 0.0f;
  for (float v : numbers_of(*this, 0)) sum += v * v;
  put_number(out, sum != 0.0f ? std::sqrt(sum) : 0.0f);
}

void graph_rescale_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, numeric, "", true));
  output_slots.push_back(graph_slot::of_type(1, numeric, "(Rescale)", true));
}

void graph_rescale_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_float>("Min In", 0, 0.0f, 0.0f, -10.0f, 10.0f));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Max In", 1, 1.0f, 1.0f, -10.0f, 10.0f));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Min Out", 2, 0.0f, 0.0f, -10.0f, 10.0f));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Max Out", 3, 1.0f, 1.0f, -10.0f, 10.0f));
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Clamp Values", 4, true));
}

void graph_rescale_module::process(float /*dt*/) {
  graph_slot* out = find_slot(1);
  if (out == nullptr) return;
  const auto real = [this](int id, float fallback) {
    const auto* p = get_auto_parameter_float(id);
    return p != nullptr ? p->value : fallback;
  };
  // A missing parameter falls back to the number create_auto_parameters passes for it, so without
  // parameters the map is 0..1 onto 0..1, clamped.
  const float min_in = real(0, 0.0f), max_in = real(1, 1.0f), min_out = real(2, 0.0f), max_out = real(3, 1.0f);
  const auto* clamp_flag = get_auto_parameter_bool(4);
  const bool clamp = clamp_flag == nullptr || clamp_flag->value;
  std::vector<float> results;
  for (float w : numbers_of(*this, 0)) {
    // Equal input bounds would divide by zero below, so the number then passes on unchanged and
    // unclamped. Otherwise clamping comes first, on the input side: with 0..10 mapped onto 1..3, 5
    // becomes 0.5 * 2 + 1 = 2, and 12 is cut to 10 and becomes 3.
    if (min_in != max_in && min_out != max_out) {
      if (clamp) w = w < min_in ? min_in : w > max_in ? max_in : w;
      w = (w - min_in) / (max_in - min_in) * (max_out - min_out) + min_out;
    }
    results.push_back(w);
  }
  out->value = numeric_vector(results);
}

void graph_count_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::any, "(Elements)", true));
  output_slots.push_back(graph_slot::of_type(100, numeric, "(Element count)", true));
}

void graph_count_module::process(float /*dt*/) {
  const graph_slot* in = find_slot(0);
  std::size_t count = 0;
  if (in != nullptr && in->value != nullptr) {
    // The slot accepts any data type, so the array and blob tests have to come before the fallback
    // that counts 1. An empty array counts 0, the same as a slot without a value.
    if (const auto* array = dynamic_cast<const graph_array_data*>(in->value.get()))
      count = array->elements.size();
    else if (const auto* set = dynamic_cast<const blobs*>(in->value.get()))
      count = set->blob_list.size();
    else
      count = 1;
  }
  put_number(find_slot(100), static_cast<float>(count));
}

// ---- Smooth and delay ----

void graph_timed_samples_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, numeric, "(float or vector)", true));
  output_slots.push_back(graph_slot::of_type(100, numeric, "(float or vector)", true));
}

void graph_timed_samples_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_float>("Delay (sec)", 0, 0.0f, 0.0f, 0.0f, 10.0f));
}

// Each call appends one sample, drops those older than the window and then sends a result. Samples
// therefore follow the calls, not a fixed rate, and the average gives every call the same weight
// however far apart they were. Without an input value the call returns early: nothing is recorded
// or dropped, and the output keeps its last value.
void graph_timed_samples_module::process(float /*dt*/) {
  const auto* window = get_auto_parameter_float(0);
  const graph_slot* in = find_slot(0);
  graph_slot* out = find_slot(100);
  if (window == nullptr || in == nullptr || out == nullptr || in->value == nullptr) return;
  sample taken{timing::get_system_time_ms_64(), {}};
  if (const auto* array = dynamic_cast<const graph_array_data*>(in->value.get())) {
    // Every element keeps its place; one that is no number counts as 0.
    for (const auto& element : array->elements) {
      const auto* number = dynamic_cast<const graph_numeric_data*>(element.get());
      taken.values.push_back(number != nullptr ? number->value : 0.0f);
    }
  } else if (const auto* number = dynamic_cast<const graph_numeric_data*>(in->value.get())) {
    taken.values.push_back(number->value);
  }
  const std::int64_t now = taken.time_ms;
  samples_.push_back(std::move(taken));
  // The window is in seconds and the stamps in milliseconds: at 5000 with a delay of 0.5 the limit
  // is 4500, so a sample from 4490 goes and one from exactly 4500 stays.
  const std::int64_t oldest_kept = now - static_cast<std::int64_t>(window->value * 1000.0f);
  const auto first_kept = std::find_if(samples_.begin(), samples_.end(),
                                       [oldest_kept](const sample& s) { return s.time_ms >= oldest_kept; });
  // Samples stand in call order, so those before the first kept one are the oldest. The sample
  // just added is stamped with now itself, so for a window of 0 or more it survives, and front()
  // and back() below have an element to return. Pruning before the push would not ensure that.
  samples_.erase(samples_.begin(), first_kept);
  if (type_ == delay_type) {
    // Until a full window has been collected the front is the first sample taken, so the delayed
    // output starts by repeating the earliest input.
    out->value = numeric_vector(samples_.front().values);
    return;
  }
  // The newest sample sets the number of components. An older, shorter sample adds nothing to a
  // component it lacks but still counts in the divisor: {2} followed by {4, 6} gives {3, 3}.
  const std::size_t k = samples_.back().values.size();
  std::vector<float> averages(k);
  for (std::size_t i = 0; i < k; ++i) {
    double sum = 0.0;
    for (const sample& s : samples_)
      if (i < s.values.size()) sum += s.values[i];
    averages[i] = static_cast<float>(sum / static_cast<double>(samples_.size()));
  }
  out->value = numeric_vector(averages);
}

// ---- Closest points of two segments ----

void graph_segment_intersect_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, numeric, "point A1", true));
  input_slots.push_back(graph_slot::of_type(1, numeric, "point A2", true));
  input_slots.push_back(graph_slot::of_type(2, numeric, "point B1", true));
  input_slots.push_back(graph_slot::of_type(3, numeric, "point B2", true));
  output_slots.push_back(graph_slot::of_type(4, numeric, "(position)", true));
  output_slots.push_back(graph_slot::of_type(5, numeric, "(distance)", true));
}

// Treats the segments as endless lines p = A1 + s * u and q = B1 + t * v and solves for the s and
// t at which p - q is perpendicular to both. Neither parameter is clamped to 0..1, so the position
// can lie off both segments; the distance shows this by its extra terms.
void graph_segment_intersect_module::process(float /*dt*/) {
  std::array<double, 3> position{};
  // The computed distance is a sum of terms that are 0 or more, so -1 marks a missing input slot.
  // The position is then sent as the origin.
  double distance = -1.0;
  const graph_slot *a1 = find_slot(0), *a2 = find_slot(1), *b1 = find_slot(2), *b2 = find_slot(3);
  if (a1 != nullptr && a2 != nullptr && b1 != nullptr && b2 != nullptr) {
    const auto pa1 = point_of(get_slot_numbers(a1)), pa2 = point_of(get_slot_numbers(a2));
    const auto pb1 = point_of(get_slot_numbers(b1)), pb2 = point_of(get_slot_numbers(b2));
    const auto u = minus(pa2, pa1), v = minus(pb2, pb1), w = minus(pb1, pa1);
    const double a = dot(u, u), b = dot(u, v), c = dot(v, v), d = dot(w, u), e = dot(w, v);
    // The determinant of the two equations for s and t. It is 0 for parallel lines, where no
    // single closest pair exists and the division below would fail; the test is exact, so nearly
    // parallel lines still take the general solution.
    const double h = c * a - b * b;
    double s = 0.0, t = 0.0;
    if (h != 0.0) {
      s = (d * c - e * b) / h;
      t = (d * b - e * a) / h;
    } else if (b != 0.0) {
      // Parallel: A1 and the point of B's line nearest to it.
      t = -e / c;
    }
    const auto p = along(pa1, u, s), q = along(pb1, v, t);
    position = {(p[0] + q[0]) / 2.0, (p[1] + q[1]) / 2.0, (p[2] + q[2]) / 2.0};
    const auto gap = minus(p, q);
    // The extra terms are in multiples of the segment's own length, not in scene units. A from
    // (0,0,0) to (1,0,0) and B from (3,-1,0) to (3,1,0) give s = 3 and t = 0.5: the lines meet at
    // (3,0,0) with gap 0, and outside(3) makes the distance 2.
    distance = std::sqrt(dot(gap, gap)) + outside(s) + outside(t);
  }
  put_number(find_slot(5), static_cast<float>(distance));
  if (graph_slot* out = find_slot(4))
    out->value = numeric_vector(
        {static_cast<float>(position[0]), static_cast<float>(position[1]), static_cast<float>(position[2])});
}

// ---- Ray hit ----

void graph_ray_intersect_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, numeric, "Point Origin", true));
  input_slots.push_back(graph_slot::of_type(1, numeric, "Point Look-At", true));
  input_slots.push_back(graph_slot::of_type(2, graph_data_type::primitive, "(Geometry)", true));
  output_slots.push_back(graph_slot::of_type(3, numeric, "(position)", true));
  output_slots.push_back(graph_slot::of_type(4, numeric, "(distance)", true));
}

void graph_ray_intersect_module::process(float /*dt*/) {
  const graph_slot *origin_slot = find_slot(0), *target_slot = find_slot(1);
  std::vector<sg::primitive*> candidates = get_slot_primitives(find_slot(2));
  // Only a lone primitive is expanded; with two or more linked, just those themselves are tested.
  // The primitive stays in the list ahead of its descendants, so it is tested too.
  if (candidates.size() == 1 && candidates.front() != nullptr) {
    // One primitive brings its subtree: the composite's cached list.
    const std::vector<sg::primitive*>& below = candidates.front()->get_flattened();
    candidates.insert(candidates.end(), below.begin(), below.end());
  }
  const auto o = point_of(get_slot_numbers(origin_slot)), l = point_of(get_slot_numbers(target_slot));
  const sg::vector3 origin(o[0], o[1], o[2]);
  sg::vector3 direction(l[0] - o[0], l[1] - o[1], l[2] - o[2]);
  const double span = std::sqrt(math::dot(direction, direction));
  // Scaled to unit length, so the direction doesn't depend on how far away the look-at point is.
  // When both points coincide the span is 0, and the zero vector avoids dividing by it.
  direction = span != 0.0 ? direction * (1.0 / span) : sg::vector3(0.0, 0.0, 0.0);
  // 0 stands for "no hit yet", so the first hit is taken at whatever distance and a later one has
  // to be nearer: hits at 7, 3 and 5 leave 3.
  double nearest = 0.0;
  sg::vector3 hit(0.0, 0.0, 0.0);
  if (origin_slot != nullptr && target_slot != nullptr)
    for (const sg::primitive* candidate : candidates) {
      sg::vector3 point;
      if (candidate == nullptr || !candidate->intersect_ray(origin, direction, point)) continue;
      const sg::vector3 gap = origin - point;
      const double d = std::sqrt(math::dot(gap, gap));
      // A later hit at the same distance does not replace the first.
      if (nearest == 0.0 || d < nearest) {
        nearest = d;
        hit = point;
      }
    }
  put_number(find_slot(4), static_cast<float>(nearest));
  graph_slot* position = find_slot(3);
  // On a miss the distance is written as 0 but the position keeps the point of an earlier hit, so
  // a reader has to look at the distance first.
  if (nearest > 0.0 && position != nullptr)
    position->value = numeric_vector(
        {static_cast<float>(hit[0]), static_cast<float>(hit[1]), static_cast<float>(hit[2])});
}

// ---- Registration ----

namespace {

// Registers every id from first to last, both included, so each id in between has to belong to
// Module. The id is captured by value, so each creator keeps its own after the loop has moved on.
template <typename Module>
void register_typed(int first, int last) {
  for (int type = first; type <= last; ++type)
    graph_manager::register_module_creator(
        type, [type](const std::string& name) { return std::make_unique<Module>(name, type); });
}

// For classes built from the name alone: their id is a constant of the class or, for smooth and
// delay, handed to the shared base by the subclass constructor.
template <typename Module>
void register_single(int type) {
  graph_manager::register_module_creator(type, [](const std::string& name) { return std::make_unique<Module>(name); });
}

}  // namespace

void register_numeric_module_types() {
  register_typed<graph_numeric_value_module>(graph_numeric_value_module::float_type,
                                             graph_numeric_value_module::vec4_type);
  register_typed<graph_trigo_module>(graph_trigo_module::sin_type, graph_trigo_module::arctan_type);
  register_typed<graph_math_operator_module>(graph_math_operator_module::plus_type,
                                             graph_math_operator_module::divide_type);
  // 34 is registered apart from 36..40 because a single range would also claim 35, which is no
  // comparison type here.
  register_typed<graph_comparison_operator_module>(graph_comparison_operator_module::equal_type,
                                                   graph_comparison_operator_module::equal_type);
  register_typed<graph_comparison_operator_module>(graph_comparison_operator_module::not_equal_type,
                                                   graph_comparison_operator_module::greater_or_equal_type);
  register_single<graph_vec_length_module>(graph_vec_length_module::type);
  register_single<graph_rescale_module>(graph_rescale_module::type);
  register_single<graph_smooth_module>(graph_timed_samples_module::smooth_type);
  register_single<graph_delay_module>(graph_timed_samples_module::delay_type);
  register_single<graph_count_module>(graph_count_module::type);
  register_single<graph_segment_intersect_module>(graph_segment_intersect_module::type);
  register_single<graph_ray_intersect_module>(graph_ray_intersect_module::type);
}

}  // namespace oxel::graph
