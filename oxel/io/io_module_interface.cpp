#include "oxel/io/io_module_interface.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/io/io_module.h"

namespace oxel::io {

namespace {
constexpr const char* empty_module_list = "<io_module_interface>\n</io_module_interface>\n";
}

bool io_module_interface::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  read_module_sections();
  return true;
}

std::string io_module_interface::get_section_tag(const io_module& module) {
  std::string name = module.get_name();
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

void io_module_interface::read_module_sections() {
  for (const auto& [offset, module] : registered_) {
    const std::string tag = get_section_tag(*module);
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const std::size_t begin = text_.find(open);
    if (begin == std::string::npos) continue;
    const std::size_t body = begin + open.size();
    const std::size_t end = text_.find(close, body);
    // A section without its end is not handed over: its module keeps its state.
    if (end == std::string::npos) continue;
    std::istringstream section(text_.substr(body, end - body));
    module->read_xml(section);
  }
}

std::string io_module_interface::compose_text() const {
  std::string text = text_.empty() ? std::string(empty_module_list) : text_;
  for (const auto& [offset, module] : registered_) {
    std::ostringstream body;
    module->write_xml(body);
    // A module that writes nothing leaves its section as it was read.
    if (body.str().empty()) continue;
    const std::string tag = get_section_tag(*module);
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const std::string section = open + "\n" + body.str() + "\n" + close;
    const std::size_t begin = text.find(open);
    const std::size_t end = begin == std::string::npos ? std::string::npos : text.find(close, begin + open.size());
    if (end != std::string::npos) {
      text.replace(begin, end + close.size() - begin, section);
      continue;
    }
    const std::size_t list_end = text.rfind("</io_module_interface>");
    const std::size_t at = list_end == std::string::npos ? text.size() : list_end;
    text.insert(at, "\n" + section + "\n");
  }
  return text;
}

void io_module_interface::update() {
  ++updates_;
  for (const auto& [offset, module] : registered_) module->update();
}

void io_module_interface::register_module(int offset, io_module* module) {
  if (module != nullptr) registered_.emplace(offset, module);
}

void io_module_interface::on_ui_event(const oglui::event& e) {
  if (base_id == oglui::invalid_id) return;
  const int offset = e.id - base_id;
  for (const auto& [first, module] : registered_)
    if (offset >= first && offset < first + 1000) {
      module->on_ui_event(e);
      return;
    }
}

bool io_module_interface::write(std::ostream& out) const {
  out << compose_text();
  return static_cast<bool>(out);
}

}  // namespace oxel::io
