#include "oxel/physics/particle/particle_module_factory.h"

#include "oxel/graph/module_factory.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_module_types.h"

namespace oxel::physics::particle {

std::unique_ptr<graph::graph_module> create_particle_module(int type_id) {
  switch (type_id) {
    case particle_module_type::emit_rules: return std::make_unique<particle_emit_rules_module>();
    default: return nullptr;
  }
}

void register_particle_modules() {
  graph::set_particle_module_factory(create_particle_module);
  graph::set_particle_type_texts(get_particle_module_type_string, get_particle_module_type_name);
  graph::set_particle_catalogue_entries(get_particle_module_catalogue);
}

}  // namespace oxel::physics::particle
