// The parts of the simulation effects that their owners read or free: the
// cloth's place and lighting, the lightning bolt tree and the fluid solver's
// operation classes.
#include <gtest/gtest.h>

#include <memory>

#include "oxel/physics/cloth.h"
#include "oxel/physics/gpu_fluid_operations.h"
#include "oxel/physics/lightning_node.h"

namespace {

using oxel::physics::cloth;
using vector3 = cloth::vector3;

TEST(cloth_settings, the_getters_copy_the_place_and_the_default_lighting) {
  cloth fabric(vector3{1.0, -2.0, 0.5}, 1.0, 1.0, 3, 2, -1);
  struct getter_case {
    const char* name;
    vector3 value;
    vector3 expected;
  };
  const getter_case cases[] = {
      {"position", fabric.get_position(), {1.0, -2.0, 0.5}},
      {"light position", fabric.get_light_position(), {0.5, 0.5, -0.5}},
      {"ambient", fabric.get_light_ambient(), {0.2, 0.2, 0.2}},
      {"diffuse", fabric.get_light_diffuse(), {0.8, 0.8, 0.8}},
      {"specular", fabric.get_light_specular(), {0.0, 0.0, 0.0}},
  };
  for (const getter_case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(cloth(vector3(), 1.0, 1.0, 1, 1, -1).get_position(), vector3());
}

TEST(lightning_node, a_bolt_is_freed_from_its_root_and_a_lone_node_frees_only_itself) {
  auto lone = std::make_unique<lightning_node>(vector3{1.0, 2.0, 3.0});
  EXPECT_EQ(lone->first, nullptr);
  lone.reset();
  // A long chain along the first children with a branch at every tenth node;
  // the leak check at exit shows every node was freed exactly once.
  auto root = std::make_unique<lightning_node>();
  lightning_node* tip = root.get();
  int nodes = 1;
  for (int i = 0; i < 500; ++i) {
    tip->first = std::make_unique<lightning_node>(vector3{0.0, static_cast<double>(i), 0.0});
    ++nodes;
    if (i % 10 == 0) {
      tip->second = std::make_unique<lightning_node>();
      ++nodes;
    }
    tip = tip->first.get();
  }
  EXPECT_EQ(nodes, 551);
  EXPECT_EQ(tip->point, (vector3{0.0, 499.0, 0.0}));
  root.reset();
}

TEST(gpu_fluid_operations, the_set_holds_eleven_copies_two_quads_and_one_boundary) {
  auto set = std::make_unique<fluid_operation_set>(8);
  ASSERT_EQ(set->copy_operations.size(), 11u);
  EXPECT_EQ(set->quad_operations.size(), 2u);
  for (const auto& copy : set->copy_operations) {
    EXPECT_EQ(copy->get_unit_count(), 8);
    EXPECT_EQ(copy->profile, fluid_program::unknown_profile);
    EXPECT_EQ(copy->program, nullptr);
  }
  EXPECT_EQ(fluid_program::unknown_profile, 6145);
  set->boundary_operation.compiler_arguments = {"-DFAST", "-O3"};
  set->quad_operations[0].parameters["velocity"] = nullptr;
  set.reset();
  // Freed through any of its bases.
  std::unique_ptr<fluid_program> as_program = std::make_unique<fluid_copy_operation>(4);
  as_program.reset();
  std::unique_ptr<multi_texture_quad_compute> as_quads = std::make_unique<fluid_copy_operation>(4);
  as_quads->s0[3] = 1.0f;
  as_quads.reset();
  std::unique_ptr<copy_to_texture_output> as_output = std::make_unique<fluid_copy_operation>(2);
  as_output.reset();
}

}  // namespace
