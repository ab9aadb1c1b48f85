#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "oxel/assert.h"
#include "oxel/threading/thread_id.h"

namespace oxel {

// How a service is constructed on first use; a service whose constructor
// takes arguments specialises this next to its class.
template <typename T>
struct singleton_factory {
  static T* create() { return new T(); }
};

// Process-wide services: created on first use by whichever thread asks first,
// destroyed explicitly by the application at tear-down in an order of its choosing.
template <typename T>
class singleton {
 public:
  static T* get_instance() {
    const std::uint32_t owner = single_thread_id_.load(std::memory_order_relaxed);
    if (owner != 0 && owner != threading::get_current_thread_id()) {
      OXEL_ASSERT(single_thread_id_ == 0 ||
                  single_thread_id_ == ::oxel::threading::get_current_thread_id());
    }
    if (created_.load(std::memory_order_acquire)) return instance_;
    std::lock_guard lock(mutex_);
    if (instance_ == nullptr) instance_ = singleton_factory<T>::create();
    created_.store(true, std::memory_order_seq_cst);
    return instance_;
  }

  // Destroys the instance when there is one; a later get_instance builds a fresh one.
  static void destroy_instance() {
    std::lock_guard lock(mutex_);
    created_.store(false, std::memory_order_seq_cst);
    T* doomed = instance_;
    instance_ = nullptr;
    delete doomed;
  }

  // True while an instance exists (does not create one).
  static bool exists() { return created_.load(std::memory_order_acquire); }

  // Restricts access to one thread (0: any thread). Set by services that
  // belong to the main thread.
  static void set_single_thread_id(std::uint32_t id) { single_thread_id_.store(id); }
  static std::uint32_t get_single_thread_id() { return single_thread_id_.load(); }

 private:
  inline static T* instance_ = nullptr;
  inline static std::atomic<bool> created_{false};
  inline static std::recursive_mutex mutex_;
  inline static std::atomic<std::uint32_t> single_thread_id_{0};
};

}  // namespace oxel
