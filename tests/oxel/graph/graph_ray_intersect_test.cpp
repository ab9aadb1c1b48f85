// The ray module against squares of the scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_numeric_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/singleton.h"
#include "tests/support/graph_module_types.h"

namespace oxel::graph {
namespace {

using vec3 = sg::vector3;

std::shared_ptr<graph_data> numbers(const std::vector<float>& values) {
  auto vector = std::make_shared<graph_array_data>();
  vector->data_type = graph_data_type::numeric;
  for (float v : values) vector->elements.push_back(std::make_shared<graph_numeric_data>(v));
  return vector;
}

// Two squares of 2 x 2 facing the z axis: `front` round the origin and its
// child `back` at x = 3, z = -2.
class ray_intersect : public ::testing::Test {
 protected:
  void SetUp() override {
    auto square = std::make_shared<sg::mesh_model>();
    for (const vec3& p : {vec3{-1, -1, 0}, vec3{1, -1, 0}, vec3{1, 1, 0}, vec3{-1, 1, 0}}) square->add_vertex(p);
    square->add_quad(0, 1, 2, 3);
    square->compute_bounding_box();
    singleton<sg::model_library>::get_instance()->name_model(*square, "ray_square.obj");
    singleton<sg::model_library>::get_instance()->add_model(square);
    front = std::make_shared<sg::object>("ray_square.obj");
    back = std::make_shared<sg::object>("ray_square.obj");
    back->set_translation({3.0, 0.0, -2.0}, false);
    front->add_child(back);
  }
  void TearDown() override { singleton<sg::model_library>::get_instance()->remove_model("ray_square.obj"); }

  // Distance and position after one step from (x, 0.5, 5) towards `look_at`.
  std::pair<std::vector<float>, std::vector<float>> shoot(const std::vector<sg::primitive*>& geometry,
                                                          const std::vector<float>& look_at, float x = 0.0f) {
    m.find_slot(0)->value = numbers({x, 0.5f, 5.0f});
    m.find_slot(1)->value = numbers(look_at);
    auto list = std::make_shared<graph_array_data>();
    list->data_type = graph_data_type::primitive;
    for (sg::primitive* p : geometry) list->elements.push_back(std::make_shared<graph_primitive_data>(p));
    m.find_slot(2)->value = geometry.size() == 1 ? list->elements.front() : list;
    m.process(0);
    return {get_slot_numbers(m.find_slot(4)), get_slot_numbers(m.find_slot(3))};
  }

  graph g{"g", 0};
  graph_module& m = *graph_manager::create_graph_module(g, 47, "");
  std::shared_ptr<sg::object> front, back;
};

TEST_F(ray_intersect, the_nearest_hit_wins_and_one_primitive_brings_its_descendants) {
  const auto [distance, position] = shoot({front.get()}, {0.0f, 0.5f, 0.0f});
  EXPECT_EQ(distance, (std::vector<float>{5.0f}));
  EXPECT_EQ(position, (std::vector<float>{0.0f, 0.5f, 0.0f}));
  const auto [behind, at] = shoot({front.get()}, {3.0f, 0.5f, 0.0f}, 3.0f);
  EXPECT_EQ(behind, (std::vector<float>{7.0f})) << "the child, through its parent";
  EXPECT_EQ(at, (std::vector<float>{3.0f, 0.5f, -2.0f}));
  EXPECT_EQ(shoot({back.get(), front.get()}, {0.0f, 0.5f, 0.0f}).first, (std::vector<float>{5.0f}))
      << "the nearer of two given";
  EXPECT_EQ(shoot({back.get(), back.get()}, {0.0f, 0.5f, 0.0f}).first, (std::vector<float>{0.0f}))
      << "two primitives bring no descendants, and the child lies aside";
}

TEST_F(ray_intersect, a_miss_gives_distance_zero_and_keeps_the_position) {
  shoot({front.get()}, {0.0f, 0.5f, 0.0f});
  const auto kept = m.find_slot(3)->value;
  EXPECT_EQ(shoot({front.get()}, {0.0f, 0.5f, 10.0f}).first,  // looking away
            (std::vector<float>{0.0f}));
  EXPECT_EQ(m.find_slot(3)->value, kept);
  // Along the squares' plane direction: parallel to them.
  EXPECT_EQ(shoot({front.get(), back.get()}, {5.0f, 0.5f, 5.0f}).first, (std::vector<float>{0.0f}));
}

}  // namespace
}  // namespace oxel::graph
