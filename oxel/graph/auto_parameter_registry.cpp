/*
 * Builds new auto parameters from a type name. The constructor enters a creator for each of the
 * framework's kinds it supports, and create later looks one up and runs it. Plain kinds are
 * default-constructed, while the interpolating kinds go through functions that also set their
 * ranges. The map is shared by all callers, so the methods that read or change it take the mutex
 * first.
 */
#include "oxel/graph/auto_parameter_registry.h"

#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"

namespace oxel {

namespace {

// The key is what an instance's own type() returns, so the two cannot drift apart. The registry is
// passed in because its constructor calls this: fetching it through get_auto_parameter_registry
// would enter the static's initialisation again.
template <typename T>
void add(auto_parameter_registry& registry) {
  registry.register_creator(T().type(), [] { return std::make_unique<T>(); });
}

// The interpolating kinds start on the unit range, running linearly.
std::unique_ptr<auto_parameter> new_float_interpolation() {
  auto p = std::make_unique<auto_parameter_float_interpolation>();
  p->min = 0.0f;
  p->max = 1.0f;
  p->interpolator.value = 0.0f;
  p->interpolator.min = 0.0f;
  p->interpolator.max = 1.0f;
  p->interpolator.interpolation = cuda_kernels::interpolation_linear;
  return p;
}

// Serves the float3 and colour kinds, whose fields have the same names. Default construction
// leaves their min and max at 0, an empty range for the editors.
template <typename T>
std::unique_ptr<auto_parameter> new_float3_interpolation() {
  auto p = std::make_unique<T>();
  p->min = {0.0f, 0.0f, 0.0f};
  p->max = {1.0f, 1.0f, 1.0f};
  p->interpolator.value = {};
  p->interpolator.min = {};
  p->interpolator.max = {1.0f, 1.0f, 1.0f};
  p->interpolator.interpolation = cuda_kernels::interpolation_linear;
  return p;
}

}  // namespace

auto_parameter_registry& get_auto_parameter_registry() {
  static auto_parameter_registry registry;
  return registry;
}

auto_parameter_registry::auto_parameter_registry() {
  add<auto_parameter_bool>(*this);
  add<auto_parameter_button>(*this);
  // Registered by a literal name, which has to equal what the kind's type() returns.
  register_creator("auto_parameter_color_interpolation", new_float3_interpolation<auto_parameter_color_interpolation>);
  add<auto_parameter_color_picker>(*this);
  add<auto_parameter_condition>(*this);
  add<auto_parameter_float2>(*this);
  add<auto_parameter_float3>(*this);
  register_creator("auto_parameter_float3_interpolation", new_float3_interpolation<auto_parameter_float3_interpolation>);
  add<auto_parameter_float>(*this);
  register_creator("auto_parameter_float_interpolation", new_float_interpolation);
  add<auto_parameter_int>(*this);
  add<auto_parameter_selection>(*this);
  add<auto_parameter_text>(*this);
  add<auto_parameter_time>(*this);
}

void auto_parameter_registry::register_creator(const std::string& type_name,
                                               auto_parameter_creator creator) {
  if (!OXEL_ASSERT(!type_name.empty() && creator,
                   "auto_parameter_registry::register_creator : a creator needs a type name and a function"))
    return;
  std::lock_guard lock(mutex_);
  creators_[type_name] = std::move(creator);
}

std::unique_ptr<auto_parameter> auto_parameter_registry::create(const std::string& type_name) const {
  auto_parameter_creator creator;
  {
    std::lock_guard lock(mutex_);
    const auto found = creators_.find(type_name);
    if (found == creators_.end()) return nullptr;
    // A copy, since the entry may be replaced by another thread once the lock is released.
    creator = found->second;
  }
  // Called outside the lock, so a creator may itself use the registry.
  return creator();
}

bool auto_parameter_registry::is_registered(const std::string& type_name) const {
  std::lock_guard lock(mutex_);
  return creators_.count(type_name) != 0;
}

std::vector<std::string> auto_parameter_registry::get_type_names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, creator] : creators_) names.push_back(name);
  return names;
}

}  // namespace oxel
