/*
 * Keeps the list of switches with one of them current, gathers the text their links receive, shows
 * the current one's state and text, and saves and loads the list. The text lives apart from the
 * switches, in a map keyed by switch id, so ids have to be distinct and an entry has to go when
 * its switch does. The current switch, by contrast, is held as an index, which shifts when entries
 * are removed. Pointers handed out point into the vector and hold only until it next grows or
 * shrinks.
 */
#include "oxel/io/network_switch/network_switch_interface.h"

#include <algorithm>

#include "oxel/log_stream.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::io {

network_switch_interface::network_switch_interface() : base_oglui_id_(oglui::invalid_id) {}

network_switch_interface::~network_switch_interface() {
  // The wait comes first, so the switches are cleared only once the scan is over.
  wait_for_scan();
  clear_switches();
}

void network_switch_interface::clear_switches() {
  switches_.clear();
  outputs_.clear();
}

// Finds the lowest free id by sorting and looking for the first position that differs from its
// value: 0, 1, 3 gives 2, while 0, 1, 2 gives 3 and an empty list 0. Assumes distinct ids of 0 or
// more.
int network_switch_interface::next_switch_id() const {
  std::vector<int> ids;
  ids.reserve(switches_.size());
  for (const network_switch& s : switches_) ids.push_back(s.id);
  std::sort(ids.begin(), ids.end());
  for (std::size_t j = 0; j < ids.size(); ++j)
    if (ids[j] != static_cast<int>(j)) return static_cast<int>(j);
  return static_cast<int>(ids.size());
}

network_switch* network_switch_interface::add_switch() {
  network_switch added;
  added.id = next_switch_id();
  added.name = "Switch " + std::to_string(added.id);
  const int id = added.id;
  switches_.push_back(std::move(added));
  select_switch(id);
  return get_current_switch();
}

void network_switch_interface::duplicate_current_switch() {
  const network_switch* current = get_current_switch();
  if (current == nullptr) return;
  network_switch copy(*current);
  copy.id = next_switch_id();
  // The name is read before push_back, which may move the vector's storage and leave current
  // dangling.
  copy.name = "Copy of " + current->name;
  const int id = copy.id;
  switches_.push_back(std::move(copy));
  select_switch(id);
}

void network_switch_interface::remove_switch(int index) {
  if (index >= 0 && index < static_cast<int>(switches_.size())) {
    // Must come before the switch is erased, as the id is read from it. next_switch_id can hand
    // the id out again, and a leftover entry would show old text under the new switch.
    outputs_.erase(switches_[static_cast<std::size_t>(index)].id);
    switches_.erase(switches_.begin() + index);
  }
  // Removing index 1 while 3 is current makes it 2, still the same switch. Removing the current
  // one selects its successor, or the new last one at the end of the list; an empty list ends at
  // -1.
  if (index < current_switch_) --current_switch_;
  while (current_switch_ >= static_cast<int>(switches_.size())) --current_switch_;
}

network_switch* network_switch_interface::find_switch(int id) {
  const auto found = std::find_if(switches_.begin(), switches_.end(), [id](const network_switch& s) { return s.id == id; });
  return found == switches_.end() ? nullptr : &*found;
}

network_switch* network_switch_interface::get_current_switch() {
  if (current_switch_ < 0 || current_switch_ >= static_cast<int>(switches_.size())) return nullptr;
  return &switches_[static_cast<std::size_t>(current_switch_)];
}

// An unknown id leaves the selection as it was.
void network_switch_interface::select_switch(int id) {
  for (std::size_t i = 0; i < switches_.size(); ++i)
    if (switches_[i].id == id) {
      current_switch_ = static_cast<int>(i);
      return;
    }
}

std::string network_switch_interface::get_output(int id) const {
  const auto found = outputs_.find(id);
  return found == outputs_.end() ? std::string() : found->second;
}

// Carriage returns, tabs and bytes above 127 are dropped, so a CR LF pair becomes the lone line
// feed that append_limited cuts at.
std::string network_switch_interface::printable_part(const std::string& chunk) {
  std::string kept;
  kept.reserve(chunk.size());
  for (const char c : chunk) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 10 || (byte >= 32 && byte <= 127)) kept.push_back(c);
  }
  return kept;
}

