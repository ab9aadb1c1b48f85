#include "oxel/io/projector/panasonic_projector_device.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "oxel/log_stream.h"
#include "oxel/md5_digest.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/clock.h"

namespace oxel::io::projector {

namespace {

constexpr std::int32_t assets_folder_id = 13;

std::int64_t now_ms() { return timing::get_system_time_ms_64(); }

std::string padded(int number, std::size_t digits) {
  std::string text = std::to_string(number);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

constexpr const char* input_codes[] = {"RG1", "RG2", "VID", "SVD", "DVI", "HD1", "HD2", "SD1", "DL1"};

bool all_digits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

panasonic_projector_device::panasonic_projector_device(int device_id, io_device_info info)
    : projector_device(device_id, std::move(info)) {
  std::lock_guard lock(device_mutex_);
  current_status.light_output_min = 10;
  current_status.light_output_max = 100;
  current_status.light_output = 100;
}

std::string panasonic_projector_device::get_types_file_path() {
  return singleton<system::folder_registry>::get_instance()->get_folder(assets_folder_id) +
         "xml/panasonic_projector_types.xml";
}

bool panasonic_projector_device::client_connected() const { return projector_device::is_connected(); }

bool panasonic_projector_device::is_connected() const {
  if (last_greeting_time != 0 && now_ms() - last_greeting_time <= greeting_lasts_ms) return true;
  return client_connected();
}

void panasonic_projector_device::queue_command(const std::string& immediate, const std::string& follow_up,
                                               bool stamped) {
  command_queue.push_back({immediate, follow_up, stamped ? now_ms() : 0});
}

void panasonic_projector_device::queue_status_poll() {
  for (const char* query : {"QPW\r", "QSH\r", "QIN\r", "QTS\r", "QVX:LOPI2\r"}) queue_command("", query, false);
}

void panasonic_projector_device::send_command(int kind) {
  switch (kind) {
    case 0:
    case 1:
      queue_command(kind == 0 ? "PON\r" : "POF\r", "QPW\r", true);
      queue_command("", "QSH\r", true);
      break;
    case 2: queue_command("OSH:0\r", "QSH\r", true); break;
    case 3: queue_command("OSH:1\r", "QSH\r", true); break;
    case 23: queue_command("VXX:LNSI1=+00001\r", "", false); break;
    default: break;
  }
}

void panasonic_projector_device::send_text_command(int kind, const std::string& text) {
  if (kind == 9) {
    std::string code;
    for (const projector_input& input : current_status.inputs)
      if (input.name == text) {
        code = input.code;
        break;
      }
    queue_command("IIS:" + code + "\r", "QIN\r", true);
  } else if (kind == 17 || kind == 18) {
    (kind == 17 ? current_status.user_name : current_status.password) = text;
    command_queue.clear();
    queue_status_poll();
  }
}

void panasonic_projector_device::set_value(int kind, double value) {
  const std::int64_t now = now_ms();
  // A step repeated faster than every 100 ms in one direction is dropped.
  const auto step = [&](std::int64_t& last, const char* text) {
    if (now - last < step_interval_ms) return;
    last = now;
    queue_command(text, "", false);
  };
  switch (kind) {
    case 8:
      queue_command("OTS:" + padded(static_cast<int>(value), 2) + "\r", "QTS\r", true);
      break;
    case 12:
      if (value > 0)
        step(last_focus_far_time, "VXX:LNSI4=+00000\r");
      else
        step(last_focus_near_time, "VXX:LNSI4=+00001\r");
      break;
    case 13:
      if (value > 0)
        step(last_zoom_out_time, "VXX:LNSI5=+00101\r");
      else
        step(last_zoom_in_time, "VXX:LNSI5=+00100\r");
      break;
    case 20:
      queue_command("VXX:LOPI2=+0" + padded(static_cast<int>(value), 3) + "0\r", "QVX:LOPI2\r", false);
      break;
    case 21:
    case 22: {
      const bool fine = kind == 22;
      const char* text = value > 2.5   ? (fine ? "VXX:LNSI2=+00100\r" : "VXX:LNSI2=+00200\r")
                         : value > 1.5 ? (fine ? "VXX:LNSI2=+00101\r" : "VXX:LNSI2=+00201\r")
                         : value > 0.5 ? (fine ? "VXX:LNSI3=+00100\r" : "VXX:LNSI3=+00200\r")
                                       : (fine ? "VXX:LNSI3=+00101\r" : "VXX:LNSI3=+00201\r");
      queue_command(text, "", false);
      break;
    }
    default: break;
  }
}

bool panasonic_projector_device::is_command_supported(int kind) const {
  if ((kind >= 0 && kind <= 3) || kind == 8 || kind == 9 || kind == 17 || kind == 18 || kind == 19) return true;
  return specific_type == "RZ670" && (kind == 12 || kind == 13 || (kind >= 20 && kind <= 23));
}

void panasonic_projector_device::set_login(const std::string& user_name, const std::string& password) {
  current_status.user_name = user_name;
  current_status.password = password;
  if (const std::optional<panasonic_types_file> file = panasonic_types_file::load()) take_types(*file);
  command_queue.clear();
  queue_status_poll();
}

void panasonic_projector_device::read_types(std::istream& in) { take_types(panasonic_types_file::read(in)); }

void panasonic_projector_device::take_types(const panasonic_types_file& file) {
  current_status.test_patterns.clear();
  current_status.inputs.clear();
  for (const panasonic_types_file::model& model : file.models) {
    if (model.type.value_or("") != specific_type) continue;
    current_status.test_patterns.insert(current_status.test_patterns.end(), model.test_patterns.begin(),
                                        model.test_patterns.end());
    current_status.inputs.insert(current_status.inputs.end(), model.inputs.begin(), model.inputs.end());
  }
}

std::string panasonic_projector_device::take_next_command(bool& not_ready) {
  not_ready = false;
  const std::int64_t now = now_ms();
  for (auto item = command_queue.begin(); item != command_queue.end();) {
    if (!item->immediate.empty()) {
      std::string text = std::move(item->immediate);
      item->immediate.clear();
      if (item->follow_up.empty()) command_queue.erase(item);
      return text;
    }
    if (!item->follow_up.empty()) {
      if (now - item->queued_at >= follow_up_delay_ms) {
        std::string text = std::move(item->follow_up);
        command_queue.erase(item);
        return text;
      }
      not_ready = true;
      ++item;
      continue;
    }
    item = command_queue.erase(item);
  }
  if (!not_ready) close_exchange();
  return std::string();
}

void panasonic_projector_device::send_next() {
  // A greeting behind a reply that ended its exchange has no connection to answer on.
  if (!client) return;
  bool not_ready = false;
  const std::string text = take_next_command(not_ready);
  // A follow-up not yet due is taken at a later update: the show never waits.
  awaiting_command_ = not_ready;
  if (!text.empty()) queue(digest_ + "00" + text);
}

void panasonic_projector_device::close_exchange() {
  awaiting_command_ = false;
  disconnect();
}

void panasonic_projector_device::update(bool& changed) {
  changed = false;
  current_status.connected = client_connected();
  if (!current_status.connected) awaiting_command_ = false;
  // The projector closes after its reply: what it sent before closing is still read.
  if (client) {
    for (const std::string& chunk : client->take_received_lines(true)) parse_chunk(chunk);
    if (awaiting_command_ && client_connected()) send_next();
  }
  publish(changed, false);
  if (!client_connected() && !command_queue.empty()) connect();
  if (now_ms() - last_greeting_time > poll_interval_ms && is_connected() && command_queue.empty())
    queue_status_poll();
}

void panasonic_projector_device::parse_chunk(const std::string& received) {
  std::string chunk = received;
  chunk.erase(std::remove(chunk.begin(), chunk.end(), '\r'), chunk.end());
  if (chunk.empty()) return;
  projector_status& s = current_status;
  if (chunk.size() >= 9 && chunk.find(greeting) != std::string::npos) {
    last_greeting_time = now_ms();
    const char mode = chunk.size() > 10 ? chunk[10] : '\0';
    digest_.clear();
    if (mode == '1') {
      s.authentication_required = true;
      const std::string random = chunk.size() > 12 ? chunk.substr(12, 8) : std::string();
      md5_digest login;
      login.update(s.user_name + ":" + s.password + ":" + random);
      digest_ = login.hex_digest();
    } else if (mode == '0') {
      s.authentication_required = false;
      s.user_name.clear();
      s.password.clear();
    }
    send_next();
    return;
  }
  bool echo = false;
  for (const char* command : {"PON", "POF", "OSH", "OTS", "LNSI", "VXX:LOPI2", "IIS"})
    if (chunk.find(command) != std::string::npos) echo = true;
  if (!echo) {
    if (all_digits(chunk)) {
      s.login_accepted = true;
      const std::string rest = chunk.size() > 2 ? chunk.substr(2) : std::string();
      // Longer than any answer: not a number of ours.
      const int value = rest.empty() || rest.size() > 9 ? -1 : std::stoi(rest);
      if (rest.size() == 1) {
        if (value == 0 || value == 1) s.shutter_closed = value == 1;
      } else if (rest.size() == 2) {
        s.test_pattern.id = value;
      } else if (rest.size() == 3) {
        if (value == 0 || value == 1) s.power = value;
      }
      close_exchange();
      return;
    }
    if (chunk.find("ERRA") != std::string::npos) {
      s.login_accepted = false;
      close_exchange();
      return;
    }
    if (chunk.find("ER") != std::string::npos) {
      // An error reply ends the exchange and changes nothing.
    } else if (chunk.find("LOPI2") != std::string::npos) {
      const std::string digits = chunk.size() >= 13 ? chunk.substr(10, 3) : std::string();
      if (!digits.empty() && all_digits(digits)) s.light_output = std::stoi(digits);
    } else if (std::any_of(std::begin(input_codes), std::end(input_codes),
                           [&](const char* code) { return chunk.find(code) != std::string::npos; })) {
      std::string input = chunk.size() > 2 ? chunk.substr(2) : std::string();
      for (const projector_input& known : s.inputs)
        if (known.code == input) {
          input = known.name;
          break;
        }
      s.input_name = input;
    } else {
      return;  // not an answer of ours: the exchange goes on
    }
  }
  s.login_accepted = true;
  close_exchange();
}

void panasonic_projector_device::read_xml(std::istream& in) {
  if (!read_wrapped(in, {"panasonic_projector_device"})) return;
  set_login(current_status.user_name, current_status.password);
}

void panasonic_projector_device::write_xml(std::ostream& out) const {
  write_wrapped(out, "panasonic_projector_device");
}

}  // namespace oxel::io::projector
