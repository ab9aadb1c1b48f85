/*
 * Turns a particle type id into a new module object and connects the particle package to the graph
 * and the scene. Both receive plain functions from register_particle_modules, so neither needs to
 * name a particle class here: the graph gets the factory, the two naming functions and the
 * catalogue, the scene gets a drawing hook. The hook finds out at run time whether a graph module
 * is a renderer and draws it if so. Registration has to come before the graph is asked for a
 * particle module.
 */
#include "oxel/physics/particle/particle_module_factory.h"

#include "oxel/graph/module_factory.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/physics/particle/particle_booster.h"
#include "oxel/physics/particle/particle_collisions.h"
#include "oxel/physics/particle/particle_colorizer.h"
#include "oxel/physics/particle/particle_conditions_module.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "oxel/physics/particle/particle_forces.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/physics/particle/particle_sources.h"
#include "oxel/physics/particle/particle_spawners.h"
#include "oxel/sg/drawing_hooks.h"
#include "oxel/physics/particle/particle_module_types.h"

namespace oxel::physics::particle {

// Ownership passes to the caller. A type that can be picked needs three places to agree: a case
// here, an entry in display_names and a place in get_particle_module_types. The 26 types in the
// catalogue are the same set as the 26 cases here.
std::unique_ptr<graph::graph_module> create_particle_module(int type_id) {
  switch (type_id) {
    case particle_module_type::emit_rules: return std::make_unique<particle_emit_rules_module>();
    case particle_module_type::conditions: return std::make_unique<particle_conditions_module>();
    case particle_module_type::emitter: return std::make_unique<particle_emitter>();
    case particle_module_type::point_renderer: return std::make_unique<particle_point_renderer>();
    case particle_module_type::sprite_renderer: return std::make_unique<particle_sprite_renderer>();
    case particle_module_type::trail_renderer: return std::make_unique<particle_trail_renderer>();
    case particle_module_type::point_locator: return std::make_unique<particle_point_locator>();
    case particle_module_type::segment_locator: return std::make_unique<particle_segment_locator>();
    case particle_module_type::plane_locator: return std::make_unique<particle_plane_locator>();
    case particle_module_type::texture_locator: return std::make_unique<particle_texture_locator>();
    case particle_module_type::primitive_locator: return std::make_unique<particle_primitive_locator>();
    case particle_module_type::sphere_locator: return std::make_unique<particle_sphere_locator>();
    case particle_module_type::mouse_locator: return std::make_unique<particle_mouse_locator>();
    case particle_module_type::gravity_force: return std::make_unique<particle_gravity_force>();
    case particle_module_type::flow_field_force: return std::make_unique<particle_flow_field_force>();
    case particle_module_type::radial_force: return std::make_unique<particle_radial_force>();
    case particle_module_type::friction_force: return std::make_unique<particle_friction_force>();
    case particle_module_type::chaos_force: return std::make_unique<particle_chaos_force>();
    case particle_module_type::vortex_force: return std::make_unique<particle_vortex_force>();
    case particle_module_type::booster: return std::make_unique<particle_booster>();
    case particle_module_type::colorizer: return std::make_unique<particle_colorizer>();
    case particle_module_type::plane_collision: return std::make_unique<particle_plane_collision>();
    case particle_module_type::primitive_collision: return std::make_unique<particle_primitive_collision>();
    case particle_module_type::continuous_spawner: return std::make_unique<particle_continuous_spawner>();
    case particle_module_type::texture_source: return std::make_unique<particle_texture_source>();
    case particle_module_type::primitive_source: return std::make_unique<particle_primitive_source>();
    // Kinds such as locator (108) or force (117) only group types and end here, as do wind_force
    // (121) and the unassigned 116, so a caller has to test the result before using it.
    default: return nullptr;
  }
}

void register_particle_modules() {
  graph::set_particle_module_factory(create_particle_module);
  // The type string goes first and the display name second. Both functions have the same
  // signature, so the compiler would not notice a swap.
  graph::set_particle_type_texts(get_particle_module_type_string, get_particle_module_type_name);
  graph::set_particle_catalogue_entries(get_particle_module_catalogue);
  // A scene's particle system draws the renderers of its graph.
  sg::set_particle_render_hook([](graph::graph_module& m, double opacity, double brightness, double alpha) {
    // Modules that are not renderers are passed over silently. With a null camera render_3d pushes
    // no view of its own, so the particles use the GL matrices and viewport in force at the call.
    if (auto* renderer = dynamic_cast<particle_renderer*>(&m)) renderer->render_3d(nullptr, opacity, brightness, alpha);
  });
}

}  // namespace oxel::physics::particle
