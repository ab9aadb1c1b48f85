#pragma once

#include <memory>
#include <utility>

#include "oxel/callback_list.h"

namespace oxel {

// A notification: the callbacks connected to it, each called once when it is
// emitted, in connection order. The connection handle belongs to the connecting object,
// which deletes it (and so disconnects) when it goes.
//
// The callbacks run outside the signal's lock (see callback_list): a callback
// that posts to, or waits for, another thread cannot deadlock with a handle
// destroyed there.
template <typename... Args>
class signal {
 public:
  using connection = std::unique_ptr<callback_handle>;

  [[nodiscard]] connection connect(std::function<void(Args...)> callback) {
    return callbacks_.add_callback(std::move(callback));
  }
  void emit(Args... args) { callbacks_.call(args...); }

 private:
  callback_list<void(Args...), callback_order::connection> callbacks_;
};

}  // namespace oxel
