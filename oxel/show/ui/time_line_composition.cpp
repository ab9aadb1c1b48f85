// The composition part of the clip panel: for the single selected
// Composition clip, one row of controls, one name and one timeline row per
// layer of the sequence it plays.
#include <algorithm>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/time_line.h"

namespace oxel::show {

namespace {

// The event handlers recognise the row controls by these same offsets, so the numbers must agree
// with the ones they switch on.
constexpr int lock_layer_offset = 1260;
constexpr int hide_layer_offset = 1261;
constexpr int layer_alpha_offset = 1262;

// The linked sequence of the current sequence's single selected Composition
// clip, and that clip; null when either is missing.
const sequence* linked_sequence(const show_data* data, std::shared_ptr<layer_container>* clip_out = nullptr) {
  if (data == nullptr) return nullptr;
  const sequence* current = data->sequence_iface.get_current_sequence();
  if (current == nullptr) return nullptr;
  auto clip = current->get_single_selected_container();
  if (!clip || clip->state.mm != clip_kind_composition) return nullptr;
  // The clip is handed out before the link is looked up. A caller can thus tell "no Composition
  // clip selected" (clip stays null) from "clip selected, but its sequence is missing" (clip set,
  // result null).
  if (clip_out != nullptr) *clip_out = clip;
  return data->sequence_iface.find_sequence(clip->state.comst.id);
}

// The controls, the names and the timeline rows are all built from this list, which keeps the
// three columns in the same order and of the same length. A filter added in just one of them would
// shift its rows against the others.
std::vector<layer*> ordinary_layers(const sequence& seq) {
  std::vector<layer*> rows;
  for (layer* row : seq.get_displayed_layers())
    if (!row->holds_single_kind14_container()) rows.push_back(row);
  return rows;
}

oglui::container* new_box(const std::string& name) {
  return new oglui::container(name, oglui::invalid_id, true, false, false, oglui::vector2i(0, 0));
}

}  // namespace

// Empties the container and builds it anew from the linked sequence. Without a Composition clip it
// stays empty and its visibility is left alone; with a clip whose sequence is missing it is made
// visible but gets no rows.
void time_line::update_composition_layer_rows() {
  if (composition_layer_rows == nullptr) return;
  composition_layer_rows->delete_all_items(false);
  show_data* data = get_show_data();
  std::shared_ptr<layer_container> clip;
  const sequence* linked = linked_sequence(data, &clip);
  if (!clip) return;
  composition_layer_rows->set_visible(true);
  if (linked == nullptr) return;
  // data cannot be null here: linked_sequence leaves the clip empty for null data, and that case
  // has returned above.
  const int height = data->si_layer_height;
  // Toggles are 16 high where the row allows it and otherwise leave 4 units of room: a row of 24
  // gives 16, a row of 18 gives 14.
  const int toggle_size = height >= 20 ? 16 : height - 4;
  for (layer* row : ordinary_layers(*linked)) {
    oglui::container* line = new_box("row");
    line->set_layout_mode(1);
    // The handlers read this text back as two integers, sequence id first and layer id second, as
    // in "12 7". The controls inside the row carry the same text, because an event arrives with
    // the string id of the control that was used.
    line->set_string_id(std::to_string(linked->id) + " " + std::to_string(row->id));
    line->set_size(clip_panel_width, height);
    // Bit 1 of the options shows the two toggles and bit 2 the alpha slider; with neither, the row
    // is an empty line that still takes its height.
    if ((layer_row_options & 1) != 0) {
      oglui::container* toggles = new_box("toggles");
      toggles->set_layout_mode(1);
      auto* lock = new oglui::toggle("Lock Layer", ui_id_base + lock_layer_offset, row->lock);
      lock->set_style(39);
      // The toggle means "hidden", so it takes the inverse of visible; the handler inverts it
      // again when it stores the value.
      auto* hide = new oglui::toggle("Hide Layer", ui_id_base + hide_layer_offset, !row->visible);
      hide->set_style(40);
      hide->set_colors(oglui::color4(1.0, 1.0, 1.0, 1.0), oglui::color4(1.0, 1.0, 1.0, 1.0));
      for (oglui::toggle* t : {lock, hide}) {
        t->set_size(16, toggle_size);
        // Centres the toggle in the row: height 24 with a toggle of 16 gives a top of 4.
        t->set_position(t->get_position().x(), (height - toggle_size) / 2);
        t->set_string_id(line->get_string_id());
        toggles->add_item(t);
      }
      line->add_item(toggles);
    }
    if ((layer_row_options & 2) != 0) {
      oglui::container* alpha_box = new_box("alpha");
      auto* alpha = new oglui::slider("A", ui_id_base + layer_alpha_offset, row->alpha, 0.0, 1.0);
      alpha->set_style(15);
      alpha->set_size(80, height - 2);
      alpha->set_string_id(line->get_string_id());
      // Below a row height of 16 the toggle size falls under 12, and the slider then gives up its
      // label and number.
      if (toggle_size < 12) {
        alpha->set_label("");
        alpha->set_show_value(false);
      }
      alpha_box->add_item(alpha);
      line->add_item(alpha_box);
    }
    composition_layer_rows->add_item(line);
  }
}

void time_line::update_composition_layer_list() {
  if (composition_layer_list == nullptr) return;
  composition_layer_list->clear();
  show_data* data = get_show_data();
  const sequence* linked = linked_sequence(data);
  if (linked == nullptr) return;
  const sub_sequence* own = linked->find_sub_sequence_by_screen(-1);
  const int own_id = own != nullptr ? own->id : -1;
  const sub_sequence* current_part = linked->get_current_sub_sequence();
  const int current_layer = current_part != nullptr ? current_part->current_layer_id : -1;
  int index = 0;
  int selected = -1;
  for (layer* row : ordinary_layers(*linked)) {
    auto* entry = new oglui::list_item(row->name, row->id);
    // The first number here is the id of the sub-sequence, not that of the sequence as in the
    // control rows. It is -1 when the linked sequence has no sub-sequence for screen -1.
    entry->set_string_id(std::to_string(own_id) + " " + std::to_string(row->id));
    entry->set_style(23);
    entry->set_size(composition_layer_list_width, data->si_layer_height);
    composition_layer_list->add_item(entry);
    // The position counts listed rows, not the layers of the sequence, since select_item works on
    // the list just filled. If the current layer is not among them, selected stays -1 and nothing
    // is selected.
    if (row->id == current_layer) selected = index;
    ++index;
  }
  if (selected >= 0) composition_layer_list->select_item(selected);
}

void time_line::update_composition_timeline() {
  if (composition_timeline == nullptr) return;
  show_data* data = get_show_data();
  const double range = composition_time_pos_max - composition_time_pos_min;
  // The range is the visible share of the sequence, so a smaller range makes the widget wider: 600
  // visible units at a range of 0.5 give 1200. An empty or reversed range cannot be divided by and
  // keeps the previous width.
  if (range > 0.0) {
    const int width = static_cast<int>((clip_panel_width - 2 * clip_panel_margin - composition_layer_list_width - 16) / range);
    composition_timeline->set_size(std::max(width, 1), composition_timeline->get_height());
  }
  // Old rows go before the link is examined, so that deselecting the clip or losing its sequence
  // leaves an empty timeline.
  composition_timeline->clear_rows();
  const sequence* linked = linked_sequence(data);
  if (linked == nullptr) return;
  const std::int64_t duration = linked->duration.to_frames();
  for (layer* row : ordinary_layers(*linked)) {
    auto* line = new oglui::layer_widget(row->name, oglui::invalid_id);
    line->set_string_id(std::to_string(row->id));
    line->layer_id = row->id;
    line->set_size(composition_timeline->get_width(), data->si_layer_height);
    composition_timeline->add_item(line);
    // Goes by index because get_clip_span identifies the clip by its position in the row.
    for (std::size_t i = 0; i < row->containers.size(); ++i) {
      const layer_container& clip = *row->containers[i];
      auto* block = new oglui::layer_clip_item(clip.get_name(), oglui::invalid_id, clip.selected);
      block->set_label(clip.get_name());
      block->set_string_id(std::to_string(clip.id));
      // Clips on a locked layer appear disabled, which is why the lock handler rebuilds this
      // timeline.
      block->set_enabled(!row->lock);
      // The last clip may reach to the linked sequence's end.
      const clip_span span = row->get_clip_span(i, linked->duration);
      place_clip_block(*block, span);
      const clip_color& colour = clip.state.cc_v2;
      // The first colour is the clip's own, scaled and made opaque: a component of 0.5 becomes 0.2
      // on an ordinary clip, and 0.75 on a master clip. The second is the clip's colour unchanged,
      // with its own alpha.
      const double factor = clip.state.mm == clip_kind_master ? 1.5 : 0.4;
      block->set_colors(oglui::color4(colour.r * factor, colour.g * factor, colour.b * factor, 1.0),
                        oglui::color4(colour.r, colour.g, colour.b, colour.a));
      if (clip.state.mm == clip_kind_master) block->set_style(oglui::layer_clip_item::master_style);
      block->set_tooltip(clip_block_tooltip(clip, span));
      line->add_item(block);
    }
    line->set_duration(duration);
  }
  composition_timeline->show_duration = duration;
}

}  // namespace oxel::show
