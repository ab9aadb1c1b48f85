/*
 * Builds actions and estimates their memory use, which undo_manager adds up to bound its undo
 * stack.
 */
#include "oxel/undo_action.h"

namespace oxel {

// label_ copies name_, not the moved-from parameter, so name_ must stay declared before label_.
undo_action::undo_action(undoable_object* owner, std::string name)
    : owner_(owner), name_(std::move(name)), label_(name_) {}

undo_action::undo_action(undoable_object* owner, std::string name, std::string label)
    : owner_(owner), name_(std::move(name)), label_(std::move(label)) {}

std::int64_t undo_action::estimate_size() const {
  std::int64_t size = static_cast<std::int64_t>(name_.size() + label_.size()) + fixed_estimate;
  if (undo_data_) size += undo_data_->estimate_size();
  if (redo_data_) size += redo_data_->estimate_size();
  return size;
}

}  // namespace oxel
