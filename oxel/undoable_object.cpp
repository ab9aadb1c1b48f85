#include "oxel/undoable_object.h"

#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel {

undoable_object::undoable_object() { singleton<undo_manager>::get_instance()->register_object(this); }

undoable_object::~undoable_object() {
  // At tear-down the manager may already be gone; asking for it would build a new one.
  if (singleton<undo_manager>::exists()) singleton<undo_manager>::get_instance()->unregister_object(this);
}

void undoable_object::apply_redo(const undo_action& action) { apply_action(action); }

}  // namespace oxel
