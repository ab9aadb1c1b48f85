/*
 * Implements the branch that adds a cluster of spawned particles to the clusters passing through
 * it. The module owns two device clusters, the pool of spawned particles and a request buffer kept
 * at the same capacity. Parameter edits and loaded tags change the data record, and apply_branch
 * hands that record to the kernel with the emit rules. A pool must be allocated before
 * apply_branch has any effect; resizing releases it and allocates again, and the request buffer
 * catches up on the next apply_branch.
 */
#include "oxel/physics/particle/particle_spawners.h"

#include <memory>
#include <string>

#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/log_stream.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_emitter.h"

namespace oxel::physics::particle {
namespace {

constexpr const char* spawner_source = "oxel/physics/particle/particle_spawner_impl";
constexpr const char* continuous_source = "oxel/physics/particle/particle_continuous_spawner_impl";

// Only reports a mismatch and then returns, so callers still test the result of their
// dynamic_cast. The parameter must not be null; callers get here only after matching a real id.
void check_kind(const auto_parameter* p, const char* kind) {
  if (p->type() == kind) return;
  const std::string expression = std::string("p->type() == \"") + kind + "\"";
  report_assertion(false, expression.c_str(), continuous_source, __LINE__, nullptr);
}

}  // namespace

particle_spawner::particle_spawner() {
  // create_slots shows these labels in parentheses on the two outputs.
  first_label_ = "Source";
  second_label_ = "Spawned";
}

void particle_spawner::write(std::ostream& out) const {
  // Each class level wraps its parent's element in a base tag, and read unwraps the same nesting,
  // so both must change together.
  out << "<particle_spawner>\n<base>\n";
  particle_branch_module::write(out);
  out << "\n</base>\n</particle_spawner>\n";
}

void particle_spawner::read(std::istream& in) {
  read_particle_element(in, "particle_spawner",
                        {{"<base>", [this](std::istream& s) { particle_branch_module::read(s); }}});
}

// A failed allocation here does not stop construction: the flag stays false and apply_branch
// leaves the clusters untouched.
particle_continuous_spawner::particle_continuous_spawner() { init_pool(initial_pool_size); }

particle_continuous_spawner::~particle_continuous_spawner() {
  // Both clusters are released whatever is_pool_initialized_ says, so this also runs for a pool
  // that was never allocated and for requests that no frame has needed yet.
  release_particle_cluster(pool_);
  release_particle_cluster(requests_);
}

bool particle_continuous_spawner::init_pool(std::int32_t count) {
  if (count == 0) return false;
  // An existing pool is refused rather than replaced, so its buffers are not overwritten while
  // still held. To resize, release the pool and clear the flag first.
  if (!OXEL_ASSERT(!is_pool_initialized_, "particle_continuous_spawner::init_pool : pool already initialized"))
    return false;
  if (allocate_particle_cluster(pool_, count)) {
    is_pool_initialized_ = true;
    return true;
  }
  log_error.begin_message("Particle System")
      << "Unable to initialize the particle pool '" << get_module_name() << "' : VRAM is out of memory." << log_end;
  release_particle_cluster(pool_);
  is_pool_initialized_ = false;
  return false;
}

void particle_continuous_spawner::create_slots() {
  const std::string name = get_particle_data_type_name(particle_data_type::particle_cluster);
  input_slots.emplace_back(1000000, particle_data_type::particle_cluster, name, "", true, true);
  // Slot 0 is the one apply_branch looks up for the emit rules.
  input_slots.emplace_back(0, particle_data_type::particle_class,
                           get_particle_data_type_name(particle_data_type::particle_class), "", false, true);
  output_slots.emplace_back(first_output, particle_data_type::particle_cluster, name, "(" + first_label_ + ")", false,
                            true);
  output_slots.emplace_back(second_output, particle_data_type::particle_cluster, name, "(" + second_label_ + ")",
                            false, true);
}

void particle_continuous_spawner::create_auto_parameters() {
  // The slider starts from the capacity actually held, not from initial_pool_size. The ids given
  // here are the ones both parameter functions below branch on.
  const auto pool = static_cast<float>(pool_.capacity);
  add_auto_parameter(std::make_unique<auto_parameter_float>("Pool Size", 0, pool, pool, 0.0f, 64000.0f));
  add_auto_parameter(
      std::make_unique<auto_parameter_float>("Probability", 1, data.probability, data.probability, 0.0f, 1.0f));
  add_auto_parameter(std::make_unique<auto_parameter_float2>(
      "Spawn Count", 2,
      std::array<float, 2>{static_cast<float>(data.spawn_min), static_cast<float>(data.spawn_max)},
      std::array<float, 2>{0.0f, 0.0f}, std::array<float, 2>{100.0f, 100.0f},
      std::array<std::string, 2>{"Min", "Max"}));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Inherit Velocity (%)", 4, data.inherit_velocity,
                                                            data.inherit_velocity, 0.0f, 1.0f));
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Kill Particle On Spawn", 5, data.kill_on_spawn != 0));
}

