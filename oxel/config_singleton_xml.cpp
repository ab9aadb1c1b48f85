#include <map>
#include <string>

#include "oxel/config_singleton.h"
#include "oxel/config_singleton_internal.h"
#include "oxel/log_stream.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel {
namespace {

constexpr const char* section_tag = "config_singleton";
// The version this program writes; projects of an older version predate
// multicast show-clock data.
constexpr float current_version = 1.0f;
constexpr int multicast_option_id = 28;

// " <tag> value </tag> ": each token stands apart, so every field reads back
// by token extraction. Values are formatted by a fresh stream, whatever the
// caller's stream flags are.
template <typename T>
void write_field(std::ostream& out, const std::string& tag, const T& value) {
  out << xml_utils::get_open_tag(tag) << ' ' << string_utils::to_string(value) << ' '
      << xml_utils::get_close_tag(tag) << ' ';
}

// The numbered option whose opening tag the token is; null for none. The
// table never changes, so the tags are made once rather than for every token.
detail::static_menu_entry* static_menu_entry_opened_by(const std::string& token) {
  static const std::map<std::string, std::size_t> rows = [] {
    std::map<std::string, std::size_t> made;
    const auto entries = detail::static_menu_entries();
    // The first entry of a tag wins, as when the table was searched in order.
    for (std::size_t row = 0; row < entries.size(); ++row)
      made.emplace(xml_utils::get_open_tag(config_singleton::get_static_menu_tag(entries[row].id)), row);
    return made;
  }();
  const auto found = rows.find(token);
  return found == rows.end() ? nullptr : &detail::static_menu_entries()[found->second];
}

}  // namespace

void config_singleton::write_xml(std::ostream& out) const {
  std::lock_guard lock(mutex_);
  out << xml_utils::get_open_tag(section_tag) << "\n";
  write_field(out, "version", current_version);
  write_field(out, "zlib", zlib_);
  write_field(out, "d_show_control", d_show_control_);
  write_field(out, "d_send_message", d_send_message_);
  write_field(out, "restart_on_thread_crash", restart_on_thread_crash);
  write_field(out, "station_IDX_point_offset", station_IDX_point_offset_);
  write_field(out, "update_ids_ref_point_precision", update_ids_ref_point_precision_);
  write_field(out, "gl_near_plane", gl_near_plane_);
  write_field(out, "gl_far_plane", gl_far_plane_);
  write_field(out, "log_file_expiration", log_file_expiration);
  for (const detail::static_menu_entry& entry : detail::static_menu_entries()) {
    if (!entry.saved) continue;
    out << ' ';
    write_field(out, get_static_menu_tag(entry.id), entry.state.load(std::memory_order_relaxed));
  }
  out << xml_utils::get_close_tag(section_tag) << "\n";
}

void config_singleton::read_xml(std::istream& in) {
  std::lock_guard lock(mutex_);
  if (!xml_utils::read_open_tag(in, section_tag)) {
    log_info.begin_message("config")
        << "config_singleton::read_xml : the project has no <config_singleton> section; the "
           "current settings are kept."
        << log_end;
    return;
  }
  float version = 0.0f;
  bool closed = false;
  const xml_utils::record_scope record([] { return std::string("the project settings <config_singleton>"); }, "config");
  std::string token;
  while (in >> token) {
    if (token == xml_utils::get_close_tag(section_tag)) {
      closed = true;
      break;
    }
    const auto opens = [&token](const char* tag) { return token == xml_utils::get_open_tag(tag); };
    if (opens("zlib")) {
      xml_utils::read_close_tag(in, "zlib", zlib_);
    } else if (opens("version")) {
      xml_utils::read_close_tag(in, "version", version);
    } else if (opens("d_show_control")) {
      xml_utils::read_close_tag(in, "d_show_control", d_show_control_);
    } else if (opens("d_send_message")) {
      xml_utils::read_close_tag(in, "d_send_message", d_send_message_);
    } else if (opens("d_drift")) {
      double dropped = 0.0;  // an option of older versions
      xml_utils::read_close_tag(in, "d_drift", dropped);
    } else if (opens("restart_on_thread_crash")) {
      xml_utils::read_close_tag(in, "restart_on_thread_crash", restart_on_thread_crash);
    } else if (opens("station_IDX_point_offset")) {
      xml_utils::read_close_tag(in, "station_IDX_point_offset", station_IDX_point_offset_);
    } else if (opens("update_ids_ref_point_precision")) {
      xml_utils::read_close_tag(in, "update_ids_ref_point_precision",
                                update_ids_ref_point_precision_);
    } else if (opens("gl_near_plane")) {
      xml_utils::read_close_tag(in, "gl_near_plane", gl_near_plane_);
    } else if (opens("gl_far_plane")) {
      xml_utils::read_close_tag(in, "gl_far_plane", gl_far_plane_);
    } else if (opens("log_file_expiration")) {
      std::uint64_t days = log_file_expiration;
      xml_utils::read_close_tag(in, "log_file_expiration", days);
      // A negative text extracts as a huge unsigned number; the log manager counts days in an int.
      if (days <= max_log_file_expiration) {
        log_file_expiration = days;
      } else {
        log_error.begin_message("config")
            << "config_singleton::read_xml : log_file_expiration " << days
            << " is above the limit of " << max_log_file_expiration << " days; "
            << log_file_expiration << " is kept." << log_end;
      }
    } else {
      // Numbered options, saved or not; any other token is skipped.
      if (detail::static_menu_entry* entry = static_menu_entry_opened_by(token)) {
        bool state = entry->state.load(std::memory_order_relaxed);
        xml_utils::read_close_tag(in, get_static_menu_tag(entry->id), state);
        entry->state.store(state, std::memory_order_relaxed);
      }
    }
  }
  if (!closed) xml_utils::record_closes(std::string(), "</config_singleton>");
  if (version < current_version) set_static_menu_state(multicast_option_id, true);
}

}  // namespace oxel
