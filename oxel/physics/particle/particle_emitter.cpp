/*
 * Keeps a device pool of the requested size, appends its descriptor to the cluster list on each
 * step and launches the emission kernel with a birth count and a seed taken from the module clock.
 * The pool is made inside apply, so a new pool size takes effect at the next step and not at the
 * moment of the edit. Births and seed depend on time alone, while a running total is added to the
 * seed so that it moves on within one second as particles are born. The remaining code carries
 * pool size and rate between fields, editable parameters and saved text.
 */
#include "oxel/physics/particle/particle_emitter.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "kernels/cuda/device_buffers.h"
#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_data.h"
#include "oxel/log_stream.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"

namespace oxel::physics::particle {
namespace {

constexpr const char* emitter_source = "oxel/physics/particle/particle_emitter_impl";

// An array that is already there counts as success whatever length it was made with, so a pool has
// to be released before it is allocated with another count.
template <class T>
bool allocate_array(T*& array, std::int32_t count) {
  if (array != nullptr) return true;
  array = static_cast<T*>(cuda_kernels::allocate_device_bytes(sizeof(T) * static_cast<std::size_t>(count)));
  return array != nullptr;
}

}  // namespace

bool allocate_particle_cluster(cuda_kernels::particle_cluster& c, std::int32_t count) {
  c.capacity = count;
  // The chain stops at the first failure. The count > 0 test has to come first: a negative count
  // cast to size_t inside allocate_array would become an enormous byte size.
  const bool ok = count > 0 && allocate_array(c.selected, count) && allocate_array(c.random_state, count) &&
                  allocate_array(c.branch_bits, count) && allocate_array(c.branch_bit_count, count) &&
                  allocate_array(c.position, count) && allocate_array(c.previous_position, count) &&
                  allocate_array(c.velocity, count) && allocate_array(c.life, count) &&
                  allocate_array(c.lifetime, count) && allocate_array(c.channel, count) &&
                  allocate_array(c.mass, count) && allocate_array(c.size, count) && allocate_array(c.color, count) &&
                  allocate_array(c.alpha, count) && allocate_array(c.rotation_axis, count) &&
                  allocate_array(c.rotation_angle, count) && allocate_array(c.sprite_index, count);
  if (!ok) release_particle_cluster(c);
  return ok;
}

particle_emitter::~particle_emitter() { free_pool(); }

void particle_emitter::free_pool() {
  cuda_kernels::free_device_buffer(emission_counter_);
  release_particle_cluster(pool_);
  // Lowering the flag is what lets init_pool pass its assertion again.
  is_pool_initialized_ = false;
}

bool particle_emitter::init_pool(std::int32_t count) {
  if (count == 0) return false;
  // A second call on a live pool would keep the old arrays, because allocate_array skips non-null
  // pointers, and pair them with a new capacity.
  if (!OXEL_ASSERT(!is_pool_initialized_, "particle_emitter::init_pool : pool already initialized")) return false;
  // The flag goes up only when both the arrays and the counter exist. If either is missing,
  // control falls through to the shared clean-up, which also frees a pool whose counter could not
  // be made.
  if (allocate_particle_cluster(pool_, count)) {
    cuda_kernels::ensure_device_counter(emission_counter_);
    if (emission_counter_ != nullptr) {
      is_pool_initialized_ = true;
      return true;
    }
  }
  log_error.begin_message("Particle System")
      << "Unable to initialize the particle pool '" << get_module_name() << "' : VRAM is out of memory." << log_end;
  free_pool();
  module_time_ = 0.0;
  return false;
}

std::int32_t particle_emitter::births_for_step(float rate, double t, double dt) {
  // One step yields at most one second of births plus one: rate 1000 caps at 1001 however long the
  // step was.
  const std::int64_t most = static_cast<std::int64_t>(rate) + 1;
  std::int64_t count = 0;
  // Double precision and 64-bit counts: rate x time passes 2^31 after a few
  // hours at the top rate, and a float time loses whole steps after a day.
  if (rate > 0.0f) {
    const double r = static_cast<double>(rate);
    // Subtracting two truncated running totals carries fractions from step to step. At rate 10
    // with dt 0.25, t = 0.25 gives 2 - 0 = 2 and t = 0.5 gives 5 - 2 = 3, while truncating rate x
    // dt on its own would give 2 each time.
    count = static_cast<std::int64_t>(std::trunc(r * t)) - static_cast<std::int64_t>(std::trunc((t - dt) * r));
  }
  // A negative dt makes the difference negative, and no births are taken back.
  if (count < 0) count = 0;
  if (count > most) count = most;
  return static_cast<std::int32_t>(count);
}

std::int32_t particle_emitter::seed_for_time(double t) {
  // The seed changes once per whole second: t = 3.7 gives s = 4 and the result 193084. With s kept
  // in 1 to 2147483646 and a prime modulus, the product never reduces to 0, so the result is
  // positive and cannot equal the initial last_seed_ of -1.
  std::int64_t s = (static_cast<std::int64_t>(std::fabs(t)) + 1) % 2147483647;
  if (s == 0) s = 1;
  return static_cast<std::int32_t>(s * 48271 % 2147483647);
}

void particle_emitter::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) {
  // Comparing sizes here catches a change from any source, an edit or a loaded file. The particles
  // of the old pool are lost.
  if (pool_.capacity != pool_size) {
    free_pool();
    module_time_ = 0.0;
    init_pool(pool_size);
  }
  if (pool_.capacity == 0) return;
  pool_.id = static_cast<std::uint32_t>(get_module_id());
  // The list gets a copy of the descriptor whose pointers still refer to this pool's device
  // arrays, so a copy must not be used after free_pool. The id is set first because the copy
  // carries it.
  clusters.push_back(pool_);
  cuda_kernels::particle_emit_rules rules = default_particle_emit_rules();
  // The default rules stay in force when the input is absent, empty or of another type.
  if (const graph::graph_slot* in = find_input(0); in != nullptr && in->value && in->value->is_type(1))
    if (const auto* c = dynamic_cast<const particle_class_graph_data*>(in->value.get())) rules = c->rules;
  const std::int32_t count = births_for_step(rate, module_time, step);
  const std::int32_t seed = seed_for_time(module_time);
  // A new second restarts the total. Within the same second, a launch after 50 births uses seed +
  // 50.
  if (seed != last_seed_) {
    emitted_total_ = 0;
    last_seed_ = seed;
  }
  for (const cuda_kernels::particle_cluster& c : clusters) {
    // The sum is formed in unsigned arithmetic, where overflow wraps instead of being undefined.
    cuda_kernels::particle_emitter_entry_point(c, rules,
                                               static_cast<std::uint32_t>(seed) +
                                                   static_cast<std::uint32_t>(emitted_total_),
                                               count, c.capacity, step, emission_counter_);
    emitted_total_ += count;
  }
}