void particle_continuous_spawner::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  // The branches test the parameter's own id, so any id that the lookup resolves to Spawn Count
  // runs the branch for 2. An unknown id becomes -1 and ends in the assertion.
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 0 || id == 1 || id == 4) {
    check_kind(p, "auto_parameter_float");
    const auto* f = dynamic_cast<const auto_parameter_float*>(p);
    if (f == nullptr) return;
    if (id == 1) {
      data.probability = f->value;
    } else if (id == 4) {
      data.inherit_velocity = f->value;
    } else if (const auto n = static_cast<std::int32_t>(f->value); n != pool_.capacity) {
      // The slider value is cut to a whole number first, so 8000.6 against a capacity of 8000
      // reallocates nothing. For a real change the flag must be cleared before init_pool, which
      // otherwise refuses. A size of 0 makes init_pool return false, leaving the spawner idle
      // until a larger size is chosen.
      release_particle_cluster(pool_);
      is_pool_initialized_ = false;
      init_pool(n);
    }
  } else if (id == 2) {
    check_kind(p, "auto_parameter_float2");
    if (const auto* f = dynamic_cast<const auto_parameter_float2*>(p)) {
      // The conversion drops the fraction: 2.9 is stored as 2.
      data.spawn_min = static_cast<std::int32_t>(f->value[0]);
      data.spawn_max = static_cast<std::int32_t>(f->value[1]);
    }
  } else if (id == 5) {
    check_kind(p, "auto_parameter_bool");
    if (const auto* b = dynamic_cast<const auto_parameter_bool*>(p)) data.kill_on_spawn = b->value ? 1 : 0;
  } else {
    OXEL_ASSERT(false, "particle_continuous_spawner::on_editable_parameter_change : invalid parameter id");
  }
}

// The reverse direction, from the module's state to the editors. Pool Size is taken from the
// cluster's capacity, so it shows what is held rather than what was last asked for.
void particle_continuous_spawner::update_editable_parameter(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 0 || id == 1 || id == 4) {
    if (auto* f = dynamic_cast<auto_parameter_float*>(p))
      f->value = id == 0 ? static_cast<float>(pool_.capacity) : id == 1 ? data.probability : data.inherit_velocity;
  } else if (id == 2) {
    if (auto* f = dynamic_cast<auto_parameter_float2*>(p))
      f->value = {static_cast<float>(data.spawn_min), static_cast<float>(data.spawn_max)};
  } else if (id == 5) {
    if (auto* b = dynamic_cast<auto_parameter_bool*>(p)) b->value = data.kill_on_spawn != 0;
  } else {
    OXEL_ASSERT(false, "particle_continuous_spawner::update_editable_parameter : invalid parameter id");
  }
}

