// The module type catalogue, the factory over the registered creators and
// the particle factory, and how a graph names the modules it receives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/module_factory.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/graph_test_module.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

// Checks how a type number becomes a module: the catalogue gives its texts and decides whether it
// may be made, a creator or the particle factory makes it, and the graph gives it an id and a
// name. Tests put in creators of their own with register_as, so the rules can be tried without the
// real modules. The particle texts and the particle factory are set for the whole process, so the
// tests that install texts take them out again at their end.
constexpr const char* invalid_type_message = "graph_manager::create_graph_module : invalid module type";

// The type is captured by value because the creator runs long after this call has returned.
// Handing it to the constructor lets one test class stand in for many types.
template <typename Module>
void register_as(int type) {
  test::replace_module_creator(type, [type](const std::string& n) { return std::make_unique<Module>(type, n); });
}

// Keeps the order in which the graph lists its modules; the tests compare it with the order of
// creation.
std::vector<std::string> module_names(const graph& g) {
  std::vector<std::string> out;
  for (const graph_module* m : g.get_modules()) out.push_back(m->get_module_name());
  return out;
}

TEST(module_type_catalogue, names_stored_types_display_names_and_categories) {
  struct row {
    int id;
    const char* type_string;
    const char* display_name;
  };
  // The stored string and the display name are separate texts: 86 is "Light Fx" in one and "FX" in
  // the other. Categories such as 72 and 1096 have only a display name, and numbers without an
  // entry answer "invalid" to both questions.
  for (const row& r : std::vector<row>{{20, "sin_generator", "Sin~"},
                                       {78, "Texture Source", "Texture Source"},
                                       {83, "Texture Output", "Texture Output"},
                                       {86, "Light Fx", "FX"},
                                       {1098, "blob_deserializer", "Blob De-Serializer"},
                                       {1119, "plugin", "Plugin"},
                                       {72, "invalid", "Source"},
                                       {1096, "invalid", "Serializer"},
                                       {15, "invalid", "invalid"},
                                       {71, "invalid", "invalid"},
                                       {80, "invalid", "invalid"},
                                       {0, "invalid", "invalid"},
                                       {1121, "invalid", "invalid"}}) {
    EXPECT_EQ(get_module_type_string(r.id), r.type_string) << r.id;
    EXPECT_EQ(get_module_type_display_name(r.id), r.display_name) << r.id;
  }
  EXPECT_FALSE(is_catalogue_module_type(72)) << "a category is named but not made";
}

TEST(module_type_catalogue, particle_ids_answer_the_particle_system_texts_once_installed) {
  EXPECT_EQ(get_module_type_string(100), "invalid");
  // The first function gives the stored strings and the second the display names. An empty answer
  // means the id is unknown and comes out as "invalid", as 101 shows.
  set_particle_type_texts([](int id) { return id == 100 ? "particle_emitter" : ""; },
                          [](int id) { return id == 100 ? "Emitter" : ""; });
  EXPECT_EQ(get_module_type_string(100), "particle_emitter");
  EXPECT_EQ(get_module_type_display_name(100), "Emitter");
  EXPECT_EQ(get_module_type_display_name(101), "invalid") << "an id the particle system does not know";
  EXPECT_EQ(get_module_type_string(1095), "invalid") << "past the particle range";
  // Empty functions take the particle system out again, and 100 goes back to "invalid".
  set_particle_type_texts({}, {});
  EXPECT_EQ(get_module_type_display_name(100), "invalid");
}

// The number in a name is the count of modules of that type, the new one included. The module
// named "lfo" counts too, so the one made after it is the fourth and becomes "Sin~ #4", although
// no "#3" exists.
TEST(module_factory, unnamed_modules_take_the_display_name_numbered_by_the_modules_their_type_counts) {
  register_as<test::graph_test_module>(20);
  graph g("g", 0);
  graph_module* first = graph_manager::create_graph_module(g, 20, "");
  graph_module* second = graph_manager::create_graph_module(g, 20, "");
  EXPECT_EQ(first->get_module_name(), "Sin~");
  EXPECT_EQ(first->get_module_id(), 0);
  EXPECT_EQ(second->get_module_name(), "Sin~ #2");
  EXPECT_EQ(second->get_module_id(), 1);
  EXPECT_EQ(graph_manager::create_graph_module(g, 20, "lfo")->get_module_name(), "lfo") << "a given name is kept";
  EXPECT_EQ(graph_manager::create_graph_module(g, 20, "")->get_module_name(), "Sin~ #4");

  // Types whose is_type does not accept their own id never count a twin.
  graph bare("bare", 1);
  // Each type is made twice, and the second finds no twin to count and takes the plain name again.
  // Names are therefore not unique within a graph; use the id to tell modules apart.
  for (const int type : {41, 42, 46, 47}) {
    graph_manager::create_graph_module(bare, type, "");
    graph_manager::create_graph_module(bare, type, "");
  }
  EXPECT_EQ(module_names(bare), (std::vector<std::string>{"Length", "Length", "Rescale", "Rescale",
                                                          "Segment Intersect", "Segment Intersect", "Ray Intersect",
                                                          "Ray Intersect"}));

  // Numeric sources share family ids, yet a float source counts float sources only.
  graph sources("sources", 2);
  // The two kinds are made in turn to expose a count over the shared family: that would call the
  // second module "#2" and the last one "#4".
  graph_manager::create_graph_module(sources, 74, "");
  graph_manager::create_graph_module(sources, 73, "");
  graph_manager::create_graph_module(sources, 74, "");
  graph_manager::create_graph_module(sources, 73, "");
  EXPECT_EQ(module_names(sources),
            (std::vector<std::string>{"Numeric Source (int)", "Numeric Source (float)", "Numeric Source (int) #2",
                                      "Numeric Source (float) #2"}));
}

