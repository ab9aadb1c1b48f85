/*
 * Tests the streaming of frames through a ring of two or three pixel buffers into rectangle
 * textures, together with the pool that takes the buffers back. A frame goes through
 * get_write_buffer, a copy into the mapped memory, release_write_buffer, put_data and then
 * get_texture, and uploads are refused while the buffer is still mapped. Other tests follow buffer
 * sets through destroy, reuse and eviction, and one uses a buffer set the other way round, to read
 * pixels back. Uploads are noticed through a running transfer total, so tests compare it before
 * and after a call.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/pbo.h"
#include "oxel/gl/pixel_buffer.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/gl/transfer_stats.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::gl {
namespace {

using test::random_bytes;
using test::read_texture_rgba;
using pbo_test = test::texture_test;

constexpr int frame_w = 40;
constexpr int frame_h = 30;
// 40 * 30 * 4 = 4800 bytes.
constexpr int frame_bytes = frame_w * frame_h * 4;
constexpr int offset = 512;  // a decoder's sector alignment before the frame

// Writes `frame` through the stream at `at` bytes into the buffer and uploads it.
void stream_frame(pbo& stream, const std::vector<std::uint8_t>& frame, int at) {
  auto* memory = static_cast<std::uint8_t*>(stream.get_write_buffer());
  // A failed assertion returns from this helper only; the calling test goes on.
  ASSERT_NE(memory, nullptr);
  // Set for every frame, even when it is 0, because the stream may still hold the offset of the
  // frame before. It must match the place the copy below writes to, or the upload would start at
  // the wrong byte.
  stream.set_write_offset(at);
  std::memcpy(memory + at, frame.data(), frame.size());
  stream.release_write_buffer();
  stream.put_data(frame_w, frame_h, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
}

// The parameter picks the ring size: true for three buffers, false for two.
class pbo_stream_test : public test::texture_test, public ::testing::WithParamInterface<bool> {};

TEST_P(pbo_stream_test, streamed_frames_read_back_byte_identical) {
  set_three_buffers(GetParam());
  pbo stream;
  // The buffer needs room for the frame at its largest offset: 4800 + 512 = 5312 bytes.
  ASSERT_TRUE(stream.init(frame_w, frame_h, frame_bytes + offset, GL_RGBA8));
  EXPECT_EQ(stream.get_buffer_count(), GetParam() ? 3 : 2);
  // Four frames are more than the ring has buffers in either mode, so at least one buffer is
  // filled twice. Odd seeds write at 0 and even seeds at 512, so the offset changes with every
  // frame.
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const auto frame = random_bytes(frame_bytes, seed);
    stream_frame(stream, frame, seed % 2 == 0 ? offset : 0);
    texture_rectangle shown = stream.get_texture();
    ASSERT_TRUE(shown.is_valid());
    EXPECT_EQ(read_texture_rgba(shown), frame) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(buffer_counts, pbo_stream_test, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "three" : "two"; });

TEST_P(pbo_stream_test, a_decoder_thread_fills_buffers_that_the_drawing_thread_uploads) {
  set_three_buffers(GetParam());
  // Made before any object of the test: a sharing context must start empty.
  auto decoder_window = gl_window_manager::create_shared_window();
  ASSERT_NE(decoder_window, nullptr);
  pbo stream;
  ASSERT_TRUE(stream.init(frame_w, frame_h, frame_bytes, GL_RGBA8));
  for (unsigned seed = 11; seed <= 14; ++seed) {
    const auto frame = random_bytes(frame_bytes, seed);
    std::thread decoder([&] {
      // A GL context can be current in only one thread at a time. Each pass starts a new thread,
      // so the context is taken here and given up at the end for the next one.
      ASSERT_TRUE(decoder_window->get_context()->make_current());
      ASSERT_FALSE(stream.is_write_buffer_locked());
      void* memory = stream.get_write_buffer();
      ASSERT_NE(memory, nullptr);
      std::memcpy(memory, frame.data(), frame.size());
      stream.release_write_buffer();
      glFinish();  // the drawing context sees the buffer once this context is done with it
      decoder_window->get_context()->release_current();
    });
    // Joining first means that the two threads never use the stream at the same time, and that the
    // buffer is released before put_data looks at it.
    decoder.join();
    stream.put_data(frame_w, frame_h, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_rectangle shown = stream.get_texture();
    EXPECT_EQ(read_texture_rgba(shown), frame) << "seed " << seed;
  }
}

TEST_F(pbo_test, write_index_cycles_through_the_buffers) {
  for (bool three : {true, false}) {
    set_three_buffers(three);
    pbo stream;
    ASSERT_TRUE(stream.init(8, 8, 256, GL_RGBA8));
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
      // The pointer is not needed: asking for the buffer is what moves the index on.
      stream.get_write_buffer();
      order.push_back(stream.get_current_buffer());
      stream.release_write_buffer();
    }
    // The index advances before the buffer is mapped, so the first frame goes into buffer 1, not
    // 0. Three buffers then give 1, 2, 0, 1 and two give 1, 0, 1, 0.
    EXPECT_EQ(order, three ? (std::vector<int>{1, 2, 0, 1}) : (std::vector<int>{1, 0, 1, 0}));
  }
}

TEST_F(pbo_test, put_data_uploads_only_after_a_released_frame_and_then_on_every_call) {
  pbo stream;
  ASSERT_TRUE(stream.init(frame_w, frame_h, frame_bytes, GL_RGBA8));
  const double before = get_transfer_total(transfer_kind::write);
  stream.put_data(frame_w, frame_h, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  // No frame has been released yet, so the total must be exactly unchanged.
  EXPECT_EQ(get_transfer_total(transfer_kind::write), before);

  const auto frame = random_bytes(frame_bytes, 21);
  stream_frame(stream, frame, 0);
  const double once = get_transfer_total(transfer_kind::write);
  EXPECT_GT(once, before);
  // No new frame was written in between; the same buffer is uploaded once more.
  stream.put_data(frame_w, frame_h, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_GT(get_transfer_total(transfer_kind::write), once);
  texture_rectangle shown = stream.get_texture();
  EXPECT_EQ(read_texture_rgba(shown), frame);
}

TEST_F(pbo_test, a_mapped_buffer_blocks_uploads_and_destroy_until_released) {
  pbo stream;
  ASSERT_TRUE(stream.init(frame_w, frame_h, frame_bytes, GL_RGBA8));
  const auto first = random_bytes(frame_bytes, 31);
  // With one frame already delivered, put_data would have something to upload later on, so its
  // refusal there is due to the mapping alone.
  stream_frame(stream, first, 0);

  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  void* memory = stream.get_write_buffer();
  ASSERT_NE(memory, nullptr);
  const int index = stream.get_current_buffer();
  EXPECT_EQ(stream.get_write_buffer(), memory);  // same buffer, no swap
  EXPECT_EQ(stream.get_current_buffer(), index);
  EXPECT_TRUE(stream.is_write_buffer_locked());

  stream.put_data(frame_w, frame_h, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  // Destroying now would leave `memory` pointing at a buffer that is gone, so the call is refused
  // and the stream stays valid.
  stream.destroy();
  EXPECT_TRUE(stream.is_valid());
  EXPECT_FALSE(stream.init(frame_w, frame_h, frame_bytes, GL_RGBA8));

  // The pointer from before the refused calls is still good, and the whole frame can be written
  // through it.
  std::memset(memory, 0x5a, frame_bytes);
  stream.release_write_buffer();
  EXPECT_FALSE(stream.is_write_buffer_locked());
  stream.put_data(frame_w, frame_h, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  texture_rectangle shown = stream.get_texture();
  EXPECT_EQ(read_texture_rgba(shown), std::vector<std::uint8_t>(frame_bytes, 0x5a));
  stream.destroy();
  EXPECT_FALSE(stream.is_valid());

  EXPECT_EQ(log.count(ERROR, "write_buffer_ == 0"), 1);
  EXPECT_EQ(log.count(ERROR, "put_data - failed, write_buffer_locked."), 1);
  EXPECT_EQ(log.count(ERROR, "Assertion: !write_buffer_locked_"), 2);
  EXPECT_EQ(log.count(ERROR, "init - failed, write_buffer_locked."), 1);
  for (const auto& m : log.messages()) {
    // The search text is also part of the assertion text "!write_buffer_locked_", so the channel
    // is checked for those messages too.
    if (m.text.find("write_buffer_locked") != std::string::npos) {
      EXPECT_EQ(m.channel, "global.texture_pbo");
    }
  }
}

TEST_F(pbo_test, refused_and_uninitialised_calls_change_nothing) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  pbo stream;
  // A size of 0 is refused and leaves the stream uninitialised, so the calls that follow must give
  // null, upload nothing and return an invalid texture.
  EXPECT_FALSE(stream.init(8, 8, 0, GL_RGBA8));
  EXPECT_FALSE(stream.is_valid());
  EXPECT_EQ(stream.get_write_buffer(), nullptr);
  stream.put_data(8, 8, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_FALSE(stream.get_texture().is_valid());
  EXPECT_EQ(log.count(ERROR, "buffer_size > 0"), 1);
  EXPECT_EQ(log.count(ERROR, "get_write_buffer - failed, pbo not initialized."), 1);
  EXPECT_EQ(log.count(ERROR, "put_data - failed, pbo_buffer not initualized."), 1);
}

TEST_F(pbo_test, reinit_with_recycling_takes_back_the_same_buffers_and_texture_names) {
  pbo stream;
  ASSERT_TRUE(stream.init(frame_w, frame_h, frame_bytes, GL_RGBA8));
  const auto buffers = stream.get_buffers();
  std::vector<GLuint> names;
  // One full turn of the ring, so that the texture of each buffer is noted once.
  for (int i = 0; i < stream.get_buffer_count(); ++i) {
    stream.get_write_buffer();
    stream.release_write_buffer();
    names.push_back(stream.get_texture().get_id());
  }
  stream.destroy();
  EXPECT_EQ(manager->get_pbo_pool_size(), 1u);
  // The set is still alive after destroy, because the pool now holds it.
  EXPECT_EQ(manager->get_pbo_pool_bytes(), buffers->byte_size());

  ASSERT_TRUE(stream.init(frame_w, frame_h, frame_bytes, GL_RGBA8));
  EXPECT_EQ(stream.get_buffers(), buffers);
  EXPECT_EQ(manager->get_pbo_pool_size(), 0u);
  std::vector<GLuint> again;
  for (int i = 0; i < stream.get_buffer_count(); ++i) {
    stream.get_write_buffer();
    stream.release_write_buffer();
    again.push_back(stream.get_texture().get_id());
  }
  // Textures may be handed back in another order, so only the set of names is compared.
  std::sort(names.begin(), names.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, names);
}

TEST_F(pbo_test, a_stream_set_up_again_uploads_nothing_before_its_first_new_frame) {
  pbo stream;
  ASSERT_TRUE(stream.init(frame_w, frame_h, frame_bytes, GL_RGBA8));
  // This leaves a released frame behind. If destroy or init kept that state, the put_data below
  // would upload a buffer that holds no new frame.
  stream_frame(stream, random_bytes(frame_bytes, 41), 0);
  stream.destroy();
  ASSERT_TRUE(stream.init(frame_w, frame_h, frame_bytes, GL_RGBA8));
  const double before = get_transfer_total(transfer_kind::write);
  stream.put_data(frame_w, frame_h, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_EQ(get_transfer_total(transfer_kind::write), before);
}

TEST_F(pbo_test, without_recycling_destroy_empties_the_buffer_pool) {
  pbo pooled;
  ASSERT_TRUE(pooled.init(8, 8, 256, GL_RGBA8));
  pooled.destroy();
  ASSERT_EQ(manager->get_pbo_pool_size(), 1u);
  // Switched off only after one set is in the pool, so the second destroy has to drop that earlier
  // set as well as its own.
  set_recycling(false);
  pbo stream;
  ASSERT_TRUE(stream.init(8, 8, 256, GL_RGBA8));
  stream.destroy();
  EXPECT_EQ(manager->get_pbo_pool_size(), 0u);
  EXPECT_EQ(manager->get_pbo_pool_bytes(), 0);
}

TEST_F(pbo_test, buffer_pool_evicts_oldest_sets_beyond_its_budget) {
  // Room for 4096 bytes. Each set below has 2 buffers of 1024 bytes, so three sets need 6144 and
  // the first one recycled must go.
  manager->set_pbo_pool_budget(2 * 2 * 1024);
  std::vector<std::shared_ptr<pbo_buffers>> sets;
  for (int i = 0; i < 3; ++i) sets.push_back(manager->get_pbo_buffers(1024, 2));
  // Noted now, since the loop below moves the pointers away. Moving leaves the test without a
  // reference that would keep the evicted set alive.
  const GLuint oldest = sets[0]->buffer_id(0);
  for (auto& s : sets) manager->recycle_pbo_buffers(std::move(s));
  sets.clear();
  EXPECT_EQ(manager->get_pbo_pool_size(), 2u);
  EXPECT_EQ(manager->get_pbo_pool_bytes(), 4096);
  EXPECT_FALSE(glIsBuffer(oldest));  // the evicted set deleted its buffers
}

TEST_F(pbo_test, buffer_set_reads_back_the_previous_frame_while_the_next_one_is_read) {
  test::offscreen_target target(16, 8);
  ASSERT_TRUE(target.complete());
  const int bytes = 16 * 8 * 4;
  auto set = make_pbo_buffer_set(bytes, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
  std::vector<std::vector<std::uint8_t>> seen;
  // Whole multiples of 1/255, so the red bytes come back as exactly 64, 128 and 255.
  const float greys[3] = {64.0f / 255, 128.0f / 255, 1.0f};
  for (float grey : greys) {
    glClearColor(grey, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    set->bind();
    // With a pack buffer bound, the null pointer is an offset of 0 into that buffer and not client
    // memory.
    read_pixels(0, 0, 16, 8, nullptr, GL_RGBA, GL_UNSIGNED_BYTE);
    set->unbind();
    // Moving on before the map is what gives the one-frame delay: the buffer just read into is
    // left alone and the other one is mapped.
    set->next();
    const auto* p = static_cast<const std::uint8_t*>(set->map(GL_READ_ONLY));
    ASSERT_NE(p, nullptr);
    // The first map gives the other buffer its storage: nothing was read into it yet.
    if (grey != greys[0]) seen.emplace_back(p, p + bytes);
    set->unmap();
  }
  ASSERT_EQ(seen.size(), 2u);
  // Each map shows the frame read one step earlier.
  EXPECT_EQ(seen[0][0], 64);
  EXPECT_EQ(seen[1][0], 128);
  // Byte 508 of 512 is the red of the last pixel, so the frame arrived to its end.
  EXPECT_EQ(seen[1][bytes - 4], 128);
}

}  // namespace
}  // namespace oxel::gl
