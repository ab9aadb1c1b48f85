/*
 * Copies frames from locked system memory into GL textures through the platform's GPU-direct
 * library. The service holds one GPU buffer per texture, and a registered frame looks up its
 * texture's buffer there at each copy, so that buffer has to be created first for any data to
 * move. The allocator hands out frame memory, makes the registration at a buffer's first copy and
 * keeps it while the buffer is reused. Its registrations are made and dropped with its hidden GL
 * context current, and its maps and free list are guarded by a mutex that is not recursive.
 */
#include "oxel/input_device/gpu_direct.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::input_device {

namespace lib = platform::gpu_direct;

namespace {

void log_error(const char* text) { singleton<log_manager>::get_instance()->add_message(text, ERROR, ""); }

// 4:2:2 video: one 4-byte texel carries two pixels.
constexpr int ycbcr_422_format = 3;
constexpr int byte_type = 0;
constexpr std::uint64_t no_timeout = ~std::uint64_t{0};

}  // namespace

gpu_direct::~gpu_direct() {
  std::lock_guard lock(mutex_);
  if (available) lib::close_gl_context();
}

// The service counts as available only when both the context and the constants were obtained; if
// the constants fail, the context is closed again. Once available, further calls do nothing.
void gpu_direct::init() {
  std::lock_guard lock(mutex_);
  if (available) return;
  if (lib::init_gl_context()) {
    if (lib::get_required_constants(constants_)) {
      available = true;
      return;
    }
    lib::close_gl_context();
  }
  log_error("gpu_direct : initialization failed.");
}

bool gpu_direct::is_available() const {
  std::lock_guard lock(mutex_);
  return available;
}

platform::gpu_direct::required_constants gpu_direct::get_constants() const {
  std::lock_guard lock(mutex_);
  return constants_;
}

void gpu_direct::create_gpu_buffer(std::uint32_t texture) {
  std::lock_guard lock(mutex_);
  if (gpu_buffers_.count(texture) != 0) return;
  std::uint64_t handle = 0;
  // The library is not called at all while the service is unavailable, and a handle is recorded
  // only after success, so a failed texture can be tried again.
  if (!available || !lib::create_gpu_texture(texture, handle)) {
    log_error("gpu_direct : cannot create gpu buffer for texture.");
    return;
  }
  gpu_buffers_[texture] = handle;
}

std::uint64_t gpu_direct::get_buffer(std::uint32_t texture) const {
  std::lock_guard lock(mutex_);
  const auto found = gpu_buffers_.find(texture);
  return found != gpu_buffers_.end() ? found->second : 0;
}

void gpu_direct::release_gpu_buffer(std::uint32_t texture) {
  std::lock_guard lock(mutex_);
  const auto found = gpu_buffers_.find(texture);
  if (found == gpu_buffers_.end()) return;
  lib::free_buffer(found->second);
  gpu_buffers_.erase(found);
}

gpu_direct_sync::gpu_direct_sync(std::uint32_t allocation_size, std::uint32_t alignment) {
  // An alignment of 0 would divide by zero below, so it is taken as 1.
  const std::uint32_t align = alignment == 0 ? 1 : alignment;
  // Aligning moves the start by at most align - 1 bytes, and the block has room for that shift
  // plus the word itself.
  const std::size_t bytes = std::size_t{allocation_size} + align - 1 + sizeof(std::uint32_t);
  block = std::make_unique<std::uint8_t[]>(bytes);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block.get());
  // Rounds the address up to a multiple of the alignment: start 1000 with alignment 256 gives 1255
  // / 256 = 4, so 1024.
  semaphore = reinterpret_cast<volatile std::uint32_t*>((start + align - 1) / align * align);
  *semaphore = 0;
  if (!lib::import_sync_object(semaphore, handle)) log_error("gpu_direct : dvpImportSyncObject failed.");
}

gpu_direct_sync::~gpu_direct_sync() {
  // The handle is freed while the block still exists, as members are destroyed after this body.
  if (handle != 0 && !lib::free_sync_object(handle)) log_error("gpu_direct : dvpFreeSyncObject failed.");
}

// Nothing is thrown when a library step or the lock fails; it is logged. After a refused lock the
// object has no semaphores and no library buffer, and transfer() returns false.
gpu_direct_buffer::gpu_direct_buffer(void* memory, std::uint32_t size, std::uint32_t texture, std::uint32_t width,
                                     std::uint32_t height)
    : memory_(memory), size_(size), texture_(texture), width_(width), height_(height) {
  if (!lock_memory()) {
    log_error("gpu_direct : cannot lock memory.");
    return;
  }
  const auto constants = singleton<gpu_direct>::get_instance()->get_constants();
  source_sync_ =
      std::make_unique<gpu_direct_sync>(constants.semaphore_allocation_size, constants.semaphore_address_alignment);
  destination_sync_ =
      std::make_unique<gpu_direct_sync>(constants.semaphore_allocation_size, constants.semaphore_address_alignment);
  // Width is given in texels and the line length in bytes: a 1920 by 1080 frame has 960 texels of
  // 4 bytes, so 3840 bytes a line and 4147200 in all.
  const lib::system_memory_desc desc{width / 2, height, width * 2, size, ycbcr_422_format, byte_type, memory};
  if (!lib::create_buffer(desc, buffer_)) {
    log_error("gpu_direct : dvpCreateBuffer failed.");
    buffer_ = 0;
    return;
  }
  if (!lib::bind_to_gl_context(buffer_)) log_error("gpu_direct : dvpBindToGLCtx failed.");
}

