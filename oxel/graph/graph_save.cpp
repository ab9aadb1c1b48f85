// The saved form of one graph, as graph files and duplicates carry it.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {

// The next line that is not empty (trailing carriage return dropped); false at the end.
bool next_line(std::istream& in, std::string& line) {
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) return true;
  }
  return false;
}

// The lines up to `close` (exclusive), joined by newlines; false when the stream ends first.
bool read_block(std::istream& in, const std::string& close, std::string& text) {
  text.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == close) return true;
    text += line;
    text += '\n';
  }
  return false;
}

bool refuse(const std::string& reason) {
  if (singleton<log_manager>::exists())
    singleton<log_manager>::get_instance()->add_message("graph::read_save : " + reason, WARNING, "");
  return false;
}

// Saved links count slots by their place in the module's output and input
// lists; -1 when the slot is not in that list.
int place_of(const std::vector<graph_slot>& slots, std::int32_t slot_id) {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].slot_id == slot_id) return static_cast<int>(i);
  return -1;
}

std::int32_t slot_at(const std::vector<graph_slot>& slots, int place) {
  return place >= 0 && place < static_cast<int>(slots.size()) ? slots[static_cast<std::size_t>(place)].slot_id : -1;
}

}  // namespace

void graph::write_save(std::ostream& out) const {
  out << "<graph_save>\n<name>\n" << name_ << "\n</name>\n";
  for (const auto& module : modules_) {
    const auto at = module->get_position();
    out << "<module>\n"
        << module->get_type() << ' ' << module->get_module_id() << ' ' << at[0] << ' ' << at[1] << ' '
        << (module->is_pass_through() ? 1 : 0) << "\n<module_name>\n"
        << module->get_module_name() << "\n</module_name>\n<module_data>\n";
    module->write(out);
    out << "</module_data>\n</module>\n";
  }
  for (const link& l : links_) {
    const graph_module* from = find_module_by_id(l.src_module_id);
    const graph_module* to = find_module_by_id(l.dst_module_id);
    const int from_place = from != nullptr ? place_of(from->output_slots, l.src_slot_idx) : -1;
    const int to_place = to != nullptr ? place_of(to->input_slots, l.dst_slot_idx) : -1;
    if (from_place < 0 || to_place < 0) continue;
    out << "<link>\n"
        << l.src_module_id << ' ' << from_place << ' ' << l.dst_module_id << ' ' << to_place << "\n</link>\n";
  }
  out << "</graph_save>\n";
}

bool graph::read_save(std::istream& in) {
  struct saved_link {
    int from_module = -1;
    int from_place = -1;
    int to_module = -1;
    int to_place = -1;
  };
  std::string line;
  int modules = 0;
  std::vector<saved_link> read_links;
  while (next_line(in, line)) {
    if (line == "</graph_save>") {
      // Links are made once every module is read, through the same checks
      // as a link the operator draws.
      for (const saved_link& l : read_links) {
        const graph_module* from = find_module_by_id(l.from_module);
        const graph_module* to = find_module_by_id(l.to_module);
        if (from == nullptr || to == nullptr) continue;
        connect(l.from_module, slot_at(from->output_slots, l.from_place), l.to_module,
                slot_at(to->input_slots, l.to_place));
      }
      return true;
    }
    if (line == "<name>") {
      std::string text;
      if (!read_block(in, "</name>", text)) return refuse("unfinished name");
      if (!text.empty() && text.back() == '\n') text.pop_back();
      name_ = text;
    } else if (line == "<module>") {
      if (++modules > max_saved_modules) return refuse("too many modules");
      int type = 0;
      int id = -1;
      int x = 0;
      int y = 0;
      int pass = 0;
      std::string head;
      if (!next_line(in, head)) return refuse("unfinished module");
      std::istringstream fields(head);
      if (!(fields >> type >> id >> x >> y >> pass) || id < 0 || id > max_module_id)
        return refuse("bad module header \"" + head + "\"");
      std::string module_name;
      std::string data;
      while (next_line(in, line) && line != "</module>") {
        if (line == "<module_name>") {
          if (!read_block(in, "</module_name>", module_name)) return refuse("unfinished module name");
          if (!module_name.empty() && module_name.back() == '\n') module_name.pop_back();
        } else if (line == "<module_data>") {
          if (!read_block(in, "</module_data>", data)) return refuse("unfinished module data");
        }
      }
      if (line != "</module>") return refuse("unfinished module");
      // A later module of the same id replaces the earlier one.
      remove_module(find_module_by_id(id));
      // A type no catalogue entry names is skipped quietly, as an unknown type string is.
      if (get_module_type_string(type) == "invalid" && type != graph_module::numeric_source_family) continue;
      graph_module* module = graph_manager::create_graph_module(*this, type, module_name);
      if (module == nullptr) continue;
      module->set_module_id(id);
      next_module_id_ = std::max(next_module_id_, id + 1);
      module->set_module_name(module_name);
      std::istringstream own(data);
      module->read(own);
      module->set_position(x, y);
      module->set_pass_through(pass != 0);
    } else if (line == "<link>") {
      if (read_links.size() >= static_cast<std::size_t>(max_saved_links)) return refuse("too many links");
      std::string text;
      if (!read_block(in, "</link>", text)) return refuse("unfinished link");
      std::istringstream fields(text);
      saved_link l;
      if (fields >> l.from_module >> l.from_place >> l.to_module >> l.to_place) read_links.push_back(l);
    }
  }
  return refuse("no closing </graph_save>");
}

}  // namespace oxel::graph
