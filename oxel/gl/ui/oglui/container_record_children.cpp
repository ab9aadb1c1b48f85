// The children of a <container> record: each made from the tag that opens its
// own class record, read, and put into the container.
#include <istream>
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_record_internal.h"
#include "oxel/gl/ui/oglui/item_factory.h"
#include "oxel/gl/ui/oglui/list_row_record.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {
namespace {

// How deep the stream's reader is in nested child records: kept with the
// stream, so each read of a file counts on its own.
long& record_depth(std::istream& in) {
  static const int slot = std::ios_base::xalloc();
  return in.iword(slot);
}

bool is_opening_tag(const std::string& token) {
  return token.size() > 2 && token.front() == '<' && token[1] != '/' && token.back() == '>';
}

// The item for a class tag: a class of the toolkit, else what the
// interface's factory makes for it; null when neither knows the tag.
item* make_child(const item_class* known, const std::string& tag) {
  if (known) return known->make();
  item_factory* factory = singleton<oglui_interface>::get_instance()->get_item_factory();
  return factory ? factory->create(tag) : nullptr;
}

void skip_child(std::istream& in, const std::string& tag, const char* why) {
  log_warning.begin_message("oglui") << "container::read : a child record " << tag << ' ' << why
                                     << "; it is skipped." << log_end;
  std::string opening;
  in >> opening;
  skip_record_element(in, opening);
}

}  // namespace

void skip_record_element(std::istream& in, const std::string& open_tag) {
  const std::string close_tag = "</" + open_tag.substr(1);
  int depth = 0;
  int child_elements = 0;
  std::string token;
  for (std::istream::pos_type before = in.tellg(); in >> token; before = in.tellg()) {
    if (token == close_tag) {
      if (depth == 0) return;
      --depth;
    } else if (token == open_tag) {
      ++depth;
    } else if (token == "<ii>") {
      ++child_elements;
    } else if (token == "</ii>" && child_elements-- == 0) {
      log_warning.begin_message("oglui") << "container::read : the child record " << open_tag
                                         << " ends without " << close_tag << '.' << log_end;
      if (before != std::istream::pos_type(-1)) in.seekg(before);
      return;
    }
  }
}

void read_record_child(container& parent, std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string tag;
  if (!(in >> tag)) return;
  if (start == std::istream::pos_type(-1)) {
    // A stream that cannot go back cannot hand the child its opening tag.
    skip_record_element(in, tag);
    return;
  }
  in.seekg(start);
  if (!is_opening_tag(tag)) {
    log_warning.begin_message("oglui") << "container::read : an <ii> element holds no class record but \""
                                       << tag << "\"." << log_end;
    return;
  }
  if (record_depth(in) >= max_container_record_depth) {
    skip_child(in, tag, "is nested deeper than the toolkit reads");
    return;
  }
  if (parent.get_type() == type_list && tag == "<widget>") {
    // A list's rows are written as the widgets that hold their list items.
    ++record_depth(in);
    read_list_row_record(parent, in);
    --record_depth(in);
    return;
  }
  const item_class* known = find_item_class(tag);
  item* child = make_child(known, tag);
  if (!child) {
    skip_child(in, tag, "is of no class the toolkit knows");
    return;
  }
  // Not held across the read: other readers' slots may move the stream's word array.
  ++record_depth(in);
  child->read(in);
  --record_depth(in);
  if (in.tellg() == start) {
    // The class's reader did not take its own opening tag: its record cannot be read.
    delete child;
    skip_child(in, tag, "is not read by its class");
    return;
  }
  if (!known || !known->place) {
    parent.add_item(child);
    // A container that refuses the child (a list takes only rows) leaves it unowned.
    if (child->get_parent() != &parent) delete child;
  } else if (!known->place(parent, child)) {
    delete child;
  }
}

}  // namespace oxel::oglui::detail
