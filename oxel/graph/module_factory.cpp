// Turns a module type id into a module through the creators the areas
// registered and the particle system's factory.
#include "oxel/graph/module_factory.h"

#include <map>
#include <mutex>
#include <utility>

#include "oxel/graph/graph_manager.h"
#include "oxel/graph/module_type_catalogue.h"

namespace oxel::graph {

namespace {

// One lock guards both the creator map and the particle factory; each function below holds it just
// long enough to swap or copy an entry.
struct creator_registry {
  std::mutex lock;
  std::map<int, graph_manager::module_creator> creators;
  particle_module_factory particles;
};

creator_registry& registry() {
  static creator_registry r;
  return r;
}

}  // namespace

// The swap leaves the previous creator in the by-value parameter, which is then returned; a type
// registered for the first time gives back an empty function, because operator[] has just made the
// slot. Installing an empty creator keeps the map entry, and create_module_object then answers
// null for that type.
graph_manager::module_creator graph_manager::register_module_creator(int type, module_creator creator) {
  creator_registry& r = registry();
  const std::lock_guard<std::mutex> hold(r.lock);
  module_creator& slot = r.creators[type];
  std::swap(slot, creator);
  return creator;
}

particle_module_factory set_particle_module_factory(particle_module_factory factory) {
  creator_registry& r = registry();
  const std::lock_guard<std::mutex> hold(r.lock);
  std::swap(r.particles, factory);
  return factory;
}

std::unique_ptr<graph_module> create_module_object(int type_id, const std::string& module_name) {
  creator_registry& r = registry();
  // Particle ids must be tested before the catalogue check, since the catalogue lists none of them
  // and would turn id 95 into null.
  if (type_id >= first_particle_module_type && type_id <= last_particle_module_type) {
    particle_module_factory particles;
    {
      const std::lock_guard<std::mutex> hold(r.lock);
      particles = r.particles;
    }
    std::unique_ptr<graph_module> made = particles ? particles(type_id) : nullptr;
    if (made && !module_name.empty()) made->set_module_name(module_name);
    return made;
  }
  if (!is_catalogue_module_type(type_id)) return nullptr;
  graph_manager::module_creator creator;
  {
    // The creator is copied out, so a registration made while it runs replaces the map entry
    // without touching the function being called.
    const std::lock_guard<std::mutex> hold(r.lock);
    const auto found = r.creators.find(type_id);
    if (found == r.creators.end()) return nullptr;
    creator = found->second;
  }
  // Called outside the lock: a creator may itself make modules.
  return creator ? creator(module_name) : nullptr;
}

}  // namespace oxel::graph
