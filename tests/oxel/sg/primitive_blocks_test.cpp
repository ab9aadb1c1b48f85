// The saved blocks of the scene's primitives: the <primitive> block every
// class wraps, the camera, projector and object blocks, and their records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// The text serves both as input for a later read and as the yardstick for what that read produced.
std::string saved(const primitive& p) {
  std::ostringstream out;
  p.save(out);
  return out.str();
}

// The first token where two texts differ, with its position; empty when
// equal. Numbers match within the six digits the views write them with.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string ta, tb;
  // Splitting at white space makes line breaks and indentation irrelevant, while a missing or
  // extra element still shows as a differing token or an early end.
  for (int at = 1;; ++at) {
    const bool more_a = static_cast<bool>(x >> ta);
    const bool more_b = static_cast<bool>(y >> tb);
    if (!more_a && !more_b) return {};
    if (more_a != more_b) return "token " + std::to_string(at) + ": one text ends";
    if (ta == tb) continue;
    char* end_a = nullptr;
    char* end_b = nullptr;
    const double na = std::strtod(ta.c_str(), &end_a);
    const double nb = std::strtod(tb.c_str(), &end_b);
    // Both end pointers must stand at the terminator, so a number glued to a tag is compared as
    // plain text. The tolerance grows with the value: about 0.00001 near zero and about 0.008 at
    // 800.
    if (*end_a == '\0' && *end_b == '\0' && std::abs(na - nb) <= 1e-5 * (1.0 + std::abs(nb))) continue;
    return "token " + std::to_string(at) + ": " + ta + " | " + tb;
  }
}

// Fills the fields every kind shares with values other than the defaults.
void fill_block(primitive& p, const std::string& label) {
  p.set_label(label);
  p.set_translation({1.5, -2.0, 3.0}, false);
  p.set_rotation({10.0, 20.0, -30.0}, false);
  p.set_scale({2.0, 3.0, 4.0}, false);
  p.set_translation_offset({0.5, 0.0, 0.25});
  p.set_rotation_offset({0.0, 45.0, 0.0});
  p.set_tex_transfer_start({0.1, 0.2});
  p.set_tex_transfer_end({0.7, 0.9});
  p.set_opacity(0.25, false);
  p.set_silhouette_opacity(0.6);
  p.set_max_speed_r(7.5);
  p.set_v_radius(0.75);
  p.set_fade_bbox(3);
  p.set_model_culling(true);
  p.set_pix_res(800, 600);
  // The spaces and the comma check that the metadata is read as a whole line and not as one word.
  p.set_smd("stage left, row 2");
  // Origin (0.25, 0.5) plus size (0.5, 0.25) puts corner 2 at (0.75, 0.75), the value checked
  // after the reading back.
  p.set_csbbm(math::quad::from_origin_size({0.25, 0.5}, {0.5, 0.25}));
  p.set_csbbo({0.125, -4.0});
  p.set_texture_quad_follow(true, false);
  // One marker with a tracker id and one with -1, so both forms pass through the record.
  p.add_ps_item({7, {1.0, 2.0, 3.0}});
  p.add_ps_item({-1, {-1.0, 0.5, 0.0}});
  p.get_animation_keys().add_key("Second");
  p.ipt = true;
  p.rse = true;
  p.specular_c = {0.5, 0.25, 0.125};
  p.children_collapsed = true;
}

