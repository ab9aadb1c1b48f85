// Virtual cameras, projectors, cameras and moving lights, their device
// models, and the rules of 3D objects.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "oxel/math/rotation.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
namespace {

// Radians in one degree. The transforms take degrees while math::rotation_x and rotation_y take
// radians, so expected matrices need this factor.
constexpr double degree = 3.14159265358979323846 / 180.0;

// EXPECT_NEAR does not stop the test, so one failure still reports the other components. The
// default of 1e-9 suits plain sums; callers pass a looser tolerance where angles or aimed views
// are compared.
void expect_near3(const vector3& a, const vector3& b, double tolerance = 1e-9) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

// Copies rows and columns 0 to 2 of the view's frame into the matrix type that the rotation
// functions return, so that both sides can be compared entry by entry.
math::matrix<3, 3, double> frame_rotation(const view_control& v) {
  math::matrix<3, 3, double> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = v.get_frame()(i, j);
  return r;
}

// Compares matrices rather than angles, because different Euler triples can describe the same
// rotation.
void expect_same_rotation(const math::matrix<3, 3, double>& a, const math::matrix<3, 3, double>& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a(i, j), b(i, j), 1e-9) << i << "," << j;
}

TEST(virtual_camera, a_new_camera_stands_back_and_looks_at_the_origin) {
  virtual_camera cam("Virtual Camera");
  EXPECT_EQ(cam.get_translation(), (vector3{0.0, 0.0, 2.0}));
  expect_near3(cam.get_view_control().get_position(), {0.0, 0.0, 2.0});
  // Seen from (0, 0, 2), this look-at point means the camera faces down -z with a viewing distance
  // of 2.
  expect_near3(cam.get_view_control().get_look_at_point(), {0.0, 0.0, 0.0});
  EXPECT_EQ(cam.get_view_control().get_view_fovy(), 53.0);
  EXPECT_EQ(cam.get_projector_resolution(), (std::pair<int, int>{1920, 1080}));
  EXPECT_EQ(cam.get_silhouette_opacity(), 0.1);
  EXPECT_FALSE(cam.is_mapping_surface());
}

TEST(virtual_camera, the_view_follows_translation_scale_and_rotation) {
  virtual_camera cam("Virtual Camera");
  cam.set_translation({1.0, 2.0, 3.0}, false);
  expect_near3(cam.get_view_control().get_position(), {1.0, 2.0, 3.0});

  // A z scale of 0 is raised to 0.01. The z scale is also the pyramid length and the viewing
  // distance, and with a distance of 0 the look-at point would fall on the position and give no
  // direction.
  cam.set_scale({1.0, 1.0, 0.0}, false);
  EXPECT_EQ(cam.get_scale().z(), 0.01);
  EXPECT_EQ(cam.get_view_control().pyramid_length, 0.01);
  EXPECT_NEAR(cam.get_view_control().get_distance(), 0.01, 1e-12);

  // 370 wraps to 10, but -10 stays negative, so angles are not forced into 0 to 360.
  cam.set_rotation({370.0, -10.0, 0.0}, false);
  EXPECT_EQ(cam.get_rotation(), (vector3{10.0, -10.0, 0.0}));
  // The order of the product matters: x times y differs from y times x once both angles are
  // nonzero, so this pins the order in which the camera combines its angles.
  expect_same_rotation(frame_rotation(cam.get_view_control()),
                       math::rotation_x(10.0 * degree) * math::rotation_y(-10.0 * degree));
}

TEST(virtual_camera, looking_at_a_point_sets_the_distance_as_scale) {
  virtual_camera cam("Virtual Camera");
  cam.look_at({3.0, 0.0, -2.0});  // 5 from (0, 0, 2)
  // The offset from the camera is (3, 0, -4), whose length is the root of 9 + 16, so 5. Only z
  // takes the distance; x and y keep their scale of 1.
  expect_near3(cam.get_scale(), {1.0, 1.0, 5.0});
  EXPECT_NEAR(cam.get_view_control().get_distance(), 5.0, 1e-9);
  EXPECT_NEAR(cam.get_view_control().pyramid_length, 5.0, 1e-9);
  expect_near3(cam.get_view_control().get_look_at_point(), {3.0, 0.0, -2.0});
}