TEST(module_factory, ids_outside_the_catalogue_make_nothing_even_with_a_creator) {
  graph g("g", 0);
  for (const int type : {0, 15, 72, 80, 1096, 1106, 94, 1095, 1120}) {
    // A creator is put in for each number on purpose, so that the refusal can only come from the
    // catalogue.
    register_as<test::graph_test_module>(type);
    test::log_capture log;
    {
      // A refusal raises an assertion as well as logging an error. The guard sits in a block of
      // its own so that it covers this one call.
      test::expect_assertions refused;
      EXPECT_EQ(graph_manager::create_graph_module(g, type, "x"), nullptr) << type;
    }
    EXPECT_EQ(log.count(ERROR, invalid_type_message), 1) << type;
  }
  EXPECT_TRUE(g.get_modules().empty());
  register_as<test::graph_test_module>(20);
  // Nine creations were refused before this one, and the first module made still gets id 0.
  EXPECT_EQ(graph_manager::create_graph_module(g, 20, "")->get_module_id(), 0) << "a refused module takes no id";
}

TEST(module_factory, particle_ids_come_from_the_particle_factory_alone) {
  // Starts without a particle factory, whatever an earlier test left. The ordinary creator
  // registered for 100 must then be passed over, not used as a substitute.
  test::replace_particle_module_factory({});
  graph g("g", 0);
  register_as<test::graph_test_module>(100);
  {
    test::expect_assertions refused;
    EXPECT_EQ(graph_manager::create_graph_module(g, 100, ""), nullptr) << "no particle system: no module";
  }
  // The factory is given only the id and builds a module without a name. The name, "Emitter" or
  // the given "smoke", must therefore be set after the module is made.
  test::replace_particle_module_factory([](int id) -> std::unique_ptr<graph_module> {
    if (id != 100) return nullptr;
    return std::make_unique<test::graph_test_module>(id, "");
  });
  set_particle_type_texts({}, [](int id) { return id == 100 ? "Emitter" : ""; });
  graph_module* made = graph_manager::create_graph_module(g, 100, "");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->get_type(), 100);
  EXPECT_EQ(made->get_module_name(), "Emitter");
  EXPECT_EQ(graph_manager::create_graph_module(g, 100, "smoke")->get_module_name(), "smoke");
  {
    test::expect_assertions refused;
    // A null from the factory is refused in the same way as a missing factory.
    EXPECT_EQ(graph_manager::create_graph_module(g, 104, ""), nullptr) << "an id the particle factory does not know";
  }
  set_particle_type_texts({}, {});
}

// A stored string is looked up with its exact case, so "texture output" finds nothing. Unlike a
// bad number, an unknown string gives null with neither an error in the log nor an assertion, and
// the graph keeps its one module.
TEST(module_factory, type_strings_select_the_type_byte_for_byte) {
  graph g("g", 0);
  graph_module* out = g.create_module_by_type_name("Texture Output", "");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->get_type(), graph_module::texture_output_type);
  EXPECT_EQ(out->get_module_name(), "Texture Output");
  EXPECT_EQ(out->get_type_name(), "Texture Output");
  test::log_capture log;
  EXPECT_EQ(g.create_module_by_type_name("texture output", ""), nullptr);
  EXPECT_EQ(g.create_module_by_type_name("no such type", ""), nullptr);
  EXPECT_EQ(log.count(ERROR), 0) << "an unknown type string is not reported";
  EXPECT_EQ(g.get_modules().size(), 1u);
}

}  // namespace
}  // namespace oxel::graph
