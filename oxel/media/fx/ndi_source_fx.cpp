#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/ndi_source_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/machine_stats.h"

namespace oxel::media::fx {

namespace {

int& last_instance_number() {
  static int number = 0;
  return number;
}

ndi_source_fx::server_list_source& server_source() {
  static ndi_source_fx::server_list_source source;
  return source;
}

std::string read_token(std::istream& in) {
  std::string token;
  in >> token;
  return token;
}

std::string open_tag(const char* name) { return std::string("<") + name + ">"; }
std::string close_tag(const char* name) { return std::string("</") + name + ">"; }

// A saved name is one token: blanks become underscores.
std::string one_token(std::string text) {
  for (char& c : text)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
  return text;
}

}  // namespace

int ndi_source_fx::get_last_instance_number() { return last_instance_number(); }

void ndi_source_fx::set_server_list_source(server_list_source source) { server_source() = std::move(source); }

std::string ndi_source_fx::local_name_from(const std::string& read_name) {
  return read_name.empty() ? std::string("localhost") : string_utils::to_lower(read_name);
}

ndi_source_fx::ndi_source_fx() : light_fx(get_display_name(), "ndi_source_fx", 1) {
  instance_number_ = ++last_instance_number();
  host_name_ = local_name_from(win32::get_computer_name());
  using T = fx_parameter;
  add_parameter(T("NDI Source Name", source_name_id, fx_parameter_type::text, 0, 0, 1, 0,
                  "Network video source name must be unique"));
  add_parameter(T("Select Streaming Server", server_id, fx_parameter_type::combo, 0, INT_MIN, INT_MAX, 0,
                  "Select streaming server"));
  set_parameter_string(source_name_id, "ndi_source_fx" + std::to_string(instance_number_), false);
}

ndi_source_fx::~ndi_source_fx() { sender_.reset(); }

void ndi_source_fx::take_own_identity() {
  instance_number_ = ++last_instance_number();
  set_parameter_string(source_name_id, "ndi_source_fx" + std::to_string(instance_number_), false);
  // A sender of the copied name would clash with the original's.
  sender_.reset();
}

std::string ndi_source_fx::selected_server() const {
  const fx_parameter server = get_parameter(server_id);
  const int key = detail::to_int(server.value);
  for (const combo_item& item : server.combo_items)
    if (item.id == key) return item.name;
  return {};
}

void ndi_source_fx::create_sender() {
  // The new source is published before the old one goes: for that moment both exist.
  std::unique_ptr<ndi_sender> fresh = std::make_unique<ndi_sender>(get_parameter(source_name_id).s_value);
  std::swap(sender_, fresh);
}

void ndi_source_fx::render(int width, int height) {
  // A show loaded where no panel lists the servers still finds its server.
  if (get_parameter(server_id).combo_items.empty()) refresh_parameter_choices();
  if (selected_server() != host_name_) {
    sender_.reset();
    return;
  }
  if (!sender_) create_sender();
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (width <= 0 || height <= 0 || input == nullptr) return;
  GLfloat colour[4] = {1, 1, 1, 1};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glColor4f(1, 1, 1, 1);
  gl::texture_rectangle picture = *input;
  detail::draw_full(picture);
  sender_->send(*input, width, height);
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
}

void ndi_source_fx::apply_parameters() {
  if (sender_ && sender_->get_source_name() != get_parameter(source_name_id).s_value) create_sender();
}

bool ndi_source_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool to_event = e.event_type == oglui::event_type::value_request;
  std::vector<fx_parameter>& list = *get_parameters();
  for (fx_parameter& p : list) {
    if (p.id != e.id - get_ui_id_base()) continue;
    if (p.type == fx_parameter_type::combo) {
      if (to_event) e.i_value = detail::to_int(p.value);
      else p.value = e.i_value;
    } else if (p.type == fx_parameter_type::text || p.type == fx_parameter_type::label) {
      if (to_event) e.s_value = p.s_value;
      else p.s_value = string_utils::replace_char(e.s_value, ' ', '_');
    } else {
      continue;
    }
    changed.push_back(&p);
    apply_parameters();
    return true;
  }
  return false;
}

