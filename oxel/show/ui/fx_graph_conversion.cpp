// " Build Fx Graph " on the FX Stack page: after the operator's answer the
// clip's effect stack becomes a new graph of the graph manager, and "Yes"
// turns the clip into an FX Graph clip that plays it, replaying the clip's
// settings as the FX Graph page's own events.
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/stack_graph.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"

namespace oxel::show {

namespace {

constexpr int build_button = 25006;
constexpr int build_answer = 25007;

}  // namespace

bool layer_interface::on_fx_graph_conversion_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (offset == build_button) {
    // A replayed click opens no box on the other servers.
    if (!e.network_event && singleton<oglui::oglui_interface>::exists())
      oglui::open_confirmation_box(ui_id_base + build_answer, "",
                                   "Do you want to convert the selected clip into an FX Graph clip?", 1, 0, "Yes",
                                   "No", false);
    return true;
  }
  if (offset != build_answer) return false;
  // 1. The selected clip of the current sub-sequence.
  sequence* seq = data_ != nullptr ? data_->sequence_iface.get_current_sequence(true) : nullptr;
  sub_sequence* part = seq != nullptr ? seq->get_current_sub_sequence() : nullptr;
  const std::shared_ptr<layer_container> clip = part != nullptr ? part->get_single_selected_container() : nullptr;
  const auto* stack = clip ? dynamic_cast<const media::fx::stack_fx*>(clip->state.fxs.get()) : nullptr;
  if (stack == nullptr) return true;
  // 2. The graph, built for either answer.
  media::fx::convert_stack_to_graph(ui_id_base, clip->get_name(), *stack);
  // 3. "No" keeps the graph and the clip.
  if (!e.b_value) {
    e.id = oglui::invalid_id;
    return true;
  }
  // 4. What the clip plays with.
  const bool snap = clip->get_default_value(7) > 0.5;
  const bool free_run = clip->get_default_value(9) > 0.5;
  const int scaling = static_cast<int>(clip->get_default_value(144));
  int first = clip->state.fs1;
  int second = clip->state.fs2;
  // 5. The names the page gives those sources.
  const std::vector<std::pair<std::string, int>> candidates = get_source_candidates(*seq, clip);
  const auto name_of = [&candidates](int layer_id) {
    for (const auto& [text, id] : candidates)
      if (id == layer_id) return text;
    // A source the layer does not offer keeps its layer id as its text.
    return std::to_string(layer_id);
  };
  // 6. The new graph's texture sources take the clip's sources, in order.
  graph::graph_manager& manager = *singleton<graph::graph_manager>::get_instance();
  const graph::graph* built = manager.get_graph_by_index(manager.get_graph_count() - 1);
  const std::vector<graph::graph_module*> sources =
      built != nullptr ? built->get_modules_of_type(graph::graph_module::texture_source_type)
                       : std::vector<graph::graph_module*>{};
  std::vector<std::string> first_texts;
  std::vector<std::string> second_texts;
  if (sources.empty()) {
    first = -1;
    second = -1;
  } else {
    const auto texts = [&](int layer_id, const graph::graph_module& module) {
      return std::vector<std::string>{
          name_of(layer_id),
          encode_selection_item(seq->id, part->id, clip->id, clip->state.mm, module.get_module_id(), -1)};
    };
    if (first != -1) first_texts = texts(first, *sources[0]);
    if (second != -1 && sources.size() >= 2) second_texts = texts(second, *sources[1]);
    else second = -1;
  }
  // 7. The clip becomes an FX Graph clip through the page's own events.
  media::fx::post_fx_graph_clip_events(ui_id_base, snap, free_run, scaling, first, first_texts, second, second_texts);
  return true;
}

}  // namespace oxel::show
