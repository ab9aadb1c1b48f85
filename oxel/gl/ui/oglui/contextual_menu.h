#pragma once

#include <string>

#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

// The pop-up menu an item opens on a right click. So far only what the
// pointer input needs: the item it was opened for and its opening event; the
// entries and their drawing come with the menu widgets.
class contextual_menu : public container {
 public:
  contextual_menu(std::string name, int id);

  int get_type() const override;
  // Remembers the item the menu is opened for; its entries' events name it.
  void set_caller(int id, const std::string& string_id);
  // Tells the application that the menu opened for its caller.
  virtual void post_menu_event();

  int get_caller_id() const { return caller_id_; }
  const std::string& get_caller_string_id() const { return caller_string_id_; }

 protected:
  int caller_id_ = invalid_id;
  std::string caller_string_id_;
};

}  // namespace oxel::oglui
