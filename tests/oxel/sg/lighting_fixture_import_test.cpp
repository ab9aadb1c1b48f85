// The import of a lighting desk's show export: the records read from the
// file, the scene tree with its placed moving lights, their DMX fixtures and
// patches, the selection and the undo step.
#include "oxel/sg/lighting_fixture_import.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "oxel/io/artnet.h"
#include "oxel/log_level.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using vec3 = math::vector<3, double>;

// Written as the desk writes it: attributes, self-closed placements, a
// sub-fixture without a patch and one whose desk number sits on a child.
const char* const show_text = R"(<?xml version="1.0" encoding="utf-8"?>
<MA xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" major_vers="3" minor_vers="4">
	<Info datetime="2026-03-01T20:00:00" showfile="tour" />
	<Layer index="0" name="Truss">
		<Fixture index="0" name="Spot" fixture_id="101">
			<FixtureType name="Moving Head">
				<No>4</No>
			</FixtureType>
			<SubFixture index="1" react_to_grandmaster="true" color="ffffff">
				<Patch>
					<Address>1</Address>
					<Address>512</Address>
					<Address>513</Address>
					<Address>none</Address>
					<Address>0</Address>
				</Patch>
				<AbsolutePosition>
					<Location x="1" y="2" z="3" />
					<Rotation x="90" y="10" z="20" />
					<Scaling x="1" y="2" z="1" />
				</AbsolutePosition>
			</SubFixture>
			<SubFixture index="2">
				<AbsolutePosition>
					<Location x="5" y="5" z="5" />
				</AbsolutePosition>
			</SubFixture>
		</Fixture>
		<Fixture index="1" name="Wash">
			<FixtureType name="No Such Type" />
			<Extra fixture_id="7" />
			<SubFixture index="1">
				<Patch>
					<Address>10</Address>
				</Patch>
			</SubFixture>
		</Fixture>
	</Layer>
</MA>
)";

// The reader gets the text as a stream, so neither the scene nor the DMX manager takes part.
// Values are expected as the desk wrote them, since converting axes and addresses is left to the
// import.
TEST(fixture_show_file, reads_layers_fixtures_and_heads_whether_values_are_attributes_or_children) {
  std::istringstream in(show_text);
  const fixture_show_file show = read_fixture_show(in);
  EXPECT_EQ(show.name, "tour");
  ASSERT_EQ(show.layers.size(), 1u);
  EXPECT_EQ(show.layers[0].name, "Truss");
  ASSERT_EQ(show.layers[0].fixtures.size(), 2u);
  const fixture_record& spot = show.layers[0].fixtures[0];
  EXPECT_EQ(spot.name, "Spot");
  EXPECT_EQ(spot.fixture_id, 101);
  EXPECT_EQ(spot.type_name, "Moving Head");
  ASSERT_EQ(spot.subfixtures.size(), 2u);
  EXPECT_EQ(spot.subfixtures[0].index, 1);
  // Of the five Address elements the word is dropped here, but 0 passes as a number. It is the
  // import that skips 0, with a warning.
  EXPECT_EQ(spot.subfixtures[0].addresses, (std::vector<int>{1, 512, 513, 0})) << "a word is no address";
  // Still in the desk's axis order; the import turns this (1, 2, 3) into (1, 3, -2).
  EXPECT_EQ(spot.subfixtures[0].location, (std::array<double, 3>{1.0, 2.0, 3.0}));
  EXPECT_EQ(spot.subfixtures[0].rotation, (std::array<double, 3>{90.0, 10.0, 20.0}));
  EXPECT_EQ(spot.subfixtures[0].scaling, (std::array<double, 3>{1.0, 2.0, 1.0}));
  // Without a patch nothing more is read, the placement included.
  EXPECT_TRUE(spot.subfixtures[1].addresses.empty());
  EXPECT_EQ(spot.subfixtures[1].location, (std::array<double, 3>{0.0, 0.0, 0.0}));
  const fixture_record& wash = show.layers[0].fixtures[1];
  EXPECT_EQ(wash.fixture_id, 7) << "taken from the first descendant that has it";
  EXPECT_EQ(wash.subfixtures[0].scaling, (std::array<double, 3>{1.0, 1.0, 1.0})) << "no placement: the defaults";
  // An empty text, a lone bracket, text without elements and elements never closed. Only the
  // absence of an exception is required; what the returned show holds is left open.
  for (const char* bad : {"", "<", "no root at all", "<MA>\n<Layer>\n"}) {
    std::istringstream text(bad);
    EXPECT_NO_THROW(read_fixture_show(text)) << bad;
  }
  EXPECT_TRUE(read_fixture_show_file("show.txt").layers.empty()) << "a path without .xml is not read";
}

// The undo manager and the DMX fixtures sit in singletons that outlive a test, so they are cleared
// on both sides of it. The scene is a member and so starts new for each test.
class lighting_fixture_import : public ::testing::Test {
 protected:
  void SetUp() override {
    undo().clear();
    dmx().clear();
    // The template the desk's "Moving Head" finds: its type name holds both
    // the template's imported name and mode.
    auto head = std::make_unique<io::dmx::fixture_template>(0, "Head");
    // "Moving Head" contains both "Moving" and "Head", so the Spot's type matches; "No Such Type"
    // contains neither, which leaves the Wash without a DMX fixture.
    head->ft_name = "Moving";
    head->ft_mode = "Head";
    dmx().templates.push_back(std::move(head));
    path = testing::TempDir() + "desk_show.xml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before an import opens it.
    std::ofstream(path) << show_text;
  }
  // The undo steps are dropped while the scene they were recorded on still exists, because members
  // are destroyed after TearDown.
  void TearDown() override {
    undo().clear();
    dmx().clear();
    std::filesystem::remove(path);
  }
  static undo_manager& undo() { return *singleton<undo_manager>::get_instance(); }
  static io::dmx::artnet_fixture_manager& dmx() { return singleton<io::artnet>::get_instance()->get_fixture_manager(); }
  // The first primitive with the label decides: the result is null when no label matches and also
  // when that primitive is no projector.
  projector* light(const std::string& label) {
    for (primitive* p : scene.get_primitive_list())
      if (p->get_label() == label) return dynamic_cast<projector*>(p);
    return nullptr;
  }
  std::string path;
  scene_graph scene;
};