void ndi_source_fx::refresh_parameter_choices() {
  std::vector<station> stations;
  if (server_source()) stations = server_source()();
  else stations.push_back({host_name_, host_name_});
  stations.erase(std::remove_if(stations.begin(), stations.end(), [](const station& s) { return s.id.empty(); }),
                 stations.end());
  fx_parameter server = get_parameter(server_id);
  const double previous = server.value;
  std::vector<combo_item>& items = server.combo_items;
  if (items.size() != stations.size()) {
    items.clear();
    for (const station& s : stations) items.emplace_back(s.name, station_id_hash(s.id));
  } else {
    // Stations no item stands for yet, in the cluster's order.
    std::vector<const station*> unclaimed;
    for (const station& s : stations) {
      const int key = station_id_hash(s.id);
      if (std::none_of(items.begin(), items.end(), [key](const combo_item& item) { return item.id == key; }))
        unclaimed.push_back(&s);
    }
    std::size_t next = 0;
    for (combo_item& item : items) {
      const auto same = std::find_if(stations.begin(), stations.end(),
                                     [&item](const station& s) { return station_id_hash(s.id) == item.id; });
      if (same != stations.end()) {
        item.name = same->name;
      } else if (next < unclaimed.size()) {
        item = combo_item(unclaimed[next]->name, station_id_hash(unclaimed[next]->id));
        ++next;
      }
    }
  }
  set_parameter(server_id, server);
  set_parameter_value(server_id, previous, true);
}

int station_id_hash(const std::string& id) {
  std::uint32_t h = 0;
  for (const char c : id) {
    // Each byte as a signed value: bytes above 127 subtract.
    h += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    h *= 1025u;
    h ^= h >> 6;
  }
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  return static_cast<int>(h);
}

void ndi_source_fx::write(std::ostream& out) const {
  const auto field = [&out](const char* tag, const std::string& value) {
    out << open_tag(tag) << "\n" << value << "\n" << close_tag(tag) << "\n";
  };
  out << open_tag("ndi_source_fx") << "\n";
  field("ndi_source_name", one_token(get_parameter(source_name_id).s_value));
  field("ndi_source_number", std::to_string(instance_number_));
  field("ndi_sender_name", std::to_string(detail::to_int(get_parameter(server_id).value)));
  out << close_tag("ndi_source_fx") << "\n";
}

void ndi_source_fx::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token = read_token(in);
  if (token != open_tag("ndi_source_fx")) {
    in.clear();
    in.seekg(start);
    return;
  }
  const xml_utils::record_scope record = block_reading::effect_record("ndi_source_fx");
  const std::string end = close_tag("ndi_source_fx");
  const auto expect_close = [&in](const char* tag) { block_reading::expect_close(in, close_tag(tag)); };
  while (in.good() && token != end) {
    token = read_token(in);
    if (token == open_tag("ndi_source_name")) {
      std::string name = read_token(in);
      // An empty name leaves only the closing tag.
      if (name == close_tag("ndi_source_name")) name.clear();
      else expect_close("ndi_source_name");
      if (!name.empty()) set_parameter_string(source_name_id, name, true);
    } else if (token == open_tag("ndi_source_number")) {
      int number = 0;
      in >> number;
      if (in.fail()) continue;
      expect_close("ndi_source_number");
      instance_number_ = number;
      last_instance_number() = std::max(last_instance_number(), number);
    } else if (token == open_tag("ndi_sender_name")) {
      long long key = 0;
      in >> key;
      if (in.fail()) continue;
      expect_close("ndi_sender_name");
      set_parameter_value(server_id, detail::to_int(static_cast<double>(key)), true);
    }
  }
  block_reading::closes(token, end);
}

}  // namespace oxel::media::fx
