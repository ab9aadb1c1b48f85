// The show's answers to the toolkit's value queries: mappings and cues read
// the value of a show item from the model, whether or not the item is on
// screen. Answers ignore animation: they give the stored (default) value.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/graph/graph_module.h"
#include "oxel/show/graph_module_parameters.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"

namespace oxel::show {

namespace {

// Fills in the value an event asks for, taken from the stored clip, screen, layer or clock data.
// show_interface::get_oglui_value tries one group of item ids after another until a handler
// returns true, which means the id belongs to that group, not that a value was found. Clip
// handlers decode the event's string id into a selection and read its first clip. When the string
// id leads nowhere, the event's value fields stay as the caller set them, yet the query still
// counts as answered.
bool in_range(int n, int first, int last) { return n >= first && n <= last; }

// A parameter without a default keyframe reads as 0.0, so callers need no check of their own.
double stored_value(const layer_container& clip, std::int64_t parameter_id) {
  return clip.has_default_keyframe(parameter_id) ? clip.get_default_value(parameter_id) : 0.0;
}

// Parameters x and x + 1 as shown, (stored + offset) x scale, into a and b data.
void shown_point(oglui::event& e, layer_container& clip, std::int64_t x_parameter) {
  // x and y are neighbouring parameter ids, each with its own display offset and scale. With a
  // stored x of 0.25, an offset of 0.5 and a scale of 1920, a_data becomes (0.25 + 0.5) * 1920 =
  // 1440. If either entry is missing, both fields are left alone, so a half-filled point is never
  // given.
  const parameter_entry* x = clip.find_parameter_state(x_parameter);
  const parameter_entry* y = clip.find_parameter_state(x_parameter + 1);
  if (!OXEL_ASSERT(x != nullptr && y != nullptr, "kfi != 0")) return;
  e.a_data = (stored_value(clip, x_parameter) + x->display_offset) * x->display_scale;
  e.b_data = (stored_value(clip, x_parameter + 1) + y->display_offset) * y->display_scale;
}

}  // namespace

void layer_interface::get_parameter_value(oglui::event& e, const layer_container& clip, std::int64_t parameter_id) {
  e.d_value = stored_value(clip, parameter_id);
}

void layer_interface::get_parameter_index_value(oglui::event& e, const layer_container& clip,
                                                std::int64_t parameter_id) {
  // The cast cuts the fraction off toward zero: a stored 2.9 answers 2.
  e.i_value = static_cast<int>(stored_value(clip, parameter_id));
}

// Parameters 0 and 1 form the position; the size below uses 2 and 3.
void layer_interface::get_position_value(oglui::event& e, layer_container& clip) { shown_point(e, clip, 0); }

void layer_interface::get_size_value(oglui::event& e, layer_container& clip) { shown_point(e, clip, 2); }

void layer_interface::get_container_time_value(oglui::event& e, const timing::time& t) {
  // Times are answered as a frame count, not in milliseconds.
  e.d_value = static_cast<double>(t.to_frames());
}

void layer_interface::get_container_field_value(oglui::event& e, double field) { e.d_value = field; }

bool layer_interface::get_shared_property_value(oglui::event& e) {
  // Ids are compared relative to ui_id_base, so the numbers here and in the switch are offsets.
  // The ranges have gaps on purpose of the match: 50643012 and 50643018, for example, are not
  // claimed and pass on to the next handler.
  const int n = e.id - ui_id_base;
  const bool parameter_slider = in_range(n, 50643004, 50643008) || in_range(n, 50643009, 50643011) ||
                                in_range(n, 50643013, 50643017) || in_range(n, 50643019, 50643025) ||
                                n == 50643045 || n == 50643046;
  static const int known[] = {46, 152, 153, 225, 30170, 107, 140, 142, 143, 145, 148, 150, 245, 246, 247};
  bool listed = parameter_slider || in_range(n, 50643048, 50643050);
  for (const int k : known) listed = listed || k == n;
  // False is returned only for an id outside the lists; from here on the query is claimed, even if
  // no clip is found.
  if (!listed) return false;
  const selection_item item = decode_selection_item(e.string_id);
  if (item.containers.empty()) return true;
  // With several clips selected, the first one alone gives the value.
  layer_container& clip = *item.containers.front();
  const container_state& s = clip.state;
  // As the Clip Editor shows it: a clip that runs on, as far as it runs.
  const timing::time length = item.seq != nullptr ? item.seq->get_clip_span(clip).length() : clip.duration;
  switch (n) {
    case 46: get_container_field_value(e, s.cd); break;
    case 152: get_container_field_value(e, s.fi); break;
    case 153: get_container_field_value(e, s.fo); break;
    case 225: get_container_field_value(e, s.pt); break;
    case 30170: get_container_field_value(e, s.ad); break;
    case 107: get_parameter_index_value(e, clip, 4); break;
    case 140: get_parameter_value(e, clip, 5); break;
    case 142: get_container_time_value(e, clip.start); break;
    case 143: get_container_time_value(e, length); break;
    // The end is derived from the same length that item 143 reports, so start, length and end
    // agree: start 100 and length 50 give 150.
    case 145: get_container_time_value(e, clip.start + length); break;
    case 148: get_position_value(e, clip); break;
    case 150: get_size_value(e, clip); break;
    case 245: get_container_field_value(e, s.cats.ab); break;
    case 246: get_container_field_value(e, s.cats.ac); break;
    case 247: get_container_field_value(e, s.cats.ag); break;
    case 50643048: get_container_field_value(e, s.cc_v2.r); break;
    case 50643049: get_container_field_value(e, s.cc_v2.g); break;
    case 50643050: get_container_field_value(e, s.cc_v2.b); break;
    // Each id in the known array and each of the last three has its own case, so only the
    // parameter slider ids arrive here. An item that maps to several parameters answers with the
    // first; one that maps to none leaves the event unchanged.
    default: {
      const std::vector<std::int64_t> ids = get_item_parameter_ids(n);
      if (!ids.empty()) get_parameter_value(e, clip, ids.front());
      break;
    }
  }
  return true;
}

bool layer_interface::get_page_value(oglui::event& e) {
  // The order is free here, as the three handlers claim different ids; evaluation stops at the
  // first that claims the event.
  return get_media_page_value(e) || get_composer_resolution_value(e) || get_screen_resolution_value(e);
}

bool layer_interface::get_media_page_value(oglui::event& e) {
  const int n = e.id - ui_id_base;
  static const int known[] = {157, 192, 207, 208, 181, 185};
  // This list and the switch below must be kept in step. An id added here without a case would
  // fall to the default and answer with state.oe, which is meant for 185.
  if (std::find(std::begin(known), std::end(known), n) == std::end(known)) return false;
  const selection_item item = decode_selection_item(e.string_id);
  if (item.containers.empty()) return true;
  layer_container& clip = *item.containers.front();
  switch (n) {
    case 157: get_parameter_value(e, clip, 14); break;
    case 192: get_parameter_value(e, clip, 15); break;
    case 207: get_parameter_value(e, clip, 16); break;
    case 208: get_parameter_value(e, clip, 17); break;
    case 181: get_container_time_value(e, clip.state.os); break;
    default: get_container_time_value(e, clip.state.oe); break;
  }
  return true;
}

bool layer_interface::get_composer_resolution_value(oglui::event& e) {
  const int n = e.id - ui_id_base;
  // Two ids share the handler: 50643054 answers the width and 50643055 the height.
  if (n != 50643054 && n != 50643055) return false;
  const selection_item item = decode_selection_item(e.string_id);
  if (item.containers.empty()) return true;
  const layer_container& clip = *item.containers.front();
  get_container_field_value(e, n == 50643054 ? clip.composer_.width : clip.composer_.height);
  return true;
}

bool layer_interface::get_screen_resolution_value(oglui::event& e) {
  const int n = e.id - ui_id_base;
  if (n != 1109 && n != 1110) return false;
  const selection_item item = decode_selection_item(e.string_id);
  // The resolution is asked of the sequence, so a clip alone is not enough; without a sequence the
  // event is claimed but not filled.
  if (item.containers.empty() || item.seq == nullptr) return true;
  // A selection without a sub-sequence has no screen of its own and asks with -1.
  const int screen = item.sub != nullptr ? item.sub->screen_id : -1;
  const std::pair<int, int> size = item.seq->get_screen_resolution(screen);
  e.d_value = n == 1109 ? size.first : size.second;
  return true;
}

bool time_line::get_layer_alpha_value(oglui::event& e) const {
  if (e.id - ui_id_base != layer_alpha_query_offset) return false;
  if (e.string_id.empty() || data_ == nullptr) return true;
  // The string id holds two numbers parted by white space, the sub-sequence id and then the layer
  // id: "12 3" asks for layer 3 of sub-sequence 12. Text that does not start with two integers is
  // claimed without a value.
  std::istringstream in(e.string_id);
  int sub_sequence_id = -1;
  int layer_id = -1;
  if (!(in >> sub_sequence_id >> layer_id)) return true;
  // All sequences are searched, not just the current one. The first that holds the sub-sequence
  // settles the answer, even when the layer is not in it.
  for (const sequence* s : data_->sequence_iface.sequences) {
    const sub_sequence* part = s->find_sub_sequence(sub_sequence_id);
    if (part == nullptr) continue;
    if (const layer* row = part->find_layer(layer_id)) e.d_value = row->alpha;
    return true;
  }
  return true;
}

bool fx_graph_interface::get_oglui_value(oglui::event& e) const {
  // The editor's parameter items answer for the module their string id names.
  return fill_parameter_event(e);
}

bool show_interface::get_oglui_value(oglui::event& e) {
  // Frame-rate and play-state fields read the master clock: a show never
  // started is at rest, whatever speed its clock holds.
  const int offset = e.id - ui_id_base;
  // Both transport buttons get the same flag, whether the master clock is running; each is not
  // given an opposite value.
  if (offset == play_command_offset || offset == pause_command_offset) {
    e.b_value = show_data_.master_clock.is_running();
    return true;
  }
  layer_interface& clips = get_layer_interface();
  if (clips.get_shared_property_value(e) || clips.get_page_value(e)) return true;
  fx_graph_interface& graphs = get_fx_tree_interface();
  // The graph editor owns the 100000 ids from its base to base + 99999, both ends included. This
  // test uses the full id, since that base is not ui_id_base.
  if (e.id >= graphs.get_editor_id_base() && e.id <= graphs.get_editor_id_base() + 99999)
    return graphs.get_oglui_value(e);
  return get_time_line().get_layer_alpha_value(e);
}

}  // namespace oxel::show
