/*
 * Exchanges tasks, transfer progress and library contents with other servers as XML text, and
 * works out which servers hold which media. Incoming text fills one library copy per sender and
 * marks what changed; the timer's update() later turns these marks into holder sets and the Net
 * flag of the local items, then announces local changes. Outgoing messages pass through send(),
 * which only records them while no connection is set. Task notifications reach the same path from
 * the local task manager. The state is divided among several mutexes, and some functions take
 * sync_mutex_ again while a caller holds it.
 */
#include "oxel/media/media_network_manager.h"

#include <algorithm>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/notification_center.h"
#include "oxel/socket/network_communication.h"
#include "oxel/string_utils.h"
#include "oxel/xml_stream.h"
#include "platform/os/machine.h"

namespace oxel::media {

std::uint32_t one_at_a_time_hash(const std::string& text) {
  // Bytes count as unsigned, so a character above 127 gives the same hash whether or not the
  // platform's char is signed.
  return string_utils::one_at_a_time_hash(text, string_utils::hash_bytes::as_unsigned);
}

media_network_manager::media_network_manager() : notification_listener(media_task_manager::notifier_name) {}

media_network_manager::~media_network_manager() {
  // Notifications and the timer are stopped before the network handler is removed, since all three
  // call into this object.
  unsubscribe();
  release();
  set_network_communication(nullptr);
}

std::uint32_t media_network_manager::get_channel_id() {
  // Both ends of a connection have to use the same channel, so the id is derived from a fixed
  // text. It is computed once.
  static const std::uint32_t id = one_at_a_time_hash("media_network_manager");
  return id;
}

void media_network_manager::initialize() {
  // The callback is set before the timer starts. A second call does not start a running timer
  // again.
  timer_.set_callback([this] { update(); });
  if (timer_enabled_ && !timer_.is_running()) timer_.start_timer();
}

void media_network_manager::release() {
  if (timer_.is_running()) timer_.stop_timer();
}

void media_network_manager::set_network_communication(socket::network_communication* communication) {
  const auto channel = static_cast<std::int32_t>(get_channel_id());
  socket::network_communication* previous = nullptr;
  {
    // The old link is taken out first, so that send() stops using it before its handler is
    // removed.
    std::lock_guard lock(link_mutex_);
    previous = communication_;
    communication_ = nullptr;
  }
  // Outside the link mutex: a message being handled may send through it.
  if (previous) previous->remove_handler(channel);
  if (communication)
    communication->register_handler(channel, [this](const std::string& message, const std::string& sender) {
      on_network_message(message, sender);
    });
  std::lock_guard lock(link_mutex_);
  // The link becomes usable for sending only after its handler is registered, so an answer to the
  // first message is not missed.
  communication_ = communication;
  // With the list emptied, the hosts of the new link count as newly linked, and the next
  // announcement sends them the whole library.
  linked_hosts_.clear();
}

socket::network_communication* media_network_manager::get_network_communication() const {
  std::lock_guard lock(link_mutex_);
  return communication_;
}

void media_network_manager::send(const std::string& text) {
  std::lock_guard lock(link_mutex_);
  sent_.push_back(text);
  // Keeps the last 1000 texts: the 1001st pushes out the oldest. A text is recorded even when
  // there is no link to send it.
  if (sent_.size() > 1000) sent_.erase(sent_.begin());
  if (communication_) communication_->send_message(static_cast<std::int32_t>(get_channel_id()), text);
}

void media_network_manager::post_task(const media_task& task) { send(make_task_message(task)->to_string()); }

void media_network_manager::post_task_progress(const std::string& task_id, double progress) {
  send(make_task_progress_message(task_id, progress)->to_string());
}

namespace {

constexpr int option_synchronizable = 50;

// The size property is what marks a media as really held; a placeholder made from a name alone
// does not have it.
media named_with_size(const std::string& name, std::uint64_t size) {
  media item = media::make_named(name);
  item.create_property(media_property_size);
  item.set_property_value(media_property_size, size);
  return item;
}

std::uint64_t size_of(const media& item) {
  // A placeholder gives 0, and a receiver reads a size of 0 as "not held".
  return item.has_property(media_property_size) ? item.get_property_value<std::uint64_t>(media_property_size) : 0;
}

}  // namespace

void media_network_manager::on_network_message(const std::string& text, const std::string& sender) {
  const xml_stream_ptr message = xml_stream::make_shared(text, true);
  // Text that does not parse is dropped without a message.
  if (!message) return;
  const std::string& tag = message->get_tag();
  if (tag == "task") {
    int type = -1;
    if (!message->find_child("type") || !message->find_child("type")->parse_current_value(type)) {
      log_warning.begin_message("media") << "media_network_manager : a task message without a type is ignored"
                                         << log_end;
      return;
    }
    std::shared_ptr<media_task> task = create_media_task(type, *message);
    if (!task) {
      log_warning.begin_message("media") << "media_network_manager : a task message of type " << type
                                         << " is ignored" << log_end;
      return;
    }
    // Run here as a copy of the sender's task: its undo is the sender's.
    task->set_undoable(false);
    if (media_system_) media_system_->get_task_manager().post_task(task, false);
  } else if (tag == "task_progress") {
    std::string id;
    double progress = 0.0;
    // Both values are required. The progress is stored under the sender, so several servers can
    // report on the same task.
    if (!message->get_value("task_id", id) || !message->get_value("progress", progress)) return;
    set_task_transfer_progress(id, sender, progress);
  } else if (tag == "sync_medias" || tag == "sync_library") {
    // Held for the whole message, so that update() can neither merge a half-filled library nor
    // erase the one in use. get_client_library locks it again on this thread.
    std::lock_guard lock(sync_mutex_);
    media_library* library = &get_client_library(sender);
    // The full message replaces what was known of the sender, so a media it no longer lists
    // disappears.
    if (tag == "sync_library") library->clear_medias();
    if (config_singleton::get_static_menu_state(option_synchronizable)) {
      // The default of 1 holds when the element's value cannot be parsed. A message without the
      // element leaves the sender's flag unchanged.
      int synchronizable = 1;
      if (const xml_stream_ptr flag = message->find_child("synchronizable")) {
        flag->parse_current_value(synchronizable);
        library->set_synchronizable(synchronizable != 0);
      }
    }
    for (const xml_stream_ptr& element : message->find_children("media")) {
      std::string name = element->get_string("name");
      std::uint64_t size = 0;
      element->get_value("size", size);
      if (tag == "sync_library") {
        // A media of size 0 is a placeholder at the sender and is not counted as held there.
        if (size != 0 && !name.empty()) library->add_media(named_with_size(name, size));
        continue;
      }
      // A removed media arrives with size 0 and possibly without a name, so the key is what tells
      // which entry to drop.
      const std::string key = element->get_string("key");
      if (size != 0 && !name.empty())
        library->add_media(named_with_size(name, size));
      else
        library->remove_media(key);
      // Marked after an addition and after a removal, since either can change the holders. The
      // work is left to the next update().
      pending_.insert(key);
    }
    // Entries lost in the clearing are not named in the message, so single keys would not do; the
    // next update() goes through everything.
    if (tag == "sync_library") full_merge_ = true;
  }
}

void media_network_manager::set_task_transfer_progress(const std::string& task_id, const std::string& server, double progress) {
  double network = -1.0;
  {
    std::lock_guard lock(progress_mutex_);
    // Creates the task's row if needed. If the report was 100 and no server is left, the row is
    // removed again below.
    std::map<std::string, double>& servers = progress_table_[task_id];
    if (progress >= 100.0)
      servers.erase(server);
    else
      servers[server] = progress;
    if (servers.empty()) {
      progress_table_.erase(task_id);
    } else {
      // The slowest server decides: with A at 40 and B at 70 the result is 40. When A reports 100
      // it leaves the row and the result is 70; when B follows, the row is gone and -1 is sent.
      network = servers.begin()->second;
      for (const auto& [name, value] : servers) network = std::min(network, value);
    }
  }
  // Sent after the lock is released, so a listener may ask this object for the progress.
  send_notification(&notifier_, std::make_shared<media_network_task_progress_notification>(task_id, network));
}

double media_network_manager::get_task_transfer_progress(const std::string& task_id) const {
  std::lock_guard lock(progress_mutex_);
  const auto found = progress_table_.find(task_id);
  // -1 means that no server is still reporting on this task.
  if (found == progress_table_.end() || found->second.empty()) return -1.0;
  double network = found->second.begin()->second;
  for (const auto& [name, value] : found->second) network = std::min(network, value);
  return network;
}

void media_network_manager::send_library() {
  xml_stream_ptr message = xml_stream::create("sync_library");
  if (config_singleton::get_static_menu_state(option_synchronizable))
    message->add_child(xml_stream::make_shared_element("synchronizable", "1"));
  if (media_system_) {
    // Notes what is being told to the others, so the next announce_changes finds no difference and
    // does not send it again.
    std::lock_guard announce(announce_mutex_);
    const media_library& library = media_system_->get_media_library();
    // The revision first: a change made meanwhile is announced again by the next step.
    announced_revision_ = library.get_items_revision();
    announced_sizes_ = library.get_media_sizes();
    announced_ = true;
    for (const std::string& name : library.get_media_names()) {
      xml_stream_ptr element = xml_stream::create("media");
      element->add_child(xml_stream::make_shared_element("name", name));
      // Placeholders are listed too, but with size 0, which makes the receiver pass over them.
      element->add_child(xml_stream::make_shared_element("size", std::to_string(size_of(library.get_media(name)))));
      message->add_child(element);
    }
  }
  send(message->to_string());
  std::lock_guard lock(sync_mutex_);
  // The own library counts as a source as well, so the holders are worked out anew in the next
  // update().
  full_merge_ = true;
}

// Compares the present state with what was last announced and sends only the difference; a newly
// linked host causes a full send instead.
void media_network_manager::announce_changes() {
  if (!media_system_) return;
  bool newly_linked = false;
  {
    std::lock_guard lock(link_mutex_);
    if (communication_) {
      const std::vector<std::string> connected = communication_->get_connected_hosts();
      for (const std::string& host : connected)
        if (std::find(linked_hosts_.begin(), linked_hosts_.end(), host) == linked_hosts_.end()) newly_linked = true;
      // Replaced on each call, so a host that was away and links again counts as new.
      linked_hosts_ = connected;
    }
  }
  // A server that has just linked gets the whole library (the others get it again).
  if (newly_linked) {
    // Called after link_mutex_ is released, because sending takes that mutex itself.
    send_library();
    return;
  }
  std::set<std::string> changed;
  {
    std::lock_guard announce(announce_mutex_);
    const media_library& library = media_system_->get_media_library();
    const std::uint64_t revision = library.get_items_revision();
    // An unchanged revision ends the step before the sizes are collected, which keeps the regular
    // timer calls cheap.
    if (announced_ && revision == announced_revision_) return;
    announced_revision_ = revision;
    announced_ = true;
    // The revision was read before the sizes, so a change that falls in between shows as a new
    // revision next time.
    std::map<std::string, std::uint64_t> sizes = library.get_media_sizes();
    // New and resized media are found here, vanished ones in the loop after it. From a=10, b=20 to
    // a=10, c=5, the changed keys are c and b.
    for (const auto& [key, size] : sizes) {
      const auto before = announced_sizes_.find(key);
      if (before == announced_sizes_.end() || before->second != size) changed.insert(key);
    }
    for (const auto& [key, size] : announced_sizes_)
      if (sizes.count(key) == 0) changed.insert(key);
    // Moved only after both comparisons, which still need the old and the new sizes.
    announced_sizes_ = std::move(sizes);
  }
  // Runs outside announce_mutex_. An empty set sends nothing.
  send_medias(changed);
  // A media that another server holds stays in the local library: when the
  // library lost it (a refresh drops what its folders lack), it is merged
  // again and comes back as a placeholder.
  const media_library& library = media_system_->get_media_library();
  std::lock_guard lock(sync_mutex_);
  for (const std::string& server : known_servers_) {
    const auto found = peer_libraries_.find(server);
    if (found == peer_libraries_.end()) continue;
    // These keys wait for the next update(), because the pending set of this round has already
    // been worked off.
    for (const auto& [key, size] : found->second->get_media_sizes())
      if (!library.has_media(key)) pending_.insert(key);
  }
}

void media_network_manager::send_medias(const std::set<std::string>& names) {
  // Spellings of one name fall together here: "Clip.mov" and "clip.MOV" are sent as a single key.
  std::set<std::string> keys;
  for (const std::string& name : names)
    if (!name.empty()) keys.insert(string_utils::to_lower(name));
  if (keys.empty()) return;
  xml_stream_ptr message = xml_stream::create("sync_medias");
  if (config_singleton::get_static_menu_state(option_synchronizable))
    message->add_child(xml_stream::make_shared_element("synchronizable", "1"));
  for (const std::string& key : keys) {
    if (media_system_)
      make_sync_media_element(media_system_->get_media_library(), key, *message);
    else {
      // Without a media system nothing is held, so an empty library is asked and each key goes out
      // with size 0.
      media_library empty;
      make_sync_media_element(empty, key, *message);
    }
  }
  send(message->to_string());
  std::lock_guard lock(sync_mutex_);
  // The sender's own view depends on the same media, so their holders are worked out again here
  // too.
  pending_.insert(keys.begin(), keys.end());
}

media_library& media_network_manager::get_client_library(const std::string& server) {
  std::lock_guard lock(sync_mutex_);
  // The library lives behind a pointer, so the returned reference stays good when other servers
  // are added. It ends when update() erases the server.
  std::unique_ptr<media_library>& library = peer_libraries_[server];
  if (!library) library = std::make_unique<media_library>();
  return *library;
}

const media_library* media_network_manager::find_client_library(const std::string& server) const {
  std::lock_guard lock(sync_mutex_);
  const auto found = peer_libraries_.find(server);
  // Unlike get_client_library, this creates nothing; a server that has not been heard of gives
  // null.
  return found == peer_libraries_.end() ? nullptr : found->second.get();
}

// One timer step: first the server list, then the marked media, then the announcement of local
// changes.
void media_network_manager::update() {
  {
    std::lock_guard lock(sync_mutex_);
    const std::vector<std::string> current = get_remote_names();
    // The lists are compared with their order, so a mere change of order also leads to a full
    // merge.
    if (current != known_servers_) {
      for (const std::string& gone : known_servers_) {
        if (std::find(current.begin(), current.end(), gone) != current.end()) continue;
        // A server that has left the list loses its library copy, so its media no longer count.
        peer_libraries_.erase(gone);
        std::lock_guard progress_lock(progress_mutex_);
        for (auto it = progress_table_.begin(); it != progress_table_.end();) {
          // Its progress goes as well; otherwise its last value could hold a task's minimum down
          // for good. Rows left empty are erased, with the iterator taken from the erase.
          it->second.erase(gone);
          it = it->second.empty() ? progress_table_.erase(it) : std::next(it);
        }
      }
      // Set before the merge, because recompute_holders counts the servers of this list.
      known_servers_ = current;
      full_merge_ = true;
    }
    // A full merge covers the single keys, so the pending ones are cleared without being worked
    // off separately.
    if (full_merge_) {
      merge_network_view();
      full_merge_ = false;
      pending_.clear();
    } else if (!pending_.empty()) {
      update_media_holders(pending_);
      pending_.clear();
    }
  }
  // Called after sync_mutex_ is released, as it sends messages and takes the other mutexes itself.
  announce_changes();
}

void media_network_manager::merge_network_view() {
  std::lock_guard lock(sync_mutex_);
  {
    std::lock_guard availability(availability_mutex_);
    // Cleared so that a name which is in no library any more does not keep its old holders.
    availability_.clear();
  }
  // The names come from the local library and the copies of the others, and the lower-case set
  // makes spellings of one name a single entry.
  std::set<std::string> names;
  if (media_system_)
    for (const std::string& name : media_system_->get_media_library().get_media_names()) names.insert(string_utils::to_lower(name));
  for (const auto& [server, library] : peer_libraries_)
    for (const std::string& name : library->get_media_names()) names.insert(string_utils::to_lower(name));
  update_media_holders(names);
}

void media_network_manager::update_media_holders(const std::set<std::string>& names) {
  recompute_holders(names);
  // One notification for the whole batch, not one per media.
  send_notification_text(&notifier_, sync_completed);
}

// For each key, finds the servers that hold it, keeps a local entry for a media held elsewhere,
// drops one held nowhere, and sets the Net flag to whether every counted server has it. The keys
// have to be lower-case, since they are stored as they are.
void media_network_manager::recompute_holders(const std::set<std::string>& names) {
  if (!media_system_) return;
  std::lock_guard lock(sync_mutex_);
  media_library& local = media_system_->get_media_library();
  const std::string own = get_local_name();
  // The servers of the list count; a copy kept for a server not (or no
  // longer) listed does not.
  const bool check_synchronizable = config_singleton::get_static_menu_state(option_synchronizable);
  // The two lists run in parallel: the library and the server name at one index belong together.
  std::vector<const media_library*> libraries;
  std::vector<std::string> holders_names;
  std::size_t excluded = 0;
  for (const std::string& server : known_servers_) {
    const auto found = peer_libraries_.find(server);
    // A listed server without a library copy is skipped here but still counted below, so no media
    // counts as held everywhere until that server has reported.
    if (found == peer_libraries_.end()) continue;
    if (check_synchronizable && !found->second->is_synchronizable()) {
      ++excluded;
      continue;
    }
    libraries.push_back(found->second.get());
    holders_names.push_back(server);
  }
  // The 1 is the local server. With 3 listed servers, of which 1 is excluded, 3 - 1 + 1 = 3
  // holders are needed.
  const std::size_t everyone = known_servers_.size() - excluded + 1;
  for (const std::string& key : names) {
    std::set<std::string> holders;
    const media mine = local.get_media(key);
    // The size property decides and not the mere entry, so a local placeholder does not count as a
    // held media.
    if (!mine.empty() && mine.has_property(media_property_size)) holders.insert(own);
    for (std::size_t i = 0; i < libraries.size(); ++i) {
      const media theirs = libraries[i]->get_media(key);
      if (theirs.empty() || !theirs.has_property(media_property_size)) continue;
      // The first remote holder brings in a placeholder under its own spelling of the name. An
      // entry that is already there is left alone.
      if (holders.empty() && !local.has_media(key)) local.add_media(media::make_named(theirs.get_name()));
      holders.insert(holders_names[i]);
    }
    {
      std::lock_guard availability(availability_mutex_);
      availability_[key] = holders;
    }
    if (holders.empty()) {
      // Nobody holds the media, so its placeholder has no reason to stay.
      local.remove_media(key);
      continue;
    }
    // Read again, because the placeholder may have been added since the first look.
    media item = local.get_media(key);
    if (item.empty()) continue;
    const bool everywhere = holders.size() == everyone;
    // An unchanged flag is not stored again.
    if (item.has_property(media_property_net) && item.get_property_value<bool>(media_property_net) == everywhere)
      continue;
    item.create_property(media_property_net);
    item.set_property_value(media_property_net, everywhere);
    // The item is a copy, so the new flag reaches the library only through this call.
    local.put_media(item);
  }
}

std::string media_network_manager::get_local_name() const {
  {
    std::lock_guard lock(state_mutex_);
    if (!local_name_.empty()) return local_name_;
  }
  const std::string host = platform::os::get_host_name();
  // The result is never empty: a set name comes first, then the host name, then "localhost". It is
  // also the name under which the local server appears among the holders.
  return host.empty() ? std::string("localhost") : host;
}

void media_network_manager::set_local_name(const std::string& name) {
  std::lock_guard lock(state_mutex_);
  local_name_ = name;
}

std::string media_network_manager::get_local_address() const {
  std::lock_guard lock(state_mutex_);
  return local_address_;
}

void media_network_manager::set_local_address(const std::string& address) {
  std::lock_guard lock(state_mutex_);
  local_address_ = address;
}

void media_network_manager::set_remotes(std::vector<std::string> names, std::vector<std::string> addresses) {
  std::lock_guard lock(state_mutex_);
  // Name and address belong together by index. Lists of unequal length are refused and both old
  // lists stay.
  if (names.size() != addresses.size()) {
    log_error.begin_message("media") << "media_network_manager : " << names.size() << " server names for "
                                     << addresses.size() << " addresses; the list is not taken" << log_end;
    return;
  }
  remote_names_ = std::move(names);
  remote_addresses_ = std::move(addresses);
}

std::vector<std::string> media_network_manager::get_remote_names() const {
  std::lock_guard lock(state_mutex_);
  return remote_names_;
}

std::vector<std::string> media_network_manager::get_remote_addresses() const {
  std::lock_guard lock(state_mutex_);
  return remote_addresses_;
}

void media_network_manager::update_local_availability(const std::string& key) {
  if (!media_system_) return;
  const media item = media_system_->get_media_library().get_media(key);
  const std::string name = get_local_name();
  std::lock_guard lock(availability_mutex_);
  // The key is used as given and has to be lower-case, because get_media_holders looks it up in
  // that form.
  std::set<std::string>& holders = availability_[key];
  // Here a size of 0 counts as not held, like a missing size property.
  if (item.has_property(media_property_size) && item.get_property_value<std::uint64_t>(media_property_size) != 0)
    holders.insert(name);
  else
    holders.erase(name);
}

void media_network_manager::update_peer_availability(const std::string& peer, const media_library& peer_library,
                                                     const std::string& key) {
  const media item = peer_library.get_media(key);
  const bool held =
      item.has_property(media_property_size) && item.get_property_value<std::uint64_t>(media_property_size) != 0;
  std::lock_guard lock(availability_mutex_);
  std::set<std::string>& holders = availability_[key];
  // A media the peer does not hold only takes the peer out; the other holders stay.
  if (!held) {
    holders.erase(peer);
    return;
  }
  // The first holder of a media adds its name to the local library, so that the media is listed
  // there too.
  if (holders.empty() && media_system_) media_system_->get_media_library().add_media(media::make_named(item.get_name()));
  holders.insert(peer);
}

std::set<std::string> media_network_manager::get_media_holders(const std::string& name) const {
  std::lock_guard lock(availability_mutex_);
  const auto found = availability_.find(string_utils::to_lower(name));
  return found == availability_.end() ? std::set<std::string>() : found->second;
}

void media_network_manager::notify_sync_completed() { send_notification_text(&notifier_, sync_completed); }

std::vector<std::string> media_network_manager::get_sent_messages() const {
  std::lock_guard lock(link_mutex_);
  return sent_;
}

void media_network_manager::on_notification_object(const notifier*, const std::shared_ptr<notification_object>& payload) {
  // The type name is checked before the cast below, which relies on it.
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  if (!note.get_task()) return;
  const std::string id = note.get_task()->get_id();
  switch (note.get_code()) {
    // Starts the task's row on the receiving servers with 0.
    case media_task_notification::code_posted: post_task_progress(id, 0.0); break;
    case media_task_notification::code_released: {
      std::lock_guard lock(progress_mutex_);
      // Only the local row is dropped; nothing is sent.
      progress_table_.erase(id);
      break;
    }
    case media_task_notification::code_progress: post_task_progress(id, note.get_task()->get_progress()); break;
    case media_task_notification::code_done:
      // The changed media are announced before the 100, so a server learns of the result before it
      // sees the transfer end.
      announce_done(*note.get_task());
      post_task_progress(id, 100.0);
      break;
    default:
      // Other codes matter only when they end the task: the 100 clears this server's entry at the
      // receivers.
      if (note.is_finished()) post_task_progress(id, 100.0);
  }
}

void media_network_manager::announce_done(const media_task& task) {
  const int type = task.get_type();
  // Only these five kinds change the media others need to know of. They are picked out first, so
  // the check for the media system does not concern other tasks.
  if (type != media_task_import::type && type != media_task_convert::type &&
      type != media_task_refresh_library::type && type != media_task_refresh_media::type &&
      type != media_task_delete_medias::type)
    return;
  if (!OXEL_ASSERT(media_system_ != nullptr, "media_system_ != 0")) return;
  switch (type) {
    case media_task_import::type: send_media(static_cast<const media_task_import&>(task).get_media_name()); break;
    case media_task_convert::type:
      // The conversion's result is announced and not its source.
      send_media(static_cast<const media_task_convert&>(task).get_converted_media_name());
      break;
    case media_task_refresh_library::type: send_library(); break;
    case media_task_refresh_media::type:
      send_medias(static_cast<const media_task_refresh_media&>(task).get_media_names());
      break;
    // Only the delete task is left for this case. Its names are gone from the library, so they go
    // out with size 0 and the others remove them.
    default: send_medias(static_cast<const media_task_delete_medias&>(task).get_media_names()); break;
  }
}

void make_sync_media_element(const media_library& library, const std::string& key, xml_stream& parent) {
  const media item = library.get_media(key);
  xml_stream_ptr element = xml_stream::create("media");
  // The key is sent besides the name because an unknown media has no name to give, and the
  // receiver needs the key to remove it.
  element->add_child(xml_stream::make_shared_element("key", key));
  element->add_child(xml_stream::make_shared_element("name", item.get_name()));
  // A missing size is written as 0, the sign that this server does not hold the media.
  const std::uint64_t size = item.has_property(media_property_size)
                                 ? item.get_property_value<std::uint64_t>(media_property_size)
                                 : 0;
  element->add_child(xml_stream::make_shared_element("size", std::to_string(size)));
  parent.add_child(element);
}

}  // namespace oxel::media
