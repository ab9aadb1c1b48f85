/*
 * Holds the tables behind the particle types: the name of each id, the order of the categories and
 * the types under each of them. The catalogue is built by walking the categories and, within each,
 * its types, so these two orders decide the order of its entries. The names and the type lists use
 * plain numbers, which must stay in step with the enum in the header.
 */
#include "oxel/physics/particle/particle_module_types.h"

#include <map>

namespace oxel::physics::particle {
namespace {

// The map is built on the first call and then shared, so it is ready even for a caller that runs
// during static initialisation.
const std::map<int, const char*>& display_names() {
  static const std::map<int, const char*> names{
      {95, "Generic"},          {96, "Source"},           {97, "State"},
      {98, "Process"},          {99, "Branch"},           {100, "CUDA Texture"},
      {101, "CUDA Primitive"},  {102, "Particle Class"},  {103, "Emitter"},
      {104, "Renderer"},        {105, "Point Renderer"},  {106, "Trail Renderer"},
      {107, "Sprite Renderer"}, {108, "Locator"},         {109, "Point Locator"},
      {110, "Segment Locator"}, {111, "Plane Locator"},   {112, "Texture Locator"},
      {113, "Primitive Locator"}, {114, "Sphere Locator"}, {115, "Mouse Locator"},
      {117, "Force"},           {118, "Gravity Force"},   {119, "Flow Field Force"},
      {120, "Radial Force"},    {121, "Wind Force"},      {122, "Friction Force"},
      {123, "Chaos Force"},     {124, "Vortex Force"},    {125, "Colorizer"},
      {126, "Collision"},       {127, "Plane Collision"}, {128, "Primitive Collision"},
      {129, "Spawner"},         {130, "Continuous Spawner"}, {131, "Conditions"},
      {132, "Booster"}};
  return names;
}

}  // namespace

std::string get_particle_module_type_name(int type_id) {
  const auto found = display_names().find(type_id);
  return found != display_names().end() ? found->second : "Invalid Node";
}

std::string get_particle_module_type_string(int type_id) {
  // These two are tested before the table because their stored text differs from the shown one:
  // 100 gives "Texture" here and "CUDA Texture" as its display name.
  if (type_id == particle_module_type::texture_source) return "Texture";
  if (type_id == particle_module_type::primitive_source) return "Primitive";
  return get_particle_module_type_name(type_id);
}

std::vector<int> get_particle_module_categories() {
  using t = particle_module_type;
  static const std::vector<int> categories{t::source,    t::emit_rules, t::emitter,  t::locator,
                                           t::force,     t::collision,  t::spawner,  t::colorizer,
                                           t::renderer,  t::conditions, t::booster};
  return categories;
}

// Some ids are category and type at once: 102, 103, 125, 131 and 132 return just themselves. Wind
// force (121) is not listed under 117, in line with the factory, which has no case for it.
std::vector<int> get_particle_module_types(int category_id) {
  switch (category_id) {
    case 96: return {100, 101};
    case 102: return {102};
    case 103: return {103};
    case 104: return {105, 106, 107};
    case 108: return {109, 110, 111, 112, 113, 114, 115};
    case 117: return {118, 120, 122, 123, 119, 124};
    case 125: return {125};
    case 126: return {127, 128};
    case 129: return {130};
    case 131: return {131};
    case 132: return {132};
    default: return {};
  }
}

// The walk yields 26 entries, starting with 100 and 101 under source and ending with 132. They
// carry display names, not the stored type strings.
std::vector<graph::module_catalogue_entry> get_particle_module_catalogue() {
  std::vector<graph::module_catalogue_entry> entries;
  for (const int category : get_particle_module_categories())
    for (const int type : get_particle_module_types(category))
      entries.push_back({type, get_particle_module_type_name(type), {}});
  return entries;
}

}  // namespace oxel::physics::particle
