#pragma once

#include <string>
#include <vector>

#include "oxel/graph/module_type_catalogue.h"

// The particle module types: their ids (95 to 132 within the graph's
// particle range), display names, type strings and the picker's catalogue.
namespace oxel::physics::particle {

struct particle_module_type {
  enum id : int {
    generic = 95,
    source = 96,
    state = 97,
    process = 98,
    branch = 99,
    texture_source = 100,
    primitive_source = 101,
    emit_rules = 102,
    emitter = 103,
    renderer = 104,
    point_renderer = 105,
    trail_renderer = 106,
    sprite_renderer = 107,
    locator = 108,
    point_locator = 109,
    segment_locator = 110,
    plane_locator = 111,
    texture_locator = 112,
    primitive_locator = 113,
    sphere_locator = 114,
    mouse_locator = 115,
    force = 117,
    gravity_force = 118,
    flow_field_force = 119,
    radial_force = 120,
    wind_force = 121,
    friction_force = 122,
    chaos_force = 123,
    vortex_force = 124,
    colorizer = 125,
    collision = 126,
    plane_collision = 127,
    primitive_collision = 128,
    spawner = 129,
    continuous_spawner = 130,
    conditions = 131,
    booster = 132,
  };
};

// The display name of a type; "Invalid Node" for an id without one (116).
std::string get_particle_module_type_name(int type_id);
// The same, but "Texture" for 100 and "Primitive" for 101: what graph files store.
std::string get_particle_module_type_string(int type_id);
// The picker's categories, in its order.
std::vector<int> get_particle_module_categories();
// The concrete types of a category, in the picker's order; none for other ids.
std::vector<int> get_particle_module_types(int category_id);
// One entry per concrete type, category by category.
std::vector<graph::module_catalogue_entry> get_particle_module_catalogue();

}  // namespace oxel::physics::particle