void particle_emitter::release() {
  particle_processing_module::release();
  free_pool();
  module_time_ = 0.0;
}

void particle_emitter::create_slots() {
  const auto particle_slot = [](std::int32_t id, std::int32_t type) {
    return graph::graph_slot(id, type, get_particle_data_type_name(type), "", false, true);
  };
  input_slots.push_back(particle_slot(0, particle_data_type::particle_class));
  input_slots.push_back(graph::graph_slot::of_type(1, graph::graph_data_type::numeric, "Time", false));
  output_slots.push_back(particle_slot(1000001, particle_data_type::particle_cluster));
}

void particle_emitter::create_auto_parameters() {
  // A float holds every integer up to 2^24 exactly, so sizes up to 2048000 survive the trip
  // through this parameter.
  add_auto_parameter(std::make_unique<auto_parameter_float>("Pool Size", 0, static_cast<float>(pool_size),
                                                                   static_cast<float>(pool_size), 0.0f, 2048000.0f));
  add_auto_parameter(
      std::make_unique<auto_parameter_float>("Rate (Per Second)", 1, rate, rate, 0.0f, 256000.0f));
}

void particle_emitter::on_editable_parameter_change(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  // A parameter that is not found becomes -1 and fails the next test, so p is non-null beyond it.
  const int id = p != nullptr ? p->get_id() : -1;
  if (id != 0 && id != 1) {
    OXEL_ASSERT(false, "particle_emitter::on_editable_parameter_change : invalid parameter id");
    return;
  }
  OXEL_ASSERT(p->type() == "auto_parameter_float", "p->type() == \"auto_parameter_float\"");
  const auto* f = get_auto_parameter_float(id);
  if (f == nullptr) return;
  // The comparison sends negative and NaN rates to 0. The size only changes the field here; the
  // pool follows in apply.
  if (id == 0) pool_size = static_cast<std::int32_t>(f->value);
  else rate = f->value > 0.0f ? f->value : 0.0f;
}

void particle_emitter::update_editable_parameter(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id != 0 && id != 1) {
    OXEL_ASSERT(false, "particle_emitter::update_editable_parameter : invalid parameter id");
    return;
  }
  OXEL_ASSERT(p->type() == "auto_parameter_float", "p->type() == \"auto_parameter_float\"");
  if (auto* f = get_auto_parameter_float(id)) f->value = id == 0 ? static_cast<float>(pool_size) : rate;
}

void particle_emitter::write(std::ostream& out) const {
  out << "<particle_emitter>\n<base>\n";
  particle_processing_module::write(out);
  out << "\n</base>\n<pool_size>\n" << pool_size << "\n</pool_size>\n<rate>\n" << rate << "</rate>\n</particle_emitter>\n";
}

void particle_emitter::read(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string first;
  if (!(in >> first) || first != "<particle_emitter>") {
    // seekg fails while failbit is set, so the state is cleared before the rewind. A foreign first
    // token leaves the stream position and both fields as they were.
    in.clear();
    in.seekg(start);
    return;
  }
  in.seekg(start);
  // An element without a pool_size tag therefore loads as 0 slots, which init_pool refuses,
  // whereas a missing rate tag keeps the current rate.
  pool_size = 0;
  read_particle_element(in, "particle_emitter",
                        {{"<base>", [this](std::istream& s) { particle_processing_module::read(s); }}},
                        [this](std::istream& s, const std::string& token) {
                          if (token == "<pool_size>") {
                            read_tag_value(s, "</pool_size>", pool_size, emitter_source);
                          } else if (token == "<rate>") {
                            float r = 0.0f;
                            read_tag_value(s, "</rate>", r, emitter_source);
                            rate = r > 0.0f ? r : 0.0f;
                          }
                        });
}

}  // namespace oxel::physics::particle