gpu_direct_buffer::~gpu_direct_buffer() {
  // Without the lock the constructor stopped before making anything, so there is nothing to undo.
  if (!locked_) return;
  if (buffer_ != 0) {
    if (!lib::unbind_from_gl_context(buffer_)) log_error("gpu_direct : dvpUnbindFromGLCtx failed.");
    if (!lib::destroy_buffer(buffer_)) log_error("gpu_direct : dvpDestroyBuffer failed.");
  }
  // Reset by hand because members would otherwise be destroyed after the body, and so after the
  // pages are unlocked.
  source_sync_.reset();
  destination_sync_.reset();
  munlock(memory_, size_);
}

bool gpu_direct_buffer::lock_memory() {
  if (memory_ == nullptr || size_ == 0) return false;
  // Each pass either returns or raises the soft limit, which ends at the hard limit, so the loop
  // terminates. The raised limit applies to the whole process and is not lowered again by the
  // destructor.
  while (mlock(memory_, size_) != 0) {
    // The lock limit stands for the working set: raised by the frame's size
    // toward the hard limit, then tried again.
    rlimit limit{};
    // errno is read before getrlimit, which could overwrite it. Errors other than these two are
    // not taken as a matter of the limit.
    if ((errno != ENOMEM && errno != EPERM) || getrlimit(RLIMIT_MEMLOCK, &limit) != 0 ||
        limit.rlim_cur >= limit.rlim_max)
      return false;
    // The room left is found by subtraction, so the comparison cannot overflow. With a soft limit
    // of 1 MB, a hard limit of 6 MB and a 4 MB frame, the limits tried are 5 MB and then 6 MB.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max - limit.rlim_cur > size_
                         ? limit.rlim_cur + size_
                         : limit.rlim_max;
    if (setrlimit(RLIMIT_MEMLOCK, &limit) != 0) return false;
  }
  locked_ = true;
  return true;
}

bool gpu_direct_buffer::transfer() {
  // A frame whose pages could not be locked has no syncs nor buffer: nothing to copy.
  if (!locked_ || !destination_sync_ || !source_sync_) return false;
  bool failed = false;
  // Each copy releases with a new value, 1 for the first and 2 for the second, so its completion
  // can be told from that of the copy before.
  ++destination_sync_->release_value;
  if (!lib::begin()) {
    log_error("gpu_direct : dvpBegin failed : ");
    failed = true;
  }
  // A texture without a GPU buffer skips the copy, and the result is still true if begin and end
  // succeed. A failed step inside is noted without leaving, so the buffer is still unmapped and
  // end() is still called.
  if (const std::uint64_t gpu_buffer = singleton<gpu_direct>::get_instance()->get_buffer(texture_)) {
    if (!lib::map_buffer_wait(gpu_buffer)) {
      log_error("gpu_direct : dvpMapBufferWaitDVP failed.");
      failed = true;
    }
    if (!lib::memcpy_lined(buffer_, source_sync_->handle, source_sync_->acquire_value, no_timeout, gpu_buffer,
                           destination_sync_->handle, destination_sync_->release_value, 0, height_)) {
      log_error("gpu_direct : dvpMemcpyLined failed.");
      failed = true;
    }
    if (!lib::map_buffer_end(gpu_buffer)) {
      log_error("gpu_direct : dvpMapBufferEndDVP failed : ");
      failed = true;
    }
  }
  if (!lib::end()) {
    log_error("gpu_direct : dvpEnd failed : ");
    return false;
  }
  return !failed;
}

gpu_pinned_memory_allocator::~gpu_pinned_memory_allocator() {
  std::lock_guard lock(mutex_);
  // free_locked does not touch the free list, so the list is emptied first. Each call erases its
  // entry from allocations_, which is what ends the loop below.
  free_list_.clear();
  while (!allocations_.empty()) free_locked(allocations_.begin()->first);
}

int gpu_pinned_memory_allocator::release() {
  // The count is kept in a local because no member may be read after the delete. The count starts
  // at 1 for the creator, and the object must have been made with new.
  const int left = --references_;
  if (left == 0) delete this;
  return left;
}