// Saves each kind, loads the text into a fresh object of the same kind and saves that again. Equal
// texts show that nothing written is lost in reading; the direct field checks after it cover what
// the comparison cannot show, such as a field that save leaves out.
TEST(primitive_blocks, each_kind_reads_back_its_fields_keys_markers_and_children) {
  struct kind {
    const char* what;
    // A factory and not an instance, because each row needs two separate objects: the one saved
    // and the one read into.
    std::function<std::shared_ptr<primitive>()> make;
  };
  const kind kinds[] = {
      {"object", [] { return std::make_shared<object>("box"); }},
      {"virtual camera", [] { return std::make_shared<virtual_camera>("Virtual Camera"); }},
      {"projector", [] { return std::make_shared<projector>("Projector"); }},
      {"camera", [] {
         // Camera and moving light are the projector class with another type. The type is set in
         // the factory, so the object read into has the matching kind before load runs.
         auto p = std::make_shared<projector>("Projector");
         p->set_type(camera_type);
         return p;
       }},
      {"moving light", [] {
         auto p = std::make_shared<projector>("Projector");
         p->set_type(moving_light_type);
         return p;
       }},
      {"null", [] { return std::make_shared<null_primitive>("Null"); }},
  };
  // The body model the devices are made with, as the models folder holds it.
  singleton<device_model_library>::get_instance()->add({projector_type, "Empty", "projector.obj"});
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.what);
    std::shared_ptr<primitive> original = k.make();
    fill_block(*original, std::string(k.what) + " one");
    original->set_id(12);
    // Two children of other kinds, each with a marker of its own.
    auto child = std::make_shared<object>("sphere");
    child->set_id(31);
    child->swap_zy = true;
    child->calibration_texture_name = "grid";  // an empty one reads back as "default"
    child->add_ps_item({3, {0.0, 1.0, 0.0}});
    auto device = std::make_shared<projector>("Projector");
    device->set_id(32);
    device->brightness = -0.5;
    auto grandchild = std::make_shared<virtual_camera>("Virtual Camera");
    grandchild->set_id(40);
    grandchild->set_translation({0.0, 5.0, 0.0}, false);
    // Puts the virtual camera two levels below the original, so the reading has to recurse and not
    // stop at direct children.
    device->add_child(grandchild);
    original->add_child(child);
    original->add_child(device);
    // The casts pick the fields a kind adds to the shared ones; a kind without them yields null
    // and skips the branch.
    if (auto* o = dynamic_cast<object*>(original.get())) {
      o->blend_mode = blending_shadow_blocker;
      o->tex_repeat = true;
      o->calibration_texture_name = "checker board";
      o->convergence = 2.5;
      o->display_mode = display_led_surface;
    }
    if (auto* c = dynamic_cast<virtual_camera*>(original.get())) {
      c->projector_power = 35.0;
      c->shadow_map_resolution = {1024, 256};
      c->light_channel = 4;
      c->get_view_control().view_fovy = 12.5;
    }
    if (auto* d = dynamic_cast<projector*>(original.get())) {
      d->mlgi = 17;
      d->view_flip = 5;
      d->contrast = 1.5;
      d->array.atl = 6.0;
      d->array.ad = 3;
    }

    const std::string text = saved(*original);
    std::shared_ptr<primitive> again = k.make();
    // The extra word shows where reading stops: load must consume the block through its closing
    // tag and leave what follows for the next reader.
    std::istringstream in(text + " after");
    again->load(in);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "after");
    // Compared by token and not as exact strings, since the numbers are written with six digits.
    EXPECT_EQ(first_difference(saved(*again), text), "");

    EXPECT_EQ(again->get_id(), 12);
    EXPECT_EQ(again->get_label(), std::string(k.what) + " one");
    EXPECT_EQ(again->get_translation(), (vector3{1.5, -2.0, 3.0}));
    EXPECT_EQ(again->get_smd(), "stage left, row 2");
    EXPECT_TRUE(again->ipt);
    ASSERT_EQ(again->get_ps_items().size(), 2u);
    EXPECT_EQ(again->get_ps_items()[0].tracker_id, 7);
    EXPECT_EQ(again->get_ps_items()[0].position, (vector3{1.0, 2.0, 3.0}));
    EXPECT_EQ(again->get_animation_keys().get_key_count(), original->get_animation_keys().get_key_count());
    EXPECT_EQ(again->get_csbbm().get_vertex(2), (vector2{0.75, 0.75}));
    ASSERT_EQ(again->get_children().size(), 2u);
    EXPECT_EQ(again->get_children()[0]->get_id(), 31);
    EXPECT_TRUE(dynamic_cast<object&>(*again->get_children()[0]).swap_zy);
    EXPECT_EQ(again->get_children()[1]->get_id(), 32);
    EXPECT_EQ(dynamic_cast<projector&>(*again->get_children()[1]).brightness, -0.5);
    ASSERT_EQ(again->get_children()[1]->get_children().size(), 1u);
    EXPECT_EQ(again->get_children()[1]->get_children()[0]->get_id(), 40);
    EXPECT_EQ(again->get_children()[1]->get_children()[0]->get_translation(), (vector3{0.0, 5.0, 0.0}));
  }
  // The library is shared by the whole process, so the model added above must not stay behind for
  // other tests.
  singleton<device_model_library>::destroy_instance();
}

