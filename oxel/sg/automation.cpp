#include "oxel/sg/automation.h"

#include <algorithm>
#include <functional>
#include <map>

#include "oxel/assert.h"
#include "oxel/log_stream.h"

namespace oxel::sg {

std::uint32_t& next_ad_id() {
  static std::uint32_t counter = 0;
  return counter;
}

automation_data::automation_data() : ad_id(static_cast<std::int32_t>(next_ad_id()++)) {}

double map_automation_value(const automation_data& record, double v) {
  if (record.clamp_enable)
    v = std::clamp(v, std::min(record.src_v1, record.src_v2), std::max(record.src_v1, record.src_v2));
  const double span = record.src_v2 - record.src_v1;
  const double d = span == 0.0 ? 0.0 : (v - record.src_v1) / span;
  return record.axis_v1 + (record.axis_v2 - record.axis_v1) * d;
}

void automation::set_port(std::int32_t new_port) {
  const std::lock_guard<std::mutex> lock(mutex);
  if (mode != 15) {
    if (!socket_) socket_ = std::make_unique<socket::SOCKET_UDP_V3>(1);
    // Only a group joined before is left: leaving another is an error of the socket.
    if (joined_group_) socket_->leave_multicast_group(multicast_addr, "");
    joined_group_ = false;
    socket_->bind(new_port, "");
    if (multicast_enabled) {
      joined_group_ = socket_->join_multicast_group(multicast_addr, network_id) >= 0;
      if (!joined_group_)
        log_warning.begin_message("automation")
            << "stage automation: the multicast group " << multicast_addr << " could not be joined" << log_end;
    }
  }
  port = new_port;
}

std::int32_t automation::get_port() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return port;
}

bool automation::is_multicast_enabled() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return multicast_enabled;
}

void automation::set_extrapolation(std::int32_t new_mode) {
  const std::lock_guard<std::mutex> lock(mutex);
  extrapolation = new_mode;
}

double automation::get_filter_parameter(int index) const {
  const std::lock_guard<std::mutex> lock(mutex);
  switch (index) {
    case 0: return pos_filter;
    case 1: return pos_treshold;
    case 2: return update_rate;
    case 3: return update_rate_treshold;
    case 4: return unsaved_filter_a;
    case 5: return unsaved_filter_b;
    case 6: return adaptive_filtering ? 1.0 : 0.0;
    case 7: return speed_threshold;
    case 8: return sigma;
    default: return -1.0;
  }
}

std::string automation::get_multicast_address() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return multicast_addr;
}
std::int32_t automation::get_extrapolation() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return extrapolation;
}
double automation::get_latency() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return latency;
}
bool automation::is_active() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return active;
}
std::string automation::get_network_id() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return network_id;
}

namespace {

// Names are written on a line of their own; an empty one reads as none.
void write_line(std::ostream& out, const char* tag, const std::string& value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

}  // namespace

void automation::write(std::ostream& out) const {
  const std::lock_guard<std::mutex> lock(mutex);
  out << "<port> " << port << " </port>\n";
  out << "<multicast_enabled> " << multicast_enabled << " </multicast_enabled>\n";
  write_line(out, "multicast_addr", multicast_addr);
  write_line(out, "network_id", network_id);
  out << "<mode> " << mode << " </mode>\n";
  write_line(out, "protocol_name", protocol_name);
  out << "<extrapolation> " << extrapolation << " </extrapolation>\n";
  out << "<latency> " << latency << " </latency>\n";
  out << "<active> " << active << " </active>\n";
  out << "<pos_filter> " << pos_filter << " </pos_filter>\n";
  out << "<pos_treshold> " << pos_treshold << " </pos_treshold>\n";
  out << "<update_rate> " << update_rate << " </update_rate>\n";
  out << "<update_rate_treshold> " << update_rate_treshold << " </update_rate_treshold>\n";
  out << "<adaptive_filtering> " << adaptive_filtering << " </adaptive_filtering>";
  out << "\n<speed_threshold> " << speed_threshold << " </speed_threshold>\n";
  out << "<sigma> " << sigma << " </sigma>";
}

void automation::read(std::istream& in) {
  const std::lock_guard<std::mutex> lock(mutex);
  std::map<std::string, std::function<void()>> fields;
  auto value = [&](const char* tag, auto& field) { fields[std::string("<") + tag + ">"] = [&in, &field] { in >> field; }; };
  auto line = [&](const char* tag, std::string& field) {
    fields[std::string("<") + tag + ">"] = [&in, &field] {
      in >> std::ws;
      std::getline(in, field);
      if (field.rfind("</", 0) == 0) {  // an empty name: the closing tag came
        in.seekg(-static_cast<std::streamoff>(field.size() + 1), std::ios::cur);
        field.clear();
      }
    };
  };
  value("port", port);
  value("multicast_enabled", multicast_enabled);
  line("multicast_addr", multicast_addr);
  line("network_id", network_id);
  value("mode", mode);
  line("protocol_name", protocol_name);
  value("extrapolation", extrapolation);
  value("latency", latency);
  value("active", active);
  value("pos_filter", pos_filter);
  value("pos_treshold", pos_treshold);
  value("update_rate", update_rate);
  value("update_rate_treshold", update_rate_treshold);
  value("adaptive_filtering", adaptive_filtering);
  value("speed_threshold", speed_threshold);
  value("sigma", sigma);
  std::string token;
  while (in) {
    const std::streampos at = in.tellg();
    if (!(in >> token)) break;
    if (token == "</automation>") {
      in.seekg(at);
      return;
    }
    const auto found = fields.find(token);
    if (found == fields.end()) continue;
    found->second();
    const std::string close = "</" + token.substr(1);
    in >> token;
    OXEL_ASSERT(token == close, "oxel/sg/automation");
  }
}

}  // namespace oxel::sg
