#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "oxel/notification_listener.h"

namespace oxel {

// A listener whose owner handles notifications on its own thread: arrivals
// on any sender's thread are only queued, and the owner hands them over by
// calling dispatch_queued_events during its update.
class queued_notification_listener : public notification_listener {
 public:
  explicit queued_notification_listener(const std::string& sender_name);
  ~queued_notification_listener() override;

  // Queue the arrival; nothing else happens on the sender's thread.
  void on_notification_object(const notifier* sender,
                              const std::shared_ptr<notification_object>& payload) final;
  void on_notification(const notifier* sender, const std::string& text) final;

  // Handlers on the owner's thread; nothing in the base.
  virtual void process_notification_object(const notifier* sender,
                                           const std::shared_ptr<notification_object>& payload);
  virtual void process_notification(const notifier* sender, const std::string& text);

  // Hands over everything queued so far: all texts in arrival order, then all
  // objects in arrival order. A handler may destroy the listener; the rest of
  // the batch is then dropped.
  void dispatch_queued_events();

 private:
  using text_entry = std::pair<const notifier*, std::string>;
  using object_entry = std::pair<const notifier*, std::shared_ptr<notification_object>>;

  std::recursive_mutex mutex_;
  std::vector<text_entry> text_queue_;
  std::vector<object_entry> object_queue_;
  // Cleared by the destructor, so a dispatch can tell that a handler destroyed us.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace oxel
