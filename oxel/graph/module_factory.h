#pragma once

#include <functional>
#include <memory>
#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// A new module of a catalogue type, not yet in any graph, named `module_name`
// (empty: the graph names it when it places it); null for an id the factory
// does not make. Catalogue ids come from the creators their areas registered
// (graph_manager::register_module_creator), particle ids (95 to 1094) from the
// particle factory.
std::unique_ptr<graph_module> create_module_object(int type_id, const std::string& module_name);

// The particle system's factory: the module of a particle type id, or null
// for an id it does not know. None (every particle id null) until installed.
// Answers the factory it replaces.
using particle_module_factory = std::function<std::unique_ptr<graph_module>(int type_id)>;
particle_module_factory set_particle_module_factory(particle_module_factory factory);

}  // namespace oxel::graph