TEST(virtual_camera, a_view_applied_to_the_transform_gives_its_angles) {
  const vector3 rows[] = {{20.0, -35.0, 60.0}, {-89.0, 10.0, -45.0}, {0.0, 0.0, 0.0}, {45.0, 80.0, -80.0}};
  for (const vector3& angles : rows) {
    // The camera and the view are made anew for each row, so no angle can carry over from the row
    // before.
    virtual_camera cam("Virtual Camera");
    view_control view;
    view.reset();
    view.set_position({4.0, -1.0, 0.5});
    view.set_frame_rotation_euler(angles.x(), angles.y(), angles.z());
    cam.apply_view_to_transform(view);
    // The angles go in through the view's frame and come back out of the transform, hence 1e-7
    // here against 1e-9 for the position.
    expect_near3(cam.get_rotation(), angles, 1e-7);
    expect_near3(cam.get_translation(), {4.0, -1.0, 0.5});
  }
}

TEST(device_models, find_searches_one_kind_or_every_kind_from_the_highest) {
  device_model_library lib;
  // The record that find returns when nothing matches. It is of type 4 whatever type was asked
  // for, so a caller cannot rely on getting the requested type back.
  const device_model fallback{4, "Projector", "projector.obj"};
  EXPECT_EQ(lib.find("Empty", 5), fallback);
  lib.add({5, "Empty", "camera_body.obj"});
  lib.add({4, "Shared", "p.obj"});
  lib.add({10, "Shared", "ml.obj"});
  lib.add({10, "Spot", "spot.obj"});
  EXPECT_EQ(lib.find("Empty", 5).model_file_name, "camera_body.obj");
  EXPECT_EQ(lib.find("Empty", 4), fallback);
  // With -1 the lists are searched from the highest type number down: "Shared" exists under 4 and
  // 10, and the record of type 10 wins.
  EXPECT_EQ(lib.find("Shared", -1).model_file_name, "ml.obj");
  EXPECT_EQ(lib.find("Shared", 4).model_file_name, "p.obj");
  // Names are matched with their case, so "shared" does not find "Shared".
  EXPECT_EQ(lib.find("shared", -1), fallback);
  // The name differs from the stored "Spot", yet the index is found: type and file name decide.
  // The result counts within the list of that type, where "Shared" is 0 and "Spot" is 1.
  const device_model spot{10, "Other name", "spot.obj"};
  EXPECT_EQ(lib.index_of(&spot), 1);
  // Name and file equal a stored record, but type 7 has no list, so the result is -1 rather than a
  // hit in another list.
  const device_model unknown{7, "Spot", "spot.obj"};
  EXPECT_EQ(lib.index_of(&unknown), -1);
  EXPECT_EQ(lib.index_of(nullptr), -1);
}

