#pragma once

#include <memory>
#include <string>

#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::test {

inline undo_manager* undo() { return singleton<undo_manager>::get_instance(); }

// An object edited the usual way: an edit records the text it replaces as the
// action's undo data, and the inverse of an action is the current text saved.
class text_document : public undoable_object {
 public:
  explicit text_document(std::string name) : name_(std::move(name)) {}

  std::string get_name() const override { return name_; }

  void edit(const std::string& text) {
    auto action = std::make_unique<undo_action>(this, "edit_action", "edit " + text);
    action->set_undo_data(xml_stream::make_shared_element("text", text_));
    text_ = text;
    undo()->push_action(std::move(action));
  }

  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override {
    auto inverse = std::make_unique<undo_action>(this, action.get_name(), action.get_label());
    inverse->set_undo_data(xml_stream::make_shared_element("text", text_));
    return inverse;
  }

  void apply_action(const undo_action& action) override {
    ++applied;
    text_ = action.get_undo_data()->get_value_text();
  }

  void apply_redo(const undo_action& action) override {
    ++redone;
    apply_action(action);
  }

  const std::string& text() const { return text_; }
  int applied = 0;
  int redone = 0;

 private:
  std::string name_;
  std::string text_;
};

// Objects as a load leaves them before the open project goes: the scene
// editor about to go between two others, and the next project's editor
// registered last.
struct replaced_scene_editor {
  text_document global{"Global"};
  std::unique_ptr<text_document> scene = std::make_unique<text_document>("3D_Scene");
  text_document timeline{"Timeline"};
  text_document next_scene{"3D_Scene"};
};

}  // namespace oxel::test
