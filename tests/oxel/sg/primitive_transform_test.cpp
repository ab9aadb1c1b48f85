// The matrix chain of a primitive, in the matrix path and on the GL stack.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/primitive.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::sg {
namespace {

// The result is an absolute difference, so each comparison picks its own limit: 1e-12 for pure
// double arithmetic, 1e-4 where GL's single precision is involved.
double largest_difference(const matrix4& a, const matrix4& b) {
  double worst = 0.0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a(r, c) - b(r, c)));
  return worst;
}

// A pose with every field of the chain away from its default.
void pose(primitive& p) {
  // The values differ from one another and from the defaults, so a step that is left out or
  // applied in the wrong order changes the matrix. The false flags leave the animation keys
  // untouched.
  p.set_translation({1.0, -2.0, 0.5}, false);
  p.set_rotation({10.0, 20.0, -30.0}, false);
  // Unequal factors matter: with a uniform scale, swapping the rotation and the scale would go
  // unnoticed.
  p.set_scale({1.5, 0.5, 2.0}, false);
  // The axis has length 2, so a path that used it without normalising would not give a pure
  // rotation.
  p.set_axis_rotation({0.0, 0.0, 2.0});
  p.set_axis_rotation_angle(15.0, false);
  p.set_tco({0.2, 0.3, -0.1});
}

// The GL modelview after the primitive's chain, row-major.
matrix4 gl_chain(const primitive& p) {
  glMatrixMode(GL_MODELVIEW);
  // Push and pop give the caller its modelview back, and the identity between them makes the
  // result hold nothing but the chain.
  glPushMatrix();
  glLoadIdentity();
  p.gl_apply_transform(true);
  double columns[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, columns);
  glPopMatrix();
  matrix4 m;
  // GL returns the matrix column by column, so element (r, c) is at c * 4 + r; the x translation
  // (0, 3), for example, is at index 12.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = columns[c * 4 + r];
  return m;
}

// Each case builds its own objects inside a function returning bool, so one case cannot affect
// another and a failure is reported by the case's name.
TEST(primitive_transform, matrix_path_cases) {
  struct row {
    const char* what;
    std::function<bool()> holds;
  };
  const row table[] = {
      {"ipt under a moved parent gives the unparented world matrix",
       [] {
         auto parent = std::make_shared<object>("parent");
         parent->set_translation({5.0, 1.0, 0.0}, false);
         parent->set_rotation({0.0, 45.0, 0.0}, false);
         auto child = std::make_shared<object>("child");
         pose(*child);
         // This is taken before the child joins the parent, so it holds the child's own pose
         // alone.
         const matrix4 alone = child->get_world_matrix(true);
         parent->add_child(child);
         // Without this check the case would also pass if the parent had no effect at all.
         const bool differs_when_parented = largest_difference(child->get_world_matrix(true), alone) > 1e-3;
         // With ipt set, the parent drops out of the chain, and the parent matrix the child
         // reports is exactly the identity, hence the comparison with 0.
         child->ipt = true;
         const bool same = largest_difference(child->get_world_matrix(true), alone) < 1e-12 &&
                           largest_difference(child->get_parent_world_matrix(), matrix4::identity()) == 0.0;
         parent->clear();
         return differs_when_parented && same;
       }},
      {"offsets off ignore the three offsets",
       [] {
         object o("o");
         pose(o);
         // The reference is computed before the offsets are set. Passing false must then repeat
         // the very same arithmetic, so an exact match is asked for, while passing true must show
         // that the offsets were stored.
         const matrix4 before = o.get_world_matrix(false);
         o.set_translation_offset({3.0, 0.0, 0.0});
         o.set_rotation_offset({0.0, 40.0, 0.0});
         o.set_rotation_angle_offset(25.0);
         return largest_difference(o.get_world_matrix(false), before) == 0.0 &&
                largest_difference(o.get_world_matrix(true), before) > 1e-3;
       }},
      {"swap_zy acts on a plain object",
       [] {
         object o("o");
         o.swap_zy = true;
         // With a default pose only the swap acts: y and z change places and neither changes sign.
         const vector3 p = o.to_world({1.0, 2.0, 3.0}, false);
         return p == vector3{1.0, 3.0, 2.0};
       }},
      {"swap_zy does not act on a particle system",
       [] {
         particle_system_primitive o("ps");
         o.swap_zy = true;
         return o.to_world({1.0, 2.0, 3.0}, false) == vector3{1.0, 2.0, 3.0};
       }},
      {"rotation (90, 0, 0) about tco (0, 1, 0) keeps local (0, 1, 0) in place",
       [] {
         object o("o");
         // The centre is taken to the origin, the turn is made, and the centre is put back. A
         // point one unit above it in y, (0, 2, 0), turns by 90 degrees about x to one unit along
         // z, giving (0, 1, 1).
         o.set_tco({0.0, 1.0, 0.0});
         o.set_rotation({90.0, 0.0, 0.0}, false);
         const vector3 fixed = o.to_world({0.0, 1.0, 0.0}, false);
         const vector3 turned = o.to_world({0.0, 2.0, 0.0}, false);
         return math::length(fixed - vector3{0.0, 1.0, 0.0}) < 1e-12 &&
                math::length(turned - vector3{0.0, 1.0, 1.0}) < 1e-12;
       }},
      {"the inverse world matrix undoes the world matrix",
       [] {
         object o("o");
         pose(o);
         // The pose has unequal scales, so a transposed rotation would not do as the inverse.
         return largest_difference(o.get_inverse_world_matrix(true) * o.get_world_matrix(true),
                                   matrix4::identity()) < 1e-12;
       }},
  };
  for (const row& r : table) EXPECT_TRUE(r.holds()) << r.what;
}