TEST(device_models, the_description_files_of_the_folder_fill_the_lists) {
  test::temp_folder folder;
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before set_folder reads it.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder.path() + "/" + name) << text;
  };
  write("b.bmi", "<device_model>\n<model_name> Wide Lens </model_name>\n<model_file_name>wide.obj</model_file_name>\n"
                 "<device_type>camera_device</device_type>\n</device_model>\n");
  // Tags may share a line, values may have blanks around them, and the enclosing device_model
  // element may be absent.
  write("a.bmi", "<model_name>Head</model_name><model_file_name> head.obj </model_file_name>"
                 "<device_type> moving_light_device </device_type>");
  write("c.bmi", "<model_name>Odd</model_name><device_type>toaster</device_type>");
  write("d.txt", "<model_name>Not read</model_name><device_type>camera_device</device_type>");
  // Covers Windows line ends, blank lines before a value, values on their own lines and a repeated
  // tag. The later "Tall" replaces "Tall Body".
  write("e.BMI", "<model_name>\r\n\r\n   Tall Body  \r\n</model_name>\r\n<model_file_name>\ntall.obj\n"
                 "</model_file_name>\n<device_type>\ncamera_device\n</device_type>\n<model_name>Tall</model_name>\n");
  // Only the last extension counts: this name contains .bmi but ends in .bak. If it were read, the
  // camera list would hold three records.
  write("f.bmi.bak", "<model_name>Old</model_name><device_type>camera_device</device_type>");
  write("g.bmi", "<model_file_name>nameless.obj</model_file_name>\n<device_type>projector_device</device_type>");
  device_model_library lib;
  lib.set_folder(folder.path());
  EXPECT_EQ(lib.get_device_model_count(5), 2) << "the capital extension is read, the further one is not";
  EXPECT_EQ(lib.get_device_model(0, 5), (device_model{5, "Wide Lens", "wide.obj"}));
  EXPECT_EQ(lib.get_device_model(1, 5), (device_model{5, "Tall", "tall.obj"})) << "the last name given counts";
  ASSERT_EQ(lib.get_device_model_count(10), 1);
  EXPECT_EQ(lib.get_device_model(0, 10), (device_model{10, "Head", "head.obj"}));
  // An unknown kind files under projectors; a file without a name still counts.
  ASSERT_EQ(lib.get_device_model_count(4), 2);
  // The record from c.bmi comes before the one from g.bmi, as "Wide Lens" from b.bmi comes before
  // "Tall" from e.BMI. Callers address records by index, so a change of order would change what
  // they get.
  EXPECT_EQ(lib.get_device_model(0, 4), (device_model{4, "Odd", ""}));
  EXPECT_EQ(lib.get_device_model(1, 4), (device_model{4, "", "nameless.obj"}));
  // Index 2 is one past the end of a list of two, -1 lies below it, and type 7 has no list. Each
  // gives an empty optional instead of a clamped index or the fallback record.
  for (const auto& [index, type] : {std::pair{2, 4}, std::pair{-1, 4}, std::pair{0, 7}})
    EXPECT_EQ(lib.get_device_model(index, type), std::nullopt) << index << " of " << type;
  EXPECT_EQ(lib.get_device_model_count(7), 0);
  EXPECT_EQ(lib.find("Nobody", -1), (device_model{4, "Projector", "projector.obj"}));

  // On its own line the name loses its blanks and the closing tag's line.
  EXPECT_EQ(device_model_library::parse("<model_name>\n  Spot 1  \n</model_name>").model_name, "Spot 1");
  // The text on the following line must not be taken for the name when the element is already
  // closed.
  EXPECT_EQ(device_model_library::parse("<model_name></model_name>\nNext\n").model_name, "")
      << "a tag closed on its line is empty";
}

// The library made by its singleton reads the assets folder's "models".
TEST(device_models, the_catalogue_reads_the_assets_models_folder_when_made) {
  test::temp_folder folder;
  std::filesystem::create_directories(folder.path() + "/models");
  std::ofstream(folder.path() + "/models/m.bmi") << "<model_name>Beam</model_name><device_type>moving_light_device"
                                                    "</device_type>";
  auto* folders = singleton<system::folder_registry>::get_instance();
  // The registry is shared by the whole process, so the old folder is remembered and put back for
  // the tests that run later.
  const std::string before = folders->get_folder(13);  // the program's assets folder
  folders->set_folder(13, folder.path() + "/");
  // The constructor reads the folder, so the registry must be set before this line. The records
  // stay in the library, which lets the checks below run after the registry is restored.
  device_model_library lib;
  // An empty string means that nothing was registered, so the entry is removed instead of being
  // set to an empty path.
  if (before.empty()) folders->unregister_folder(13);
  else folders->set_folder(13, before);
  EXPECT_EQ(lib.get_folder(), folder.path() + "/models");
  EXPECT_EQ(lib.get_device_model_count(10), 1);
}

