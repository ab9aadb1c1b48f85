#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oxel/notification_listener.h"
#include "oxel/notifier.h"
#include "oxel/threading/timer.h"

namespace oxel {
class xml_stream;
}
namespace oxel::socket {
class network_communication;
}

namespace oxel::media {

class media_library;
class media_system;
class media_task;

// One-at-a-time hash of a text (the channel ids of the cluster messages).
std::uint32_t one_at_a_time_hash(const std::string& text);

// Shares media tasks and their progress with the other servers of the
// installation over the cluster communication, and keeps which servers hold
// which media. Messages travel on the channel of the hash of
// "media_network_manager": a task as its "task" envelope, progress as a
// "task_progress" element.
class media_network_manager : public notification_listener {
 public:
  static constexpr const char* notifier_name = "MEDIA_NETWORK_MANAGER";
  static constexpr const char* sync_completed = "MEDIA_NETWORK_SYNC_COMPLETED_NOTIFICATION_MSG";

  media_network_manager();
  ~media_network_manager() override;

  static std::uint32_t get_channel_id();

  // Starts the 100 ms update timer (unless `run_timer` is false).
  void initialize(media_system* system, bool run_timer = true);
  void stop();
  // Links to the cluster communication (null unlinks) and registers the channel.
  void attach(socket::network_communication* communication);

  // Sends the task to the other servers.
  void post_task(const media_task& task);
  void post_task_progress(const std::string& task_id, double progress);
  // A message received on the channel: a "task" is posted to this server's
  // task manager (not forwarded again); a "task_progress" is kept.
  void on_network_message(const std::string& text);
  // The progress other servers reported, by task id.
  std::map<std::string, double> get_remote_progress() const;

  // This server's computer name (the host name unless set) and address.
  std::string get_local_name() const;
  void set_local_name(const std::string& name);
  std::string get_local_address() const;
  void set_local_address(const std::string& address);
  // The other servers: names and addresses in the same order.
  void set_remotes(std::vector<std::string> names, std::vector<std::string> addresses);
  std::vector<std::string> get_remote_names() const;
  std::vector<std::string> get_remote_addresses() const;

  // Availability: which servers hold the media of a library key.
  void update_local_availability(const std::string& key);
  // `peer_library` is the peer's library as last received.
  void update_peer_availability(const std::string& peer, const media_library& peer_library, const std::string& key);
  std::set<std::string> get_availability(const std::string& key) const;
  // Sends "MEDIA_NETWORK_SYNC_COMPLETED_NOTIFICATION_MSG" through the notifier.
  void notify_sync_completed();

  // Texts handed to the cluster communication (the channel's sends), oldest first.
  std::vector<std::string> get_sent_messages() const;

  void on_notification_object(const notifier* sender, const std::shared_ptr<notification_object>& payload) override;

 private:
  void send(const std::string& text);

  notifier notifier_{notifier_name};
  timer timer_{100};
  mutable std::mutex link_mutex_;
  mutable std::mutex state_mutex_;
  mutable std::mutex availability_mutex_;
  socket::network_communication* communication_ = nullptr;
  media_system* system_ = nullptr;
  std::string local_name_;
  std::string local_address_;
  std::vector<std::string> remote_names_;
  std::vector<std::string> remote_addresses_;
  std::map<std::string, double> remote_progress_;
  std::map<std::string, std::set<std::string>> availability_;
  std::vector<std::string> sent_;
};

// Appends to `parent` a "media" element holding "key", "name" and "size" of
// the library's item of that key (empty name and size 0 without one).
void make_sync_media_element(const media_library& library, const std::string& key, xml_stream& parent);

}  // namespace oxel::media
