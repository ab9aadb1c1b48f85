// Undo and redo of toolkit events: the undo and redo events travel as element trees of their text form.
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"

namespace oxel::oglui {
namespace {

constexpr const char* action_name = "oglui_action";

bool has_text_with_brackets(const event& e) {
  for (const std::string* text : {&e.event_name, &e.string_id, &e.caller_string_id, &e.s_value, &e.s_data})
    if (text->find('<') != std::string::npos) return true;
  return (e.undo_event && has_text_with_brackets(*e.undo_event)) ||
         (e.redo_event && has_text_with_brackets(*e.redo_event));
}

// The event's text form as an element tree. The line reader would take a text
// value that looks like a tag ("<intro>") for an element and undo would bring
// back another text, so an event with '<' in a text keeps its text form whole
// as the value of one element; both shapes write back the same text.
xml_stream_ptr to_tree(const event& e) {
  std::ostringstream text;
  event::write(text, e);
  if (!has_text_with_brackets(e)) return xml_stream::make_shared(text.str(), true);
  const std::string written = text.str();
  const std::string open = "<oglui_event>\n";
  const std::string close = "</oglui_event>\n";
  return xml_stream::make_shared_element(
      "oglui_event", written.substr(open.size(), written.size() - open.size() - close.size() - 1));
}

}  // namespace

void oglui_interface::record_undo_action(const event& e) {
  if (e.cue_trigger || !e.undo_event || !e.redo_event || !is_undo_enabled()) return;
  undo_manager* manager = singleton<undo_manager>::get_instance();
  // A replayed step (and whatever it sets off) is no new user step.
  if (!manager->is_enable_ || manager->is_processing()) return;
  auto action = std::make_unique<undo_action>(this, action_name, e.event_name);
  action->set_undo_data(to_tree(*e.undo_event));
  action->set_redo_data(to_tree(*e.redo_event));
  manager->push_action(std::move(action));
}

std::unique_ptr<undo_action> oglui_interface::make_inverse_action(const undo_action& action) {
  auto inverse = std::make_unique<undo_action>(this, action_name, action.get_label());
  inverse->set_undo_data(action.get_redo_data());
  inverse->set_redo_data(action.get_undo_data());
  return inverse;
}

void oglui_interface::apply_action(const undo_action& action) {
  const xml_stream_ptr data = action.get_undo_data();
  if (!OXEL_ASSERT(data != nullptr, "oglui_interface::apply_action : the action has no undo data")) return;
  std::istringstream text(data->to_string());
  event e;
  event::read(text, e);
  if (item* target = get_item(e.id, 0))
    if (container* window = target->get_root_container()) set_foreground_container(window);
  apply_event(e);
  dispatch_event(std::move(e));
}

}  // namespace oxel::oglui
