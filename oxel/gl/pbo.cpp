/*
 * Passes frames from a writer to the drawing thread through a ring of GL pixel-unpack buffers.
 * get_write_buffer steps to the next buffer and maps it, release_write_buffer unmaps it and marks
 * a frame as present, widen_to_four_bytes may then rework that frame in place, and put_data or
 * put_data_into uploads it. They all work on current_buffer_, so the frame stays available until
 * the next write begins. While a buffer is mapped, write_buffer_locked_ bars uploading, widening,
 * init and destroy. The public methods share one recursive mutex, since some of them call others
 * while holding it.
 */
#include "oxel/gl/pbo.h"

#include <cstdint>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/pixel_widening.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"

namespace oxel::gl {
namespace {

constexpr const char* pbo_channel = "texture_pbo";

void log_failure(const char* text) { log_error.begin_message(pbo_channel) << text << log_end; }

tex_manager* manager() { return singleton<tex_manager>::get_instance(); }

}  // namespace

// An assertion entry on the pixel-buffer channel; true when the condition holds.
#define PBO_ASSERT(cond, ...) \
  ((cond) ? true : (log_error.begin_message(pbo_channel), OXEL_ASSERT(cond __VA_OPT__(, ) __VA_ARGS__)))

bool pbo::init(int width, int height, int buffer_size, GLint internal_format, GLenum upload_format) {
  monitoring::profiler_scope section("pbo::init");
  if (!PBO_ASSERT(buffer_size > 0)) return false;
  // Locked, so init never swaps the buffers under a writer of another thread.
  std::lock_guard lock(mutex_);
  // The writer still holds a pointer into a mapped buffer; giving that buffer back now would leave
  // the pointer dangling.
  if (write_buffer_locked_) {
    log_failure("init - failed, write_buffer_locked.");
    return false;
  }
  // Both calls lock mutex_ again on this thread, which works only because the mutex is recursive.
  if (is_valid()) destroy();
  // A third buffer puts one more frame between writing a buffer and coming back to it, which gives
  // the GPU time to finish reading.
  const int count =
      config_singleton::get_static_menu_state(option_tex_pbo_optimize) ? 3 : 2;
  pbo_buffers_ = manager()->get_pbo_buffers(buffer_size, count);
  // Texture i belongs to buffer i, so both lists need the same length.
  textures_.resize(static_cast<std::size_t>(count));
  // A count changed since the last init must not leave the index past the end.
  current_buffer_ %= count;
  for (texture_rectangle& t : textures_)
    t.create(width, height, nullptr, upload_format, internal_format, GL_UNSIGNED_BYTE, false);
  return true;
}

void* pbo::get_write_buffer() {
  monitoring::profiler_scope section("pbo::swap/get_write_buffer");
  std::lock_guard lock(mutex_);
  // A second request without a release gets the pointer that is already mapped, with the offset
  // back at 0; the ring does not move on.
  if (!PBO_ASSERT(write_buffer_ == 0)) {
    write_offset_ = 0;
    write_buffer_locked_ = true;
    return write_buffer_;
  }
  if (!PBO_ASSERT((bool)pbo_buffers_)) {
    log_failure("get_write_buffer - failed, pbo not initialized.");
    return nullptr;
  }
  // Stepping before mapping keeps the frame released last out of the writer's way. With three
  // buffers the index runs 0, 1, 2, 0, so the first write after construction goes to buffer 1.
  current_buffer_ = (current_buffer_ + 1) % pbo_buffers_->count();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
  // With two buffers the old contents are given up, so that a driver whose
  // GPU still reads the buffer may hand out other storage rather than wait;
  // a driver that keeps the storage keeps its pages, which new storage from
  // glBufferData would make the writer fault in again on every frame. With
  // three the GPU is done with the buffer by now.
  void* pPixelsPBO = pbo_buffers_->count() < 3
                         ? glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, pbo_buffers_->size_,
                                            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)
                         : glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
  // The mapping outlives the binding. A buffer left bound here would make later texture uploads
  // take their pixel pointers as offsets into it.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  if (!PBO_ASSERT(pPixelsPBO != 0)) {
    log_failure("get_write_buffer - failed, unable to map pbo buffer.");
    return nullptr;
  }
  write_buffer_ = pPixelsPBO;
  write_offset_ = 0;
  write_buffer_locked_ = true;
  return write_buffer_;
}

void pbo::set_write_offset(int offset) {
  std::lock_guard lock(mutex_);
  write_offset_ = offset;
}

int pbo::get_write_offset() {
  std::lock_guard lock(mutex_);
  return write_offset_;
}

void pbo::release_write_buffer() {
  monitoring::profiler_scope section("pbo::release_write_buffer");
  std::lock_guard lock(mutex_);
  // A release without a mapped buffer, or a second one, does nothing, so has_data_ is set only
  // after a real write.
  if (!write_buffer_locked_ || write_buffer_ == nullptr) return;
  write_buffer_locked_ = false;
  has_data_ = true;
  // The new frame has not been widened, whatever was done to the one before.
  widened_ = false;
  write_buffer_ = nullptr;
  // glUnmapBuffer acts on the bound buffer. current_buffer_ still names the one that was mapped,
  // because init is refused while the lock flag is set.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
  if (glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) != GL_TRUE)
    log_failure("release_write_buffer - failed, Couldn't unmap pixel buffer object.");
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void pbo::put_data(int width, int height, GLenum format, GLint internal_format, GLenum type) {
  monitoring::profiler_scope section("pbo::put_data");
  std::lock_guard lock(mutex_);
  upload_into(nullptr, width, height, format, internal_format, type, false);
}