TEST(projector, each_kind_takes_its_lens_resolution_colour_and_name) {
  struct row {
    std::int32_t type;
    const char* name;
    double fovy, aspect;
    std::pair<int, int> resolution;
    std::array<double, 4> colour;
  };
  // The aspect is width over height: 1280 / 1024 is 1.25 and 1920 / 1080 is 1.777..., while the
  // moving light's 1 x 1 gives 1.0.
  const row rows[] = {{camera_type, "Camera", 46.0, 1.25, {1280, 1024}, {0.2, 0.2, 1.0, 1.0}},
                      {moving_light_type, "Moving Light", 5.0, 1.0, {1, 1}, {1.0, 1.0, 0.2, 1.0}},
                      {projector_type, "Projector", 30.0, 1.777777777777778, {1920, 1080}, {0.2, 1.0, 0.2, 1.0}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    projector p("Projector");
    // Passing through another kind first makes sure that the projector row tests what set_type
    // writes and not what the constructor left.
    p.set_type(moving_light_type);
    p.set_type(r.type);
    EXPECT_EQ(p.get_type(), r.type);
    EXPECT_EQ(p.get_current_view_control().get_view_fovy(), r.fovy);
    EXPECT_EQ(p.get_current_view_control().view_aspect_ratio, r.aspect);
    EXPECT_EQ(p.get_projector_resolution(), r.resolution);
    EXPECT_EQ(p.projection_color, r.colour);
    EXPECT_EQ(p.get_model_name(), r.name);
    // The label was never changed by hand, so it follows the kind. The next test shows that a
    // label set by hand stays.
    EXPECT_EQ(p.get_label(), r.name);
    EXPECT_EQ(p.body_model.device_type, 4);  // no catalogue record: the default
  }
}

TEST(projector, an_unknown_kind_is_reported_and_a_changed_label_kept) {
  projector p("Projector");
  p.set_label("Stage left");
  // The saved text stands for the whole stored state, so comparing it before and after shows that
  // the rejected kind changed nothing that save writes.
  std::ostringstream before;
  p.save(before);
  {
    // The inner block ends the expectation right after the one call that should report, so a
    // report from later calls is not covered by it.
    test::expect_assertions expected;
    p.set_type(7);
  }
  std::ostringstream after;
  p.save(after);
  EXPECT_EQ(after.str(), before.str());
  p.set_type(camera_type);
  EXPECT_EQ(p.get_label(), "Stage left");
  EXPECT_EQ(p.get_model_name(), "Camera");
  // A camera answers to the virtual camera type and to its own, but not to the projector type,
  // although the class is named projector.
  EXPECT_TRUE(p.is_type_of(virtual_camera_type));
  EXPECT_TRUE(p.is_type_of(camera_type));
  EXPECT_FALSE(p.is_type_of(projector_type));
}

TEST(projector, older_blocks_ignore_the_parent_and_set_the_kind) {
  struct row {
    const char* what;
    std::string block;
    bool ipt;
    std::int32_t type;
  };
  // Without a version ipt is true, and with version 2 it is false. A cam_mode of 1 becomes
  // camera_type, whereas a type of 10 is taken unchanged.
  const row rows[] = {
      {"no version", "<projector> <brightness>\n0.5\n</brightness> </projector>", true, projector_type},
      {"version 2", "<projector> <version>\n2</version> </projector>", false, projector_type},
      {"an older camera", "<projector> <cam_mode>\n1\n</cam_mode> <version>\n2</version> </projector>", false,
       camera_type},
      {"a type as it stands", "<projector> <type>\n10\n</type> <version>\n2</version> </projector>", false,
       moving_light_type},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    projector p("Projector");
    // Loading an older block sets the kind but leaves the lens alone. Going through set_type would
    // have put in the camera's 46 or the moving light's 5.
    const double fovy = p.get_current_view_control().get_view_fovy();
    std::istringstream in(r.block);
    p.load(in);
    EXPECT_EQ(p.ipt, r.ipt);
    EXPECT_EQ(p.get_type(), r.type);
    EXPECT_EQ(p.get_current_view_control().get_view_fovy(), fovy);
  }
}

TEST(projector, it_looks_through_its_current_key_or_its_own_view) {
  projector p("Projector");
  projector_animation_key* key = p.get_current_projector_key();
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->get_current_view(), nullptr);
  // The addresses are compared, so the projector must hand out the key's own view and not a copy.
  // Edits through the reference then reach the key.
  EXPECT_EQ(&p.get_current_view_control(), key->get_current_view());
  // With no views left, the key has no current view to offer, and the projector falls back to its
  // own.
  key->get_views().clear();
  EXPECT_EQ(&p.get_current_view_control(), &p.get_view_control());
}

