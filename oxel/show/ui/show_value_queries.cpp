// The show's answers to the toolkit's value queries: mappings and cues read
// the value of a show item from the model, whether or not the item is on
// screen. Answers ignore animation: they give the stored (default) value.
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/graph/graph_module.h"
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

bool in_range(int n, int first, int last) { return n >= first && n <= last; }

double to_frames(const timing::time& t) { return static_cast<double>(t.to_frames()); }

}  // namespace

double layer_interface::get_parameter_value(const layer_container& clip, std::int64_t parameter_id) {
  return clip.has_default_keyframe(parameter_id) ? clip.get_default_value(parameter_id) : 0.0;
}

void layer_interface::get_point_value(oglui::event& e, layer_container& clip, std::int64_t x_parameter) {
  const parameter_entry* x = clip.find_parameter_state(x_parameter);
  const parameter_entry* y = clip.find_parameter_state(x_parameter + 1);
  if (!OXEL_ASSERT(x != nullptr && y != nullptr, "kfi != 0")) return;
  e.a_data = (get_parameter_value(clip, x_parameter) + x->display_offset) * x->display_scale;
  e.b_data = (get_parameter_value(clip, x_parameter + 1) + y->display_offset) * y->display_scale;
}

bool layer_interface::get_shared_property_value(oglui::event& e) {
  const int n = e.id - ui_id_base;
  const bool parameter_slider = in_range(n, 50643004, 50643008) || in_range(n, 50643009, 50643011) ||
                                in_range(n, 50643013, 50643017) || in_range(n, 50643019, 50643025) ||
                                n == 50643045 || n == 50643046;
  static const int known[] = {46, 152, 153, 225, 30170, 107, 140, 142, 143, 145, 148, 150, 245, 246, 247};
  bool listed = parameter_slider || in_range(n, 50643048, 50643050);
  for (const int k : known) listed = listed || k == n;
  if (!listed) return false;
  const selection_item item = decode_selection_item(e.string_id);
  if (item.containers.empty()) return true;
  layer_container& clip = *item.containers.front();
  const container_state& s = clip.state;
  switch (n) {
    case 46: e.d_value = s.cd; break;
    case 152: e.d_value = s.fi; break;
    case 153: e.d_value = s.fo; break;
    case 225: e.d_value = s.pt; break;
    case 30170: e.d_value = s.ad; break;
    case 107: e.i_value = static_cast<int>(get_parameter_value(clip, 4)); break;
    case 140: e.d_value = get_parameter_value(clip, 5); break;
    case 142: e.d_value = to_frames(clip.start); break;
    case 143: e.d_value = to_frames(clip.duration); break;
    case 145: e.d_value = to_frames(clip.start + clip.duration); break;
    case 148: get_point_value(e, clip, 0); break;
    case 150: get_point_value(e, clip, 2); break;
    case 245: e.d_value = s.cats.ab; break;
    case 246: e.d_value = s.cats.ac; break;
    case 247: e.d_value = s.cats.ag; break;
    case 50643048: e.d_value = s.cc_v2.r; break;
    case 50643049: e.d_value = s.cc_v2.g; break;
    case 50643050: e.d_value = s.cc_v2.b; break;
    default: {
      const std::vector<std::int64_t> ids = get_item_parameter_ids(n);
      if (!ids.empty()) e.d_value = get_parameter_value(clip, ids.front());
      break;
    }
  }
  return true;
}

bool layer_interface::get_page_value(oglui::event& e) {
  const int n = e.id - ui_id_base;
  static const int known[] = {157, 192, 207, 208, 181, 185, 50643054, 50643055, 1109, 1110};
  bool listed = false;
  for (const int k : known) listed = listed || k == n;
  if (!listed) return false;
  const selection_item item = decode_selection_item(e.string_id);
  if (item.containers.empty()) return true;
  layer_container& clip = *item.containers.front();
  switch (n) {
    case 157: e.d_value = get_parameter_value(clip, 14); break;
    case 192: e.d_value = get_parameter_value(clip, 15); break;
    case 207: e.d_value = get_parameter_value(clip, 16); break;
    case 208: e.d_value = get_parameter_value(clip, 17); break;
    case 181: e.d_value = to_frames(clip.state.os); break;
    case 185: e.d_value = to_frames(clip.state.oe); break;
    case 50643054: e.d_value = clip.composer_.width; break;
    case 50643055: e.d_value = clip.composer_.height; break;
    default: {
      if (item.seq == nullptr) break;
      const int screen = item.sub != nullptr ? item.sub->screen_id : -1;
      const std::pair<int, int> size = item.seq->get_screen_resolution(screen);
      e.d_value = n == 1109 ? size.first : size.second;
      break;
    }
  }
  return true;
}

bool time_line::get_layer_alpha_value(oglui::event& e) const {
  if (e.id - ui_id_base != layer_alpha_query_offset) return false;
  if (e.string_id.empty() || data_ == nullptr) return true;
  std::istringstream in(e.string_id);
  int sub_sequence_id = -1;
  int layer_id = -1;
  if (!(in >> sub_sequence_id >> layer_id)) return true;
  for (const sequence* s : data_->sequence_iface.sequences) {
    const sub_sequence* part = s->find_sub_sequence(sub_sequence_id);
    if (part == nullptr) continue;
    if (const layer* row = part->find_layer(layer_id)) e.d_value = row->alpha;
    return true;
  }
  return true;
}

bool fx_graph_interface::get_oglui_value(oglui::event& e) const {
  const int first = get_editor_id_base() + 22001;
  if (e.id < first || e.id > get_editor_id_base() + 26999) return false;
  // The graph editor's parameter items stand for the selected module's auto parameters.
  const graph::graph_module* module = get_selected_module();
  if (module == nullptr) return true;
  e.d_value = module->get_auto_parameter_value(e.id - first);
  return true;
}

bool show_interface::on_value_query(oglui::event& e) {
  // Frame-rate and play-state fields read the master clock.
  const int offset = e.id - ui_id_base;
  if (offset == play_command_offset || offset == pause_command_offset) {
    e.b_value = show_data_.master_clock.get_play_speed() != 0.0;
    return true;
  }
  layer_interface& clips = get_layer_interface();
  if (clips.get_shared_property_value(e) || clips.get_page_value(e)) return true;
  fx_graph_interface& graphs = get_fx_tree_interface();
  if (e.id >= graphs.get_editor_id_base() && e.id <= graphs.get_editor_id_base() + 99999)
    return graphs.get_oglui_value(e);
  return get_time_line().get_layer_alpha_value(e);
}

}  // namespace oxel::show