void particle_continuous_spawner::apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step,
                                               float /*branch_step*/) {
  if (!is_pool_initialized_) return;
  // Comparing capacities here means a pool resize need not touch the request buffer: after a
  // change from 8000 to 12000, the next call replaces it before the kernel runs with both.
  if (requests_.capacity != pool_.capacity) {
    release_particle_cluster(requests_);
    if (pool_.capacity > 0 && !allocate_particle_cluster(requests_, pool_.capacity)) {
      log_error.begin_message("Particle System") << "Unable to initialize the particle continuous spawner '"
                                                 << get_module_name() << "' : VRAM is out of memory." << log_end;
      release_particle_cluster(requests_);
      // Leaves before any kernel call and before the pool is appended, so the incoming clusters
      // pass on unchanged.
      return;
    }
  }
  // The defaults hold unless input 0 carries a particle class, whose rules then replace them as a
  // whole.
  cuda_kernels::particle_emit_rules rules = default_particle_emit_rules();
  if (const graph::graph_slot* in = find_input(0); in != nullptr && in->value && in->value->is_type(1))
    if (const auto* c = dynamic_cast<const particle_class_graph_data*>(in->value.get())) rules = c->rules;
  // Every non-empty incoming cluster spawns into the same pool, one kernel call after another, so
  // they share its capacity.
  for (const cuda_kernels::particle_cluster& c : clusters)
    if (c.capacity > 0)
      cuda_kernels::particle_continuous_spawner_entry_point(c, pool_, requests_, data, rules, c.capacity,
                                                            pool_.capacity, step);
  // The pool is stamped with the module's id before it is appended, so that the list entry carries
  // it. Appending waits until the loop is over: growing the vector inside it would invalidate the
  // iteration, and the pool would become a source of its own particles. This module still releases
  // the pool.
  pool_.id = static_cast<std::uint32_t>(get_module_id());
  clusters.push_back(pool_);
}

void particle_continuous_spawner::write(std::ostream& out) const {
  out << "<particle_continuous_spawner>\n<base>\n";
  particle_spawner::write(out);
  // The flag is written as 0 or 1 whatever non-zero value it holds.
  out << "\n</base>\n<probability>\n" << data.probability << "\n</probability>\n<spawn_min>\n" << data.spawn_min
      << "\n</spawn_min>\n<spawn_max>\n" << data.spawn_max << "\n</spawn_max>\n<inherit_velocity>\n"
      << data.inherit_velocity << "\n</inherit_velocity>\n<kill_on_spawn>\n" << (data.kill_on_spawn != 0 ? 1 : 0)
      << "\n</kill_on_spawn>\n</particle_continuous_spawner>\n";
}

void particle_continuous_spawner::read(std::istream& in) {
  // The base element goes to the parent class and the remaining tokens to the second handler. A
  // tag that does not appear leaves its field at the current value.
  read_particle_element(in, "particle_continuous_spawner",
                        {{"<base>", [this](std::istream& s) { particle_spawner::read(s); }}},
                        [this](std::istream& s, const std::string& token) {
                          if (token == "<probability>") {
                            read_tag_value(s, "</probability>", data.probability, continuous_source);
                          } else if (token == "<spawn_min>") {
                            read_tag_value(s, "</spawn_min>", data.spawn_min, continuous_source);
                          } else if (token == "<spawn_max>") {
                            read_tag_value(s, "</spawn_max>", data.spawn_max, continuous_source);
                          } else if (token == "<inherit_velocity>") {
                            read_tag_value(s, "</inherit_velocity>", data.inherit_velocity, continuous_source);
                          } else if (token == "<kill_on_spawn>") {
                            int kill = 0;
                            read_tag_value(s, "</kill_on_spawn>", kill, continuous_source);
                            // Brought back to 0 or 1, so a saved 5 is stored as 1.
                            data.kill_on_spawn = kill != 0 ? 1 : 0;
                          }
                        });
}

}  // namespace oxel::physics::particle
