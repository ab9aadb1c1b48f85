// The saved form of one graph, as graph files and duplicates carry it.
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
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

}  // namespace

void graph::write_save(std::ostream& out) const {
  out << "<graph_save>\n<name>\n" << name_ << "\n</name>\n";
  for (const auto& [id, module] : modules_) {
    if (!module) continue;
    const auto at = module->get_position();
    out << "<module>\n"
        << module->get_module_type() << ' ' << id << ' ' << at[0] << ' ' << at[1] << ' '
        << (module->is_pass_through() ? 1 : 0) << "\n<module_name>\n"
        << module->name << "\n</module_name>\n<module_data>\n";
    module->write(out);
    out << "</module_data>\n</module>\n";
  }
  for (const link& l : links_)
    out << "<link>\n" << l.from_module << ' ' << l.from_slot << ' ' << l.to_module << ' ' << l.to_slot << "\n</link>\n";
  out << "</graph_save>\n";
}

bool graph::read_save(std::istream& in) {
  std::string line;
  int modules = 0;
  std::vector<link> read_links;
  while (next_line(in, line)) {
    if (line == "</graph_save>") {
      // Links are checked against the modules once all are read (a later
      // module may replace one of the same id).
      for (const link& l : read_links) {
        const graph_module* from = find_module_by_id(l.from_module);
        const graph_module* to = find_module_by_id(l.to_module);
        if (from == nullptr || to == nullptr || l.from_slot < 0 || l.to_slot < 0 ||
            l.from_slot >= static_cast<int>(from->output_slot_types.size()) ||
            l.to_slot >= static_cast<int>(to->input_slot_types.size()))
          continue;
        links_.push_back(l);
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
      std::unique_ptr<graph_module> module = graph_manager::make_module(type, module_name);
      if (!module) continue;
      module->name = module_name;
      std::istringstream own(data);
      module->read(own);
      module->set_position(x, y);
      module->set_pass_through(pass != 0);
      add_module(id, std::move(module));
    } else if (line == "<link>") {
      if (read_links.size() >= static_cast<std::size_t>(max_saved_links)) return refuse("too many links");
      std::string text;
      if (!read_block(in, "</link>", text)) return refuse("unfinished link");
      std::istringstream fields(text);
      link l;
      if (fields >> l.from_module >> l.from_slot >> l.to_module >> l.to_slot) read_links.push_back(l);
    }
  }
  return refuse("no closing </graph_save>");
}

}  // namespace oxel::graph
