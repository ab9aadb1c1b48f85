#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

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

// One entry of the module picker: the type it creates, its text, and entries
// below it (none for the types listed here).
struct module_catalogue_entry {
  int type_id = 0;
  std::string text;
  std::vector<module_catalogue_entry> entries;
};
using module_catalogue = std::map<std::string, std::vector<module_catalogue_entry>>;

// The picker's categories by name: each category id's display name holds
// the ids strictly between it and its end id, in id order, by display name;
// the effect type gives one entry per effect name and the plug-in type one
// per registered plug-in. Ids without a class (15, 80, 1106) are left out.
// Then "Particle" with what the particle system lists, when it lists any.
module_catalogue get_module_catalogue();

// The sources of the expanded entries: the effect names in the effect
// factory's order, and the particle system's entries. None until installed.
using catalogue_names = std::function<std::vector<std::string>()>;
void set_effect_names_source(catalogue_names names);
using particle_catalogue_entries = std::function<std::vector<module_catalogue_entry>()>;
void set_particle_catalogue_entries(particle_catalogue_entries entries);

}  // namespace oxel::graph
