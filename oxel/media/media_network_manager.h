#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/media_system_module.h"
#include "oxel/notification_listener.h"
#include "oxel/notification_object.h"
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
// "task_progress" element, the library as "sync_library" and "sync_medias".
//
// The other servers are the names and addresses given by set_remotes (the
// application's station map). Each 100 ms step announces the local library:
// whole to the servers whose link has just connected, and as the media whose
// Size changed, appeared or went since the last announcement otherwise.
class media_network_manager : public media_system_module, public notification_listener {
 public:
  static constexpr const char* notifier_name = "MEDIA_NETWORK_MANAGER";
  static constexpr const char* sync_completed = "MEDIA_NETWORK_SYNC_COMPLETED_NOTIFICATION_MSG";

  media_network_manager();
  ~media_network_manager() override;

  static std::uint32_t get_channel_id();

  // Starts the 100 ms update timer (unless switched off).
  void initialize() override;
  void release() override;
  // With false the step runs only when update is called.
  void set_timer_enabled(bool on) { timer_enabled_ = on; }
  // Links to the cluster communication (null unlinks): the handler leaves the
  // previous service (waiting for a message it is handling) and is registered
  // on the new one under the channel id.
  void set_network_communication(socket::network_communication* communication);
  socket::network_communication* get_network_communication() const;

  // Sends the task to the other servers.
  void post_task(const media_task& task);
  void post_task_progress(const std::string& task_id, double progress);
  // A message received on the channel from server `sender`: a "task" is
  // posted to this server's task manager (not forwarded again, and not
  // undoable here); a
  // "task_progress" updates the progress table; "sync_library" and
  // "sync_medias" update the sender's library copy.
  void on_network_message(const std::string& text, const std::string& sender = "");
  // The network progress of a task: the smallest progress among the servers
  // still working on it, -1 when none is.
  double get_task_transfer_progress(const std::string& task_id) const;
  // One server's report on a task: 100 or more takes the server off the
  // task (the task's entry goes with its last server); then the task's
  // network progress is sent as a media_network_task_progress_notification.
  void set_task_transfer_progress(const std::string& task_id, const std::string& server, double progress);

  // Announces the whole local library, or some media, to the other servers.
  void send_library();
  void send_medias(const std::set<std::string>& names);
  void send_media(const std::string& name) { send_medias({name}); }
  // The 100 ms step: follows the list of other servers, merges the views,
  // then announces what changed in the local library.
  void update() override;
  // Rebuilds which servers hold which media from every library copy and sets
  // each local item's Net property (held by every server).
  void merge_network_view();
  // Recomputes the holders of the names (any case) from the local library
  // and the copies of the listed servers: a media held nowhere leaves the
  // local library, one only other servers hold comes in as a name-only item,
  // and each local item's Net property tells whether every server holds it.
  // Sends "MEDIA_NETWORK_SYNC_COMPLETED_NOTIFICATION_MSG" when done.
  void update_media_holders(const std::set<std::string>& names);
  // The library copy of another server, made empty on first use.
  media_library& get_client_library(const std::string& server);
  // The library copy of another server (null when none is kept).
  const media_library* find_client_library(const std::string& server) const;

  // This server's computer name (the host name unless set) and address.
  std::string get_local_name() const;
  void set_local_name(const std::string& name);
  std::string get_local_address() const;
  void set_local_address(const std::string& address);
  // The other servers: names and addresses in the same order. An address is
  // a dotted address, or an address and the server's first transfer port
  // ("10.0.0.2:6001") where servers share an address.
  void set_remotes(std::vector<std::string> names, std::vector<std::string> addresses);
  std::vector<std::string> get_remote_names() const;
  std::vector<std::string> get_remote_addresses() const;

  // Availability: which servers hold the media of a library key.
  void update_local_availability(const std::string& key);
  // `peer_library` is the peer's library as last received.
  void update_peer_availability(const std::string& peer, const media_library& peer_library, const std::string& key);
  // The stations (this one included) holding the media of that name, in any case.
  std::set<std::string> get_media_holders(const std::string& name) const;
  // Sends "MEDIA_NETWORK_SYNC_COMPLETED_NOTIFICATION_MSG" through the notifier.
  void notify_sync_completed();

  const notifier& get_notifier() const { return notifier_; }
  // Texts handed to the cluster communication (the channel's sends), oldest first.
  std::vector<std::string> get_sent_messages() const;

  void on_notification_object(const notifier* sender, const std::shared_ptr<notification_object>& payload) override;

 private:
  void send(const std::string& text);
  // Tells the other servers what a finished task changed here, by task type:
  // an import or a conversion its media, a library refresh the whole
  // library, a media refresh or a deletion its media names.
  void announce_done(const media_task& task);
  // update_media_holders without the notification.
  void recompute_holders(const std::set<std::string>& names);
  bool synchronizing_flagged() const;
  // The announcements of the periodic step (outside the sync mutex).
  void announce_changes();

  notifier notifier_{notifier_name};
  timer timer_{100};
  mutable std::mutex link_mutex_;
  mutable std::mutex state_mutex_;
  mutable std::mutex availability_mutex_;
  socket::network_communication* communication_ = nullptr;
  bool timer_enabled_ = true;
  std::string local_name_;
  std::string local_address_;
  std::vector<std::string> remote_names_;
  std::vector<std::string> remote_addresses_;
  // Progress table: task id -> server -> percent.
  mutable std::mutex progress_mutex_;
  std::map<std::string, std::map<std::string, double>> progress_table_;
  // Library copies of the other servers, the last known list of them, the
  // names to merge again and the full-merge flag (under sync_mutex_).
  mutable std::recursive_mutex sync_mutex_;
  std::map<std::string, std::unique_ptr<media_library>> peer_libraries_;
  std::vector<std::string> known_servers_;
  std::set<std::string> pending_;
  bool full_merge_ = false;
  std::map<std::string, std::set<std::string>> availability_;
  std::vector<std::string> sent_;
  // What was last announced of the local library (under announce_mutex_):
  // the library's revision, the sizes by lower-case name, and the hosts whose
  // link was connected.
  std::recursive_mutex announce_mutex_;
  std::uint64_t announced_revision_ = 0;
  bool announced_ = false;
  std::map<std::string, std::uint64_t> announced_sizes_;
  std::vector<std::string> linked_hosts_;
};

// Sent through "MEDIA_NETWORK_MANAGER" when the network progress of a task
// changes; -1 once no server works on it any more.
class media_network_task_progress_notification : public notification_object {
 public:
  static constexpr const char* type_name = "MEDIA_NETWORK_TASK_PROGRESS_NOTIFICATION_TYPE";
  media_network_task_progress_notification(std::string task_id, double progress)
      : task_id_(std::move(task_id)), progress_(progress) {}
  std::string get_type_name() const override { return type_name; }
  const std::string& get_task_id() const { return task_id_; }
  double get_progress() const { return progress_; }

 private:
  std::string task_id_;
  double progress_;
};

// Appends to `parent` a "media" element holding "key", "name" and "size" of
// the library's item of that key (empty name and size 0 without one).
void make_sync_media_element(const media_library& library, const std::string& key, xml_stream& parent);

}  // namespace oxel::media