// An undo reads a saved block back into the live primitive: the children it
// names keep their objects, in the block's order; a child of another kind
// under the same id is made again; children added since are dropped; no
// subtree is read twice.
TEST(primitive_blocks, a_restored_block_reads_back_into_the_same_children_and_drops_the_others) {
  singleton<device_model_library>::get_instance()->add({projector_type, "Empty", "projector.obj"});
  // The test keeps its own shared pointers to the children. An object dropped from the tree
  // therefore stays alive, its parent can still be checked, and a newly made child cannot turn up
  // at an old address and pass for the same object.
  projector root("Projector");
  fill_block(root, "left");
  root.set_id(12);
  auto shape = std::make_shared<object>("sphere");
  shape->set_id(31);
  shape->calibration_texture_name = "grid";  // an empty one reads back as "default"
  auto lens = std::make_shared<virtual_camera>("Virtual Camera");
  lens->set_id(40);
  lens->set_translation({0.0, 5.0, 0.0}, false);
  shape->add_child(lens);
  auto device = std::make_shared<projector>("Projector");
  device->set_id(32);
  device->brightness = -0.5;
  root.add_child(shape);
  root.add_child(device);
  const std::string text = saved(root);

  // Edits since: fields at every level, the projector 32 replaced by an
  // object with its id, one more child, the order turned round.
  root.set_label("moved");
  root.get_animation_keys().add_key("Third");
  shape->set_label("renamed");
  lens->set_translation({9.0, 9.0, 9.0}, false);
  root.remove_child(device.get());
  auto impostor = std::make_shared<object>("box");
  impostor->set_id(32);
  auto extra = std::make_shared<object>("box");
  extra->set_id(33);
  // The root now holds 32 (an object), 31 and 33, against 31 and 32 (a projector) in the saved
  // text. Matching by id alone would keep the impostor, so the kind has to be compared as well.
  root.insert_child(0, impostor);
  root.add_child(extra);

  // The first pass undoes the edits. The second reads the same text into a tree that already
  // matches, where children must be neither added again nor lost.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::istringstream in(text + " after");
    root.restore(in);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "after");
    EXPECT_EQ(first_difference(saved(root), text), "");
    ASSERT_EQ(root.get_children().size(), 2u);
    EXPECT_EQ(root.get_children()[0], shape.get()) << "the same object, read in place";
    // Reordering may detach and attach a kept child, so its link back to the root is checked as
    // well.
    EXPECT_EQ(shape->get_parent(), &root);
    ASSERT_EQ(shape->get_children().size(), 1u);
    EXPECT_EQ(shape->get_children()[0], lens.get());
    EXPECT_EQ(lens->get_translation(), (vector3{0.0, 5.0, 0.0}));
    EXPECT_EQ(root.get_children()[1]->get_id(), 32);
    ASSERT_NE(dynamic_cast<projector*>(root.get_children()[1]), nullptr) << "made again in the saved kind";
    EXPECT_EQ(dynamic_cast<projector*>(root.get_children()[1])->brightness, -0.5);
    // Three are 31, 40 and 32; the root itself is not counted.
    EXPECT_EQ(root.get_flattened().size(), 3u) << "no subtree twice";
    EXPECT_EQ(root.find_by_id(33), nullptr);
    // A dropped child must lose its parent pointer, as others may hold it longer than the root
    // lives.
    EXPECT_EQ(impostor->get_parent(), nullptr);
    EXPECT_EQ(extra->get_parent(), nullptr);
  }
  root.clear();
  singleton<device_model_library>::destroy_instance();
}

// Each reader looks for its own opening tag first and steps back if another one is there, so a
// caller can offer the stream to a different reader. The texts saved beforehand show that no field
// is reset before the tag is recognised.
TEST(primitive_blocks, a_stream_that_does_not_open_the_block_is_left_alone) {
  object o("box");
  virtual_camera c("Virtual Camera");
  projector d("Projector");
  const std::string before_o = saved(o), before_c = saved(c), before_d = saved(d);
  // The casts give the braced list one element type; pointers to three different classes would not
  // deduce.
  for (primitive* p : {static_cast<primitive*>(&o), static_cast<primitive*>(&c), static_cast<primitive*>(&d)}) {
    std::istringstream in("  <something> <primitive> </primitive>");
    p->load(in);
    // Position 0 means that even the leading spaces are given back. tellg returns -1 on a failed
    // stream, so this also shows that the stream is still usable.
    EXPECT_EQ(in.tellg(), std::streampos(0));
    std::istringstream base("<label>\nx\n</label>");
    p->read_primitive_block(base);
    EXPECT_EQ(base.tellg(), std::streampos(0));
  }
  EXPECT_EQ(saved(o), before_o);
  EXPECT_EQ(saved(c), before_c);
  EXPECT_EQ(saved(d), before_d);
}