TEST(primitive_transform, freezing_and_recentring_keep_the_world_matrix) {
  object o("o");
  pose(o);
  // Opacity is not part of the transformation, so this 0.4 has to be in the current key still
  // after the freeze.
  o.set_opacity(0.4, true);
  primitive_animation_key_set& keys = o.get_animation_keys();
  // The same pose is set again, this time with the flag, so that the first key holds it before it
  // is copied.
  o.set_translation({1.0, -2.0, 0.5}, true);
  o.set_scale({1.5, 0.5, 2.0}, true);
  o.set_rotation({10.0, 20.0, -30.0}, true);
  o.set_axis_rotation_angle(15.0, true);
  keys.add_key("other");  // a copy of the current key
  // The new key is now the current one. Its translation is set apart from the object's own, (1,
  // -2, 0.5), to tell apart which of the two the freeze uses to shift the other keys.
  keys.get_current_key()->translate = {4.0, 4.0, 4.0};
  o.set_translation({1.0, -2.0, 0.5}, false);
  const matrix4 before = o.get_world_matrix(false);
  const vector3 old_tco = o.get_tco();

  // The pose fields return to their defaults while the world matrix stays, because the scale and
  // the rest are carried on in the frozen part of the chain.
  o.freeze_transformation();
  EXPECT_LT(largest_difference(o.get_world_matrix(false), before), 1e-12);
  EXPECT_EQ(o.get_translation(), (vector3{0.0, 0.0, 0.0}));
  EXPECT_EQ(o.get_rotation(), (vector3{0.0, 0.0, 0.0}));
  EXPECT_EQ(o.get_scale(), (vector3{1.0, 1.0, 1.0}));
  EXPECT_EQ(o.get_scale_freeze(), (vector3{1.5, 0.5, 2.0}));
  // The centre takes the frozen scale, (0.2, 0.3, -0.1) becoming (0.3, 0.15, -0.2), or later
  // rotations would turn about another point.
  EXPECT_LT(math::length(o.get_tco() - vector3{old_tco.x() * 1.5, old_tco.y() * 0.5, old_tco.z() * 2.0}), 1e-15);
  // The current key holds the reset pose; the other moved by the same amounts.
  const primitive_animation_key* current = keys.get_current_key();
  EXPECT_EQ(current->translate, (vector3{0.0, 0.0, 0.0}));
  EXPECT_EQ(current->scale, (vector3{1.0, 1.0, 1.0}));
  EXPECT_EQ(current->rotate, (vector3{0.0, 0.0, 0.0}));
  EXPECT_DOUBLE_EQ(current->opacity, 0.4);
  // The first key moves by the current key's translation, not the object's: (1, -2, 0.5) - (4, 4,
  // 4) = (-3, -6, -3.5).
  const primitive_animation_key* first = keys.get_key(0);
  EXPECT_LT(math::length(first->translate - vector3{1.0 - 4.0, -2.0 - 4.0, 0.5 - 4.0}), 1e-12);

  // Both a unit and an unequal scale are tried, since rotation and scale can be exchanged freely
  // only when the scale is uniform.
  for (const vector3 scale : {vector3{1.0, 1.0, 1.0}, vector3{2.0, 0.5, 3.0}}) {
    object r("r");
    pose(r);
    r.set_scale(scale, false);
    const matrix4 kept = r.get_world_matrix(false);
    r.set_tco_keep_pose({-0.4, 0.7, 1.1});
    EXPECT_LT(largest_difference(r.get_world_matrix(false), kept), 1e-12) << scale.x();
    EXPECT_EQ(r.get_tco(), (vector3{-0.4, 0.7, 1.1}));
    // The rotation reads zero although the matrix still has its turn, so another part of the chain
    // now carries it.
    EXPECT_EQ(r.get_rotation(), (vector3{0.0, 0.0, 0.0}));
    EXPECT_EQ(r.get_scale(), scale) << "the scale stays";
  }
}

