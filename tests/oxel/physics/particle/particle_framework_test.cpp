/*
 * Checks what the particle modules have in common: the type table and factory, the values passed
 * between modules, the typed input getters, the release of device memory and the nested text form.
 * Three small test classes, one each for the branch, state and source kinds, bring out the
 * behaviour of their base classes. Data moves as shared values: a module publishes on its output
 * slots, the graph merges linked outputs into an input, and getters unwrap what they find there.
 * cluster_of and ids_of reduce clusters to their ids so that lists can be compared. The release,
 * mask and factory tests touch process-wide state such as device memory or the registered types.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernels/cuda/device_buffers.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/module_factory.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/log_manager.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/physics/particle/particle_module.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_module_types.h"
#include "oxel/sg/virtual_camera.h"
#include "platform/cuda/memory.h"
#include "tests/support/graph_test_module.h"
#include "tests/support/log_capture.h"

namespace oxel::physics::particle {
namespace {

using cuda_kernels::particle_cluster;

// A branch module of the test: its step records the clusters it was given.
class test_branch final : public particle_branch_module {
 public:
  // The id picks the row of the type table, so this class is named "Conditions" although it has a
  // name of its own in C++.
  int get_type() const override { return 131; }
  // Both outputs have the same type and name, so the slot id is what tells them apart.
  void create_slots() override {
    output_slots.push_back({first_output, particle_data_type::particle_cluster, "Particle Cluster", "", true, true});
    output_slots.push_back({second_output, particle_data_type::particle_cluster, "Particle Cluster", "", true, true});
  }
  void apply_branch(std::vector<particle_cluster>& clusters, float step, float branch_step) override {
    seen = clusters.size();
    steps = {step, branch_step};
  }
  void set_masks(std::vector<std::uint32_t> m) {
    masks_ = std::move(m);
    // The upload must read masks_, not m, whose contents are unspecified after the move. Setting
    // both together keeps the host list and the device buffer in agreement.
    cuda_kernels::upload_masks_to_device(mask_buffer_, masks_);
  }
  std::size_t seen = 0;
  std::vector<float> steps;
};

// Adds nothing but an id, so whatever the tests see comes from the state kind itself.
class test_state final : public particle_state_module {
 public:
  int get_type() const override { return 132; }
};

class test_source final : public particle_source_module {
 public:
  int get_type() const override { return 100; }
  // The slot ids equal their positions, which lets the tests set input_slots[2].value for the
  // camera with id 2. None of the slots exists until rebuild_slots is called.
  void create_slots() override {
    input_slots.push_back({0, particle_data_type::booster_data, "Booster Data", "", false, true});
    input_slots.push_back({1, graph::graph_data_type::numeric, "Numeric", "", true, true});
    input_slots.push_back({2, graph::graph_data_type::virtual_camera, "Virtual Camera", "", false, true});
  }
};

std::vector<std::string> names_of(const std::vector<graph::module_catalogue_entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.text);
  return out;
}

TEST(particle_module_types, ids_names_strings_and_the_factory_agree_with_the_table) {
  struct row {
    int id;
    const char* name;
    const char* type_string;
  };
  // Name and type string differ just for 100 and 101. 94 and 133 lie directly outside the table's
  // range, while 116 is a hole inside it; all three must give "Invalid Node".
  const std::vector<row> rows = {{95, "Generic", "Generic"},           {99, "Branch", "Branch"},
                                 {100, "CUDA Texture", "Texture"},     {101, "CUDA Primitive", "Primitive"},
                                 {102, "Particle Class", "Particle Class"}, {116, "Invalid Node", "Invalid Node"},
                                 {121, "Wind Force", "Wind Force"},    {132, "Booster", "Booster"},
                                 {133, "Invalid Node", "Invalid Node"}, {94, "Invalid Node", "Invalid Node"}};
  for (const row& r : rows) {
    EXPECT_EQ(get_particle_module_type_name(r.id), r.name) << r.id;
    EXPECT_EQ(get_particle_module_type_string(r.id), r.type_string) << r.id;
  }
  // Having a name is not enough to be created: the kinds 95 to 99 and the wind force 121 are named
  // in the table, yet the factory returns null for them.
  for (const int kind_or_none : {95, 96, 97, 98, 99, 104, 108, 116, 117, 121, 126, 129, 133, 1094})
    EXPECT_EQ(create_particle_module(kind_or_none), nullptr) << kind_or_none;
}

TEST(particle_module_types, each_entry_makes_its_class_and_three_locators_start_where_the_factory_puts_them) {
  // The loop follows the catalogue, so a type added there without a matching class in the factory
  // fails here.
  for (const graph::module_catalogue_entry& e : get_particle_module_catalogue()) {
    const std::unique_ptr<graph::graph_module> m = create_particle_module(e.type_id);
    ASSERT_NE(m, nullptr) << e.text;
    EXPECT_EQ(m->get_type(), e.type_id) << e.text;
    EXPECT_TRUE(m->is_type(95)) << e.text;
  }
  const auto same = [](cuda_kernels::float3 a, cuda_kernels::float3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  };
  const auto point = create_particle_module(particle_module_type::point_locator);
  // A cast to a reference throws std::bad_cast when the class is wrong, so no null check on the
  // result is needed.
  EXPECT_TRUE(same(dynamic_cast<particle_point_locator&>(*point).p, {0.5f, 0.5f, 0.0f}));
  const auto segment = create_particle_module(particle_module_type::segment_locator);
  EXPECT_TRUE(same(dynamic_cast<particle_segment_locator&>(*segment).p1, {0.0f, 0.5f, 0.0f}));
  EXPECT_TRUE(same(dynamic_cast<particle_segment_locator&>(*segment).p2, {1.0f, 0.5f, 0.0f}));
  const auto sphere = create_particle_module(particle_module_type::sphere_locator);
  EXPECT_TRUE(same(dynamic_cast<particle_sphere_locator&>(*sphere).center, {0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(dynamic_cast<particle_sphere_locator&>(*sphere).radius, 1.0f);
}

TEST(particle_module_types, the_catalogue_lists_the_26_concrete_types_in_category_order) {
  const std::vector<std::string> expected = {
      "CUDA Texture",       "CUDA Primitive",  "Particle Class",   "Emitter",         "Point Locator",
      "Segment Locator",    "Plane Locator",   "Texture Locator",  "Primitive Locator", "Sphere Locator",
      "Mouse Locator",      "Gravity Force",   "Radial Force",     "Friction Force",  "Chaos Force",
      "Flow Field Force",   "Vortex Force",    "Plane Collision",  "Primitive Collision", "Continuous Spawner",
      "Colorizer",          "Point Renderer",  "Trail Renderer",   "Sprite Renderer", "Conditions",
      "Booster"};
  const auto catalogue = get_particle_module_catalogue();
  EXPECT_EQ(names_of(catalogue), expected);
  // Catalogue order is not id order: 118 stands at position 11 and 119 at position 15, with the
  // radial, friction and chaos forces in between.
  EXPECT_EQ(catalogue[11].type_id, 118);
  EXPECT_EQ(catalogue[15].type_id, 119) << "the flow field comes after the chaos force";
  EXPECT_TRUE(get_particle_module_types(116).empty());
  EXPECT_TRUE(get_particle_module_types(100).empty()) << "a concrete type is no category";
}

TEST(particle_module_types, registration_installs_factory_texts_and_the_pickers_particle_entries) {
  // The graph functions below know the particle types through this registration, so it has to run
  // before them.
  register_particle_modules();
  EXPECT_EQ(graph::get_module_type_display_name(121), "Wind Force");
  EXPECT_EQ(graph::get_module_type_string(100), "Texture");
  const graph::module_catalogue catalogue = graph::get_module_catalogue();
  // A fatal check, because at() below throws if the category is absent.
  ASSERT_EQ(catalogue.count("Particle"), 1u);
  EXPECT_EQ(names_of(catalogue.at("Particle")), names_of(get_particle_module_catalogue()));
  EXPECT_EQ(graph::create_module_object(98, ""), nullptr) << "a kind has no class";
}

TEST(particle_module, kinds_answer_their_own_ids_and_the_generic_kind_but_never_zero) {
  test_branch branch;
  test_state state;
  test_source source;
  struct row {
    const particle_module* m;
    int type;
    bool answer;
  };
  // A branch answers along its whole chain: its own id, 99, 98 and 95. A state or source goes from
  // its own kind, 97 or 96, straight to 95. Zero is refused by all three, unlike the particle data
  // values, which do answer it.
  const std::vector<row> rows = {{&branch, 131, true}, {&branch, 99, true},  {&branch, 98, true},
                                 {&branch, 95, true},  {&branch, 0, false},  {&branch, 132, false},
                                 {&branch, 97, false}, {&state, 132, true},  {&state, 97, true},
                                 {&state, 95, true},   {&state, 98, false},  {&state, 0, false},
                                 {&source, 96, true},  {&source, 100, true}, {&source, 0, false}};
  for (const row& r : rows) EXPECT_EQ(r.m->is_type(r.type), r.answer) << r.m->get_type() << " asked " << r.type;
  EXPECT_EQ(branch.get_type_name(), "Conditions");
  EXPECT_EQ(source.get_type_name(), "Texture");
  // A module constructed directly has no name; the type name comes from the table and does not
  // fill it in.
  EXPECT_TRUE(branch.get_module_name().empty());
}

// The id marks the owner, and the capacity lets a test tell apart two clusters of the same owner.
// No device array is allocated, so these clusters need no release.
particle_cluster cluster_of(std::uint32_t id, std::int32_t capacity = 8) {
  particle_cluster c;
  c.id = id;
  c.capacity = capacity;
  return c;
}

// A null pointer or a value of another kind fails the cast and gives an empty list, so a missing
// result shows up as a failed comparison rather than a crash.
std::vector<std::uint32_t> ids_of(const std::shared_ptr<graph::graph_data>& value) {
  std::vector<std::uint32_t> out;
  if (const auto* list = dynamic_cast<const particle_cluster_graph_data*>(value.get()))
    for (const particle_cluster& c : list->clusters) out.push_back(c.id);
  return out;
}

TEST(particle_data, values_answer_their_id_and_zero_and_are_named) {
  const particle_class_graph_data rules;
  const particle_booster_graph_data booster;
  EXPECT_TRUE(rules.is_type(1));
  EXPECT_TRUE(rules.is_type(0));
  EXPECT_FALSE(rules.is_type(2));
  EXPECT_TRUE(booster.is_type(3));
  // The position in the list is the id. 0 and 6 are the neighbours of the valid range 1 to 5.
  const std::vector<std::string> names = {"Invalid",      "Particle Class", "Particle Cluster", "Booster Data",
                                          "CUDA Texture", "CUDA Primitive", "Invalid"};
  for (std::size_t id = 0; id < names.size(); ++id)
    EXPECT_EQ(get_particle_data_type_name(static_cast<std::int64_t>(id)), names[id]) << id;
  std::string text;
  rules.to_string(text);
  EXPECT_TRUE(text.empty()) << "particle values are not saved";
}

TEST(particle_data, cluster_lists_join_first_linked_first_skipping_held_owners_without_changing_either) {
  auto held = std::make_shared<particle_cluster_graph_data>(std::vector{cluster_of(4), cluster_of(7)});
  // Owner 7 is in both lists but with capacity 99 here. Joining {4, 7} with {7, 2} gives {4, 7,
  // 2}, and the 7 keeps the held capacity of 8.
  auto incoming = std::make_shared<particle_cluster_graph_data>(std::vector{cluster_of(7, 99), cluster_of(2)});
  const auto joined = held->merge(incoming);
  EXPECT_EQ(ids_of(joined), (std::vector<std::uint32_t>{4, 7, 2}));
  EXPECT_EQ(static_cast<const particle_cluster_graph_data&>(*joined).clusters[1].capacity, 8)
      << "the held cluster of an owner stays";
  // Values are shared by pointer, so a merge done in place would also change what the producer
  // shows on its output slot.
  EXPECT_EQ(ids_of(held), (std::vector<std::uint32_t>{4, 7})) << "a published list is never changed";
  EXPECT_EQ(ids_of(incoming), (std::vector<std::uint32_t>{7, 2}));
  const auto other = std::make_shared<graph::graph_numeric_data>(1.0f);
  // With nothing to add, the held pointer itself comes back, not a copy of the list.
  EXPECT_EQ(held->merge(other), held) << "another kind of value is dropped";
}

// Two producers of cluster lists feeding one multi-link input of a graph.
TEST(particle_data, a_graph_input_fed_by_two_cluster_outputs_holds_each_owner_once_first_link_first) {
  graph::graph g{"particles", 1};
  const auto producer = [&](std::vector<particle_cluster> clusters) {
    test::graph_test_module* m = test::add_test_module(g, 30);  // "+", a catalogue type
    m->set_slots({}, {{1, particle_data_type::particle_cluster, "Particle Cluster", "", true, true}});
    // The list is captured by copy because the parameter of producer is gone by the time the graph
    // runs the step.
    m->on_process = [clusters](test::graph_test_module& self, float) {
      self.output_slots[0].value = std::make_shared<particle_cluster_graph_data>(clusters);
    };
    return m;
  };
  test::graph_test_module* first = producer({cluster_of(10), cluster_of(11)});
  test::graph_test_module* second = producer({cluster_of(11), cluster_of(12)});
  test::graph_test_module* force = test::add_test_module(g, 30);
  force->set_slots({{0, particle_data_type::particle_cluster, "Particle Cluster", "", true, true}}, {});
  // The order of the two connect calls decides the order of the joined list: 10 and 11 come from
  // the first link, then 12 from the second, whose 11 is skipped as already held.
  ASSERT_NE(g.connect(first->get_module_id(), 1, force->get_module_id(), 0), nullptr);
  ASSERT_NE(g.connect(second->get_module_id(), 1, force->get_module_id(), 0), nullptr);
  g.update(false, 0.1f);
  EXPECT_EQ(ids_of(force->input_slots[0].value), (std::vector<std::uint32_t>{10, 11, 12}));
  // The producer's own output must still hold its two clusters after the input has merged them.
  EXPECT_EQ(ids_of(first->output_slots[0].value), (std::vector<std::uint32_t>{10, 11}));
}

// Walks through the ways a getter can come up empty: no slot, a slot without a value, a value of
// another class, and a value holding a null pointer.
TEST(particle_module, payload_getters_give_null_for_a_missing_slot_value_or_type) {
  test_source m;
  EXPECT_EQ(m.get_input_booster_data(), nullptr) << "no slots yet";
  m.rebuild_slots();
  EXPECT_EQ(m.get_input_booster_data(), nullptr) << "no value";
  m.input_slots[0].value = std::make_shared<particle_texture_graph_data>();
  EXPECT_EQ(m.get_input_booster_data(), nullptr) << "another type";
  const cuda_kernels::particle_booster_data booster;
  // The getter returns the very address given here, so the value refers to the booster and does
  // not copy it; the booster must outlive the value.
  m.input_slots[0].value = std::make_shared<particle_booster_graph_data>(&booster);
  EXPECT_EQ(m.get_input_booster_data(), &booster);
  EXPECT_EQ(m.get_input_texture_data(), nullptr);

  const cuda_kernels::cuda_primitive primitive;
  const cuda_kernels::particle_texture_data texture;
  // The primitive is put on the slot declared for booster data and is still found: the getter goes
  // by the class of the value, not by the declared type of the slot.
  m.input_slots[0].value = std::make_shared<particle_primitive_graph_data>(&primitive, &texture);
  EXPECT_EQ(m.get_input_primitive(), &primitive);
  EXPECT_EQ(m.get_input_primitive_texture_data(), &texture);
  EXPECT_EQ(m.get_input_virtual_camera(), nullptr);
  m.input_slots[2].value = std::make_shared<graph::graph_virtual_camera_data>(nullptr);
  EXPECT_EQ(m.get_input_virtual_camera(), nullptr);
  sg::virtual_camera camera("lens");
  m.input_slots[2].value = std::make_shared<graph::graph_virtual_camera_data>(&camera);
  EXPECT_EQ(m.get_input_virtual_camera(), &camera);
  m.input_slots[2].value = std::make_shared<graph::graph_numeric_data>(1.0f);
  EXPECT_EQ(m.get_input_virtual_camera(), nullptr) << "a number on the camera's slot";
}

TEST(particle_module, the_time_input_gives_the_last_of_its_numbers) {
  test_source m;
  m.rebuild_slots();
  // A preset that no input could produce by accident: on false the argument is untouched, so a
  // caller can keep a default in it.
  float t = -1.0f;
  EXPECT_FALSE(m.read_time_input(t));
  EXPECT_EQ(t, -1.0f) << "left alone without a number";
  // Several linked numbers arrive as an array. Of 0.5, 2 and 7.25 the last one is taken, not the
  // sum or the first.
  auto list = std::make_shared<graph::graph_array_data>();
  list->data_type = graph::graph_data_type::numeric;
  for (const float v : {0.5f, 2.0f, 7.25f}) list->elements.push_back(std::make_shared<graph::graph_numeric_data>(v));
  m.input_slots[1].value = list;
  EXPECT_TRUE(m.read_time_input(t));
  EXPECT_EQ(t, 7.25f);
}

TEST(particle_module, releasing_a_cluster_frees_every_array_and_gives_the_memory_back) {
  std::uint64_t free_before = 0;
  std::uint64_t total = 0;
  // Taken before the first allocation, as both later readings are compared with it. Nothing else
  // may allocate on the device until the end of the test.
  ASSERT_EQ(platform::cuda::mem_get_info(free_before, total), platform::cuda::result::success);
  particle_cluster c = cluster_of(3, 16);
  c.life = static_cast<float*>(cuda_kernels::allocate_device_bytes(16 * sizeof(float)));
  // 44 is the size in bytes of one float3_interpolator. Together the three arrays take 16 x (4 +
  // 44 + 1) = 784 bytes. The cluster's other arrays stay unallocated, and the release has to cope
  // with that.
  c.color = static_cast<cuda_kernels::float3_interpolator*>(cuda_kernels::allocate_device_bytes(16 * 44));
  c.sprite_index = static_cast<std::uint8_t*>(cuda_kernels::allocate_device_bytes(16));
  ASSERT_NE(c.color, nullptr);
  std::uint64_t free_during = 0;
  platform::cuda::mem_get_info(free_during, total);
  EXPECT_EQ(free_before - free_during, 16u * (4 + 44 + 1));
  release_particle_cluster(c);
  // A released cluster goes back to an id of all ones, the unsigned form of -1, with capacity 0
  // and null arrays, so no pointer to freed memory remains in it.
  EXPECT_EQ(c.id, static_cast<std::uint32_t>(-1));
  EXPECT_EQ(c.capacity, 0);
  EXPECT_EQ(c.life, nullptr);
  EXPECT_EQ(c.color, nullptr);
  EXPECT_EQ(c.sprite_index, nullptr);
  std::uint64_t free_after = 0;
  platform::cuda::mem_get_info(free_after, total);
  EXPECT_EQ(free_after, free_before);
}

TEST(particle_module, a_branch_module_steps_then_publishes_a_copy_on_both_outputs_and_releases_its_masks) {
  test_branch branch;
  // The outputs must exist before apply, which publishes on them.
  branch.rebuild_slots();
  std::vector<particle_cluster> clusters{cluster_of(5), cluster_of(6)};
  branch.apply(clusters, 3.0f, 0.25f);
  EXPECT_EQ(branch.seen, 2u);
  // The 3.0 given to apply does not reach the branch step; 0.25 arrives as both step and
  // branch_step.
  EXPECT_EQ(branch.steps, (std::vector<float>{0.25f, 0.25f}));
  const auto first = branch.find_slot(particle_branch_module::first_output)->value;
  const auto second = branch.find_slot(particle_branch_module::second_output)->value;
  EXPECT_EQ(ids_of(first), (std::vector<std::uint32_t>{5, 6}));
  EXPECT_EQ(ids_of(second), (std::vector<std::uint32_t>{5, 6}));
  EXPECT_NE(first, second) << "each output gets a value of its own";

  branch.set_masks({1, 3});
  ASSERT_NE(branch.get_mask_buffer(), nullptr);
  // The buffer is read through its pointer directly, which needs device memory that the host can
  // read.
  EXPECT_EQ(branch.get_mask_buffer()[1], 3u);
  // Gives up both the device buffer and the host list of masks. The published clusters belong to
  // the slots and survive it.
  branch.release();
  EXPECT_EQ(branch.get_mask_buffer(), nullptr);
  EXPECT_TRUE(branch.get_masks().empty());
  EXPECT_NE(branch.find_slot(particle_branch_module::first_output)->value, nullptr) << "slot values stay";
}

std::string text_of(const graph::graph_module& m) {
  std::ostringstream out;
  m.write(out);
  return out.str();
}

// Writes the innermost part alone, by a call that bypasses the overrides, so the nesting test need
// not spell out its format.
std::string base_text(const graph::graph_module& m) {
  std::ostringstream out;
  m.graph_module::write(out);
  return out.str();
}

TEST(particle_module, elements_nest_each_parent_in_base_and_read_back) {
  test_branch branch;
  branch.set_module_name("Split Two");
  branch.set_module_id(12);
  branch.set_position(30, 40);
  const std::string text = text_of(branch);
  // Each class wraps its parent's element in a base tag, from branch over processing to particle
  // module. The blank lines before the outer closing base tags are part of the format and are
  // compared too.
  EXPECT_EQ(text, "<particle_branch_module>\n<base>\n<particle_processing_module>\n<base>\n<particle_module>\n<base>\n" +
                      base_text(branch) + "\n</base>\n</particle_module>\n\n</base>\n</particle_processing_module>\n"
                                          "\n</base>\n</particle_branch_module>\n");
  test_branch back;
  // The extra tag after the element shows where reading stops: it must still be there afterwards,
  // so that elements can follow one another in a stream.
  std::istringstream in(text + "<next>");
  back.read(in);
  EXPECT_EQ(back.get_module_name(), "Split Two");
  EXPECT_EQ(back.get_module_id(), 12);
  EXPECT_EQ(back.get_position(), (std::array<int, 2>{30, 40}));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");

  test_state state;
  // rfind with position 0 can match just at the start, so this is a test for a prefix. A state
  // module holds the particle module directly, without the processing level.
  EXPECT_EQ(text_of(state).rfind("<particle_state_module>\n<base>\n<particle_module>\n", 0), 0u);
}

TEST(particle_module, an_element_not_next_in_the_stream_is_not_read_and_the_stream_is_left) {
  test_branch m;
  m.set_module_name("kept");
  std::istringstream in("<particle_state_module>\n<base>\n</base>\n</particle_state_module>\n");
  m.read(in);
  EXPECT_EQ(m.get_module_name(), "kept");
  // Reading looks at the next tag and goes back if it is another element's. tellg gives -1 on a
  // failed stream, so 0 also shows that the stream is still usable and another reader can try the
  // element.
  EXPECT_EQ(in.tellg(), 0);
  std::string first;
  in >> first;
  EXPECT_EQ(first, "<particle_state_module>");
}

TEST(particle_module, the_older_direct_tags_read_names_whole_and_empty) {
  struct row {
    std::string name_lines;
    std::string expected;
  };
  // In the empty case the closing tag follows at once and must not be taken for the name. In the
  // other the name comes after a blank line and has spaces, so reading word by word would cut it
  // to "Sparks".
  const std::vector<row> rows = {{"\n</module_name>\n", ""},
                                 {"\n\nSparks over stage left\n</module_name>\n", "Sparks over stage left"}};
  for (const row& r : rows) {
    test_state m;
    // With a name set beforehand, the empty case proves that an empty name is really assigned and
    // not just skipped.
    m.set_module_name("before");
    std::istringstream in("<particle_module>\n<module_id>\n9\n</module_id>\n<module_name>" + r.name_lines +
                          "<position>\n4 5\n</position>\n<is_selected>\n1\n</is_selected>\n</particle_module>\n");
    // The text starts at the particle_module element, so the call is qualified to go past the
    // state module's reader, which expects its own outer tag.
    m.particle_module::read(in);
    EXPECT_EQ(m.get_module_name(), r.expected);
    EXPECT_EQ(m.get_module_id(), 9);
    EXPECT_EQ(m.get_position(), (std::array<int, 2>{4, 5}));
    EXPECT_TRUE(m.is_selected);
  }
}

TEST(particle_module, a_wrong_close_tag_is_a_warning_naming_the_element_and_reading_goes_on) {
  test::log_capture log;
  test_state m;
  // No failed assertion: the test main fails a test on any.
  std::istringstream in(
      "<particle_state_module>\n<base>\n<particle_module>\n<module_id>\n3\n</module_name>\n"
      "<position>\n1 2\n</position>\n</particle_module>\n</base>\n</particle_state_module>\n");
  // The number 3 is read before its closing tag is checked, so the mismatch costs neither the id
  // nor the position after it.
  m.read(in);
  EXPECT_EQ(m.get_module_id(), 3);
  EXPECT_EQ(m.get_position(), (std::array<int, 2>{1, 2})) << "the tags after the wrong one are read";
  EXPECT_EQ(log.count(WARNING, "particle record <particle_module>: the saved record has \"</module_name>\" where "
                               "</module_id> belongs"),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  // The total must be one as well: the wrong tag is consumed in place of the right one, so neither
  // the tags after it nor the enclosing elements report a mismatch of their own.
  EXPECT_EQ(log.count(WARNING), 1);
}

}  // namespace
}  // namespace oxel::physics::particle
