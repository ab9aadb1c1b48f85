#pragma once

#include <functional>
#include <string>

namespace oxel::graph {

// The module type ids: each creatable id has a type string (what graph files
// store), a display name (the browser's entry and a new module's default
// name) and a category of the module browser. Particle types (95 to 1094)
// take their texts from the particle system once it installs them.
std::string get_module_type_string(int type_id);
std::string get_module_type_display_name(int type_id);
// Whether the catalogue lists `type_id` as a type the factory makes
// (particle types excluded: only the particle factory knows those).
bool is_catalogue_module_type(int type_id);

constexpr int first_particle_module_type = 95;
constexpr int last_particle_module_type = 1094;
// The largest id a type string is looked up in.
constexpr int last_module_type = 1120;

// The particle system's texts for its ids; an empty text means the particle
// system does not know the id ("invalid" is answered then). Null (every
// particle id "invalid") until the particle system installs them.
using particle_type_text = std::function<std::string(int type_id)>;
void set_particle_type_texts(particle_type_text type_string, particle_type_text display_name);

}  // namespace oxel::graph
