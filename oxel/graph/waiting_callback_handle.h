#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "oxel/callback_list.h"

namespace oxel::graph {

// A callback list's handle whose destruction waits for a call of its callback
// that is running on another thread: once the destructor returns the callback
// neither runs nor starts again, so it may use its owner freely. (A plain
// handle returns at once, leaving such a call running.) The callback must not
// wait for the thread that destroys the handle.
class waiting_callback_handle final : public callback_handle {
 public:
  // Stores `function` in `list`, each call made under this handle's gate.
  template <typename List, typename Function>
  static std::unique_ptr<waiting_callback_handle> add(List& list, Function function) {
    auto made = std::unique_ptr<waiting_callback_handle>(new waiting_callback_handle());
    made->inner_ = list.add_callback([gate = made->gate_, function = std::move(function)](auto&&... args) {
      std::lock_guard lock(gate->mutex);
      if (gate->open) function(std::forward<decltype(args)>(args)...);
    });
    return made;
  }

  ~waiting_callback_handle() override {
    inner_.reset();
    std::lock_guard lock(gate_->mutex);
    gate_->open = false;
  }

 private:
  struct gate {
    std::mutex mutex;
    bool open = true;
  };
  waiting_callback_handle() = default;

  std::shared_ptr<gate> gate_ = std::make_shared<gate>();
  std::unique_ptr<callback_handle> inner_;
};

}  // namespace oxel::graph