TEST(primitive_blocks, older_and_damaged_forms_of_the_base_block) {
  struct row {
    const char* what;
    std::string block;
    // Whether the row expects a warning; old forms that are still understood must stay silent.
    bool damaged;
    std::function<void(const object&)> check;
  };
  // Elements take effect in the order they are read. In the first row the pose 1 2 3 comes before
  // the model name, and setting the model puts it back to zero, so a writer has to put the model
  // name ahead of the pose.
  const row rows[] = {
      {"the model name resets a pose read before it",
       "<primitive> <translation_abs>\n1 2 3\n</translation_abs> <model_name>\nbox\n</model_name> </primitive>", false,
       [](const object& o) { EXPECT_EQ(o.get_translation(), (vector3{0.0, 0.0, 0.0})); }},
      {"an old plane model", "<primitive> <model_name>\nPlan 3D\n</model_name> </primitive>", false,
       [](const object& o) { EXPECT_EQ(o.get_model_name(), "Plane"); }},
      {"an empty model name", "<primitive> <model_name>\n\n</model_name>\n<label>\nL\n</label> </primitive>", false,
       [](const object& o) {
         // The empty line is the name. Skipping blanks to find one would swallow the label element
         // that follows.
         EXPECT_EQ(o.get_model_name(), "");
         EXPECT_EQ(o.get_label(), "L");
       }},
      {"marker ids before and after the id version",
       "<primitive> <ps_item_v2> 7 1 2 3</ps_item_v2> <id_version>\n1\n</id_version> "
       "<ps_item_v2> 7 1 2 3</ps_item_v2> <ps_item>\n4 5 6\n</ps_item> </primitive>",
       false,
       [](const object& o) {
         // The version applies from where it stands: the same record 7 1 2 3 gives tracker -1
         // before it and 7 after it. The older ps_item carries a position without an id, so it
         // gets -1 too.
         ASSERT_EQ(o.get_ps_items().size(), 3u);
         EXPECT_EQ(o.get_ps_items()[0].tracker_id, -1);
         EXPECT_EQ(o.get_ps_items()[1].tracker_id, 7);
         EXPECT_EQ(o.get_ps_items()[1].position, (vector3{1.0, 2.0, 3.0}));
         EXPECT_EQ(o.get_ps_items()[2].tracker_id, -1);
       }},
      {"a quad of three corners keeps the quad",
       "<primitive> <csbbm>\n3 0 0 1 1 2 2\n</csbbm> <opacity>\n0.5\n</opacity> </primitive>", true,
       [](const object& o) {
         // The text has corners (0, 0), (1, 1) and (2, 2). Taking them over one by one would leave
         // corner 2 at (2, 2); the unit quad set in the loop below still has (1, 1) there. The
         // opacity after the damaged record must still be read.
         EXPECT_EQ(o.get_csbbm().get_vertex(2), (vector2{1.0, 1.0}));
         EXPECT_EQ(o.get_opacity(), 0.5);
       }},
      {"metadata at the end of a cut file", "<primitive> <label>\nkept\n</label> <smd>", true,
       [](const object& o) {
         // The text ends right after the opening tag. The field stays empty, and what was read
         // before the cut is kept.
         EXPECT_EQ(o.get_smd(), "");
         EXPECT_EQ(o.get_label(), "kept");
       }},
      {"the older object tag with unknown elements",
       "<object> <unknown> 1 2 </unknown> <opacity>\n0.5\n</opacity> <automation_data>\n<id> 4 </id> "
       "<axis> 2 </axis>\n</automation_data> </object>",
       false,
       [](const object& o) {
         // The unknown element is passed together with its numbers, so the opacity behind it is
         // still found.
         EXPECT_EQ(o.get_opacity(), 0.5);
         ASSERT_EQ(const_cast<object&>(o).get_automation_data_count(), 1);
         EXPECT_EQ(const_cast<object&>(o).get_automation_data(0)->id, 4);
       }},
      {"no automation record without one in the block", "<primitive> </primitive>", false,
       [](const object& o) { EXPECT_EQ(const_cast<object&>(o).get_automation_data_count(), 0); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    object o("box");
    // A known starting quad, so that the row with three corners can tell a kept quad from a partly
    // overwritten one.
    o.set_csbbm(math::quad::make_unit());
    test::log_capture log;
    std::istringstream in(r.block);
    o.read_primitive_block(in);
    r.check(o);
    // A damaged block is one warning naming it, never an assertion.
    EXPECT_EQ(log.count(WARNING, ": the saved record "), r.damaged ? 1 : 0) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING, "primitive \""), r.damaged ? 1 : 0) << ::testing::PrintToString(log.texts(WARNING));
  }
}

