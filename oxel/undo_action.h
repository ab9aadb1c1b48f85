#pragma once

#include <cstdint>
#include <string>

#include "oxel/xml_stream.h"

namespace oxel {

class undoable_object;

// One recorded edit: it holds no code, only the object that made it and two
// element trees that this object wrote and knows how to apply.
class undo_action {
 public:
  // Bytes counted for an action besides its texts and trees.
  static constexpr std::int64_t fixed_estimate = 224;

  // The label shown in the "Undo Stack" panel is the name.
  undo_action(undoable_object* owner, std::string name);
  undo_action(undoable_object* owner, std::string name, std::string label);

  undoable_object* get_owner() const { return owner_; }
  const std::string& get_name() const { return name_; }
  const std::string& get_label() const { return label_; }

  // Shared with the caller: the trees are not copied.
  xml_stream_ptr get_undo_data() const { return undo_data_; }
  xml_stream_ptr get_redo_data() const { return redo_data_; }
  void set_undo_data(xml_stream_ptr data) { undo_data_ = std::move(data); }
  void set_redo_data(xml_stream_ptr data) { redo_data_ = std::move(data); }

  // Estimated memory use in bytes: the texts, a fixed part and both trees.
  std::int64_t estimate_size() const;

 private:
  undoable_object* owner_;
  std::string name_;
  std::string label_;
  xml_stream_ptr undo_data_;
  xml_stream_ptr redo_data_;
};

}  // namespace oxel
