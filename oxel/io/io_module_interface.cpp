#include "oxel/io/io_module_interface.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/io_module.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"

namespace oxel::io {

namespace {
constexpr const char* empty_module_list = "<io_module_interface>\n</io_module_interface>\n";

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace

io_module_interface::~io_module_interface() {
  // A toolkit torn down first took its windows, the panel among them, with it.
  if (oglui::oglui_interface* ui = toolkit(); ui != nullptr && io_modules_root_w_ != nullptr) {
    const auto& tops = ui->get_top_containers();
    if (std::find(tops.begin(), tops.end(), io_modules_root_w_) != tops.end())
      ui->remove_container(io_modules_root_w_, true);
  }
  io_modules_root_w_ = nullptr;
  registered_.clear();
}

void io_module_interface::build_ui(int panel_base_id, bool, oglui::container* parent) {
  if (!OXEL_ASSERT(io_modules_root_w_ == 0, "io_modules_root_w_ == 0")) return;
  base_id = panel_base_id;
  io_modules_root_w_ = new oglui::tab_widget("I/O Manager", panel_base_id, true, true, false);
  if (parent != nullptr)
    parent->add_item(io_modules_root_w_);
  else if (oglui::oglui_interface* ui = toolkit())
    ui->add_container(io_modules_root_w_);
  for (const auto& [offset, module] : registered_) {
    auto* page = new oglui::widget(module->get_name(), panel_base_id + offset, true, true, false);
    io_modules_root_w_->add_tab(page);
    module->build_ui(page);
  }
}

void io_module_interface::set_enabled_all(bool on) {
  for (const auto& [offset, module] : registered_)
    if (module->get_type() != 1) module->set_enabled(on);
}

void io_module_interface::reset_all() {
  for (const auto& [offset, module] : registered_) module->reset();
}

void io_module_interface::show_panel(bool visible) {
  if (io_modules_root_w_ != nullptr) io_modules_root_w_->set_visible(visible);
}

io_module* io_module_interface::get_module_by_type(int type) const {
  for (const auto& [offset, module] : registered_)
    if (module->get_type() == type) return module;
  return nullptr;
}

void io_module_interface::on_request(const io_module_request& request) {
  if (request.command == 1) {
    for (int type = 0; type <= 19; ++type)
      if (request.module_types.get_bit_value(type))
        if (io_module* module = get_module_by_type(type)) module->request_ui_update();
  }
}

bool io_module_interface::is_top_container() const {
  oglui::oglui_interface* ui = toolkit();
  const oglui::container* top = ui != nullptr ? ui->get_top_container() : nullptr;
  return top == io_modules_root_w_;
}

bool io_module_interface::is_displayed() const {
  return io_modules_root_w_ != nullptr && io_modules_root_w_->is_displayed();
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
  const monitoring::profiler_scope section("io_module_interface::update");
  ++updates_;
  for (const auto& [offset, module] : registered_) {
    const monitoring::profiler_scope module_section(module->get_name());
    module->update();
  }
}

void io_module_interface::register_module(int offset, io_module* module) {
  if (module == nullptr) return;
  for (const auto& [first, known] : registered_)
    if (known == module) return;
  if (!registered_.emplace(offset, module).second) return;
  module->callback = [this](const io_module_request& request) { on_request(request); };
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