// A version higher than the known one is handled like version 1 apart from the warning: tracker 9
// is kept, where a block without a version would give -1.
TEST(primitive_blocks, an_id_version_above_one_is_reported_and_the_ids_kept) {
  test::log_capture log;
  object o("box");
  std::istringstream in("<primitive> <id_version>\n2\n</id_version> <ps_item_v2> 9 0 0 0</ps_item_v2> </primitive>");
  o.read_primitive_block(in);
  EXPECT_EQ(log.count(WARNING, "primitive::load() : Invalid Light Tracker ID version."), 1);
  ASSERT_EQ(o.get_ps_items().size(), 1u);
  EXPECT_EQ(o.get_ps_items()[0].tracker_id, 9);
}

// A chain of null primitives `depth` levels below the root's block, then a
// label of the root's own.
std::string nested_chain(int depth) {
  // Each level adds its opening tags to head and its closing tags to tail. The closers are the
  // same at each level, so appending them in any order still closes the nesting correctly. Type 7
  // is the child type of a null primitive, and the key becomes the child's id.
  std::string head, tail;
  for (int i = 1; i <= depth; ++i) {
    head += "<children> <child_iter> <key> " + std::to_string(i) +
            " </key> <type> 7 </type> <data> <null_primitive> <base> <primitive> ";
    tail += "</primitive> </base> </null_primitive> </data> </child_iter> </children> ";
  }
  // The label and the 5 come after all the closers. They reach the root only if the reader passes
  // the skipped levels tag for tag and resumes at the right depth.
  return "<null_primitive> <base> <primitive> " + head + tail + "<label>\nroot after\n</label> </primitive> </base> "
         "<lt_id>\n5\n</lt_id> </null_primitive>";
}

TEST(primitive_blocks, children_nested_beyond_the_limit_are_skipped_with_one_error) {
  // The limit itself must still be read in full and one level more must lose just the last. The
  // long chain shows that a large skipped part gives one error and not one for each level.
  for (const int depth : {primitive::max_children_depth, primitive::max_children_depth + 1, 20000}) {
    SCOPED_TRACE(depth);
    test::log_capture log;
    null_primitive root("");
    std::istringstream in(nested_chain(depth));
    root.load(in);
    int levels = 0;
    // Each level has a single child, so following the first one down counts the depth actually
    // built.
    for (primitive* p = &root; !p->get_children().empty(); p = p->get_children()[0]) ++levels;
    EXPECT_EQ(levels, std::min(depth, primitive::max_children_depth));
    EXPECT_EQ(log.count(ERROR, "children nested deeper"), depth > primitive::max_children_depth ? 1 : 0);
    EXPECT_EQ(root.get_label(), "root after");
    // This value lies outside the base block, so it shows that the null primitive's own part is
    // also read after the skipping.
    EXPECT_EQ(root.null_id, 5);
  }
}

TEST(primitive_blocks, a_child_of_unknown_type_is_passed_and_the_next_one_read) {
  null_primitive root("");
  std::istringstream in(
      "<primitive> <children> <child_iter> <key> 3 </key> <type> 99 </type> <data> <thing> <id>\n1\n</id> </thing> "
      "</data> </child_iter> <child_iter> <key> 4 </key> <type> 1 </type> <data> <virtual_camera> "
      "<light_channel>\n6\n</light_channel> </virtual_camera> </data> </child_iter> </children> </primitive>");
  // The record of type 99 has to be passed up to its closing tag, including the id element inside
  // it. The next child takes its id 4 from the key, as its block holds none.
  root.read_primitive_block(in);
  ASSERT_EQ(root.get_children().size(), 1u);
  EXPECT_EQ(root.get_children()[0]->get_id(), 4);
  EXPECT_EQ(dynamic_cast<virtual_camera&>(*root.get_children()[0]).light_channel, 6u);
}

