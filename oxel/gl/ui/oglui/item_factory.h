#pragma once

#include <string>

namespace oxel::oglui {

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

}  // namespace oxel::oglui
