#include "oxel/io/io_module_interface.h"

#include <fstream>
#include <iterator>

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
  return true;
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
  out << (text_.empty() ? std::string(empty_module_list) : text_);
  return static_cast<bool>(out);
}

}  // namespace oxel::io
