#pragma once

#include <memory>

#include "oxel/graph/graph_module.h"

namespace oxel::physics::particle {

// The module of a particle type id, with its own defaults and no name; null
// for the kinds, the ids without a class and every id past the last type.
std::unique_ptr<graph::graph_module> create_particle_module(int type_id);

// Installs the particle factory, the type texts and the picker's "Particle"
// entries into the graph core. The program calls it at start-up.
void register_particle_modules();

}  // namespace oxel::physics::particle
