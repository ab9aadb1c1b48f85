#pragma once

#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// One choice of a combo: the text shown and the value the application chose for it.
struct combo_item {
  combo_item(std::string name_p, int id_p) : name(std::move(name_p)), id(id_p) {}

  std::string name;
  int id;
};

// The drop-down choice box. Only the entries and the choice live here so far;
// its label is always the name of the chosen entry.
class combo : public item {
 public:
  combo(const std::string& name, int id);

  int get_type() const override;
  // A `selection_changed` event of the combo's id chooses the entry at index `a_data`.
  void apply_event(const event& e) override;

  // Appends an entry; the first one becomes the choice (the label is not changed).
  void add_item(const combo_item& entry);
  // Removes every entry and the choice (the label is not changed).
  void clear();
  int get_item_count() const { return static_cast<int>(entries_.size()); }
  // The entry, or null out of range.
  const combo_item* get_item(int index) const;
  // The chosen index, or -1 when it is no valid entry.
  int get_selected_index() const;
  // Chooses the index; the label becomes the entry's name, empty out of range.
  void set_selected_index(int index);

 protected:
  std::vector<combo_item> entries_;
  int selected_index_ = -1;
  int highlighted_index_ = -1;
};

}  // namespace oxel::oglui