void network_switch_interface::append_limited(std::string& text, const std::string& chunk, std::size_t limit) {
  text += chunk;
  if (text.size() <= limit) return;
  // At least 1 here, so excess - 1 cannot wrap. With a limit of 10 and 13 bytes the excess is 3: a
  // line feed at index 2 removes exactly 3 bytes, one at index 5 removes 6.
  const std::size_t excess = text.size() - limit;
  // The cut ends at a line end at or after the excess, so only whole lines go.
  const std::size_t line_end = text.find('\n', excess - 1);
  text.erase(0, line_end == std::string::npos ? excess : line_end + 1);
}

void network_switch_interface::reset() {
  {
    std::lock_guard lock(module_mutex_);
    io_module::reset();
  }
  clear_switches();
  // clear_switches leaves the index alone, so it is reset here.
  current_switch_ = -1;
}

void network_switch_interface::update() {
  io_module::update();
  const monitoring::profiler_scope section("network_switch_interface::update");
  // Checked first so that an update without a user interface does not go on to ask for the
  // instance.
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  const oglui::item* page = ui->get_item(base_oglui_id_, oglui::type_any);
  // Hidden, the page reads nothing: what arrives waits in the links.
  if (page == nullptr || !page->is_displayed()) return;
  // Every switch is drained, not just the current one, so its text is there when it gets selected.
  // Chunks are joined as they come, which mends lines split between two reads.
  for (network_switch& s : switches_)
    for (const std::string& chunk : s.take_received()) append_limited(outputs_[s.id], printable_part(chunk), output_limit);
  network_switch* current = get_current_switch();
  if (current == nullptr) return;
  if (auto* status = find<oglui::label>(status_label, oglui::type_label))
    status->set_label(current->is_connected() ? "Connected" : "Disconnected");
  if (auto* output = find<oglui::label>(output_text, oglui::type_label)) output->set_label(outputs_[current->id]);
}

std::ostream& network_switch_interface::write_xml(std::ostream& out) {
  out << "<network_switch_interface>\n";
  // This is the position in the list, not the switch's id, so it depends on the records being
  // written in list order.
  out << "<current_switch>\n" << current_switch_ << "\n</current_switch>\n";
  out << "<switch_size>\n" << switches_.size() << "\n</switch_size>\n";
  for (const network_switch& s : switches_) {
    out << "<s_iter>\n";
    s.write_xml(out);
    out << "</s_iter>\n";
  }
  out << "</network_switch_interface>\n";
  return out;
}

std::istream& network_switch_interface::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "network_switch_interface")) return in;
  clear_switches();
  const std::string end = "</network_switch_interface>";
  std::string token;
  int size = 0;
  int iter = 0;
  const xml_utils::record_scope record(
      [] { return std::string("network switch interface <network_switch_interface>"); }, "io.network.switch");
  while (in >> token && token != end) {
    if (token == "<switch_size>") {
      xml_utils::read_field(in, "switch_size", __FILE__, __LINE__, size);
    } else if (token == "<current_switch>") {
      // The value is taken as read; get_current_switch returns null for an index outside the list.
      xml_utils::read_field(in, "current_switch", __FILE__, __LINE__, current_switch_);
    } else if (token == "<s_iter>") {
      // The list item and the switch in it are one record.
      network_switch read;
      {
        // The inner block ends this scope before the switch is moved into the list, because its
        // description reads the id and name from read.
        const xml_utils::record_scope item(
            [&read] { return "network switch <network_switch> " + std::to_string(read.id) + " \"" + read.name + "\""; },
            "io.network.switch", &read);
        read.read_xml(in);
        in >> token;
        xml_utils::record_closes(xml_utils::token_met(in, token), "</s_iter>");
      }
      switches_.push_back(std::move(read));
      ++iter;
      // If the item was not closed, token may already hold the list's closing tag; the loop
      // condition would read past it and run on into what follows.
      if (!in || token == end) break;
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), end);
  // A count that disagrees with the records is bad input, not a broken
  // precondition: the records read are kept.
  if (iter != size)
    log_error.begin_message("xml") << "network_switch_interface::read_xml : iter == size fails, " << iter
                                   << " records for a <switch_size> of " << size << log_end;
  // A project read before the page exists has nothing to show yet.
  if (base_oglui_id_ != oglui::invalid_id) update_ui();
  return in;
}

}  // namespace oxel::io
