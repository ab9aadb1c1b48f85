#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "oxel/assert.h"

namespace oxel {

// Owning token of one callback stored in a callback_list: destroying it removes
// the callback. It may outlive its list and be destroyed on any thread.
class callback_handle {
 public:
  virtual ~callback_handle() = default;
};

template <typename Signature>
class callback_list;

// A thread-safe list of callbacks. The list and every handle share one
// recursive mutex, so handles and list can be destroyed in either order.
template <typename Result, typename... Args>
class callback_list<Result(Args...)> {
 public:
  using function_type = std::function<Result(Args...)>;

  callback_list() : mutex_(std::make_shared<std::recursive_mutex>()) {}
  callback_list(const callback_list&) = delete;
  callback_list& operator=(const callback_list&) = delete;

  // Detaches the remaining handles; their later destruction leaves the list alone.
  ~callback_list() {
    const std::shared_ptr<std::recursive_mutex> mutex = mutex_;
    std::lock_guard lock(*mutex);
    for (auto& entry : entries_) entry.second.owner->list_ = nullptr;
    entries_.clear();
  }

  // Stores a copy of `function`; it stays until the returned handle is destroyed.
  // A function without a target is a programming error: reported and not stored.
  [[nodiscard]] std::unique_ptr<callback_handle> add_callback(function_type function) {
    std::lock_guard lock(*mutex_);
    auto owner = std::make_unique<handle>(this, mutex_);
    if (OXEL_ASSERT(static_cast<bool>(function), "callback_list::add_callback : empty function"))
      entries_[key_of(owner.get())] =
          entry{owner.get(), std::make_shared<function_type>(std::move(function))};
    else
      owner->list_ = nullptr;
    return owner;
  }

  // Calls every stored function, in the order of their handles' addresses, with
  // the mutex held. A callback may add or remove callbacks, its own included.
  void call(Args... args) {
    std::lock_guard lock(*mutex_);
    auto it = entries_.begin();
    while (it != entries_.end()) {
      const std::uintptr_t key = it->first;
      const std::shared_ptr<function_type> function = it->second.function;
      (*function)(args...);
      it = entries_.upper_bound(key);
    }
  }

  // The number of stored callbacks.
  std::size_t size() const {
    std::lock_guard lock(*mutex_);
    return entries_.size();
  }

 private:
  class handle final : public callback_handle {
   public:
    handle(callback_list* list, std::shared_ptr<std::recursive_mutex> mutex)
        : list_(list), mutex_(std::move(mutex)) {}
    ~handle() override {
      std::lock_guard lock(*mutex_);
      if (list_) list_->entries_.erase(key_of(this));
    }
    callback_list* list_;
    std::shared_ptr<std::recursive_mutex> mutex_;
  };

  struct entry {
    handle* owner;
    // Shared so that a callback removing itself does not destroy the running function.
    std::shared_ptr<function_type> function;
  };

  static std::uintptr_t key_of(const handle* h) { return reinterpret_cast<std::uintptr_t>(h); }

  std::shared_ptr<std::recursive_mutex> mutex_;
  std::map<std::uintptr_t, entry> entries_;
};

}  // namespace oxel