TEST(primitive_transform, set_world_matrix_gives_back_the_pose) {
  auto parent = std::make_shared<object>("parent");
  parent->set_translation({0.0, 2.0, 1.0}, false);
  parent->set_rotation({0.0, 0.0, 30.0}, false);
  auto child = std::make_shared<object>("child");
  parent->add_child(child);
  // A centre away from the origin adds its own share to the matrix, which has to be taken out
  // before the translation comes back as (1, 2, 3).
  child->set_tco({0.5, 0.0, 0.0});
  child->set_translation({1.0, 2.0, 3.0}, false);
  child->set_rotation({30.0, -40.0, 200.0}, false);
  child->set_scale({2.0, 3.0, 0.5}, false);
  // The matrix includes the parent's moves, so setting it has to remove them before the child's
  // pose is read off.
  const matrix4 m = child->get_world_matrix(true);
  // The pose is wiped so that the values checked below can come from the matrix alone. The centre
  // has to survive this, as the same translation is found only with the same centre.
  child->reset_transformation();
  child->set_world_matrix(m, false);
  EXPECT_LT(math::length(child->get_translation() - vector3{1.0, 2.0, 3.0}), 1e-9);
  EXPECT_LT(math::length(child->get_scale() - vector3{2.0, 3.0, 0.5}), 1e-9);
  const vector3 r = child->get_rotation();
  EXPECT_NEAR(r.x(), 30.0, 1e-9);
  EXPECT_NEAR(r.y(), -40.0, 1e-9);
  // The same turn may come back as -160: adding 360 gives 200, and a returned 200 becomes 560 and
  // then 200 as well.
  EXPECT_NEAR(std::fmod(r.z() + 360.0, 360.0), 200.0, 1e-9) << "modulo 360";
  EXPECT_LT(largest_difference(child->get_world_matrix(true), m), 1e-9);
  parent->clear();
}

TEST(primitive_transform, texture_window_and_quad_without_a_model) {
  object o("no such model");
  o.set_tex_transfer_start({0.1, 0.2});
  o.set_tex_transfer_end({0.6, 0.9});
  // With no mesh to supply texture bounds, the window is returned as it was set.
  EXPECT_EQ(o.get_tex_transfer_start_uv(), (vector2{0.1, 0.2}));
  EXPECT_EQ(o.get_tex_transfer_end_uv(), (vector2{0.6, 0.9}));
  pose(o);
  // The present pose becomes the reference, so the quad is the unit one in spite of the scale and
  // rotation.
  o.reset_texture_quad_reference();
  EXPECT_FALSE(o.texture_quad_differs());
  const math::quad q = o.get_texture_quad();
  EXPECT_EQ(q.get_vertex(0), (vector2{0.0, 0.0}));
  EXPECT_EQ(q.get_vertex(2), (vector2{1.0, 1.0}));
}

