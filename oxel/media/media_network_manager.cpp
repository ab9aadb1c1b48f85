#include "oxel/media/media_network_manager.h"

#include <sstream>

#include "oxel/log_stream.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/notification_center.h"
#include "oxel/socket/network_communication.h"
#include "oxel/string_utils.h"
#include "oxel/xml_stream.h"
#include "platform/os/machine.h"

namespace oxel::media {

std::uint32_t one_at_a_time_hash(const std::string& text) {
  std::uint32_t h = 0;
  for (const unsigned char b : text) {
    h += b;
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

media_network_manager::media_network_manager() : notification_listener(media_task_manager::notifier_name) {}

media_network_manager::~media_network_manager() {
  unsubscribe();
  stop();
  attach(nullptr);
}

std::uint32_t media_network_manager::get_channel_id() {
  static const std::uint32_t id = one_at_a_time_hash("media_network_manager");
  return id;
}

void media_network_manager::initialize(media_system* system, bool run_timer) {
  system_ = system;
  if (run_timer) timer_.start_timer();
}

void media_network_manager::stop() {
  if (timer_.is_running()) timer_.stop_timer();
}

void media_network_manager::attach(socket::network_communication* communication) {
  std::lock_guard lock(link_mutex_);
  if (communication_) communication_->remove_handler(static_cast<std::int32_t>(get_channel_id()));
  communication_ = communication;
  if (communication_)
    communication_->register_handler(static_cast<std::int32_t>(get_channel_id()),
                                     [this](const std::string& message, const std::string&) {
                                       on_network_message(message);
                                     });
}

void media_network_manager::send(const std::string& text) {
  std::lock_guard lock(link_mutex_);
  sent_.push_back(text);
  if (sent_.size() > 1000) sent_.erase(sent_.begin());
  if (communication_) communication_->send_message(static_cast<std::int32_t>(get_channel_id()), text);
}

void media_network_manager::post_task(const media_task& task) { send(make_task_message(task)->to_string()); }

void media_network_manager::post_task_progress(const std::string& task_id, double progress) {
  send(make_task_progress_message(task_id, progress)->to_string());
}

void media_network_manager::on_network_message(const std::string& text) {
  const xml_stream_ptr message = xml_stream::make_shared(text, true);
  if (!message) return;
  if (message->get_tag() == "task") {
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
    if (system_) system_->get_task_manager().post_task(task);
  } else if (message->get_tag() == "task_progress") {
    std::string id;
    double progress = 0.0;
    if (!message->get_value("task_id", id) || !message->get_value("progress", progress)) return;
    std::lock_guard lock(state_mutex_);
    remote_progress_[id] = progress;
  }
}

std::map<std::string, double> media_network_manager::get_remote_progress() const {
  std::lock_guard lock(state_mutex_);
  return remote_progress_;
}

std::string media_network_manager::get_local_name() const {
  {
    std::lock_guard lock(state_mutex_);
    if (!local_name_.empty()) return local_name_;
  }
  const std::string host = platform::os::get_host_name();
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
  if (!system_) return;
  const media item = system_->get_media_library().get_media(key);
  const std::string name = get_local_name();
  std::lock_guard lock(availability_mutex_);
  std::set<std::string>& holders = availability_[key];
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
  if (!held) {
    holders.erase(peer);
    return;
  }
  if (holders.empty() && system_) system_->get_media_library().add_media(media::make_named(item.get_name()));
  holders.insert(peer);
}

std::set<std::string> media_network_manager::get_availability(const std::string& key) const {
  std::lock_guard lock(availability_mutex_);
  const auto found = availability_.find(key);
  return found == availability_.end() ? std::set<std::string>() : found->second;
}

void media_network_manager::notify_sync_completed() { send_notification_text(&notifier_, sync_completed); }

std::vector<std::string> media_network_manager::get_sent_messages() const {
  std::lock_guard lock(link_mutex_);
  return sent_;
}

void media_network_manager::on_notification_object(const notifier*, const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  if (note.get_code() == media_task_notification::code_progress && note.get_task())
    post_task_progress(note.get_task()->get_id(), note.get_task()->get_progress());
}

void make_sync_media_element(const media_library& library, const std::string& key, xml_stream& parent) {
  const media item = library.get_media(key);
  xml_stream_ptr element = xml_stream::create("media");
  element->add_child(xml_stream::make_shared_element("key", key));
  element->add_child(xml_stream::make_shared_element("name", item.get_name()));
  const std::uint64_t size = item.has_property(media_property_size)
                                 ? item.get_property_value<std::uint64_t>(media_property_size)
                                 : 0;
  element->add_child(xml_stream::make_shared_element("size", std::to_string(size)));
  parent.add_child(element);
}

}  // namespace oxel::media
