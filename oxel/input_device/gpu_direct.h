#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture_decklink/capture_decklink.h"
#include "platform/gpu_direct/gpu_direct.h"

namespace oxel::input_device {

// The GPU-direct transfer service (a process-wide singleton): copies frames
// from locked system memory straight into GL textures where the platform
// has the library. Devices read `available` before they choose that path.
class gpu_direct {
 public:
  gpu_direct() = default;
  gpu_direct(const gpu_direct&) = delete;
  gpu_direct& operator=(const gpu_direct&) = delete;
  ~gpu_direct();

  // Sets the service up for the current GL context; a failure is logged
  // ("gpu_direct : initialization failed.") and leaves the service unavailable.
  void init();
  bool is_available() const;
  platform::gpu_direct::required_constants get_constants() const;

  // Registers the GPU side of the texture unless it has one; logged
  // ("gpu_direct : cannot create gpu buffer for texture.") when the service
  // is off or the library refuses.
  void create_gpu_buffer(std::uint32_t texture);
  // The texture's GPU buffer; 0 without one.
  std::uint64_t get_buffer(std::uint32_t texture) const;
  // Frees the texture's GPU buffer and forgets it; nothing without one.
  void release_gpu_buffer(std::uint32_t texture);

  bool available = false;

 private:
  mutable std::recursive_mutex mutex_;
  platform::gpu_direct::required_constants constants_;
  std::map<std::uint32_t, std::uint64_t> gpu_buffers_;
};

// One semaphore of the library: an aligned word set to 0 and its handle.
struct gpu_direct_sync {
  gpu_direct_sync(std::uint32_t allocation_size, std::uint32_t alignment);
  ~gpu_direct_sync();
  gpu_direct_sync(const gpu_direct_sync&) = delete;
  gpu_direct_sync& operator=(const gpu_direct_sync&) = delete;

  std::unique_ptr<std::uint8_t[]> block;
  volatile std::uint32_t* semaphore = nullptr;
  std::uint32_t release_value = 0;
  std::uint32_t acquire_value = 0;
  std::uint64_t handle = 0;
};

// A frame of system memory registered for one texture: its pages locked for
// its whole life, two semaphores and the library's buffer. Made, used and
// destroyed with a GL context current that shares the main one.
class gpu_direct_buffer {
 public:
  gpu_direct_buffer(void* memory, std::uint32_t size, std::uint32_t texture, std::uint32_t width,
                    std::uint32_t height);
  ~gpu_direct_buffer();
  gpu_direct_buffer(const gpu_direct_buffer&) = delete;
  gpu_direct_buffer& operator=(const gpu_direct_buffer&) = delete;

  // Copies the frame into the texture's GPU buffer (nothing when the texture
  // has none); false when a step of the library failed.
  bool transfer();

  std::uint32_t get_width() const { return width_; }
  std::uint32_t get_height() const { return height_; }
  std::uint32_t get_texture() const { return texture_; }
  bool is_locked() const { return locked_; }

 private:
  // Locks the pages, raising the process's lock limit toward its hard limit as needed.
  bool lock_memory();

  void* memory_;
  std::uint32_t size_;
  std::uint32_t texture_;
  std::uint32_t width_;
  std::uint32_t height_;
  bool locked_ = false;
  std::unique_ptr<gpu_direct_sync> source_sync_;
  std::unique_ptr<gpu_direct_sync> destination_sync_;
  std::uint64_t buffer_ = 0;
};

// The frame memory of a capture card's GPU path: buffers it hands the card
// and, per buffer, the registration that copies it into a texture on the
// card's thread (with a hidden GL context that shares the main one). At most
// three released buffers are kept for reuse; a kept one is handed out again
// only when it is at least as large as asked.
class gpu_pinned_memory_allocator : public platform::capture_decklink::frame_allocator {
 public:
  static constexpr std::size_t free_list_capacity = 3;

  // The hidden context: made current on the calling thread, then the
  // thread's previous context given back.
  struct context_holder {
    std::function<bool()> make_current;
    std::function<void()> release;
  };

  explicit gpu_pinned_memory_allocator(context_holder context) : context_(std::move(context)) {}
  ~gpu_pinned_memory_allocator() override;
  gpu_pinned_memory_allocator(const gpu_pinned_memory_allocator&) = delete;
  gpu_pinned_memory_allocator& operator=(const gpu_pinned_memory_allocator&) = delete;
  int add_ref() { return ++references_; }
  // The last release deletes the allocator.
  int release();

  // The card's calls.
  platform::capture_decklink::result allocate_buffer(std::size_t size, void** buffer) override;
  platform::capture_decklink::result release_buffer(void* buffer) override;
  platform::capture_decklink::result commit() override { return platform::capture_decklink::ok; }
  platform::capture_decklink::result decommit() override;

  // A new buffer of that size, recorded; null when no memory is left.
  void* allocate(std::size_t size);
  // Forgets the buffer with its registration (dropped in the hidden context)
  // and frees it.
  void free_buffer(void* buffer);
  // Copies the buffer into the texture: false for a buffer it did not hand
  // out or when the hidden context cannot be made current. The buffer's
  // registration is made at the first copy and made anew when the video's
  // size changes (not for another texture name at the same size).
  bool transfer_to_texture(void* buffer, std::uint32_t texture, std::uint32_t width, std::uint32_t height);
  // The registration of a buffer; null before its first copy.
  const gpu_direct_buffer* get_transfer(void* buffer) const;
  std::size_t free_buffers() const;

 private:
  void free_locked(void* buffer);

  std::atomic<int> references_{1};
  context_holder context_;
  mutable std::mutex mutex_;
  std::map<void*, std::size_t> allocations_;
  std::map<void*, std::unique_ptr<gpu_direct_buffer>> transfers_;
  std::vector<void*> free_list_;
};

}  // namespace oxel::input_device
