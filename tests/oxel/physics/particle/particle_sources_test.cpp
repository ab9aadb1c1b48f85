/*
 * Feeds the texture and primitive particle sources by hand and checks what they publish. A test
 * puts a value into an input slot, calls process, then reads the result from the source and from
 * its output slot. The texture source turns a GL texture into a list of accepted texels, and the
 * primitive source takes such a list along with a primitive and gives each texel a place on the
 * surface. Tests on the fixture need a GL window and a current compute context, in that order,
 * while the last two run without either. The read and write tests compare the text of two
 * successive writes.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph_data.h"
#include "oxel/math/matrix.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_sources.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/graph/graph_module.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/expect_assertions.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::physics::particle {
namespace {

namespace pc = platform::cuda;
using cuda_kernels::float3;

// A window and a compute context (the sources read GL textures back).
class particle_sources : public gl::test::shader_test {
 protected:
  // The GL window comes first because the compute context is created against the current GL
  // context.
  void SetUp() override {
    shader_test::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // CUDA calls would run with no window behind them.
    if (HasFatalFailure()) return;
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
  }
  void TearDown() override {
    // The context is still null when SetUp stopped early. It is destroyed before the base class
    // takes down the GL side it was created on.
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
    shader_test::TearDown();
  }
  pc::context ctx_ = nullptr;
};

// A texture of width x height texels of `channels` bytes each, as given.
gl::texture_rectangle texture_of(int width, int height, const std::vector<std::uint8_t>& bytes, GLenum format) {
  gl::texture_rectangle t;
  // The bytes are packed without row padding. A 2 x 2 GL_RGB picture has rows of 6 bytes, and
  // under the default alignment of 4 GL would step 8 bytes a row and read past the 12 byte vector.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  t.create(width, height, bytes.data(), format, static_cast<GLint>(format), GL_UNSIGNED_BYTE, false);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return t;
}

// The listed texel indices, sorted.
std::vector<std::uint32_t> listed(const cuda_kernels::particle_texture_data& d) {
  // A null count means the source holds no output. It gives the same empty list as a count of
  // zero, so a row that expects no texels accepts both.
  if (d.valid_count == nullptr) return {};
  std::vector<std::uint32_t> out(d.valid_indices, d.valid_indices + *d.valid_count);
  std::sort(out.begin(), out.end());
  return out;
}

// A source ready to be fed. The mode is set before the parameters are built so that their labels
// and visibility can follow it, and the slots must exist before feed looks one up.
std::unique_ptr<particle_texture_source> texture_source(std::uint32_t mode) {
  auto s = std::make_unique<particle_texture_source>();
  s->filter.mode = mode;
  s->rebuild_slots();
  s->rebuild_auto_parameters();
  return s;
}

// Runs one step with the picture on input slot 1. Feeding the same source again shows what it
// keeps from the step before.
void feed(particle_texture_source& s, const gl::texture_rectangle& t) {
  s.find_slot(1)->value = std::make_shared<graph::graph_texture_data>(t);
  s.process(0.1f);
}

TEST_F(particle_sources, the_texture_source_lists_the_texels_its_filter_lets_through) {
  // 4 x 2 texels: black, (128,128,128), (127,255,255), white, then grey levels.
  const std::vector<std::uint8_t> pixels{0,   0,   0,   255, 128, 128, 128, 255, 127, 255, 255, 255, 255, 255, 255, 255,
                                         10,  10,  10,  255, 200, 200, 200, 255, 0,   0,   0,   255, 60,  60,  60,  255};
  const gl::texture_rectangle t = texture_of(4, 2, pixels, GL_RGBA);
  auto none = texture_source(0);
  feed(*none, t);
  const cuda_kernels::particle_texture_data& d = none->get_texture_data();
  ASSERT_EQ(d.width, 4u);
  ASSERT_NE(d.valid_count, nullptr);
  EXPECT_EQ(*d.valid_count, 8u);
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Read without sorting: with mode 0 the list is every texel in index order.
    EXPECT_EQ(d.valid_indices[i], i);
    // Positions are column / width and row / height, so both stay below 1. Texel 6 is column 2 of
    // row 1 and lies at (0.5, 0.5).
    EXPECT_FLOAT_EQ(d.positions[i].x, static_cast<float>(i % 4) * 0.25f) << i;
    EXPECT_FLOAT_EQ(d.positions[i].y, static_cast<float>(i / 4) * 0.5f) << i;
  }
  EXPECT_EQ(d.colors[1].r, 128);
  const auto* out = dynamic_cast<const particle_texture_graph_data*>(none->find_slot(0)->value.get());
  ASSERT_NE(out, nullptr);
  // The output slot carries a pointer to the source's own structure and not a copy, so the source
  // has to outlive whoever reads it.
  EXPECT_EQ(out->data, &d);

  struct row {
    const char* what;
    std::uint32_t mode;
    float3 low, high;
    float distance;
    std::vector<std::uint32_t> texels;
  };
  // Channels are compared as fractions of 255. Texel 1 passes the threshold with 128 / 255 =
  // 0.502, texel 2 fails on its red alone with 127 / 255 = 0.498, and white sits exactly on the
  // upper bound and passes. In mode 2 the low colour is the reference, and distance 0 leaves only
  // the exact matches, the black texels 0 and 6.
  for (const row& r : std::vector<row>{{"threshold, bounds included", 1, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, 0, {1, 3, 5}},
                                       {"distance 0 from black", 2, {0, 0, 0}, {1, 1, 1}, 0, {0, 6}},
                                       {"another mode lists nothing", 7, {0, 0, 0}, {1, 1, 1}, 1, {}}}) {
    // A new source for each row, so no list from an earlier filter can be taken for this one's.
    auto s = texture_source(r.mode);
    s->filter.low = r.low;
    s->filter.high = r.high;
    s->filter.distance = r.distance;
    feed(*s, t);
    EXPECT_EQ(listed(s->get_texture_data()), r.texels) << r.what;
  }

  // A picture of the other kind keeps the last output; an invalid one releases everything.
  const gl::texture_rectangle rgb = texture_of(2, 2, std::vector<std::uint8_t>(12, 9), GL_RGB);
  feed(*none, rgb);
  EXPECT_EQ(none->get_texture_data().width, 4u);
  EXPECT_EQ(*none->get_texture_data().valid_count, 8u);
  feed(*none, gl::texture_rectangle());
  EXPECT_EQ(none->get_texture_data().width, 0u);
  EXPECT_EQ(none->get_texture_data().valid_count, nullptr);
}

TEST_F(particle_sources, depth_lists_the_band_between_its_thresholds_coloured_across_it) {
  // 16-bit depths, little-endian in two bytes each: 1000, 1500, 2000, 1250.
  const std::vector<std::uint16_t> depths{1000, 1500, 2000, 1250};
  std::vector<std::uint8_t> bytes;
  for (const std::uint16_t v : depths) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  auto s = texture_source(3);
  s->filter.depth_min = 1000;
  s->filter.depth_max = 2000;
  s->filter.low = {1, 0, 0};
  s->filter.high = {0, 0.5f, 1};
  // Two channels of one byte hold one depth: the low byte lands in red and the high byte in green.
  feed(*s, texture_of(4, 1, bytes, GL_RG));
  const cuda_kernels::particle_texture_data& d = s->get_texture_data();
  // Unlike the colour thresholds, this band leaves its bounds out: 1000 and 2000 are dropped, 1500
  // and 1250 stay.
  EXPECT_EQ(listed(d), (std::vector<std::uint32_t>{1, 3}));
  ASSERT_NE(d.colors, nullptr);
  // Depth 1500 is halfway through the band, so the colour is the mean of low and high, (0.5, 0.25,
  // 0.5). Times 255 that is 127.5, 63.75 and 127.5, and the fraction is cut off, not rounded.
  EXPECT_EQ(d.colors[1].r, 127);
  EXPECT_EQ(d.colors[1].g, 63);
  EXPECT_EQ(d.colors[1].b, 127);
  EXPECT_EQ(d.colors[1].a, 255);
  // Texel 2 is not listed but still has its position. In this mode z is the raw depth and x the
  // column itself, 3 for the last texel, where the colour modes give fractions of the width.
  EXPECT_FLOAT_EQ(d.positions[2].z, 2000.0f);
  EXPECT_FLOAT_EQ(d.positions[3].x, 3.0f);
  // An RGBA picture is not a depth picture: the output stays.
  feed(*s, texture_of(1, 1, {1, 2, 3, 4}, GL_RGBA));
  EXPECT_EQ(s->get_texture_data().width, 4u);
}

// The read-back buffer cannot be registered with the kernels while no
// compute context is current: the module says so, keeps nothing and offers
// nothing, and registers once a context is current again.
TEST_F(particle_sources, a_failed_registration_is_logged_and_leaves_the_source_empty) {
  const gl::texture_rectangle t = texture_of(2, 2, std::vector<std::uint8_t>(16, 200), GL_RGBA);
  auto s = texture_source(0);
  s->set_module_name("Depth Cam");
  pc::context popped = nullptr;
  ASSERT_EQ(pc::ctx_pop_current(&popped), pc::result::success);
  // Confirms that the context taken off is the fixture's own, the one pushed back below.
  ASSERT_EQ(popped, ctx_);
  {
    // The capture lives only in this block, so it holds the messages of the failing step and not
    // those of the later, successful one.
    const oxel::test::log_capture log;
    feed(*s, t);
    EXPECT_EQ(log.count(ERROR, "cudaGraphicsGLRegisterBuffer of module 'Depth Cam' : failed."), 1);
    for (const auto& m : log.messages())
      if (m.level == ERROR) { EXPECT_NE(m.channel.find("Particle System"), std::string::npos) << m.text; }
  }
  EXPECT_EQ(s->get_texture_data().width, 0u);
  EXPECT_EQ(s->get_texture_data().valid_count, nullptr);
  EXPECT_EQ(s->find_slot(0)->value, nullptr);
  ASSERT_EQ(pc::ctx_push_current(ctx_), pc::result::success);
  feed(*s, t);
  ASSERT_NE(s->get_texture_data().valid_count, nullptr);
  EXPECT_EQ(*s->get_texture_data().valid_count, 4u);
}

TEST_F(particle_sources, the_filter_mode_shows_only_its_own_parameters) {
  auto s = texture_source(2);
  const auto visible = [&](int id) { return s->find_auto_parameter(id)->is_visible; };
  EXPECT_TRUE(visible(0));
  EXPECT_TRUE(visible(1));
  EXPECT_EQ(s->find_auto_parameter(1)->s_value, "Reference Color");
  EXPECT_TRUE(visible(9));
  for (int id : {5, 10, 11}) EXPECT_FALSE(visible(id)) << id;
  // The order matters: the handler reads the selection, so the value is set first. The call then
  // carries it into filter.mode, relabels parameter 1, swaps which parameters are visible and
  // flags the layout as changed.
  s->get_auto_parameter_selection(0)->value = 1;
  s->on_editable_parameter_change(0);
  EXPECT_EQ(s->filter.mode, 1u);
  EXPECT_EQ(s->find_auto_parameter(1)->s_value, "Low Threshold");
  EXPECT_EQ(s->find_auto_parameter(5)->s_value, "High Threshold");
  EXPECT_TRUE(visible(5));
  EXPECT_FALSE(visible(9));
  EXPECT_TRUE(s->layout_changed);

  std::ostringstream out;
  s->filter.distance = 0.25f;
  s->write(out);
  EXPECT_NE(out.str().find("<filtering_mode>\n1</filtering_mode>\n<filtering_low_threshold>\n0 0 0"
                           "</filtering_low_threshold>\n"),
            std::string::npos)
      << out.str();
  // Starts in mode 0, so the mode 1 found after reading can only come from the text.
  const auto made_back = texture_source(0);
  particle_texture_source& back = *made_back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.filter.mode, 1u);
  EXPECT_FLOAT_EQ(back.filter.distance, 0.25f);
  std::ostringstream again;
  back.write(again);
  // Comparing the whole text covers each element that is written, including those not checked by
  // name above.
  EXPECT_EQ(again.str(), out.str());
}

TEST_F(particle_sources, a_primitive_source_uploads_its_surface_and_maps_a_texture_through_its_uv_layout) {
  // A unit quad in z = 0 whose texture layout covers the left half of the square.
  auto quad = std::make_shared<sg::mesh_model>();
  quad->name = "half-mapped quad";
  const std::array<sg::mesh_model::point, 4> corners{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  for (const auto& c : corners) quad->add_vertex(c);
  const std::int32_t face = quad->add_quad(0, 1, 2, 3);
  ASSERT_GE(face, 0);
  // Halving x squeezes the layout: surface x from 0 to 1 takes u from 0 to 0.5, while v equals y.
  for (const auto& c : corners) quad->get_texcoords().push_back({c[0] * 0.5, c[1], 0});
  std::int32_t h = quad->get_mapped_index(face);
  // Walks the four halfedges round the face and gives each corner the texture coordinate with its
  // vertex's number. This works because the coordinates were added in the same order as the
  // vertices.
  for (int k = 0; k < 4; ++k, h = quad->get_links(h).next)
    quad->set_texcoord_index(h, quad->get_halfedge_vertex(h));
  quad->compute_bounding_box();
  // The primitive picks its model by name, so the library must hold the quad before set_model_name
  // is called.
  singleton<sg::model_library>::get_instance()->add_model(quad);
  sg::scene_graph scene;
  graph::set_scene_graph(&scene);
  sg::primitive* shown = scene.add_primitive("Cube", nullptr);
  ASSERT_NE(shown, nullptr);
  shown->set_model_name("half-mapped quad", false);

  particle_primitive_source source;
  source.rebuild_slots();
  // Without a primitive on input 2: nothing is published.
  source.process(0.1f);
  EXPECT_EQ(source.find_slot(1)->value, nullptr);
  source.find_slot(2)->value = std::make_shared<graph::graph_primitive_data>(shown);
  source.process(0.1f);
  const cuda_kernels::cuda_primitive& surface = source.get_primitive();
  EXPECT_EQ(surface.triangle_count, 2u);
  ASSERT_NE(surface.triangles, nullptr);
  EXPECT_NEAR(surface.bounding_center.x, 0.5f, 1e-5f);
  EXPECT_NEAR(surface.bounding_radius, static_cast<float>(quad->get_radius()), 1e-5f);
  EXPECT_GT(surface.bounding_radius, 0.0f);
  const auto* out = dynamic_cast<const particle_primitive_graph_data*>(source.find_slot(1)->value.get());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->primitive, &surface);
  EXPECT_EQ(out->texture_data, nullptr);  // no texture: triangles only

  // A 64 x 64 texture listing every texel.
  constexpr std::uint32_t side = 64;
  std::vector<cuda_kernels::uchar4> colors(side * side, {200, 100, 50, 255});
  std::vector<float3> positions(side * side);
  std::uint32_t count = side * side;
  std::vector<std::uint32_t> indices(side * side);
  for (std::uint32_t i = 0; i < side * side; ++i) indices[i] = i;
  cuda_kernels::particle_texture_data texture;
  texture.width = texture.height = side;
  // The structure holds bare pointers into these local vectors and the local count, so they must
  // stay alive and unresized while the source processes them.
  texture.colors = colors.data();
  texture.positions = positions.data();
  texture.valid_count = &count;
  texture.valid_indices = indices.data();
  // The same kind of data that a texture source publishes on its slot 0.
  source.find_slot(0)->value = std::make_shared<particle_texture_graph_data>(&texture);
  source.process(0.1f);
  const cuda_kernels::particle_texture_data& mapped = source.get_texture_data();
  ASSERT_EQ(mapped.width, side);
  ASSERT_NE(mapped.positions, nullptr);
  // Texels that miss the layout stay in the list, so the count does not drop to half. They are
  // told apart by their position.
  EXPECT_EQ(*mapped.valid_count, side * side);
  EXPECT_EQ(mapped.colors[5].g, 100);
  out = dynamic_cast<const particle_primitive_graph_data*>(source.find_slot(1)->value.get());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->texture_data, &mapped);
  // Texel (10, 20) carries the surface point (20.5 / 32, 20.5 / 64, 0).
  const float3 left = mapped.positions[20 * side + 10];
  // The texel centre has u = 10.5 / 64, and since u is x / 2 the surface x is 10.5 / 32 = 0.328.
  // One column is 1 / 32 = 0.031 wide on the surface, so the tolerance of 0.02 still catches a
  // shift by one column.
  EXPECT_NEAR(left.x, 10.5f / 32.0f, 0.02f);
  EXPECT_NEAR(left.y, 20.5f / 64.0f, 0.02f);
  EXPECT_NEAR(left.z, 0.0f, 0.01f);
  // The right half is outside the layout.
  const float3 right = mapped.positions[20 * side + 50];
  // -10000 marks a texel with no surface under it: column 50 has u = 50.5 / 64 = 0.79, beyond the
  // 0.5 where the layout ends.
  EXPECT_FLOAT_EQ(right.x, -10000.0f);
  EXPECT_FLOAT_EQ(right.z, -10000.0f);
  // The texture gone, the texture path goes too.
  source.find_slot(0)->value = nullptr;
  source.process(0.1f);
  EXPECT_EQ(source.get_texture_data().positions, nullptr);
  source.release_everything();
  // The scene is a local object and the model library is shared by the whole process, so the
  // pointer is cleared before the scene ends and the quad is removed by name.
  graph::set_scene_graph(nullptr);
  singleton<sg::model_library>::get_instance()->remove_model("half-mapped quad");
}

// build_surface needs only a mesh and a matrix, so no window or compute context is set up here.
TEST(particle_primitive_source, surfaces_are_face_fans_or_tiny_triangles_of_a_point_set) {
  const math::matrix<4, 4, double> identity;  // a new matrix is the identity
  sg::mesh_model quad;
  const std::int32_t a = quad.add_vertex({0, 0, 0});
  const std::int32_t b = quad.add_vertex({1, 0, 0});
  const std::int32_t c = quad.add_vertex({1, 1, 0});
  const std::int32_t d = quad.add_vertex({0, 1, 0});
  ASSERT_GE(quad.add_quad(a, b, c, d), 0);
  const auto faces = particle_primitive_source::build_surface(quad, identity);
  ASSERT_EQ(faces.size(), 2u);
  for (const auto& t : faces) {
    // Both triangles of the fan start at the face's first corner, (0, 0, 0). The corners run
    // counter-clockwise seen from +z, which gives the normal its direction.
    EXPECT_FLOAT_EQ(t.a.x, 0.0f);
    EXPECT_FLOAT_EQ(t.normal.z, 1.0f);
  }
  sg::mesh_model points;
  for (int i = 0; i < 100; ++i) points.add_vertex({static_cast<double>(i), 2, 3});
  const auto dots = particle_primitive_source::build_surface(points, identity);
  ASSERT_EQ(dots.size(), 100u);
  EXPECT_FLOAT_EQ(dots[7].a.x, 7.0f);
  // A vertex without faces becomes a right triangle with legs of 0.001 along x and y. Near 7 a
  // float moves in steps of about 5e-7, so the leg cannot be exact and a tolerance of 1e-6 is
  // used.
  EXPECT_NEAR(dots[7].b.x - dots[7].a.x, 0.001f, 1e-6f);
  EXPECT_NEAR(dots[7].c.y - dots[7].a.y, 0.001f, 1e-6f);
  EXPECT_EQ(dots[7].b.y, dots[7].a.y);
  EXPECT_FLOAT_EQ(dots[7].normal.z, 1.0f);
  // With neither faces nor vertices the surface is an empty list.
  sg::mesh_model empty;
  EXPECT_TRUE(particle_primitive_source::build_surface(empty, identity).empty());
}

TEST(particle_sources_elements, sources_write_what_they_read) {
  for (const int type : {particle_module_type::texture_source, particle_module_type::primitive_source}) {
    std::unique_ptr<graph::graph_module> m = create_particle_module(type);
    ASSERT_NE(m, nullptr) << type;
    std::ostringstream out;
    m->write(out);
    // The text is read into a second module of the same type, so the module that wrote it cannot
    // supply the values.
    std::unique_ptr<graph::graph_module> back = create_particle_module(type);
    std::istringstream in(out.str());
    back->read(in);
    std::ostringstream again;
    back->write(again);
    EXPECT_EQ(again.str(), out.str()) << type;
  }
}

}  // namespace
}  // namespace oxel::physics::particle