// A projector with `count` projector children, the array set before the
// first layout.
std::shared_ptr<projector> array_of(int count, std::int32_t aw, std::int32_t ah, std::int32_t ad, double awo) {
  auto parent = std::make_shared<projector>("Projector");
  for (int i = 0; i < count; ++i) parent->add_child(std::make_shared<projector>("Projector"));
  // These are plain field writes and do not lay anything out themselves. The callers bring the
  // layout about by moving the parent or by calling update_array.
  parent->array.aw = aw;
  parent->array.ah = ah;
  parent->array.ad = ad;
  parent->array.awo = awo;
  return parent;
}

TEST(projector, a_grid_array_places_the_children_in_the_parent_frame) {
  // Three cells in a row, 2 apart, stand at -2, 0 and 2. The parent takes the middle one, which
  // leaves two for the children; with the parent at x = 1 they land at -1 and 3.
  auto parent = array_of(2, 3, 1, 0, 2.0);
  parent->set_translation({1.0, 0.0, 0.0}, false);
  auto children = parent->get_children();
  expect_near3(children[0]->get_translation(), {-1.0, 0.0, 0.0});
  expect_near3(children[1]->get_translation(), {3.0, 0.0, 0.0});
  // A quarter turn about y carries the offset (-2, 0, 0) to (0, 0, 2), so the children turn with
  // the parent around its position.
  parent->set_rotation({0.0, 90.0, 0.0}, false);
  expect_near3(children[0]->get_translation(), {1.0, 0.0, 2.0});
  expect_near3(children[1]->get_translation(), {1.0, 0.0, -2.0});

  // A 2 x 2 grid less the parent's cell needs three children. With only two, update_array returns
  // false and moves none of them.
  auto unmatched = array_of(2, 2, 2, 0, 1.0);
  const vector3 before = unmatched->get_children()[0]->get_translation();
  EXPECT_FALSE(unmatched->update_array());
  EXPECT_EQ(unmatched->get_children()[0]->get_translation(), before);
}

TEST(projector, a_circle_array_puts_the_children_on_the_unit_circle_and_aims_them) {
  auto parent = array_of(3, 4, 1, 2, 1.0);
  parent->array.alt = true;
  parent->array.atl = 4.0;
  // With the parent at the origin, the children's translations equal their offsets, so the two can
  // be compared directly.
  parent->set_translation({0.0, 0.0, 0.0}, false);
  EXPECT_TRUE(parent->update_array());
  auto children = parent->get_children();
  // The circle has radius 1 and its centre at (0, 0, -1). The parent holds one of the four places,
  // at the origin, and these are the other three.
  const vector3 offsets[] = {{0.0, 0.0, -2.0}, {-1.0, 0.0, -1.0}, {1.0, 0.0, -1.0}};
  // The parent stands at the origin looking down -z: the single target lies 4 ahead.
  const vector3 target = parent->get_current_view_control().get_position() +
                         parent->get_current_view_control().get_view_direction() * 4.0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    expect_near3(children[static_cast<std::size_t>(i)]->get_translation(), offsets[i]);
    // get_children gives pointers to the base class. The cast is needed to reach the view, and it
    // succeeds because array_of adds only projectors.
    auto* cam = dynamic_cast<projector*>(children[static_cast<std::size_t>(i)]);
    expect_near3(cam->get_current_view_control().get_look_at_point(), target, 1e-6);
  }
}

