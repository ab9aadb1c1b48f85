#pragma once

#include <cstddef>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace oxel::oglui {
class container;
class tab_widget;
struct event;
struct mouse_event;
}  // namespace oxel::oglui

namespace oxel::io {

class io_module;
struct io_module_request;

// The host of the I/O modules: their per-step update, the "I/O Manager"
// panel with one page per module and the routing of its events, and the
// project's ".io" file, one section per module tagged with its display name
// (spaces as "_"). A module whose reader takes nothing of its section (one
// that has no saved form yet) gets the section's text back unchanged when
// the file is written again. Each module reads its section from a copy of
// that section's text: a section it cannot read (a bad value, no closing
// tag) is reported with one ERROR naming the file, the section and the line,
// the other modules read theirs, and the section is written back as read
// until the module writes something else than it did after the load.
class io_module_interface {
 public:
  // The toolkit's anonymous id: the panel is not built.
  static constexpr int no_panel_id = -999999999;
  static constexpr const char* inactive_page_text =
      "This module is currently not active on the local server because the local server is not the master.";

  io_module_interface() = default;
  io_module_interface(const io_module_interface&) = delete;
  io_module_interface& operator=(const io_module_interface&) = delete;
  // Removes and deletes the panel; the modules are not owned.
  ~io_module_interface();

  // A module (not owned) whose page ids start at base id + offset; its 1000
  // ids are its own. Null or a module registered already is skipped; an
  // entry under the same offset is replaced. The host's request handler
  // becomes the module's callback.
  void register_module(int offset, io_module* module);
  const std::map<int, io_module*>& get_modules() const { return registered_; }

  // The per-step update of every module, in offset order.
  void update();
  // After the view update: every module's post_update.
  void post_update_modules();
  // Switches every module but type 1; refreshes the pages' warning state
  // when a module's answer changed.
  void set_enabled_all(bool on);
  // A new project: every module resets, and the kept sections are dropped.
  void reset_all();
  // The first registered module, in offset order, of that type; none otherwise.
  io_module* get_module_by_type(int type) const;
  // What modules ask of the host: command 1 the page refresh of the modules
  // whose type bits (0 to 19) are set, command 2 the pages' warning state.
  void on_request(const io_module_request& request);

  // The "I/O Manager" panel: a tab widget of that id with one page per
  // registered module (page id base id + offset, titled with the module's
  // name), added to the parent, or at (1024, 200) as a top-level window
  // without one (kept on a narrower surface). Built once. Its title bar and
  // resize grip are 18 pixels; `tab_layout` is the width of its page grid
  // in tabs.
  void build_ui(int panel_base_id, int tab_layout, oglui::container* parent);
  // The pages' warning state: a page of a module that is not active shows
  // the skin's warning icon and the inactive text.
  void update_ui();
  // Hands a page event to the module whose ids hold it (`take_ui_event`,
  // which may rewrite it for its replay on the other servers); nothing
  // before the panel is built or outside every module's ids.
  void on_ui_event(oglui::event& e);
  // The same for an event of which nothing is replayed.
  void on_ui_event(const oglui::event& e);
  // Hands a pointer event to the first module, in offset order, whose ids
  // hold it, with its id relative to the base id; nothing before the panel
  // is built or outside every module's ids.
  void on_mouse_event(const oglui::mouse_event& e);
  // Shows (raised) or hides the panel through its visibility; nothing before
  // it is built. The menu's "I/O Manager" entry goes through it.
  void show_panel(bool visible);
  // Whether the panel exists and is displayed.
  bool is_displayed() const;
  // Whether the panel is the toolkit's top container (also when both are none).
  bool is_front() const;
  oglui::tab_widget* get_panel() const { return io_modules_root_w_; }
  int get_base_id() const { return oglui_base_id_; }

  // The <io_module_interface> record. Reading hands each module its section
  // (in any order), the older <I/O_Mapping> section to the mapping manager,
  // and skips sections of no registered module; modules without a section
  // keep their state. Writing puts one section per module in offset order.
  void read_xml(std::istream& in);
  void write_xml(std::ostream& out) const;
  // The record from or into a file; a file that cannot be opened is said on
  // the standard error and changes nothing.
  bool load(const std::string& path);
  bool save(const std::string& path) const;
  // A module's tag in the file: its display name with spaces as "_".
  static std::string get_section_tag(const io_module& module);

 private:
  // A module's section in the record's text: its opening tag (as the file
  // names it) ends at `body_at`; `section_tags` are the tags (without
  // brackets) of every section the file may hold; `first_line` is the file's line
  // the text starts on.
  struct module_section {
    const std::string* text;
    std::size_t body_at;
    std::string file_tag;
    const std::vector<std::string>& section_tags;
    int first_line;
  };
  // Reads the module's section; where the section ends in the text.
  std::size_t read_module_section(const module_section& section, int offset, io_module& module);
  // Records what each module whose section could not be read writes once
  // the load is through, to tell a later change from the load.
  void note_kept_sections_settled();
  // A top-level panel placed past the right edge of a narrower surface is
  // moved left once, at the first step that knows the surface's size.
  void keep_panel_on_surface();
  // Each step: the shown panel is at least as wide as its current page.
  void keep_page_whole();

  int oglui_base_id_ = no_panel_id;
  std::map<int, io_module*> registered_;
  // The section text of modules whose reader took nothing (between the
  // tags), or whose section could not be read (with its tags, as read), by
  // offset. A module that could not read its section and has changed since
  // writes its own values, and the kept text goes; hence mutable.
  struct kept_section {
    std::string text;
    bool unreadable = false;
    std::optional<std::string> written_after_load;
    bool closed = true;
  };
  mutable std::map<int, kept_section> kept_sections_;
  // The file being read, for what the reader reports.
  std::string source_name_ = "I/O record";
  oglui::tab_widget* io_modules_root_w_ = nullptr;
  bool place_on_surface_ = false;
};

}  // namespace oxel::io
