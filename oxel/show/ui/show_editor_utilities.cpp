// The clip editor's Reset buttons and the effect-graph window's layout.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {

// An unknown id is ignored. Otherwise both the keyframe and its entry are marked as changed along
// with the new value.
void layer_container::set_default_value(std::int64_t parameter_id, double value) {
  parameter_entry* entry = find_parameter_state(parameter_id);
  if (entry == nullptr) return;
  entry->default_keyframe.d_value = value;
  entry->default_keyframe.changed = true;
  entry->changed = true;
}

namespace {

// Offsets from ui_id_base of the four reset buttons, compared in reset_parameter_group.
constexpr int reset_transitions = 234;
constexpr int reset_rotation = 235;
constexpr int reset_cropping = 236;
constexpr int reset_color = 237;

// A parameter id and the value a reset writes into its default keyframe.
struct parameter_default {
  std::int64_t id;
  double value;
};

// The tables are built once and returned by reference. Any other item, reset_transitions included,
// gets the empty table, so a loop over it does nothing.
const std::vector<parameter_default>& group_of(int item) {
  static const std::vector<parameter_default> none;
  static const std::vector<parameter_default> rotation = {{142, 0.0}, {143, 0.0}, {123, 0.0}};
  static const std::vector<parameter_default> cropping = {{134, 0.0}, {135, 1.0}, {136, 0.0}, {137, 1.0},
                                                          {138, 0.0}, {139, 0.0}, {140, 0.0}, {141, 1.0}};
  static const std::vector<parameter_default> color = {{131, 1.0}, {132, 1.0}, {133, 1.0}, {129, 0.0},
                                                       {130, 1.0}, {126, 0.0}, {127, 1.0}, {128, 1.0}};
  switch (item) {
    case reset_rotation:
      return rotation;
    case reset_cropping:
      return cropping;
    case reset_color:
      return color;
    default:
      return none;
  }
}

// The sequence a selection item text names ("</sid> S ..."), or null.
sequence* sequence_of_selection_item(const sequence_interface& sequences, const std::string& text) {
  // Reads word by word up to the first marker: "</sid> 7 x" looks up sequence 7. If no number
  // follows that marker the result is null, and later markers are not tried.
  std::istringstream in(text);
  std::string token;
  while (in >> token)
    if (token == "</sid>") {
      int id = -1;
      if (in >> id) return sequences.find_sequence(id);
      return nullptr;
    }
  return nullptr;
}

}  // namespace

// The event says everything needed: its string_id names the sequence, its id the group to reset,
// and its event_name labels the undo step. The reset reaches the selected clips of that sequence.
void layer_interface::reset_parameter_group(const oglui::event& e) {
  show_data* data = get_show_data();
  if (data == nullptr) return;
  sequence* target = sequence_of_selection_item(data->sequence_iface, e.string_id);
  if (target == nullptr) return;
  const std::vector<std::shared_ptr<layer_container>> clips = target->get_selected_containers();
  std::vector<int> ids;
  for (const auto& clip : clips) ids.push_back(clip->id);
  // Made before the loop below changes any clip, with the ids of all clips about to be reset. A
  // null action is skipped and the reset goes ahead.
  if (auto action = push_modify_containers_action(target->id, multiple_selection_item_id, ids, e.event_name, false))
    singleton<undo_manager>::get_instance()->push_action(std::move(action));
  const int item = e.id - ui_id_base;
  for (const auto& clip : clips) {
    // Transitions are plain fields of the clip's state rather than parameters with keyframes, so
    // they are cleared directly and the table is not consulted.
    if (item == reset_transitions) {
      clip->state.pt = 0.0;
      clip->state.cd = 0.0;
      clip->state.ad = 0.0;
      clip->state.fi = 0.0;
      clip->state.fo = 0.0;
      continue;
    }
    // A parameter is reset only if the clip has a default keyframe for it and its keyframes are
    // not enabled; animated parameters keep their values.
    for (const parameter_default& p : group_of(item))
      if (clip->has_default_keyframe(p.id) && !clip->is_keyframes_enabled(p.id)) clip->set_default_value(p.id, p.value);
  }
}

// Half the height is cut to a whole number before 71 is taken off. A 1200 by 801 window with
// border 4 gives a row height of 400 - 71 = 329, a picture width of 1200 - 8 - 721 = 471 and a
// graph view width of 1200 - 8 - 246 = 946.
fx_graph_window_sizes get_fx_graph_window_sizes(int width, int height, int border) {
  const int row_height = static_cast<int>(height * 0.5) - 71;
  return {{width - 2 * border - 721, row_height}, {width - 2 * border - 246, row_height}};
}

namespace {

constexpr int fx_window_offset = 50;
constexpr int fx_picture_offset = 127;
constexpr int fx_view_area_offset = 1000;
constexpr int fx_graph_view_offset = 1054;
// The toolkit's window border.
constexpr int window_border = 4;
// "Resize Event".
constexpr int resize_event = 9;

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace

// Reacts only to local resize events. All widgets are found by offsets from the effect tree's id
// base, not from an id base of this class.
void show_interface::layout_fx_graph_window(const oglui::event& e) {
  if (e.event_type != resize_event || e.remote_event) return;
  oglui::oglui_interface* ui = toolkit();
  const int base = get_fx_tree_interface().ui_id_base;
  oglui::item* window = ui != nullptr ? ui->get_item(base + fx_window_offset, oglui::type_widget) : nullptr;
  if (window == nullptr) return;
  oglui::item* picture = ui->get_item(base + fx_picture_offset, oglui::type_widget_gl);
  oglui::item* graph_view = ui->get_item(base + fx_graph_view_offset, oglui::type_widget);
  // Both widgets must exist before either is resized; the window size is recorded below in any
  // case.
  if (picture != nullptr && graph_view != nullptr) {
    const fx_graph_window_sizes sizes =
        get_fx_graph_window_sizes(window->get_width(), window->get_height(), window_border);
    picture->set_size(sizes.picture.first, sizes.picture.second);
    get_time_line().update_widget_sizes();
    graph_view->set_size(sizes.graph_view.first, sizes.graph_view.second);
    // Runs last because it sets the picture's width again, this time from the view area, while
    // keeping the height set above.
    layout_fx_graph_view();
  }
  get_fx_tree_interface().last_window_size = {window->get_width(), window->get_height()};
}

// Needs no event, so it can also be called by itself to refit the picture.
void show_interface::layout_fx_graph_view() {
  oglui::oglui_interface* ui = toolkit();
  const int base = get_fx_tree_interface().ui_id_base;
  oglui::item* window = ui != nullptr ? ui->get_item(base + fx_window_offset, oglui::type_widget) : nullptr;
  if (window == nullptr) return;
  oglui::item* picture = ui->get_item(base + fx_picture_offset, oglui::type_widget_gl);
  oglui::item* area = ui->get_item(base + fx_view_area_offset, oglui::type_widget);
  // Only the width changes: a view area 1200 wide gives a picture 479 wide with its height as
  // before.
  if (picture != nullptr && area != nullptr) picture->set_size(area->get_width() - 721, picture->get_height());
  get_fx_tree_interface().last_window_size = {window->get_width(), window->get_height()};
}

}  // namespace oxel::show