TEST(primitive_blocks, a_projector_block_naming_another_kind_keeps_its_own_and_survives_a_second_read) {
  // A moving light (child type 10) whose own block says type 20, cut short.
  const std::string text =
      "<null_primitive> <base> <primitive> <children> <child_iter> <y> <type> 10e> <data> <projector> <type> 20";
  test::log_capture log;
  null_primitive first("");
  std::istringstream in(text);
  first.load(in);
  ASSERT_EQ(first.get_children().size(), 1u);
  // The type in the child record decides, not the one inside the block. The object has already
  // been made as a moving light when the block is read, so the 20 is reported and dropped.
  EXPECT_EQ(first.get_children()[0]->type(), moving_light_type);
  EXPECT_GE(log.count(ERROR, "type 20"), 1);
  // Saving the damaged child must give a block that loads without the conflict, so a second round
  // has to reproduce both the kind and the exact text.
  std::stringstream out(saved(first));
  null_primitive again("");
  again.load(out);
  ASSERT_EQ(again.get_children().size(), 1u);
  EXPECT_EQ(again.get_children()[0]->type(), moving_light_type);
  EXPECT_EQ(saved(again), saved(first));
}

TEST(primitive_blocks, vertex_weight_and_array_records_round_trip) {
  // The second weight uses -1 for both indices and a weight above one; the 1.5 must come back as
  // it is, neither clamped nor scaled.
  vertex_info info{{1.0, -2.0, 0.5}, {{3, 0.25, 17}, {-1, 1.5, -1}}};
  std::stringstream text;
  write_vertex_info(text, info);
  vertex_info back;
  read_vertex_info(text, back);
  EXPECT_EQ(back.pos, info.pos);
  ASSERT_EQ(back.wl.size(), 2u);
  EXPECT_EQ(back.wl[0].psi, 3);
  EXPECT_EQ(back.wl[0].w, 0.25);
  EXPECT_EQ(back.wl[0].ti, 17);
  EXPECT_EQ(back.wl[1].w, 1.5);

  array_data d;
  d.aw = 3;
  d.ah = 2;
  d.ad = 2;
  d.awo = 0.5;
  d.aho = 1.25;
  d.z_offset = 9.0;  // not saved
  d.atl = 4.0;
  d.alt = true;
  std::stringstream array_text;
  write_array_data(array_text, d);
  // Read into a fresh record, so the z_offset of 1.0 checked below shows that the 9.0 never went
  // into the text.
  array_data read;
  read_array_data(array_text, read);
  EXPECT_EQ(read.aw, 3);
  EXPECT_EQ(read.ah, 2);
  EXPECT_EQ(read.ad, 2);
  EXPECT_EQ(read.awo, 0.5);
  EXPECT_EQ(read.aho, 1.25);
  EXPECT_EQ(read.z_offset, 1.0);
  EXPECT_EQ(read.atl, 4.0);
  EXPECT_TRUE(read.alt);

  // A weight list read from a block marks the weights built; it is written again.
  object o("box");
  // The record is written anew because the first stream has already been read, then wrapped in the
  // list tags that the block reader expects.
  std::stringstream again;
  write_vertex_info(again, info);
  std::istringstream list("<primitive> <vertex_info_list> <vil_iter> " + again.str() +
                          " </vil_iter> </vertex_info_list> </primitive>");
  o.read_primitive_block(list);
  EXPECT_TRUE(o.are_weights_valid());
  ASSERT_EQ(o.get_vertex_info_list().size(), 1u);
  // Looks for the tags with their line breaks, so this pins the exact layout, unlike the
  // comparisons by token.
  EXPECT_NE(saved(o).find("<vertex_info_list>\n<vil_iter>\n<vi>"), std::string::npos);
}

