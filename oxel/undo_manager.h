#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel {

// One label of the "Undo Stack" panel, top to bottom.
struct undo_panel_line {
  std::string text;
  // Both text colours of the label (RGBA); none: the toolkit's own colours.
  std::optional<std::array<double, 4>> color;
};

// The process-wide undo and redo stacks. Main thread only, no lock: the
// processing flag only turns pushes made while an undo or redo applies its
// action into a refusal. The undo stack is bounded by an estimate of its
// memory use; the newest action is always kept.
class undo_manager {
 public:
  static constexpr std::int64_t default_max_size = 52428800;  // 50 MiB

  // How the toolkit side builds the "Undo Stack" panel: a widget of layout
  // mode 1 with a title bar, movable, minimisable, with a close button, a
  // vertical scroll bar and one anonymous label per line.
  static constexpr const char* oglui_title = "Undo Stack";
  static constexpr int oglui_base_id_default = 120300000;
  static constexpr int oglui_anonymous_id = -999999999;
  static constexpr int oglui_close_button_style = 12;
  static constexpr int oglui_min_width = 160;
  static constexpr int oglui_min_height = 160;
  static constexpr int oglui_max_height = 320;
  static constexpr int oglui_label_width = 160;
  static constexpr int oglui_label_height = 16;
  static constexpr int oglui_label_style = 15;  // stretchable

  undo_manager() = default;
  ~undo_manager();
  undo_manager(const undo_manager&) = delete;
  undo_manager& operator=(const undo_manager&) = delete;

  // Records an action and empties the redo stack. Refused (and the action
  // dropped) while an undo or redo runs; a null action changes nothing.
  void push_action(std::unique_ptr<undo_action> action);
  // Applies the newest action through its owner and keeps its inverse for redo.
  void undo();
  // Applies the next redo action and puts its inverse back on the undo stack.
  void redo();
  // Drops every action of both stacks (a project loaded or a new one started).
  void clear();

  // Adds the object unless it is registered already.
  void register_object(undoable_object* object);
  // Forgets the object and drops the actions it owns from both stacks.
  void unregister_object(undoable_object* object);
  // Moves `successor` just before `predecessor` in the registration order, so
  // an object made to replace another (a loaded project's scene editor) is
  // listed, saved and found by name where the one it replaces was. Nothing
  // when either is not registered.
  void take_place_of(undoable_object* successor, const undoable_object* predecessor);
  // Turns recording on for every registered object, as each starts when made
  // (a new project in place of one whose file turned some off).
  void enable_every_object();
  // The first registered object of that name, or null.
  undoable_object* get_object(const std::string& name) const;
  // The names of the registered objects in registration order.
  std::vector<std::string> get_object_names() const;

  // The top action of a stack, or null; it stays owned by the stack.
  undo_action* get_last_undo_action() const;
  undo_action* get_last_redo_action() const;
  std::size_t get_undo_count() const { return undo_stack_.size(); }
  std::size_t get_redo_count() const { return redo_stack_.size(); }
  // The sum of the estimates of the actions on the undo stack, in bytes.
  std::int64_t get_estimated_size() const { return estimated_size_; }
  std::int64_t get_max_size() const { return max_size_; }
  // True while an undo or redo applies its action.
  bool is_processing() const { return is_processing_; }

  // Writes the `<undo_manager>` section: each registered object's name and
  // whether its undo is on. The stacks are never saved.
  void write_xml(std::ostream& out) const;
  // Reads the `<undo_manager>` section when the stream holds it next; otherwise
  // the stream goes back to where it was. Unknown names are read and ignored.
  void read_xml(std::istream& in);

  // Creates the panel model with that id, replacing a panel of another id;
  // with the same id the panel is kept and refreshed.
  void build_oglui(int id);
  // Rebuilds the panel's lines from the stacks; nothing while there is no panel.
  void update_oglui();
  // Shows or hides the panel when it exists.
  void set_panel_visible(bool visible);
  bool is_panel_visible() const;
  bool has_panel() const { return has_panel_; }
  int get_oglui_base_id() const { return panel_base_id_; }
  // The panel's labels as update_oglui last built them.
  const std::vector<undo_panel_line>& get_panel_lines() const { return panel_lines_; }
  // Counts the rebuilds of the panel, so the toolkit side redraws only after a change.
  std::uint64_t get_panel_revision() const { return panel_revision_; }

  // Read and written directly: callers that apply changes without recording
  // them save it, clear it and restore it.
  bool is_enable_ = true;

 private:
  struct recorded_action {
    std::unique_ptr<undo_action> action;
    std::int64_t estimate;  // as counted when it entered the stack
  };

  void append_to_undo_stack(std::unique_ptr<undo_action> action);
  void read_entry(std::istream& in, bool& section_closed);

  std::vector<undoable_object*> objects_;
  std::vector<recorded_action> undo_stack_;  // oldest first
  std::vector<std::unique_ptr<undo_action>> redo_stack_;  // next to redo last
  bool is_processing_ = false;
  std::int64_t estimated_size_ = 0;
  std::int64_t max_size_ = default_max_size;
  int panel_base_id_ = oglui_anonymous_id;
  bool has_panel_ = false;
  bool panel_visible_ = false;
  std::vector<undo_panel_line> panel_lines_;
  std::uint64_t panel_revision_ = 0;
};

}  // namespace oxel
