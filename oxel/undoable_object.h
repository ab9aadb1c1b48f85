#pragma once

#include <memory>
#include <string>

namespace oxel {

class undo_action;

// Base of every object whose edits can be undone. It registers itself with the
// undo manager when built and leaves it when destroyed, taking its recorded
// actions with it (nothing could apply them any more).
class undoable_object {
 public:
  undoable_object();
  virtual ~undoable_object();
  undoable_object(const undoable_object&) = delete;
  undoable_object& operator=(const undoable_object&) = delete;

  // The object's stable name, by which the manager and the project file find it.
  virtual std::string get_name() const = 0;
  // The action that undoes `action`, usually the current state saved; null when none.
  virtual std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) = 0;
  // Applies the action's undo data.
  virtual void apply_action(const undo_action& action) = 0;
  // Applies an action taken from the redo stack; by default as apply_action does.
  virtual void apply_redo(const undo_action& action);

  // Callers record actions only while this is true (and the manager is enabled).
  bool is_undo_enabled() const { return is_undo_enabled_; }
  void set_undo_enabled(bool enabled) { is_undo_enabled_ = enabled; }

 private:
  bool is_undo_enabled_ = true;
};

}  // namespace oxel
