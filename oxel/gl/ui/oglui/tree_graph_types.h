#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/item_texture.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {

class contextual_menu;

// A connection point of a graph box: inputs on its top edge, outputs on its bottom edge.
struct tree_graph_slot {
  explicit tree_graph_slot(int id = -1) : id_(id) {}

  const std::string& get_type_name() const { return type_name_; }
  const std::string& get_name() const { return name_; }

  // 0 input, 1 output; given by the box.
  int kind_ = 0;
  int box_id_ = -1;
  int id_;
  // Slots link when their types are equal or one of them is "Any"; also the link colour's key.
  std::string type_name_ = "Invalid Slot";
  std::string name_;
  // Hidden slots take no place and cannot be hit.
  bool visible_ = true;
  bool connected_ = false;
  bool multiple_links_ = false;
  bool highlighted_ = false;
};

// A box of the graph canvas, in canvas coordinates.
struct tree_graph_box {
  tree_graph_box();

  // Store the slots as the box's inputs or outputs and size the box to them.
  void set_inputs(std::vector<tree_graph_slot> slots);
  void set_outputs(std::vector<tree_graph_slot> slots);
  // Width for the title and the visible slots, at least 88; height 28.
  void update_size();
  // Canvas point of a visible slot; (-1, -1) when there is none with the id.
  vector2i input_position(int slot_id) const;
  vector2i output_position(int slot_id) const;
  tree_graph_slot* find_slot(int slot_id);
  // The visible slot whose centre is within 7.5 pixels of a point relative to the box.
  tree_graph_slot* slot_at(const vector2i& point);
  void clear_connected();
  std::shared_ptr<contextual_menu> get_box_menu() const { return contextual_menu_; }
  std::string get_tooltip() const { return tooltip_; }
  std::string get_title() const { return title_; }
  vector2i get_position() const { return position_; }

  std::vector<tree_graph_slot> inputs_;
  std::vector<tree_graph_slot> outputs_;
  std::string title_ = "Invalid Box";
  item_texture title_cache_;
  int id_ = -1;
  vector2i position_{0, 0};
  vector2i press_position_{0, 0};
  vector2i size_{80, 28};
  // A hidden box is drawn as a ghost.
  bool visible_ = true;
  bool error_ = false;
  bool selected_ = false;
  bool highlighted_ = false;
  std::shared_ptr<contextual_menu> contextual_menu_;
  std::string tooltip_;
};

// A connection from an output slot to an input slot.
struct tree_graph_link {
  int id_ = -1;
  int source_box_id_ = -1;
  int source_slot_id_ = -1;
  int target_box_id_ = -1;
  int target_slot_id_ = -1;
  bool valid_ = true;
  bool selected_ = false;
  bool splice_candidate_ = false;
};

}  // namespace oxel::oglui
