#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace oxel::oglui {
class container;
class tab_widget;
struct event;
}  // namespace oxel::oglui

namespace oxel::io {

class io_module;
struct io_module_request;

// The host of the I/O modules: their per-step update, the routing of their
// page events, and the project's ".io" file. The file's text is kept as it
// was read: each registered module reads its own section of it (tagged with
// its display name, spaces as "_"), and writing puts back the section of
// every module that writes one, the rest of the text unchanged, so that
// the sections of modules not built here survive a load and a save.
class io_module_interface {
 public:
  // Reads the file's whole text and hands each registered module its
  // section; false (and the text kept) when it cannot be opened.
  bool load(const std::string& path);
  // Writes the kept text (an empty module list when none was read) with the
  // registered modules' sections written anew.
  bool write(std::ostream& out) const;
  // Each registered module reads its section of the kept text, when it has one.
  void read_module_sections();
  // The kept text with the modules' sections written anew.
  std::string compose_text() const;
  // A module's tag in the file: its display name with spaces as "_".
  static std::string get_section_tag(const io_module& module);
  // The per-step update of every registered module, in offset order.
  void update();
  // The "I/O Manager" panel: a tab widget of that id with one page per
  // registered module (page id base id + offset, titled with the module's
  // name), added to the parent or as a top-level window without one. Built once.
  void build_ui(int panel_base_id, bool flag, oglui::container* parent);
  // Switches every module but type 1.
  void set_enabled_all(bool on);
  void reset_all();
  void show_panel(bool visible);
  // The first registered module, in offset order, of that type; none otherwise.
  io_module* get_module_by_type(int type) const;
  // What modules ask of the host (command 1: page refreshes).
  void on_request(const io_module_request& request);
  // Whether the panel is the toolkit's top container (also when both are none).
  bool is_top_container() const;
  // Whether the panel exists and is displayed.
  bool is_displayed() const;
  oglui::tab_widget* get_panel() const { return io_modules_root_w_; }
  io_module_interface() = default;
  io_module_interface(const io_module_interface&) = delete;
  io_module_interface& operator=(const io_module_interface&) = delete;
  // Removes and deletes the panel; the modules are not owned.
  ~io_module_interface();
  void end_frame() {}
  // Enables every module whose type is not 1.
  void enable_modules() {}
  // Every module resets itself.
  void reset() { text_.clear(); }

  // A module registered under its name with the base of its item ids; a
  // module registered already is skipped. False when skipped.
  bool add_module(const std::string& name, int id_base) {
    for (const auto& module : modules_)
      if (module.first == name) return false;
    modules_.emplace_back(name, id_base);
    return true;
  }
  const std::vector<std::pair<std::string, int>>& get_modules() const { return modules_; }

  // A module (not owned) whose page ids start at base_id + offset; its
  // 1000 ids are its own. A module registered already is kept where it is;
  // the host's request handler becomes the module's callback.
  void register_module(int offset, io_module* module);
  // Hands a page event to the module whose ids hold it; nothing before the
  // panel's base id is set or outside every module's ids.
  void on_ui_event(const oglui::event& e);
  // The toolkit id of the "I/O Manager" panel.
  int base_id = -999999999;

  const std::string& get_text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  int get_updates() const { return updates_; }

 private:
  std::string text_;
  int updates_ = 0;
  std::vector<std::pair<std::string, int>> modules_;
  std::map<int, io_module*> registered_;
  oglui::tab_widget* io_modules_root_w_ = nullptr;
};

}  // namespace oxel::io