TEST(primitive_transform, texture_space_of_a_real_mesh) {
  // A unit square whose texture coordinates span (0.25, 0.25)-(0.75, 0.75).
  auto square = std::make_shared<mesh_model>();
  for (const auto& p : {vector3{-0.5, -0.5, 0}, vector3{0.5, -0.5, 0}, vector3{0.5, 0.5, 0}, vector3{-0.5, 0.5, 0}}) {
    square->add_vertex(p);
    // This maps x = -0.5 to 0.25 and x = 0.5 to 0.75, and y likewise.
    square->get_texcoords().push_back({0.5 + p.x() / 2, 0.5 + p.y() / 2, 0.0});
  }
  const std::int32_t f = square->add_quad(0, 1, 2, 3);
  // Texture coordinates were pushed in the order of the vertices, so a corner's vertex index
  // serves as its texture index too.
  for (mesh_model::element_circulator c(*square, square->get_mapped_index(f)); !c.done(); c.next())
    square->set_texcoord_index(*c, square->get_halfedge_vertex(*c));
  square->compute_bounding_box();
  auto* models = singleton<model_library>::get_instance();
  models->name_model(*square, "texture_square");
  models->add_model(square);

  object o("texture_square");
  EXPECT_EQ(o.get_tex_transfer_start_uv(), (vector2{0.25, 0.25}));
  EXPECT_EQ(o.get_tex_transfer_end_uv(), (vector2{0.75, 0.75}));
  o.set_tex_transfer_start({0.5, 0.0});
  // The lower bound 0.25 is weighted by what the start leaves of the window: in x 0.5 + (1 - 0.5)
  // * 0.25 = 0.625, in y the start is 0 and the bound counts in full.
  EXPECT_EQ(o.get_tex_transfer_start_uv(), (vector2{0.5 + 0.5 * 0.25, 0.25}));
  // The start goes back to 0 so that the next two checks show normalising alone.
  o.set_tex_transfer_start({0.0, 0.0});
  o.set_normalize_tex(true);
  EXPECT_EQ(o.get_tex_transfer_start_uv(), (vector2{0.0, 0.0}));
  EXPECT_EQ(o.get_tex_transfer_end_uv(), (vector2{1.0, 1.0}));

  // Following the object's scaling: twice as wide halves the quad in x.
  o.set_texture_quad_follow(true, true);
  o.set_translation({1.0, 2.0, 3.0}, false);
  // Scaling is measured from this moment, so the reference must be taken before the scale changes.
  o.reset_texture_quad_reference();
  EXPECT_NEAR(o.get_texture_quad().get_size().x(), 1.0, 1e-12);
  o.set_scale({2.0, 1.0, 1.0}, false);
  const math::quad q = o.get_texture_quad();
  EXPECT_NEAR(q.get_size().x(), 0.5, 1e-12);
  EXPECT_NEAR(q.get_size().y(), 1.0, 1e-12);
  // N maps t to 2t - 0.5 in x: the bounds' centre 0.5 stays, so the origin is 0.5 - N(0.5) = 0.
  EXPECT_NEAR(q.get_origin().x(), 0.0, 1e-12);
  EXPECT_NEAR(q.get_origin().y(), 0.0, 1e-12);
  // Following is chosen per axis; turning it off for x brings back the stored width exactly, even
  // though the object is still scaled.
  o.set_texture_quad_follow(false, true);
  EXPECT_EQ(o.get_texture_quad().get_size().x(), 1.0) << "x keeps the stored quad";
  models->remove_model("texture_square");
}

class primitive_transform_gl : public gl::test::display_test {};

TEST_F(primitive_transform_gl, gl_path_matches_the_matrix_path_with_offsets) {
  // The window is held until the test ends, because the GL calls need its context to be current.
  auto window = gl::test::make_current_window();
  auto parent = std::make_shared<object>("parent");
  parent->set_translation({5.0, 1.0, 0.0}, false);
  parent->set_rotation({0.0, 45.0, 10.0}, false);
  auto child = std::make_shared<object>("child");
  pose(*child);
  child->set_translation_offset({0.5, 0.0, 0.0});
  child->set_rotation_offset({0.0, 5.0, 0.0});
  child->set_rotation_angle_offset(3.0);
  parent->add_child(child);
  // Single precision on the GL side.
  EXPECT_LT(largest_difference(gl_chain(*child), child->get_world_matrix(true)), 1e-4);
  // The child's offsets are not zero, so the two matrices must differ; with zero offsets the
  // comparison above would say nothing about them.
  EXPECT_GT(largest_difference(gl_chain(*child), child->get_world_matrix(false)), 1e-2)
      << "the GL path always applies the offsets";
  child->ipt = true;
  // This object has the child's pose and offsets but no parent, so its matrix is what the child
  // must give once ipt is set.
  object alone("alone");
  pose(alone);
  alone.set_translation_offset({0.5, 0.0, 0.0});
  alone.set_rotation_offset({0.0, 5.0, 0.0});
  alone.set_rotation_angle_offset(3.0);
  EXPECT_LT(largest_difference(gl_chain(*child), alone.get_world_matrix(true)), 1e-4)
      << "ipt keeps the parent's chain off the GL stack too";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  parent->clear();
}

}  // namespace
}  // namespace oxel::sg