TEST(object, a_hierarchy_mode_reaches_every_object_below) {
  auto top = std::make_shared<object>("box");
  auto child = std::make_shared<object>("box");
  auto grandchild = std::make_shared<object>("box");
  // The camera sits between top and under_cam, so the mode has to pass through a primitive of
  // another class to reach the object below it.
  auto cam = std::make_shared<virtual_camera>("Virtual Camera");
  auto under_cam = std::make_shared<object>("box");
  child->add_child(grandchild);
  cam->add_child(under_cam);
  top->add_child(child);
  top->add_child(cam);
  // Mode 1 on the top gives mode 2 to the objects at every depth below, and mode 0 clears them all
  // again.
  top->set_hierarchy_mode(1, true);
  EXPECT_EQ(top->hierarchy_mode, 1u);
  for (const object* o : {child.get(), grandchild.get(), under_cam.get()}) EXPECT_EQ(o->hierarchy_mode, 2u);
  top->set_hierarchy_mode(0, true);
  for (const object* o : {child.get(), grandchild.get(), under_cam.get()}) EXPECT_EQ(o->hierarchy_mode, 0u);
  // With false as the second argument only the child itself changes, so the grandchild keeps 0.
  child->set_hierarchy_mode(2, false);
  EXPECT_EQ(grandchild->hierarchy_mode, 0u);

  // A child object of a child object of the parent object shows the top's texture.
  top->set_hierarchy_mode(1, true);
  // The addresses are compared: the grandchild must skip past its direct parent, itself in mode 2,
  // and return the top's texture.
  EXPECT_EQ(&grandchild->get_texture(), &top->get_texture());
  EXPECT_EQ(&child->get_texture(), &top->get_texture());
  top->set_hierarchy_mode(0, true);
  EXPECT_NE(&grandchild->get_texture(), &top->get_texture());
}

TEST(object, only_plain_surfaces_are_mapping_surfaces) {
  struct row {
    const char* what;
    // A lambda without captures converts to a plain function pointer, which lets each row carry
    // its own change.
    void (*set)(object&);
    bool surface;
  };
  const row rows[] = {
      {"plain", [](object&) {}, true},
      {"decorative", [](object& o) { o.display_mode = display_decorative; }, false},
      {"LED surface", [](object& o) { o.display_mode = display_led_surface; }, true},
      {"blender", [](object& o) { o.blend_mode = blending_blender; }, false},
      {"blocker", [](object& o) { o.blend_mode = blending_blocker; }, false},
      {"not for blending", [](object& o) { o.blend_mode = blending_not_for_blending; }, true},
      {"child object", [](object& o) { o.hierarchy_mode = 2; }, false},
      {"parent object", [](object& o) { o.hierarchy_mode = 1; }, true},
      {"flag off", [](object& o) { o.set_mapping_surface(false); }, false},
  };
  for (const row& r : rows) {
    // Each row changes one setting on a fresh object, so the result can be put down to that
    // setting alone.
    object o("box");
    r.set(o);
    EXPECT_EQ(o.is_mapping_surface(), r.surface) << r.what;
  }
}

TEST(object, the_coverage_bbox_grows_by_the_margin_inside_the_unit_square) {
  object o("box");
  o.coverage_bbox.extend({0.02, 0.3});
  o.coverage_bbox.extend({0.9, 0.98});
  // The low corner goes from (0.02, 0.3) to (-0.03, 0.25) and x is cut to 0. The high corner goes
  // from (0.9, 0.98) to (0.95, 1.03) and y is cut to 1.
  o.coverage_bbox.grow_clamped(0.05);
  const vector2 low = o.coverage_bbox.get_origin();
  const vector2 size = o.coverage_bbox.get_size();
  EXPECT_NEAR(low.x(), 0.0, 1e-12);
  EXPECT_NEAR(low.y(), 0.25, 1e-12);
  EXPECT_NEAR(low.x() + size.x(), 0.95, 1e-12);
  EXPECT_NEAR(low.y() + size.y(), 1.0, 1e-12);
  // A box that was never extended has no corners to grow from. It must stay invalid and not become
  // a small area around some default point.
  object fresh("box");
  fresh.coverage_bbox.grow_clamped(0.05);
  EXPECT_FALSE(fresh.coverage_bbox.is_valid());
}

}  // namespace
}  // namespace oxel::sg
