#pragma once

#include <string>

namespace oxel::oglui {

class container;
class item;

// Makes items for tags a container record does not know. The built-in
// factory makes none, and nothing installs another, so such tags are skipped.
class item_factory {
 public:
  virtual ~item_factory() = default;
  virtual item* create(std::string tag) {
    (void)tag;
    return nullptr;
  }
};

// How a container record makes a child whose class record opens with `tag`.
struct item_class {
  // The opening tag of the class record, "<button>".
  const char* tag;
  // A fresh anonymous item of the class, ready to read its record.
  item* (*make)();
  // Puts the child that read its record into the container; false when the
  // container takes no such child (the reader then deletes it). Null: `add_item`.
  bool (*place)(container& parent, item* child) = nullptr;
};

// The class whose record opens with the tag, or null when the toolkit knows none.
const item_class* find_item_class(const std::string& tag);

}  // namespace oxel::oglui
