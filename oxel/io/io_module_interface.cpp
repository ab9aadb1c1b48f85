#include "oxel/io/io_module_interface.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/gl_skin_texture.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/io_module.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/text_section.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::io {

namespace {

constexpr int io_module_ids = 1000;
constexpr int warning_icon_style = 110;
constexpr int warning_icon_state = 1;
// The highest module type an io_event of kind 1 can name.
constexpr int last_event_module_type = 19;

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Older files name two modules by their former names.
std::string renamed_tag(std::string token) {
  if (token == "<UDP_Protocol>") return "<Network_Protocol>";
  if (token == "</UDP_Protocol>") return "</Network_Protocol>";
  if (token == "<Kalvex>") return "<Morvane>";
  if (token == "</Kalvex>") return "</Morvane>";
  return token;
}

void check_closing(const std::string& token, const std::string& tag) {
  xml_utils::check_closing_tag(token, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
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

void io_module_interface::register_module(int offset, io_module* module) {
  if (module == nullptr) return;
  for (const auto& [first, known] : registered_)
    if (known == module) return;
  registered_[offset] = module;
  kept_sections_.erase(offset);
  module->callback = [this](const io_module_request& request) { on_request(request); };
}

void io_module_interface::update() {
  keep_panel_on_surface();
  keep_page_whole();
  const monitoring::profiler_scope section("io_module_interface::update");
  for (const auto& [offset, module] : registered_) {
    const monitoring::profiler_scope module_section(module->get_name());
    module->update();
  }
}

void io_module_interface::keep_panel_on_surface() {
  if (!place_on_surface_ || io_modules_root_w_ == nullptr) return;
  oglui::oglui_interface* ui = toolkit();
  const int surface_width = ui != nullptr ? ui->get_screen_size().x() : 0;
  // The surface's size is known from the first drawing on.
  if (surface_width <= 0) return;
  place_on_surface_ = false;
  const int right = io_modules_root_w_->get_position().x() + io_modules_root_w_->get_width();
  if (right > surface_width)
    io_modules_root_w_->set_position(std::max(0, surface_width - io_modules_root_w_->get_width()),
                                     io_modules_root_w_->get_position().y());
}

void io_module_interface::keep_page_whole() {
  // A page that grew after the window took its size (a saved one, or its
  // rows made later) widens the window: no page is cut at its edge.
  if (io_modules_root_w_ == nullptr || !io_modules_root_w_->is_displayed()) return;
  const oglui::container* page = io_modules_root_w_->get_current_tab();
  if (page != nullptr && page->get_width() > io_modules_root_w_->get_width())
    io_modules_root_w_->set_size(page->get_width(), io_modules_root_w_->get_height());
}

void io_module_interface::post_update_modules() {
  for (const auto& [offset, module] : registered_) module->post_update();
}

void io_module_interface::set_enabled_all(bool on) {
  bool changed = false;
  for (const auto& [offset, module] : registered_) {
    if (module->get_type() == 1) continue;
    const bool before = module->is_enabled();
    module->set_enabled(on);
    changed = changed || module->is_enabled() != before;
  }
  if (changed) update_ui();
}

void io_module_interface::reset_all() {
  for (const auto& [offset, module] : registered_) module->reset();
  kept_sections_.clear();
}

io_module* io_module_interface::get_module_by_type(int type) const {
  for (const auto& [offset, module] : registered_)
    if (module->get_type() == type) return module;
  return nullptr;
}

void io_module_interface::on_request(const io_module_request& request) {
  if (request.command == 1) {
    for (int type = 0; type <= last_event_module_type; ++type)
      if (request.module_types.get_bit_value(type))
        if (io_module* module = get_module_by_type(type)) module->request_ui_update();
  } else if (request.command == 2) {
    update_ui();
  }
}

void io_module_interface::build_ui(int panel_base_id, int tab_layout, oglui::container* parent) {
  if (!OXEL_ASSERT(io_modules_root_w_ == 0)) return;
  oglui_base_id_ = panel_base_id;
  io_modules_root_w_ = new oglui::tab_widget("I/O Manager", panel_base_id, true, true, false);
  // The window's header: an 18-pixel title bar and an 18-pixel resize grip.
  io_modules_root_w_->set_bar_height(18);
  io_modules_root_w_->set_resize_grip_size(18);
  // The pages as a grid of tabs, `tab_layout` tabs wide: the many modules'
  // tabs stay reachable without scrolling a strip.
  io_modules_root_w_->set_vertical_tabs(tab_layout);
  if (parent != nullptr)
    parent->add_item(io_modules_root_w_);
  else if (oglui::oglui_interface* ui = toolkit())
    ui->add_container(io_modules_root_w_);
  if (parent != nullptr)
    io_modules_root_w_->set_position(0, registered_.size() < 2 ? 16 : 32);
  else
    io_modules_root_w_->set_position(1024, 200);
  place_on_surface_ = parent == nullptr;
  for (const auto& [offset, module] : registered_) {
    auto* page = new oglui::widget(module->get_name(), panel_base_id + offset, true, true, false);
    io_modules_root_w_->add_tab(page);
    module->build_ui(page);
  }
}

void io_module_interface::update_ui() {
  if (io_modules_root_w_ == nullptr || registered_.empty()) return;
  int index = 0;
  for (const auto& [offset, module] : registered_) {
    const int page = index++;
    if (page >= io_modules_root_w_->get_tab_count()) continue;
    if (module->is_enabled() && module->is_available()) {
      io_modules_root_w_->clear_tab_icon(page);
      io_modules_root_w_->set_page_description(page, "");
      continue;
    }
    oglui::skin_texture* found = nullptr;
    if (oglui::oglui_interface* ui = toolkit())
      ui->get_skin().find_texture(found, warning_icon_style, warning_icon_state);
    auto* tex = dynamic_cast<oglui::gl_skin_texture*>(found);
    if (OXEL_ASSERT(tex != 0, "io_module_interface::update_oglui() : skin_warning_14 not present"))
      io_modules_root_w_->set_tab_icon(page, tex->get_texture());
    io_modules_root_w_->set_page_description(page, inactive_page_text);
  }
}

void io_module_interface::on_ui_event(const oglui::event& e) {
  oglui::event copy = e;
  on_ui_event(copy);
}

void io_module_interface::on_ui_event(oglui::event& e) {
  if (oglui_base_id_ == no_panel_id) return;
  const int local = e.id - oglui_base_id_;
  for (const auto& [offset, module] : registered_)
    if (local >= offset && local < offset + io_module_ids) {
      module->take_ui_event(e);
      return;
    }
}

void io_module_interface::on_mouse_event(const oglui::mouse_event& e) {
  if (oglui_base_id_ == no_panel_id) return;
  const int relative = e.item_id - oglui_base_id_;
  for (const auto& [offset, module] : registered_)
    if (relative >= offset && relative < offset + io_module_ids) {
      module->on_mouse_event(e, relative);
      return;
    }
}

void io_module_interface::show_panel(bool visible) {
  if (io_modules_root_w_ != nullptr) io_modules_root_w_->set_visible(visible);
}

bool io_module_interface::is_displayed() const {
  return io_modules_root_w_ != nullptr && io_modules_root_w_->is_displayed();
}

bool io_module_interface::is_front() const {
  oglui::oglui_interface* ui = toolkit();
  const oglui::container* top = ui != nullptr ? ui->get_top_container() : nullptr;
  return top == io_modules_root_w_;
}

std::string io_module_interface::get_section_tag(const io_module& module) {
  std::string name = module.get_name();
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

void io_module_interface::write_xml(std::ostream& out) const {
  out << "\n<io_module_interface>\n";
  for (const auto& [offset, module] : registered_) {
    const std::string tag = get_section_tag(*module);
    std::ostringstream body;
    module->write_xml(body);
    const auto kept = kept_sections_.find(offset);
    if (kept != kept_sections_.end() && kept->second.unreadable) {
      // Written back as read until the module writes something else than
      // it did when the load was through: then it was changed.
      if (!kept->second.written_after_load || body.str() == *kept->second.written_after_load) {
        // A text kept without its closing tag runs up to the next section,
        // which starts with its own line end.
        out << "\n" << kept->second.text << (kept->second.closed ? "\n" : "");
        continue;
      }
      kept_sections_.erase(kept);
    } else if (body.str().empty() && kept != kept_sections_.end()) {
      out << "\n<" << tag << ">" << kept->second.text << "</" << tag << ">\n";
      continue;
    }
    out << "\n<" << tag << ">\n" << body.str() << "\n</" << tag << ">\n";
  }
  out << "\n</io_module_interface>\n";
}

std::size_t io_module_interface::read_module_section(const module_section& section, int offset, io_module& module) {
  const std::string& text = *section.text;
  const std::size_t body_at = section.body_at;
  const std::string closing_tag = "</" + get_section_tag(module) + ">";
  // The modules' records hold no section tag of the file: a closing tag past
  // another section is that text's.
  const oxel::text_section::span span = oxel::text_section::find_end(
      text, body_at,
      oxel::text_section::block_rule({section.file_tag}, "<io_module_interface>", section.section_tags));
  const std::string body = text.substr(body_at, span.end - body_at) + "\n";
  std::istringstream in(body);
  const oxel::text_section::unreadable_value_watch watch;
  module.read_xml(in);
  // A reader that dropped a value it could not read went on: the section
  // lost that value all the same.
  const bool dropped = watch.any();
  const std::size_t dropped_at = watch.first_offset_in(in);
  const bool took_nothing = !dropped && !in.fail() && in.tellg() == 0;
  if (took_nothing) {
    // The reader took nothing: the section's text is kept as it stands, up
    // to its closing tag; cut short, nothing of it is kept.
    kept_sections_.erase(offset);
    if (span.closed)
      kept_sections_[offset] = kept_section{
          text.substr(body_at, span.end - body_at - (section.file_tag.size() + 3)), false, std::nullopt};
    return span.end;
  }
  bool sound = !in.fail() && !dropped;
  const std::size_t stopped = dropped ? (dropped_at == std::string::npos ? 0 : dropped_at)
                                      : oxel::text_section::stop_offset(in, body.size());
  in.clear();
  std::string token;
  if (sound && span.closed) {
    in >> token;
    sound = renamed_tag(token) == closing_tag;
    if (!sound) check_closing(renamed_tag(token), closing_tag);
  }
  if (sound && span.closed) {
    // The module read its section: what was kept of an older one goes.
    kept_sections_.erase(offset);
    return span.end;
  }
  const std::size_t bad_at = body_at + (span.closed ? stopped : span.end - body_at);
  const int line = section.first_line + oxel::text_section::line_at(text, bad_at) - 1;
  log_error.begin_message("io") << source_name_ << ": the section <" << section.file_tag << "> could not be read ("
                                << (span.closed ? "a value that cannot be read" : "no closing tag") << " on line "
                                << line << "); its text is kept and written back unchanged" << log_end;
  // Kept as read; without its closing tag, up to the next section, less the
  // line end that the next section writes itself.
  std::string as_read = text.substr(body_at - section.file_tag.size() - 2, span.end - body_at + section.file_tag.size() + 2);
  if (!span.closed && !as_read.empty() && as_read.back() == '\n') as_read.pop_back();
  kept_sections_[offset] = kept_section{std::move(as_read), true, std::nullopt, span.closed};
  return span.end;
}

void io_module_interface::read_xml(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<io_module_interface>") {
    in.clear();
    in.seekg(start);
    return;
  }
  // Each module reads its section from its own copy of the text, so that
  // what stops its reader stops that section only.
  const std::streampos after_open = in.tellg();
  int first_line = 1;
  if (after_open != std::streampos(-1)) {
    in.seekg(0);
    std::string before(static_cast<std::size_t>(static_cast<std::streamoff>(after_open)), '\0');
    in.read(before.data(), static_cast<std::streamsize>(before.size()));
    first_line = oxel::text_section::line_at(before, before.size());
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream rest(text);
  std::vector<std::string> section_tags = {"I/O_Mapping", "UDP_Protocol", "Kalvex"};
  for (const auto& [offset, module] : registered_) section_tags.push_back(get_section_tag(*module));
  const auto finish = [&] {
    rest.clear();
    const std::streampos used = rest.tellg();
    in.clear();
    if (after_open != std::streampos(-1) && used != std::streampos(-1)) in.seekg(after_open + std::streamoff(used));
  };
  while (rest >> token) {
    if (token == "</io_module_interface>") {
      finish();
      note_kept_sections_settled();
      return;
    }
    if (token == "<I/O_Mapping>") {
      // The mappings were once saved here; they are now the project's own.
      const xml_stream_ptr root = xml_stream::make_shared_from_stream(rest, true);
      if (root != nullptr) singleton<mapping::mapping_manager>::get_instance()->read_xml(*root);
      rest >> token;
      check_closing(token, "</I/O_Mapping>");
      continue;
    }
    const std::string file_tag = token.size() > 2 ? token.substr(1, token.size() - 2) : token;
    token = renamed_tag(token);
    for (const auto& [offset, module] : registered_) {
      const std::string tag = get_section_tag(*module);
      if (token != "<" + tag + ">") continue;
      const std::streampos after_token = rest.tellg();
      rest.clear();
      const std::size_t body_at = after_token == std::streampos(-1)
                                      ? text.size()
                                      : static_cast<std::size_t>(static_cast<std::streamoff>(after_token));
      module_section section{&text, body_at, file_tag, section_tags, first_line};
      rest.seekg(static_cast<std::streamoff>(read_module_section(section, offset, *module)));
      break;
    }
  }
  check_closing(token, "</io_module_interface>");
  finish();
  note_kept_sections_settled();
}

void io_module_interface::note_kept_sections_settled() {
  for (auto& [offset, kept] : kept_sections_) {
    if (!kept.unreadable) continue;
    const auto module = registered_.find(offset);
    if (module == registered_.end()) continue;
    std::ostringstream body;
    module->second->write_xml(body);
    kept.written_after_load = body.str();
  }
}

bool io_module_interface::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "error: \nunable to find file : " << path << std::endl;
    return false;
  }
  std::istringstream in{std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
  source_name_ = path;
  read_xml(in);
  source_name_ = "I/O record";
  return true;
}

bool io_module_interface::save(const std::string& path) const {
  std::ofstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "error: \nunable to find file : " << path << std::endl;
    return false;
  }
  write_xml(file);
  return static_cast<bool>(file);
}

}  // namespace oxel::io
