#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "oxel/assert.h"

namespace oxel {

// Owning token of one callback stored in a callback_list: destroying it removes
// the callback. It may outlive its list and be destroyed on any thread.
class callback_handle {
 public:
  virtual ~callback_handle() = default;
};

// The order in which a list calls its callbacks: by the address of their
// handles (the list's own rule), or in the order they were added (a signal's).
enum class callback_order { handle_address, connection };

template <typename Signature, callback_order Order = callback_order::handle_address>
class callback_list;

// A thread-safe list of callbacks. The list and every handle share one state
// (its mutex and entries), so handles and list can be destroyed in either
// order and on any thread.
//
// The callbacks run without the mutex held: a callback may wait for another
// thread (the main thread, through invoke_and_wait) while that thread
// destroys a handle of this list, without either of them waiting forever.
// A handle destroyed while its callback runs on another thread returns at
// once; that call finishes, later ones skip the callback.
template <typename Result, typename... Args, callback_order Order>
class callback_list<Result(Args...), Order> {
 public:
  using function_type = std::function<Result(Args...)>;

  callback_list() : state_(std::make_shared<state>()) {}
  callback_list(const callback_list&) = delete;
  callback_list& operator=(const callback_list&) = delete;

  // Drops the remaining callbacks; their handles' later destruction changes nothing.
  ~callback_list() {
    std::map<std::uint64_t, entry> dropped;
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->entries);
  }

  // Stores a copy of `function`; it stays until the returned handle is destroyed.
  // A function without a target is a programming error: reported and not stored.
  [[nodiscard]] std::unique_ptr<callback_handle> add_callback(function_type function) {
    auto owner = std::make_unique<handle>(state_);
    std::uint64_t key = reinterpret_cast<std::uintptr_t>(owner.get());
    if constexpr (Order == callback_order::connection) {
      std::lock_guard lock(state_->mutex);
      key = ++state_->last_key;
    }
    owner->key_ = key;
    if (!OXEL_ASSERT(static_cast<bool>(function), "callback_list::add_callback : empty function")) return owner;
    std::lock_guard lock(state_->mutex);
    state_->entries[key] = entry{std::make_shared<function_type>(std::move(function))};
    return owner;
  }

  // Removes the callback of one of this list's handles; a handle of another
  // list, or one whose callback is gone, changes nothing. The handle stays
  // with its owner, and its later destruction removes nothing more.
  void remove_callback(const callback_handle* owner) {
    const auto* own = dynamic_cast<const handle*>(owner);
    if (own == nullptr || own->state_ != state_) return;
    entry removed;  // destroyed after the mutex is released
    std::lock_guard lock(state_->mutex);
    const auto found = state_->entries.find(own->key_);
    if (found == state_->entries.end()) return;
    removed = std::move(found->second);
    state_->entries.erase(found);
  }

  // Calls the functions stored when the call starts, in the list's order
  // (handle addresses, or connection order), each without the mutex held; a function whose handle
  // was destroyed before its turn is skipped. A callback may add or remove
  // callbacks, its own included (one added during the call runs from the next).
  void call(Args... args) {
    const std::shared_ptr<state> shared = state_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<function_type>>> taken;
    {
      std::lock_guard lock(shared->mutex);
      taken.reserve(shared->entries.size());
      for (const auto& [key, stored] : shared->entries) taken.emplace_back(key, stored.function);
    }
    for (const auto& [key, function] : taken) {
      {
        std::lock_guard lock(shared->mutex);
        const auto found = shared->entries.find(key);
        if (found == shared->entries.end() || found->second.function != function) continue;
      }
      (*function)(args...);
    }
  }

  // The number of stored callbacks.
  std::size_t size() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
  }

 private:
  struct entry {
    // Shared so that a callback removed while it runs is not destroyed under it.
    std::shared_ptr<function_type> function;
  };
  struct state {
    std::recursive_mutex mutex;
    std::map<std::uint64_t, entry> entries;  // by handle address or connection order
    std::uint64_t last_key = 0;
  };

  class handle final : public callback_handle {
   public:
    explicit handle(std::shared_ptr<state> shared) : state_(std::move(shared)) {}
    ~handle() override {
      entry removed;  // destroyed after the mutex is released
      std::lock_guard lock(state_->mutex);
      const auto found = state_->entries.find(key_);
      if (found == state_->entries.end()) return;
      removed = std::move(found->second);
      state_->entries.erase(found);
    }

   private:
    friend class callback_list;
    std::shared_ptr<state> state_;
    std::uint64_t key_ = 0;
  };

  std::shared_ptr<state> state_;
};

}  // namespace oxel
