#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oxel {

class notifier;
class notification_listener;
class notification_object;

// The process-wide subscriptions of listeners to sender names. Delivery runs
// on the sender's thread, in listener address order, without holding the
// center's lock, so handlers may subscribe and unsubscribe listeners (their
// own included); a listener unsubscribed during a delivery is not called by it
// any more, and one subscribed during a delivery first hears the next one.
class notification_center {
 public:
  notification_center();
  ~notification_center();
  notification_center(const notification_center&) = delete;
  notification_center& operator=(const notification_center&) = delete;

  // The process-wide center, built on first use.
  static notification_center* get_instance();

  // Subscribes `listener` to `sender_name`; a null listener or a repeated
  // subscription changes nothing.
  void add_listener(notification_listener* listener, const std::string& sender_name);
  // Removes `listener` from every name and waits for its handlers running on
  // other threads; its own thread may be inside one of them.
  void remove_listener(notification_listener* listener);

  // Calls every listener of the sender's name; a null sender sends nothing.
  void notify(const notifier* sender, const std::string& text);
  void notify(const notifier* sender, const std::shared_ptr<notification_object>& payload);

  // True when `sender_name` has an entry (possibly without listeners).
  bool has_entry(const std::string& sender_name) const;
  std::size_t get_listener_count(const std::string& sender_name) const;

 private:
  // One per subscribed listener, shared with the deliveries that may call it,
  // so a delivery can tell that its listener has left without touching it.
  struct listener_slot {
    notification_listener* listener = nullptr;
    bool subscribed = true;
    std::vector<std::thread::id> callers;  // threads inside its handlers now
  };
  using slot_ptr = std::shared_ptr<listener_slot>;

  template <typename Call>
  void deliver(const notifier* sender, const Call& call);

  mutable std::mutex mutex_;
  std::condition_variable handler_returned_;
  std::map<std::string, std::map<notification_listener*, slot_ptr>> subscriptions_;
  std::map<notification_listener*, slot_ptr> slots_;
};

// Sends `text` from `sender` to the listeners of its name, on this thread.
void send_notification_text(const notifier* sender, const std::string& text);
// Sends the payload from `sender`; the listeners share its ownership.
void send_notification(const notifier* sender, const std::shared_ptr<notification_object>& payload);

}  // namespace oxel
