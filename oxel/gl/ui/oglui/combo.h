#pragma once

#include <memory>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::gl {
template <typename T>
class gl_vertex_array;
struct vertex_2f;
}  // namespace oxel::gl

namespace oxel::oglui {

class combo_list;
class popup_widget;

// One choice of a combo: the text shown and the value the application chose for it.
struct combo_item {
  combo_item(std::string name_p, int id_p) : name(std::move(name_p)), id(id_p) {}

  std::string name;
  int id;
};

// The drop-down choice box: the chosen entry's name with a down arrow. A left
// press opens the entries in a drop-down below the box, or above it when there
// is no room below; the wheel and the Up and Down keys step through the
// entries without opening it. Every change posts `selection_changed`. Its
// label is always the name of the chosen entry.
// Names: on_drop_down_event is `on_dropdown_event`.
class combo : public item {
 public:
  combo(const std::string& name, int id);
  // Copies entries, indices, sizes, styles and flags; the copy has no drop-down open.
  combo(const combo& other);
  combo& operator=(const combo&) = delete;
  // Closes the drop-down.
  ~combo() override;

  int get_type() const override;
  void write(std::ostream& out) const override;
  // Reads the record written by `write`; leaves the stream alone when none starts here.
  void read(std::istream& in) override;
  // A `selection_changed` event of the combo's id chooses the entry at index `a_data`.
  void apply_event(const event& e) override;
  // Style 74 takes the size of the box picture (74), style 3 only its height;
  // any other style keeps the size. The style is stored in every case.
  void set_style(int style) override;
  void init_geometry() override;
  void draw(const vector2i& origin, float alpha) override;
  void build_geometry() override;
  // Down and Up step through the entries while the combo has its own look.
  bool on_key(int key, int key_phase) override;
  // A left press opens or closes the drop-down; the wheel steps through the entries.
  bool on_mouse(mouse_state& mouse) override;
  // The open drop-down, null while closed.
  virtual combo_list* get_dropdown();
  // Posts `selection_changed` for the chosen entry (after a confirmation when asked).
  virtual void post_selection_changed();

  // Appends an entry; the first one becomes the choice (the label is not changed).
  void add_item(const combo_item& entry);
  // Removes every entry and the choice (the label is not changed).
  void clear();
  // Removes the entry; removing the chosen one leaves no choice and an empty
  // label, an earlier one moves the choice back by one. Out of range: nothing.
  void remove_item_at(int index);
  int get_item_count() const { return static_cast<int>(entries_.size()); }
  // Gives the entry a new name in place (the label too when it is the choice); out of range: nothing.
  void set_item_name(int index, const std::string& name);
  // The entry's id; nothing for an index out of range.
  void set_item_id(int index, int id);
  // The entry, or null out of range.
  const combo_item* get_item(int index) const;
  // The chosen index, or -1 when it is no valid entry.
  int get_selected_index() const;
  // The chosen entry's id, or -1; its name, or an empty text.
  int get_selected_id() const;
  std::string get_selected_name() const;
  // Chooses the index; the label becomes the entry's name, empty out of range.
  void set_selected_index(int index);
  // Chooses the first entry of the id (or name); false, with no choice, when none has it.
  bool set_selected_by_id(int id);
  bool select_by_name(const std::string& text);
  // Chooses the first entry with both the id and the name; false, with no choice, when none has them.
  bool select_by_id_and_name(int id, const std::string& text);
  // Moves the choice one entry forward or back, staying within the entries.
  void step_selection(bool forward);
  int get_highlighted_index() const { return highlighted_index_; }
  int get_previous_index() const { return previous_index_; }
  void set_dropdown_max_height(int height) { dropdown_max_height_ = height; }
  int get_dropdown_max_height() const { return dropdown_max_height_; }
  void set_arrow_style(int style) { arrow_style_ = style; }
  void set_undo_enabled(bool on) { undo_enabled_ = on; }
  bool is_undo_enabled() const { return undo_enabled_; }
  void set_wheel_enabled(bool on) { wheel_enabled_ = on; }
  // Placement of the name in the box and in the drop-down's rows: horizontal
  // 0 centre, 1 left, 2 right; vertical 0 centre, 1 top, 2 bottom.
  void set_label_alignment(int horizontal, int vertical) { label_alignment_ = {horizontal, vertical}; }
  // Receives the events of the drop-down and of its holder.
  void on_dropdown_event(const event& e);

 protected:
  // Builds the drop-down with every entry and opens it below or above the box.
  void open_dropdown();
  // Deletes the drop-down's holder with the drop-down in it.
  void close_dropdown();

  std::vector<combo_item> entries_;
  int selected_index_ = -1;
  int highlighted_index_ = -1;
  int previous_index_ = -1;
  int dropdown_max_height_ = 320;
  int arrow_style_ = 74;
  std::unique_ptr<popup_widget> popup_;
  // Owned by `popup_`.
  combo_list* dropdown_ = nullptr;
  bool undo_enabled_ = false;
  std::pair<int, int> label_alignment_{1, 0};
  std::shared_ptr<gl::gl_vertex_array<gl::vertex_2f>> vertices_;
};

}  // namespace oxel::oglui
