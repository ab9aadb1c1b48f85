/*
 * Exercises the texture handles themselves: when a name comes into being, when storage is kept or
 * redefined, and what uploads leave in GL. Texels and level sizes are read back from GL directly,
 * because the handle's getters report recorded values that can differ from the real storage.
 * Refused calls are checked through captured log messages and must leave the handle empty. The
 * last tests need no fixture and check the byte and bit sizes worked out from format constants.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_format.h"
#include "oxel/gl/transfer_stats.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::gl {
namespace {

using test::name_exists;
using test::random_bytes;
using texture_test = test::texture_test;

TEST_F(texture_test, fresh_handle_is_empty_until_its_first_bind_makes_a_name) {
  oxel::test::log_capture log;
  // get_id() on an empty handle trips an assertion, which is expected here and must not count as a
  // failure.
  oxel::test::expect_assertions expected_assertions;
  texture_rectangle tex;
  EXPECT_FALSE(tex.is_valid());
  EXPECT_EQ(tex.get_width(), 0);
  EXPECT_EQ(tex.get_height(), 0);
  EXPECT_EQ(tex.get_depth(), 0);
  EXPECT_EQ(tex.get_format(), GL_RGB);
  EXPECT_EQ(tex.get_id(), 0u);
  // One message means that only get_id() complains; the size and format getters answer quietly
  // with defaults.
  EXPECT_EQ(log.count(ERROR, "valid_"), 1);

  // Binding is enough to create the name and make the handle valid, even though no storage has
  // been given to it yet.
  tex.bind();
  EXPECT_TRUE(tex.is_valid());
  EXPECT_NE(tex.get_id(), 0u);
  EXPECT_TRUE(name_exists(tex.get_id()));
  tex.disable();
}

TEST_F(texture_test, uploads_read_back_byte_identical_with_packed_rows) {
  struct upload_case {
    GLenum format;
    GLint internal_format;
    int width, height, channels;
  };
  // Odd widths of RGB rows are not 4-byte multiples: only packed rows survive.
  for (const upload_case& c : {upload_case{GL_RGBA, GL_RGBA8, 37, 11, 4},
                               upload_case{GL_RGB, GL_RGB8, 13, 7, 3},
                               upload_case{GL_BGRA, GL_RGBA8, 5, 3, 4}}) {
    // Derived from the size and printed on failure, so the data can be reproduced: 37 x 11 uses
    // seed 3711.
    const unsigned seed = static_cast<unsigned>(c.width * 100 + c.height);
    const auto bytes = random_bytes(static_cast<std::size_t>(c.width) * c.height * c.channels, seed);
    texture_rectangle tex;
    tex.create(c.width, c.height, bytes.data(), c.format, c.internal_format, GL_UNSIGNED_BYTE, false);
    ASSERT_TRUE(tex.is_valid());
    EXPECT_EQ(tex.get_width(), c.width);
    EXPECT_EQ(tex.get_format(), c.internal_format);

    std::vector<std::uint8_t> back(bytes.size());
    // At the default alignment of 4, GL would pad each 39-byte row of the 13-wide RGB case to 40
    // and write past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    tex.enable();
    tex.bind();
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, c.format, GL_UNSIGNED_BYTE, back.data());
    tex.disable();
    EXPECT_EQ(back, bytes) << "seed " << seed << " width " << c.width;
  }
}

TEST_F(texture_test, allocate_reuses_matching_storage_and_respecifies_under_the_same_name) {
  texture_rectangle tex;
  tex.allocate(64, 32, GL_RGBA8);
  const GLuint name = tex.get_id();
  const double written = get_transfer_total(transfer_kind::write);
  tex.allocate(64, 32, GL_RGBA8);
  EXPECT_EQ(get_transfer_total(transfer_kind::write), written);  // no create at all

  // Another internal format needs new storage but keeps the name, so nothing has to be queued for
  // deletion.
  tex.allocate(64, 32, GL_RGB8);
  EXPECT_EQ(tex.get_id(), name);
  EXPECT_EQ(tex.get_format(), GL_RGB8);
  GLint internal = 0;
  tex.enable();
  tex.bind();
  // Asks GL itself, since get_format() only shows what the handle has recorded.
  glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
  tex.disable();
  EXPECT_EQ(internal, GL_RGB8);
  EXPECT_TRUE(manager->get_delete_queue().empty());
}

// set_width changes the recorded size alone. The flag it raises is the one that makes a texture
// view rebuild.
TEST_F(texture_test, recorded_size_changes_touch_no_storage_and_raise_the_change_flag) {
  texture_rectangle tex;
  tex.allocate(16, 8, GL_RGBA8);
  texture_view view;
  view.displayed = true;
  // The allocation raised the flag; a fill of a displayed view lowers it, so the checks below see
  // only what set_width does.
  manager->fill_texture_view(view);  // clears the flag
  ASSERT_FALSE(manager->get_gc_flag());
  tex.set_width(16);
  EXPECT_FALSE(manager->get_gc_flag());  // unchanged value
  tex.set_width(32);
  EXPECT_TRUE(manager->get_gc_flag());
  EXPECT_EQ(tex.get_width(), 32);
  GLint stored = 0;
  tex.enable();
  tex.bind();
  glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &stored);
  tex.disable();
  // GL still holds 16 columns although the handle now reports 32.
  EXPECT_EQ(stored, 16);
}

TEST_F(texture_test, refused_sizes_are_reported_and_leave_the_texture_alone) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  texture_rectangle tex;
  // Zero width here, a negative height and a zero depth next: each entry point must reject the
  // size before it makes a name.
  tex.create(0, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  tex.copy_from_framebuffer(0, 0, 4, -1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
  texture_3d volume;
  volume.allocate_3d(2, 2, 0, GL_RGBA8);
  EXPECT_FALSE(tex.is_valid());
  EXPECT_FALSE(volume.is_valid());
  // create and copy_from_framebuffer report the same condition, hence two messages; the volume has
  // its own, which includes the depth.
  EXPECT_EQ(log.count(ERROR, "width_p > 0 && height_p > 0"), 2);
  EXPECT_EQ(log.count(ERROR, "width_ > 0 && height_ > 0 && depth_ > 0"), 1);
  EXPECT_EQ(manager->get_texture_count(), 0u);
}

TEST_F(texture_test, volume_update_uploads_only_the_given_slice) {
  texture_3d volume;
  volume.allocate_3d(2, 2, 2, GL_RGBA8);
  const GLuint name = volume.get_id();
  const std::vector<std::uint8_t> zeros(2 * 2 * 2 * 4, 0);
  volume.enable();
  volume.bind();
  // Fresh storage has undefined contents, so it is cleared first; otherwise the untouched slice
  // could not be checked.
  glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, 2, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
  volume.disable();

  const auto slice = random_bytes(2 * 2 * 4, 7);
  // The sizes name the whole 2 x 2 x 2 volume but the data holds one slice of 16 bytes. On
  // matching storage just that much is read, and it lands in slice 0.
  volume.create_3d(2, 2, 2, slice.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_EQ(volume.get_id(), name);
  std::vector<std::uint8_t> back(zeros.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  volume.enable();
  volume.bind();
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  volume.disable();
  EXPECT_TRUE(std::equal(slice.begin(), slice.end(), back.begin()));
  // Bytes 16 to 31 are slice 1, which must keep its zeros.
  EXPECT_TRUE(std::all_of(back.begin() + 16, back.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_FALSE(manager->is_registered(&volume));
}

TEST_F(texture_test, volume_slices_upload_at_their_offset_byte_packed_and_redefine_other_sizes) {
  // 3 x 1 RGB rows are 9 bytes: unpacked at the default alignment of 4 they would shift.
  const auto bytes = random_bytes(3 * 1 * 3 * 3, 11);
  texture_3d volume;
  // Slices 1 and 2 go first, so their data starts 9 bytes in. This call defines storage for all
  // three slices, and the next one must fill slice 0 without redefining it, or these two would be
  // lost.
  volume.upload_slices(3, 1, 3, 1, 2, bytes.data() + 9, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
  volume.upload_slices(3, 1, 3, 0, 1, bytes.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
  ASSERT_TRUE(volume.is_valid());
  const GLuint name = volume.get_id();
  EXPECT_EQ(volume.get_depth(), 3);
  // Reads the whole volume back and, on each call, also checks the filter and wrap mode, so both
  // are verified again after the storage is redefined. The caller passes the byte count because it
  // changes with the depth.
  const auto read_back = [&](std::size_t count) {
    std::vector<std::uint8_t> back(count);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    volume.enable();
    volume.bind();
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    GLint filter = 0;
    GLint wrap_r = 0;
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, &filter);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrap_r);
    EXPECT_EQ(filter, GL_LINEAR);
    EXPECT_EQ(wrap_r, GL_CLAMP_TO_EDGE);
    volume.disable();
    return back;
  };
  EXPECT_EQ(read_back(bytes.size()), bytes);
  // Another depth defines the storage anew; the name stays.
  volume.upload_slices(3, 1, 2, 0, 2, bytes.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
  EXPECT_EQ(volume.get_id(), name);
  EXPECT_EQ(volume.get_depth(), 2);
  // Two slices are 18 bytes; a longer read would mean that the old depth survived.
  EXPECT_EQ(read_back(18), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 18));
}

TEST_F(texture_test, transfers_add_their_mebibytes_to_the_counters) {
  // 512 x 256 x 4 is 524288 bytes, exactly half a mebibyte.
  const auto bytes = random_bytes(512 * 256 * 4, 3);
  // The counters are shared by the whole program and never assumed to be zero, so starting values
  // are taken and differences compared.
  const double write = get_transfer_total(transfer_kind::write);
  const double copy = get_transfer_total(transfer_kind::copy);
  texture_rectangle tex;
  tex.create(512, 256, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  EXPECT_DOUBLE_EQ(get_transfer_total(transfer_kind::write) - write, 0.5);
  // A 1080p RGBA frame of bytes: 1920 x 1080 x 4 / 1048576.
  const std::vector<std::uint8_t> frame(1920 * 1080 * 4, 7);
  const double before_frame = get_transfer_total(transfer_kind::write);
  texture_rectangle full;
  full.create(1920, 1080, frame.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  EXPECT_DOUBLE_EQ(get_transfer_total(transfer_kind::write) - before_frame, 7.91015625);

  // GL_RGBA8 is not a client format: the copy counts it as 3 bytes per pixel.
  texture_rectangle copy_target;
  copy_target.copy_from_framebuffer(0, 0, 64, 64, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
  EXPECT_DOUBLE_EQ(get_transfer_total(transfer_kind::copy) - copy, 64.0 * 64 * 3 / 1048576);
}

struct bytes_case {
  GLenum format, type;
  int bytes;
};

// The size is components times bytes per component: GL_BGRA with GL_FLOAT gives 4 * 4 = 16, GL_RGB
// with GL_UNSIGNED_SHORT 3 * 2 = 6.
TEST(texture_format, bytes_per_pixel_follow_components_and_type) {
  for (const bytes_case& c : {bytes_case{GL_RGBA, GL_UNSIGNED_BYTE, 4}, bytes_case{GL_BGRA, GL_FLOAT, 16},
                              bytes_case{GL_RGB, GL_UNSIGNED_SHORT, 6}, bytes_case{GL_RED, GL_INT, 4},
                              bytes_case{GL_LUMINANCE, GL_BYTE, 1},
                              bytes_case{GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 3},
                              bytes_case{GL_RGBA, GL_HALF_FLOAT, 4}})
    EXPECT_EQ(get_bytes_per_pixel(c.format, c.type), c.bytes) << std::hex << c.format << " " << c.type;
}

TEST(texture_format, bits_per_pixel_of_internal_formats_and_unknown_ones) {
  EXPECT_EQ(get_bits_per_pixel(GL_R8), 8);
  // Three channels of 5 bits, with no rounding up to the 16 bits of a packed pixel.
  EXPECT_EQ(get_bits_per_pixel(GL_RGB5), 15);
  EXPECT_EQ(get_bits_per_pixel(GL_RGB), 24);
  EXPECT_EQ(get_bits_per_pixel(GL_RGBA8), 32);
  EXPECT_EQ(get_bits_per_pixel(GL_RGB16F), 48);
  EXPECT_EQ(get_bits_per_pixel(GL_RGBA16F), 64);
  EXPECT_EQ(get_bits_per_pixel(GL_RGB32F), 96);
  EXPECT_EQ(get_bits_per_pixel(GL_RGBA32F), 128);
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  // A format the function does not know trips an assertion and still returns 128, the largest
  // figure above, so callers get a usable number.
  EXPECT_EQ(get_bits_per_pixel(GL_COMPRESSED_RGBA), 128);
  EXPECT_EQ(log.count(ERROR, "Assertion: 0"), 1);
}

}  // namespace
}  // namespace oxel::gl
