#include "oxel/notification_center.h"

#include <algorithm>

#include "oxel/notification_listener.h"
#include "oxel/notifier.h"
#include "oxel/singleton.h"

namespace oxel {

notification_center::notification_center() = default;

notification_center::~notification_center() = default;

notification_center* notification_center::get_instance() {
  return singleton<notification_center>::get_instance();
}

void notification_center::add_listener(notification_listener* listener, const std::string& sender_name) {
  if (listener == nullptr) return;
  std::lock_guard lock(mutex_);
  slot_ptr& slot = slots_[listener];
  if (!slot) {
    slot = std::make_shared<listener_slot>();
    slot->listener = listener;
  }
  subscriptions_[sender_name].emplace(listener, slot);
}

void notification_center::remove_listener(notification_listener* listener) {
  std::unique_lock lock(mutex_);
  const auto found = slots_.find(listener);
  if (found == slots_.end()) return;
  const slot_ptr slot = found->second;
  slots_.erase(found);
  slot->subscribed = false;
  for (auto& [name, listeners] : subscriptions_) listeners.erase(listener);
  // A handler of this listener on our own thread is the caller itself (or
  // below it on the stack) and returns after us; other threads' handlers are
  // waited for, so the listener can be freed once we return.
  const auto self = std::this_thread::get_id();
  handler_returned_.wait(lock, [&] {
    return std::all_of(slot->callers.begin(), slot->callers.end(),
                       [&](const std::thread::id& id) { return id == self; });
  });
}

template <typename Call>
void notification_center::deliver(const notifier* sender, const Call& call) {
  if (sender == nullptr) return;
  std::vector<slot_ptr> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [listener, slot] : subscriptions_[sender->get_name()]) targets.push_back(slot);
  }
  const auto self = std::this_thread::get_id();
  for (const slot_ptr& slot : targets) {
    notification_listener* listener = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!slot->subscribed) continue;
      slot->callers.push_back(self);
      listener = slot->listener;
    }
    // Leaves the slot even when the handler throws; never touches the listener,
    // which may have destroyed itself inside the handler.
    struct leave_slot {
      notification_center& center;
      listener_slot& slot;
      std::thread::id self;
      ~leave_slot() {
        {
          std::lock_guard lock(center.mutex_);
          slot.callers.erase(std::find(slot.callers.begin(), slot.callers.end(), self));
        }
        center.handler_returned_.notify_all();
      }
    } leave{*this, *slot, self};
    call(listener);
  }
}

void notification_center::notify(const notifier* sender, const std::string& text) {
  deliver(sender, [&](notification_listener* listener) { listener->on_notification(sender, text); });
}

void notification_center::notify(const notifier* sender,
                                 const std::shared_ptr<notification_object>& payload) {
  deliver(sender, [&](notification_listener* listener) {
    listener->on_notification_object(sender, payload);
  });
}

bool notification_center::has_entry(const std::string& sender_name) const {
  std::lock_guard lock(mutex_);
  return subscriptions_.count(sender_name) != 0;
}

std::size_t notification_center::get_listener_count(const std::string& sender_name) const {
  std::lock_guard lock(mutex_);
  const auto found = subscriptions_.find(sender_name);
  return found == subscriptions_.end() ? 0 : found->second.size();
}

void send_notification_text(const notifier* sender, const std::string& text) {
  if (sender == nullptr) return;
  notification_center::get_instance()->notify(sender, text);
}

void send_notification(const notifier* sender, const std::shared_ptr<notification_object>& payload) {
  if (sender == nullptr) return;
  notification_center::get_instance()->notify(sender, payload);
}

}  // namespace oxel
