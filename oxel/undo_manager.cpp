/*
 * Keeps recorded edits on two stacks and moves through them by having each action's owner apply
 * it. push_action adds to the undo stack and empties the redo stack; undo and redo ask the owner
 * for an inverse, put it on the opposite stack and then apply the action. estimated_size_ has to
 * equal the sum of the estimates on the undo stack, so code that adds or removes entries there
 * adjusts it as well. Registered objects are plain pointers that are not deleted here.
 */
#include "oxel/undo_manager.h"

#include <algorithm>

#include "oxel/assert.h"
#include "oxel/log_stream.h"

namespace oxel {
namespace {

constexpr const char* log_channel = "undo_manager";

// Reads the action, so it must run before the action is popped. An action without owner is logged
// with an empty owner name.
void log_step(const char* step, const undo_action& action, std::int64_t size) {
  const undoable_object* owner = action.get_owner();
  log_debug.begin_message(log_channel)
      << step << "\n"
      << (owner ? owner->get_name() : std::string()) << " - " << action.get_name() << "\n"
      << "estimated stack size in bytes = " << size << log_end;
}

// Clears the processing flag however the owner's apply ends, so an exception
// escaping it does not leave every later push refused.
class processing_scope {
 public:
  explicit processing_scope(bool& flag) : flag_(flag) { flag_ = true; }
  ~processing_scope() { flag_ = false; }
  processing_scope(const processing_scope&) = delete;
  processing_scope& operator=(const processing_scope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

undo_manager::~undo_manager() {
  undo_stack_.clear();
  redo_stack_.clear();
}

void undo_manager::append_to_undo_stack(std::unique_ptr<undo_action> action) {
  // Measured before the move empties the pointer and stored with the entry, so removal subtracts
  // exactly what was added even if the action's trees are replaced in between.
  const std::int64_t estimate = action->estimate_size();
  estimated_size_ += estimate;
  undo_stack_.push_back({std::move(action), estimate});
}

void undo_manager::push_action(std::unique_ptr<undo_action> action) {
  OXEL_ASSERT(action == nullptr || is_enable_, "No action should be pushed when undo_manager is disabled.");
  if (is_processing_) {
    log_error.begin_message(log_channel) << "Trying to push an action when processing an undo/redo."
                                         << log_end;
    return;
  }
  if (action == nullptr) return;
  append_to_undo_stack(std::move(action));
  // The newest action stays even when it alone is over the limit.
  std::size_t dropped = 0;
  // With the default limit of 52428800, two actions of 30000000 bytes total 60000000, so the older
  // is dropped and 30000000 remain. Entries are only counted here and then erased in one go, which
  // shifts the vector once.
  while (undo_stack_.size() - dropped > 1 && estimated_size_ > max_size_) {
    estimated_size_ -= undo_stack_[dropped].estimate;
    ++dropped;
  }
  undo_stack_.erase(undo_stack_.begin(), undo_stack_.begin() + static_cast<std::ptrdiff_t>(dropped));
  log_step("undo_manager::push_action()", *undo_stack_.back().action, estimated_size_);
  redo_stack_.clear();
  update_oglui();
}

void undo_manager::undo() {
  if (undo_stack_.empty()) return;
  {
    processing_scope processing(is_processing_);
    undo_action* action = undo_stack_.back().action.get();
    // An action without owner cannot be applied and stays where it is.
    if (undoable_object* owner = action->get_owner()) {
      // The inverse usually saves the current state, so it has to be made before apply_action
      // changes that state.
      if (std::unique_ptr<undo_action> inverse = owner->make_inverse_action(*action))
        redo_stack_.push_back(std::move(inverse));
      // The stack still owns the action while it is applied; popping it first would destroy it
      // under its owner.
      owner->apply_action(*action);
      // Applying may have cleared the stack or dropped the action with a destroyed owner.
      if (!undo_stack_.empty() && undo_stack_.back().action.get() == action) {
        estimated_size_ -= undo_stack_.back().estimate;
        log_step("undo_manager::undo()", *action, estimated_size_);
        undo_stack_.pop_back();
      }
    }
  }
  update_oglui();
}

void undo_manager::redo() {
  if (redo_stack_.empty()) return;
  {
    processing_scope processing(is_processing_);
    undo_action* action = redo_stack_.back().get();
    if (undoable_object* owner = action->get_owner()) {
      // Redo does not trim the undo stack: the next push does.
      if (std::unique_ptr<undo_action> inverse = owner->make_inverse_action(*action)) {
        // Appended directly, since push_action would refuse it during processing and would
        // otherwise empty the redo stack that is being worked through.
        append_to_undo_stack(std::move(inverse));
        log_step("undo_manager::redo()", *undo_stack_.back().action, estimated_size_);
      }
      owner->apply_redo(*action);
      // Only addresses are compared, because applying may already have destroyed the action.
      if (!redo_stack_.empty() && redo_stack_.back().get() == action) redo_stack_.pop_back();
    }
  }
  update_oglui();
}

void undo_manager::clear() {
  undo_stack_.clear();
  redo_stack_.clear();
  estimated_size_ = 0;
  update_oglui();
}

// Runs from the base constructor of undoable_object, where get_name is still pure virtual, so
// duplicates are found by address and not by name.
void undo_manager::register_object(undoable_object* object) {
  if (object == nullptr) return;
  if (std::find(objects_.begin(), objects_.end(), object) == objects_.end()) objects_.push_back(object);
}

void undo_manager::unregister_object(undoable_object* object) {
  const auto registered = std::find(objects_.begin(), objects_.end(), object);
  if (registered == objects_.end()) return;
  objects_.erase(registered);
  const auto owned = [object](const undo_action& action) { return action.get_owner() == object; };
  std::size_t dropped = 0;
  // Estimates are subtracted before erase_if destroys the entries that hold them. Redo actions
  // carry none, so they are simply erased.
  for (const recorded_action& entry : undo_stack_) {
    if (!owned(*entry.action)) continue;
    estimated_size_ -= entry.estimate;
    ++dropped;
  }
  std::erase_if(undo_stack_, [&owned](const recorded_action& entry) { return owned(*entry.action); });
  dropped += std::erase_if(redo_stack_, [&owned](const auto& action) { return owned(*action); });
  if (dropped > 0) update_oglui();
}

void undo_manager::take_place_of(undoable_object* successor, const undoable_object* predecessor) {
  const auto moved = std::find(objects_.begin(), objects_.end(), successor);
  if (moved == objects_.end() || successor == predecessor ||
      std::find(objects_.begin(), objects_.end(), predecessor) == objects_.end())
    return;
  // Erasing shifts the elements, so the predecessor is searched for again. For A, B, C with
  // successor C and predecessor A, the order becomes C, A, B.
  objects_.erase(moved);
  objects_.insert(std::find(objects_.begin(), objects_.end(), predecessor), successor);
}

void undo_manager::enable_every_object() {
  for (undoable_object* object : objects_) object->set_undo_enabled(true);
}

undoable_object* undo_manager::get_object(const std::string& name) const {
  for (undoable_object* object : objects_)
    if (object->get_name() == name) return object;
  return nullptr;
}

std::vector<std::string> undo_manager::get_object_names() const {
  std::vector<std::string> names;
  names.reserve(objects_.size());
  for (const undoable_object* object : objects_) names.push_back(object->get_name());
  return names;
}

undo_action* undo_manager::get_last_undo_action() const {
  return undo_stack_.empty() ? nullptr : undo_stack_.back().action.get();
}

undo_action* undo_manager::get_last_redo_action() const {
  return redo_stack_.empty() ? nullptr : redo_stack_.back().get();
}

}  // namespace oxel