platform::capture_decklink::result gpu_pinned_memory_allocator::allocate_buffer(std::size_t size, void** buffer) {
  namespace deck = platform::capture_decklink;
  if (buffer == nullptr) return deck::failed;
  {
    // The lock ends with this block, since allocate() takes the same mutex and would deadlock if
    // it were still held.
    std::lock_guard lock(mutex_);
    if (!free_list_.empty()) {
      void* kept = free_list_.back();
      free_list_.pop_back();
      // Only the buffer released last is tried. With 8 MB and then 4 MB kept, a request for 6 MB
      // frees the 4 MB one and allocates anew, while the 8 MB one stays.
      if (allocations_.at(kept) >= size) {
        *buffer = kept;
        return deck::ok;
      }
      free_locked(kept);
    }
  }
  *buffer = allocate(size);
  return *buffer != nullptr ? deck::ok : deck::out_of_memory;
}

platform::capture_decklink::result gpu_pinned_memory_allocator::release_buffer(void* buffer) {
  std::lock_guard lock(mutex_);
  // A pointer this allocator did not record is left alone and still answered with ok.
  if (allocations_.count(buffer) == 0) return platform::capture_decklink::ok;
  // A kept buffer keeps its registration too, so its next copy at the same video size need not
  // lock and register again. With three already kept, a fourth is freed.
  if (free_list_.size() < free_list_capacity)
    free_list_.push_back(buffer);
  else
    free_locked(buffer);
  return platform::capture_decklink::ok;
}

// Frees just the kept buffers; those still handed out stay recorded and valid.
platform::capture_decklink::result gpu_pinned_memory_allocator::decommit() {
  std::lock_guard lock(mutex_);
  while (!free_list_.empty()) {
    free_locked(free_list_.back());
    free_list_.pop_back();
  }
  return platform::capture_decklink::ok;
}

void* gpu_pinned_memory_allocator::allocate(std::size_t size) {
  // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 5000
  // becomes 8192, and 0 becomes 4096. The size recorded below is the one asked for, and reuse is
  // judged by that.
  void* buffer = std::aligned_alloc(4096, (std::max<std::size_t>(size, 1) + 4095) / 4096 * 4096);
  if (buffer == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  allocations_[buffer] = size;
  return buffer;
}

void gpu_pinned_memory_allocator::free_buffer(void* buffer) {
  std::lock_guard lock(mutex_);
  // Taken off the free list first, so that a freed buffer cannot be handed out again.
  free_list_.erase(std::remove(free_list_.begin(), free_list_.end(), buffer), free_list_.end());
  free_locked(buffer);
}

void gpu_pinned_memory_allocator::free_locked(void* buffer) {
  // The caller holds mutex_. Erasing the record first makes a second call for the same buffer do
  // nothing, instead of freeing it twice.
  if (allocations_.erase(buffer) == 0) return;
  if (const auto transfer = transfers_.find(buffer); transfer != transfers_.end()) {
    // The registration belongs to the hidden context.
    const bool current = context_.make_current && context_.make_current();
    // Dropped before the memory is freed, because the registration's destructor still unlocks
    // these pages. This happens even when the context could not be made current.
    transfers_.erase(transfer);
    if (current && context_.release) context_.release();
  }
  std::free(buffer);
}

bool gpu_pinned_memory_allocator::transfer_to_texture(void* buffer, std::uint32_t texture, std::uint32_t width,
                                                      std::uint32_t height) {
  // Held for the whole copy, so another thread cannot free the buffer in the middle of it.
  std::lock_guard lock(mutex_);
  const auto allocation = allocations_.find(buffer);
  // An unknown buffer is refused before the context is touched, so this return has no context to
  // give back.
  if (allocation == allocations_.end() || !context_.make_current || !context_.make_current()) return false;
  const auto size = static_cast<std::uint32_t>(allocation->second);
  std::unique_ptr<gpu_direct_buffer>& transfer = transfers_[buffer];
  if (!transfer || transfer->get_width() != width || transfer->get_height() != height) {
    // The old registration must go before the new one is made. Page locks do not nest, so
    // destroying it afterwards would unlock the pages that the new one had just locked.
    transfer.reset();
    transfer = std::make_unique<gpu_direct_buffer>(buffer, size, texture, width, height);
  }
  const bool copied = transfer->transfer();
  if (context_.release) context_.release();
  return copied;
}

// The allocator still owns the result, which becomes invalid when the buffer is freed or its video
// size changes.
const gpu_direct_buffer* gpu_pinned_memory_allocator::get_transfer(void* buffer) const {
  std::lock_guard lock(mutex_);
  const auto found = transfers_.find(buffer);
  return found != transfers_.end() ? found->second.get() : nullptr;
}

std::size_t gpu_pinned_memory_allocator::free_buffers() const {
  std::lock_guard lock(mutex_);
  return free_list_.size();
}

}  // namespace oxel::input_device
