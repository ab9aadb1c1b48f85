/*
 * Two queues under one mutex take arrivals from the senders' threads; dispatch_queued_events swaps
 * both out and runs the handlers without the lock, so a slow handler holds up no sender. What
 * arrives during a dispatch waits for the next call.
 */
#include "oxel/queued_notification_listener.h"

namespace oxel {

queued_notification_listener::queued_notification_listener(const std::string& sender_name)
    : notification_listener(sender_name) {}

queued_notification_listener::~queued_notification_listener() {
  // Leave before the queues go, so no sender's thread appends to them meanwhile.
  unsubscribe();
  alive_->store(false);
}

void queued_notification_listener::on_notification_object(
    const notifier* sender, const std::shared_ptr<notification_object>& payload) {
  std::lock_guard lock(mutex_);
  object_queue_.emplace_back(sender, payload);
}

void queued_notification_listener::on_notification(const notifier* sender, const std::string& text) {
  std::lock_guard lock(mutex_);
  text_queue_.emplace_back(sender, text);
}

void queued_notification_listener::process_notification_object(
    const notifier*, const std::shared_ptr<notification_object>&) {}

void queued_notification_listener::process_notification(const notifier*, const std::string&) {}

void queued_notification_listener::dispatch_queued_events() {
  std::vector<text_entry> texts;
  std::vector<object_entry> objects;
  {
    std::lock_guard lock(mutex_);
    texts.swap(text_queue_);
    objects.swap(object_queue_);
  }
  // A share of the flag of its own: once a handler has destroyed the listener, alive_ is gone, but
  // the loops touch only locals before their next check and can still read false.
  const std::shared_ptr<std::atomic<bool>> alive = alive_;
  for (const auto& [sender, text] : texts) {
    if (!alive->load()) return;
    process_notification(sender, text);
  }
  for (const auto& [sender, payload] : objects) {
    if (!alive->load()) return;
    process_notification_object(sender, payload);
  }
}

}  // namespace oxel
