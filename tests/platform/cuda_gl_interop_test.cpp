/*
 * Checks that a GL buffer can be shared with compute code: registered as a resource, mapped to a
 * pointer, changed through it, and unmapped so that GL sees the result. The fixture makes the
 * window first, then the compute context and a buffer of seeded bytes, because registering needs a
 * live GL buffer and mapping needs a current compute context. Each test compares what GL reads
 * back with bytes computed separately. The last one runs the whole path of a video frame, from a
 * pitched surface through a kernel into a pixel buffer.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "platform/cuda/gl_interop.h"
#include "platform/cuda/launch.h"
#include "platform/cuda/module.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace cu = platform::cuda;

namespace {

// The same seed gives the same bytes on each run, since the output of mt19937 is fixed by the
// standard; the cast keeps the low eight bits of each number.
std::vector<std::uint8_t> seeded_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// A GL window current on the test's thread, a compute context current too,
// and one GL buffer holding seeded bytes.
class cuda_gl_interop : public oxel::gl::test::display_test {
 protected:
  static constexpr unsigned seed = 20240611;

  void SetUp() override {
    display_test::SetUp();
    // Has to come before make_buffer, whose GL calls need a context current on this thread.
    window_ = oxel::gl::test::make_current_window();
    cu::present_default_devices();
    // A failed ASSERT leaves SetUp at once, so ctx_ and buffer_ can still be null or 0 in
    // TearDown.
    ASSERT_EQ(cu::init(0), cu::result::success);
    ASSERT_EQ(cu::gl_ctx_create(ctx_, cu::ctx_sched_blocking_sync, 0), cu::result::success);
    original_ = seeded_bytes(1000, seed);
    buffer_ = make_buffer(original_);
  }
  void TearDown() override {
    // The window is a member and is destroyed only with the fixture object, so its GL context
    // still exists for this call.
    if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
    if (ctx_ != nullptr) cu::ctx_destroy(ctx_);
  }

  // GL copies the bytes during glBufferData, so a temporary vector may be passed. The array
  // binding is left at 0.
  static GLuint make_buffer(const std::vector<std::uint8_t>& bytes) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
  }

  static std::vector<std::uint8_t> gl_contents(GLuint buffer, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), bytes.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return bytes;
  }

  // The mapped bytes of a resource as a vector (empty when it is not mapped).
  static std::vector<std::uint8_t> mapped_bytes(cu::graphics_resource r) {
    cu::device_ptr ptr = 0;
    std::size_t size = 0;
    if (cu::graphics_resource_get_mapped_pointer(ptr, size, r) != cu::result::success) return {};
    // The device is the CPU, so a device pointer is an ordinary address that the test can read
    // directly.
    const auto* p = reinterpret_cast<const std::uint8_t*>(ptr);
    // Copied out, so the result stays usable after the resource is unmapped.
    return std::vector<std::uint8_t>(p, p + size);
  }

  // Gives the live mapping and not a copy, for tests that write as a kernel would. Call it only
  // after a successful map, and drop the pointer at the unmap.
  static std::uint8_t* mapped_data(cu::graphics_resource r) {
    cu::device_ptr ptr = 0;
    std::size_t size = 0;
    cu::graphics_resource_get_mapped_pointer(ptr, size, r);
    return reinterpret_cast<std::uint8_t*>(ptr);
  }

  std::unique_ptr<oxel::gl::gl_window> window_;
  cu::context ctx_ = nullptr;
  std::vector<std::uint8_t> original_;
  GLuint buffer_ = 0;
};

}  // namespace

TEST_F(cuda_gl_interop, map_and_unmap_copy_through_gl_and_back_byte_identical) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  cu::graphics_resource r = nullptr;
  ASSERT_EQ(cu::graphics_gl_register_buffer(r, buffer_, cu::register_flags_none), cu::result::success);
  ASSERT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::success);
  EXPECT_EQ(mapped_bytes(r), original_);
  ASSERT_EQ(cu::graphics_unmap_resources(1, &r, nullptr), cu::result::success);
  // Unmapping untouched bytes must leave the buffer as it was.
  EXPECT_EQ(gl_contents(buffer_, original_.size()), original_);

  // What a kernel writes reaches GL, and the next map reads it back.
  ASSERT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::success);
  std::uint8_t* data = mapped_data(r);
  std::vector<std::uint8_t> changed = original_;
  // Inverting changes every byte (0x5C would become 0xA3), so no position can pass by still
  // holding its old value. The same value goes into the mapping and into the expected copy.
  for (std::size_t i = 0; i < changed.size(); ++i) data[i] = changed[i] = static_cast<std::uint8_t>(~changed[i]);
  ASSERT_EQ(cu::graphics_unmap_resources(1, &r, nullptr), cu::result::success);
  EXPECT_EQ(gl_contents(buffer_, changed.size()), changed);
  ASSERT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::success);
  EXPECT_EQ(mapped_bytes(r), changed);
  cu::graphics_unmap_resources(1, &r, nullptr);
  cu::graphics_unregister_resource(r);
}

TEST_F(cuda_gl_interop, register_flags_skip_the_read_or_the_write_back) {
  cu::graphics_resource discard = nullptr;
  ASSERT_EQ(cu::graphics_gl_register_buffer(discard, buffer_, cu::register_flags_write_discard),
            cu::result::success);
  ASSERT_EQ(cu::graphics_map_resources(1, &discard, nullptr), cu::result::success);
  // With write_discard the old contents are not read: the mapping starts as 1000 zero bytes,
  // although the buffer holds seeded ones.
  EXPECT_EQ(mapped_bytes(discard), std::vector<std::uint8_t>(original_.size(), 0));
  std::memset(mapped_data(discard), 0x5C, original_.size());
  ASSERT_EQ(cu::graphics_unmap_resources(1, &discard, nullptr), cu::result::success);
  EXPECT_EQ(gl_contents(buffer_, original_.size()), std::vector<std::uint8_t>(original_.size(), 0x5C));
  cu::graphics_unregister_resource(discard);

  cu::graphics_resource read_only = nullptr;
  ASSERT_EQ(cu::graphics_gl_register_buffer(read_only, buffer_, cu::register_flags_read_only),
            cu::result::success);
  ASSERT_EQ(cu::graphics_map_resources(1, &read_only, nullptr), cu::result::success);
  // These bytes must be dropped at the unmap. The buffer then still holds the 0x5C left by the
  // first half, so the two halves depend on their order.
  std::memset(mapped_data(read_only), 0x11, original_.size());
  ASSERT_EQ(cu::graphics_unmap_resources(1, &read_only, nullptr), cu::result::success);
  EXPECT_EQ(gl_contents(buffer_, original_.size()), std::vector<std::uint8_t>(original_.size(), 0x5C));
  cu::graphics_unregister_resource(read_only);
}

TEST_F(cuda_gl_interop, mapping_keeps_the_copy_read_binding) {
  // A second buffer with its own name, so a binding reset to 0 or left on buffer_ would both be
  // noticed.
  const GLuint other = make_buffer({1, 2, 3});
  glBindBuffer(GL_COPY_READ_BUFFER, other);
  cu::graphics_resource r = nullptr;
  ASSERT_EQ(cu::graphics_gl_register_buffer(r, buffer_, cu::register_flags_none), cu::result::success);
  ASSERT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::success);
  ASSERT_EQ(cu::graphics_unmap_resources(1, &r, nullptr), cu::result::success);
  GLint bound = 0;
  glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), other);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  glDeleteBuffers(1, &other);
  cu::graphics_unregister_resource(r);
}

TEST_F(cuda_gl_interop, misuse_is_refused_with_its_reason) {
  cu::graphics_resource r = nullptr;
  // Refused in turn: the name 0, a name this test never created, and a flag value that is not
  // accepted. The valid registration after them shows that r is still usable.
  EXPECT_EQ(cu::graphics_gl_register_buffer(r, 0, cu::register_flags_none), cu::result::invalid_value);
  EXPECT_EQ(cu::graphics_gl_register_buffer(r, 4242, cu::register_flags_none), cu::result::invalid_value);
  EXPECT_EQ(cu::graphics_gl_register_buffer(r, buffer_, 8), cu::result::invalid_value);
  ASSERT_EQ(cu::graphics_gl_register_buffer(r, buffer_, cu::register_flags_none), cu::result::success);

  // At this point the resource is registered but not mapped, so asking for its pointer and
  // unmapping it are both refused.
  cu::device_ptr ptr = 0;
  std::size_t size = 0;
  EXPECT_EQ(cu::graphics_resource_get_mapped_pointer(ptr, size, r), cu::result::not_mapped);
  EXPECT_EQ(cu::graphics_unmap_resources(1, &r, nullptr), cu::result::not_mapped);
  ASSERT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::success);
  EXPECT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::already_mapped);
  ASSERT_EQ(cu::graphics_unmap_resources(1, &r, nullptr), cu::result::success);

  // Without a current compute context nothing is mapped.
  cu::ctx_pop_current(nullptr);
  EXPECT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::invalid_context);
  // Made current again, so that the next failure is due to the deleted buffer and not to a missing
  // context.
  cu::ctx_push_current(ctx_);

  // A buffer deleted behind the resource's back cannot be copied.
  glDeleteBuffers(1, &buffer_);
  // Tells TearDown that there is nothing left to delete.
  buffer_ = 0;
  EXPECT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::map_failed);
  // The failed map must not leave the resource half mapped; it can still be unregistered, but only
  // once.
  EXPECT_EQ(cu::graphics_resource_get_mapped_pointer(ptr, size, r), cu::result::not_mapped);
  EXPECT_EQ(cu::graphics_unregister_resource(r), cu::result::success);
  EXPECT_EQ(cu::graphics_unregister_resource(r), cu::result::invalid_handle);
}

TEST_F(cuda_gl_interop, nv12_frame_reaches_a_pixel_buffer_through_the_passthru_kernel) {
  // The clip decoder's path: a decoded surface with a wide pitch copied into a
  // pixel-unpack buffer of width × height × 3/2 bytes.
  const int width = 96, height = 40, surface_pitch = 128;
  SCOPED_TRACE("seed " + std::to_string(seed));
  // 40 luma rows and 20 chroma rows of 128 bytes each make 7680 bytes, of which the last 32 in
  // every row are padding.
  const std::vector<std::uint8_t> surface =
      seeded_bytes(static_cast<std::size_t>(surface_pitch * (height + height / 2)), seed);
  // Holds 96 × 40 × 3/2 = 5760 bytes. It is allocated without data, so its contents are undefined
  // until the kernel's output is copied in.
  GLuint pbo = 0;
  glGenBuffers(1, &pbo);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo);
  glBufferData(GL_PIXEL_UNPACK_BUFFER, width * height * 3 / 2, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

  cu::graphics_resource r = nullptr;
  ASSERT_EQ(cu::graphics_gl_register_buffer(r, pbo, cu::register_flags_none), cu::result::success);
  cu::module m = nullptr;
  ASSERT_EQ(cu::module_load(m, "NV12ToARGB_drvapi64.ptx"), cu::result::success);
  cu::function f = nullptr;
  ASSERT_EQ(cu::module_get_function(f, m, "Passthru_drvapi"), cu::result::success);
  ASSERT_EQ(cu::graphics_map_resources(1, &r, nullptr), cu::result::success);
  cu::device_ptr dst = 0;
  std::size_t size = 0;
  ASSERT_EQ(cu::graphics_resource_get_mapped_pointer(dst, size, r), cu::result::success);
  ASSERT_EQ(size, static_cast<std::size_t>(width * height * 3 / 2));
  std::uint64_t src = reinterpret_cast<std::uint64_t>(surface.data());
  // The kernel gets a pointer to each argument, so these need to be variables that live through
  // the launch, listed in the order the kernel reads them.
  int src_pitch = surface_pitch, dst_pitch = width, w = width, h = height;
  void* params[] = {&src, &src_pitch, &dst, &dst_pitch, &w, &h};
  // Rounds up to whole blocks: (96 + 63) >> 6 = 2 across and (40 + 15) >> 4 = 3 down. At two
  // pixels per thread, 2 blocks of 32 threads span 128 pixels and 3 blocks of 16 span 48 rows,
  // enough for the frame.
  ASSERT_EQ(cu::launch_kernel(f, {(width + 63u) >> 6, (height + 15u) >> 4, 1}, {32, 16, 1}, 0, nullptr, params,
                              nullptr),
            cu::result::success);
  // The kernel wrote to the mapping; GL sees the bytes only after this.
  ASSERT_EQ(cu::graphics_unmap_resources(1, &r, nullptr), cu::result::success);

  // The frame without padding: the first 96 bytes of each of the 60 surface rows, back to back.
  std::vector<std::uint8_t> expected;
  for (int row = 0; row < height + height / 2; ++row)
    expected.insert(expected.end(), surface.begin() + row * surface_pitch, surface.begin() + row * surface_pitch + width);
  EXPECT_EQ(gl_contents(pbo, expected.size()), expected);
  // Unregistered while the buffer still exists; the buffer itself goes last.
  cu::graphics_unregister_resource(r);
  cu::module_unload(m);
  glDeleteBuffers(1, &pbo);
}