TEST(primitive_blocks, object_elements_of_both_forms) {
  struct row {
    const char* what;
    std::string block;
    std::function<void(const object&)> check;
  };
  // Elements are applied in reading order. The blending flags all act on one field, so blend_mode
  // starts at 4 and ends at 2 through the last element. After the 3 in tracking_anchors come nine
  // numbers; the convergence behind them reads as 3.5 only if all of them are passed.
  const row rows[] = {
      {"an empty texture name", "<object_2> <calibration_texture_name>\n</calibration_texture_name>\n</object_2>",
       [](const object& o) { EXPECT_EQ(o.calibration_texture_name, "default"); }},
      {"a decorative flag in the older form",
       "<object> <display_calibration_texture>\n1\n</display_calibration_texture> <label>\nold\n</label> "
       "<translation_abs>\n1 2 3\n</translation_abs> </object>",
       [](const object& o) {
         // The older form holds the label and the pose directly inside the object tag, with no
         // base block around them, and its flag of 1 ends up as display mode 1.
         EXPECT_EQ(o.display_mode, 1u);
         EXPECT_EQ(o.get_label(), "old");
         EXPECT_EQ(o.get_translation(), (vector3{1.0, 2.0, 3.0}));
       }},
      {"the last blending flag wins",
       "<object_2> <blend_mode>\n4\n</blend_mode> <use_blending>\n0\n</use_blending> <blocker>\n1\n</blocker> "
       "<blender>\n1\n</blender> </object_2>",
       [](const object& o) { EXPECT_EQ(o.blend_mode, 2u); }},
      {"tracking anchors pass nine numbers",
       "<object_2> <tracking_anchors>\n3 1 2 3 4 5 6 7 8 9\n</tracking_anchors> <convergence>\n3.5\n</convergence> "
       "</object_2>",
       [](const object& o) { EXPECT_EQ(o.convergence, 3.5); }},
      {"an unknown element is skipped",
       "<object_2> <glow>\n1 2\n</glow> <swap_zy>\n1\n</swap_zy> <hierarchy_mode>\n2\n</hierarchy_mode> </object_2>",
       [](const object& o) {
         // Passing the unknown element up to its closing tag, numbers included, keeps the two
         // known ones after it readable.
         EXPECT_TRUE(o.swap_zy);
         EXPECT_EQ(o.hierarchy_mode, 2u);
       }},
      {"the older form ignores the newer fields", "<object> <swap_zy>\n1\n</swap_zy> </object>",
       [](const object& o) { EXPECT_FALSE(o.swap_zy); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    object o("box");
    std::istringstream in(r.block);
    // Goes through load, which accepts both opening tags, object and object_2; the tag decides
    // which elements are understood.
    o.load(in);
    r.check(o);
  }
}

}  // namespace
}  // namespace oxel::sg

namespace oxel::sg {
namespace {

// Writes a scene and reads it into a second one. The camera hangs below the wall, so the tree has
// to survive as well as the fields.
TEST(primitive_blocks, the_scene_section_carries_the_whole_tree_in_the_root_block) {
  scene_graph scene;
  primitive* wall = scene.add_primitive("wall", nullptr);
  auto* device = dynamic_cast<projector*>(scene.add_primitive("Camera", wall));
  ASSERT_NE(device, nullptr);
  device->set_label("Balcony camera");
  device->mlgi = 9;
  scene.add_primitive("Virtual Camera", nullptr)->set_opacity(0.5, false);
  std::ostringstream out;
  scene.write_xml(out);

  scene_graph again;
  std::istringstream in(out.str());
  again.read_xml(in);
  const std::vector<primitive*> list = again.get_primitive_list();
  // The root is not in the list. A child follows its parent: the wall is at 0, its camera at 1 and
  // the virtual camera at 2.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->get_id(), wall->get_id());
  EXPECT_EQ(list[0]->type(), default_object_type);
  auto* read_device = dynamic_cast<projector*>(again.get_primitive(device->get_id()));
  ASSERT_NE(read_device, nullptr);
  // The parent must be the wall of the new scene, not just one with an equal id.
  EXPECT_EQ(read_device->get_parent(), list[0]);
  EXPECT_EQ(read_device->get_type(), camera_type);
  EXPECT_EQ(read_device->get_label(), "Balcony camera");
  EXPECT_EQ(read_device->mlgi, 9);
  EXPECT_EQ(list[2]->type(), virtual_camera_type);
  EXPECT_EQ(list[2]->get_opacity(), 0.5);
  EXPECT_EQ(again.get_root().get_id(), 0);
  // The id counter has to carry over, or a primitive added after loading could get an id that is
  // already taken.
  EXPECT_EQ(again.get_next_primitive_id(), scene.get_next_primitive_id());
}

}  // namespace
}  // namespace oxel::sg