// The older primitive starts out selected, so the test sees that the import replaces the selection
// and that undo leaves that primitive in place.
TEST_F(lighting_fixture_import, builds_the_placed_and_patched_tree_as_one_undo_step) {
  primitive* before = scene.add_primitive("Null", nullptr);
  before->set_label("Before");
  before->sel = true;
  test::log_capture log;
  scene.sg_ui_.import_lighting_fixtures(path);
  EXPECT_EQ(scene.get_primitive_labels(),
            (std::vector<std::string>{"Before", "tour", "Truss", "Spot", "Spot 1", "Spot 2", "Wash", "Wash 1"}));
  EXPECT_FALSE(before->sel);
  // One show node, one layer, two fixtures and three heads make 7; "Before" would be the eighth.
  EXPECT_EQ(scene.get_selected_primitives().size(), 7u) << "exactly the new tree is selected";
  projector* one = light("Spot 1");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->type(), moving_light_type);
  EXPECT_EQ(one->get_parent()->get_label(), "Spot");
  // The desk's Location (1, 2, 3) keeps x, takes its z as the new y and its negated y as the new
  // z, giving (1, 3, -2).
  const vec3 at = one->get_translation();
  EXPECT_NEAR(at.x(), 1.0, 1e-12);
  EXPECT_NEAR(at.y(), 3.0, 1e-12);
  EXPECT_NEAR(at.z(), -2.0, 1e-12);
  // 89.9 degrees come off the desk's x angle, so 90 becomes 0.1, while y and z pass unchanged.
  const vec3 turned = one->get_rotation();
  EXPECT_NEAR(turned.x(), 0.1, 1e-9);
  EXPECT_NEAR(turned.y(), 10.0, 1e-9);
  EXPECT_NEAR(turned.z(), 20.0, 1e-9);
  // Unlike the location, the scaling keeps its axis order: the factor 2 stays on y.
  EXPECT_EQ(one->get_scale(), (vec3{1.0, 2.0, 1.0}));
  EXPECT_EQ(one->texture_projection_mix, 0.0);
  EXPECT_FALSE(one->enable_shadow_map);
  // Unpatched: at the origin, turned -89.9 about x.
  projector* two = light("Spot 2");
  ASSERT_NE(two, nullptr);
  // The file does give this head a Location of (5, 5, 5), but the reader stops at the absent
  // patch. The default zeros go through the same conversion, so the x angle is 0 - 89.9.
  EXPECT_EQ(two->get_translation(), (vec3{0.0, 0.0, 0.0}));
  EXPECT_NEAR(two->get_rotation().x(), -89.9, 1e-9);
  EXPECT_EQ(two->get_scale(), (vec3{1.0, 1.0, 1.0}));
  // The DMX fixture of "Spot 1": patches 1/512/513 as universe and 0-based
  // address; the address 0 is skipped with a warning.
  const std::int32_t id = one->get_current_projector_key()->fix_id;
  const std::shared_ptr<io::dmx::artnet_fixture> fixture = singleton<io::artnet>::get_instance()->get_fixture_clone(id);
  ASSERT_NE(fixture, nullptr);
  EXPECT_EQ(fixture->name, "Spot 1");
  EXPECT_EQ(fixture->fix_id, 101);
  using address = io::dmx::dmx_address;
  // With 512 addresses to a universe, n becomes universe (n - 1) / 512 and address (n - 1) % 512:
  // 512 gives {0, 511} and 513 gives {1, 0}. The keys number the patches from 1.
  EXPECT_EQ(fixture->dmx_addresses, (std::map<int, address>{{1, {0, 0}}, {2, {0, 511}}, {3, {1, 0}}}));
  EXPECT_EQ(log.count(WARNING, "Spot 1"), 1);
  // An unknown type: the light is placed, its key links no fixture.
  EXPECT_EQ(light("Wash 1")->get_current_projector_key()->fix_id, -1);
  // Both heads of the Spot get a DMX fixture, the unpatched one included; the Wash head gets none.
  EXPECT_EQ(singleton<io::artnet>::get_instance()->get_fixture_count(), 2u);
  ASSERT_NE(dmx().get_current_preset(), nullptr);
  EXPECT_EQ(dmx().get_current_preset()->fixtures.size(), 2u) << "kept in the node's current preset";
  // One undo: the scene as it was; the DMX fixtures stay.
  ASSERT_EQ(undo().get_undo_count(), 1u);
  undo().undo();
  EXPECT_EQ(scene.get_primitive_labels(), (std::vector<std::string>{"Before"}));
  EXPECT_EQ(singleton<io::artnet>::get_instance()->get_fixture_count(), 2u);
}

// A file that cannot be read gives a show without name or layers, and the import carries on with
// it: one null primitive with an empty label, selected like any imported tree.
TEST_F(lighting_fixture_import, a_file_that_is_not_there_still_adds_an_empty_show_node) {
  scene.sg_ui_.import_lighting_fixtures(testing::TempDir() + "missing.xml");
  const std::vector<primitive*> selected = scene.get_selected_primitives();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0]->type(), null_primitive_type);
  EXPECT_EQ(selected[0]->get_label(), "");
}

}  // namespace
}  // namespace oxel::sg