void pbo::put_data_into(texture_rectangle& target, int width, int height, GLenum format, GLint internal_format,
                        GLenum type, bool opaque) {
  monitoring::profiler_scope section("pbo::put_data");
  std::lock_guard lock(mutex_);
  upload_into(&target, width, height, format, internal_format, type, opaque);
}

void pbo::upload_into(texture_rectangle* own_or_target, int width, int height, GLenum format, GLint internal_format,
                      GLenum type, bool opaque) {
  // GL refuses to upload from a buffer that is mapped, so the writer has to release it first.
  if (!PBO_ASSERT(!write_buffer_locked_)) {
    log_failure("put_data - failed, write_buffer_locked.");
    return;
  }
  if (!PBO_ASSERT((bool)pbo_buffers_)) {
    log_failure("put_data - failed, pbo_buffer not initualized.");
    return;
  }
  if (!PBO_ASSERT(pbo_buffers_->buffer_id( current_buffer_ ) != 0)) {
    log_failure("put_data - failed, current buffer invalid.");
    return;
  }
  if (!PBO_ASSERT((write_buffer_) == 0, "texdpbo::put_data - called before release_write_buffer"))
    return;
  // Having no frame yet is normal at the start of a stream: it returns without the log entry that
  // an invalid set gets.
  if (!PBO_ASSERT(is_valid(), "texture_pbo::put_data : PBO not valid") || !has_data_) return;
  // The buffer's own texture is the one get_texture answers; with a foreign target that texture
  // keeps its earlier contents.
  texture_rectangle& target =
      own_or_target != nullptr ? *own_or_target : textures_[static_cast<std::size_t>(current_buffer_)];
  target.bind();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
  // With from_pbo the pixel pointer is an offset into the bound buffer.
  const void* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(write_offset_));
  if (opaque)
    target.create_opaque(width, height, offset, format, true);
  else
    target.create(width, height, offset, format, internal_format, type, true);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

bool pbo::widen_to_four_bytes(int pixels) {
  monitoring::profiler_scope section("pbo::widen_to_four_bytes");
  std::lock_guard lock(mutex_);
  // A second pass would read the 4-byte pixels as 3-byte ones and scramble them, so repeated calls
  // for one frame stop here.
  if (widened_) return true;
  if (write_buffer_locked_ || !pbo_buffers_ || !has_data_ || pixels <= 0) return false;
  // The buffer has to be sized for the widened frame from the start: 1920 x 1080 pixels take
  // 6,220,800 bytes at 3 each but 8,294,400 at 4.
  const std::size_t bytes = 4 * static_cast<std::size_t>(pixels);
  const auto room = static_cast<std::size_t>(pbo_buffers_->size_);
  // The sign is tested first, since a negative offset cast to size_t would turn into a huge
  // number.
  if (write_offset_ < 0 || static_cast<std::size_t>(write_offset_) + bytes > room) return false;
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
  // The range starts at the frame's first pixel. It is mapped for reading too and without an
  // invalidate flag, because the old pixels are the input.
  void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, write_offset_, static_cast<GLsizeiptr>(bytes),
                                  GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
  if (mapped != nullptr) {
    gl::widen_to_four_bytes(static_cast<std::uint8_t*>(mapped), static_cast<std::size_t>(pixels));
    // glUnmapBuffer answers GL_FALSE when the contents were lost while mapped; the frame then does
    // not count as widened.
    widened_ = glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_TRUE;
  }
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  if (!widened_) log_failure("widen_to_four_bytes - failed, unable to map pbo buffer.");
  return widened_;
}

texture_rectangle pbo::get_texture() {
  std::lock_guard lock(mutex_);
  // Before the first init there are no textures while the index is already 0, so the caller gets
  // an empty one.
  if (current_buffer_ >= static_cast<int>(textures_.size())) return texture_rectangle();
  return textures_[static_cast<std::size_t>(current_buffer_)];
}

bool pbo::is_write_buffer_locked() {
  std::lock_guard lock(mutex_);
  return write_buffer_locked_;
}

bool pbo::is_valid() {
  std::lock_guard lock(mutex_);
  if (!pbo_buffers_) return false;
  for (GLuint id : pbo_buffers_->buffer_ids_)
    if (id == 0) return false;
  return true;
}

void pbo::destroy() {
  monitoring::profiler_scope section("pbo::destroy");
  std::lock_guard lock(mutex_);
  // Refused rather than forced, because the writer's pointer must stay usable until
  // release_write_buffer.
  if (!PBO_ASSERT(!write_buffer_locked_)) return;
  // After tear-down there is no pool left to return the buffers to.
  if (singleton<tex_manager>::exists()) {
    // With recycling on, the pool takes the set for a later get_pbo_buffers; with it off, the pool
    // is emptied and this object just drops its share below.
    if (!config_singleton::get_static_menu_state(option_tex_cache_recycler))
      manager()->clear_pbo_pool();
    else if (pbo_buffers_)
      manager()->recycle_pbo_buffers(pbo_buffers_);
  }
  // A pooled set may come back to another stream: its old frame is not this one's.
  write_buffer_ = nullptr;
  write_offset_ = 0;
  has_data_ = false;
  widened_ = false;
  // Only this share ends here; a caller that kept the result of get_buffers still holds the set.
  pbo_buffers_.reset();
  for (texture_rectangle& t : textures_) t.reset();
}

int pbo::get_current_buffer() {
  std::lock_guard lock(mutex_);
  return current_buffer_;
}

int pbo::get_buffer_count() {
  std::lock_guard lock(mutex_);
  return pbo_buffers_ ? pbo_buffers_->count() : 0;
}

std::shared_ptr<pbo_buffers> pbo::get_buffers() {
  std::lock_guard lock(mutex_);
  return pbo_buffers_;
}

}  // namespace oxel::gl
