#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/graph/auto_parameter_visitor.h"
#include "oxel/xml_utils.h"

namespace oxel {

// One setting that a node-graph module, a mappable object or a colour
// correction exposes to the editors: a name, the first of the ids it covers
// and the flags the editors honour. Each kind adds its value.
class auto_parameter {
 public:
  // What the editors must do after an owner changed the parameter.
  enum refresh : int { refresh_none = 0, refresh_value = 1, refresh_rebuild = 2 };

  // Id -1, empty name, visible, enabled, not expandable, with automatic undo.
  auto_parameter() = default;
  auto_parameter(std::string name, int id, bool expandable)
      : id(id), s_value(std::move(name)), is_expandable(expandable) {}
  virtual ~auto_parameter() = default;

  // Calls the visitor's visit of the parameter's kind.
  virtual void accept(auto_parameter_visitor& visitor) = 0;
  // The kind's type name ("auto_parameter_float", ...), by which owners,
  // editors and the factory tell the kinds apart.
  virtual std::string type() const = 0;
  // The number of consecutive ids from `id` that the parameter covers.
  virtual int get_component_count() const = 0;
  // The value as the editors and the mapping tags show it.
  virtual std::string get_value_text() const = 0;
  // The tagged text. The base's is the "<auto_parameter>" element (id, type,
  // name and flags); each kind wraps it in "<base>" inside its own element.
  // A text that does not start with the element's opening tag is left
  // unread (the stream put back) and the parameter unchanged; values read
  // are taken as they are, never clamped.
  virtual void read(std::istream& in);
  virtual void write(std::ostream& out) const;

  virtual bool needs_refresh() const { return refresh_state == refresh_value; }
  virtual bool needs_rebuild() const { return refresh_state == refresh_rebuild; }
  int get_id() const { return id; }

  int id = -1;
  // The parameter's name, shown as its label.
  std::string s_value;
  bool is_visible = true;
  bool is_enabled = true;
  bool is_expandable = false;
  // Whether the editors record undo actions for the parameter's controls.
  bool auto_undo_redo = true;
  int refresh_state = refresh_none;

 protected:
  auto_parameter(const auto_parameter&) = default;
  auto_parameter& operator=(const auto_parameter&) = default;
};

// The scope a parameter's saved record is read in: a closing-tag fault in it
// is one WARNING naming the parameter, within the record being read around
// it (a module's), on channel "graph".
xml_utils::record_scope parameter_record(const auto_parameter& p);

}  // namespace oxel
